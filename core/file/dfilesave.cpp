#include "core/file/dfile.h"

#include "core/file/dfilelock.h"
#include "core/file/dfilewatcher.h"
#include "core/file/fileencoding.h"
#include "core/run/eventwait.h"
#include "core/run/offthread.h"
#include "core/save/filewriter.h"
#include "core/settings/settingstable.h"
#include "core/text/ddocument.h"
#include "core/text/largedocument.h"

#include <QCoreApplication>
#include <QPointer>

#include <optional>
#include <utility>

// Holds back the notifications of the file's watcher while the program writes the file's document,
// so that its own write is not taken for an outside change. A failed write lets them through at
// once; one that went in, once the events posted until the object's lock is released have been
// delivered (notifications that come later are told by the stamp of the write).
class DFile::WatchHold
{
public:
    WatchHold(DFile *file, bool hold) : file(file), held(hold ? file->watcher : nullptr)
    {
        if (held)
            held->blockSignals(true);
    }
    ~WatchHold()
    {
        if (held)
            held->blockSignals(false);
    }
    WatchHold(const WatchHold &) = delete;
    WatchHold &operator=(const WatchHold &) = delete;

    void releaseAfterPostedEvents()
    {
        if (QObject *watcher = std::exchange(held, nullptr)) {
            file->post([watcher] {
                QMetaObject::invokeMethod(
                    watcher, [watcher] { watcher->blockSignals(false); }, Qt::QueuedConnection);
            });
        }
    }

private:
    DFile *file;
    QObject *held;
};

bool DFile::setSaveFormat(int newEncoding, bool newCrlf)
{
    DDocument *document = nullptr;
    {
        Lock lock(this);
        if (encoding == newEncoding && crlf == newCrlf)
            return false;
        encoding = newEncoding;
        crlf = newCrlf;
        document = loadedDocument;
    }
    // The next save writes the new format: the document counts as changed until then.
    if (document)
        document->setModified(true);
    return true;
}

bool DFile::textToSave(bool fromDocument, QString *text)
{
    if (fromDocument && loadedDocument) {
        *text = loadedDocument->text();
        return true;
    }
    if (isNew || streamLoaded) {
        *text = streamText;
        return true;
    }
    if (!fromDocument && loadedDocument && !isDocumentModified() && !isExternallyChanged) {
        *text = loadedDocument->text();
        return true;
    }
    // Nothing in memory: a failed read must not become an empty file.
    if (streamFailed && !errorString.isEmpty())
        return false;
    if (!stream())
        return false;
    *text = streamText;
    return true;
}

bool DFile::encodeText(QString text, QByteArray *bytes, QString *error, bool *bomWritten) const
{
    const bool writeBom = FileEncoding::writesBom(encoding, hasBom, SettingsTable::unicodeBom());
    if (bomWritten)
        *bomWritten = writeBom;
    return encodeWith(std::move(text), encoding, writeBom, crlf, bytes, error);
}

bool DFile::encodeWith(QString text, int mib, bool writeBom, bool crlf, QByteArray *bytes, QString *error)
{
    if (crlf)
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return FileEncoding::encode(text, mib, writeBom, bytes, error);
}

bool DFile::differsOnDisk() const
{
    Lock lock(this);
    return readStampKnown && !diskStamp().sameContent(readStamp);
}

bool DFile::save(bool fromDocument)
{
    return save(fromDocument, FileWriter::configuredMode());
}

bool DFile::save(bool fromDocument, FileWriter::Mode mode)
{
    // A large document is written from a snapshot of its text off the GUI thread, the window live
    // meanwhile and its input waiting; the snapshot is taken a piece at a time, the same way.
    QPointer<DDocument> document(fromDocument ? loadedDocument : nullptr);
    const bool offThread = document && LargeDocument::holds(document) && EventWait::onGuiThread();
    while (offThread && document && document == loadedDocument && !document->takeTextPiece(textPieceMilliseconds))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    std::optional<Lock> lock(std::in_place, this);
    const QString target = path();

    QString text;
    if (!textToSave(fromDocument, &text))
        return false;
    const int revision = document ? document->revision() : 0;

    // An outside change whose notification has not arrived yet is still one: nothing is written
    // before the user was asked.
    if (!isNew && !isExternallyChanged && readStampKnown && !diskStamp().sameContent(readStamp)) {
        errorString = tr("The file has been changed on disk since it was last read or saved.");
        setExternallyChanged(true);
        return false;
    }

    const bool writeBom = FileEncoding::writesBom(encoding, hasBom, SettingsTable::unicodeBom());
    if (QFileInfo::exists(target))
        watcher->addPath(target);
    WatchHold watchHold(this, fromDocument);

    struct Written
    {
        bool encoded = false;
        FileWriter::Result result = FileWriter::Saved;
        QString error;
    };
    auto write = [text = std::move(text), mib = encoding, writeBom, crlf = crlf, target, mode]() mutable {
        Written written;
        QByteArray bytes;
        written.encoded = encodeWith(std::move(text), mib, writeBom, crlf, &bytes, &written.error);
        if (written.encoded)
            written.result = FileWriter::write(target, bytes, mode, &written.error);
        return written;
    };
    Written written;
    if (offThread) {
        // Others may use the object while the write runs: the lock is not held meanwhile.
        lock.reset();
        written = callOffThread(std::move(write), EventWait::InputWaits);
        lock.emplace(this);
    } else {
        written = write();
    }
    const QString &platformError = written.error;
    if (!written.encoded) {
        errorString = written.error;
        return false;
    }
    switch (written.result) {
    case FileWriter::Saved:
        break;
    case FileWriter::OpenFailed:
    case FileWriter::ReserveFailed:
        errorString = platformError;
        return false;
    case FileWriter::CommitFailed:
        errorString = platformError + tr(" (check if disk is full).");
        return false;
    case FileWriter::WriteFailed:
        // The old bytes are back (or in a copy): the reason is the one the system gave.
        errorString = tr("Cannot write to disk (%1).").arg(platformError);
        return false;
    }

    setStreamModified(false);
    if (fromDocument) {
        // A document that changed while its snapshot was written is not the file's.
        if (!document || document->revision() == revision)
            setDocumentModified(false);
        setExternallyChanged(false);
        setDocumentSaved(true);
    }
    isNew = false;
    fileInfo.setFile(target);
    checkMimeType();
    // UTF-16 and UTF-32 without a mark do not look like text, but this object knows how to read them.
    if (FileEncoding::isWide(encoding))
        isText = true;
    hasBom = writeBom;
    bytesReplaced = false;
    crlfOnDisk = crlf;
    readStamp = diskStamp();
    readStampKnown = readStamp.size >= 0;
    watchPath();
    if (fromDocument) {
        // Notifications of this write that arrive after the watcher is unblocked are recognised by this stamp.
        savedStamp = diskStamp();
        documentStamp = savedStamp;
    } else {
        // A save of the stream is reported like an outside change, even when the replaced file's
        // notification was dropped with its watch.
        savedStamp = DiskStamp();
        QMetaObject::invokeMethod(this, &DFile::externalFileChanged, Qt::QueuedConnection);
    }
    watchHold.releaseAfterPostedEvents();
    return true;
}

void DFile::noteOwnWrite()
{
    Lock lock(this);
    fileInfo.refresh();
    watchPath();
    savedStamp = diskStamp();
}
