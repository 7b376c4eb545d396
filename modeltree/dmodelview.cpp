#include "modeltree/dmodelview.h"

#include "core/run/pooljobs.h"
#include "modeltree/dmodel.h"
#include "modeltree/dmodelheaderview.h"
#include "modeltree/dproxymodel.h"

#include <QAbstractProxyModel>
#include <QGuiApplication>
#include <QSignalBlocker>
#include <QtWidgets/private/qtreeview_p.h>

#include <functional>

#include <sys/mman.h>

namespace {

// Rows laid out by one unit of the pool's work.
const int sliceRows = 8192;

// Makes the pages of [begin, end) present and writable, as a write to each would, in one call
// where the system can: a page fault each costs more than the page's memory.
void makePresent(char *begin, char *end)
{
    const uintptr_t page = 4096;
    const uintptr_t first = (uintptr_t(begin) + page - 1) & ~(page - 1);
    const uintptr_t last = uintptr_t(end) & ~(page - 1);
#ifdef MADV_POPULATE_WRITE
    if (last > first && madvise(reinterpret_cast<void *>(first), last - first, MADV_POPULATE_WRITE) == 0)
        return;
#endif
    for (char *at = begin; at < end; at += page)
        *at = 0;
}

// Calls work(first, end) for the rows in slices of sliceRows, on the pool's threads and this one.
void forEachSlice(int rows, const std::function<void(int, int)> &work)
{
    PoolJobs::run((rows + sliceRows - 1) / sliceRows, [rows, &work](int slice) {
        const int first = slice * sliceRows;
        work(first, qMin(rows, first + sliceRows));
    });
}

} // namespace

DModelView::DModelView(QWidget *parent) : QTreeView(parent), modelHeader(new DModelHeaderView(this))
{
    setHeader(modelHeader);
    // The last column, the file, takes the room the others leave.
    modelHeader->setStretchLastSection(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setSortingEnabled(true);
}

DModelView::DModelView(const DModelView &other, QWidget *parent) : DModelView(parent)
{
    sortColumn = other.sortColumn;
    sortOrder = other.sortOrder;
    setSortable(other.sortable);
    setSelectionMode(other.selectionMode());
    setContextMenuPolicy(other.contextMenuPolicy());
    addActions(other.actions());
}

void DModelView::setSortable(bool on)
{
    if (on) {
        setSortingEnabled(false);
        modelHeader->setSortIndicatorShown(true);
        modelHeader->setSectionsClickable(true);
        sortByColumn(sortColumn, sortOrder);
        connect(modelHeader, &QHeaderView::sortIndicatorChanged, this, &DModelView::onSortIndicatorChanged,
                Qt::UniqueConnection);
    } else {
        modelHeader->setSortIndicatorShown(false);
        modelHeader->setSectionsClickable(false);
        disconnect(modelHeader, &QHeaderView::sortIndicatorChanged, this, &DModelView::onSortIndicatorChanged);
    }
    sortable = on;
}

void DModelView::setModel(QAbstractItemModel *model)
{
    QTreeView::setModel(model);
    disconnect(resetConnection);
    if (model) {
        // After the header's own reset handling, which puts room for the filter buttons into the texts.
        resetConnection = connect(model, &QAbstractItemModel::modelReset, this, &DModelView::fitColumns);
        fitColumns();
    }
    if (!sortable || !model)
        return;
    {
        const QSignalBlocker blocker(modelHeader);
        modelHeader->setSortIndicator(sortColumn, sortOrder);
    }
    sortModel(sortColumn, sortOrder);
}

void DModelView::onSortIndicatorChanged(int column, Qt::SortOrder order)
{
    if (column >= 0 && column == sortColumn && order == Qt::AscendingOrder && sortOrder == Qt::DescendingOrder) {
        // The third click on a column: back to the model's own order (this slot runs again for -1).
        modelHeader->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    sortModel(column, order);
    sortColumn = column;
    sortOrder = order;
}

void DModelView::sortModel(int column, Qt::SortOrder order)
{
    if (!model())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    model()->sort(column, order);
    QGuiApplication::restoreOverrideCursor();
}

// Every column but the last as wide as its widest text and its header. The card table names the
// rows whose texts are the widest of their columns, so that no other row is laid out for it.
void DModelView::fitColumns()
{
    const auto *proxy = qobject_cast<const QAbstractProxyModel *>(model());
    const auto *cards = proxy ? qobject_cast<const DModel *>(proxy->sourceModel()) : nullptr;
    if (!cards || cards->rowCount() == 0)
        return;
    const QVector<int> rows = cards->widestRows();
    const QStyleOptionViewItem option = viewOptions();
    for (int column = 0; column + 1 < modelHeader->count(); ++column) {
        int width = 0;
        for (const int row : rows) {
            const QModelIndex index = cards->index(row, column);
            width = qMax(width, itemDelegate(index)->sizeHint(option, index).width());
        }
        // A top-level row's first column also holds the room of its expander.
        if (column == 0 && rootIsDecorated())
            width += indentation();
        modelHeader->resizeSection(column, qMax(width, modelHeader->sectionSizeHint(column)));
    }
}

void DModelView::doItemsLayout()
{
    if (!isVisible()) {
        layoutWhenShown = true;
        return;
    }
    layoutWhenShown = false;
    if (!layOutTopLevel())
        QTreeView::doItemsLayout();
}

// A table of millions of rows: the tree view's own layout makes and fills their items one by one
// on this thread, and the first layout also takes the memory for them page by page.
bool DModelView::layOutTopLevel()
{
    const auto *rows = qobject_cast<const DProxyModel *>(model());
    auto *d = static_cast<QTreeViewPrivate *>(d_ptr.data());
    if (!rows || rootIndex().isValid() || !d->uniformRowHeights || !d->expandedIndexes.isEmpty()
        || !d->hiddenIndexes.isEmpty() || !d->spanningIndexes.isEmpty() || rows->canFetchMore(QModelIndex()))
        return false;
    if (!d->customIndent)
        d->updateIndentationFromStyle();
    // With no row expanded or hidden there are no stale indexes to clear out.
    d->hasRemovedItems = false;
    QVector<QTreeViewItem> &items = d->viewItems;
    items.clear(); // keeps the room of the last layout
    const int count = rows->rowCount();
    if (count > 0) {
        d->defaultItemHeight = indexRowSizeHint(rows->index(0, 0));
        if (items.capacity() < count) {
            items.reserve(count);
            // The pages are made present on the pool before the items are made on them here.
            QTreeViewItem *const room = items.data();
            forEachSlice(count, [room](int first, int end) {
                makePresent(reinterpret_cast<char *>(room + first), reinterpret_cast<char *>(room + end));
            });
        }
        items.resize(count);
        QTreeViewItem *const laidOut = items.data();
        forEachSlice(count, [laidOut, rows, count](int first, int end) {
            for (int row = first; row < end; ++row) {
                QTreeViewItem &item = laidOut[row];
                bool mayHaveRows = false;
                item.index = rows->topRowIndex(row, &mayHaveRows);
                item.hasMoreSiblings = row + 1 < count;
                item.hasChildren = mayHaveRows;
            }
        });
    }
    QAbstractItemView::doItemsLayout();
    d->header->doItemsLayout();
    return true;
}

void DModelView::showEvent(QShowEvent *event)
{
    QTreeView::showEvent(event);
    if (layoutWhenShown)
        doItemsLayout();
}

void DModelView::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    if (dx != 0)
        modelHeader->updateFilterButtonGeometries();
}
