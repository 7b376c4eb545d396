#ifndef PROCESSFIXTURE_H
#define PROCESSFIXTURE_H

#include "tests/support/scratchfolder.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Real child programs for the process tool's tests, in a scratch folder that is also the working
// directory and TMPDIR ("tmp") while the object lives:
// - "record": a /bin/sh script that appends its arguments, each followed by a NUL byte, and then a
//   line feed to "record.log";
// - "talk": a /bin/sh script that writes "out" and its arguments to its output and "err" and its
//   arguments to its error output;
// - "bin/x-terminal-emulator": a fake terminal that appends its own arguments the same way to
//   "terminal.log" and runs what follows its -e, with no input;
// - PATH is a folder holding only "rm" (the batch file's self-delete), with or without the fake
//   terminal's folder before it.
class ProcessFixture
{
public:
    ProcessFixture();
    ~ProcessFixture();

    void setTerminalOnPath(bool on);

    // The records of a log, each the list of arguments of one call.
    QList<QStringList> records() const;
    QList<QStringList> terminalRecords() const;
    // The files left in TMPDIR: the batch files, and the log files of runs without a terminal.
    QStringList batchFiles() const;
    QStringList logFiles() const;
    // Whether a file named so exists in the working directory.
    bool exists(const QString &name) const;

    ScratchFolder folder;
    QString recorder;
    QString talker;

private:
    static QList<QStringList> parse(const QByteArray &log);

    QString oldDirectory;
    QByteArray oldPath;
    QByteArray oldTmpDir;
};

#endif // PROCESSFIXTURE_H
