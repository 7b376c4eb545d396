#include "app/filehandover.h"

#include "app/singleapplication.h"
#include "app/singleapplicationprivate.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

namespace {

void complain(const QByteArray &text)
{
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
}

} // namespace

const char *FileHandOver::failureText()
{
    return "Corvale: could not pass the files to the running instance; opening them in this one.";
}

QByteArray FileHandOver::message(const QStringList &arguments)
{
    QStringList paths;
    paths.reserve(arguments.size());
    for (const QString &argument : arguments)
        paths.append(argument.isEmpty() ? argument : QFileInfo(argument).absoluteFilePath());
    return paths.join(QLatin1Char('\n')).toUtf8();
}

FileHandOver::Outcome FileHandOver::send(SingleApplication &application, const QStringList &arguments, int timeout,
                                         int patience)
{
    const QByteArray text = message(arguments);
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        const qint64 primary = application.primaryProcessId();
        const bool primaryLives = primary > 0 && !SingleApplicationPrivate::processIsGone(primary);
        if (!primaryLives) {
            complain(failureText());
            return OpenHere;
        }
        if (quint64(text.size()) > SingleApplication::MaximumFrameLength) {
            complain("Corvale: the list of files is too long to pass to the running instance (process "
                     + QByteArray::number(primary) + "); they were not opened.");
            return NotOpened;
        }
        if (application.sendToPrimary(text, timeout))
            return HandedOver;
        if (elapsed.elapsed() >= patience) {
            complain("Corvale: the running instance (process " + QByteArray::number(primary)
                     + ") did not take the files; they were not opened.");
            return NotOpened;
        }
        QThread::msleep(50);
    }
}
