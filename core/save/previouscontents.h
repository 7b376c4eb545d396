#ifndef PREVIOUSCONTENTS_H
#define PREVIOUSCONTENTS_H

#include "core/save/filewriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <sys/stat.h>

// The copy of a file's bytes that a write in place keeps until the new bytes are on disk. It lies
// in the file's own folder, or beside the settings file when that folder takes no new file, under
// the hidden name ".<name>.<hash of the canonical path>.corvale-previous" (a number added when
// that name is taken); a write that was killed leaves it, and the next open of the file finds it
// (leftFor) without listing the folder.
//
// A copy is the saver's own file, with the file's group and no more access than the file gives;
// only a regular file of one name that this user owns counts as a copy, so nothing another user
// planted under such a name is offered or restored. Where the file system keeps extended
// attributes, a copy records the file it came from (device and inode) and, when a later write
// saved the file whole over it, that file's size and time.
//
// One copy per file: while a copy that an interrupted write left is there, it holds the bytes the
// user last saved whole, and a further write keeps its own copy unnamed (or under a partial name
// that is removed) instead of adding one.
class PreviousContents
{
    Q_DECLARE_TR_FUNCTIONS(PreviousContents)

public:
    // How a copy stands to the file now at its path.
    enum Relation {
        Unchanged, // the file still holds the copy's bytes: it has not changed since the copy was made
        Changed, // the file changed after the copy was made, by the interrupted write or since
        SavedSince, // a later write saved the file whole over it, and the file is still as saved then
        OtherFile // the file at the path is not the one the copy was made from
    };

    struct Copy
    {
        QString path;
        qint64 size = 0;
        QDateTime made;
        Relation relation = Changed;
    };

    PreviousContents() = default;
    ~PreviousContents();
    PreviousContents(const PreviousContents &) = delete;
    PreviousContents &operator=(const PreviousContents &) = delete;

    // Copies the bytes of the open file (descriptor, path and status of the target) before it is
    // written: into a new copy, synced together with its folder entry before this returns, or,
    // while an earlier copy of the file is there, into an unnamed one of this write's own. False
    // when no folder took a whole copy: errorString says why, and error() is the errno of the
    // failure that counts (a full disk before a folder that is not writable).
    bool keep(int target, const QString &targetPath, const struct stat &status, QString *errorString);
    // Writes the kept bytes back over the target and cuts it to their length; false when that
    // failed (a new copy then stays for the next open).
    bool putBack(int target) const;
    // The target is unchanged: removes what this write made.
    void discard();
    // The new bytes (of the status given) are on disk: removes the copy this write made, or marks
    // the earlier one it kept as saved over.
    void settled(const struct stat &written);
    QString path() const { return copyPath; }
    int error() const { return lastError; }

    // Copies that interrupted writes of the file at targetPath left behind and that this user
    // made, oldest first. Partial copies that killed writes left on file systems without unnamed
    // files are removed first, unless a running write still holds them.
    static QVector<Copy> leftFor(const QString &targetPath);
    // Opens a copy for reading when it is one (a regular file of one name that this user owns,
    // not followed through a link); -1 with errorString set otherwise.
    static int openCopy(const QString &copyPath, struct stat *status, QString *errorString);
    // Tests: copies are made as on file systems without unnamed files (NFS, CIFS, most FUSE).
    static void setUnnamedFiles(bool allowed);
    // Removes a copy when it is one; false with errorString set otherwise.
    static bool remove(const QString &copyPath, QString *errorString);
    // Puts the bytes of a copy (leftFor) back into the file, with the configured mode, and removes
    // the copy. Only a copy that this user made is read (openCopy): anything else is OpenFailed.
    static FileWriter::Result restore(const QString &copyPath, const QString &targetPath, QString *errorString);

private:
    static void removePartials(const QString &targetPath);
    // A file for the copy that no lookup finds: unnamed, or under a partial name this write locks.
    int create(const QString &folder, const QString &baseName);
    // Gives the working copy the first free copy name; 0 or an errno.
    int publish(const QString &folder, const QString &baseName);
    void closeWorkingCopy();

    QString copyPath; // the copy this write published
    QString reusedPath; // the earlier copy of the file that this write keeps in place of one of its own
    QString partialPath; // the name of the working copy where the file system has no unnamed files
    int descriptor = -1; // the working copy, open until the write has settled
    int lastError = 0;
};

#endif // PREVIOUSCONTENTS_H
