#ifndef DMODELVIEW_H
#define DMODELVIEW_H

#include <QTreeView>

class DModelHeaderView;

// The tree view of the card table: a header click cycle of ascending, descending and unsorted,
// and a filter button in every header section.
class DModelView : public QTreeView
{
    Q_OBJECT

public:
    explicit DModelView(QWidget *parent = nullptr);
    // A view that takes over another's sorting (a tree view keeps the room of the most rows it
    // has shown until it is deleted: a fresh view gives it back).
    DModelView(const DModelView &other, QWidget *parent);

    void setSortable(bool on);
    // A newly set model gets the last sort, so that indicator and order agree.
    void setModel(QAbstractItemModel *model) override;
    DModelHeaderView *filterHeader() const { return modelHeader; }
    int lastSortColumn() const { return sortColumn; }
    Qt::SortOrder lastSortOrder() const { return sortOrder; }

public slots:
    void onSortIndicatorChanged(int column, Qt::SortOrder order);

    // A hidden view lays its rows out when it is shown again: a table of a million rows takes
    // a while, and a change of the model would have it laid out for nothing.
    void doItemsLayout() override;

protected:
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent *event) override;

private:
    void sortModel(int column, Qt::SortOrder order);
    void fitColumns();
    // The card table's rows laid out as the tree view lays them out, on the pool's threads, when
    // none is expanded or hidden; false where the tree view's own layout is needed.
    bool layOutTopLevel();

    DModelHeaderView *modelHeader;
    QMetaObject::Connection resetConnection;
    bool sortable = false;
    bool layoutWhenShown = false;
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
};

#endif // DMODELVIEW_H
