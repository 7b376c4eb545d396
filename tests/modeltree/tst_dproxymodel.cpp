/*
 * Exercises a filtering and sorting proxy over a table of cards loaded from small decks written to
 * scratch folders. One shared table serves most tests and is reloaded before each of them, so a
 * test may leave filters or sorting behind. Data-driven tests turn short step strings into calls
 * on the proxy and compare the rows shown with fixed lists. The broadest test replays such steps
 * and then compares the proxy with QSortFilterProxyModel over the same source, using an
 * independent statement of the filter rules. It also follows persistent indexes and an expanded
 * view row through every step.
 */
#include "cardtablefixture.h"

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "modeltree/dmodel.h"
#include "modeltree/dproxymodel.h"

#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QtTest>

#include <functional>

// One filter step: a pattern ("column|text") or a value list ("column=a;b", "column=" for the
// empty list, "column=;" for the list of one empty entry).
using Steps = QStringList;

// The plain reference: QSortFilterProxyModel's own map, sort and filter over the card table.
class ReferenceProxy : public QSortFilterProxyModel
{
public:
    // Must be set before the proxy is asked for rows, because calling an empty std::function
    // throws.
    std::function<bool(int row)> accepts;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        // Only top-level rows are put to accepts; rows below a card are shown whenever the card
        // is, whatever their own texts are.
        return parent.isValid() || accepts(row);
    }
};

// QtTest runs initTestCase once and init before each test function, and again before each data row
// of it. The shared table is therefore parsed anew for every row of a _data table.
class TestDProxyModel : public QObject
{
    Q_OBJECT

    ScratchFolder libraryFolder;
    ScratchFolder dir;
    // Held from initTestCase to cleanupTestCase, since model and proxy are raw pointers reached
    // through this file's tree.
    QSharedPointer<DFile> root;
    DModel *model = nullptr;
    DProxyModel *proxy = nullptr;

    // Performs one step on the proxy. The column is a single digit and the separator is the second
    // character, so "1|100:200" becomes setFilterPattern(1, "100:200"). Any separator other than
    // '|' is taken as a value list.
    static void apply(DProxyModel *proxy, const QString &step)
    {
        const int column = step.left(1).toInt();
        if (step.at(1) == QLatin1Char('|')) {
            proxy->setFilterPattern(column, step.mid(2));
            return;
        }
        const QString list = step.mid(2);
        // An empty text is handled apart because split() would turn it into a list holding one
        // empty string. That list lets everything through, while the empty list lets nothing
        // through.
        proxy->setFilterList(column, list.isEmpty() ? QStringList() : list.split(QLatin1Char(';')));
    }

    // Whether a top-level row of the card table passes the filter steps, as the filters are
    // described: wildcard patterns over the text (ID ranges first:last), value lists of texts.
    static bool passes(const DModel *model, int row, const Steps &steps)
    {
        // Keeps just the latest filter of each column, as a new pattern or list replaces the
        // previous one there: after "2=Node" and "2=Node;Element" only the second counts. Sort and
        // fetch steps are skipped since they hide no row. The stored text keeps its separator,
        // which tells lists from patterns below.
        QMap<int, QString> last;
        for (const QString &step : steps) {
            if (!step.startsWith(QLatin1Char('s')) && !step.startsWith(QLatin1Char('x')))
                last[step.left(1).toInt()] = step.mid(1);
        }
        // Filters of different columns are combined with "and": the first one that fails rejects
        // the row.
        for (auto it = last.cbegin(); it != last.cend(); ++it) {
            const QString text = model->index(row, it.key()).data().toString();
            const QString filter = it.value().mid(1);
            if (it.value().startsWith(QLatin1Char('='))) {
                const QStringList values = filter.isEmpty() ? QStringList() : filter.split(QLatin1Char(';'));
                // A list whose first entry is empty means no filter. The isEmpty() check is needed
                // because value(0) also returns an empty string for an empty list, which has to
                // reject every row.
                if (!(values.value(0) == QString() && !values.isEmpty()) && !values.contains(text))
                    return false;
            } else if (it.key() == DModel::IdColumn && filter.contains(QLatin1Char(':'))) {
                // Both ends of the range are included and compared as numbers: with "5:20", 5 and
                // 20 pass and 100 does not. Comma lists of IDs have no branch here, so steps
                // checked through this function have to use ranges or wildcards.
                const int id = text.toInt();
                if (id < filter.section(QLatin1Char(':'), 0, 0).toInt()
                    || id > filter.section(QLatin1Char(':'), 1).toInt())
                    return false;
            } else if (!filter.isEmpty() && !QRegExp(filter, Qt::CaseInsensitive, QRegExp::Wildcard).exactMatch(text)) {
                // exactMatch tests the whole text, so "7" does not match "17". An empty pattern is
                // no filter and is let through before this test.
                return false;
            }
        }
        return true;
    }

