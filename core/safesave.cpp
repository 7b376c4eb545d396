#include "core/safesave.h"

#include "core/filebytes.h"
#include "core/previouscontents.h"
#include "core/settingstable.h"

#include <QFile>
#include <QMutex>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void setError(QString *errorString, const QString &text)
{
    if (errorString)
        *errorString = text;
}

// A write past the process's file-size limit raises SIGXFSZ, which ends the program unless ignored:
// while any save runs it is ignored, so the limit gives a failed write instead.
class FileSizeSignalIgnored
{
public:
    FileSizeSignalIgnored()
    {
        QMutexLocker locker(&mutex());
        if (depth()++ == 0) {
            struct sigaction ignore = {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            sigaction(SIGXFSZ, &ignore, &saved());
        }
    }
    ~FileSizeSignalIgnored()
    {
        QMutexLocker locker(&mutex());
        if (--depth() == 0)
            sigaction(SIGXFSZ, &saved(), nullptr);
    }
    FileSizeSignalIgnored(const FileSizeSignalIgnored &) = delete;
    FileSizeSignalIgnored &operator=(const FileSizeSignalIgnored &) = delete;

private:
    static QMutex &mutex()
    {
        static QMutex lock;
        return lock;
    }
    static int &depth()
    {
        static int count = 0;
        return count;
    }
    static struct sigaction &saved()
    {
        static struct sigaction action;
        return action;
    }
};

// The step hook of tests; null in the program.
std::atomic<SafeSave::StepHook> stepHook {nullptr};

void reached(SafeSave::Step step)
{
    if (const SafeSave::StepHook hook = stepHook.load())
        hook(step);
}

// What a write puts into the file: bytes in memory, or the whole of an open file.
struct Contents
{
    const char *data = nullptr;
    int source = -1;
    qint64 size = 0;

    static Contents of(const QByteArray &bytes) { return {bytes.constData(), -1, bytes.size()}; }

    // The errno of a failed call, or 0. With targetEmpty the target is a new file.
    int writeTo(int target, bool targetEmpty, const FileBytes::FirstPiece &firstPiece = FileBytes::FirstPiece()) const
    {
        return source >= 0 ? FileBytes::copy(source, target, size, targetEmpty, firstPiece)
                           : FileBytes::write(target, data, size, firstPiece);
    }
};

bool isNoRoom(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

SafeSave::Result writeSafely(const QString &path, const Contents &contents, SafeSave::Mode mode, QString *errorString);

// In place, without truncating first: a copy of the old bytes is kept and synced, the new size is
// reserved on the open file, and only when the reservation holds are the bytes written, the file
// cut to its new length and synced; then the copy goes (an earlier copy that an interrupted write
// left stays, marked as saved over). A failed reservation leaves the file as it was; a failed
// write puts the old bytes back from the copy. A file that does not exist yet is made whole under
// a temporary name first: there is nothing of it to keep.
SafeSave::Result writeDirectly(const QString &path, const Contents &contents, QString *errorString)
{
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0 && errno == ENOENT)
        return writeSafely(path, contents, SafeSave::AlwaysSafe, errorString);
    if (descriptor < 0) {
        setError(errorString, qt_error_string(errno));
        return SafeSave::OpenFailed;
    }

    PreviousContents previous;
    auto fail = [&](int error, SafeSave::Result result) {
        ::close(descriptor);
        previous.discard();
        setError(errorString, qt_error_string(error));
        return result;
    };

    struct stat before;
    if (::fstat(descriptor, &before) != 0)
        return fail(errno, SafeSave::OpenFailed);
    if (!previous.keep(descriptor, path, before, errorString)) {
        ::close(descriptor);
        return isNoRoom(previous.error()) ? SafeSave::ReserveFailed : SafeSave::OpenFailed;
    }
    reached(SafeSave::CopyKept);
    if (contents.size > 0) {
        const int reserved = ::posix_fallocate(descriptor, 0, off_t(contents.size));
        // A file system that cannot reserve at all is written as before.
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != ENOSYS) {
            struct stat after;
            if (::fstat(descriptor, &after) == 0 && after.st_size > before.st_size)
                (void)::ftruncate(descriptor, before.st_size);
            return fail(reserved, SafeSave::ReserveFailed);
        }
    }
    int error = contents.writeTo(descriptor, false, [] { reached(SafeSave::ChangingTarget); });
    if (error == 0 && ::ftruncate(descriptor, off_t(contents.size)) != 0)
        error = errno;
    if (error == 0 && ::fsync(descriptor) != 0)
        error = errno;
    if (error != 0) {
        // The target is changed in part: the old bytes go back; where even that fails the copy
        // stays for the next open of the file.
        const bool restored = previous.putBack(descriptor);
        ::close(descriptor);
        if (restored)
            previous.discard();
        setError(errorString, qt_error_string(error));
        return SafeSave::WriteFailed;
    }
    struct stat written;
    if (::fstat(descriptor, &written) != 0)
        written = before;
    if (::close(descriptor) != 0) {
        setError(errorString, qt_error_string(errno));
        return SafeSave::WriteFailed;
    }
    reached(SafeSave::TargetWritten);
    previous.settled(written);
    return SafeSave::Saved;
}

