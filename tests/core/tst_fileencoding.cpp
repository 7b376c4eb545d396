/*
 * Checks how FileEncoding turns bytes into text and back, with encodings given as MIB numbers. The
 * decode table fixes the text, the encoding really used, whether a mark was seen and whether
 * anything was lost, and input without loss is encoded again. Decoding from a device is compared
 * with a plain codec run for several range counts, and then fed by a device that fails partway.
 * The last tests start from text and cover when a mark is written, refused or dropped.
 */
#include "core/file/fileencoding.h"

#include <QTextCodec>
#include <QtTest>

#include <atomic>
#include <cstring>

namespace {

// A device whose reads fail once the first bytes are delivered.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(const QByteArray &delivered) : delivered(delivered) { }
    bool isSequential() const override { return true; }

protected:
    // Hands out the stored bytes from the front and fails once none are left: of 1000 bytes, calls
    // asking for 400 get 400, 400 and 200, and the next gets -1. The error string is set before
    // that return, so the reason is there when the caller sees the failure.
    qint64 readData(char *data, qint64 size) override
    {
        if (delivered.isEmpty()) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = qMin<qint64>(size, delivered.size());
        std::memcpy(data, delivered.constData(), size_t(n));
        delivered.remove(0, int(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray delivered;
};

} // namespace

class TestFileEncoding : public QObject
{
    Q_OBJECT

    static QByteArray bytes(const char *data, int size) { return QByteArray(data, size); }

private slots:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("mib"); // the configured encoding
        QTest::addColumn<bool>("detect");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("usedMib");
        QTest::addColumn<bool>("hasBom");
        QTest::addColumn<bool>("replaced");

        const QString smile = QString::fromUcs4(U"\U0001F600");
        QTest::newRow("utf-8") << QByteArray("A\xC3\xA9") << 106 << true << QString::fromUtf8("A\xC3\xA9") << 106
                               << false << false;
        QTest::newRow("utf-8, invalid byte")
            << QByteArray("A\xFF") << 106 << true << QString("A\uFFFD") << 106 << false << true;
        // C3 opens a two-byte sequence that never ends. The text gets no U+FFFD for it, so the
        // replaced flag is the only sign of the loss.
        QTest::newRow("utf-8, cut sequence")
            << QByteArray("A\xC3") << 106 << true << QString("A") << 106 << false << true;
        // The literal is split after the mark because a hex escape takes in every hex digit that
        // follows: \xBFA would be one escape, not BF and the letter A.
        QTest::newRow("utf-8 mark over latin-1") << QByteArray("\xEF\xBB\xBF"
                                                               "A")
                                                 << 4 << true << QString("A") << 106 << true << false;
        // Read as Latin-1, the mark's three bytes stay in the text as three characters, while
        // hasBom still reports them.
        QTest::newRow("utf-8 mark, detection off") << QByteArray("\xEF\xBB\xBF"
                                                                 "A")
                                                   << 4 << false
                                                   << QString::fromLatin1("\xEF\xBB\xBF"
                                                                          "A")
                                                   << 4 << true << false;
        QTest::newRow("utf-8 mark of utf-8, detection off") << QByteArray("\xEF\xBB\xBF"
                                                                          "A")
                                                            << 106 << false << QString("A") << 106 << true << false;
        QTest::newRow("gbk") << QByteArray("\xC4\xE3") << 113 << true << QString::fromUtf8("\xE4\xBD\xA0") << 113
                             << false << false;
        // The null text tells decode() not to compare it: only the encoding and the flags are
        // fixed for this row.
        QTest::newRow("gbk, invalid byte")
            << QByteArray("A\x81\x7F") << 113 << true << QString() << 113 << false << true;
        QTest::newRow("latin-1 holds every byte")
            << QByteArray("\xFF\x00", 2) << 4 << true << QString::fromLatin1("\xFF\x00", 2) << 4 << false << false;
        // The length is given because the data holds NUL bytes, at which a QByteArray made from
        // the pointer alone would end.
        QTest::newRow("utf-16le mark") << QByteArray("\xFF\xFE"
                                                     "A\0",
                                                     4)
                                       << 106 << true << QString("A") << 1014 << true << false;
        QTest::newRow("utf-16be mark") << bytes("\xFE\xFF\0A", 4) << 106 << true << QString("A") << 1013 << true
                                       << false;
        QTest::newRow("utf-16, odd last byte") << bytes("\xFF\xFE"
                                                        "A\0B",
                                                        5)
                                               << 106 << true << QString("A\uFFFD") << 1014 << true << true;
        QTest::newRow("utf-16le without mark")
            << bytes("A\0\r\0\n\0", 6) << 1014 << true << QString("A\r\n") << 1014 << false << false;
        QTest::newRow("utf-16 without mark is big-endian")
            << bytes("\0A", 2) << 1015 << true << QString("A") << 1015 << false << false;
        // 1015 leaves the byte order open, so the mark decides it even with detection off, and the
        // result names the order found, 1014.
        QTest::newRow("utf-16 follows its mark") << bytes("\xFF\xFE"
                                                          "A\0",
                                                          4)
                                                 << 1015 << false << QString("A") << 1014 << true << false;
        // The bytes 00 D8 form the unit D800, half of a pair. It counts as no loss, so decode()
        // also requires that it is written back unchanged.
        QTest::newRow("utf-16, lone surrogate kept")
            << bytes("\x00\xD8", 2) << 1014 << true << QString(QChar(0xD800)) << 1014 << false << false;
        // This mark begins with FF FE, the mark of UTF-16LE, so the longer one has to win;
        // otherwise the result would be 1014 with a NUL before the A.
        QTest::newRow("utf-32le mark") << bytes("\xFF\xFE\0\0"
                                                "A\0\0\0",
                                                8)
                                       << 106 << true << QString("A") << 1019 << true << false;
        QTest::newRow("utf-32be, beyond the basic plane")
            << bytes("\0\x01\xF6\0", 4) << 1018 << true << smile << 1018 << false << false;
        QTest::newRow("utf-32, out of range")
            << bytes("\0\x11\0\0", 4) << 1018 << true << QString("\uFFFD") << 1018 << false << true;
        QTest::newRow("utf-32, cut unit")
            << bytes("\0\0\0A\0\0", 6) << 1018 << true << QString("A\uFFFD") << 1018 << false << true;
        // Found by fuzzing: a UTF-32LE mark read as UTF-16BE is text, not a mark to write again.
        QTest::newRow("foreign mark, detection off")
            << bytes("\xFF\xFE\0\0\0a", 6) << 1013 << false << (QString(QChar(0xFFFE)) + QChar(0) + "a") << 1013
            << false << false;
        QTest::newRow("unknown encoding reads utf-8")
            << QByteArray("\xC3\xA9") << 987654 << true << QString::fromUtf8("\xC3\xA9") << 106 << false << false;
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, mib);
        QFETCH(bool, detect);
        QFETCH(QString, text);
        QFETCH(int, usedMib);
        QFETCH(bool, hasBom);
        QFETCH(bool, replaced);

        const FileEncoding::Decoded decoded = FileEncoding::decode(bytes, mib, detect);
        if (!text.isNull())
            QCOMPARE(decoded.text, text);
        QCOMPARE(decoded.mib, usedMib);
        QCOMPARE(decoded.hasBom, hasBom);
        QCOMPARE(decoded.replaced, replaced);
        // What decodes without replacement is written back byte for byte.
        if (!replaced) {
            QByteArray again;
            // A mark is asked for only with a Unicode encoding. In the Latin-1 row that reports
            // one, its bytes are already in the text as characters.
            QVERIFY(FileEncoding::encode(decoded.text, decoded.mib, decoded.hasBom && FileEncoding::isUnicode(usedMib),
                                         &again, nullptr));
            if (FileEncoding::isUnicode(usedMib) || !hasBom)
                QCOMPARE(again, bytes);
        }
    }