    // "Name:ID:Type" of the rows below parent and of their rows, to depth levels.
    static QStringList tree(QAbstractItemModel *model, const QModelIndex &parent, int levels)
    {
        // Lists rows depth first, each card followed by its own rows. The dashes count the levels
        // still to go, so with levels 2 the top rows start with "--" and the deepest with none; a
        // row at the wrong depth thus shows up as a difference.
        QStringList rows;
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            rows << QString(levels, QLatin1Char('-')) + index.data().toString() + QLatin1Char(':')
                    + index.sibling(row, 1).data().toString() + QLatin1Char(':')
                    + index.sibling(row, 2).data().toString();
            // Rows are fetched before descending, as they may not have been made yet. At level 0
            // nothing is fetched or entered, which bounds the walk even where cards refer to each
            // other.
            if (levels > 0 && model->canFetchMore(index))
                model->fetchMore(index);
            if (levels > 0)
                rows += tree(model, index, levels - 1);
        }
        return rows;
    }

    // Every index of the proxy maps to its source and back, and answers as its source does.
    static void checkMap(DProxyModel *proxy, const QModelIndex &parent, int levels)
    {
        // Visits only rows that exist already and fetches none, so call it after tree() with the
        // same depth. A failed QCOMPARE returns from this call alone; the calls above it carry on
        // with their next rows.
        for (int row = 0; row < proxy->rowCount(parent); ++row) {
            for (int column = 0; column < proxy->columnCount(parent); ++column) {
                const QModelIndex index = proxy->index(row, column, parent);
                const QModelIndex source = proxy->mapToSource(index);
                QCOMPARE(proxy->mapFromSource(source), index);
                QCOMPARE(index.parent(), parent);
                QCOMPARE(index.data(), source.data());
                // Asks for the sibling from column 0 of the same row, so that moving across
                // columns is checked as well as index().
                QCOMPARE(proxy->sibling(row, column, index.sibling(row, 0)), index);
                if (proxy->flags(index) & Qt::ItemNeverHasChildren)
                    QVERIFY(!proxy->hasChildren(index));
                // Compared in column 0 only, where Qt models by convention hang their child rows.
                if (column == 0)
                    QCOMPARE(proxy->hasChildren(index), source.model()->hasChildren(source));
            }
            if (levels > 0)
                checkMap(proxy, proxy->index(row, 0, parent), levels - 1);
        }
    }

