/*
 * Checks that a FieldMap holds its int keys in ascending order, stays independent of its copies
 * and gives its storage back. The table-driven test turns each finished map into a list of pairs,
 * so that one comparison covers order and contents, and then tries the lookups key by key. The
 * arena test follows a static byte count from before the first map to after the last release. The
 * final test loads the card library before it parses two records, then reads them once their index
 * is dropped.
 */
#include "core/card/cardlibrary.h"
#include "core/card/dfilecard.h"
#include "core/card/fieldmap.h"
#include "core/card/fieldmaparena.h"
#include "shippedlibrary.h"

#include <QtConcurrent>
#include <QtTest>

namespace {

using Entries = QVector<QPair<int, QString>>;

// Collects the pairs in iteration order without sorting them, so a comparison with a literal list
// fails for a wrong order as well as for a wrong value.
Entries entriesOf(const FieldMap<QString> &map)
{
    Entries entries;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        entries.append({it.key(), it.value()});
    return entries;
}

} // namespace

class TestFieldMap : public QObject
{
    Q_OBJECT

private slots:
    // Where the map differs from QMap: its storage. Each row inserts (key, value) pairs in order.
    void inserts_data()
    {
        QTest::addColumn<Entries>("inserted");
        QTest::addColumn<Entries>("expected");

        QTest::newRow("empty") << Entries() << Entries();
        QTest::newRow("out of order") << Entries {{12, "c"}, {2, "a"}, {5, "b"}, {30, "d"}}
                                      << Entries {{2, "a"}, {5, "b"}, {12, "c"}, {30, "d"}};
        QTest::newRow("existing key replaced")
            << Entries {{2, "a"}, {3, "b"}, {2, "z"}} << Entries {{2, "z"}, {3, "b"}};
        // Each key is lower than those already in the map, so every insert lands at the front:
        // 100, then 99, down to 1.
        QTest::newRow("many, descending") <<
            [] {
                Entries entries;
                for (int key = 100; key > 0; --key)
                    entries.append({key, QString::number(key)});
                return entries;
            }()
                                          << [] {
                                                 Entries entries;
                                                 for (int key = 1; key <= 100; ++key)
                                                     entries.append({key, QString::number(key)});
                                                 return entries;
                                             }();
    }

    void inserts()
    {
        QFETCH(Entries, inserted);
        QFETCH(Entries, expected);
        FieldMap<QString> map;
        for (const auto &entry : inserted)
            map.insert(entry.first, entry.second);
        QCOMPARE(entriesOf(map), expected);
        QCOMPARE(map.size(), expected.size());
        QCOMPARE(map.isEmpty(), expected.isEmpty());
        QList<int> keys;
        for (const auto &entry : expected) {
            keys.append(entry.first);
            QVERIFY(map.contains(entry.first));
            QCOMPARE(map.value(entry.first), entry.second);
            QCOMPARE(map.constFind(entry.first).value(), entry.second);
            // upperBound gives the first key greater than its argument, so one less than a present
            // key leads to that key: with 2, 5, 12 and 30, upperBound(4) stands at 5.
            QCOMPARE(map.upperBound(entry.first - 1).key(), entry.first);
        }
        QCOMPARE(map.keys(), keys);
        QVERIFY(!map.contains(-1));
        QCOMPARE(map.value(-1), QString());
        QCOMPARE(map.value(-1, "none"), QString("none"));
        QVERIFY(map.constFind(-1) == map.constEnd());
        if (expected.isEmpty()) {
            QVERIFY(map.constBegin() == map.constEnd());
            QVERIFY(map.upperBound(0) == map.constEnd());
        } else {
            QCOMPARE(map.lastKey(), expected.last().first);
            QVERIFY(map.upperBound(map.lastKey()) == map.constEnd());
        }
        // Equality must depend on the contents and not on how they came in: the replaced-key row
        // inserts 2, 3, 2 above and only 3, 2 here.
        FieldMap<QString> built;
        for (auto it = expected.crbegin(); it != expected.crend(); ++it)
            built.insert(it->first, it->second);
        QVERIFY(built == map);
    }

