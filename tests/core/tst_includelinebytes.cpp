/*
 * Checks that scanning a file's raw bytes for an include line gives the same answer as decoding
 * the file and searching its text. Each row gives bytes, a codec number, whether a leading mark is
 * heeded, and the expected answer. That answer is held against the decoded text, then against a
 * file with those bytes, and for short unmarked rows against the bytes fed piece by piece.
 */
#include "core/file/fileencoding.h"
#include "core/file/includelinebytes.h"
#include "tests/support/scratchfolder.h"

#include <QRegularExpression>
#include <QtTest>

// Lets the enum be a test column: addColumn and QFETCH need a type known to QMetaType.
Q_DECLARE_METATYPE(IncludeLineBytes::Answer)

// A file's bytes tell what its text, read in text mode, tells: whether a line begins with INCLUDE
// or $INCLUDE.
class TestIncludeLineBytes : public QObject
{
    Q_OBJECT

    static bool textHasIncludeLine(const QByteArray &bytes, int mib, bool detectMark)
    {
        // With the multiline option ^ also matches after a line feed. Nothing is asked of what
        // follows the keyword, so a line beginning INCLUDED would count too.
        static const QRegularExpression line(QStringLiteral("^(\\$?)INCLUDE"),
                                             QRegularExpression::CaseInsensitiveOption
                                                 | QRegularExpression::MultilineOption);
        QString text = FileEncoding::decode(bytes, mib, detectMark).text;
        // Every CR goes, not just those before a line feed, so "A\rINCLUDE" becomes "AINCLUDE" and
        // does not match.
        return line.match(text.remove(QLatin1Char('\r'))).hasMatch();
    }

private slots:
    void sameAsTheText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("mib");
        QTest::addColumn<bool>("detectMark");
        QTest::addColumn<IncludeLineBytes::Answer>("answer");

