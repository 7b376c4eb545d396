#include "core/safesave.h"

#include "core/dsettings.h"

#include <QFile>
#include <QSaveFile>

namespace {

void setError(QString *errorString, const QString &text)
{
    if (errorString)
        *errorString = text;
}

// Writes everything or stops at the first failure; a short write is retried so that the device
// reports the platform's reason (a full disk, a size limit).
bool writeAll(QFileDevice &file, const QByteArray &bytes)
{
    qint64 offset = 0;
    while (offset < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + offset, bytes.size() - offset);
        if (written <= 0)
            return false;
        offset += written;
    }
    return file.flush();
}

SafeSave::Result writeSafely(const QString &path, const QByteArray &bytes, bool allowDirectFallback,
                             QString *errorString)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(allowDirectFallback);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(errorString, file.errorString());
        return SafeSave::OpenFailed;
    }
    if (!writeAll(file, bytes)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        file.commit(); // removes the temporary file; the target stays untouched
        setError(errorString, reason);
        return SafeSave::CommitFailed;
    }
    if (!file.commit()) {
        setError(errorString, file.errorString());
        return SafeSave::CommitFailed;
    }
    return SafeSave::Saved;
}

SafeSave::Result writeDirectly(const QString &path, const QByteArray &bytes, QString *errorString)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        setError(errorString, file.errorString());
        return SafeSave::OpenFailed;
    }
    const bool written = writeAll(file, bytes);
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        setError(errorString, file.errorString());
        return SafeSave::WriteFailed;
    }
    return SafeSave::Saved;
}

} // namespace

SafeSave::Result SafeSave::write(const QString &path, const QByteArray &bytes, QString *errorString)
{
    return write(path, bytes, configuredMode(), errorString);
}

SafeSave::Result SafeSave::write(const QString &path, const QByteArray &bytes, Mode mode, QString *errorString)
{
    switch (mode) {
    case NeverSafe:
        return writeDirectly(path, bytes, errorString);
    case PreferSafe:
        return writeSafely(path, bytes, true, errorString);
    case AlwaysSafe:
        break;
    }
    return writeSafely(path, bytes, false, errorString);
}

SafeSave::Mode SafeSave::configuredMode()
{
    const int mode = DSettings().value(QStringLiteral("file/saveMode")).toInt();
    if (mode == PreferSafe || mode == NeverSafe)
        return Mode(mode);
    return AlwaysSafe;
}
