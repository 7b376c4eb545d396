/*
 * Checks how a WriteRecord tells what became of a file: it holds the kept copy's bytes, the whole
 * write, a part of the write, or something else. The rows of match_data() build such files in
 * memory, with stopped() for the interrupted writes, and matchOf() puts copy and file on disk and
 * asks the record. match() repeats the question with records made from memory, from a file and
 * from the stored form. storedForm() then checks which stored forms are refused.
 */
#include "core/save/writerecord.h"
#include "tests/support/scratchfolder.h"

#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

// Lets the enum be a column of test data and be fetched with QFETCH. It has to stand at global
// scope, before the first use.
Q_DECLARE_METATYPE(WriteRecord::Match)

namespace {

// The sizes below are multiples of this plus a few bytes, so that the files end inside a block.
const int block = 4096;

QByteArray filled(char byte, int size)
{
    return QByteArray(size, byte);
}

// The bytes that a write of write over copy leaves when it stops after prefix bytes: the file's
// size is the reserved one, or without a reservation the copy's size or what was written.
QByteArray stopped(const QByteArray &copy, const QByteArray &write, int prefix, bool reserved)
{
    // With a copy of 12388 bytes, a write of 20490 and a prefix of 8192, the size is 20490 if
    // reserved and 12388 if not. A prefix of 16384 without a reservation gives 16384.
    const int size = reserved ? qMax(copy.size(), write.size()) : qMax(copy.size(), prefix);
    // The size is never below the copy's, so nothing is cut off; what was reserved past the copy's
    // end reads as zeros.
    QByteArray left = copy.leftJustified(size, '\0', true);
    // The prefix must not exceed the write's size: the part taken out and the part put in have to
    // be equally long, or the tail would move.
    left.replace(0, prefix, write.left(prefix));
    return left;
}

} // namespace

// A kept copy's record tells a file that holds the whole write from one that a stopped write
// changed in part, and both from a file changed otherwise.
class TestWriteRecord : public QObject
{
    Q_OBJECT

    QScopedPointer<ScratchFolder> folder;

    // Writes both byte arrays to the scratch folder, since match() takes open descriptors and
    // sizes. The two file names are used again by each call, so a later call replaces the files of
    // the one before.
    WriteRecord::Match matchOf(const QByteArray &copy, const WriteRecord &record, const QByteArray &file)
    {
        const int copyDescriptor = ::open(QFile::encodeName(folder->write("copy", copy)).constData(), O_RDONLY);
        const int fileDescriptor = ::open(QFile::encodeName(folder->write("file", file)).constData(), O_RDONLY);
        const WriteRecord::Match match = record.match(fileDescriptor, file.size(), copyDescriptor, copy.size());
        ::close(copyDescriptor);
        ::close(fileDescriptor);
        return match;
    }

private slots:
    void init()
    {
        folder.reset(new ScratchFolder);
        // A failure here makes Qt Test skip the test function for this row.
        QVERIFY(folder->isValid());
    }

