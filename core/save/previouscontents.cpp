#include "core/save/previouscontents.h"

#include "core/save/filebytes.h"
#include "core/save/workingfile.h"
#include "core/settings/dsettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

const QString copyMark = QStringLiteral(".corvale-previous");
const QString partialMark = QStringLiteral(".partial-");
const QString recordMark = QStringLiteral(".record");
// Names a folder offers for copies of one file, and for partial ones.
const int maxCopies = 10;
const int maxNameLength = 100;
// The file a copy came from ("device:inode:birth time"), its canonical path then, and, once a
// later write saved the file whole over it, that file's size and time ("size:seconds:nanoseconds").
const char originAttribute[] = "user.corvale.origin";
const char pathAttribute[] = "user.corvale.path";
const char savedAttribute[] = "user.corvale.saved";
// The earlier copies that a copy follows (WriteRecord::follows).
const char followsAttribute[] = "user.corvale.follows";
std::atomic<bool> attributes {true};

QString hashOf(const QString &canonicalPath)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(canonicalPath), QCryptographicHash::Sha1).toHex().left(12));
}

QString settingsFolder()
{
    return QFileInfo(DSettings::settingsFilePath()).absolutePath();
}

// Where the copies of a file lie: its own folder first, then the settings folder, and the name
// ".<name>.<hash>" that every copy of it begins with.
struct Place
{
    QStringList folders;
    QString baseName;
    bool known = false; // false for a path that names nothing
};

Place placeOf(const QString &targetPath, bool mayBeMissing)
{
    Place place;
    QString canonical = QFileInfo(targetPath).canonicalFilePath();
    if (canonical.isEmpty()) {
        if (!mayBeMissing)
            return place;
        canonical = QFileInfo(targetPath).absoluteFilePath();
    }
    place.known = true;
    place.baseName
        = QLatin1Char('.') + QFileInfo(canonical).fileName().left(maxNameLength) + QLatin1Char('.') + hashOf(canonical);
    place.folders << QFileInfo(canonical).absolutePath();
    if (!place.folders.contains(settingsFolder()))
        place.folders << settingsFolder();
    return place;
}

QStringList copyNames(const QString &folder, const QString &baseName)
{
    QStringList paths;
    const QString first = folder + QLatin1Char('/') + baseName + copyMark;
    paths << first;
    for (int number = 1; number < maxCopies; ++number)
        paths << first + QLatin1Char('-') + QString::number(number);
    return paths;
}

QStringList partialNames(const QString &folder, const QString &baseName)
{
    QStringList paths;
    for (int number = 1; number <= maxCopies; ++number)
        paths << folder + QLatin1Char('/') + baseName + copyMark + partialMark + QString::number(number);
    return paths;
}

void syncFolder(const QString &folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    (void)::fsync(descriptor);
    ::close(descriptor);
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name still leads to the open file, without following a link.
bool nameLeadsTo(const QString &path, const struct stat &opened)
{
    struct stat named;
    return ::lstat(QFile::encodeName(path).constData(), &named) == 0 && sameFile(named, opened);
}

// "ann (user 1001)", or "user 1001" for a user the password database does not know.
QString userText(uid_t user)
{
    struct passwd entry;
    struct passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(user, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return PreviousContents::tr("%1 (user %2)").arg(QString::fromLocal8Bit(found->pw_name)).arg(user);
    return PreviousContents::tr("user %1").arg(user);
}

// Opens a regular file of this user, not through a link and not blocking on a FIFO. With oneName
// it must have no further names (a hard link to another of the user's files is no copy).
int openOwn(const QString &path, bool oneName, struct stat *status)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    int refusal = 0;
    if (::fstat(descriptor, status) != 0)
        refusal = errno;
    else if (!S_ISREG(status->st_mode) || status->st_uid != ::geteuid() || (oneName && status->st_nlink != 1))
        refusal = EPERM;
    if (refusal) {
        ::close(descriptor);
        errno = refusal;
        return -1;
    }
    return descriptor;
}

// Whether the first bytes of two open files are the same (a write in place changes a file from its
// start): at most one piece of each is read.
bool sameStart(int a, int b, qint64 size)
{
    const int pieceSize = 1 << 20;
    const size_t wanted = size_t(qMin<qint64>(pieceSize, size));
    QByteArray first(int(wanted), Qt::Uninitialized);
    QByteArray second(int(wanted), Qt::Uninitialized);
    return ::pread(a, first.data(), wanted, 0) == ssize_t(wanted)
        && ::pread(b, second.data(), wanted, 0) == ssize_t(wanted) && first == second;
}

bool timeAtMost(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec <= b.tv_nsec);
}

