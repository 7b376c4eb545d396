/*
 * Runs two functions over one table of texts: one finds the number and length of the longest line,
 * the other tells whether a line is longer than a limit. Each row checks both on the same input.
 */
#include "core/text/longestline.h"

#include <QtTest>

// The longest line of a text, and the test of a limit that looks at one stretch per limit.
class TestLongestLine : public QObject
{
    Q_OBJECT

private slots:
    void longestAndLimit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("exceeds");

        const QString ten(10, QLatin1Char('x'));
        QTest::newRow("empty") << QString() << 0 << 1 << 0 << false;
        QTest::newRow("line feeds alone") << QString("\n\n") << 0 << 1 << 0 << false;
        QTest::newRow("one unended line at the limit") << ten << 10 << 1 << 10 << false;
        QTest::newRow("one unended line over it") << ten + "y" << 10 << 1 << 11 << true;
        QTest::newRow("the line feed is not counted") << ten + "\n" << 10 << 1 << 10 << false;
        QTest::newRow("longest in the middle") << "ab\n" + ten + "y\nabc\n" << 10 << 2 << 11 << true;
        QTest::newRow("the first of equals") << "ab\nabc\nxyz\n" << 2 << 2 << 3 << true;
        QTest::newRow("unended last line over it") << "a\nb\n" + ten + ten << 19 << 3 << 20 << true;
        // The text has 160 characters against a limit of 5, but no line has more than 3.
        QTest::newRow("short lines past the limit") << QString("abc\n").repeated(40) << 5 << 1 << 3 << false;
        // Each window of limit + 1 characters holds a line feed only near its start.
        QTest::newRow("lines at the limit around one over it")
            << QString(ten + "\n").repeated(5) + ten + "y\n" + QString(ten + "\n").repeated(5) << 10 << 6 << 11 << true;
        QTest::newRow("lines at the limit back to back") << QString(ten + "\n").repeated(30) << 10 << 1 << 10 << false;
        // Three pairs of letters and two carriage returns make one line of 8 characters.
        QTest::newRow("carriage returns are characters") << QString("ab\rcd\ref") << 7 << 1 << 8 << true;
    }

    void longestAndLimit()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(int, number);
        QFETCH(int, length);
        QFETCH(bool, exceeds);

        const LongestLine longest = LongestLine::of(text);
        // QCOMPARE needs the same type on both sides, hence the conversion.
        QCOMPARE(longest.number, qsizetype(number));
        QCOMPARE(longest.length, qsizetype(length));
        QCOMPARE(LongestLine::exceeds(text, limit), exceeds);
    }
};

QTEST_APPLESS_MAIN(TestLongestLine)
#include "tst_longestline.moc"
