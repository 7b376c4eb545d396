#include "core/file/dfile.h"

#include "core/card/dfilecard.h"
#include "core/file/dfilelock.h"
#include "core/file/dfiletree.h"
#include "core/file/dfilewatcher.h"
#include "core/file/fileencoding.h"
#include "core/file/includelinebytes.h"
#include "core/file/includescan.h"
#include "core/file/regularfile.h"
#include "core/run/offthread.h"
#include "core/save/filewriter.h"
#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "core/text/ddocument.h"
#include "core/text/largedocument.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QPointer>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextStream>
#include <QThread>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace {

bool matchesAny(const QStringList &wildcards, const QString &fileName)
{
    for (const QString &wildcard : wildcards) {
        const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(wildcard),
                                         QRegularExpression::CaseInsensitiveOption);
        if (pattern.match(fileName).hasMatch())
            return true;
    }
    return false;
}

} // namespace

bool DFile::DiskStamp::operator==(const DiskStamp &other) const
{
    return sameContent(other) && metadataChanged == other.metadataChanged;
}

bool DFile::DiskStamp::sameContent(const DiskStamp &other) const
{
    return size == other.size && modified == other.modified && inode == other.inode;
}

namespace {

// A template, so that it may fill the private stamp type of its caller.
template<class Stamp> Stamp stampFrom(const struct stat &info)
{
    Stamp stamp;
    stamp.size = qint64(info.st_size);
    stamp.modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.metadataChanged = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    stamp.inode = quint64(info.st_ino);
    return stamp;
}

} // namespace

DFile::DFile(const QString &path, bool isNew) : isNew(isNew), isText(isNew), fileInfo(path)
{
    static const int typeId = qRegisterMetaType<DFile::Type>("DFile::Type");
    Q_UNUSED(typeId)

    DSettings settings;
    encoding = SettingsTable::encodingMib(settings);
    if (isNew) {
        crlf = SettingsTable::lineEndings(settings) % 2 == 1;
        crlfOnDisk = crlf;
    }

    watcher = new DFileWatcher(this);
    connect(watcher, &DFileWatcher::fileChanged, this, &DFile::externalFileChanged);

    updateType();

    if (!isNew && fileInfo.exists()) {
        watcher->addPath(fileInfo.absoluteFilePath());
        checkMimeType();
    }
}

DFile::~DFile()
{
    // The tree waits for its background work, which still reads this object.
    delete tree;
}

void DFile::post(std::function<void()> call)
{
    pendingCalls.append(std::move(call));
}

bool DFile::onOwnThread() const
{
    return QThread::currentThread() == thread();
}

QString DFile::path() const
{
    Lock lock(this);
    if (!isNew && QFileInfo::exists(fileInfo.absoluteFilePath()))
        return fileInfo.absoluteFilePath();
    return fileInfo.filePath();
}

QString DFile::displayPath() const
{
    return QDir::toNativeSeparators(path());
}

void DFile::updateType()
{
    Lock lock(this);
    if (typeSetManually)
        return;
    DSettings settings;
    const QString name = fileInfo.fileName();
    Type newType = PlainText;
    if (matchesAny(SettingsTable::fileFilterModel(settings), name))
        newType = NastranModel;
    else if (matchesAny(SettingsTable::fileFilterResult(settings), name))
        newType = NastranResult;
    type = newType;
    post([this, newType] { emit isNastranChanged(newType); });
}

void DFile::checkMimeType()
{
    Lock lock(this);
    // Read through an open that refuses what is no regular file: a named pipe would hold it up.
    QFile file(fileInfo.absoluteFilePath());
    QString refusal;
    if (!RegularFile::openForReading(file, &refusal)) {
        isText = false;
        return;
    }
    const QMimeType mime = QMimeDatabase().mimeTypeForData(&file);
    isText = mime.inherits(QStringLiteral("text/plain")) || mime.name() == QLatin1String("application/x-zerosize");
}

bool DFile::isUnicode() const
{
    Lock lock(this);
    return FileEncoding::isUnicode(encoding);
}

QString DFile::encodingName() const
{
    Lock lock(this);
    QString name = FileEncoding::name(encoding);
    if (FileEncoding::isUnicode(encoding) && hasBom)
        name += QLatin1String(" (bom)");
    return name;
}

