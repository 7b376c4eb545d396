/*
 * Exercises DFile, the object that holds one file's text either as a plain string (the stream) or
 * as an editable document, by comparing its answers with bytes and state on a real disk. A test
 * writes settings, creates a file in a temporary directory, gets the shared DFile from
 * DFileFactory, then reads, edits or saves it and looks at the raw bytes. Settings have to be
 * written before the DFile is fetched or used, as the tests do. Change notifications arrive
 * through the event loop, so tests wait for them with QTRY macros, or avoid the loop on purpose to
 * act before a notice arrives. The helpers play the outside program, the full disk and the exact
 * file times that the tests need.
 */
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/file/dfilewatcher.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "modeltree/dcontents.h"
#include "tests/support/namedpipe.h"

#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextCursor>
#include <QTimer>
#include <QtConcurrent>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The value goes to the settings file through a short-lived DSettings object, so code that creates
// its own DSettings afterwards finds it. It lasts until init() removes that file before the next
// test row.
void setSetting(const QString &key, const QVariant &value)
{
    DSettings settings;
    settings.setValue(key, value);
}

// Opened without QIODevice::Text, so CR LF and marks come back exactly as they lie on disk. A file
// that cannot be opened gives an empty array.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Truncates and rewrites in place, so an existing file keeps its inode; replaceAtomically() is the
// counterpart that gives the path a new one. The bytes are on disk when the function returns,
// because the QFile is closed by its destructor.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// What another program's atomic save does: a new file renamed over the old one.
void replaceAtomically(const QString &path, const QByteArray &bytes)
{
    // The temporary file lies beside the target because rename() only works within one file
    // system.
    const QString temporary = path + QStringLiteral(".tmp");
    writeBytes(temporary, bytes);
    QVERIFY(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0);
}

// Writes beyond a few bytes fail while it lives (as on a full disk); works as root too.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        // By default SIGXFSZ kills a process that writes beyond its size limit. Ignored, the
        // signal lets write() fail with EFBIG instead, which is the error the test wants to see.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may
        // raise the soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back first, so no write can hit it once the old signal handler is active
        // again.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit saved;
    void (*previousHandler)(int);
};

// The inotify instances the process holds.
int inotifyInstances()
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System is needed because the entries are links to targets such as
    // "anon_inode:inotify", which do not exist as paths; Qt lists such broken links only with this
    // flag.
    for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        // readlink() does not terminate its result. The zeroed buffer and the size less one leave
        // a zero byte at the end for qstrcmp().
        char target[256] = {};
        if (::readlink(QFile::encodeName(fd.filePath()).constData(), target, sizeof target - 1) > 0
            && qstrcmp(target, "anon_inode:inotify") == 0)
            ++count;
    }
    return count;
}

