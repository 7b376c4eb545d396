#ifndef DPROXYMODEL_H
#define DPROXYMODEL_H

#include "core/regex/idlist.h"

#include <QAbstractProxyModel>
#include <QHash>
#include <QRegExp>
#include <QSet>
#include <QStringList>
#include <QVector>

class DModel;
class DModelItem;

// The sort and filter proxy of the card table: one filter per column (a wildcard pattern, a list
// of accepted values or, in the ID column, an ID list) over the top-level rows; the reference rows
// below a card are always kept. It sorts as a QSortFilterProxyModel does (stably, by the display
// values), the reference rows below each card included. Its own map of the top-level rows is a
// vector of source rows, made from row keys of the card table rather than from a comparison or a
// filter call per row; a proxy index holds its source item, so the rows below pass through.
class DProxyModel : public QAbstractProxyModel
{
    Q_OBJECT

public:
    static constexpr int filterColumns = 4;

    DProxyModel(DModel *source, QObject *parent);

    // Drops every filter; emits nothing (the source's reset that follows rebuilds the proxy).
    void resetFilters();
    void setFilterPattern(int column, const QString &pattern);
    // Sets the accepted values and clears the pattern: an empty list accepts nothing, a list that
    // begins with the empty string everything.
    void setFilterList(int column, const QStringList &values);
    QString filterPattern(int column) const;
    QStringList filterList(int column) const;
    void setHeaderSuffix(const QString &suffix);
    // The sort asked for last: -1 for the card table's own order.
    int sortColumn() const { return sortedColumn; }
    Qt::SortOrder sortOrder() const { return sortedOrder; }
    // Makes the rows again from the card table, filtered and sorted anew.
    void invalidate();
    // Whether a source row passes the filters: every row under a valid parent does.
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const;
    // The order of two source rows of one parent in a column, by their display values.
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    // A top-level row's index in column 0, and whether it may have rows below it (what flags()
    // and hasChildren() tell of it), at once: only reads, so on any thread once rowCount() has
    // been asked and while nothing changes the rows.
    QModelIndex topRowIndex(int row, bool *mayHaveRows) const;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // Reference rows are never filtered: a card has rows below it when its source item has, which
    // the view learns without a mapping made for each card it lays out.
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The card table's flags, and a row that can have no rows below it says so, which spares a
    // view the question for every row it lays out.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;

private:
    // The order of the rows below one item: the source row of each proxy row and back.
    struct ChildOrder
    {
        QVector<int> sourceRows;
        QVector<int> proxyRows;
    };

    void updateActive(int column);
    bool acceptsText(int column, const QString &text) const;
    void updateFiltering();
    // Tests a top-level row against the active filters.
    bool acceptsTopLevel(int row) const;
    // Changes the rows between layout signals, the persistent indexes kept on their items.
    template<typename Change> void changeLayout(QAbstractItemModel::LayoutChangeHint hint, Change change);
    // The map of the top-level rows, made when first asked for.
    void mapTopRows() const;
    void dropMaps();
    bool sortsByColumn() const { return sortedColumn >= 0 && sortedColumn < filterColumns; }
    QVector<int> sortedTopRows() const;
    // The rows in the order of their keys (stable), or of their IDs; on any thread.
    static QVector<int> orderByKeys(const QVector<quint32> &keys, bool descending);
    static QVector<int> orderByIds(const QVector<int> &ids, bool descending);
    const ChildOrder &childOrder(const DModelItem *item) const;
    int topRowCount() const
    {
        if (!mapped)
            mapTopRows();
        return topRows;
    }
    // Whether an item of the card table is a top-level row; the item of a row of the proxy;
    // whether a row of the proxy may have rows below it.
    static bool isTopLevel(const DModelItem *item);
    const DModelItem *itemAt(const QModelIndex &index) const;
    bool mayHaveChildren(const QModelIndex &index) const;
    int sourceTopRow(int proxyRow) const { return identity ? proxyRow : sourceRows.at(proxyRow); }
    int proxyTopRow(int sourceRow) const { return identity ? sourceRow : proxyRows.at(sourceRow); }
    // The proxy row of an item of the source, -1 when it is filtered out.
    int proxyRowOf(const DModelItem *item) const;

    DModel *cards;
    QVector<QRegExp> patterns;
    QVector<QStringList> lists;
    // The value lists as sets, built once per list.
    QVector<QSet<QString>> listSets;
    QVector<bool> active;
    bool filtering = false;
    bool hasIdList = false;
    IdList idList;
    QString headerSuffix;
    // The type column's test, made once per filter change for each of the type names.
    QStringList typeNames;
    QVector<bool> typeAccepted;
    // The tests of the active filters, set at every filter change.
    bool idTest = false;
    bool typeTest = false;
    QVector<int> textColumns;
    int sortedColumn = -1;
    // Sorts asked for and resets of the card table: a sort whose order was made meanwhile is left.
    int sortRequests = 0;
    int resets = 0;
    Qt::SortOrder sortedOrder = Qt::AscendingOrder;
    // The top-level rows: every source row in the sort order (made with the map while sorted),
    // and the map, the identity while nothing is filtered or sorted.
    mutable bool mapped = false;
    mutable bool identity = true;
    mutable int topRows = 0;
    mutable QVector<int> sortedRows;
    mutable QVector<int> sourceRows;
    mutable QVector<int> proxyRows;
    // The orders of the rows below the items asked for while sorted.
    mutable QHash<const DModelItem *, ChildOrder> childOrders;
};

#endif // DPROXYMODEL_H
