#ifndef REPLACINGFILE_H
#define REPLACINGFILE_H

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// The new contents of a save by rename: a file in the folder of the target (its symbolic links
// followed), unnamed where the file system allows, else under a hidden name of the save's own
// (WorkingFile), that commit() syncs and puts in the target's place by one rename. A save killed
// before its rename leaves at most such a named file of this user; the next save of the same file
// removes it when it opens, and nothing else under those names.
class ReplacingFile
{
    Q_DECLARE_TR_FUNCTIONS(ReplacingFile)

public:
    explicit ReplacingFile(const QString &target);
    // Discards what was not committed.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Makes the file; false with errorString() when the target is a folder or not writable, or no
    // file can be made beside it.
    bool open();
    // The open file, -1 before open() and after commit() or discard().
    int handle() const { return descriptor; }
    // Syncs the file and renames it over the target; false with errorString().
    bool commit();
    // Drops the file; the target stays as it was.
    void discard();
    QString errorString() const { return error; }

    // Whether path names one of the files that a save by rename of target makes.
    static bool isTemporaryOf(const QString &path, const QString &target);

private:
    static QString finalPathOf(const QString &target);
    static QStringList namesFor(const QString &finalPath);

    QString finalPath; // the file that is replaced: the target, links followed
    QString named; // the name the file has, empty while it is unnamed
    int descriptor = -1;
    QString error;
};

#endif // REPLACINGFILE_H