bool DFile::stream(std::atomic<qint64> *bytesRead)
{
    Lock lock(this);
    errorString.clear();
    if (isNew) {
        streamLoaded = true;
        streamFailed = false;
        return true;
    }
    if (!isText && !allowNonText) {
        errorString = tr("File is a non-text file and current setting does not allow for it.");
        streamFailed = true;
        return false;
    }

    const QString absolutePath = fileInfo.absoluteFilePath();
    QFile file(QFileInfo::exists(absolutePath) ? absolutePath : fileInfo.filePath());
    if (!RegularFile::openForReading(file, &errorString)) {
        streamFailed = true;
        return false;
    }

    // A text that no string can hold is refused before anything is read.
    const int marked = FileEncoding::markedMib(file.peek(4));
    const qint64 characters = FileEncoding::isWide(marked ? marked : encoding) ? file.size() / 2 : file.size();
    if (characters > maximumTextLength) {
        errorString = tr("File is too large for the editor: %1 MB (it can hold at most %2 MB of text).")
                          .arg(file.size() >> 20)
                          .arg(maximumTextLength >> 20);
        streamText.clear();
        streamLoaded = false;
        streamFailed = true;
        return false;
    }

    const DiskStamp stamp = stampOf(file.handle());
    FileEncoding::Decoded decoded;
    try {
        const QByteArray head = file.peek(1000);
        // A mark is kept whatever the content, so that a save writes it back.
        hasBom = marked != 0;
        if (isText) {
            crlfOnDisk = marked ? FileEncoding::decode(head, marked, true).text.contains(QLatin1String("\r\n"))
                                : head.contains("\r\n");
            const int lineEndings = SettingsTable::lineEndings();
            crlf = lineEndings == 2 ? false : lineEndings == 3 ? true : crlfOnDisk;
        } else {
            crlfOnDisk = false;
            crlf = false;
        }
        const bool detectMark = SettingsTable::unicodeBom() != 3;
        // The text is held once: the earlier one goes before the file is read again.
        streamText.clear();
        streamLoaded = false;
        // Carriage returns are removed from the decoded text, not from the raw bytes: UTF-16 and
        // UTF-32 hold 0x0D bytes that are no carriage returns.
        decoded = FileEncoding::decode(&file, encoding, detectMark, isText, bytesRead);
        file.close();
        // A text cut short by a failed read is not the file's: saving it would lose the rest.
        if (!decoded.error.isEmpty())
            errorString = decoded.error;
        streamText = decoded.text;
        decoded.text.clear();
        encoding = decoded.mib;
        hasBom = decoded.hasBom;
    } catch (const std::bad_alloc &) {
        errorString = tr("*** SYSTEM WARNING MESSAGE - Out of memory! (streaming file).\nCorvale currently does not "
                         "support extra large files.\nApplication may become unstable from now on.");
    } catch (...) {
        errorString = tr("Unknown error whilst streaming file.");
    }
    file.close();

    if (!errorString.isEmpty()) {
        streamText.clear();
        streamLoaded = false;
        streamFailed = true;
        return false;
    }
    streamLoaded = true;
    streamFailed = false;
    bytesReplaced = decoded.replaced;
    // Told with the read, off the GUI thread as a rule: the INCLUDE tree asks it of every file.
    if (isText) {
        includesFound = holdsIncludeLine(streamText);
        includesKnown = true;
    }
    readStamp = stamp;
    readStampKnown = stamp.size >= 0;
    setExternallyChanged(false);
    watchPath();
    return true;
}

QString DFile::text(bool preferDocument)
{
    Lock lock(this);
    if (preferDocument && loadedDocument)
        return loadedDocument->text();
    if (streamLoaded && !isExternallyChanged)
        return streamText;
    if (!preferDocument && loadedDocument && !isDocumentModified() && !isExternallyChanged)
        return loadedDocument->text();
    // Text set by setText and not saved is the current text even when the disk changed.
    if (streamLoaded && isStreamModified)
        return streamText;
    if (!streamFailed || errorString.isEmpty())
        stream();
    return streamLoaded ? streamText : QString();
}

QString DFile::readFailure() const
{
    Lock lock(this);
    return streamFailed ? errorString : QString();
}

bool DFile::load(bool force)
{
    Lock lock(this);
    QString text;
    return loadDocument(force, &text, true);
}

bool DFile::loadEmpty(QString *text)
{
    Lock lock(this);
    return loadDocument(false, text, false);
}

