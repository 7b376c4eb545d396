/*
 * Checks which ids an IdList holds after reading a text such as "3 10:20:5", and what setText()
 * and parse() return. The table-driven tests come in pairs: Qt Test runs the _data method first,
 * then calls its partner once per row, fetching the columns by name and type. The last test covers
 * calls that follow one another on the same list.
 */
#include "core/regex/idlist.h"

#include <QtTest>

#include <climits>

class TestIdList : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<int>>("members");
        QTest::addColumn<QList<int>>("nonMembers");
        // Expected size of the list's ranges member. contains() answers alike for an id held
        // singly and one inside a stored range, so only this count tells the two apart.
        QTest::addColumn<int>("storedRanges");

        QTest::newRow("blanks and commas") << "1 5,7" << true << QList<int> {1, 5, 7} << QList<int> {2, 6} << 0;
        // Items that are no whole number are passed over without failing the parse, and 2.5 is not
        // cut down to 2.
        QTest::newRow("empty items and words skipped")
            << " 3,,x 2.5 4 " << true << QList<int> {3, 4} << QList<int> {2} << 0;
        QTest::newRow("tab does not separate") << "1\t2 3" << true << QList<int> {3} << QList<int> {1, 2} << 0;
        QTest::newRow("stepped") << "10:20:5" << true << QList<int> {10, 15, 20} << QList<int> {11, 25, 5} << 0;
        // Pins the limit between the two forms: 101 - 1 = 100 leaves no stored range, while 102 -
        // 1 = 101 in the next row leaves one.
        QTest::newRow("difference 100 expanded") << "1:101" << true << QList<int> {1, 50, 101} << QList<int> {102} << 0;
        QTest::newRow("difference 101 stored") << "1:102" << true << QList<int> {1, 102} << QList<int> {0, 103} << 1;
        QTest::newRow("step 1 explicit stored") << "1:1000:1" << true << QList<int> {1, 1000} << QList<int> {1001} << 1;
        QTest::newRow("step 2 long") << "1:1000:2" << true << QList<int> {1, 3, 999} << QList<int> {2, 1000, 1001} << 0;
        QTest::newRow("reversed adds nothing") << "5:1" << true << QList<int> {} << QList<int> {1, 3, 5} << 0;
        // A malformed range ends the parse with false: the 4 before it stays in the list, the 6
        // after it is not reached.
        QTest::newRow("malformed last") << "4 1:x 6" << false << QList<int> {4} << QList<int> {1, 6} << 0;
        QTest::newRow("zero step") << "1:10:0" << false << QList<int> {} << QList<int> {1} << 0;
        QTest::newRow("bad step") << "1:10:a" << false << QList<int> {} << QList<int> {1} << 0;
        QTest::newRow("negative step") << "20:10:-2" << true << QList<int> {10, 12, 20} << QList<int> {11, 21, 8} << 0;
        QTest::newRow("parts after step ignored") << "1:5:2:9" << true << QList<int> {1, 3, 5} << QList<int> {2} << 0;
        QTest::newRow("upper int limit") << "2147483640:2147483647" << true << QList<int> {2147483640, INT_MAX}
                                         << QList<int> {2147483639} << 0;
        QTest::newRow("whole int range") << "-2147483648:2147483647" << true << QList<int> {INT_MIN, 0, INT_MAX}
                                         << QList<int> {} << 1;
        // 2147483600 + 6 * 7 = 2147483642 is the last member; one more step would pass INT_MAX and
        // must not wrap round.
        QTest::newRow("stepped to int limit")
            << "2147483600:2147483647:7" << true << QList<int> {2147483600, 2147483642} << QList<int> {INT_MAX} << 0;
        // The step's size, 2147483648, does not fit in an int. Members count up from the lower
        // end: INT_MIN, then 0, and the next would be beyond INT_MAX.
        QTest::newRow("INT_MIN step") << "2147483647:-2147483648:-2147483648" << true << QList<int> {INT_MIN, 0}
                                      << QList<int> {INT_MAX, 1} << 0;
        QTest::newRow("step INT_MAX over whole range")
            << "-2147483648:2147483647:2147483647" << true << QList<int> {INT_MIN, -1, 2147483646}
            << QList<int> {INT_MAX, 0} << 0;
        // A billion odd ids with no stored range, so the ranges member is not what holds them.
        QTest::newRow("huge stepped") << "1:2000000000:2" << true << QList<int> {1, 1999999999}
                                      << QList<int> {2, 2000000000, 2000000001} << 0;
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QList<int>, members);
        QFETCH(QList<int>, nonMembers);
        QFETCH(int, storedRanges);

        IdList list;
        QCOMPARE(list.setText(text), ok);
        for (int id : members)
            QVERIFY2(list.contains(id), qPrintable(QString::number(id)));
        for (int id : nonMembers)
            QVERIFY2(!list.contains(id), qPrintable(QString::number(id)));
        QCOMPARE(list.ranges.size(), storedRanges);
    }

    void toList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("ids");

        QTest::newRow("joined once, sorted") << "7 3:5 4 10:16:3" << QList<int> {3, 4, 5, 7, 10, 13, 16};
        // 102 lies in the stored range and is also given singly, yet must be listed once.
        QTest::newRow("stored range expanded") << "1:102 102" << [] {
            QList<int> ids;
            for (int id = 1; id <= 102; ++id)
                ids.append(id);
            return ids;
        }();
        QTest::newRow("int limit") << "2147483640:2147483647"
                                   << QList<int> {2147483640, 2147483641, 2147483642, 2147483643,
                                                  2147483644, 2147483645, 2147483646, 2147483647};
    }

    void toList()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, ids);
        QCOMPARE(IdList(text).toList(true), ids);
    }

    void parseAddsAndSetTextClears()
    {
        // 2:300 spans more than 100, so the list holds a single id and a stored range, and
        // setText() must clear both.
        IdList list(QStringLiteral("1"));
        QVERIFY(list.parse(QStringLiteral("2:300")));
        QVERIFY(list.contains(1) && list.contains(300));
        QVERIFY(list.setText(QStringLiteral("5")));
        QVERIFY(!list.contains(1) && !list.contains(300) && list.contains(5));

        // The assigned temporary is gone by the next line, so the copy must stand by itself. 997
        // is 1 + 332 * 3.
        IdList copy;
        copy = IdList(QStringLiteral("1:1000:3"));
        QVERIFY(copy.contains(997) && !copy.contains(998));
    }
};

QTEST_GUILESS_MAIN(TestIdList)
#include "tst_idlist.moc"