        const int utf8 = 106;
        const int latin1 = 4;
        const QByteArray mark("\xef\xbb\xbf");
        const auto present = IncludeLineBytes::Present;
        const auto absent = IncludeLineBytes::Absent;
        QTest::newRow("statement") << QByteArray("GRID\nINCLUDE 'a.dat'\n") << utf8 << true << present;
        QTest::newRow("first line, lower case") << QByteArray("include 'a'") << utf8 << true << present;
        QTest::newRow("commented out, mixed case") << QByteArray("A\n$InClUdE 'a'\n") << utf8 << true << present;
        QTest::newRow("keyword alone, unended") << QByteArray("A\nINCLUDE") << utf8 << true << present;
        QTest::newRow("keyword cut at the end") << QByteArray("A\nINCLUD") << utf8 << true << absent;
        QTest::newRow("blank before it") << QByteArray("A\n INCLUDE 'a'\n") << utf8 << true << absent;
        QTest::newRow("two dollars") << QByteArray("$$INCLUDE 'a'\n") << utf8 << true << absent;
        QTest::newRow("dollar inside") << QByteArray("I$NCLUDE 'a'\n") << utf8 << true << absent;
        QTest::newRow("later in a line") << QByteArray("A INCLUDE 'a'\nB\n") << utf8 << true << absent;
        QTest::newRow("CR LF lines") << QByteArray("A\r\nINCLUDE 'a'\r\n") << utf8 << true << present;
        // Without its CRs the second line reads $INCLUDE, so a CR within the keyword must not
        // break the match.
        QTest::newRow("CR before the keyword") << QByteArray("A\n\r$\rINC\rLUDE") << utf8 << true << present;
        QTest::newRow("CR alone is no line end") << QByteArray("A\rINCLUDE 'a'\n") << utf8 << true << absent;
        QTest::newRow("non-ASCII line before") << QByteArray("\xc3\xa9\nINCLUDE") << utf8 << true << present;
        QTest::newRow("non-ASCII first") << QByteArray("\xc3\xa9INCLUDE") << utf8 << true << absent;
        // The first two bytes of a three-byte UTF-8 sequence are followed by a line feed, which
        // must still end the line rather than be taken as part of the character.
        QTest::newRow("sequence cut by a line feed") << QByteArray("\xe2\x82\nINCLUDE") << utf8 << true << present;
        QTest::newRow("UTF-8 mark") << mark + "INCLUDE 'a'" << utf8 << true << present;
        // A heeded mark wins over the codec number given. In the next row it is not heeded, so its
        // three bytes are Latin-1 letters standing before the keyword.
        QTest::newRow("UTF-8 mark, Latin-1 detected") << mark + "INCLUDE 'a'" << latin1 << true << present;
        QTest::newRow("UTF-8 mark, read as Latin-1") << mark + "INCLUDE 'a'" << latin1 << false << absent;
        QTest::newRow("Latin-1 letters") << QByteArray("\xc9\nINCLUDE\n\xc9INCLUDE") << latin1 << true << present;
        QTest::newRow("Latin-1, none") << QByteArray("\xc9INCLUDE\n") << latin1 << true << absent;
        QTest::newRow("nothing") << QByteArray("GRID,1\n") << utf8 << true << absent;
        QTest::newRow("empty") << QByteArray() << utf8 << true << absent;
        // The line feed begins the second piece of a read: the mark is left out of the first only.
        QTest::newRow("mark, then a line at the second piece")
            << mark + QByteArray((1 << 16) - 3, 'x') + "\nINCLUDE 'a'" << utf8 << true << present;
        QTest::newRow("keyword over two pieces")
            << QByteArray((1 << 16) - 3, 'x') + "\nINCLUDE 'a'" << utf8 << true << present;
        // The length is passed because the bytes contain a zero, at which QByteArray would
        // otherwise end the literal.
        QTest::newRow("UTF-16 mark") << QByteArray("\xff\xfeI\0", 4) << utf8 << true << IncludeLineBytes::Unknown;
        QTest::newRow("UTF-16") << QByteArray("\0I", 2) << 1015 << false << IncludeLineBytes::Unknown;
        QTest::newRow("another byte codec") << QByteArray("INCLUDE") << 17 << true << IncludeLineBytes::Unknown;
    }

    void sameAsTheText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, mib);
        QFETCH(bool, detectMark);
        QFETCH(IncludeLineBytes::Answer, answer);

        // Checks the row itself first, so that a wrong expectation shows up apart from a wrong
        // scan. Unknown says nothing about the text, so there is nothing to compare.
        if (answer != IncludeLineBytes::Unknown)
            QCOMPARE(textHasIncludeLine(bytes, mib, detectMark), answer == IncludeLineBytes::Present);
        ScratchFolder folder;
        QCOMPARE(IncludeLineBytes::ofFile(folder.write("f.dat", bytes), mib, detectMark), answer);

        // The same in pieces of any size, where no mark leads.
        if (answer == IncludeLineBytes::Unknown || FileEncoding::markedMib(bytes) || bytes.size() > 64)
            return;
        // Cuts the bytes at every piece size from 1 to the whole, the last piece being shorter
        // where needed: 11 bytes at size 4 go in as 4, 4 and 3. The scanner carries its state from
        // one feed() to the next, so each size starts with a new one. Every size passes over all
        // the bytes, which for a 65545-byte row would be over four billion, hence the limit of 64
        // above. Empty bytes skip the loop.
        for (int size = 1; size <= bytes.size(); ++size) {
            IncludeLineBytes lines;
            for (int at = 0; at < bytes.size(); at += size)
                lines.feed(bytes.constData() + at, qMin(size, bytes.size() - at));
            QCOMPARE(lines.found(), answer == IncludeLineBytes::Present);
        }
    }

    void unreadableFile()
    {
        // A missing file and a folder's path must both give Unknown, not Absent, so that a failed
        // read is not mistaken for a file without include lines.
        ScratchFolder folder;
        QCOMPARE(IncludeLineBytes::ofFile(folder.filePath("missing.dat"), 106, true), IncludeLineBytes::Unknown);
        QCOMPARE(IncludeLineBytes::ofFile(folder.path(), 106, true), IncludeLineBytes::Unknown);
    }
};

QTEST_GUILESS_MAIN(TestIncludeLineBytes)
#include "tst_includelinebytes.moc"
