#include "core/save/workingfile.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> unnamed {true};

// Whether the name still leads to the open file, without following a link.
bool nameLeadsTo(const QByteArray &name, const struct stat &opened)
{
    struct stat named;
    return ::lstat(name.constData(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

} // namespace

int WorkingFile::create(const QString &folder, const QStringList &names, mode_t mode, QString *named)
{
    named->clear();
    if (unnamed.load()) {
        const int file = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (file >= 0) {
            // Nobody else has the file yet: the lock is free, and holds once it is named.
            (void)::flock(file, LOCK_EX | LOCK_NB);
            return file;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return -1;
    }
    for (const QString &candidate : names) {
        const QByteArray name = QFile::encodeName(candidate);
        const int file = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (file < 0 && errno == EEXIST)
            continue;
        if (file < 0)
            return -1;
        struct stat opened;
        // Locked by a write that found it dead in the meantime, or taken away by its clean-up.
        if ((::flock(file, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) || ::fstat(file, &opened) != 0
            || !nameLeadsTo(name, opened)) {
            ::close(file);
            continue;
        }
        *named = candidate;
        return file;
    }
    errno = EEXIST;
    return -1;
}

int WorkingFile::link(int descriptor, const QStringList &names, QString *named)
{
    const QByteArray source = "/proc/self/fd/" + QByteArray::number(descriptor);
    for (const QString &candidate : names) {
        if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, QFile::encodeName(candidate).constData(),
                     AT_SYMLINK_FOLLOW)
            == 0) {
            *named = candidate;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

void WorkingFile::removeDead(const QStringList &names)
{
    for (const QString &candidate : names) {
        const QByteArray name = QFile::encodeName(candidate);
        const int file = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file < 0)
            continue;
        struct stat status;
        // A running write holds its lock; the lock of a killed one is gone. A file that was named
        // already may have a second name: only this one goes.
        if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()
            && ::flock(file, LOCK_EX | LOCK_NB) == 0 && nameLeadsTo(name, status))
            ::unlink(name.constData());
        ::close(file);
    }
}

void WorkingFile::setUnnamedFiles(bool allowed)
{
    unnamed.store(allowed);
}