private slots:
    void initTestCase()
    {
        // Done before anything is loaded, so that settings stored by an earlier run do not take
        // part.
        QFile::remove(DSettings::settingsFilePath());
        CardTableFixture::loadLibrary(libraryFolder);
        QStringList cards;
        // These 14 GRID cards fill rows 0 to 13 and the six cards below fill rows 14 to 19; tests
        // rely on both the counts and this order. The IDs include numbers that share leading
        // digits, such as 12, 120 and 12345, to tell wildcards from whole matches.
        for (int id : {1, 5, 7, 12, 17, 20, 30, 70, 100, 120, 150, 200, 250, 12345})
            cards << QStringLiteral("GRID,%1").arg(id);
        cards << "CQUAD4,300,1,5,7,12,17"
              << "cquad4,301,1"
              << "CQUAD,302"
              << "CBAR,303,1,5,7"
              << "PSHELL,1"
              << "cord2r,2";
        dir.write("deck.bdf", CardTableFixture::deck(cards));
        root = DFileFactory::getFile(dir.filePath("deck.bdf"));
        model = root->fileTree()->cardModel;
        proxy = root->fileTree()->proxyModel;
        QVERIFY(CardTableFixture::load(model));
        QCOMPARE(model->rowCount(), 20);
    }

    void cleanupTestCase() { root.reset(); }

    void init()
    {
        // Every load drops the filters.
        proxy->sort(-1);
        // The sorting is undone separately above because sortedAfterReset leaves the proxy sorted.
        // The checks that follow make sure each test starts with all 20 rows and no filter, where
        // "no filter" reads back as a list of one empty string.
        QVERIFY(CardTableFixture::load(model));
        QCOMPARE(proxy->rowCount(), 20);
        for (int column = 0; column < 4; ++column) {
            QCOMPARE(proxy->filterPattern(column), QString());
            QCOMPARE(proxy->filterList(column), QStringList {QString()});
        }
    }

    void filters_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QStringList>("rows");
        // In the expected rows, a lone "*" stands for the whole table; any other list is compared
        // row by row as "Name:ID".
        QTest::newRow("ID range") << Steps {"1|100:200"}
                                  << QStringList {"GRID:100", "GRID:120", "GRID:150", "GRID:200"};
        QTest::newRow("ID list, comma and blank") << Steps {"1|5, 7"} << QStringList {"GRID:5", "GRID:7"};
        // If both filters applied at once, no row would be left, as 20 and 30 lie outside 1:10.
        QTest::newRow("second ID list replaces the first")
            << Steps {"1|1:10", "1|20,30"} << QStringList {"GRID:20", "GRID:30"};
        QTest::newRow("ID wildcard") << Steps {"1|12*"} << QStringList {"GRID:12", "GRID:120", "GRID:12345"};
        QTest::newRow("ID whole text") << Steps {"1|7"} << QStringList {"GRID:7"};
        // Without a comma the blank counts as part of the pattern, so it matches no ID; the blank
        // after the comma in "5, 7" does no harm.
        QTest::newRow("ID with a blank at the end") << Steps {"1|7 "} << QStringList {};
        QTest::newRow("name, any case") << Steps {"0|c*"}
                                        << QStringList {"CQUAD4:300", "CQUAD4:301", "CQUAD:0", "CBAR:303", "CORD2R:2"};
        QTest::newRow("name, one character") << Steps {"0|CQUAD?"} << QStringList {"CQUAD4:300", "CQUAD4:301"};
        QTest::newRow("type list") << Steps {"2=Element"} << QStringList {"CQUAD4:300", "CQUAD4:301", "CBAR:303"};
        QTest::newRow("list of the empty entry") << Steps {"2=Element", "2=;"} << QStringList {"*"};
        QTest::newRow("empty list") << Steps {"2="} << QStringList {};
        QTest::newRow("two columns") << Steps {"0|G*", "1|1:10"} << QStringList {"GRID:1", "GRID:5", "GRID:7"};
        QTest::newRow("invalid pattern, inactive") << Steps {"0|[G"} << QStringList {"*"};
        // The same broken pattern that changes nothing on an unfiltered column must leave no row
        // here, where it takes the place of an active list.
        QTest::newRow("invalid pattern, list active") << Steps {"0=GRID", "0|[G"} << QStringList {};
        // The range alone would leave GRID 1, 5 and 7, PSHELL 1 and CORD2R 2; the name pattern
        // then keeps the last of them.
        QTest::newRow("ID list kept, name through its own filter")
            << Steps {"1|1:10", "0|C*"} << QStringList {"CORD2R:2"};
        QTest::newRow("list clears the ID list") << Steps {"1|1:10", "1=;"} << QStringList {"*"};
    }

    void filters()
    {
        QFETCH(Steps, steps);
        QFETCH(QStringList, rows);
        for (const QString &step : steps)
            apply(proxy, step);
        // For "*" only the count is checked, which is enough to show that no filter is left in
        // force.
        if (rows == QStringList {"*"})
            QCOMPARE(proxy->rowCount(), 20); // everything again
        else
            QCOMPARE(CardTableFixture::rowTexts(proxy, QModelIndex()), rows);
    }

    void filterSequences_data()
    {
        // Steps that change a few rows as well as many, unsorted and sorted.
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<QStringList>("rows");
        // Goes from nine rows to eight and back to nine: GRID 100 drops out and must return to its
        // proper place, first in table order and last when sorted by descending ID.
        const Steps narrowWiden {"1|100:12345", "1|120:12345", "1|100:12345"};
        QTest::newRow("narrow by one, widen by one")
            << narrowWiden << -1 << Qt::AscendingOrder
            << QStringList {"GRID:100",   "GRID:120",   "GRID:150",   "GRID:200", "GRID:250",
                            "GRID:12345", "CQUAD4:300", "CQUAD4:301", "CBAR:303"};
        QTest::newRow("the same, sorted by ID descending")
            << narrowWiden << 1 << Qt::DescendingOrder
            << QStringList {"GRID:12345", "CBAR:303", "CQUAD4:301", "CQUAD4:300", "GRID:250",
                            "GRID:200",   "GRID:150", "GRID:120",   "GRID:100"};
        QTest::newRow("narrow by one") << Steps {"1|100:12345", "1|120:12345"} << -1 << Qt::AscendingOrder
                                       << QStringList {"GRID:120",   "GRID:150",   "GRID:200",   "GRID:250",
                                                       "GRID:12345", "CQUAD4:300", "CQUAD4:301", "CBAR:303"};
        // The second step adds one Coord row, which has to be placed ahead of the rows already
        // shown. The three Element rows have equal keys and stay in table order.
        QTest::newRow("types, sorted by type")
            << Steps {"2=Element;Property", "2=Element;Property;Coord"} << 2 << Qt::AscendingOrder
            << QStringList {"CORD2R:2", "CQUAD4:300", "CQUAD4:301", "CBAR:303", "PSHELL:1"};
        // The last step cuts 18 rows to 13, dropping GRID 250 and 12345 and the three elements.
        // GRID 1 and PSHELL 1 tie on ID and keep table order even though the sort is descending.
        QTest::newRow("a few rows left out of many")
            << Steps {"2=Node;Element", "2=Node;Element;Property", "1|1:200"} << 1 << Qt::DescendingOrder
            << QStringList {"GRID:200", "GRID:150", "GRID:120", "GRID:100", "GRID:70", "GRID:30", "GRID:20",
                            "GRID:17",  "GRID:12",  "GRID:7",   "GRID:5",   "GRID:1",  "PSHELL:1"};
    }

    void filterSequences()
    {
        QFETCH(Steps, steps);
        QFETCH(int, sortColumn);
        QFETCH(Qt::SortOrder, order);
        QFETCH(QStringList, rows);
        // Sorting comes first so that every filter step has to remove or insert rows in an already
        // sorted proxy.
        proxy->sort(sortColumn, order);
        for (const QString &step : steps)
            apply(proxy, step);
        QCOMPARE(CardTableFixture::rowTexts(proxy, QModelIndex()), rows);
        proxy->sort(-1);
    }

    void patternShownAgain()
    {
        // A pattern that cannot be compiled is still returned as it was typed. Setting a list on
        // the same column then clears the pattern text, and the list alone decides: 14 GRID rows.
        proxy->setFilterPattern(0, "[G");
        QCOMPARE(proxy->filterPattern(0), QStringLiteral("[G"));
        proxy->setFilterList(0, {"GRID"});
        QCOMPARE(proxy->filterPattern(0), QString());
        QCOMPARE(proxy->rowCount(), 14);
    }

    void referenceRowsKept()
    {
        // Row 14 is the first card after the 14 GRID cards. Its fields 1, 5, 7, 12 and 17 give
        // five reference rows.
        const QModelIndex quad = proxy->index(14, 0);
        QCOMPARE(quad.data().toString(), QStringLiteral("CQUAD4"));
        QCOMPARE(CardTableFixture::rowTexts(proxy, quad).size(), 5);
        // None of the five reference rows has ID 300, yet all must remain: filters apply to cards
        // at the top level, not to the rows below them.
        proxy->setFilterPattern(1, "300");
        QCOMPARE(proxy->rowCount(), 1);
        QCOMPARE(CardTableFixture::rowTexts(proxy, proxy->index(0, 0)),
                 (QStringList {"PSHELL:1", "GRID:5", "GRID:7", "GRID:12", "GRID:17"}));
    }

    void sortedAfterReset()
    {
        proxy->sort(1, Qt::DescendingOrder);
        const QStringList sorted = CardTableFixture::rowTexts(proxy, QModelIndex());
        QCOMPARE(sorted.first(), QStringLiteral("GRID:12345"));
        proxy->setFilterList(2, {"Node"});
        QCOMPARE(proxy->rowCount(), 14);
        // Clears the filter through a list holding one empty string, and further down through an
        // empty pattern. Either way the rows must come back in sorted order, not in table order.
        proxy->setFilterList(2, {QString()});
        QCOMPARE(CardTableFixture::rowTexts(proxy, QModelIndex()), sorted);
        proxy->setFilterPattern(1, "1:200");
        proxy->setFilterPattern(1, "");
        QCOMPARE(CardTableFixture::rowTexts(proxy, QModelIndex()), sorted);
    }

    void sortByKeys_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("first");
        // Only the leading rows are listed, and the test cuts the proxy's rows to the same length.
        // CQUAD precedes CQUAD4 because a prefix sorts first.
        QTest::newRow("name") << 0 << QStringList {"CBAR:303", "CORD2R:2", "CQUAD:0", "CQUAD4:300"};
        // IDs sort as numbers: as text, 100 and 12 would come before 2. GRID 1 and PSHELL 1 tie
        // and stay in table order.
        QTest::newRow("ID") << 1 << QStringList {"CQUAD:0", "GRID:1", "PSHELL:1", "CORD2R:2"};
        QTest::newRow("type") << 2 << QStringList {"CQUAD:0", "CORD2R:2", "CQUAD4:300", "CQUAD4:301"};
    }

    void sortByKeys()
    {
        QFETCH(int, column);
        QFETCH(QStringList, first);
        proxy->sort(column, Qt::AscendingOrder);
        QCOMPARE(CardTableFixture::rowTexts(proxy, QModelIndex()).mid(0, first.size()), first);
        proxy->sort(-1);
    }

    // A card shows an expander while its reference rows can still be made, and after that when it
    // has any; sorted, so that the proxy's rows are not the card table's.
    void expanders_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::addColumn<int>("rows");
        // Two rows are expected for the fields 1 and 5, although the deck's card list has no
        // property card with ID 1.
        QTest::newRow("references") << "CQUAD4:400" << true << true << 2;
        QTest::newRow("only a negative reference") << "CQUAD4:401" << true << true << 0;
        QTest::newRow("no reference field") << "GRID:5" << false << false << 0;
        QTest::newRow("unknown card") << "CQUAD:0" << false << false << 0;
    }

    void expanders()
    {
        QFETCH(QString, row);
        QFETCH(bool, before);
        QFETCH(bool, after);
        QFETCH(int, rows);
        ScratchFolder folder;
        folder.write("refs.bdf", CardTableFixture::deck({"GRID,5", "CQUAD4,400,1,5", "CQUAD4,401,-1", "CQUAD,402"}));
        const QSharedPointer<DFile> file = DFileFactory::getFile(folder.filePath("refs.bdf"));
        DProxyModel *cards = file->fileTree()->proxyModel;
        QVERIFY(CardTableFixture::load(file->fileTree()->cardModel));
        // Descending by ID gives 401, 400, 5 and 0, while the table holds 5, 400, 401 and 0. A
        // proxy that passed its own row number to the source would therefore ask about the wrong
        // card.
        cards->sort(1, Qt::DescendingOrder);
        // Looked up by text because sorting moved the rows; indexOf gives -1 for a missing card,
        // which the next check catches.
        const int position = CardTableFixture::rowTexts(cards, QModelIndex()).indexOf(row);
        QVERIFY(position >= 0);
        const QModelIndex index = cards->index(position, 0);
        // Has to be asked before fetchMore, since fetching changes what the answer is based on.
        QCOMPARE(cards->hasChildren(index), before);
        if (cards->canFetchMore(index))
            cards->fetchMore(index);
        QCOMPARE(cards->hasChildren(index), after);
        QCOMPARE(cards->rowCount(index), rows);
    }

    // Filters, sorts and rows fetched before and after, against QSortFilterProxyModel over the
    // same card table: the same rows in the same order at every level, indexes that map both
    // ways, and persistent indexes that follow their cards.
    void againstReference_data()
    {
        // The row in "x<row>" is the proxy's row at that moment, so after "s1d" the step "x0"
        // fetches the card with the highest ID. Column -1, as in "s-1a", restores the table's
        // order.
        QTest::addColumn<Steps>("steps"); // filter steps, "s<column><a|d>" sorts, "x<row>" fetches a row
        QTest::newRow("as loaded") << Steps {};
        QTest::newRow("fetched, then sorted by ID") << Steps {"x5", "x7", "s1a"};
        QTest::newRow("sorted by ID descending, then fetched") << Steps {"s1d", "x0", "x3"};
        QTest::newRow("sorted by name, fetched") << Steps {"x2", "s0a", "x1"};
        QTest::newRow("name descending") << Steps {"x4", "s0d"};
        QTest::newRow("type") << Steps {"s2a", "x0", "x9"};
        QTest::newRow("file descending") << Steps {"x6", "s3d"};
        QTest::newRow("ID range, name descending") << Steps {"x8", "1|5:20", "s0d", "x0"};
        QTest::newRow("name pattern and types, ID descending") << Steps {"s1d", "0|C*", "2=Element;Property", "x1"};
        QTest::newRow("filter, sort, filter again") << Steps {"2=Node", "s1d", "2=Node;Element", "x2"};
        QTest::newRow("nothing left") << Steps {"s1a", "2="};
        QTest::newRow("sorted, back to the table's order") << Steps {"x3", "s0a", "1|1:12", "s-1a", "x1"};
    }

    void againstReference()
    {
        QFETCH(Steps, steps);
        ScratchFolder folder;
        // The included part repeats GRID 5 and both decks refer to ID 99, which neither defines,
        // so duplicate and unresolved references are covered too.
        folder.write("part.bdf",
                     CardTableFixture::deck({"GRID,5", "GRID,7", "CQUAD4,12,1,5,7,1,2", "FORCE,9,5,1.0", "SPOINT,30,31",
                                             "cquad4,13,8,7,99"},
                                            false));
        folder.write("refs.bdf",
                     CardTableFixture::deck({"GRID,1,3", "GRID,2", "GRID,3", "GRID,4,3", "GRID,5", "GRID,6,9",
                                             "CQUAD4,10,1,1,2,3,4", "CQUAD4,11,2,4,5,6,99", "PSHELL,1,1", "MAT1,1",
                                             "CBAR,20,7,1,2", "PBAR,7,1", "cord2r,3", "NOSUCH,5", "OTHREF,41,40",
                                             "OTHER1,40", "INCLUDE 'part.bdf'", "PSHELL,8,2", "MAT1,2"}));
        const QSharedPointer<DFile> file = DFileFactory::getFile(folder.filePath("refs.bdf"));
        DModel *cards = file->fileTree()->cardModel;
        DProxyModel *proxy = file->fileTree()->proxyModel;
        QVERIFY(CardTableFixture::load(cards));
        QCOMPARE(cards->rowCount(), 25);

        // A view on the proxy, a row expanded, persistent indexes on rows and on rows below them.
        QTreeView view;
        view.setModel(proxy);
        // Row 6 is the first CQUAD4, after six GRID cards. Nothing is sorted or filtered yet, so
        // it is also row 6 of the card table, the number used for this card further down.
        view.expand(proxy->index(6, 0));
        QVector<QPersistentModelIndex> kept;
        QVector<const DModelItem *> keptItems;
        for (const int row : {0, 6, 14, 22}) {
            // Keeps an index on the card in column 1 and, where the card has rows below it, one on
            // the first of those, so both levels are followed.
            kept << QPersistentModelIndex(proxy->index(row, 1));
            if (proxy->canFetchMore(proxy->index(row, 0)))
                proxy->fetchMore(proxy->index(row, 0));
            if (proxy->rowCount(proxy->index(row, 0)) > 0)
                kept << QPersistentModelIndex(proxy->index(0, 0, proxy->index(row, 0)));
        }
        // The source items are recorded before any step runs; they identify the cards
        // independently of the row numbers that change later.
        for (const QPersistentModelIndex &index : qAsConst(kept))
            keptItems << DModel::itemFromIndex(proxy->mapToSource(index));

        // A persistent index that lost its row stays invalid.
        QVector<bool> alive(kept.size(), true);
        bool expandedAlive = true;
        Steps done;
        int sortColumn = -1;
        Qt::SortOrder order = Qt::AscendingOrder;
        for (const QString &step : steps) {
            if (step.startsWith(QLatin1Char('s'))) {
                // Drops the leading 's' and the trailing direction letter: "s-1a" gives -1. The
                // last sort is remembered so that the reference can be sorted the same way at the
                // end.
                sortColumn = step.mid(1, step.size() - 2).toInt();
                order = step.endsWith(QLatin1Char('d')) ? Qt::DescendingOrder : Qt::AscendingOrder;
                proxy->sort(sortColumn, order);
            } else if (step.startsWith(QLatin1Char('x'))) {
                const QModelIndex index = proxy->index(step.mid(1).toInt(), 0);
                if (proxy->canFetchMore(index))
                    proxy->fetchMore(index);
            } else {
                apply(proxy, step);
            }
            done << step;
            // Once false it stays false: in "2=Node", "s1d", "2=Node;Element" the first step hides
            // the CQUAD4 and the third shows it again, but collapsed.
            expandedAlive = expandedAlive && passes(cards, 6, done);
            for (int i = 0; i < kept.size(); ++i) {
                const DModelItem *item = keptItems.at(i);
                // A card's parent is the root item, which has no parent itself; for a row below a
                // card, the card is tested instead. This holds for the two levels kept here and
                // not for deeper ones. Only the steps done so far are passed, because validity is
                // checked after each step.
                alive[i] = alive.at(i) && passes(cards, (item->parent->parent ? item->parent : item)->row, done);
                QCOMPARE(kept.at(i).isValid(), alive.at(i));
                if (alive.at(i))
                    QCOMPARE(DModel::itemFromIndex(proxy->mapToSource(kept.at(i))), item);
            }
        }

        ReferenceProxy reference;
        // Set before the source model is attached. The reference gets the full list of steps at
        // once, while the proxy reached its state step by step, so both must agree whatever the
        // path.
        reference.accepts = [cards, &steps](int row) { return passes(cards, row, steps); };
        reference.setSourceModel(cards);
        reference.sort(sortColumn, order);
        // Both walks fetch into the one card table, so the rows made for one model are there for
        // the other. This also makes the rows that checkMap then visits.
        QCOMPARE(tree(proxy, QModelIndex(), 2), tree(&reference, QModelIndex(), 2));
        checkMap(proxy, QModelIndex(), 2);

        // The view keeps its expanded row while the row is shown.
        const QModelIndex expanded = proxy->mapFromSource(cards->index(6, 0));
        // If the card is filtered out there is no proxy index for it, and the view reports an
        // invalid index as not expanded.
        QCOMPARE(view.isExpanded(expanded), expandedAlive);
        proxy->sort(-1);
    }

    void headerSuffix()
    {
        QSignalSpy changed(proxy, &QAbstractItemModel::headerDataChanged);
        // The suffix belongs to the displayed header only: "ID" becomes "ID   " while the tooltip
        // keeps the plain name. A single change signal is expected.
        proxy->setHeaderSuffix("   ");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(proxy->headerData(1, Qt::Horizontal).toString(), QStringLiteral("ID   "));
        QCOMPARE(proxy->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("ID"));
        // Taken back here because init() has no step for the suffix.
        proxy->setHeaderSuffix(QString());
    }
};

// Supplies main() with an application object, which the QTreeView above needs. The moc output is
// included after it because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestDProxyModel)
#include "tst_dproxymodel.moc"
