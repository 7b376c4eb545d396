#ifndef PREVIOUSCONTENTS_H
#define PREVIOUSCONTENTS_H

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

// The copy of a file's bytes that a write in place keeps until the new bytes are on disk. It lies
// in the file's own folder, or beside the settings file when that folder takes no new file, under
// the hidden name ".<name>.<hash of the canonical path>.corvale-previous" (a number added while
// earlier copies are still there); a write that was killed leaves it, and the next open of the file
// finds it (leftFor) without listing the folder.
class PreviousContents
{
    Q_DECLARE_TR_FUNCTIONS(PreviousContents)

public:
    PreviousContents() = default;
    ~PreviousContents();
    PreviousContents(const PreviousContents &) = delete;
    PreviousContents &operator=(const PreviousContents &) = delete;

    // Copies the bytes of the open file (descriptor, path and status of the target) into a new
    // file, synced together with its folder entry before this returns. False when no folder took
    // a whole copy: errorString says why, and error() is the errno of the last failure.
    bool keep(int target, const QString &targetPath, const struct stat &status, QString *errorString);
    // Writes the kept bytes back over the target and cuts it to their length; false when that
    // failed (the copy then stays for the next open).
    bool putBack(int target) const;
    // Removes the copy; the new bytes are on disk.
    void discard();
    QString path() const { return copyPath; }
    int error() const { return lastError; }

    // Copies that interrupted writes of the file at targetPath left behind, oldest first.
    static QStringList leftFor(const QString &targetPath);

private:
    // A file for the copy that no lookup finds yet; publish gives it the first free copy name.
    int create(const QString &folder, const QString &baseName);
    int publish(int descriptor, const QString &folder, const QString &baseName);

    QString copyPath;
    QString partialPath; // the name of the unfinished copy where the file system has no unnamed files
    int lastError = 0;
};

#endif // PREVIOUSCONTENTS_H