bool DFile::loadDocument(bool force, QString *text, bool fill)
{
    const bool keepStream = streamLoaded && !force && (!isExternallyChanged || isStreamModified);
    if (!isNew && !keepStream && !stream())
        return false;
    *text = streamText;

    DDocument *newDocument = nullptr;
    try {
        newDocument = new DDocument(this);
        if (fill)
            newDocument->setText(*text);
    } catch (const std::bad_alloc &) {
        delete newDocument;
        errorString = tr("*** SYSTEM WARNING MESSAGE - Out of memory! (loading file).\nCorvale currently does not "
                         "support extra large files.\nApplication may become unstable from now on.");
        return false;
    } catch (...) {
        delete newDocument;
        errorString = tr("Unknown error whilst loading file.");
        return false;
    }

    // A reload replaces the text that the file's readers (its INCLUDE trees) last saw.
    const bool reloaded = loadedDocument != nullptr;
    const int replacedLength = reloaded ? loadedDocument->characterCount() - 1 : 0;
    // Text set into the stream and not saved is not the file's.
    const DiskStamp loadedStamp = isStreamModified || isNew || !readStampKnown ? DiskStamp() : readStamp;
    unloadDocument();
    attach(newDocument);
    documentStamp = loadedStamp;
    clearStream();
    setDocumentModified(false);
    setDocumentSaved(false);
    if (reloaded) {
        contentsChangeHandler();
        // To its INCLUDE trees the whole text was replaced.
        const int loadedLength = newDocument->characterCount() - 1;
        post([this, replacedLength, loadedLength] { emit contentsEdited(0, replacedLength, loadedLength); });
    }
    return true;
}

DDocument *DFile::document()
{
    Lock lock(this);
    if (!loadedDocument)
        load(false);
    return loadedDocument;
}

void DFile::attach(DDocument *document)
{
    loadedDocument = document;
    document->setParent(this);
    documentLoaded = true;
    documentModifiedFlag = document->isModified();
    connect(document, &QTextDocument::modificationChanged, this, &DFile::documentModified);
    connect(document, &QTextDocument::modificationChanged, this, [this](bool modified) {
        Lock lock(this);
        documentModifiedFlag = modified;
    });
    connect(document, &QTextDocument::contentsChange, this,
            [this, document](int position, int charsRemoved, int charsAdded) {
                if (!document->filling)
                    contentsChangeHandler();
                emit contentsEdited(position, charsRemoved, charsAdded);
            });
    connect(document, &DDocument::rewritten, this, &DFile::contentsChangeHandler);
}

void DFile::unloadDocument()
{
    Lock lock(this);
    if (!loadedDocument)
        return;
    // Only the document's connections to this object: editors and highlighters still show it.
    disconnect(loadedDocument, nullptr, this, nullptr);
    loadedDocument->setParent(nullptr);
    loadedDocument = nullptr;
    documentLoaded = false;
    documentModifiedFlag = false;
}

void DFile::setDocument(DDocument *document)
{
    Lock lock(this);
    if (loadedDocument && loadedDocument != document) {
        disconnect(loadedDocument, nullptr, this, nullptr);
        delete loadedDocument;
        loadedDocument = nullptr;
    } else if (loadedDocument) {
        disconnect(loadedDocument, nullptr, this, nullptr);
    }
    attach(document);
    documentStamp = DiskStamp(); // its text is not known to be the file's
    setDocumentSaved(false);
    clearStream();
}

void DFile::setText(const QString &text, bool toDocument)
{
    Lock lock(this);
    if (toDocument && loadedDocument) {
        // One undo step in the document; its contentsChange runs contentsChangeHandler().
        DDocument *target = loadedDocument;
        post([target, text] {
            QTextCursor cursor(target);
            cursor.beginEditBlock();
            cursor.select(QTextCursor::Document);
            cursor.insertText(text);
            cursor.endEditBlock();
        });
        return;
    }
    streamText = text;
    streamLoaded = true;
    streamFailed = false;
    setStreamModified(true);
    contentsChangeHandler();
}

void DFile::clearStream()
{
    Lock lock(this);
    if (!streamLoaded)
        return;
    streamText.clear();
    streamLoaded = false;
    setStreamModified(false);
    errorString.clear();
}

bool DFile::isDocumentModified() const
{
    Lock lock(this);
    if (!loadedDocument)
        return false;
    return onOwnThread() ? loadedDocument->isModified() : documentModifiedFlag;
}