    // Copies share one block until one of them is written.
    void copies()
    {
        FieldMap<QString> original {{2, "a"}, {4, "b"}};
        FieldMap<QString> copy = original;
        QVERIFY(copy == original);
        copy.insert(4, "changed");
        copy.insert(3, "new");
        QCOMPARE(entriesOf(original), (Entries {{2, "a"}, {4, "b"}}));
        QCOMPARE(entriesOf(copy), (Entries {{2, "a"}, {3, "new"}, {4, "changed"}}));
        QVERIFY(copy != original);
        FieldMap<QString> cleared = original;
        cleared.clear();
        QVERIFY(cleared.isEmpty());
        QCOMPARE(original.size(), 2);
        // A value of the map itself inserted under another key.
        original.insert(9, original.value(2));
        QCOMPARE(original.value(9), QString("a"));
    }

    // Maps made while an arena is in scope are cut from its slabs; they outlive the arena, a copy
    // keeps its block, and a slab goes back when its last map is released, on any thread. A map
    // too large for a slab comes from the heap.
    void arenaSlabs()
    {
        const qint64 before = FieldMapArena::bytesHeld();
        // Declared outside the block below, so that both outlive the arena and its scope.
        QVector<FieldMap<QString>> maps;
        FieldMap<QString> large;
        {
            FieldMapArena arena(1 << 20);
            FieldMapArena::Scope scope(&arena);
            for (int i = 0; i < 30000; ++i)
                maps.append(FieldMap<QString> {{2, QString::number(i)}, {5, QStringLiteral("x")}});
            for (int key = 0; key < 50000; ++key)
                large.insert(key, QString());
        }
        // The arena has been destroyed here, and the maps alone keep its slabs counted.
        QVERIFY(FieldMapArena::bytesHeld() > before);
        // Taken before the clear, this copy shares the last map's block, so the slab of that block
        // must stay when the other maps go.
        FieldMap<QString> kept = maps.last();
        // The lambda holds maps by reference and the next check needs the finished release, so the
        // test waits for the pool thread.
        QtConcurrent::run([&maps] { maps.clear(); }).waitForFinished();
        QVERIFY(FieldMapArena::bytesHeld() > before);
        QCOMPARE(entriesOf(kept), (Entries {{2, "29999"}, {5, "x"}}));
        QCOMPARE(large.size(), 50000);
        kept.clear();
        large.clear();
        QCOMPARE(FieldMapArena::bytesHeld(), before);

        // Outside a scope: the heap.
        const FieldMap<QString> heap {{1, "a"}};
        QCOMPARE(FieldMapArena::bytesHeld(), before);
    }

    // A record copied out of an index keeps its values after the index is gone.
    void recordOutlivesIndex()
    {
        selectShippedLibrary();
        QVERIFY(CardLibrary::load());
        QSharedPointer<QVector<DFileCard>> index
            = DFileCard::index("GRID    7       0       1.5     2.5     3.5\nPARAM   POST    -1\n", nullptr);
        QCOMPARE(index->size(), 2);
        const DFileCard grid = index->at(0);
        const DFileCard param = index->at(1);
        index.reset();
        // Fields are eight columns wide and the card name is field 1, so 7 has key 2, and 2.5, the
        // fifth field, has key 5.
        QCOMPARE(grid.card.values.keys(), (QList<int> {2, 3, 4, 5, 6}));
        QCOMPARE(grid.card.values.value(5).toFloat(), 2.5f);
        QCOMPARE(param.card.values.value(2).toChar(), QString("POST"));
    }
};

QTEST_GUILESS_MAIN(TestFieldMap)
#include "tst_fieldmap.moc"
