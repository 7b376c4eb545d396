/*
 * Makes a FIFO and probes it from a second thread until destruction; two atomic flags are all that
 * the threads exchange.
 */
#include "tests/support/namedpipe.h"

#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

NamedPipe::NamedPipe(const QString &path) : pipePath(path)
{
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0) {
        std::perror("mkfifo");
        std::exit(1);
    }
    // Started last, when the pipe already exists for watch() to open.
    watcher = std::thread([this] { watch(); });
}

NamedPipe::~NamedPipe()
{
    stopping = true;
    // Joined before the unlink, so the thread does not probe a removed path. The wait is about one
    // 20 ms pause at most.
    watcher.join();
    ::unlink(QFile::encodeName(pipePath).constData());
}

void NamedPipe::watch()
{
    const QByteArray name = QFile::encodeName(pipePath);
    while (!stopping) {
        // Without a reader this fails with ENXIO at once.
        const int descriptor = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor >= 0) {
            readerSeen = true;
            ::close(descriptor);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