bool DFile::hasIncludes()
{
    Lock lock(this);
    if (includesKnown)
        return includesFound;
    bool found = false;
    if (isText && !isNew && QFileInfo::exists(fileInfo.absoluteFilePath())) {
        // A text that is not in memory is told from the file's bytes, without being held: an
        // INCLUDE tree asks this of every file it holds, and reads only those that have such lines.
        const bool onDisk = !loadedDocument && (!streamLoaded || (isExternallyChanged && !isStreamModified));
        const bool readable = !(streamFailed && !errorString.isEmpty())
            && QFileInfo(fileInfo.absoluteFilePath()).size() <= maximumTextLength;
        if (onDisk && readable) {
            const IncludeLineBytes::Answer answer
                = IncludeLineBytes::ofFile(fileInfo.absoluteFilePath(), encoding, SettingsTable::unicodeBom() != 3);
            if (answer != IncludeLineBytes::Unknown) {
                includesFound = answer == IncludeLineBytes::Present;
                includesKnown = true;
                return includesFound;
            }
        }
        found = holdsIncludeLine(text(true));
    }
    includesFound = found;
    // Off the GUI thread a document gives its last published snapshot, which may predate the latest edit.
    if (onOwnThread() || !loadedDocument)
        includesKnown = true;
    return found;
}

bool DFile::includesAnswered() const
{
    Lock lock(this);
    return includesKnown;
}

bool DFile::holdsIncludeLine(const QString &text)
{
    // A line that begins with INCLUDE or $INCLUDE: line starts are found faster than an
    // expression anchored at them finds them.
    for (int start = 0; start >= 0;) {
        if (IncludeScan::keywordLength(QStringView(text).mid(start)) > 0)
            return true;
        start = text.indexOf(QLatin1Char('\n'), start);
        if (start >= 0)
            ++start;
    }
    return false;
}

void DFile::knowIncludes(bool found)
{
    Lock lock(this);
    includesFound = found;
    includesKnown = true;
}

bool DFile::CopiedState::operator==(const CopiedState &other) const
{
    return isNew == other.isNew && isText == other.isText && type == other.type
        && typeSetManually == other.typeSetManually && allowNonText == other.allowNonText
        && includesFound == other.includesFound && includesKnown == other.includesKnown && encoding == other.encoding
        && hasBom == other.hasBom;
}

DFile::CopiedState DFile::captureState() const
{
    Lock lock(this);
    CopiedState state;
    state.isNew = isNew;
    state.isText = isText;
    state.type = type;
    state.typeSetManually = typeSetManually;
    state.allowNonText = allowNonText;
    state.includesFound = includesFound;
    state.includesKnown = includesKnown;
    state.encoding = encoding;
    state.hasBom = hasBom;
    return state;
}

void DFile::restoreState(const CopiedState &state)
{
    Lock lock(this);
    isNew = state.isNew;
    isText = state.isText;
    type = state.type;
    typeSetManually = state.typeSetManually;
    allowNonText = state.allowNonText;
    includesFound = state.includesFound;
    includesKnown = state.includesKnown;
    encoding = state.encoding;
    hasBom = state.hasBom;
}

void DFile::copyState(const QSharedPointer<DFile> &other)
{
    if (!other || other.data() == this)
        return;
    restoreState(other->captureState());
}

DFile::DiskStamp DFile::diskStamp() const
{
    struct stat info;
    if (::stat(QFile::encodeName(fileInfo.absoluteFilePath()).constData(), &info) != 0)
        return DiskStamp();
    return stampFrom<DiskStamp>(info);
}

DFile::DiskStamp DFile::stampOf(int descriptor)
{
    struct stat info;
    if (descriptor < 0 || ::fstat(descriptor, &info) != 0)
        return DiskStamp();
    return stampFrom<DiskStamp>(info);
}

void DFile::watchPath()
{
    const QString absolutePath = fileInfo.absoluteFilePath();
    if (!QFileInfo::exists(absolutePath))
        return;
    // A replaced file (safe save, outside atomic save) loses its watch: watch the path anew.
    watcher->rewatch(absolutePath);
}

bool DFile::rename(const QString &newPath)
{
    Lock lock(this);
    const QString oldPath = fileInfo.absoluteFilePath();
    if (!isNew && QFileInfo::exists(oldPath)) {
        const QStringList watched = watcher->files();
        if (!watched.isEmpty())
            watcher->removePaths(watched);
        QFile file(oldPath);
        if (!file.rename(newPath)) {
            errorString = file.errorString();
            watcher->addPath(oldPath);
            return false;
        }
        fileInfo.setFile(newPath);
        watcher->addPath(fileInfo.absoluteFilePath());
    } else {
        fileInfo.setFile(newPath);
    }
    updateType();
    post([this] { emit fileRenamed(); });
    return true;
}

DFileTree *DFile::fileTree()
{
    if (!tree)
        tree = new DFileTree(this);
    return tree;
}

