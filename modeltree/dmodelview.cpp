#include "modeltree/dmodelview.h"

#include "modeltree/dmodel.h"
#include "modeltree/dmodelheaderview.h"

#include <QAbstractProxyModel>

#include <QGuiApplication>
#include <QSignalBlocker>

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
    QTreeView::doItemsLayout();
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
