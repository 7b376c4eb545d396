#ifndef COMMANDINTERPRETER_H
#define COMMANDINTERPRETER_H

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

// How the process tool starts commands on Linux: a command is an argument list [program,
// arguments...], never a shell string. One command is started detached as it is; any other number
// goes through a batch file for /bin/sh in which every word is single-quoted and which removes
// itself when it has run. A terminal window is "x-terminal-emulator -e program arguments...", found
// on PATH when the run starts; without one the commands run detached without a window, their
// output and errors appended to a log file in the temporary folder that outlives the run.
class CommandInterpreter
{
    Q_DECLARE_TR_FUNCTIONS(CommandInterpreter)

public:
    // What a run started, or why it started nothing.
    struct Result
    {
        bool started = false;
        // The terminal program that shows the run; empty when it runs without a window.
        QString terminal;
        // Without a terminal: the file that receives the run's output and errors.
        QString logFile;
        // What failed, with the system's text; empty when the run started.
        QString error;
    };

    static QString shell(); // "/bin/sh"
    static QString batchSuffix(); // ".sh"
    static QString logSuffix(); // ".log"
    static QString selfDeleteLine(); // rm -f -- "$0"
    static QString terminalName(); // "x-terminal-emulator"

    // The terminal on PATH now; empty when there is none.
    static QString findTerminal();
    // The executable file a program names: a path with a '/' as it is, a bare name looked up on
    // PATH; empty when there is no such executable file.
    static QString findExecutable(const QString &program);

    // A word that a POSIX shell reads as itself: unchanged when it holds only letters, digits and
    // _@%+=:,./- (and is not empty), else in single quotes with each ' written '\''.
    static bool isShellSafe(const QString &word);
    static QString quoted(const QString &word);

    // The batch file's text: each command on a line of its own, every word quoted, then the
    // self-delete line and, with hold, the wait for Enter.
    static QString script(const QList<QStringList> &commands, bool hold);
    // The argument list that runs a command: as it is without a terminal; in the terminal, closing
    // when it ends or, with keepOpen, waiting for Enter first.
    static QStringList launchCommand(const QStringList &command, const QString &terminal, bool keepOpen);

    // Starts the commands detached: one directly, any other number (also none) through a batch
    // file in the temporary folder. Each command's program must be an executable file (it is
    // started by the path found); otherwise, or when the batch file or the log file cannot be
    // written or the start fails, nothing is started and neither file is left.
    static Result run(QList<QStringList> commands, bool keepOpen);

private:
    // Starts the list detached, its output and errors appended to the log file when one is given;
    // false with the error text on failure.
    static bool startDetached(const QStringList &command, const QString &logFile, QString *error);
    // Writes the batch file; its path, or empty with the error text.
    static QString writeBatchFile(const QString &text, QString *error);
    // Makes an empty log file; its path, or empty with the error text.
    static QString createLogFile(QString *error);
    static QString temporaryFolder();
};

#endif // COMMANDINTERPRETER_H