QSharedPointer<QVector<DFileCard>> DFile::cards(bool force)
{
    // One build at a time: a file included twice is indexed by two pool threads at once, and the
    // second caller then gets the first one's index. The object's lock is held only around the
    // cache and the text, so the GUI thread is not kept waiting for a build.
    QMutexLocker building(&cardsMutex);
    QString current;
    {
        Lock lock(this);
        if (!force && !cardsDirty) {
            if (const QSharedPointer<QVector<DFileCard>> index = cardIndex.toStrongRef())
                return index;
        }
        // Cleared before the text is taken: a change during the build leaves the new index dirty.
        // Off the GUI thread an open document gives its last published text, which may predate
        // the latest edit: an index of that text is not kept as the current one.
        cardsDirty = loadedDocument && !onOwnThread() && !loadedDocument->snapshotIsCurrent();
        current = text(true);
    }
    const QSharedPointer<QVector<DFileCard>> index
        = DFileCard::index(current, this, DFileCard::chunksFor(current.size()));
    Lock lock(this);
    cardIndex = index;
    return index;
}

void DFile::setupWriteStream(QTextStream &stream, const DFile *file)
{
    DSettings settings;
    const int bomMode = SettingsTable::unicodeBom(settings);
    QTextCodec *codec;
    bool writeBom;
    bool textMode;
    if (file) {
        Lock lock(file);
        codec = FileEncoding::codec(file->encoding);
        writeBom = bomMode == 1 || (bomMode == 0 && file->hasBom);
        textMode = file->crlf;
    } else {
        codec = FileEncoding::codec(SettingsTable::encodingMib(settings));
        writeBom = bomMode == 1;
        textMode = SettingsTable::lineEndings(settings) % 2 == 1;
    }
    stream.setCodec(codec);
    stream.setGenerateByteOrderMark(writeBom && FileEncoding::isUnicode(codec->mibEnum()));
    if (stream.device())
        stream.device()->setTextModeEnabled(textMode);
}

void DFile::setHandTypedType(Type newType)
{
    Lock lock(this);
    typeSetManually = true;
    if (type == newType)
        return;
    type = newType;
    post([this, newType] { emit isNastranChanged(newType); });
}

void DFile::setIsNastranModel(bool on)
{
    setHandTypedType(on ? NastranModel : PlainText);
}

void DFile::setIsNastranResult(bool on)
{
    setHandTypedType(on ? NastranResult : PlainText);
}

void DFile::resetIsNastran()
{
    Lock lock(this);
    typeSetManually = false;
    updateType();
}

void DFile::externalFileChanged()
{
    Lock lock(this);
    fileInfo.refresh();
    watchPath();
    const DiskStamp onDisk = diskStamp();
    if (savedStamp.size >= 0) {
        if (onDisk == savedStamp)
            return; // the notification of our own save
        savedStamp = DiskStamp();
    }
    if (loadedDocument && documentStamp.size >= 0 && onDisk.sameContent(documentStamp))
        return; // a change that the document was loaded with
    setExternallyChanged(true);
    if (!loadedDocument)
        contentsChangeHandler();
}

void DFile::contentsChangeHandler()
{
    Lock lock(this);
    includesKnown = false;
    cardsDirty = true;
    post([this] { emit contentsChanged(); });
}

void DFile::setExternallyChanged(bool on)
{
    Lock lock(this);
    if (isExternallyChanged == on)
        return;
    isExternallyChanged = on;
    if (on && !loadedDocument)
        cardsDirty = true;
    post([this, on] { emit externallyChanged(on); });
}

void DFile::setStreamModified(bool on)
{
    Lock lock(this);
    if (isStreamModified == on)
        return;
    isStreamModified = on;
    if (on) {
        includesKnown = false;
        if (!loadedDocument)
            cardsDirty = true;
    }
    post([this, on] { emit streamModified(on); });
}

void DFile::setDocumentModified(bool on)
{
    Lock lock(this);
    if (!loadedDocument || loadedDocument->isModified() == on)
        return;
    if (on) {
        includesKnown = false;
        cardsDirty = true;
    }
    // The document's forwarded modificationChanged emits documentModified(on).
    DDocument *target = loadedDocument;
    post([target, on] { target->setModified(on); });
}

void DFile::setDocumentSaved(bool on)
{
    Lock lock(this);
    if (isDocumentSaved == on)
        return;
    isDocumentSaved = on;
    post([this, on] { emit documentSaved(on); });
}
