/*
 * Walks small item models with TreeIterator and compares the text it builds. A collector copies
 * what is needed from an index, a formatter turns that copy and the item's level into text, and
 * the walk joins the pieces in order. Here each piece is "text:level ", so one string shows which
 * items were taken, in what order, how deep, and from the proxy or its source. Most tests call
 * run() directly on the test's thread; the last two go through DRunControllableTask to check the
 * result and the cancelling.
 */
#include "modeltree/dcontrollabletask.h"
#include "modeltree/treeiterator.h"

#include <QAtomicInt>
#include <QFutureWatcher>
#include <QScrollBar>
#include <QSemaphore>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <climits>

namespace {

// Hides the top-level rows whose text begins with "hidden".
class HidingProxy : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // Accepts all rows below the top level. The children of a hidden row vanish all the same,
    // since the proxy doesn't show a row whose parent is filtered out.
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        if (parent.isValid())
            return true;
        return !sourceModel()->index(row, 0).data().toString().startsWith(QLatin1String("hidden"));
    }
};

// A chain made as it is walked: node k has the one child k + 1 (while k + 1 < length), made by
// fetchMore; its text is k modulo the cycle.
class LazyChain : public QAbstractItemModel
{
public:
    // The cycle divides the node number and must not be 0; the length counts the nodes, so a
    // length of 4 gives nodes 0 to 3.
    LazyChain(int cycle, int length) : cycle(cycle), length(length) { }

    int fetches = 0;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override
    {
        // Asks rowCount(), so a child that hasn't been fetched yet has no index.
        if (row != 0 || column != 0 || rowCount(parent) == 0)
            return {};
        // The internal id is the node's number: 0 at the top, and one more than the parent's below
        // it.
        return createIndex(0, 0, quintptr(parent.isValid() ? parent.internalId() + 1 : 0));
    }
    QModelIndex parent(const QModelIndex &child) const override
    {
        if (!child.isValid() || child.internalId() == 0)
            return {};
        return createIndex(0, 0, quintptr(child.internalId() - 1));
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        if (!parent.isValid())
            return 1;
        // With fetched at 2, nodes 0 and 1 have a row and node 2 reports none until it is fetched.
        return int(parent.internalId()) < fetched ? 1 : 0;
    }
    int columnCount(const QModelIndex & = QModelIndex()) const override { return 1; }
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override
    {
        // Says that a child exists even before it is fetched, which differs from rowCount() on
        // purpose: it tells a walker that fetching is worthwhile.
        return !parent.isValid() || int(parent.internalId()) + 1 < length;
    }
    bool canFetchMore(const QModelIndex &parent) const override
    {
        return parent.isValid() && int(parent.internalId()) >= fetched && hasChildren(parent);
    }
    void fetchMore(const QModelIndex &parent) override
    {
        if (!canFetchMore(parent))
            return;
        ++fetches;
        beginInsertRows(parent, 0, 0);
        // Opens one level only, and between the begin and end calls, so that attached views and
        // proxies learn of the new row.
        fetched = int(parent.internalId()) + 1;
        endInsertRows();
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // With a cycle of 3, nodes 0 to 4 read 0, 1, 2, 0, 1, although each has an index of its
        // own.
        return QString::number(int(index.internalId()) % cycle);
    }

private:
    int cycle;
    int length;
    int fetched = 0; // nodes below this have their child
};

// The parent takes ownership of the item; returning it allows calls to be nested to build a
// branch.
QStandardItem *addRow(QStandardItem *parent, const QString &text)
{
    auto *item = new QStandardItem(text);
    parent->appendRow(item);
    return item;
}

// "text:level " of every item; "S:" marks an index of the source model.
TreeIterator::Collector textCollector(const QAbstractItemModel *source)
{
    // The lambda keeps the pointer, so the model must outlive it. With a null source no item is
    // marked, since a valid index has a model.
    return [source](const QModelIndex &index) {
        TreeIterator::Copy copy;
        copy.texts << (index.model() == source ? QStringLiteral("S:") : QString()) + index.data().toString();
        return copy;
    };
}

QString levelText(const TreeIterator::Copy &copy, int level)
{
    return copy.texts.value(0) + QLatin1Char(':') + QString::number(level) + QLatin1Char(' ');
}