QByteArray attribute(int descriptor, const char *name)
{
    if (!attributes.load())
        return QByteArray();
    char value[PATH_MAX];
    const ssize_t length = ::fgetxattr(descriptor, name, value, sizeof value);
    return length > 0 ? QByteArray(value, int(length)) : QByteArray();
}

void setAttribute(int descriptor, const char *name, const QByteArray &value)
{
    // File systems without user attributes keep none; the copy's record holds what counts.
    if (attributes.load())
        (void)::fsetxattr(descriptor, name, value.constData(), size_t(value.size()), 0);
}

// "device:inode:birth time" of an open file: an inode number that a new file reuses differs in its
// birth time, where the file system keeps one.
QByteArray originOf(int descriptor)
{
    struct statx status;
    if (::statx(descriptor, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &status) != 0)
        return QByteArray();
    QByteArray origin = QByteArray::number(quint64(makedev(status.stx_dev_major, status.stx_dev_minor))) + ':'
        + QByteArray::number(quint64(status.stx_ino));
    if (status.stx_mask & STATX_BTIME)
        origin += ':' + QByteArray::number(qint64(status.stx_btime.tv_sec)) + '.'
            + QByteArray::number(quint64(status.stx_btime.tv_nsec));
    return origin;
}

QByteArray savedStateOf(const struct stat &status)
{
    return QByteArray::number(qint64(status.st_size)) + ':' + QByteArray::number(qint64(status.st_mtim.tv_sec)) + ':'
        + QByteArray::number(qint64(status.st_mtim.tv_nsec));
}

QString recordPathOf(const QString &copyPath)
{
    return copyPath + recordMark;
}

// Binds a record to its copy: a record left beside a name that another copy took since is none.
QByteArray identityOf(const struct stat &copy)
{
    return QByteArray::number(quint64(copy.st_dev)) + ':' + QByteArray::number(quint64(copy.st_ino));
}

// Writes the record of a copy, whole and synced, into a regular file of this user with one name;
// 0, or the errno of the failure (EEXIST when something else holds the record's name).
int storeRecord(const QString &copyPath, const struct stat &copy, const WriteRecord &record)
{
    const QByteArray name = QFile::encodeName(recordPathOf(copyPath));
    const int descriptor = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return errno == ELOOP ? EEXIST : errno;
    struct stat status;
    int failure = ::fstat(descriptor, &status) != 0 ? errno : 0;
    if (failure == 0 && (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || status.st_nlink != 1))
        failure = EEXIST;
    if (failure == 0 && ::ftruncate(descriptor, 0) != 0)
        failure = errno;
    if (failure == 0) {
        const QByteArray bytes = record.toBytes(identityOf(copy));
        failure = FileBytes::write(descriptor, bytes.constData(), bytes.size());
        if (failure == 0 && ::fsync(descriptor) != 0)
            failure = errno;
    }
    if (::close(descriptor) != 0 && failure == 0)
        failure = errno;
    return failure;
}

WriteRecord loadRecord(const QString &copyPath, const struct stat &copy)
{
    struct stat status;
    const int descriptor = openOwn(recordPathOf(copyPath), true, &status);
    if (descriptor < 0)
        return WriteRecord();
    QByteArray stored;
    if (status.st_size <= WriteRecord::maxStoredSize()) {
        stored.resize(int(status.st_size));
        if (::pread(descriptor, stored.data(), size_t(stored.size()), 0) != ssize_t(stored.size()))
            stored.clear();
    }
    ::close(descriptor);
    return WriteRecord::fromBytes(stored, identityOf(copy));
}

// A copy: a regular file of this user, not followed through a link. One of further names is a copy
// only when what it holds says so (the origin its save gave it, or a record bound to it): a file
// system may still show a copy just published with the link it had a moment before (FUSE caches
// the count), and a hard link to another of the user's files is no copy.
int openCopyFile(const QString &path, struct stat *status)
{
    const int descriptor = openOwn(path, false, status);
    if (descriptor < 0 || status->st_nlink == 1)
        return descriptor;
    if (!attribute(descriptor, originAttribute).isEmpty() || loadRecord(path, *status).isStored())
        return descriptor;
    ::close(descriptor);
    errno = EPERM;
    return -1;
}

