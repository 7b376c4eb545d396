/*
 * Keeps a file's current bytes in a separate copy before they are overwritten in place, and can
 * write them back. keep tries the file's own folder, then the settings folder: create opens a file
 * that no lookup finds, copyBytes fills it, and publish gives it its name after the sync. That
 * name follows from the target's path alone, so leftFor can probe for the same few names later.
 * putBack and discard work on copyPath, which publish sets; partialPath is filled just while an
 * unfinished copy has a name of its own.
 */
#include "core/previouscontents.h"

#include "core/dsettings.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString copyMark = QStringLiteral(".corvale-previous");
// Copies left by earlier interrupted writes are kept: a further one takes the next free number.
const int maxCopies = 10;
const int chunkSize = 1 << 20;
const int maxNameLength = 100;

// Twelve hex digits, 48 bits, of the SHA-1 over the path as the file system spells it. leftFor
// computes them again, so another length or algorithm here would leave the copies already on disk
// unfound.
QString hashOf(const QString &canonicalPath)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(canonicalPath), QCryptographicHash::Sha1).toHex().left(12));
}

// ".<name>.<hash>" for the target's canonical path; the random part follows copyMark.
QString baseNameFor(const QString &canonicalPath)
{
    return QLatin1Char('.') + QFileInfo(canonicalPath).fileName().left(maxNameLength) + QLatin1Char('.')
        + hashOf(canonicalPath);
}

// The names that publish may take and leftFor probes: the plain one, then -1 to -9, ten in all
// with maxCopies at 10.
QStringList candidates(const QString &folder, const QString &baseName)
{
    QStringList paths;
    const QString first = folder + QLatin1Char('/') + baseName + copyMark;
    paths << first;
    for (int number = 1; number < maxCopies; ++number)
        paths << first + QLatin1Char('-') + QString::number(number);
    return paths;
}

QString settingsFolder()
{
    return QFileInfo(DSettings::settingsFilePath()).absolutePath();
}

// Syncing a file does not make its name durable; the folder needs an fsync as well. Best effort: a
// folder that cannot be opened is passed over without an error.
void syncFolder(const QString &folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    (void)::fsync(descriptor);
    ::close(descriptor);
}

// Copies size bytes from one descriptor to another, both from offset 0; the errno of a failure, or 0.
int copyBytes(int from, int to, qint64 size)
{
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    qint64 offset = 0;
    while (offset < size) {
        // Explicit offsets leave the file positions of both descriptors alone, so a caller's
        // position in the target neither matters nor moves.
        const ssize_t got = ::pread(from, buffer.data(), size_t(qMin<qint64>(chunkSize, size - offset)), offset);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero bytes before size is reached means that the file got shorter since its status was
        // taken. No errno goes with that, so it is reported as EIO.
        if (got <= 0)
            return got < 0 ? errno : EIO;
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = ::pwrite(to, buffer.constData() + done, size_t(got - done), offset + done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return written < 0 ? errno : EIO;
            done += written;
        }
        offset += got;
    }
    return 0;
}

} // namespace

// Leaves the copy on disk; discard has to be called to remove it.
PreviousContents::~PreviousContents() = default;

int PreviousContents::create(const QString &folder, const QString &baseName)
{
    partialPath.clear();
    // Unnamed until it is whole: a copy that a kill cut short is never found.
    const int unnamed = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0)
        return unnamed;
    // These three say that unnamed files are not supported here, EISDIR coming from kernels that
    // do not know the flag. After another error, such as EACCES, keep moves on to the next folder.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return -1;
    // File systems without unnamed files: a name that the next open does not look for.
    QByteArray name = QFile::encodeName(folder + QLatin1Char('/') + baseName + copyMark) + ".partial-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0)
        partialPath = QFile::decodeName(name);
    return named;
}