// Runs the walk on the calling thread, without a pool, and cuts the space that follows the last
// item.
QString runNow(TreeIterator &walker)
{
    QFutureInterface<QString> future;
    return walker.run(future).trimmed();
}

} // namespace

class TreeIteratorTest : public QObject
{
    Q_OBJECT

private slots:
    void walks_data();
    void walks();
    void emptyWalk();
    void lazyModelIsFetched();
    void cyclicModelEnds();
    void runnerDeliversResult();
    void cancelStopsBeforeNextItem();
};

// The number is the item's depth in the model, not its place in the walk. Without the hierarchical
// flag a model or view gives top-level items only, while a list is taken as given, in its own
// order.
void TreeIteratorTest::walks_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("expected");

    const int h = TreeIterator::Hierarchical;
    const int p = TreeIterator::Proxy;
    QTest::newRow("list") << "list" << 0 << "c1:1 a:0";
    QTest::newRow("list, proxy") << "list" << p << "S:c1:1 S:a:0";
    // The walk starts at the top visible row, a2, and goes on to the end of the tree, past the
    // three rows that fit in the view.
    QTest::newRow("view hierarchical") << "view" << h << "a2:1 c:0 c1:1 c1a:2 d:0 e:0 f:0 g:0";
    QTest::newRow("view hierarchical, proxy")
        << "view" << (h | p) << "S:a2:1 S:c:0 S:c1:1 S:c1a:2 S:d:0 S:e:0 S:f:0 S:g:0";
    QTest::newRow("view flat") << "view" << 0 << "c:0 d:0 e:0 f:0 g:0";
    QTest::newRow("view flat, proxy") << "view" << p << "S:c:0 S:d:0 S:e:0 S:f:0 S:g:0";
    QTest::newRow("model hierarchical") << "model" << h << "a:0 a1:1 a1x:2 a2:1 c:0 c1:1 c1a:2 d:0 e:0 f:0 g:0";
    // With the proxy flag the whole source model is walked, so the filtered rows hidden and h1
    // appear. The view rows above keep to what the view shows and only map it to the source.
    QTest::newRow("model hierarchical, proxy")
        << "model" << (h | p)
        << "S:a:0 S:a1:1 S:a1x:2 S:a2:1 S:hidden:0 S:h1:1 S:c:0 S:c1:1 S:c1a:2 S:d:0 S:e:0 S:f:0 S:g:0";
    QTest::newRow("model flat") << "model" << 0 << "a:0 c:0 d:0 e:0 f:0 g:0";
    QTest::newRow("model flat, proxy") << "model" << p << "S:a:0 S:hidden:0 S:c:0 S:d:0 S:e:0 S:f:0 S:g:0";
}

void TreeIteratorTest::walks()
{
    QFETCH(QString, mode);
    QFETCH(int, flags);
    QFETCH(QString, expected);

    QStandardItemModel source;
    QStandardItem *root = source.invisibleRootItem();
    QStandardItem *a = addRow(root, "a");
    addRow(addRow(a, "a1"), "a1x");
    addRow(a, "a2");
    addRow(addRow(root, "hidden"), "h1");
    addRow(addRow(addRow(root, "c"), "c1"), "c1a");
    for (const char *text : {"d", "e", "f", "g"})
        addRow(root, text);
    HidingProxy proxy;
    proxy.setSourceModel(&source);

    QTreeView view;
    view.setHeaderHidden(true);
    view.setUniformRowHeights(true);
    view.setModel(&proxy);
    view.expandAll();
    // Room for exactly three rows plus the frame above and below; uniform heights make the first
    // row's hint valid for all.
    view.resize(200, 3 * view.sizeHintForRow(0) + 2 * view.frameWidth());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Scrolling by item, the value counts rows, and the next check makes sure that it did.
    view.verticalScrollBar()->setValue(3); // a, a1 and a1x scrolled out above
    QCOMPARE(view.indexAt(QPoint(0, 0)).data().toString(), QString("a2"));

    const TreeIterator::Collector collector = textCollector(&source);
    TreeIterator *walker = nullptr;
    if (mode == "list") {
        // Row 1 in the proxy, where "hidden" is gone; in the source c is row 2.
        const QModelIndex c = proxy.index(1, 0);
        walker
            = new TreeIterator(QModelIndexList {proxy.index(0, 0, c), proxy.index(0, 0)}, collector, levelText, flags);
    } else if (mode == "view") {
        walker = new TreeIterator(&view, collector, levelText, flags);
    } else {
        walker = new TreeIterator(&proxy, collector, levelText, flags);
    }
    // Deletes the walker even when the comparison fails and returns early.
    QScopedPointer<TreeIterator> owner(walker);
    QCOMPARE(runNow(*walker), expected);
}