void removeRecord(const QString &copyPath)
{
    const QString path = recordPathOf(copyPath);
    struct stat status;
    const int descriptor = openOwn(path, true, &status);
    if (descriptor < 0)
        return;
    if (nameLeadsTo(path, status))
        ::unlink(QFile::encodeName(path).constData());
    ::close(descriptor);
}

// How a copy stands to the file; with exact, whether the file holds the copy's bytes is read byte
// for byte, and partOfWrite tells a file that the recorded write changed in part.
PreviousContents::Relation relationOf(int copy, const struct stat &copyStatus, int file, const struct stat &fileStatus,
                                      const QByteArray &fileOrigin, const QByteArray &filePath,
                                      const WriteRecord &record, bool exact, bool *partOfWrite)
{
    *partOfWrite = false;
    QByteArray origin = attribute(copy, originAttribute);
    QByteArray originPath = attribute(copy, pathAttribute);
    if (origin.isEmpty()) {
        origin = record.origin;
        originPath = record.originPath;
    }
    if (!origin.isEmpty() && origin != fileOrigin)
        return originPath == filePath ? PreviousContents::EarlierFile : PreviousContents::OtherFile;
    const QByteArray saved = attribute(copy, savedAttribute);
    if (!saved.isEmpty() && saved == savedStateOf(fileStatus))
        return PreviousContents::SavedSince;
    if (exact) {
        switch (record.match(file, fileStatus.st_size, copy, copyStatus.st_size)) {
        case WriteRecord::CopyBytes:
            return PreviousContents::Unchanged;
        case WriteRecord::WholeWrite:
            return PreviousContents::SavedSince;
        case WriteRecord::PartOfWrite:
            *partOfWrite = true;
            return PreviousContents::Changed;
        case WriteRecord::Other:
            return PreviousContents::Changed;
        }
    }
    // Not written since the copy was made, and its start is still the copy's: a write that stopped
    // before it changed the file.
    if (fileStatus.st_size == copyStatus.st_size && timeAtMost(fileStatus.st_mtim, copyStatus.st_mtim)
        && sameStart(copy, file, copyStatus.st_size))
        return PreviousContents::Unchanged;
    if (record.match(file, fileStatus.st_size, copy, copyStatus.st_size, false) == WriteRecord::WholeWrite)
        return PreviousContents::SavedSince;
    return PreviousContents::Changed;
}

// The copy's mode: read and write for its owner (the saver); for the file's group and others at
// most the reading that the file allows them. A copy that could not take the file's group reads
// for its own group only what the file allows everybody.
mode_t copyMode(const struct stat &file, bool groupKept)
{
    const mode_t others = file.st_mode & S_IROTH;
    const mode_t group = groupKept ? (file.st_mode & S_IRGRP) : (others ? S_IRGRP : 0);
    return S_IRUSR | S_IWUSR | group | others;
}

bool isNoRoom(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// Writes the record on an earlier copy of the file, which keeps the copies it follows; 0 or an errno.
int recordOn(const QString &copyPath, const WriteRecord &record)
{
    struct stat status;
    const int copy = openCopyFile(copyPath, &status);
    if (copy < 0)
        return errno;
    WriteRecord kept = record;
    kept.follows = loadRecord(copyPath, status).follows;
    if (kept.follows.isEmpty())
        kept.follows = attribute(copy, followsAttribute);
    const int failure = storeRecord(copyPath, status, kept);
    ::close(copy);
    return failure;
}

} // namespace

struct PreviousContents::Found
{
    Copy copy;
    bool partOfWrite = false; // Changed: the copy's bytes, changed in part by the write it recorded
    bool recordsWrite = false; // its record tells a write (else what changed the file is not known)
    QByteArray identity; // of the copy file ("device:inode:birth time")
    QList<QByteArray> follows; // the copies it is offered after
};

PreviousContents::~PreviousContents()
{
    closeWorkingCopy();
}

void PreviousContents::closeWorkingCopy()
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
    if (!partialPath.isEmpty())
        ::unlink(QFile::encodeName(partialPath).constData());
    partialPath.clear();
}

