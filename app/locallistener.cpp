/*
 * Listens on a Unix-domain socket with plain system calls and passes accepted connections on as
 * QLocalSocket objects. A notifier on the descriptor calls acceptPending() when connections wait;
 * after a failure that may pass, the retry timer does so instead. The descriptor is the shared
 * state: -1 means closed, which ends the accept loop and makes close() do nothing.
 */
#include "app/locallistener.h"

#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// How long accepting pauses after the process ran out of descriptors.
const int RetryInterval = 100;
} // namespace

LocalListener::LocalListener(QObject *parent) : QObject(parent)
{
    retryTimer = new QTimer(this);
    retryTimer->setSingleShot(true);
    retryTimer->setInterval(RetryInterval);
    connect(retryTimer, &QTimer::timeout, this, [this] {
        if (notifier)
            notifier->setEnabled(true);
        acceptPending();
    });
}

LocalListener::~LocalListener()
{
    close();
}

bool LocalListener::listen(const QString &path, bool userOnly)
{
    close();
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The terminating NUL must fit too: with the 108 bytes of Linux, 107 is the longest name.
    if (size_t(name.size()) >= sizeof address.sun_path) {
        error = QStringLiteral("socket path too long");
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));

    // Only a stale socket is replaced, never another kind of file.
    struct stat existing;
    if (::lstat(name.constData(), &existing) == 0 && S_ISSOCK(existing.st_mode))
        ::unlink(name.constData());

    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) {
        error = qt_error_string(errno);
        return false;
    }
    // The mode is set between bind(), which creates the file, and listen(), before which no
    // connection is accepted.
    if (::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::chmod(name.constData(), userOnly ? S_IRWXU : (S_IRWXU | S_IRWXG | S_IRWXO)) != 0
        || ::listen(socket, SOMAXCONN) != 0) {
        // errno is read before ::close(), which may change it.
        error = qt_error_string(errno);
        ::close(socket);
        return false;
    }
    descriptor = socket;
    socketPath = path;
    notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &LocalListener::acceptPending);
    return true;
}

void LocalListener::close()
{
    if (descriptor < 0)
        return;
    // The notifier goes before the descriptor it watches is closed.
    delete notifier;
    notifier = nullptr;
    retryTimer->stop();
    ::close(descriptor);
    descriptor = -1;
    ::unlink(QFile::encodeName(socketPath).constData());
    socketPath.clear();
}

void LocalListener::acceptPending()
{
    // One activation may stand for several waiting connections, so accepting goes on until EAGAIN.
    while (descriptor >= 0) {
        const int connection = ::accept4(descriptor, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED) {
                // Out of descriptors or memory: the pending connection waits in the backlog.
                notifier->setEnabled(false);
                // The waiting connection keeps the descriptor readable, so an enabled notifier
                // would fire without pause until the timer ends.
                retryTimer->start();
            }
            return;
        }
        auto *socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(connection)) {
            ::close(connection);
            delete socket;
            continue;
        }
        emit newConnection(socket);
    }
}
