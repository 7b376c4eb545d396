#include "core/save/filewriter.h"

#include "core/save/filebytes.h"
#include "core/save/previouscontents.h"
#include "core/save/replacingfile.h"
#include "core/settings/settingstable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryFile>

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
std::atomic<FileWriter::StepHook> stepHook {nullptr};

void reached(FileWriter::Step step)
{
    if (const FileWriter::StepHook hook = stepHook.load())
        hook(step);
}

// What a write puts into the file: bytes in memory, or the whole of an open file.
struct Contents
{
    const char *data = nullptr;
    int source = -1;
    qint64 size = 0;

    static Contents of(const QByteArray &bytes) { return {bytes.constData(), -1, bytes.size()}; }

    // What a kept copy records of the write.
    WriteRecord record() const
    {
        return source >= 0 ? WriteRecord::ofFile(source, size) : WriteRecord::ofBytes(data, size);
    }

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

FileWriter::Result writeSafely(const QString &path, const Contents &contents, FileWriter::Mode mode,
                               QString *errorString);

// In place, without truncating first: a copy of the old bytes is kept and synced with the record of
// what is written, the new size is reserved on the open file, and only when the reservation holds
// are the bytes written, the file cut to its new length and synced; then the copy goes (earlier
// copies that interrupted writes left stay, marked as saved over). A failed reservation leaves the
// file as it was; a failed write puts the old bytes back from the copy. A file that does not exist
// yet is made whole under a temporary name first: there is nothing of it to keep.
FileWriter::Result writeDirectly(const QString &path, const Contents &contents, QString *errorString)
{
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0 && errno == ENOENT)
        return writeSafely(path, contents, FileWriter::AlwaysSafe, errorString);
    if (descriptor < 0) {
        setError(errorString, qt_error_string(errno));
        return FileWriter::OpenFailed;
    }

    PreviousContents previous;
    auto fail = [&](int error, FileWriter::Result result) {
        ::close(descriptor);
        previous.discard();
        setError(errorString, qt_error_string(error));
        return result;
    };

    struct stat before;
    if (::fstat(descriptor, &before) != 0)
        return fail(errno, FileWriter::OpenFailed);
    if (!previous.keep(descriptor, path, before, contents.record(), errorString)) {
        ::close(descriptor);
        return isNoRoom(previous.error()) ? FileWriter::ReserveFailed : FileWriter::OpenFailed;
    }
    reached(FileWriter::CopyKept);
    if (contents.size > 0) {
        const int reserved = ::posix_fallocate(descriptor, 0, off_t(contents.size));
        // A file system that cannot reserve at all is written as before.
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != ENOSYS) {
            struct stat after;
            if (::fstat(descriptor, &after) == 0 && after.st_size > before.st_size)
                (void)::ftruncate(descriptor, before.st_size);
            return fail(reserved, FileWriter::ReserveFailed);
        }
    }
    int error = contents.writeTo(descriptor, false, [] { reached(FileWriter::ChangingTarget); });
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
        return FileWriter::WriteFailed;
    }
    struct stat written;
    if (::fstat(descriptor, &written) != 0)
        written = before;
    if (::close(descriptor) != 0) {
        setError(errorString, qt_error_string(errno));
        return FileWriter::WriteFailed;
    }
    reached(FileWriter::TargetWritten);
    previous.settled(written);
    return FileWriter::Saved;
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

FileWriter::Result writeSafely(const QString &path, const Contents &contents, FileWriter::Mode mode,
                               QString *errorString)
{
    const bool mayWriteDirectly = mode == FileWriter::PreferSafe;
    struct stat target;
    const bool targetExists = ::stat(QFile::encodeName(path).constData(), &target) == 0;
    // A rename would split the target from its other names.
    if (mayWriteDirectly && targetExists && target.st_nlink > 1)
        return writeDirectly(path, contents, errorString);

    ReplacingFile file(path);
    if (!file.open()) {
        if (mayWriteDirectly)
            return writeDirectly(path, contents, errorString);
        setError(errorString, file.errorString());
        return FileWriter::OpenFailed;
    }
    // A file shared with its owner's group stays the owner's: else the owner can no longer save it.
    if (targetExists && !takeOwnership(file.handle(), target) && mayWriteDirectly) {
        file.discard();
        return writeDirectly(path, contents, errorString);
    }
    if (const int error = contents.writeTo(file.handle(), true)) {
        file.discard(); // the target stays untouched
        setError(errorString, qt_error_string(error));
        return FileWriter::CommitFailed;
    }
    reached(FileWriter::ChangingTarget);
    if (!file.commit()) {
        setError(errorString, file.errorString());
        return FileWriter::CommitFailed;
    }
    reached(FileWriter::TargetWritten);
    return FileWriter::Saved;
}

FileWriter::Result writeContents(const QString &path, const Contents &contents, FileWriter::Mode mode,
                                 QString *errorString)
{
    const FileSizeSignalIgnored ignored;
    if (mode == FileWriter::NeverSafe)
        return writeDirectly(path, contents, errorString);
    return writeSafely(path, contents, mode == FileWriter::PreferSafe ? FileWriter::PreferSafe : FileWriter::AlwaysSafe,
                       errorString);
}

} // namespace

FileWriter::Result FileWriter::write(const QString &path, const QByteArray &bytes, QString *errorString)
{
    return write(path, bytes, configuredMode(), errorString);
}