    // A file decoded in ranges on the pool reads as the codec reads the whole file, CRs removed,
    // whatever stands where the ranges are cut.
    void decodeInRanges_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("mib");
        QTest::addColumn<int>("ranges");

        const QByteArray wide("GRID    1       \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\r\n");
        QTest::newRow("UTF-8, CR LF lines of two- to four-byte characters") << wide.repeated(400) << 106 << 7;
        QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF") + wide.repeated(400) << 4 << 5;
        // Every repeated line holds FF, which is never valid, and a C3 cut off by the line feed;
        // the last two bytes begin a three-byte sequence that the end of the file cuts.
        QTest::newRow("UTF-8, invalid bytes and a sequence cut at the end")
            << QByteArray("A\xFF\xC3\n").repeated(900) + "\xE2\x82" << 106 << 9;
        // Each line feed comes right after an unfinished sequence, so a range that ends there must
        // settle that sequence as a decoder going on into the next line would.
        QTest::newRow("UTF-8, sequences cut by line feeds")
            << QByteArray("\xE2\x82\n\xF0\n").repeated(800) << 106 << 16;
        QByteArray everyByte;
        for (int b = 0; b < 256; ++b)
            everyByte.append(char(b));
        // Each repeat holds a lone CR among the 256 bytes and another before the final LF; both
        // are missing from the expected text, 80 in all.
        QTest::newRow("Latin-1, every byte") << (everyByte + "\r\n").repeated(40) << 4 << 6;
        QTest::newRow("one line: no line feed to cut after") << QByteArray(20000, 'x') << 106 << 4;
        QTest::newRow("more ranges than lines") << QByteArray("A\nB\r\n") << 106 << 16;
        QTest::newRow("empty") << QByteArray() << 106 << 4;
    }

    void decodeInRanges()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, mib);
        QFETCH(int, ranges);
        QTemporaryFile file;
        QVERIFY(file.open());
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
        QVERIFY(file.seek(0));

        std::atomic<qint64> read {0};
        const FileEncoding::Decoded decoded = FileEncoding::decode(&file, mib, true, true, &read, ranges);
        const FileEncoding::Decoded whole = FileEncoding::decode(bytes, mib, true);
        const int mark = FileEncoding::markLength(whole.hasBom ? whole.mib : 0);
        // The state looks for no mark of its own, so the mark is skipped by its length below. A
        // sequence unfinished at the end stays in the state instead of becoming text.
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        QString expected
            = QTextCodec::codecForMib(whole.mib)->toUnicode(bytes.constData() + mark, bytes.size() - mark, &state);
        expected.remove(QLatin1Char('\r'));
        QCOMPARE(decoded.text.size(), expected.size());
        QVERIFY(decoded.text == expected);
        QCOMPARE(decoded.mib, whole.mib);
        QCOMPARE(decoded.hasBom, whole.hasBom);
        QCOMPARE(decoded.replaced, whole.replaced);
        QVERIFY(decoded.error.isEmpty());
        // The mark does not count as read: the row of 400 lines with a mark has 10803 bytes and
        // must report 10800.
        QCOMPARE(read.load(), qint64(bytes.size() - mark));
    }

    // A read that fails is reported, not taken for the end of the bytes.
    void failedReadIsReported()
    {
        FailingDevice device(QByteArray("GRID    1\n").repeated(100));
        QVERIFY(device.open(QIODevice::ReadOnly));
        const FileEncoding::Decoded decoded = FileEncoding::decode(&device, 106, true, true);
        QCOMPARE(decoded.error, QString("Input/output error"));
        // What arrived before the failure is still returned beside the error.
        QVERIFY(decoded.text.startsWith("GRID    1\n"));
    }

    void encodeReadsBack_data()
    {
        QTest::addColumn<int>("mib");
        QTest::addColumn<bool>("bom");
        const int mibs[] = {106, 1013, 1014, 1015, 1017, 1018, 1019};
        for (int mib : mibs) {
            QTest::addRow("%d", mib) << mib << false;
            QTest::addRow("%d with mark", mib) << mib << true;
        }
    }

    // Every Unicode form reads back as the text it was given, in the encoding it was written in.
    void encodeReadsBack()
    {
        QFETCH(int, mib);
        QFETCH(bool, bom);
        // U+0D0A is one character whose two bytes in UTF-16 are those of CR and LF, so code that
        // treats line ends byte by byte would damage it. U+1F600 needs a surrogate pair in a
        // QString.
        const QString text = QString::fromUcs4(U"GRID \u00E9\u4F60\U0001F600\r\n\u0D0A");
        QByteArray bytes;
        QVERIFY(FileEncoding::encode(text, mib, bom, &bytes, nullptr));
        QCOMPARE(FileEncoding::markedMib(bytes) != 0, bom);
        const FileEncoding::Decoded decoded = FileEncoding::decode(bytes, mib, true);
        QCOMPARE(decoded.text, text);
        QVERIFY(!decoded.replaced);
        // Three rounds give the same bytes (no encoder adds any).
        QByteArray again = bytes;
        for (int round = 0; round < 3; ++round)
            QVERIFY(FileEncoding::encode(FileEncoding::decode(again, mib, true).text, mib, bom, &again, nullptr));
        QCOMPARE(again, bytes);
    }

    // FF FE 00 00 is the mark of UTF-32LE: such text cannot carry a UTF-16LE mark.
    void utf16LeMarkBeforeNul()
    {
        QByteArray bytes;
        QString error;
        // With the mark the bytes would be FF FE 00 00 41 00, and their first four read as the
        // other mark, so encode must refuse and give a reason.
        QVERIFY(!FileEncoding::encode(QString(QChar(0)) + "A", 1014, true, &bytes, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(FileEncoding::encode(QString(QChar(0)) + "A", 1014, false, &bytes, &error));
        QCOMPARE(FileEncoding::decode(bytes, 1014, true).text, QString(QChar(0)) + "A");
    }

    // By the row names, setting 0 is as read, 1 always, 2 never and 3 no detection. The rows let
    // them decide for UTF-8 only: UTF-16 and UTF-32 stay as they were read, even under 2 and 3,
    // and Latin-1 gets no mark even under 1.
    void writesBom_data()
    {
        QTest::addColumn<int>("mib");
        QTest::addColumn<bool>("hadBom");
        QTest::addColumn<int>("setting");
        QTest::addColumn<bool>("written");
        QTest::newRow("utf-8 as read") << 106 << true << 0 << true;
        QTest::newRow("utf-8 always") << 106 << false << 1 << true;
        QTest::newRow("utf-8 never") << 106 << true << 2 << false;
        QTest::newRow("utf-8 no detection") << 106 << true << 3 << false;
        QTest::newRow("utf-16le never keeps its mark") << 1014 << true << 2 << true;
        QTest::newRow("utf-32be no detection keeps its mark") << 1018 << true << 3 << true;
        QTest::newRow("utf-16le without a mark stays so") << 1014 << false << 2 << false;
        QTest::newRow("latin-1 never") << 4 << true << 1 << false;
    }

    void writesBom()
    {
        QFETCH(int, mib);
        QFETCH(bool, hadBom);
        QFETCH(int, setting);
        QFETCH(bool, written);
        QCOMPARE(FileEncoding::writesBom(mib, hadBom, setting), written);
    }
};

QTEST_GUILESS_MAIN(TestFileEncoding)
#include "tst_fileencoding.moc"
