#ifndef DFILE_H
#define DFILE_H

#include "core/save/filewriter.h"

#include <QDateTime>
#include <QEnableSharedFromThis>
#include <QFileInfo>
#include <QObject>
#include <QRecursiveMutex>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <QWeakPointer>

#include <atomic>
#include <functional>
#include <limits>

class DContents;
class DDocument;
struct DFileCard;
class DFileTree;
class DFileWatcher;
class QTextStream;

// One file on disk, or a new unsaved one, shared by everything that uses it through
// QSharedPointer<DFile>. Made only by DFileFactory::getFile. Holds the text either as a plain string
// (the stream) or as an attached DDocument, saves safely, watches the file for outside changes and
// announces every change of state by a signal.
//
// Threads: the object lives in the GUI thread. stream(), text(), hasIncludes() and cards() may run on
// pool threads; they and the flags and caches they touch are guarded by one lock per object. Off the
// GUI thread a document's text is only taken from DDocument::text()'s published snapshot, and signals
// are emitted only after the lock has been released.
class DFile : public QObject, public QEnableSharedFromThis<DFile>
{
    Q_OBJECT

public:
    // Bits: 1 a Nastran file, 2 a model, 4 a result.
    enum Type { PlainText = 0, NastranModel = 3, NastranResult = 5 };
    Q_ENUM(Type)

    DFile(const QString &path, bool isNew);
    ~DFile() override;

    // The longest text a file's string or document holds (the bound of QString).
    static constexpr qint64 maximumTextLength = (qint64(std::numeric_limits<int>::max()) - 32) / 2 - 1;

    bool isNew;
    // A new file's number among the new files made with its name, from 1 (0 for a file on disk):
    // what tells apart the windows of new files of one name.
    int newNumber = 0;
    bool isText;
    Type type = PlainText;
    bool typeSetManually = false;
    QFileInfo fileInfo;
    DFileWatcher *watcher = nullptr;
    QString streamText;
    DDocument *loadedDocument = nullptr;
    DFileTree *tree = nullptr;
    DContents *contentsModel = nullptr;
    QString errorString;
    bool allowNonText = false;
    bool streamLoaded = false;
    bool documentLoaded = false;
    bool isExternallyChanged = false;
    bool isStreamModified = false;
    bool isDocumentSaved = false;
    bool includesFound = false;
    bool includesKnown = false;
    int encoding = 0;
    bool hasBom = false;
    bool crlfOnDisk = false;
    bool crlf = false;
    QWeakPointer<QVector<DFileCard>> cardIndex;
    bool cardsDirty = false;
    // The last read replaced bytes that are not valid in the encoding: a save would write the
    // replacements instead of them. Cleared by a read without replacements and by a save.
    bool bytesReplaced = false;

    // Paths and kind.
    QString path() const;
    QString displayPath() const;
    void updateType();
    void checkMimeType();
    bool isUnicode() const;
    QString encodingName() const;

    // Text.
    // Reads the file's text; the bytes read so far go to bytesRead when it is given.
    bool stream(std::atomic<qint64> *bytesRead = nullptr);
    QString text(bool preferDocument);
    // Why the last read of the file failed (its text is then empty); empty when it did not.
    QString readFailure() const;
    bool load(bool force = false);
    // A load for a view that shows the document while it is built: the text is read (from disk
    // when needed) and an empty document attached, which the caller fills with the text given
    // back (DocumentFill). False, with errorString, as for load().
    bool loadEmpty(QString *text);
    DDocument *document();
    void unloadDocument();
    void setDocument(DDocument *document);
    void setText(const QString &text, bool toDocument = false);
    void clearStream();
    bool isDocumentModified() const;
    bool hasIncludes();
    // Whether hasIncludes() answers without reading the text.
    bool includesAnswered() const;
    // The answer of hasIncludes() for the current text, found by a reader of the document's lines.
    void knowIncludes(bool found);
    // Whether a line of a text begins with INCLUDE or $INCLUDE.
    static bool holdsIncludeLine(const QString &text);

