#ifndef PROCESSCOMMANDBUILDER_H
#define PROCESSCOMMANDBUILDER_H

#include <QList>
#include <QString>
#include <QStringList>

// The commands of the process tool, one per file: the executable, the file and the arguments.
// In batch mode they are lines of text for the user; in run mode argument lists to start.
class ProcessCommandBuilder
{
public:
    enum Mode { Batch, Run };

    struct Request
    {
        QString executable; // as typed
        QString arguments; // as typed
        QStringList paths;
        Mode mode = Batch;
        // Batch mode only: the executable with the other platform's separators, and the files
        // by their names without folder.
        bool alternateSeparators = false;
        bool fileNamesOnly = false;
    };

    explicit ProcessCommandBuilder(const Request &request);

    // Batch mode: "executable file arguments\n" for each path. An executable holding blanks is put
    // in double quotes unless it was typed in quotes; an executable or file holding any other
    // character that a shell would read is single-quoted; the arguments stay as typed.
    QString batchText() const;
    // Run mode: [executable, path, argument words] for each path; the executable without the quotes
    // it was typed in, the arguments split at blanks with double quotes grouping.
    QList<QStringList> commands() const;

    // The separator that "Use alternate separators" writes: '\' where the native one is '/'.
    static QChar alternateSeparator();
    // The executable without the outer quotes ("..." or '...') it was typed in.
    static QString unquoted(const QString &executable);

private:
    QString batchExecutable() const;

    Request request;
};

#endif // PROCESSCOMMANDBUILDER_H
