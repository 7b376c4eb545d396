#include "app/filehandover.h"

#include "app/singleapplication.h"

#include <QFileInfo>

#include <cstdio>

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

bool FileHandOver::send(SingleApplication &application, const QStringList &arguments, int timeout)
{
    const QByteArray text = message(arguments);
    if (quint64(text.size()) <= SingleApplication::MaximumFrameLength && application.sendToPrimary(text, timeout))
        return true;
    std::fprintf(stderr, "%s\n", failureText());
    std::fflush(stderr);
    return false;
}
