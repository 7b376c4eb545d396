/*
 * Sorts a path or an open descriptor by its mode bits and lets QFile take over only what proves to
 * be a regular file. The path is examined with stat first, then opened without waiting, and the
 * descriptor itself is examined with fstat before it is handed on. Both checks share one mapping
 * from mode to words, in which an empty string means no objection, so a refusal reads the same
 * whichever check makes it.
 */
#include "core/file/regularfile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder is left to the open, which refuses it at once with its own words.
QString kindOf(mode_t mode)
{
    if (S_ISREG(mode) || S_ISDIR(mode))
        return QString();
    if (S_ISFIFO(mode))
        return RegularFile::tr("a named pipe (FIFO)");
    if (S_ISCHR(mode))
        return RegularFile::tr("a character device");
    if (S_ISBLK(mode))
        return RegularFile::tr("a block device");
    if (S_ISSOCK(mode))
        return RegularFile::tr("a socket");
    return RegularFile::tr("a special file");
}

QString refusalOf(const QString &path, const QString &kind)
{
    return RegularFile::tr("'%1' is %2, not a regular file.").arg(QDir::toNativeSeparators(path), kind);
}

} // namespace

QString RegularFile::otherKind(const QString &path)
{
    struct stat status;
    // stat follows symbolic links, so a link to a pipe counts as a pipe. A failed stat gives the
    // empty answer too.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QString();
    return kindOf(status.st_mode);
}

QString RegularFile::refusal(const QString &path)
{
    const QString kind = otherKind(path);
    return kind.isEmpty() ? QString() : refusalOf(path, kind);
}

bool RegularFile::openForReading(QFile &file, QString *error, QIODevice::OpenMode flags)
{
    const QString path = file.fileName();
    if (const QString kind = otherKind(path); !kind.isEmpty()) {
        *error = refusalOf(path, kind);
        return false;
    }
    // O_NONBLOCK lets the open of a pipe return at once instead of waiting for a writer; O_CLOEXEC
    // keeps the descriptor out of programs started later.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        *error = qt_error_string(errno);
        return false;
    }
    struct stat status;
    // The error text is taken before close, which may change errno.
    if (::fstat(descriptor, &status) != 0) {
        *error = qt_error_string(errno);
        ::close(descriptor);
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        // Opened by name only to obtain QFile's own error text for a folder; the result is false
        // either way.
        file.open(QIODevice::ReadOnly | flags);
        *error = file.errorString();
        file.close();
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        *error = refusalOf(path, kindOf(status.st_mode));
        ::close(descriptor);
        return false;
    }
    // No read of a regular file waits; the readers expect a descriptor that blocks all the same.
    const int statusFlags = ::fcntl(descriptor, F_GETFL);
    if (statusFlags >= 0)
        ::fcntl(descriptor, F_SETFL, statusFlags & ~O_NONBLOCK);
    // With AutoCloseHandle the file owns the descriptor from here on; every return before this has
    // to close it itself.
    if (!file.open(descriptor, QIODevice::ReadOnly | flags, QFileDevice::AutoCloseHandle)) {
        *error = file.errorString();
        ::close(descriptor);
        return false;
    }
    return true;
}