int PreviousContents::publish(int descriptor, const QString &folder, const QString &baseName)
{
    const QByteArray unnamed = "/proc/self/fd/" + QByteArray::number(descriptor);
    // link and linkat fail with EEXIST instead of replacing a file, which moves the loop on to the
    // next number; any other error ends it.
    for (const QString &candidate : candidates(folder, baseName)) {
        const QByteArray name = QFile::encodeName(candidate);
        const QByteArray partial = QFile::encodeName(partialPath);
        int linked = partialPath.isEmpty()
            ? ::linkat(AT_FDCWD, unnamed.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW)
            : ::link(partial.constData(), name.constData());
        // File systems without hard links (FAT) take a rename that replaces nothing.
        if (linked != 0 && !partialPath.isEmpty() && (errno == EPERM || errno == EOPNOTSUPP)) {
            linked = ::renameat2(AT_FDCWD, partial.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE);
            if (linked != 0 && errno == EINVAL) {
                // A plain rename replaces what it finds, so it runs only when the name looked
                // free; the EEXIST set below sends the loop to the next number.
                linked = QFileInfo::exists(candidate) ? -1 : ::rename(partial.constData(), name.constData());
                if (linked != 0 && QFileInfo::exists(candidate))
                    errno = EEXIST;
            }
            if (linked == 0)
                partialPath.clear();
        }
        if (linked == 0) {
            copyPath = candidate;
            if (!partialPath.isEmpty())
                ::unlink(QFile::encodeName(partialPath).constData());
            partialPath.clear();
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

bool PreviousContents::keep(int target, const QString &targetPath, const struct stat &status, QString *errorString)
{
    const QString canonical = QFileInfo(targetPath).canonicalFilePath();
    const QString baseName = baseNameFor(canonical.isEmpty() ? QFileInfo(targetPath).absoluteFilePath() : canonical);
    QStringList folders {QFileInfo(canonical.isEmpty() ? targetPath : canonical).absolutePath()};
    if (!folders.contains(settingsFolder()))
        folders << settingsFolder();
    lastError = 0;
    for (const QString &folder : qAsConst(folders)) {
        const int descriptor = create(folder, baseName);
        if (descriptor < 0) {
            lastError = errno;
            continue;
        }
        int failure = copyBytes(target, descriptor, status.st_size);
        if (failure == 0) {
            // Readable as the file itself is; its owner's when this process may give it.
            (void)::fchmod(descriptor, status.st_mode & 0666);
            (void)::fchown(descriptor, status.st_uid, status.st_gid);
            // Comes after the mode and owner so that they are synced too, and before publish so
            // that the copy gets its name only once its bytes are on disk.
            if (::fsync(descriptor) != 0)
                failure = errno;
        }
        if (failure == 0)
            failure = publish(descriptor, folder, baseName);
        // Closed only after publish, which may link the file through this open descriptor.
        if (::close(descriptor) != 0 && failure == 0)
            failure = errno;
        if (failure == 0) {
            syncFolder(folder);
            return true;
        }
        if (!partialPath.isEmpty())
            ::unlink(QFile::encodeName(partialPath).constData());
        partialPath.clear();
        discard();
        lastError = failure;
    }
    if (errorString) {
        *errorString = tr("No copy of the previous contents could be kept (%1)")
                           .arg(qt_error_string(lastError ? lastError : EACCES));
    }
    return false;
}

bool PreviousContents::putBack(int target) const
{
    const int descriptor = ::open(QFile::encodeName(copyPath).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status;
    // Each step runs only if the one before succeeded, so a failed copy does not cut the target.
    // With 300 bytes kept and 500 in the target, bytes 0 to 299 are overwritten and the rest is
    // cut off.
    bool restored = ::fstat(descriptor, &status) == 0 && copyBytes(descriptor, target, status.st_size) == 0
        && ::ftruncate(target, status.st_size) == 0 && ::fsync(target) == 0;
    ::close(descriptor);
    return restored;
}

void PreviousContents::discard()
{
    if (copyPath.isEmpty())
        return;
    ::unlink(QFile::encodeName(copyPath).constData());
    // Without this sync a crash could bring the name back, and leftFor would offer an outdated
    // copy.
    syncFolder(QFileInfo(copyPath).absolutePath());
    copyPath.clear();
}

QStringList PreviousContents::leftFor(const QString &targetPath)
{
    const QString canonical = QFileInfo(targetPath).canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    const QString baseName = baseNameFor(canonical);
    QStringList folders {QFileInfo(canonical).absolutePath()};
    if (!folders.contains(settingsFolder()))
        folders << settingsFolder();
    QFileInfoList found;
    for (const QString &folder : qAsConst(folders)) {
        for (const QString &candidate : candidates(folder, baseName)) {
            const QFileInfo entry(candidate);
            if (entry.isFile())
                found << entry;
        }
    }
    // Equal times keep the probing order: the file's own folder first, lower numbers first.
    std::stable_sort(found.begin(), found.end(),
                     [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    QStringList paths;
    for (const QFileInfo &entry : qAsConst(found))
        paths << entry.absoluteFilePath();
    return paths;
}
