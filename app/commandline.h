#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include <QStringList>

class QTextStream;

// The informational command-line options: "-h"/"--help" and "-v"/"--version".
class CommandLine
{
public:
    // Answers the first argument after the program path when it is one of the options,
    // writing to out; returns false when the arguments name files to open.
    static bool answer(const QStringList &arguments, const QString &version, QTextStream &out);

    static QString banner();
};

#endif // COMMANDLINE_H
