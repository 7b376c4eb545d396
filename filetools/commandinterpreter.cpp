/*
 * Starts commands detached from the program, in a terminal window if one is found and otherwise
 * with their output in a log file. run() resolves each program first, then hands a single command
 * straight to startDetached() or writes several into a batch file run by the shell.
 * launchCommand() wraps either form for the terminal. Words are quoted just for the batch file,
 * since a direct start passes them as separate arguments. On a failed start run() removes the
 * files it made.
 */
#include "filetools/commandinterpreter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

// The wait for Enter that keeps a terminal open; the shell reads it as its own fixed text.
const char *const holdText = "printf '%s' 'Press Enter to close this window. '; read -r answer";

} // namespace

QString CommandInterpreter::shell()
{
    return QStringLiteral("/bin/sh");
}

QString CommandInterpreter::batchSuffix()
{
    return QStringLiteral(".sh");
}

QString CommandInterpreter::logSuffix()
{
    return QStringLiteral(".log");
}

// In a script run by path, $0 is that path; the -- keeps rm from reading it as an option.
QString CommandInterpreter::selfDeleteLine()
{
    return QStringLiteral("rm -f -- \"$0\"");
}

QString CommandInterpreter::terminalName()
{
    return QStringLiteral("x-terminal-emulator");
}

QString CommandInterpreter::findTerminal()
{
    return QStandardPaths::findExecutable(terminalName());
}