int PreviousContents::create(const QString &folder, const QString &baseName)
{
    // Unnamed until it is whole: a copy that a kill cut short is never found. Where the file system
    // has no unnamed files, a name that no lookup of copies finds, locked while this write runs, so
    // that the next open or save of the file can tell a dead write's partial copy.
    return WorkingFile::create(folder, partialNames(folder, baseName), 0600, &partialPath);
}

int PreviousContents::publish(const QString &folder, const QString &baseName)
{
    const QByteArray unnamed = "/proc/self/fd/" + QByteArray::number(descriptor);
    const QByteArray partial = QFile::encodeName(partialPath);
    takenName.clear();
    // A name is taken by another user's file, or by one of this user's copies.
    const auto noteTaken = [this](const QString &candidate) {
        struct stat held;
        if (takenName.isEmpty() && ::lstat(QFile::encodeName(candidate).constData(), &held) == 0
            && held.st_uid != ::geteuid()) {
            takenName = candidate;
            takenOwner = held.st_uid;
        }
    };
    for (const QString &candidate : copyNames(folder, baseName)) {
        const QByteArray name = QFile::encodeName(candidate);
        // A name whose record's name someone else holds could not take this copy's record.
        struct stat record;
        if (::lstat(QFile::encodeName(recordPathOf(candidate)).constData(), &record) == 0
            && (!S_ISREG(record.st_mode) || record.st_uid != ::geteuid())) {
            noteTaken(recordPathOf(candidate));
            continue;
        }
        int linked = partialPath.isEmpty()
            ? ::linkat(AT_FDCWD, unnamed.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW)
            : ::link(partial.constData(), name.constData());
        bool renamed = false;
        // File systems without hard links (FAT) take a rename that replaces nothing.
        if (linked != 0 && !partialPath.isEmpty() && (errno == EPERM || errno == EOPNOTSUPP)) {
            linked = ::renameat2(AT_FDCWD, partial.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE);
            if (linked != 0 && errno == EINVAL) {
                linked = QFileInfo::exists(candidate) ? -1 : ::rename(partial.constData(), name.constData());
                if (linked != 0 && QFileInfo::exists(candidate))
                    errno = EEXIST;
            }
            renamed = linked == 0;
        }
        if (linked == 0) {
            copyPath = candidate;
            // The copy has one name from here on; the open descriptor still writes it.
            if (!renamed && !partialPath.isEmpty())
                ::unlink(partial.constData());
            partialPath.clear();
            return 0;
        }
        if (errno != EEXIST)
            return errno;
        noteTaken(candidate);
    }
    return EEXIST;
}

