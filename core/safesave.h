#ifndef SAFESAVE_H
#define SAFESAVE_H

#include <QByteArray>
#include <QString>

// Writes a whole file at once. In the safe modes the bytes go to a temporary file in the target's
// folder, which replaces the target only when everything was written; the target is never truncated
// before the new contents are complete. A direct write (in place, keeping the file's owner, mode and
// other names) first keeps a synced copy of the old bytes (PreviousContents) and reserves the new
// size on the open file, so a full disk or a file-size limit fails before a byte of the target
// changed, and a process killed in the middle leaves the old bytes in that copy. Used by the file
// object and by everything else that writes files.
class SafeSave
{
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

    // Writes with the mode of "file/saveMode" (a missing key means AlwaysSafe).
    static Result write(const QString &path, const QByteArray &bytes, QString *errorString);
    static Result write(const QString &path, const QByteArray &bytes, Mode mode, QString *errorString);
    // Writes the whole contents of the open file source (read from its offset 0, of any size) the
    // same way, a piece at a time.
    static Result copy(const QString &path, int source, QString *errorString);
    static Result copy(const QString &path, int source, Mode mode, QString *errorString);

    // "file/saveMode" as a Mode; values outside the range read as AlwaysSafe. A missing key reads
    // AlwaysSafe: the options dialog writes PreferSafe at start-up, which the main window builds before
    // anything is saved, while a process without the dialog (tests, benches) saves in the strict mode.
    static Mode configuredMode();

    // Puts the bytes of a copy that an interrupted write left (PreviousContents::leftFor) back into
    // the file, with the configured mode, and removes the copy. Only a copy that this user made is
    // read (PreviousContents::openCopy): anything else is OpenFailed.
    static Result restoreCopy(const QString &copy, const QString &path, QString *errorString);

    // Points of a write at which a test may stop the process.
    enum Step {
        CopyKept, // in place: the copy of the old bytes is on disk, the target not yet changed
        ChangingTarget, // in place: the first bytes of the target are written; by rename: the rename is next
        TargetWritten // the new bytes are on disk; in place, the copy is not yet removed
    };
    using StepHook = void (*)(Step);
    static void setStepHook(StepHook hook);
};

#endif // SAFESAVE_H