QString CommandInterpreter::findExecutable(const QString &program)
{
    if (program.isEmpty())
        return QString();
    if (!program.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(program);
    const QFileInfo info(program);
    // A relative path is resolved against the current folder here, so what is started no longer
    // depends on the folder at the start.
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

bool CommandInterpreter::isShellSafe(const QString &word)
{
    static const QString marks = QStringLiteral("_@%+=:,./-");
    // An empty word has to be quoted as '' or the shell would drop it and shift the arguments
    // after it.
    if (word.isEmpty())
        return false;
    for (const QChar c : word) {
        if (!c.isLetter() && !c.isDigit() && !marks.contains(c))
            return false;
    }
    return true;
}

QString CommandInterpreter::quoted(const QString &word)
{
    if (isShellSafe(word))
        return word;
    QString text = word;
    // Nothing can be escaped inside single quotes, so each ' closes the quotes, adds an escaped
    // one and opens them again: it's becomes 'it'\''s'.
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString CommandInterpreter::script(const QList<QStringList> &commands, bool hold)
{
    QString text;
    for (const QStringList &command : commands) {
        QStringList words;
        for (const QString &word : command)
            words << quoted(word);
        text += words.join(QLatin1Char(' ')) + QLatin1Char('\n');
    }
    // The file goes before the wait for Enter, so that closing the window at the prompt leaves no
    // batch file behind. It is still removed when a command fails, as the script does not stop on
    // errors.
    text += selfDeleteLine() + QLatin1Char('\n');
    if (hold)
        text += QLatin1String(holdText) + QLatin1Char('\n');
    return text;
}

QStringList CommandInterpreter::launchCommand(const QStringList &command, const QString &terminal, bool keepOpen)
{
    if (terminal.isEmpty())
        return command;
    QStringList list {terminal, QStringLiteral("-e")};
    // The words reach the shell as its positional parameters, never inside its script.
    if (keepOpen)
        list << shell() << QStringLiteral("-c") << QStringLiteral("\"$@\"; ") + QLatin1String(holdText)
             << QStringLiteral("sh");
    // With keepOpen, ls -l becomes: terminal -e /bin/sh -c script sh ls -l. The extra "sh" fills
    // $0, so that "$@" is exactly ls -l; without it the program name would be lost.
    return list + command;
}

CommandInterpreter::Result CommandInterpreter::run(QList<QStringList> commands, bool keepOpen)
{
    Result result;
    // All programs are checked before anything is written or started, so one bad command stops the
    // whole run with nothing to clean up.
    for (QStringList &command : commands) {
        // value(0) gives an empty string for an empty command, which then fails as not found; past
        // this check command[0] exists.
        const QString program = findExecutable(command.value(0));
        if (program.isEmpty()) {
            result.error = tr("executable not found or not executable: %1").arg(command.value(0));
            return result;
        }
        command[0] = program;
    }
    const QString terminal = findTerminal();
    // Without a window the output would reach no one: it goes to a file the report names.
    // True when the run may start: it has a terminal, or its log file.
    QString log;
    const auto makeLog = [&terminal, &log, &result] {
        if (!terminal.isEmpty())
            return true;
        log = createLogFile(&result.error);
        return !log.isEmpty();
    };

    if (commands.size() == 1) {
        if (!makeLog())
            return result;
        result.started = startDetached(launchCommand(commands.first(), terminal, keepOpen), log, &result.error);
    } else {
        // The wait for Enter is left out without a terminal, where no one would see the prompt.
        const QString path = writeBatchFile(script(commands, keepOpen && !terminal.isEmpty()), &result.error);
        if (path.isEmpty())
            return result;
        // keepOpen is false here because the script already holds the wait; passing it on would
        // ask for Enter twice. The path is an argument of the shell, so the file needs no execute
        // permission.
        if (makeLog())
            result.started = startDetached(launchCommand({shell(), path}, terminal, false), log, &result.error);
        // The script never ran, so its own delete line cannot remove it.
        if (!result.started)
            QFile::remove(path);
    }
    if (!result.started) {
        if (!log.isEmpty())
            QFile::remove(log);
        return result;
    }
    // Without a terminal the path is empty and so is this name, which tells the caller to look at
    // logFile.
    result.terminal = QFileInfo(terminal).fileName();
    result.logFile = log;
    return result;
}

bool CommandInterpreter::startDetached(const QStringList &command, const QString &logFile, QString *error)
{
    QProcess process;
    process.setProgram(command.first());
    process.setArguments(command.mid(1));
    if (!logFile.isEmpty()) {
        // Both channels append, so that their lines interleave instead of overwriting each other.
        process.setStandardOutputFile(logFile, QIODevice::Append);
        process.setStandardErrorFile(logFile, QIODevice::Append);
    }
    // True says that the process was started, not that the command succeeded; its exit code is not
    // seen here.
    if (process.startDetached())
        return true;
    *error = tr("cannot start %1: %2").arg(command.first(), process.errorString());
    return false;
}

QString CommandInterpreter::temporaryFolder()
{
    // An unusable TMPDIR gives no temporary path: the file is then tried there and fails.
    QString folder = QDir::tempPath();
    if (folder.isEmpty())
        folder = qEnvironmentVariable("TMPDIR");
    return folder;
}

QString CommandInterpreter::createLogFile(QString *error)
{
    const QString folder = temporaryFolder();
    QTemporaryFile file(folder + QStringLiteral("/corvale-process-XXXXXX") + logSuffix());
    // The file must outlive this object, because the detached run writes to it later. The X's in
    // the name are replaced so that each run gets a file of its own.
    file.setAutoRemove(false);
    if (!file.open()) {
        *error = tr("cannot create the log file in %1: %2").arg(QDir::toNativeSeparators(folder), file.errorString());
        return QString();
    }
    return file.fileName();
}

QString CommandInterpreter::writeBatchFile(const QString &text, QString *error)
{
    const QString folder = temporaryFolder();
    QTemporaryFile file(folder + QStringLiteral("/corvale-process-XXXXXX") + batchSuffix());
    file.setAutoRemove(false);
    if (!file.open()) {
        *error = tr("cannot create the batch file in %1: %2").arg(QDir::toNativeSeparators(folder), file.errorString());
        return QString();
    }
    const QString path = file.fileName();
    const QByteArray bytes = text.toUtf8();
    // The write may only fill a buffer; flush() brings out an error such as a full disk while it
    // can still be reported.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    // Kept now because close() clears the error text; an error that close() itself raises is read
    // from the file afterwards.
    const QString writeError = file.errorString();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        *error = tr("cannot write the batch file %1: %2")
                     .arg(QDir::toNativeSeparators(path), written ? file.errorString() : writeError);
        // A partly written script must not stay, as auto-remove is off.
        QFile::remove(path);
        return QString();
    }
    return path;
}