bool PreviousContents::keep(int target, const QString &targetPath, const struct stat &status, const WriteRecord &write,
                            QString *errorString)
{
    const Place place = placeOf(targetPath, true);

    // An earlier copy does for this write when the file holds its bytes, or its bytes changed in
    // part by a write that stopped; never while the file is known to hold a whole write (a copy
    // saved over, which is out of date once this write has a copy of the file's bytes).
    const QVector<Found> earlier = survey(targetPath, true);
    QString reused;
    QStringList outdated;
    for (const Found &found : earlier) {
        if (found.copy.relation == SavedSince)
            outdated << found.copy.path;
        else if (found.copy.relation == Unchanged && reused.isEmpty())
            reused = found.copy.path;
    }
    const bool bytesKept = !reused.isEmpty();
    for (const Found &found : earlier) {
        if (reused.isEmpty() && outdated.isEmpty() && found.partOfWrite)
            reused = found.copy.path;
    }
    // The other copies of this file record this write as well: once it is whole they are saved over.
    QStringList recorded;
    for (const Found &found : earlier) {
        const Relation relation = found.copy.relation;
        if ((relation == Unchanged || relation == Changed) && found.copy.path != reused)
            recorded << found.copy.path;
    }
    WriteRecord record = write;
    record.origin = originOf(target);
    record.originPath = QFile::encodeName(QFileInfo(targetPath).canonicalFilePath());
    // An earlier copy without the record of its write may have been kept for a write that left the
    // file torn: a copy of the file now never stands before it.
    QList<QByteArray> follows;
    for (const Found &found : earlier) {
        if (found.copy.relation == Changed && !found.recordsWrite && !found.identity.isEmpty())
            follows << found.identity;
    }
    record.follows = follows.join(' ');

    lastError = 0;
    QStringList reasons;
    for (int index = 0; index < place.folders.size(); ++index) {
        const QString &folder = place.folders.at(index);
        descriptor = create(folder, place.baseName);
        int failure = descriptor < 0 ? errno : 0;
        QString why; // the reason, where the system's text for the failure is not enough
        if (failure == 0)
            failure = FileBytes::copy(target, descriptor, status.st_size, true);
        if (failure == 0 && reused.isEmpty()) {
            const bool groupKept = ::fchown(descriptor, uid_t(-1), status.st_gid) == 0;
            (void)::fchmod(descriptor, copyMode(status, groupKept));
            setAttribute(descriptor, originAttribute, record.origin);
            setAttribute(descriptor, pathAttribute, record.originPath);
            if (!record.follows.isEmpty())
                setAttribute(descriptor, followsAttribute, record.follows);
            if (::fsync(descriptor) != 0)
                failure = errno;
            if (failure == 0) {
                failure = publish(folder, place.baseName);
                if (failure == EEXIST)
                    why = takenName.isEmpty() ? tr("every name for a copy is taken")
                                              : tr("every name for a copy is taken ('%1' is held by %2)")
                                                    .arg(QDir::toNativeSeparators(takenName), userText(takenOwner));
            }
            // Without its record the copy could not tell a file that this write tore: no write.
            struct stat copyStatus;
            if (failure == 0)
                failure = ::fstat(descriptor, &copyStatus) == 0 ? storeRecord(copyPath, copyStatus, record) : errno;
            if (failure != 0 && why.isEmpty() && !copyPath.isEmpty())
                why = tr("the record of the copy could not be written: %1").arg(qt_error_string(failure));
            if (failure == 0)
                syncFolder(folder);
        }
        // The copy that this write reuses records it before the file changes, or nothing is written.
        if (failure == 0 && !reused.isEmpty()) {
            failure = recordOn(reused, record);
            if (failure != 0)
                why = tr("the record of the copy '%1' could not be written: %2")
                          .arg(QDir::toNativeSeparators(reused), qt_error_string(failure));
        }
        if (failure == 0) {
            if (reused.isEmpty() || bytesKept) {
                for (const QString &path : qAsConst(outdated))
                    remove(path, nullptr);
            }
            // The others only lose the mark of being saved over when theirs cannot be written.
            QStringList folders;
            if (!reused.isEmpty())
                folders << QFileInfo(reused).absolutePath();
            for (const QString &path : qAsConst(recorded)) {
                recordOn(path, record);
                if (!folders.contains(QFileInfo(path).absolutePath()))
                    folders << QFileInfo(path).absolutePath();
            }
            if (!reused.isEmpty())
                recorded.prepend(reused);
            for (const QString &recordFolder : qAsConst(folders))
                syncFolder(recordFolder);
            recordedPaths = recorded;
            return true;
        }
        closeWorkingCopy();
        discard();
        // The full disk is the reason that counts, before a folder this user may not write.
        if (lastError == 0 || (isNoRoom(failure) && !isNoRoom(lastError)))
            lastError = failure;
        reasons << (index == 0 ? tr("beside the file: %1") : tr("beside the settings file: %1"))
                       .arg(why.isEmpty() ? qt_error_string(failure) : why);
    }
    if (errorString)
        *errorString
            = tr("No copy of the previous contents could be kept (%1)").arg(reasons.join(QStringLiteral("; ")));
    return false;
}

bool PreviousContents::putBack(int target) const
{
    if (descriptor < 0)
        return false;
    struct stat status;
    return ::fstat(descriptor, &status) == 0 && FileBytes::copy(descriptor, target, status.st_size, false) == 0
        && ::ftruncate(target, status.st_size) == 0 && ::fsync(target) == 0;
}

void PreviousContents::discard()
{
    closeWorkingCopy();
    if (copyPath.isEmpty())
        return;
    ::unlink(QFile::encodeName(copyPath).constData());
    removeRecord(copyPath);
    syncFolder(QFileInfo(copyPath).absolutePath());
    copyPath.clear();
}

