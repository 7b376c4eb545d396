#ifndef FILEHANDOVER_H
#define FILEHANDOVER_H

#include <QByteArray>
#include <QString>
#include <QStringList>

class SingleApplication;

// Hands the file arguments of a second start to the running primary instance. A second start
// never opens them beside a living primary (both would write one settings file): it tries again
// while the primary lives, and gives up with a message after a while.
class FileHandOver
{
public:
    enum Outcome {
        HandedOver,
        OpenHere, // no primary runs any more (or none could be reached as a group): open them here
        NotOpened // the primary lives but did not take them
    };

    // Written to stderr before this instance opens the files itself.
    static const char *failureText();

    // The arguments made absolute (empty ones stay empty), joined by line feeds, as UTF-8.
    static QByteArray message(const QStringList &arguments);

    // Each try has timeout milliseconds for its connection and as many for the message; tries go
    // on for patience milliseconds while the primary process lives. Writes what went wrong to
    // stderr; why the files were not opened also to *problem, when given.
    static Outcome send(SingleApplication &application, const QStringList &arguments, int timeout = 100,
                        int patience = 3000, QString *problem = nullptr);

    // The start-up step of a second start with files: the exit code when this start ends here, 0
    // when the files were handed over and 1 when the running instance did not take them (after a
    // box that says so: started from a file manager, the start has no terminal); -1 when this
    // instance goes on and opens them itself.
    static int atStartUp(SingleApplication &application, const QStringList &files);
};

#endif // FILEHANDOVER_H
