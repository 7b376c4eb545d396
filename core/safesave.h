#ifndef SAFESAVE_H
#define SAFESAVE_H

#include <QByteArray>
#include <QString>

// Writes a whole file at once. In the safe modes the bytes go to a temporary file in the target's
// folder, which replaces the target only when everything was written; the target is never truncated
// before the new contents are complete. Used by the file object and by the exports that write files.
class SafeSave
{
public:
    enum Result { Saved, OpenFailed, WriteFailed, CommitFailed };

    // The modes of "file/saveMode".
    enum Mode {
        AlwaysSafe = 0, // a temporary file or nothing
        PreferSafe = 1, // a direct write only when no temporary file can be made in the folder
        NeverSafe = 2 // truncate and write in place
    };

    // Writes with the mode of "file/saveMode" (a missing key means AlwaysSafe).
    static Result write(const QString &path, const QByteArray &bytes, QString *errorString);
    static Result write(const QString &path, const QByteArray &bytes, Mode mode, QString *errorString);

    // "file/saveMode" as a Mode; values outside the range read as AlwaysSafe.
    static Mode configuredMode();
};

#endif // SAFESAVE_H
