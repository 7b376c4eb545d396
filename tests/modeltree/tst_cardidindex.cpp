#include "modeltree/cardidindex.h"

#include <QMultiHash>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

// The ID index against a QMultiHash filled one record at a time in row order, whose cards of one
// ID come back the one inserted last first.
class TestCardIdIndex : public QObject
{
    Q_OBJECT

private slots:
    void againstHash_data()
    {
        QTest::addColumn<QVector<int>>("ids"); // by row
        QTest::addColumn<QVector<int>>("runs"); // the first row of each file's run of rows
        QTest::newRow("one ID") << QVector<int> {7} << QVector<int> {0};
        QTest::newRow("ascending, two files") << QVector<int> {1, 2, 3, 4, 5, 6} << QVector<int> {0, 4};
        QTest::newRow("the same IDs in three files") << QVector<int> {5, 3, 5, 3, 5, 9, 3} << QVector<int> {0, 2, 5};
        QTest::newRow("all equal") << QVector<int> {4, 4, 4, 4} << QVector<int> {0, 1};
        QTest::newRow("negative and zero")
            << QVector<int> {0, -5, 3, -2147483647 - 1, 0, 2147483647} << QVector<int> {0, 3};
        QTest::newRow("far apart: buckets of one")
            << QVector<int> {1000000000, 1, 500000, 2, 1000000000, 999999999} << QVector<int> {0, 4};
        QVector<int> many;
        for (int row = 0; row < 300000; ++row)
            many << int(qint64(row) * 7919 % 100003) - 50000; // every ID about three times, in no order
        QTest::newRow("300,000 rows, several jobs") << many << QVector<int> {0, 100000, 100001, 250000};
        QVector<int> files;
        for (int first = 0; first < 3000; first += 10)
            files << first;
        QTest::newRow("300 files") << many.mid(0, 3000) << files;
    }

    void againstHash()
    {
        QFETCH(QVector<int>, ids);
        QFETCH(QVector<int>, runs);
        // Each file's run made from its rows; the files' records lie end to end.
        QVector<DFileCard> records(ids.size());
        std::vector<std::unique_ptr<CardIdIndex::FileRun>> fileRuns;
        QVector<CardIdIndex::File> files;
        for (int file = 0; file < runs.size(); ++file) {
            const int first = runs.at(file);
            const int end = file + 1 < runs.size() ? runs.at(file + 1) : ids.size();
            fileRuns.push_back(std::make_unique<CardIdIndex::FileRun>(
                [&ids, first](int row) { return ids.at(first + row); }, end - first));
            files.append({fileRuns.back().get(), first, records.constData() + first});
        }
        QMultiHash<int, const DFileCard *> expected;
        for (int row = 0; row < ids.size(); ++row)
            expected.insert(ids.at(row), &records.at(row));

        CardIdIndex index;
        index.build(files);
        QCOMPARE(index.size(), ids.size());
        QVector<int> distinct = ids;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        // Iterated: the IDs ascending, each ID's records together, the one of the last row first.
        auto it = index.cbegin();
        for (const int id : qAsConst(distinct)) {
            QCOMPARE(index.values(id), expected.values(id));
            QCOMPARE(index.constFind(id), it);
            for (const DFileCard *card : expected.values(id)) {
                QVERIFY(it != index.cend());
                QCOMPARE(it.key(), id);
                QCOMPARE(it.value(), card);
                ++it;
            }
        }
        QVERIFY(it == index.cend());
        // IDs below, above and between the ones there.
        for (const qint64 missing : {qint64(distinct.first()) - 1, qint64(distinct.last()) + 1}) {
            if (missing >= std::numeric_limits<int>::min() && missing <= std::numeric_limits<int>::max())
                QVERIFY(index.constFind(int(missing)) == index.cend());
        }
        for (int i = 0; i + 1 < distinct.size(); ++i) {
            if (qint64(distinct.at(i + 1)) - distinct.at(i) > 1)
                QVERIFY(index.constFind(distinct.at(i) + 1) == index.cend());
        }
    }

    void empty()
    {
        const CardIdIndex::FileRun none([](int) { return 0; }, 0);
        CardIdIndex index;
        index.build({{&none, 0, nullptr}});
        QVERIFY(index.isEmpty());
        QVERIFY(index.cbegin() == index.cend());
        QVERIFY(index.constFind(0) == index.cend());
        QVERIFY(index.values(0).isEmpty());
    }
};

QTEST_MAIN(TestCardIdIndex)
#include "tst_cardidindex.moc"
