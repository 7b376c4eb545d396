/*
 * Builds one command per path from a single request, either as lines of shell text or as argument
 * lists. The text form has to quote what a shell would read, whereas the lists carry the plain
 * executable and path, so quotes typed around the executable are taken off.
 */
#include "filetools/processcommandbuilder.h"

#include "filetools/commandinterpreter.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

bool isQuoted(const QString &text)
{
    // The size check keeps a lone quote character from counting as both the opening and the
    // closing one.
    return text.size() >= 2 && (text.front() == QLatin1Char('"') || text.front() == QLatin1Char('\''))
        && text.back() == text.front();
}

} // namespace

ProcessCommandBuilder::ProcessCommandBuilder(const Request &request) : request(request) { }

QChar ProcessCommandBuilder::alternateSeparator()
{
    return QDir::separator() == QLatin1Char('/') ? QLatin1Char('\\') : QLatin1Char('/');
}

QString ProcessCommandBuilder::unquoted(const QString &executable)
{
    return isQuoted(executable) ? executable.mid(1, executable.size() - 2) : executable;
}

QString ProcessCommandBuilder::batchExecutable() const
{
    QString executable = request.executable;
    if (request.alternateSeparators)
        executable.replace(QDir::separator(), alternateSeparator());
    if (executable.isEmpty() || isQuoted(executable) || CommandInterpreter::isShellSafe(executable))
        return executable;
    // Tests whether blanks are the only obstacle: "/opt/my tool" without its blank is shell safe,
    // so the path just gets double quotes; otherwise CommandInterpreter does the quoting.
    QString withoutBlanks = executable;
    withoutBlanks.remove(QLatin1Char(' '));
    if (withoutBlanks.isEmpty() || CommandInterpreter::isShellSafe(withoutBlanks))
        return QLatin1Char('"') + executable + QLatin1Char('"');
    return CommandInterpreter::quoted(executable);
}

QString ProcessCommandBuilder::batchText() const
{
    const QString executable = batchExecutable();
    QString text;
    for (const QString &path : request.paths) {
        const QString file = request.fileNamesOnly ? QFileInfo(path).fileName() : path;
        // An empty name, as from a path ending in a slash with fileNamesOnly, is left empty and
        // not quoted.
        text += executable + QLatin1Char(' ') + (file.isEmpty() ? file : CommandInterpreter::quoted(file));
        if (!request.arguments.isEmpty())
            text += QLatin1Char(' ') + request.arguments;
        text += QLatin1Char('\n');
    }
    return text;
}

QList<QStringList> ProcessCommandBuilder::commands() const
{
    const QString executable = unquoted(request.executable);
    const QStringList words = QProcess::splitCommand(request.arguments);
    QList<QStringList> list;
    for (const QString &path : request.paths)
        list << (QStringList {executable, path} + words);
    return list;
}
