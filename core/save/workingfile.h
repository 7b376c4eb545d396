#ifndef WORKINGFILE_H
#define WORKINGFILE_H

#include <QString>
#include <QStringList>

#include <sys/types.h>

// A file that a write fills before it gives it a name that others look for: unnamed where the file
// system allows (O_TMPFILE), else under the first free one of a few numbered names of that write's
// own, in either case locked while the write runs. A write that was killed leaves at most such a
// named file, unlocked, and a later write of the same file removes it (removeDead).
class WorkingFile
{
public:
    // Makes the file in folder, unnamed or under one of names, locked; -1 with errno set when none
    // could be made. *named gets the name it has, empty for an unnamed file.
    static int create(const QString &folder, const QStringList &names, mode_t mode, QString *named);
    // Gives the open file (locked by create) the first free one of names, by a hard link; 0 or the
    // errno of the failure (EEXIST when every name is taken). *named gets the name.
    static int link(int descriptor, const QStringList &names, QString *named);
    // Removes what killed writes left under names: this user's regular files that no running write
    // holds (of a file that has another name as well, only this name goes). Nothing else under
    // those names is touched.
    static void removeDead(const QStringList &names);
    // Tests: files are made as on file systems without unnamed files (NFS, CIFS, most FUSE).
    static void setUnnamedFiles(bool allowed);
};

#endif // WORKINGFILE_H
