#ifndef FILEHANDOVER_H
#define FILEHANDOVER_H

#include <QByteArray>
#include <QStringList>

class SingleApplication;

// Hands the file arguments of a second start to the running primary instance.
class FileHandOver
{
public:
    static const char *failureText();

    // The arguments made absolute (empty ones stay empty), joined by line feeds, as UTF-8.
    static QByteArray message(const QStringList &arguments);

    // Sends the message within timeout milliseconds; on failure, or when the message is too
    // long to send, writes the failure line to stderr and returns false: this instance then
    // opens the files itself.
    static bool send(SingleApplication &application, const QStringList &arguments, int timeout = 100);
};

#endif // FILEHANDOVER_H