void PreviousContents::settled(const struct stat &written)
{
    for (const QString &path : qAsConst(recordedPaths)) {
        struct stat status;
        const int earlier = openCopyFile(path, &status);
        if (earlier >= 0) {
            setAttribute(earlier, savedAttribute, savedStateOf(written));
            ::close(earlier);
        }
    }
    recordedPaths.clear();
    discard();
}

QVector<PreviousContents::Copy> PreviousContents::leftFor(const QString &targetPath)
{
    QVector<Copy> copies;
    for (const Found &found : survey(targetPath, false))
        copies << found.copy;
    return copies;
}

QVector<PreviousContents::Found> PreviousContents::survey(const QString &targetPath, bool exact)
{
    const Place place = placeOf(targetPath, false);
    if (!place.known)
        return {};
    struct stat fileStatus;
    const int file = ::open(QFile::encodeName(targetPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0 || ::fstat(file, &fileStatus) != 0) {
        if (file >= 0)
            ::close(file);
        return {};
    }
    removePartials(targetPath);
    const QByteArray fileOrigin = originOf(file);
    const QByteArray filePath = QFile::encodeName(QFileInfo(targetPath).canonicalFilePath());
    QVector<Found> found;
    for (const QString &folder : place.folders) {
        for (const QString &candidate : copyNames(folder, place.baseName)) {
            struct stat status;
            const int copy = openCopyFile(candidate, &status);
            if (copy < 0) {
                // The record of a copy that was removed, left by a kill between the two.
                if (errno == ENOENT)
                    removeRecord(candidate);
                continue;
            }
            Found entry;
            entry.copy.path = QFileInfo(candidate).absoluteFilePath();
            entry.copy.size = status.st_size;
            entry.copy.made = QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000
                                                             + status.st_mtim.tv_nsec / 1000000);
            const WriteRecord record = loadRecord(candidate, status);
            entry.copy.relation
                = relationOf(copy, status, file, fileStatus, fileOrigin, filePath, record, exact, &entry.partOfWrite);
            entry.recordsWrite = record.hasWrite();
            entry.identity = originOf(copy);
            QByteArray follows = attribute(copy, followsAttribute);
            if (follows.isEmpty())
                follows = record.follows;
            for (const QByteArray &leader : follows.split(' ')) {
                if (!leader.isEmpty())
                    entry.follows << leader;
            }
            ::close(copy);
            found << entry;
        }
    }
    ::close(file);
    // The copy of the latest write first: it holds what the file held before that write; but a
    // copy made of a file that an earlier copy's write may have torn comes after that copy.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found &a, const Found &b) { return a.copy.made > b.copy.made; });
    QVector<Found> ordered;
    while (!found.isEmpty()) {
        int next = 0;
        const auto leads = [&found](const Found &follower) {
            return std::any_of(found.cbegin(), found.cend(), [&follower](const Found &other) {
                return &other != &follower && follower.follows.contains(other.identity);
            });
        };
        while (next + 1 < found.size() && leads(found.at(next)))
            ++next;
        ordered << found.takeAt(next);
    }
    return ordered;
}

int PreviousContents::openCopy(const QString &copyPath, struct stat *status, QString *errorString)
{
    const int copy = openCopyFile(copyPath, status);
    if (copy < 0 && errorString) {
        *errorString = errno == EPERM || errno == ELOOP
            ? tr("'%1' is not a copy that this user made.").arg(QDir::toNativeSeparators(copyPath))
            : qt_error_string(errno);
    }
    return copy;
}

void PreviousContents::setAttributes(bool allowed)
{
    attributes.store(allowed);
}

bool PreviousContents::remove(const QString &copyPath, QString *errorString)
{
    struct stat status;
    const int copy = openCopy(copyPath, &status, errorString);
    if (copy < 0)
        return false;
    // Only the file that was checked goes, not one put under its name since.
    bool removed = nameLeadsTo(copyPath, status) && ::unlink(QFile::encodeName(copyPath).constData()) == 0;
    if (!removed && errorString)
        *errorString = qt_error_string(errno ? errno : ENOENT);
    ::close(copy);
    if (removed) {
        removeRecord(copyPath);
        syncFolder(QFileInfo(copyPath).absolutePath());
    }
    return removed;
}

void PreviousContents::removePartials(const QString &targetPath)
{
    const Place place = placeOf(targetPath, true);
    for (const QString &folder : place.folders)
        WorkingFile::removeDead(partialNames(folder, place.baseName));
}