void TreeIteratorTest::emptyWalk()
{
    TreeIterator walker(QModelIndexList(), textCollector(nullptr), levelText, TreeIterator::Hierarchical);
    QCOMPARE(walker.itemCount(), 0);
    QCOMPARE(runNow(walker), QString());
}

void TreeIteratorTest::lazyModelIsFetched()
{
    LazyChain chain(100, 4);
    // The child of node 0 isn't there yet, so a walk that trusted rowCount() would stop after the
    // first item.
    QCOMPARE(chain.rowCount(chain.index(0, 0)), 0);
    TreeIterator walker(&chain, textCollector(nullptr), levelText, TreeIterator::Hierarchical);
    QCOMPARE(runNow(walker), QString("0:0 1:1 2:2 3:3"));
    // One fetch each for nodes 0, 1 and 2; node 3 is the last and has nothing to fetch.
    QCOMPARE(chain.fetches, 3);
}

void TreeIteratorTest::cyclicModelEnds()
{
    // 0 -> 1 -> 2 -> 0 -> ... without end: the second 0 is taken, not entered.
    LazyChain chain(3, INT_MAX);
    // Makes the identity from the text, so nodes 0 and 3 both get 1 and count as the same item.
    // Adding 1 keeps identities from being 0.
    const TreeIterator::Identity identity
        = [](const QModelIndex &index) { return quintptr(index.data().toString().toInt() + 1); };
    TreeIterator walker(&chain, textCollector(nullptr), levelText, TreeIterator::Hierarchical, identity);
    QCOMPARE(runNow(walker), QString("0:0 1:1 2:2 0:3"));
}

void TreeIteratorTest::runnerDeliversResult()
{
    QStandardItemModel model;
    addRow(model.invisibleRootItem(), "x");
    addRow(model.invisibleRootItem(), "y");
    QFutureWatcher<QString> watcher;
    watcher.setFuture(
        DRunControllableTask<QString>::start(new TreeIterator(&model, textCollector(nullptr), levelText, 0)));
    watcher.waitForFinished();
    QVERIFY(!watcher.isCanceled());
    QCOMPARE(watcher.future().resultCount(), 1);
    // Not trimmed here, so the space after the last item is part of the result.
    QCOMPARE(watcher.result(), QString("x:0 y:0 "));
}

void TreeIteratorTest::cancelStopsBeforeNextItem()
{
    QStandardItemModel model;
    for (int i = 0; i < 5; ++i)
        addRow(model.invisibleRootItem(), QString::number(i));
    QSemaphore entered;
    QSemaphore gate;
    QAtomicInt calls;
    // Reports that an item has been reached, then waits at the gate. It uses the locals by
    // reference, so the walk must have ended before they go out of scope.
    const TreeIterator::Formatter blocked = [&](const TreeIterator::Copy &copy, int level) {
        calls.ref();
        entered.release();
        gate.acquire();
        return levelText(copy, level);
    };

    QFuture<QString> future
        = DRunControllableTask<QString>::start(new TreeIterator(&model, textCollector(nullptr), blocked, 0));
    // Cancelling before the first item is reached would prove nothing about stopping in the
    // middle.
    QVERIFY(entered.tryAcquire(1, 5000));
    future.cancel();
    // Five permits, one for each row: if the walk wrongly went on, it would fail the count of
    // calls below instead of hanging at the gate.
    gate.release(5);
    future.waitForFinished();
    QVERIFY(future.isFinished());
    QVERIFY(future.isCanceled());
    // The item that was already begun is finished, but the text of a cancelled walk is not
    // delivered.
    QCOMPARE(future.resultCount(), 0);
    QCOMPARE(int(calls), 1);
}

QTEST_MAIN(TreeIteratorTest)
#include "tst_treeiterator.moc"