    void match_data()
    {
        QTest::addColumn<QByteArray>("copy");
        QTest::addColumn<QByteArray>("write"); // null: no record of the write
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<WriteRecord::Match>("match");

        // The copy has 12388 bytes, the longer write 20490 and the shorter one 8242.
        const QByteArray copy = filled('c', 3 * block + 100);
        const QByteArray longer = filled('w', 5 * block + 10);
        const QByteArray shorter = filled('s', 2 * block + 50);
        QTest::newRow("the copy's bytes") << copy << longer << copy << WriteRecord::CopyBytes;
        QTest::newRow("the whole write") << copy << longer << longer << WriteRecord::WholeWrite;
        QTest::newRow("a shorter whole write") << copy << shorter << shorter << WriteRecord::WholeWrite;
        QTest::newRow("stopped after two blocks, size reserved")
            << copy << longer << stopped(copy, longer, 2 * block, true) << WriteRecord::PartOfWrite;
        QTest::newRow("stopped after two blocks, nothing reserved")
            << copy << longer << stopped(copy, longer, 2 * block, false) << WriteRecord::PartOfWrite;
        // 16384 bytes are past the copy's 12388, so the file is all new bytes and none of the
        // copy's are left; only its end before 20490 shows the stop.
        QTest::newRow("stopped past the copy's end, nothing reserved")
            << copy << longer << stopped(copy, longer, 4 * block, false) << WriteRecord::PartOfWrite;
        // The file is the copy followed by 8102 zeros up to the reserved 20490 bytes, so it must
        // not pass for the plain copy.
        QTest::newRow("stopped before its first block")
            << copy << longer << stopped(copy, longer, 0, true) << WriteRecord::PartOfWrite;
        // All 8242 bytes are written, but the file still has the copy's 12388, with the copy's
        // bytes at its end.
        QTest::newRow("written whole, not yet cut to its size")
            << copy << shorter << stopped(copy, shorter, shorter.size(), true) << WriteRecord::PartOfWrite;
        // The copy's bytes after the write's end lie in the write's last block: only the sizes tell.
        const QByteArray copyInLastBlock = filled('c', 2 * block + 100);
        QTest::newRow("written whole, not yet cut, within its last block")
            << copyInLastBlock << shorter << stopped(copyInLastBlock, shorter, shorter.size(), true)
            << WriteRecord::PartOfWrite;

        QByteArray changedAfter = stopped(copy, longer, 2 * block, true);
        // Byte 12293 is past the written 8192 and still inside the copy, where a stopped write
        // would have left a 'c'.
        changedAfter[3 * block + 5] = 'x';
        QTest::newRow("a byte changed after the write's part") << copy << longer << changedAfter << WriteRecord::Other;
        QByteArray changedWithin = longer;
        changedWithin[block + 5] = 'x';
        QTest::newRow("a byte of the whole write changed") << copy << longer << changedWithin << WriteRecord::Other;
        QByteArray changedTail = stopped(copy, shorter, shorter.size(), true);
        changedTail[shorter.size() + 3] = 'x';
        QTest::newRow("a byte changed past the end of a whole write")
            << copy << shorter << changedTail << WriteRecord::Other;
        QTest::newRow("larger than the copy and the write")
            << copy << shorter << filled('c', 4 * block) << WriteRecord::Other;
        // 24576 bytes are more than the 20490 the write would have reserved, so the zeros cannot
        // come from it.
        QTest::newRow("the copy's bytes, zeros past the reserved size")
            << copy << longer << copy.leftJustified(6 * block, '\0') << WriteRecord::Other;
        QTest::newRow("no record, the copy's bytes") << copy << QByteArray() << copy << WriteRecord::CopyBytes;
        QTest::newRow("no record, the write's bytes") << copy << QByteArray() << longer << WriteRecord::Other;
        QTest::newRow("an empty write") << copy << QByteArray("") << QByteArray("") << WriteRecord::WholeWrite;
    }

    void match()
    {
        QFETCH(QByteArray, copy);
        QFETCH(QByteArray, write);
        QFETCH(QByteArray, file);
        QFETCH(WriteRecord::Match, match);
        // Asks isNull() and not isEmpty(), because a write of no bytes still has a record.
        const WriteRecord record
            = write.isNull() ? WriteRecord() : WriteRecord::ofBytes(write.constData(), write.size());
        QCOMPARE(matchOf(copy, record, file), match);
        // The record of the same bytes read from a file, and the record as stored and read back.
        if (!write.isNull()) {
            const int source = ::open(QFile::encodeName(folder->write("write", write)).constData(), O_RDONLY);
            const WriteRecord fromFile = WriteRecord::ofFile(source, write.size());
            ::close(source);
            QCOMPARE(matchOf(copy, fromFile, file), match);
            // Both calls get the same name for the copy; storedForm() shows that a different one
            // makes the record count as none.
            QCOMPARE(matchOf(copy, WriteRecord::fromBytes(record.toBytes("8:1"), "8:1"), file), match);
        }
    }

    void storedForm_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("read");
        WriteRecord record = WriteRecord::ofBytes("new bytes", 9);
        // The origin is set before toBytes(), so it travels in the stored form and storedForm()
        // can look for it.
        record.origin = "8:12:3.4";
        const QByteArray whole = record.toBytes("8:1");
        QTest::newRow("whole") << whole << true;
        QTest::newRow("cut short") << whole.left(whole.size() - 1) << false;
        QTest::newRow("without its end mark") << whole.left(whole.size() - 4) << false;
        QTest::newRow("empty") << QByteArray() << false;
        // This form is complete, but storedForm() reads it with "8:1", so the name alone must get
        // it refused.
        QTest::newRow("made for another copy") << record.toBytes("8:2") << false;
    }

    // A record that is not whole, or was made for another copy, counts as none.
    void storedForm()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, read);
        const WriteRecord record = WriteRecord::fromBytes(stored, "8:1");
        QCOMPARE(record.hasWrite(), read);
        QCOMPARE(record.origin, read ? QByteArray("8:12:3.4") : QByteArray());
        const QByteArray copy("old bytes");
        // Copy and file are both nine bytes long, so the size does not tell them apart. Without
        // its write the record can compare the file with the copy alone, and the answer is Other.
        QCOMPARE(matchOf(copy, record, "new bytes"), read ? WriteRecord::WholeWrite : WriteRecord::Other);
    }
};

QTEST_GUILESS_MAIN(TestWriteRecord)

#include "tst_writerecord.moc"
