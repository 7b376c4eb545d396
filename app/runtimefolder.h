#ifndef RUNTIMEFOLDER_H
#define RUNTIMEFOLDER_H

#include <QString>

struct stat;

// The folder of this user's runtime files, where the instances of a group meet: $XDG_RUNTIME_DIR
// when it is an absolute path, else "runtime-" and the user name in the temporary folder, made
// when missing; where another user (or a link) holds that name first, the first of
// "runtime-<user>.1" to ".9" that is this user's, or else the first of them that is free, made
// then. It is used only when it is a folder of this user, not a symbolic link, with mode 0700:
// nobody else can then plant or reach a file in it. Every start of the user finds the same folder.
class RuntimeFolder
{
public:
    // The absolute path of the folder; empty when it cannot be used, with *problem naming it and
    // saying why ("/tmp/runtime-ann is owned by user 1001"). Where a folder in the temporary folder
    // took the place of another, *passedOver names that one and says why.
    static QString path(QString *problem = nullptr, QString *passedOver = nullptr);
    // Why a file of that folder (its lstat or fstat) must not be used: a link, not of the type
    // (S_IFDIR, S_IFREG), not this user's, or of another mode than mode. Empty when it may be.
    static QString fault(const struct stat &status, unsigned type, unsigned mode);
};

#endif // RUNTIMEFOLDER_H
