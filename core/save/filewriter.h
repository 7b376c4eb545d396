#ifndef FILEWRITER_H
#define FILEWRITER_H

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <memory>

class QIODevice;

// Writes the bytes of a file in the save mode of "file/saveMode". In the safe modes the bytes go
// to a temporary file in the target's folder, which replaces the target only when everything was
// written; the target is never truncated before the new contents are complete. A direct write (in
// place, keeping the file's owner, mode and other names) first keeps a synced copy of the old bytes
// (PreviousContents) and reserves the new size on the open file, so a full disk or a file-size
// limit fails before a byte of the target changed, and a process killed in the middle leaves the
// old bytes in that copy. The one writer of the program's files: the file object, SaveRequest and
// every tool go through it.
//
// The static functions write contents that are known at once. An object is the streaming form, for
// output that grows over a long run: its device takes the bytes a piece at a time, and they reach
// the file, in the same mode, only at commit(); until then, and after discard(), the file holds its
// old bytes. In place the bytes wait in a temporary file beside the target (or in the temporary
// folder) and are written over the target at commit().
class FileWriter
{
    Q_DECLARE_TR_FUNCTIONS(FileWriter)

public:
    enum Result {
        Saved,
        OpenFailed,
        WriteFailed,
        CommitFailed,
        ReserveFailed // a direct write found no room for the new size; the target is unchanged
    };

    // The modes of "file/saveMode".
    enum Mode {
        AlwaysSafe = 0, // a temporary file or nothing
        // A direct write when no temporary file can be made in the folder, when the temporary file
        // cannot take the target's owner and group, or when the target has further hard links.
        PreferSafe = 1,
        NeverSafe = 2 // reserve and write in place
    };

    // Writes with the mode of "file/saveMode".
    static Result write(const QString &path, const QByteArray &bytes, QString *errorString);
    static Result write(const QString &path, const QByteArray &bytes, Mode mode, QString *errorString);
    // Writes the whole contents of the open file source (read from its offset 0, of any size) the
    // same way, a piece at a time.
    static Result writeFrom(const QString &path, int source, QString *errorString);
    static Result writeFrom(const QString &path, int source, Mode mode, QString *errorString);

    // "file/saveMode" as a Mode: a missing key reads as the settings table's default, PreferSafe;
    // values outside the range read as AlwaysSafe.
    static Mode configuredMode();

    // The streaming form, in the configured mode or the one given.
    explicit FileWriter(const QString &path);
    FileWriter(const QString &path, Mode mode);
    // Discards what was not committed.
    ~FileWriter();
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;

    // Makes the device; false with errorString() when the target cannot take the write (in place:
    // it cannot be opened for writing) or no temporary file can be made for it.
    bool open();
    // The open device, null before open() and after commit() or discard().
    QIODevice *device() const;
    // Puts the bytes written to the device into the file; errorString() says why when that failed.
    // The device is gone afterwards.
    Result commit();
    // Drops the bytes written to the device; the file keeps its old bytes.
    void discard();
    QString errorString() const { return error; }
    QString targetPath() const { return path; }
    // A path as it names a file on disk: the folder resolved through links, the name as given.
    static QString diskPath(const QString &path);
    // Whether the path names the target (its folder resolved through links).
    bool writesTo(const QString &path) const;
    // Whether the path names the target or a temporary file of this write: a walk over the
    // target's folder passes them over.
    bool isWriting(const QString &path) const;

    // Points of a write at which a test may stop the process.
    enum Step {
        CopyKept, // in place: the copy of the old bytes is on disk, the target not yet changed
        ChangingTarget, // in place: the first bytes of the target are written; by rename: the rename is next
        TargetWritten // the new bytes are on disk; in place, the copy is not yet removed
    };
    using StepHook = void (*)(Step);
    static void setStepHook(StepHook hook);

private:
    struct Stream;

    QString path;
    Mode mode;
    std::unique_ptr<Stream> stream;
    QString error;
};

#endif // FILEWRITER_H
