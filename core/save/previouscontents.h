#ifndef PREVIOUSCONTENTS_H
#define PREVIOUSCONTENTS_H

#include "core/save/writerecord.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>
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
// planted under such a name is offered or restored. Before the file changes, the write records
// beside the copy (under the copy's name with ".record" added, on every file system) what it puts
// into the file (WriteRecord) and the file the copy came from, and its path; where the file system
// keeps extended attributes, the copy also carries that origin and path and, once a later write
// saved the file whole over it, that file's size and time ("user.corvale.saved").
//
// A copy that the write cannot give its record is none: the write then keeps it elsewhere, or does
// not change the file. A copy of several names counts only when its attributes or its record say
// it is one (a file system may show a copy just published with its former link count a while).
//
// A write keeps a copy of its own unless an earlier copy already holds what the file holds before
// it: the file still holds that copy's bytes, or those bytes changed in part by a write that
// stopped (nothing of the file that was ever whole is then lost). An earlier copy of a file that
// holds a whole later write is out of date once this write has its own copy, and goes; the other
// earlier copies record this write too, so that they count as saved over once it is whole.
class PreviousContents
{
    Q_DECLARE_TR_FUNCTIONS(PreviousContents)

public:
    // How a copy stands to the file now at its path.
    enum Relation {
        Unchanged, // the file still holds the copy's bytes: it has not changed since the copy was made
        Changed, // the file changed after the copy was made, by the interrupted write or since
        SavedSince, // the file holds the whole of a later write: the one the copy was kept for, or one since
        EarlierFile, // the file at the path replaced the one the copy was made from (a save by rename)
        OtherFile // the copy was made from another file, or from one that is not known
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
    // written with what the record describes: into a new copy, synced together with its folder
    // entry and its record before this returns, or, where an earlier copy holds what the file holds
    // now, into an unnamed one of this write's own. False when no folder took a whole copy:
    // errorString says why, and error() is the errno of the failure that counts (a full disk before
    // a folder that is not writable).
    bool keep(int target, const QString &targetPath, const struct stat &status, const WriteRecord &write,
              QString *errorString);
    // Writes the kept bytes back over the target and cuts it to their length; false when that
    // failed (a new copy then stays for the next open).
    bool putBack(int target) const;
    // The target is unchanged: removes what this write made.
    void discard();
    // The new bytes (of the status given) are on disk: removes the copy this write made, and marks
    // the earlier ones that recorded this write as saved over.
    void settled(const struct stat &written);
    QString path() const { return copyPath; }
    int error() const { return lastError; }

    // Copies that interrupted writes of the file at targetPath left behind and that this user
    // made, newest first, except that a copy made of a file that an earlier copy's write may have
    // torn (that copy had lost the record of its write) comes after that copy. Partial copies that killed writes left
    // on file systems without unnamed files are removed first, unless a running write still holds them.
    static QVector<Copy> leftFor(const QString &targetPath);
    // Opens a copy for reading when it is one (a regular file of one name that this user owns,
    // not followed through a link); -1 with errorString set otherwise.
    static int openCopy(const QString &copyPath, struct stat *status, QString *errorString);
    // Tests: copies are made and read as on file systems without user attributes (NFSv3, FAT).
    static void setAttributes(bool allowed);
    // Removes a copy, and its record, when it is one; false with errorString set otherwise.
    static bool remove(const QString &copyPath, QString *errorString);

private:
    struct Found;
    // The copies left for the file; exact compares the file with each copy byte for byte and
    // tells a file that a stopped write changed in part (what keep needs), else the file's time and
    // first bytes tell whether it is unchanged (what an open shows).
    static QVector<Found> survey(const QString &targetPath, bool exact);
    static void removePartials(const QString &targetPath);
    // A file for the copy that no lookup finds: unnamed, or under a partial name this write locks.
    int create(const QString &folder, const QString &baseName);
    // Gives the working copy the first free copy name; 0 or an errno.
    int publish(const QString &folder, const QString &baseName);
    void closeWorkingCopy();

    QString copyPath; // the copy this write published
    QStringList recordedPaths; // earlier copies of the file that recorded this write
    QString partialPath; // the name of the working copy where the file system has no unnamed files
    QString takenName; // of the names for the copy, the first that another user's file holds
    uid_t takenOwner = 0;
    int descriptor = -1; // the working copy, open until the write has settled
    int lastError = 0;
};

#endif // PREVIOUSCONTENTS_H