// Sets a file's modification time, in seconds and nanoseconds.
void setModified(const QString &path, const timespec &time)
{
    // utimensat() takes the access time first and the modification time second; both get the same
    // value.
    const timespec times[] = {time, time};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

// QtTest runs the private slots, calling init() before each data row. A slot whose name ends in
// _data supplies the rows of the slot it is named after, and its columns must match the QFETCH
// names and types there.
class TestDFile : public QObject
{
    Q_OBJECT

    QScopedPointer<QTemporaryDir> dir;

    QString filePath(const QString &name) const { return dir->filePath(name); }
    QString makeFile(const QString &name, const QByteArray &bytes) const
    {
        const QString path = filePath(name);
        writeBytes(path, bytes);
        return path;
    }

private slots:
    void init()
    {
        // Without the settings file each row starts from the defaults, so a mode set by one test
        // does not reach the next. Encoding 106 (UTF-8) is then set explicitly.
        QFile::remove(DSettings::settingsFilePath());
        setSetting("file/encoding", 106);
        // Replacing the pointer deletes the previous directory with its files, so tests can reuse
        // names such as "a.dat" and count directory entries.
        dir.reset(new QTemporaryDir);
        QVERIFY(dir->isValid());
    }

    void lineEndings_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("content"); // empty: a new file given "A\nB\n"
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<QByteArray>("saved");

        const QByteArray lf("A\nB\n");
        const QByteArray early("A\r\nB\nC\n");
        // The first line end is an LF at offset 1010 and the only CR LF starts at offset 1012.
        // Modes 0 and 1 must treat this file as LF, in contrast to "early", whose first line end
        // is CR LF.
        const QByteArray late = QByteArray(1010, 'x') + "\nB\r\nC\n";
        const QByteArray lateLf = QByteArray(1010, 'x') + "\nB\nC\n";
        const QByteArray lateCrlf = QByteArray(1010, 'x') + "\r\nB\r\nC\r\n";
        for (int mode = 0; mode < 4; ++mode) {
            // Mode 2 forces LF and mode 3 forces CR LF. Modes 0 and 1 follow the content of an
            // existing file and differ only for a new one, where the odd modes 1 and 3 give CR LF.
            const bool forceLf = mode == 2, forceCrlf = mode == 3;
            QTest::addRow("lf %d", mode) << mode << lf << forceCrlf << (forceCrlf ? QByteArray("A\r\nB\r\n") : lf);
            // A file counts as wholly one kind, so mixed line ends are evened out by a save: in
            // mode 0 "A\r\nB\nC\n" becomes "A\r\nB\r\nC\r\n".
            QTest::addRow("early crlf %d", mode)
                << mode << early << !forceLf << (forceLf ? QByteArray("A\nB\nC\n") : QByteArray("A\r\nB\r\nC\r\n"));
            QTest::addRow("late crlf %d", mode) << mode << late << forceCrlf << (forceCrlf ? lateCrlf : lateLf);
            QTest::addRow("new %d", mode)
                << mode << QByteArray() << (mode % 2 == 1) << (mode % 2 == 1 ? QByteArray("A\r\nB\r\n") : lf);
        }
    }

    void lineEndings()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, content);
        QFETCH(bool, crlf);
        QFETCH(QByteArray, saved);
        setSetting("file/lineEndings", mode);

        const bool isNew = content.isEmpty();
        // A new file gets only a path; nothing exists on disk until the save.
        const QString path = isNew ? filePath("new.dat") : makeFile("a.dat", content);
        QSharedPointer<DFile> file = DFileFactory::getFile(path, isNew);
        if (isNew) {
            file->setText("A\nB\n");
        } else {
            QVERIFY(file->stream());
            // The text in memory has plain LF whatever the disk holds. The crlf flag alone carries
            // the line-end choice until save() applies it.
            QVERIFY(!file->streamText.contains('\r'));
        }
        QCOMPARE(file->crlf, crlf);
        QVERIFY(file->save(false));
        QCOMPARE(readBytes(path), saved);
        // After the save the flag for the disk has to agree with what was just written, and the
        // file is no longer new.
        QCOMPARE(file->crlfOnDisk, crlf);
        QVERIFY(!file->isNew);
    }

    void byteOrderMark_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("withBom");
        QTest::addColumn<bool>("savedWithBom");
        for (int mode = 0; mode < 4; ++mode) {
            for (bool withBom : {false, true}) {
                // Mode 0 keeps whatever the file had, mode 1 writes a mark in any case, and modes
                // 2 and 3 write none for UTF-8. A file with a mark saved in mode 2 therefore loses
                // its three leading bytes.
                const bool saved = mode == 1 || (mode == 0 && withBom);
                QTest::addRow("mode %d %s", mode, withBom ? "bom" : "plain") << mode << withBom << saved;
            }
        }
    }

    void byteOrderMark()
    {
        QFETCH(int, mode);
        QFETCH(bool, withBom);
        QFETCH(bool, savedWithBom);
        setSetting("file/unicodeBom", mode);
        // Latin-1 configured: a mark must still read as UTF-8 while detection is on.
        setSetting("file/encoding", withBom && mode != 3 ? 4 : 106);

        const QByteArray bom("\xEF\xBB\xBF");
        const QByteArray body("GRID \xC3\xA9\n");
        const QString path = makeFile("u.dat", withBom ? bom + body : body);
        QSharedPointer<DFile> file = DFileFactory::getFile(path);
        QVERIFY(file->stream());
        // The mark is noticed in mode 3 as well, where detection is off. There the configured
        // UTF-8 happens to be the right codec, so the name and text checks below hold for all four
        // modes.
        QCOMPARE(file->hasBom, withBom);
        if (withBom) {
            QCOMPARE(file->encodingName(), QString("UTF-8 (bom)"));
            QCOMPARE(file->streamText, QString::fromUtf8("GRID \xC3\xA9\n"));
        } else {
            QCOMPARE(file->encodingName(), QString("UTF-8"));
        }
        // The text is changed before the save, so the mark has to be added or dropped on newly
        // encoded bytes and not on an untouched copy.
        file->setText(file->streamText + "X\n");
        QVERIFY(file->save(false));
        const QByteArray saved = readBytes(path);
        QCOMPARE(saved.startsWith(bom), savedWithBom);
        QVERIFY(!saved.mid(savedWithBom ? 3 : 0).startsWith(bom)); // never a second mark
    }

    void wideText_data()
    {
        QTest::addColumn<bool>("withBom");
        QTest::newRow("no mark") << false;
        QTest::newRow("mark") << true;
    }

    void wideText()
    {
        QFETCH(bool, withBom);
        QTextCodec *codec = QTextCodec::codecForMib(1014); // UTF-16LE
        // U+0D0A holds the bytes 0A 0D: neither it nor a real CR LF may be broken up.
        const QString text = QString("A\r\nB") + QChar(0x0D0A) + "\r\n";
        // DefaultConversion makes the encoder put the mark FF FE in front; IgnoreHeader suppresses
        // it.
        QTextCodec::ConverterState state(withBom ? QTextCodec::DefaultConversion : QTextCodec::IgnoreHeader);
        const QString path = makeFile("w.dat", codec->fromUnicode(text.constData(), text.size(), &state));
        if (!withBom)
            setSetting("file/encoding", 1014);
        QSharedPointer<DFile> file = DFileFactory::getFile(path);
        file->allowNonText = true; // without a mark the content does not look like text
        QVERIFY(file->stream());
        QCOMPARE(file->hasBom, withBom);
        // Line ends on disk are only judged for a file recognised as text, so the row without a
        // mark expects false although the bytes hold real CR LF pairs.
        QCOMPARE(file->crlfOnDisk, withBom && file->isText);
        if (withBom) {
            QVERIFY(file->isText);
            QCOMPARE(file->encoding, 1014);
            // Both real CR LF pairs became LF while U+0D0A survived. Removing 0x0D bytes instead
            // of CR characters would have cut that character in half and shifted everything after
            // it.
            QCOMPARE(file->streamText, QString("A\nB") + QChar(0x0D0A) + "\n");
            QVERIFY(file->save(false));
            QCOMPARE(readBytes(path).left(2), QByteArray("\xFF\xFE"));
            // Reading the saved file again shows that putting the CRs back on save respected the
            // two-byte units too.
            QVERIFY(file->stream());
            QCOMPARE(file->streamText, QString("A\nB") + QChar(0x0D0A) + "\n");
        }
    }

    // Files read in 1 MiB pieces: the text equals the codec's decoding of the whole file with
    // every CR removed, characters that straddle piece boundaries included.
    void decodingInPieces_data()
    {
        QTest::addColumn<int>("configured"); // "file/encoding"
        QTest::addColumn<int>("bomSetting"); // "file/unicodeBom"
        QTest::addColumn<QByteArray>("mark");
        QTest::addColumn<int>("codecMib"); // the codec that reads the bytes after the mark
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("crlfOnDisk");

        const int piece = 1 << 20;
        // Filler lines, and before each piece boundary (counted after the mark) a character of
        // several bytes placed across it; unitBytes is the size of an ASCII character.
        auto longText
            = [piece](int unitBytes, const QString &across, int acrossBytes, int before, const QString &head) {
                  QString text = head;
                  int bytes = head.size() * unitBytes;
                  for (int boundary = piece; boundary <= 2 * piece; boundary += piece) {
                      // Number of ASCII characters up to the point "before" bytes ahead of the
                      // boundary. First row: (1048576 - 1 - 7) / 1 = 1048568 after the 7-byte
                      // head, so the two-byte character starts at offset 1048575 and its second
                      // byte opens the next piece.
                      const int fill = (boundary - before - bytes) / unitBytes;
                      // The filler line is 10 characters long, so 1048568 gives 104856 lines and 8
                      // times 'x'. A change to that line's length must change both divisors.
                      text += QString("GRID    1\n").repeated(fill / 10) + QString(fill % 10, 'x');
                      text += across;
                      // The byte count is kept apart from text.size(), since a character's size in
                      // bytes differs from its count of QChars. In the first row it becomes 7 +
                      // 1048568 + 2 = 1048577, from which the second boundary is reached.
                      bytes += fill * unitBytes + acrossBytes;
                  }
                  return text + "\nGRID    2\n";
              };
        const QString e = QString::fromUtf8("\u00e9");
        const QString euro = QString::fromUtf8("\u20ac");
        const QString pair = QString::fromUtf8("\U0001F600");
        const QByteArray utf8Mark("\xEF\xBB\xBF");
        // The UTF-32 mark contains zero bytes, so its length is given; otherwise QByteArray would
        // stop at the first of them.
        const QByteArray le16("\xFF\xFE"), be16("\xFE\xFF"), le32("\xFF\xFE\x00\x00", 4);

        QTest::newRow("UTF-8, CR LF at the start")
            << 106 << 0 << QByteArray() << 106 << longText(1, e, 2, 1, "SOL 1\r\n") << true;
        QTest::newRow("UTF-8, three bytes across")
            << 106 << 0 << QByteArray() << 106 << longText(1, euro, 3, 2, "SOL 1\n") << false;
        // The mark wins over the configured Latin-1. The character straddles the boundary and the
        // CR LF follows as bytes 1 and 2 of the second piece; since the file starts with an LF
        // line, it still does not count as CR LF on disk.
        QTest::newRow("UTF-8 with a mark, CR LF after the first piece")
            << 4 << 0 << utf8Mark << 106 << longText(1, e + "\r\n", 4, 1, "SOL 1\n") << false;
        // A CR without LF is removed from the text like any other, giving "AB\nC", but it does not
        // make the file a CR LF file.
        QTest::newRow("a lone CR") << 106 << 0 << QByteArray() << 106 << QString("A\rB\nC\r") << false;
        // The high surrogate is the last unit of one piece and the low surrogate the first of the
        // next, so the decoder has to carry its state over.
        QTest::newRow("UTF-16LE with a mark, surrogate pair across")
            << 106 << 0 << le16 << 1014 << longText(2, pair, 4, 2, "SOL 1\r\n") << true;
        QTest::newRow("UTF-16BE with a mark")
            << 106 << 0 << be16 << 1013 << longText(2, pair, 4, 2, "SOL 1\n") << false;
        // In little-endian order U+0D41 is 41 0D and U+0A0D is 0D 0A, which a search by bytes
        // would take for a CR LF.
        QTest::newRow("UTF-16 with 0x0D bytes that are no CR")
            << 106 << 0 << le16 << 1014 << QString("A") + QChar(0x0D41) + QChar(0x0A0D) + "\nB\n"
            << false;
        // The character takes the last four bytes before the boundary, so no UTF-32 unit is split;
        // it still decodes to two QChars.
        QTest::newRow("UTF-32LE with a mark")
            << 106 << 0 << le32 << 1019 << longText(4, pair, 4, 4, "SOL 1\r\n") << true;
        QTest::newRow("Latin-1 configured") << 4 << 0 << QByteArray() << 4 << longText(1, e, 1, 1, "SOL 1\r\n") << true;
        // With detection off the three bytes of the mark are ordinary Latin-1 characters and have
        // to appear at the start of the text.
        QTest::newRow("file/unicodeBom 3 with a mark")
            << 4 << 3 << utf8Mark << 4 << longText(1, e, 1, 1, "SOL 1\n") << false;
    }

    void decodingInPieces()
    {
        QFETCH(int, configured);
        QFETCH(int, bomSetting);
        QFETCH(QByteArray, mark);
        QFETCH(int, codecMib);
        QFETCH(QString, text);
        QFETCH(bool, crlfOnDisk);
        setSetting("file/encoding", configured);
        setSetting("file/unicodeBom", bomSetting);
        QTextCodec *codec = QTextCodec::codecForMib(codecMib);
        // Keeps the encoder from writing a mark of its own; the row's mark is put in front by hand
        // below.
        QTextCodec::ConverterState encoding(QTextCodec::IgnoreHeader);
        // With "file/unicodeBom" 3 the mark is text of the configured codec.
        // Qt's UTF-32 encoder writes stray bytes after characters beyond the Basic Multilingual
        // Plane: those files are written from the code points.
        QByteArray body;
        if (codecMib == 1019) {
            // On a little-endian machine the four bytes of each code point in memory are already
            // its UTF-32LE form.
            for (const uint code : text.toUcs4())
                body.append(reinterpret_cast<const char *>(&code), 4);
        } else {
            body = codec->fromUnicode(text.constData(), text.size(), &encoding);
        }
        const QString path = makeFile("pieces.dat", (bomSetting == 3 ? QByteArray() : mark) + body);
        if (bomSetting == 3)
            writeBytes(path, mark + body);
        QSharedPointer<DFile> file = DFileFactory::getFile(path);
        // Lets the read go ahead even for rows whose bytes are not recognised as text. Whether
        // they were is then read from isText, which decides about the CRs.
        file->allowNonText = true;
        QVERIFY(file->stream());
        // The reference result is made by decoding all bytes in a single call, so no piece
        // boundary can influence it.
        QTextCodec::ConverterState decoding(QTextCodec::IgnoreHeader);
        const QByteArray decoded = bomSetting == 3 ? mark + body : body;
        QString expected = codec->toUnicode(decoded.constData(), decoded.size(), &decoding);
        // CRs are only taken out of files recognised as text; the content of others is kept as
        // decoded.
        if (file->isText)
            expected.remove('\r');
        // Comparing sizes first reports two numbers on a mismatch, which says more about lost or
        // doubled characters than the plain failure of the next line.
        QCOMPARE(file->streamText.size(), expected.size());
        QVERIFY(file->streamText == expected);
        // A detected mark replaces the configured encoding: configured 4 with a UTF-8 mark gives
        // 106. Without a mark, or when the bytes are read as Latin-1, the configured value stays.
        QCOMPARE(file->encoding, codecMib == 4 || mark.isEmpty() ? configured : codecMib);
        // As in byteOrderMark(), a mark is reported even when the setting turns it into text.
        QCOMPARE(file->hasBom, !mark.isEmpty());
        QCOMPARE(file->crlfOnDisk, crlfOnDisk && file->isText);
        QCOMPARE(file->bytesReplaced, false);
    }

    void unknownCodecFallsBackToUtf8_data()
    {
        QTest::addColumn<int>("mib");
        QTest::newRow("missing") << 0;
        QTest::newRow("unknown") << 987654;
    }

    // Neither 0 nor 987654 names a codec Qt knows. The file has to be read as UTF-8, report that
    // name, and still be savable.
    void unknownCodecFallsBackToUtf8()
    {
        QFETCH(int, mib);
        setSetting("file/encoding", mib);
        QSharedPointer<DFile> file = DFileFactory::getFile(makeFile("c.dat", "\xC3\xA9\n"));
        QVERIFY(file->stream());
        QCOMPARE(file->streamText, QString::fromUtf8("\xC3\xA9\n"));
        QCOMPARE(file->encodingName(), QString("UTF-8"));
        QVERIFY(file->save(false));
    }

    void saveModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("always safe") << 0;
        QTest::newRow("prefer safe") << 1;
        QTest::newRow("never safe") << 2;
    }

    void saveModes()
    {
        QFETCH(int, mode);
        setSetting("file/saveMode", mode);
        const QString path = makeFile("s.dat", "old\n");
        QSharedPointer<DFile> file = DFileFactory::getFile(path);
        QVERIFY(file->stream());

        // An outside change, then new text: the save writes the new text, not the disk's.
        writeBytes(path, "outside text\n");
        // The wait matters: a save refuses once when it finds a change that was not yet reported,
        // as outsideChangeBeforeSave() shows. With the change already known, the save below goes
        // through at the first call.
        QTRY_VERIFY(file->isExternallyChanged);
        file->setText("new\n");
        QVERIFY(file->save(false));
        QCOMPARE(readBytes(path), QByteArray("new\n"));
        QVERIFY(!file->isStreamModified);

        // From the document.
        QVERIFY(file->load(true));
        QCOMPARE(file->document()->toPlainText(), QString("new\n"));
        file->document()->setPlainText("doc\n");
        QVERIFY(file->isDocumentModified());
        QVERIFY(file->save(true));
        QCOMPARE(readBytes(path), QByteArray("doc\n"));
        QVERIFY(!file->isDocumentModified());
        QVERIFY(file->isDocumentSaved);
        QVERIFY(!file->isExternallyChanged);
    }

    // A large document is written from a snapshot of its text while the event loop runs: with its
    // line ends, marked saved; an edit made during the write leaves it modified, the disk holding
    // the snapshot.
    void largeDocumentWrittenWhileEventsRun_data()
    {
        QTest::addColumn<bool>("editMeanwhile");
        QTest::newRow("untouched meanwhile") << false;
        QTest::newRow("edited meanwhile") << true;
    }

    void largeDocumentWrittenWhileEventsRun()
    {
        QFETCH(bool, editMeanwhile);
        setSetting("file/saveMode", 0);
        QByteArray lines;
        for (int line = 0; line < 60000; ++line)
            lines += "GRID    " + QByteArray::number(line) + "\r\n";
        // The document holds LF only, so the CR LF here shows up again on disk only if the writer
        // of the snapshot restores the line ends.
        const QString path = makeFile("large.dat", lines);
        QSharedPointer<DFile> file = DFileFactory::getFile(path);
        QVERIFY(file->load(true));
        DDocument *document = file->document();
        // A new cursor stands at position 0, so the line goes in front of all others and marks the
        // document modified before the save.
        QTextCursor(document).insertText("$ new\n");
        // Once the snapshot is whole (the write then runs), the timer's edit comes after it.
        bool ran = false;
        QTimer meanwhile;
        // The timer can only fire if save() runs the event loop while it works, which is what the
        // check of "ran" after the save proves.
        connect(&meanwhile, &QTimer::timeout, this, [&] {
            // Until the snapshot is complete an edit would become part of what is saved, so the
            // timer returns and tries again. Once it has acted, "ran" keeps it from editing a
            // second time.
            if (ran || !document->snapshotIsCurrent())
                return;
            ran = true;
            if (editMeanwhile)
                QTextCursor(document).insertText("$ later\n");
        });
        // With interval 0 the timer fires whenever the event loop has nothing else to do, giving
        // many chances to catch the moment.
        meanwhile.start(0);
        QVERIFY2(file->save(true), qPrintable(file->errorString));
        QVERIFY(ran);
        // Holds for both rows: "$ later" must not be on disk, even when it was inserted while the
        // write was going on.
        QCOMPARE(readBytes(path), "$ new\r\n" + lines);
        // Clearing the modified flag after a write is only right if the document still equals the
        // snapshot; otherwise the later edit would pass as saved.
        QCOMPARE(file->isDocumentModified(), editMeanwhile);
        QVERIFY(file->isDocumentSaved);
    }

    void saveFailures_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("left"); // what the target holds after the failed write
        QTest::newRow("always safe") << 0 << " (check if disk is full)." << QByteArray("old\n");
        QTest::newRow("prefer safe") << 1 << " (check if disk is full)." << QByteArray("old\n");
        // The size is reserved first: the limit fails the save before the file changed.
        QTest::newRow("never safe") << 2 << QString() << QByteArray("old\n");
    }

    void saveFailures()
    {
        QFETCH(int, mode);
        QFETCH(QString, suffix);
        QFETCH(QByteArray, left);
        setSetting("file/saveMode", mode);

        // A target under a regular file cannot be opened in any mode.
        const QString regular = makeFile("regular.txt", "x");
        QSharedPointer<DFile> unopenable = DFileFactory::getFile(regular + "/t.dat", true);
        unopenable->setText("text\n");
        QVERIFY(!unopenable->save(false));
        // A plain QFile opened on the same impossible path supplies the expected system message,
        // so the test does not depend on its wording or language.
        QFile probe(regular + "/t.dat");
        QVERIFY(!probe.open(QIODevice::WriteOnly));
        QCOMPARE(unopenable->errorString, probe.errorString());
        // A failed save must change no state: the file is still new and its text still unsaved, so
        // a later attempt can write it.
        QVERIFY(unopenable->isNew);
        QVERIFY(unopenable->isStreamModified);

        // A write that fails half-way: the safe modes keep the old file whole.
        const QString path = makeFile("big.dat", "old\n");
        QSharedPointer<DFile> file = DFileFactory::getFile(path);
        file->setText(QString(100000, 'x'));
        {
            // The 100000 bytes meet a limit of 1000. The braces end the limit before the checks,
            // because it applies to every file the process writes, test output included.
            FileSizeLimit limit(1000);
            QVERIFY(!file->save(false));
        }
        // An empty suffix stands for the mode that reserves the size first, where the error is the
        // bare system text for EFBIG. The other modes put a hint after the system text, which must
        // not be missing.
        if (suffix.isEmpty()) {
            QCOMPARE(file->errorString, qt_error_string(EFBIG));
            QCOMPARE(readBytes(path), left);
        } else {
            QVERIFY2(file->errorString.endsWith(suffix) && file->errorString.size() > suffix.size(),
                     qPrintable(file->errorString));
            QCOMPARE(readBytes(path), left);
        }
        QVERIFY(file->isStreamModified);
        // The two files are "regular.txt" and "big.dat".
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files).size(), 2); // no temporary file left behind
    }

    void failedReadNeverBecomesEmptyFile()
    {
        // The length is given because the bytes start with a zero, at which a plain literal would
        // end.
        const QByteArray binary("\x00\x01\x02\xFF\xFE\x00\x10", 7);
        const QString path = makeFile("b.bin", binary);
        QSharedPointer<DFile> file = DFileFactory::getFile(path);
        QVERIFY(!file->isText);
        QVERIFY(!file->stream());
        QCOMPARE(file->errorString, QString("File is a non-text file and current setting does not allow for it."));
        // The text comes back empty after the refused read. The save that follows must be refused
        // with the same message, or this empty text would replace the binary content.
        QCOMPARE(file->text(false), QString());
        QVERIFY(!file->save(false));
        QCOMPARE(file->errorString, QString("File is a non-text file and current setting does not allow for it."));
        QCOMPARE(readBytes(path), binary);

        // The same object recovers once the flag is set, and the successful read clears the old
        // error.
        file->allowNonText = true;
        QVERIFY(file->stream());
        QVERIFY(file->errorString.isEmpty());
    }

    // A file larger than any text the program can hold is refused before it is read, as too large
    // (not as out of memory).
    void tooLargeRefusedAtOnce()
    {
        const QString path = filePath("huge.dat");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("GRID    1\n") == 10);
            // Extending the file by resize() writes no data, so on file systems with holes it
            // takes hardly any space. The size is 2^31 + 16 bytes, which the message shows as 2048
            // MB.
            QVERIFY(file.resize((qint64(1) << 31) + 16));
        }
        QSharedPointer<DFile> file = DFileFactory::getFile(path);
        file->allowNonText = true;
        QVERIFY(!file->stream());
        QCOMPARE(file->errorString,
                 QString("File is too large for the editor: 2048 MB (it can hold at most 1023 MB of text)."));
        QVERIFY(!file->load(false));
        QVERIFY(file->errorString.startsWith("File is too large for the editor"));
    }

    // A read that fails with an error (here the unmapped first page of the process's own memory)
    // is no empty or shortened text.
    void readErrorFailsTheStream()
    {
        QSharedPointer<DFile> file = DFileFactory::getFile(QStringLiteral("/proc/self/mem"));
        file->allowNonText = true;
        // Reading starts at address 0, which is not mapped, and the kernel answers with EIO rather
        // than with an end of file. A reader that only looks at the number of bytes would take
        // this for an empty file.
        QVERIFY(!file->stream());
        QCOMPARE(file->errorString, qt_error_string(EIO));
        QVERIFY(file->streamText.isEmpty());
        QVERIFY(!file->streamLoaded);
    }

    // What is no regular file is not read: the open of a named pipe waits for a writer, a device
    // streams without end. The INCLUDE test of one told to be text reads nothing either.
    void nonRegularFileIsNotRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "a named pipe (FIFO)";
        QTest::newRow("character device") << "a character device";
    }

    void nonRegularFileIsNotRead()
    {
        QFETCH(QString, kind);
        std::unique_ptr<NamedPipe> pipe;
        // The pipe object exists only in its own row; a null pointer selects the device path
        // below.
        if (kind.startsWith("a named pipe"))
            pipe = std::make_unique<NamedPipe>(filePath("pipe.dat"));
        const QString path = pipe ? pipe->path() : QStringLiteral("/dev/null");
        QSharedPointer<DFile> file = DFileFactory::getFile(path);
        QVERIFY(!file->isText);
        // Set by hand so that the refusal cannot come from the check for non-text files. What
        // stops the read now is the kind of file, as the message confirms.
        file->isText = true;
        QVERIFY(!file->hasIncludes());
        QVERIFY(!file->stream());
        QCOMPARE(file->errorString,
                 QString("'%1' is %2, not a regular file.").arg(QDir::toNativeSeparators(path), kind));
        QVERIFY(!file->streamLoaded);
        // Shows that the file was not even opened for reading, neither by hasIncludes() nor by
        // stream().
        if (pipe)
            QVERIFY(!pipe->readerCame());
    }

    void missingFile()
    {
        QSharedPointer<DFile> file = DFileFactory::getFile(filePath("missing.dat"));
        QVERIFY(!file->isText);
        QVERIFY(!file->stream());
        // A missing file does not count as text, so the non-text refusal comes first. Only with
        // allowNonText set does the read get as far as the real error from the system.
        QCOMPARE(file->errorString, QString("File is a non-text file and current setting does not allow for it."));
        file->allowNonText = true;
        QVERIFY(!file->stream());
        QVERIFY(!file->errorString.isEmpty());
        QVERIFY(!file->errorString.startsWith("File is a non-text"));
        QVERIFY(!file->hasIncludes());
    }

    void newFileNeverRead()
    {
        const QString path = makeFile("n.dat", "on disk\n");
        // With true as second argument the path is treated as a new file although one exists
        // there, so both holders start empty and the bytes on disk are left alone.
        QSharedPointer<DFile> file = DFileFactory::getFile(path, true);
        QVERIFY(file->isText);
        QVERIFY(file->load());
        QCOMPARE(file->document()->toPlainText(), QString());
        QCOMPARE(file->text(false), QString());
    }

    void textRules()
    {
        const QString path = makeFile("t.dat", "disk\n");
        QSharedPointer<DFile> file = DFileFactory::getFile(path);
        QVERIFY(file->load());
        // load() fills only the document. The stream text is read later, when text(false) asks for
        // what is on disk.
        QVERIFY(!file->streamLoaded);
        file->document()->setPlainText("edited\n");
        // text(true) prefers the document with its edits, while text(false) answers with the saved
        // content. Callers have to choose which of the two they mean.
        QCOMPARE(file->text(true), QString("edited\n"));
        QCOMPARE(file->text(false), QString("disk\n")); // unsaved edits are not on disk
        QVERIFY(file->streamLoaded); // both holders exist now
    }

    // The answer must come from the newest text: the disk at first, then the text that was set,
    // then the document. A cached answer has to be dropped whenever one of these changes.
    void hasIncludesFollowsText()
    {
        QSharedPointer<DFile> file = DFileFactory::getFile(makeFile("m.dat", "GRID\n"));
        QVERIFY(!file->hasIncludes());
        // An INCLUDE directly after '$' at the start of a line counts as well, and further down
        // one in lower case does.
        file->setText("$INCLUDE 'a.dat'\n");
        QVERIFY(file->hasIncludes());
        QVERIFY(file->load());
        file->document()->setPlainText("GRID\n");
        QVERIFY(!file->hasIncludes());
        file->document()->setPlainText("include 'b.dat'\n");
        QVERIFY(file->hasIncludes());
    }

    // A read tells whether its text holds INCLUDE lines: the answer stands without the file.
    void readTellsIncludes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("includes");
        QTest::newRow("an INCLUDE line") << QByteArray("GRID\ninclude 'a.dat'\n") << true;
        QTest::newRow("none at a line's start") << QByteArray("GRID\n INCLUDE 'a.dat'\n") << false;
    }

    void readTellsIncludes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, includes);
        const QString path = makeFile("read.dat", bytes);
        QSharedPointer<DFile> file = DFileFactory::getFile(path);
        QVERIFY(file->stream());
        // With the file gone, the answer can only come from what stream() found while reading.
        QVERIFY(QFile::remove(path));
        QCOMPARE(file->hasIncludes(), includes);
    }

    // A text on disk is answered from the file's bytes and not held for it; an encoding whose
    // bytes do not tell (UTF-16) has its text read.
    void hasIncludesOfATextOnDisk_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("includes");
        QTest::addColumn<bool>("read");
        QTest::newRow("UTF-8") << QByteArray("GRID\r\ninclude 'a.dat'\r\n") << true << false;
        QTest::newRow("UTF-8, none") << QByteArray("GRID\n INCLUDE 'a.dat'\n") << false << false;
        // The mark and seven letters of two bytes each make 16 bytes. A search for the ASCII word
        // would miss it because of the zeros in between, so this row expects the text to be read.
        QTest::newRow("UTF-16LE with its mark") << QByteArray("\xff\xfeI\0N\0C\0L\0U\0D\0E\0", 16) << true << true;
    }

    void hasIncludesOfATextOnDisk()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, includes);
        QFETCH(bool, read);
        const QString path = makeFile("inc.dat", bytes);
        QSharedPointer<DFile> file = DFileFactory::getFile(path);
        // Both flags are forced so that the INCLUDE search runs whatever the content looks like,
        // and only the encoding decides how it is done.
        file->allowNonText = true;
        file->isText = true;
        QCOMPARE(file->hasIncludes(), includes);
        // streamLoaded tells the two ways apart: it stays false when the bytes were enough.
        QCOMPARE(file->streamLoaded, read);

        // A held text that the disk has left behind is no answer: the file on disk is.
        QVERIFY(file->stream());
        // The new content gives the opposite answer, so a result remembered from the old text
        // cannot pass by chance.
        makeFile("inc.dat", includes ? QByteArray("GRID\n") : QByteArray("INCLUDE 'a.dat'\n"));
        // Calls the handler directly in place of waiting for the watcher, which puts the object in
        // the changed state at once.
        file->externalFileChanged();
        QCOMPARE(file->hasIncludes(), !includes);
    }

    void watchSurvivesSaves_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("safe save") << 0;
        QTest::newRow("direct write") << 2;
    }

    // An inotify watch belongs to the inode and not to the name, so a file renamed over the path
    // ends it. The watch has to be set up again after each replacement, or the second outside
    // change below would go unnoticed.
    void watchSurvivesSaves()
    {
        QFETCH(int, mode);
        setSetting("file/saveMode", mode);
        const QString path = makeFile("w.dat", "one\n");
        QSharedPointer<DFile> file = DFileFactory::getFile(path);
        QSignalSpy changed(file.data(), &DFile::externallyChanged);
        QVERIFY(file->load());

        file->document()->setPlainText("two\n");
        QVERIFY(file->save(true));
        // Gives a late notification of the own save time to arrive; checking at once would pass
        // even if one were on its way.
        QTest::qWait(300);
        QCOMPARE(changed.count(), 0); // our own save
        QVERIFY(!file->isExternallyChanged);

        replaceAtomically(path, "three\n");
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(file->isExternallyChanged);

        // Reverted; the watch survived the outside replace too.
        QVERIFY(file->load(true));
        // The signal reports both directions: the second emission comes from the reload, which
        // clears the flag, and the next outside change makes it three.
        QCOMPARE(changed.count(), 2); // back to false
        replaceAtomically(path, "four\n");
        QTRY_COMPARE(changed.count(), 3);
        QVERIFY(file->isExternallyChanged);
    }

    // Saving the stream text is treated as a change from outside, unlike the document save in
    // watchSurvivesSaves(), so that a user of the file's contents hears of the new bytes.
    void streamSaveIsReported()
    {
        const QString path = makeFile("r.dat", "one\n");
        QSharedPointer<DFile> file = DFileFactory::getFile(path);
        QSignalSpy contents(file.data(), &DFile::contentsChanged);
        file->setText("two\n");
        // setText() may emit the signal itself; only emissions after this point belong to the
        // save.
        contents.clear();
        QVERIFY(file->save(false));
        QTRY_VERIFY(file->isExternallyChanged);
        QVERIFY(contents.count() >= 1);
        QCOMPARE(file->text(false), QString("two\n"));
    }

    void unloadKeepsOtherConnections()
    {
        QSharedPointer<DFile> file = DFileFactory::getFile(makeFile("u.dat", "a\n"));
        DDocument *document = file->document();
        QVERIFY(document);
        int editorSeen = 0;
        QObject editor;
        connect(document, &QTextDocument::contentsChanged, &editor, [&] { ++editorSeen; });
        QSignalSpy fileSeen(file.data(), &DFile::contentsChanged);

        // Only the connections of the file itself may be cut. A blanket disconnect of the document
        // would silence an editor that goes on showing it.
        file->unloadDocument();
        QVERIFY(!file->documentLoaded);
        // After unloading the document has no parent, so nothing deletes it until setDocument()
        // makes another file its owner. Whoever unloads it has to pass it on or delete it.
        QVERIFY(document->parent() == nullptr);
        document->setPlainText("b\n");
        QCOMPARE(editorSeen, 1);
        QCOMPARE(fileSeen.count(), 0);

        // Handed to another file object, as a save under another path does.
        QSharedPointer<DFile> other = DFileFactory::getFile(filePath("other.dat"), true);
        // The state, such as encoding and type, is copied apart from the text, which moves with
        // the document.
        other->copyState(file);
        other->setDocument(document);
        QVERIFY(other->documentLoaded);
        QVERIFY(document->parent() == other.data());
        QVERIFY(other->save(true));
        QCOMPARE(readBytes(filePath("other.dat")), QByteArray("b\n"));
    }

    // Each field is set to a value other than its first one, so a copy or restore that leaves one
    // out is noticed. A field added to CopiedState has to be changed here and in restoreIsWhole()
    // as well.
    void stateRoundTrip()
    {
        QSharedPointer<DFile> file = DFileFactory::getFile(makeFile("s.dat", "x\n"));
        const DFile::CopiedState before = file->captureState();
        file->isNew = !file->isNew;
        file->isText = !file->isText;
        file->type = DFile::NastranResult;
        file->typeSetManually = !file->typeSetManually;
        file->allowNonText = !file->allowNonText;
        file->includesFound = !file->includesFound;
        file->includesKnown = !file->includesKnown;
        file->encoding = 4;
        file->hasBom = !file->hasBom;
        const DFile::CopiedState changed = file->captureState();
        QVERIFY(changed != before);
        file->restoreState(before);
        QVERIFY(file->captureState() == before);

        QSharedPointer<DFile> other = DFileFactory::getFile(filePath("t.dat"), true);
        // Restoring the changed state first lets copyState() carry values that differ from those
        // the file began with.
        file->restoreState(changed);
        other->copyState(file);
        QVERIFY(other->captureState() == changed);
    }

    // A reader on another thread sees either state whole, never a mixture of the two.
    void restoreIsWhole()
    {
        QSharedPointer<DFile> file = DFileFactory::getFile(makeFile("w.dat", "x\n"));
        DFile::CopiedState a = file->captureState();
        DFile::CopiedState b;
        // State b differs from a in each field set here, so a capture with some fields from one
        // and some from the other equals neither and is counted.
        b.isNew = !a.isNew;
        b.isText = !a.isText;
        b.type = a.type == DFile::NastranModel ? DFile::NastranResult : DFile::NastranModel;
        b.typeSetManually = !a.typeSetManually;
        b.allowNonText = !a.allowNonText;
        b.includesFound = !a.includesFound;
        b.includesKnown = !a.includesKnown;
        b.encoding = a.encoding == 4 ? 106 : 4;
        b.hasBom = !a.hasBom;
        std::atomic<bool> done(false);
        std::atomic<int> seen(0);
        QFuture<int> mixed = QtConcurrent::run([&] {
            int count = 0;
            while (!done) {
                const DFile::CopiedState state = file->captureState();
                if (!(state == a) && !(state == b))
                    ++count;
                ++seen;
            }
            return count;
        });
        // The first pass restores b and later ones alternate, so each restore changes all these
        // fields and leaves the widest chance for a torn read.
        for (int i = 0; i < 10000; ++i)
            file->restoreState(i % 2 ? a : b);
        // The pool may start the reader late. Waiting for 100 captures keeps the test from passing
        // without a single comparison made.
        while (seen < 100)
            QThread::yieldCurrentThread();
        // Has to come before result(), which blocks until the reader's loop ends. That wait also
        // keeps the local variables alive for as long as the lambda refers to them.
        done = true;
        QCOMPARE(mixed.result(), 0);
    }

    void setSaveFormat_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QByteArray>("saved");

        // The same character is C3 A9 in UTF-8 and E9 in Latin-1, and the line end gains 0D.
        // Asking for the format the file already has returns false and leaves the document
        // unmodified.
        QTest::newRow("same") << 106 << false << false << QByteArray("\xc3\xa9\n");
        QTest::newRow("encoding") << 4 << false << true << QByteArray("\xe9\n");
        QTest::newRow("line endings") << 106 << true << true << QByteArray("\xc3\xa9\r\n");
        QTest::newRow("both") << 4 << true << true << QByteArray("\xe9\r\n");
    }

    void setSaveFormat()
    {
        QFETCH(int, encoding);
        QFETCH(bool, crlf);
        QFETCH(bool, changed);
        QFETCH(QByteArray, saved);

        const QString path = makeFile("f.dat", "\xc3\xa9\n");
        QSharedPointer<DFile> file = DFileFactory::getFile(path);
        DDocument *document = file->document();
        QVERIFY(document);
        QCOMPARE(file->encoding, 106);
        QVERIFY(!file->crlf);
        QVERIFY(!document->isModified());
        QCOMPARE(file->setSaveFormat(encoding, crlf), changed);
        // A change of format alone marks the document modified, since the bytes on disk no longer
        // match what a save would write.
        QCOMPARE(document->isModified(), changed);
        QCOMPARE(file->encoding, encoding);
        QCOMPARE(file->crlf, crlf);
        QVERIFY(file->save(true));
        QCOMPARE(readBytes(path), saved);
    }

    void registry()
    {
        const QString path = makeFile("g.dat", "x\n");
        QSharedPointer<DFile> first = DFileFactory::getFile(path);
        QCOMPARE(DFileFactory::getFile(path), first);
        // Asking for a new file gives an object of its own, even while another one stands for the
        // same path.
        QVERIFY(DFileFactory::getFile(path, true) != first);

        QDir(dir->path()).mkdir("sub");
        // Paths are brought to one form before the lookup: a detour through ".." and a symbolic
        // link both lead to the object that already exists.
        QCOMPARE(DFileFactory::getFile(dir->path() + "/sub/../g.dat"), first);
        QVERIFY(QFile::link(path, filePath("link.dat")));
        QCOMPARE(DFileFactory::getFile(filePath("link.dat")), first);

        first->allowNonText = true; // marks this object
        QWeakPointer<DFile> gone = first;
        first.reset();
        // The registry must not keep the object alive. With the last shared pointer gone it is
        // destroyed, and the next request builds a fresh one without the flag set above.
        QVERIFY(gone.isNull());
        QSharedPointer<DFile> second = DFileFactory::getFile(path);
        QVERIFY(!second->allowNonText);
    }

    void registryFollowsRenameAndSave()
    {
        const QString a = makeFile("a.dat", "x\n");
        QSharedPointer<DFile> file = DFileFactory::getFile(a);
        QVERIFY(file->rename(filePath("b.dat")));
        // A rename moves the registry entry to the new path. The old path is free again, so a file
        // created there later gets its own object.
        QCOMPARE(DFileFactory::getFile(filePath("b.dat")), file);
        makeFile("a.dat", "y\n");
        QVERIFY(DFileFactory::getFile(a) != file);

        // A new file, once saved, is the object of its path.
        QSharedPointer<DFile> created = DFileFactory::getFile(filePath("c.dat"), true);
        created->setText("c\n");
        QVERIFY(created->save(false));
        QCOMPARE(DFileFactory::getFile(filePath("c.dat")), created);
    }

    // Eight requests for one path at the same time must yield one object, so lookup and creation
    // have to be a single step for other threads.
    void registryThreads()
    {
        const QString path = makeFile("p.dat", "x\n");
        QVector<QFuture<QSharedPointer<DFile>>> futures;
        for (int i = 0; i < 8; ++i)
            futures.append(QtConcurrent::run([path] { return DFileFactory::getFile(path); }));
        QSharedPointer<DFile> file = futures.first().result();
        for (auto &future : futures)
            QCOMPARE(future.result(), file);
        // Whichever pool thread made the object, it and its watcher have to live in the main
        // thread, because their notifications are delivered by the event loop of the thread they
        // belong to.
        QCOMPARE(file->thread(), qApp->thread());
        QCOMPARE(file->watcher->thread(), qApp->thread());
        QCOMPARE(DFileFactory::getFile(path), file);
    }

    void type_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::newRow("model") << "a.nas" << int(DFile::NastranModel);
        QTest::newRow("model, other case") << "A.NAS" << int(DFile::NastranModel);
        QTest::newRow("both: model wins") << "b.dat" << int(DFile::NastranModel);
        QTest::newRow("result") << "c.F06" << int(DFile::NastranResult);
        QTest::newRow("result with suffix") << "c.f06.1" << int(DFile::NastranResult);
        QTest::newRow("whole name only") << "a.nas.txt" << int(DFile::PlainText);
        QTest::newRow("plain") << "x.txt" << int(DFile::PlainText);
    }

    void type()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        // Set before the file is fetched, since the type is worked out from its name. "*.dat" is
        // in both lists, which is the case where the model filter has to win; letter case is
        // ignored, and "*.nas" does not match "a.nas.txt" because the pattern covers the whole
        // name.
        setSetting("rezave/fileFilterModel", QStringList {"*.nas", "*.DAT"});
        setSetting("rezave/fileFilterResult", QStringList {"*.f06*", "*.dat"});
        QSharedPointer<DFile> file = DFileFactory::getFile(makeFile(name, "x\n"));
        QCOMPARE(int(file->type), type);
    }

    void handSetTypeSurvivesRename()
    {
        setSetting("rezave/fileFilterModel", QStringList {"*.nas"});
        QSharedPointer<DFile> file = DFileFactory::getFile(makeFile("a.nas", "x\n"));
        QCOMPARE(file->type, DFile::NastranModel);
        QSignalSpy changed(file.data(), &DFile::isNastranChanged);
        file->setIsNastranModel(false);
        // The repeated call changes nothing and must not emit, hence the count of one.
        file->setIsNastranModel(false);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<DFile::Type>(), DFile::PlainText);
        QVERIFY(file->rename(filePath("b.nas")));
        // The new name matches "*.nas" and would make it a model again, but a type set by hand
        // takes precedence until resetIsNastran() returns the choice to the filters.
        QCOMPARE(file->type, DFile::PlainText);
        file->resetIsNastran();
        QCOMPARE(file->type, DFile::NastranModel);
        // The type has to be registered with Qt's meta-object system for signals that carry it to
        // be recorded by QSignalSpy or queued between threads.
        QVERIFY(QMetaType::type("DFile::Type") != QMetaType::UnknownType);
    }

    void renameOntoExistingFails()
    {
        const QString a = makeFile("a.dat", "a\n");
        makeFile("b.dat", "b\n");
        QSharedPointer<DFile> file = DFileFactory::getFile(a);
        QVERIFY(!file->rename(filePath("b.dat")));
        QVERIFY(!file->errorString.isEmpty());
        QCOMPARE(file->path(), QFileInfo(a).absoluteFilePath());
        // After the refused rename the object still stands for the old path, and that path must
        // still be watched; a watch removed ahead of the attempt has to be put back.
        QVERIFY(file->watcher->files().contains(QFileInfo(a).absoluteFilePath()));
        QCOMPARE(readBytes(filePath("b.dat")), QByteArray("b\n"));
    }

    void savedTextReadsBack_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("mib"); // "file/encoding"
        QTest::addColumn<int>("bomSetting");
        QTest::addColumn<bool>("unchanged"); // a save without edits writes the very bytes that were read
        QTest::addColumn<bool>("replaced");

        // The literal is split because 'A' is a hexadecimal digit and would otherwise be read as
        // part of the escape \xFE.
        const QByteArray utf16Mark("\xFF\xFE"
                                   "A\0\n\0",
                                   6);
        const QByteArray utf32Mark("\0\0\xFE\xFF"
                                   "\0\0\0A"
                                   "\0\x01\xF6\0"
                                   "\0\0\0\n",
                                   16);
        // The mark stays despite the setting that writes none. Without it the file would be read
        // as the configured UTF-8 next time and give other text.
        QTest::newRow("utf-16le mark, never write marks") << utf16Mark << 106 << 2 << true << false;
        QTest::newRow("utf-16le mark, no detection") << utf16Mark << 1014 << 3 << true << false;
        QTest::newRow("utf-32be mark, never write marks") << utf32Mark << 106 << 2 << true << false;
        QTest::newRow("utf-32be beyond the basic plane") << utf32Mark << 106 << 0 << true << false;
        QTest::newRow("utf-32le beyond the basic plane") << QByteArray("\xFF\xFE\0\0"
                                                                       "A\0\0\0"
                                                                       "\0\xF6\x01\0"
                                                                       "\n\0\0\0",
                                                                       16)
                                                         << 106 << 0 << true << false;
        // No mark is added here either: the configured codec already reads the file back
        // correctly, so the bytes stay as they were.
        QTest::newRow("utf-16le without mark") << QByteArray("A\0\n\0", 4) << 1014 << 0 << true << false;
        QTest::newRow("utf-32 without mark") << QByteArray("\0\0\0A\0\0\0\n", 8) << 1017 << 0 << true << false;
        QTest::newRow("non-text with a mark")
            << QByteArray("\xEF\xBB\xBF\x01\x02\x00\x03", 7) << 106 << 0 << true << false;
        // The last byte is half of a UTF-16 unit. It is replaced on reading, so the save cannot
        // reproduce the original and bytesReplaced is set.
        QTest::newRow("utf-16, odd last byte") << QByteArray("\xFF\xFE"
                                                             "A\0\n\0B",
                                                             7)
                                               << 106 << 0 << false << true;
        QTest::newRow("utf-8, invalid byte") << QByteArray("A\xFF\n") << 106 << 0 << false << true;
        // C4 E3 is a valid GBK pair, while 7F cannot be the second byte after 81.
        QTest::newRow("gbk, invalid byte") << QByteArray("\xC4\xE3\x81\x7F\n") << 113 << 0 << false << true;
    }

    // A save never makes a file that reads back as other text than was saved.
    void savedTextReadsBack()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, mib);
        QFETCH(int, bomSetting);
        QFETCH(bool, unchanged);
        QFETCH(bool, replaced);
        setSetting("file/encoding", mib);
        setSetting("file/unicodeBom", bomSetting);
        const QString path = makeFile("e.dat", bytes);

        QString text;
        {
            // The block drops the last reference at its end, so the request after it gets a new
            // object from the factory and not this one with its settled state.
            QSharedPointer<DFile> file = DFileFactory::getFile(path);
            file->allowNonText = true;
            QVERIFY(file->stream());
            QCOMPARE(file->bytesReplaced, replaced);
            text = file->streamText;
            QByteArray first;
            // The first save may still alter the bytes, when something was replaced; the second
            // and third must write exactly what the first one did.
            for (int round = 0; round < 3; ++round) {
                file->setText(text);
                QVERIFY2(file->save(false), qPrintable(file->errorString));
                QVERIFY(!file->bytesReplaced);
                if (round == 0)
                    first = readBytes(path);
                QCOMPARE(readBytes(path), first);
                // Saving the stream text is reported as an outside change. Waiting for that report
                // keeps it from arriving in the middle of the next round.
                QTRY_VERIFY(file->isExternallyChanged);
                QVERIFY(file->stream());
                // The replacement character may not exist in the file's codec, so what is read
                // back after the first save can differ from the first text. From then on it must
                // stay the same.
                if (replaced && round == 0)
                    text = file->streamText; // the replacements are the file's text now
                QCOMPARE(file->streamText, text);
                QVERIFY(!file->bytesReplaced);
            }
            if (unchanged)
                QCOMPARE(first, bytes);
        }
        // A new object reads it the same way.
        QSharedPointer<DFile> again = DFileFactory::getFile(path);
        again->allowNonText = true;
        QVERIFY(again->stream());
        QCOMPARE(again->streamText, text);
    }

    void outsideChangeBeforeSave_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("fromDocument");
        for (bool fromDocument : {true, false}) {
            const char *from = fromDocument ? "document" : "stream";
            QTest::addRow("size, %s", from) << "size" << fromDocument;
            QTest::addRow("time, %s", from) << "time" << fromDocument;
            QTest::addRow("replaced, %s", from) << "inode" << fromDocument;
        }
    }

    // A change on disk whose notification has not arrived yet still stops the save.
    void outsideChangeBeforeSave()
    {
        QFETCH(QString, change);
        QFETCH(bool, fromDocument);
        const QString path = makeFile("o.dat", "one\n");
        // A fixed time lets each case alter exactly one thing: the others set the same second
        // again after writing.
        setModified(path, {1000000, 0});
        QSharedPointer<DFile> file = DFileFactory::getFile(path);
        if (fromDocument) {
            QVERIFY(file->load());
            file->document()->setPlainText("mine\n");
        } else {
            QVERIFY(file->stream());
            file->setText("mine\n");
        }

        // No event is handled between the change and the save.
        if (change == "size") {
            // Eight bytes in place of four under the same time: only the size gives the change
            // away.
            writeBytes(path, "outside\n");
            setModified(path, {1000000, 0});
        } else if (change == "time") {
            writeBytes(path, "two\n");
            // The size is the same and the times differ by 5 nanoseconds, so comparing whole
            // seconds or milliseconds would miss it.
            setModified(path, {1000000, 5});
        } else {
            // Size and time both match the old file; only the new inode shows that it was
            // replaced.
            replaceAtomically(path, "two\n");
            setModified(path, {1000000, 0});
        }
        const QByteArray outside = readBytes(path);
        QSignalSpy changed(file.data(), &DFile::externallyChanged);
        // The save has to look at the disk itself, since no notification was handled. It fails,
        // raises the flag and emits the signal once, and leaves the outside bytes alone.
        QVERIFY(!file->save(fromDocument));
        QVERIFY(!file->errorString.isEmpty());
        QVERIFY(file->isExternallyChanged);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(readBytes(path), outside);

        // The user agreed: the next save writes.
        QVERIFY(file->save(fromDocument));
        QCOMPARE(readBytes(path), QByteArray("mine\n"));
        // And a save right after its own save finds no outside change.
        if (fromDocument)
            file->document()->setPlainText("again\n");
        else
            file->setText("again\n");
        // Lets a notification of the file's own save arrive, so that the following save would fail
        // if that were taken for a change not yet known.
        QTest::qWait(50);
        QVERIFY(file->save(fromDocument));
    }

    // All files of a model share one watch instance; each is still watched.
    void oneWatcherForAllFiles()
    {
        QByteArray model;
        for (int i = 0; i < 300; ++i) {
            const QString name = QString("part%1.dat").arg(i);
            makeFile(name, "GRID,1\n");
            model += "INCLUDE '" + name.toLatin1() + "'\n";
        }
        QSharedPointer<DFile> modelFile = DFileFactory::getFile(makeFile("model.dat", model));
        // The tree follows the INCLUDE lines, so the result is the model file and its 300 parts.
        const QVector<QSharedPointer<DFile>> files = modelFile->fileTree()->allFiles(0);
        QCOMPARE(files.size(), 301);
        for (const QSharedPointer<DFile> &file : files)
            QVERIFY(file->load());
        // The path may reach the shared watcher only after events have run, so the test waits for
        // it before counting.
        QTRY_VERIFY(files.last()->watcher->files().contains(files.last()->path()));
        // Each QFileSystemWatcher holds an inotify instance, and Linux limits their number per
        // user. One watcher per file could exhaust it with a model of this size.
        QCOMPARE(inotifyInstances(), 1);

        QTest::qWait(50);
        writeBytes(files.last()->path(), "GRID,2\n");
        QTRY_VERIFY(files.last()->isExternallyChanged);
        // With a shared watcher a notification must reach only the file whose path changed.
        QVERIFY(!files.at(1)->isExternallyChanged);
    }

    void contentsMadeOnce()
    {
        QSharedPointer<DFile> file = DFileFactory::getFile(filePath("n.dat"), true);
        DContents *contents = file->contents();
        QVERIFY(contents);
        // The contents are built at the first request and then kept. The file is their parent, so
        // callers must not delete them.
        QCOMPARE(file->contents(), contents);
        QCOMPARE(contents->parent(), file.data());
        QCOMPARE(contents->file, file.data());
        QCOMPARE(contents->rowCount(), 0);
    }
};

// Supplies main() with the application object and event loop that the documents, timers and
// watcher rely on. The moc file is included after it because the class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_MAIN(TestDFile)
#include "tst_dfile.moc"