// Gives the temporary file the target's owner, group and mode. False when the owner or group
// could not be set.
bool takeOwnership(int descriptor, const struct stat &target)
{
    struct stat own;
    if (::fstat(descriptor, &own) != 0)
        return false;
    bool owned = true;
    if (own.st_uid != target.st_uid || own.st_gid != target.st_gid)
        owned = ::fchown(descriptor, target.st_uid, target.st_gid) == 0;
    (void)::fchmod(descriptor, target.st_mode & 07777);
    return owned;
}

SafeSave::Result writeSafely(const QString &path, const Contents &contents, SafeSave::Mode mode, QString *errorString)
{
    const bool mayWriteDirectly = mode == SafeSave::PreferSafe;
    struct stat target;
    const bool targetExists = ::stat(QFile::encodeName(path).constData(), &target) == 0;
    // A rename would split the target from its other names.
    if (mayWriteDirectly && targetExists && target.st_nlink > 1)
        return writeDirectly(path, contents, errorString);

    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        if (mayWriteDirectly)
            return writeDirectly(path, contents, errorString);
        setError(errorString, file.errorString());
        return SafeSave::OpenFailed;
    }
    // A file shared with its owner's group stays the owner's: else the owner can no longer save it.
    if (targetExists && !takeOwnership(file.handle(), target) && mayWriteDirectly) {
        file.cancelWriting();
        file.commit();
        return writeDirectly(path, contents, errorString);
    }
    // Straight to the temporary file's descriptor: its buffer stays empty.
    if (const int error = contents.writeTo(file.handle(), true)) {
        file.cancelWriting();
        file.commit(); // removes the temporary file; the target stays untouched
        setError(errorString, qt_error_string(error));
        return SafeSave::CommitFailed;
    }
    reached(SafeSave::ChangingTarget);
    if (!file.commit()) {
        setError(errorString, file.errorString());
        return SafeSave::CommitFailed;
    }
    reached(SafeSave::TargetWritten);
    return SafeSave::Saved;
}

SafeSave::Result writeContents(const QString &path, const Contents &contents, SafeSave::Mode mode, QString *errorString)
{
    const FileSizeSignalIgnored ignored;
    if (mode == SafeSave::NeverSafe)
        return writeDirectly(path, contents, errorString);
    return writeSafely(path, contents, mode == SafeSave::PreferSafe ? SafeSave::PreferSafe : SafeSave::AlwaysSafe,
                       errorString);
}

} // namespace

SafeSave::Result SafeSave::write(const QString &path, const QByteArray &bytes, QString *errorString)
{
    return write(path, bytes, configuredMode(), errorString);
}

SafeSave::Result SafeSave::write(const QString &path, const QByteArray &bytes, Mode mode, QString *errorString)
{
    return writeContents(path, Contents::of(bytes), mode, errorString);
}

SafeSave::Result SafeSave::copy(const QString &path, int source, QString *errorString)
{
    return copy(path, source, configuredMode(), errorString);
}

SafeSave::Result SafeSave::copy(const QString &path, int source, Mode mode, QString *errorString)
{
    struct stat status;
    if (::fstat(source, &status) != 0) {
        setError(errorString, qt_error_string(errno));
        return OpenFailed;
    }
    return writeContents(path, {nullptr, source, qint64(status.st_size)}, mode, errorString);
}

SafeSave::Mode SafeSave::configuredMode()
{
    const int mode = SettingsTable::saveMode();
    if (mode == PreferSafe || mode == NeverSafe)
        return Mode(mode);
    return AlwaysSafe;
}

void SafeSave::setStepHook(StepHook hook)
{
    stepHook.store(hook);
}

SafeSave::Result SafeSave::restoreCopy(const QString &copy, const QString &path, QString *errorString)
{
    struct stat status;
    const int source = PreviousContents::openCopy(copy, &status, errorString);
    if (source < 0)
        return OpenFailed;
    const Result result = SafeSave::copy(path, source, errorString);
    ::close(source);
    if (result == Saved)
        PreviousContents::remove(copy, errorString);
    return result;
}