    // The kind, type and encoding fields that a save as carries over to the new file.
    struct CopiedState
    {
        bool isNew = false;
        bool isText = false;
        Type type = PlainText;
        bool typeSetManually = false;
        bool allowNonText = false;
        bool includesFound = false;
        bool includesKnown = false;
        int encoding = 0;
        bool hasBom = false;
        bool operator==(const CopiedState &other) const;
        bool operator!=(const CopiedState &other) const { return !(*this == other); }
    };
    // Each takes the file's lock: pool threads may read the file meanwhile.
    CopiedState captureState() const;
    void restoreState(const CopiedState &state);
    // Takes the other file's state.
    void copyState(const QSharedPointer<DFile> &other);
    // The encoding and line endings of the next save; an attached document then counts as modified.
    // False when both were already so.
    bool setSaveFormat(int encoding, bool crlf);

    // Saving and renaming.
    bool save(bool fromDocument);
    // The same with a save mode chosen by the caller instead of "file/saveMode".
    bool save(bool fromDocument, FileWriter::Mode mode);
    // The bytes a save writes for a text: the file's line ends, encoding and byte-order mark.
    bool encodeText(QString text, QByteArray *bytes, QString *error, bool *bomWritten = nullptr) const;
    // The same for given line ends, encoding and mark; on any thread.
    static bool encodeWith(QString text, int mib, bool writeBom, bool crlf, QByteArray *bytes, QString *error);
    bool rename(const QString &newPath);
    // The program wrote the file's bytes itself, not by a save of this object's text (a kept copy
    // put back): the notification of that write is no outside change.
    void noteOwnWrite();
    // The file on disk is not the one this object last read or saved (size, time or inode differ).
    bool differsOnDisk() const;

    // Owned objects, made on first use (GUI thread).
    DFileTree *fileTree();
    DContents *contents();
    // The card index of the text, cached weakly until the text changes.
    QSharedPointer<QVector<DFileCard>> cards(bool force = false);

    // Write-stream set-up for this file, or from the settings when file is null.
    static void setupWriteStream(QTextStream &stream, const DFile *file);

signals:
    void externallyChanged(bool on);
    void streamModified(bool on);
    void documentModified(bool on);
    void documentSaved(bool on);
    void fileRenamed();
    void isNastranChanged(DFile::Type type);
    void contentsChanged();
    // Every change of the attached document's contents, where it stands (as contentsChange).
    void contentsEdited(int position, int charsRemoved, int charsAdded);

public slots:
    void setIsNastranModel(bool on);
    void setIsNastranResult(bool on);
    void resetIsNastran();
    void externalFileChanged();
    void contentsChangeHandler();
    void setExternallyChanged(bool on);
    void setStreamModified(bool on);
    void setDocumentModified(bool on);
    void setDocumentSaved(bool on);

private:
    friend class DFileFactory;
    class Lock;
    class WatchHold;

    // Runs a signal emission (or another call out of the object) once the lock is released.
    void post(std::function<void()> call);
    bool onOwnThread() const;
    void setHandTypedType(Type newType);
    void attach(DDocument *document);
    // Reads the text and attaches a new document, filled with it when fill is set.
    bool loadDocument(bool force, QString *text, bool fill);
    void watchPath();
    // The text a save writes, taken before the target is opened; false when there is none to write.
    bool textToSave(bool fromDocument, QString *text);
    // Size, times and inode of the file on disk, to tell the program's own saves from outside
    // changes. A size of -1 stands for no file.
    struct DiskStamp
    {
        qint64 size = -1;
        qint64 modified = 0; // nanoseconds
        qint64 metadataChanged = 0;
        quint64 inode = 0;
        bool operator==(const DiskStamp &other) const;
        // The same content as far as size, modification time and inode tell.
        bool sameContent(const DiskStamp &other) const;
    };
    DiskStamp diskStamp() const;
    static DiskStamp stampOf(int descriptor);

    // The pieces in which a save takes a large document's text, the event loop running between.
    static const int textPieceMilliseconds = 20;
    mutable QRecursiveMutex mutex;
    int lockDepth = 0;
    QMutex cardsMutex; // serialises the builds of the card index
    QVector<std::function<void()>> pendingCalls;
    bool streamFailed = false;
    bool documentModifiedFlag = false;
    DiskStamp savedStamp;
    // The file as it was at the last read or save; invalid when neither happened.
    DiskStamp readStamp;
    bool readStampKnown = false;
    // The file as it was when the attached document took its text: a notification that
    // arrives after the document was loaded with the change is no change.
    DiskStamp documentStamp;
    QString registryKey; // guarded by the registry's mutex
};

Q_DECLARE_METATYPE(DFile *)

#endif // DFILE_H