FileWriter::Result FileWriter::write(const QString &path, const QByteArray &bytes, Mode mode, QString *errorString)
{
    return writeContents(path, Contents::of(bytes), mode, errorString);
}

FileWriter::Result FileWriter::writeFrom(const QString &path, int source, QString *errorString)
{
    return writeFrom(path, source, configuredMode(), errorString);
}

FileWriter::Result FileWriter::writeFrom(const QString &path, int source, Mode mode, QString *errorString)
{
    struct stat status;
    if (::fstat(source, &status) != 0) {
        setError(errorString, qt_error_string(errno));
        return OpenFailed;
    }
    return writeContents(path, {nullptr, source, qint64(status.st_size)}, mode, errorString);
}

QString FileWriter::diskPath(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

FileWriter::Mode FileWriter::configuredMode()
{
    const int mode = SettingsTable::saveMode();
    if (mode == PreferSafe || mode == NeverSafe)
        return Mode(mode);
    return AlwaysSafe;
}

void FileWriter::setStepHook(StepHook hook)
{
    stepHook.store(hook);
}

// The device of a streaming write: the temporary file that a rename puts in place of the target,
// or, in place, the one whose bytes commit() writes over it (beside the target, or in the temporary
// folder when the target's folder takes none). The file-size signal stays ignored while it is
// open: the limit fails a write of the device instead of ending the program.
struct FileWriter::Stream
{
    FileSizeSignalIgnored ignored;
    std::unique_ptr<ReplacingFile> working; // beside the target
    std::unique_ptr<QFile> workingDevice; // over the descriptor of working
    bool renames = false; // working takes the target's place, else its bytes are written over it
    std::unique_ptr<QTemporaryFile> staged; // in the temporary folder

    QFileDevice *device() const
    {
        if (working)
            return workingDevice.get();
        return staged.get();
    }
    // The file beside the target, with a device over it; false with error when none was made.
    bool openWorking(const QString &path, QString *error)
    {
        auto file = std::make_unique<ReplacingFile>(path);
        auto over = std::make_unique<QFile>();
        if (!file->open()) {
            *error = file->errorString();
            return false;
        }
        if (!over->open(file->handle(), QIODevice::ReadWrite, QFileDevice::DontCloseHandle)) {
            *error = over->errorString();
            return false;
        }
        working = std::move(file);
        workingDevice = std::move(over);
        return true;
    }
};

FileWriter::FileWriter(const QString &path) : FileWriter(path, configuredMode()) { }

FileWriter::FileWriter(const QString &path, Mode mode) : path(path), mode(mode) { }

FileWriter::~FileWriter() = default;

// The same routes as a whole write: a rename where the mode allows it, else in place; a file that
// does not exist yet is always made under a temporary name.
bool FileWriter::open()
{
    discard();
    error.clear();
    auto opened = std::make_unique<Stream>();
    const QByteArray name = QFile::encodeName(path);
    struct stat target;
    const bool exists = ::stat(name.constData(), &target) == 0;
    bool inPlace = exists && (mode == NeverSafe || (mode == PreferSafe && target.st_nlink > 1));
    if (!inPlace) {
        if (!opened->openWorking(path, &error)) {
            if (mode != PreferSafe || !exists)
                return false;
            inPlace = true;
        } else if (exists && !takeOwnership(opened->working->handle(), target) && mode == PreferSafe) {
            inPlace = true; // the unfinished temporary file goes with its object
            opened = std::make_unique<Stream>();
        } else {
            opened->renames = true;
        }
    }
    if (inPlace) {
        const int descriptor = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        if (descriptor < 0) {
            error = qt_error_string(errno);
            return false;
        }
        ::close(descriptor);
        // The new bytes are nobody else's to read before they are in the file.
        if (opened->openWorking(path, &error)) {
            (void)::fchmod(opened->working->handle(), S_IRUSR | S_IWUSR);
        } else {
            opened->staged = std::make_unique<QTemporaryFile>(
                QDir(QDir::tempPath()).filePath(QFileInfo(path).fileName() + QStringLiteral(".XXXXXX")));
            if (!opened->staged->open()) {
                error = opened->staged->errorString();
                return false;
            }
        }
        error.clear();
    }
    stream = std::move(opened);
    return true;
}

QIODevice *FileWriter::device() const
{
    return stream ? stream->device() : nullptr;
}

FileWriter::Result FileWriter::commit()
{
    const std::unique_ptr<Stream> done = std::move(stream);
    if (!done) {
        error = tr("The file was not opened for writing.");
        return OpenFailed;
    }
    QFileDevice &device = *done->device();
    if (!device.flush() || device.error() != QFileDevice::NoError) {
        error = device.errorString();
        return done->renames ? CommitFailed : WriteFailed;
    }
    if (done->renames) {
        device.close();
        if (done->working->commit())
            return Saved;
        error = done->working->errorString();
        return CommitFailed;
    }
    return writeFrom(path, device.handle(), NeverSafe, &error);
}

void FileWriter::discard()
{
    stream.reset();
}

bool FileWriter::writesTo(const QString &candidatePath) const
{
    return diskPath(candidatePath) == diskPath(path);
}

bool FileWriter::isWriting(const QString &candidatePath) const
{
    if (writesTo(candidatePath))
        return true;
    const QString candidate = diskPath(candidatePath);
    if (stream && stream->staged && candidate == diskPath(stream->staged->fileName()))
        return true;
    // The temporary file of a rename, named at the latest when it is committed.
    return ReplacingFile::isTemporaryOf(candidate, path);
}
