/*
 * Sets up a scratch folder with small shell scripts and turns the process towards it by changing
 * the working directory, PATH and TMPDIR; the destructor puts the saved values back. The scripts
 * append their arguments to log files, which are read back as one argument list per call. Since
 * the three settings belong to the whole process, fixtures that overlap must be destroyed in the
 * reverse order of their making.
 */
#include "processfixture.h"

#include <QDir>
#include <QFile>

namespace {

QString writeScript(const ScratchFolder &folder, const QString &name, const QByteArray &text)
{
    const QString path = folder.write(name, "#!/bin/sh\n" + text);
    // The scripts are started as programs, which needs the execute permission.
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                              | QFileDevice::ExeOther);
    return path;
}

// A NUL cannot occur inside an argument, so blanks and quotes in one survive: the arguments a and
// "b c" are logged as a, NUL, b c, NUL, line feed. The log's path stands in single quotes and so
// must hold none itself.
QByteArray logLines(const QString &log)
{
    return "for a in \"$@\"; do printf '%s\\0' \"$a\" >> '" + log.toUtf8() + "'; done\nprintf '\\n' >> '" + log.toUtf8()
        + "'\n";
}

} // namespace

ProcessFixture::ProcessFixture()
    : oldDirectory(QDir::currentPath()), oldPath(qgetenv("PATH")), oldTmpDir(qgetenv("TMPDIR"))
{
    recorder = writeScript(folder, "record", logLines(folder.filePath("record.log")));
    talker = writeScript(folder, "talk", "echo out \"$@\"\necho err \"$@\" >&2\n");
    // The arguments are logged first because the shifts use them up. The loop drops words up to
    // -e, the next shift drops -e itself, and exec runs the rest: "-x -e prog a" runs "prog a".
    writeScript(folder, "terminal/x-terminal-emulator",
                logLines(folder.filePath("terminal.log"))
                    + "while [ $# -gt 0 ] && [ \"$1\" != -e ]; do shift; done\nshift\nexec \"$@\" < /dev/null > "
                      "/dev/null\n");
    QDir(folder.path()).mkpath("bin");
    QDir(folder.path()).mkpath("tmp");
    QFile::link("/bin/rm", folder.filePath("bin/rm"));
    QDir::setCurrent(folder.path());
    qputenv("TMPDIR", folder.filePath("tmp").toLocal8Bit());
    setTerminalOnPath(false);
}

ProcessFixture::~ProcessFixture()
{
    QDir::setCurrent(oldDirectory);
    qputenv("PATH", oldPath);
    qputenv("TMPDIR", oldTmpDir);
}

void ProcessFixture::setTerminalOnPath(bool on)
{
    const QString bin = folder.filePath("bin");
    qputenv("PATH", (on ? folder.filePath("terminal") + ':' + bin : bin).toLocal8Bit());
}

QList<QStringList> ProcessFixture::parse(const QByteArray &log)
{
    QList<QStringList> list;
    // split() gives one piece more than there are separators. Cutting the list at the separator
    // count drops the piece after the last line feed, which is empty or a record still being
    // written, and in the same way the empty piece after an argument's last NUL. A call without
    // arguments stays as an empty list.
    for (const QByteArray &line : log.split('\n').mid(0, log.count('\n'))) {
        QStringList words;
        for (const QByteArray &word : line.split('\0').mid(0, line.count('\0')))
            words << QString::fromUtf8(word);
        list << words;
    }
    return list;
}

QList<QStringList> ProcessFixture::records() const
{
    QFile file(folder.filePath("record.log"));
    // A log that does not exist yet reads as no records, so a test can poll while the child is
    // starting.
    return file.open(QIODevice::ReadOnly) ? parse(file.readAll()) : QList<QStringList>();
}

QList<QStringList> ProcessFixture::terminalRecords() const
{
    QFile file(folder.filePath("terminal.log"));
    return file.open(QIODevice::ReadOnly) ? parse(file.readAll()) : QList<QStringList>();
}

QStringList ProcessFixture::batchFiles() const
{
    QStringList files = QDir(folder.filePath("tmp")).entryList(QDir::Files | QDir::Hidden);
    // Log files share the folder with the batch files, so they are taken out by name.
    for (const QString &log : logFiles())
        files.removeOne(log);
    return files;
}

QStringList ProcessFixture::logFiles() const
{
    return QDir(folder.filePath("tmp")).entryList({"*.log"}, QDir::Files | QDir::Hidden);
}

bool ProcessFixture::exists(const QString &name) const
{
    return QFile::exists(folder.filePath(name));
}
