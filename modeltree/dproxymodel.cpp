/*
 * Sorts and filters the card table for its view. Filter setters update the column tests and sort()
 * makes a new row order off the GUI thread; both then go through changeLayout(), which carries
 * persistent indexes over to the new rows. mapTopRows() combines order and filters into two
 * vectors, from shown row to source row and back, while childOrder() sorts a card's reference rows
 * on demand. An index's id holds a source row or an item, so mapping to the source needs no map. A
 * source reset clears filters and maps but keeps the sort column.
 */
#include "modeltree/dproxymodel.h"

#include "core/run/offthread.h"
#include "core/run/pooljobs.h"
#include "modeltree/dmodel.h"
#include "modeltree/radixsort.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

// The order of two display values as QSortFilterProxyModel sorts them: a missing value last,
// integers by value, anything else by its text, case-sensitively.
bool isValueLessThan(const QVariant &left, const QVariant &right)
{
    // Tested before the right side, so that two missing values count as equal, as a strict order
    // for sorting requires.
    if (left.userType() == QMetaType::UnknownType)
        return false;
    if (right.userType() == QMetaType::UnknownType)
        return true;
    if (left.userType() == QMetaType::Int)
        return left.toInt() < right.toInt();
    return left.toString() < right.toString();
}

// A top-level row's index holds its source row (an odd id), a row below holds its item: a view
// lays the top level out without reading an item.
quintptr topId(int sourceRow)
{
    // Row 5 gives id 11, from which topSourceRow() gets 5 back. Item addresses are even by
    // alignment, so the low bit tells the two kinds apart.
    return (quintptr(sourceRow) << 1) | 1;
}

bool isTop(const QModelIndex &index)
{
    return index.internalId() & 1;
}

int topSourceRow(const QModelIndex &index)
{
    return int(index.internalId() >> 1);
}

// Valid just for an index below the top level; test isTop() first, as a top-level id is no
// address.
DModelItem *itemOf(const QModelIndex &index)
{
    return static_cast<DModelItem *>(index.internalPointer());
}

} // namespace

DProxyModel::DProxyModel(DModel *source, QObject *parent)
    : QAbstractProxyModel(parent),
      cards(source),
      patterns(filterColumns),
      lists(filterColumns),
      listSets(filterColumns),
      active(filterColumns),
      typeNames(cardTypeNames()),
      typeAccepted(typeNames.size())
{
    QAbstractProxyModel::setSourceModel(source);
    // Also switches the patterns to wildcard syntax, which a default QRegExp does not have.
    resetFilters();
    // The card table changes only by resets: its reference rows are added without signals, and
    // the proxy maps the rows below an item when first asked.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        ++resets;
        // Listeners hear this while filters and maps still describe the old table, so both are
        // cleared after it.
        beginResetModel();
        resetFilters();
        dropMaps();
    });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        // Dropped again, since a row asked for between the two signals would have mapped a table
        // in mid-reset.
        dropMaps();
        endResetModel();
    });
    connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
}

// Puts each column back to a list whose first entry is empty, the form that updateActive() takes
// as no filter.
void DProxyModel::resetFilters()
{
    for (int column = 0; column < filterColumns; ++column) {
        patterns[column] = QRegExp(QString(), Qt::CaseInsensitive, QRegExp::Wildcard);
        lists[column] = QStringList {QString()};
        listSets[column] = QSet<QString> {QString()};
        active[column] = false;
    }
    filtering = false;
    hasIdList = false;
    idList.clear();
    idTest = false;
    typeTest = false;
    textColumns.clear();
}

// The column's list stays as it is: a pattern takes precedence over it, and emptying the pattern
// brings the list back into force.
void DProxyModel::setFilterPattern(int column, const QString &pattern)
{
    if (column < 0 || column >= filterColumns)
        return;
    // ID text such as "3,8" is parsed into idList, while "12*" has no separator and is matched as
    // a wildcard pattern.
    if (column == DModel::IdColumn) {
        const QString text = pattern.trimmed();
        idList.clear();
        hasIdList
            = text.contains(QLatin1Char(':')) || text.contains(QLatin1Char(',')) || text.contains(QLatin1Char(' '));
        if (hasIdList)
            idList.parse(text); // a bad item leaves the IDs read before it
    }
    // Stored for an ID list too, so that filterPattern() returns the text as it was entered.
    patterns[column].setPattern(pattern);
    updateActive(column);
    updateFiltering();
}

// Replaces the column's pattern as well, because acceptsText() looks at the list just when the
// pattern is empty.
void DProxyModel::setFilterList(int column, const QStringList &values)
{
    if (column < 0 || column >= filterColumns)
        return;
    patterns[column].setPattern(QString());
    if (column == DModel::IdColumn) {
        idList.clear();
        hasIdList = false;
    }
    lists[column] = values;
    listSets[column] = QSet<QString>(values.cbegin(), values.cend());
    updateActive(column);
    updateFiltering();
}

// An empty list makes the column active and rejects its texts, whereas a list with an empty first
// entry makes it inactive. The ID list is tested first, since it overrides both pattern and list.
void DProxyModel::updateActive(int column)
{
    const QRegExp &pattern = patterns.at(column);
    const QStringList &values = lists.at(column);
    if (column == DModel::IdColumn && hasIdList)
        active[column] = true;
    else if (pattern.isValid() && !pattern.pattern().isEmpty())
        active[column] = true;
    else
        active[column] = values.isEmpty() || !values.first().isEmpty();
}

void DProxyModel::updateFiltering()
{
    filtering = active.contains(true);
    // Each type name is matched once here, so that testing a row's type is a lookup in
    // typeAccepted by type number.
    for (int type = 0; type < typeNames.size(); ++type)
        typeAccepted[type] = acceptsText(DModel::TypeColumn, typeNames.at(type));
    idTest = active.at(DModel::IdColumn) && hasIdList;
    typeTest = active.at(DModel::TypeColumn);
    textColumns.clear();
    // Collects the active columns that need a cell's text. The type column is left out because
    // typeTest covers it, and the ID column when idTest does; an ID pattern such as "12*" still
    // goes by text.
    for (int column = 0; column < filterColumns; ++column) {
        if (active.at(column) && column != DModel::TypeColumn && (column != DModel::IdColumn || !hasIdList))
            textColumns.append(column);
    }
    // The top level is mapped now, not at the view's next look; the rows below stay as they are.
    changeLayout(QAbstractItemModel::NoLayoutChangeHint, [this] { mapTopRows(); });
}

// A column out of range gives an empty pattern, as QVector::value() falls back to a default.
QString DProxyModel::filterPattern(int column) const
{
    return patterns.value(column).pattern();
}

QStringList DProxyModel::filterList(int column) const
{
    return lists.value(column);
}

// An unchanged suffix sends no signal, so rebuilding the filter buttons at the same width leaves
// the header alone.
void DProxyModel::setHeaderSuffix(const QString &suffix)
{
    if (suffix == headerSuffix)
        return;
    headerSuffix = suffix;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// Filters and sort column stay in force; the rows are mapped by them again when next needed.
void DProxyModel::invalidate()
{
    changeLayout(QAbstractItemModel::NoLayoutChangeHint, [this] { dropMaps(); });
}

void DProxyModel::sort(int column, Qt::SortOrder order)
{
    // The card table changes only by resets, after which the rows are sorted anew: the same sort
    // again, or the table's own order in either direction, leaves the rows as they are.
    const bool same = column == sortedColumn && (order == sortedOrder || !sortsByColumn());
    sortedOrder = order;
    if (same)
        return;
    // The new order is made off the GUI thread while the window stays live, its input waiting; the
    // rows keep the order shown until the new one is there.
    const int request = ++sortRequests;
    // Events run during the wait, so another sort or a table reset can happen before the order is
    // ready. The two counters reveal that afterwards.
    const int resetsBefore = resets;
    QVector<int> rows;
    if (column >= 0 && column < filterColumns) {
        const bool descending = order == Qt::DescendingOrder;
        if (column == DModel::IdColumn) {
            // The local vector shares its data by reference count, so the keys outlive a table
            // reset during the wait.
            const QVector<int> ids = cards->rowIds();
            rows = callOffThread([ids, descending] { return orderByIds(ids, descending); }, EventWait::InputWaits);
        } else {
            const QVector<quint32> keys = cards->rowRanks(column);
            rows = callOffThread([keys, descending] { return orderByKeys(keys, descending); }, EventWait::InputWaits);
        }
    }
    // A later sort took over meanwhile; a new table is sorted when it is first mapped.
    if (request != sortRequests)
        return;
    // The row numbers belong to the old table. The size check in mapTopRows() alone would miss a
    // new table with just as many rows, while an emptied order makes it sort afresh.
    if (resets != resetsBefore)
        rows.clear();
    changeLayout(QAbstractItemModel::VerticalSortHint, [&] {
        sortedColumn = column;
        sortedOrder = order;
        // Must come before sortedRows is set, because dropMaps() clears it; mapTopRows() then
        // finds the finished order.
        dropMaps();
        sortedRows = rows;
        mapTopRows();
    });
}

// Runs change between the two layout signals and moves the persistent indexes along, which keep a
// view's selection and current cell on the same cards. They are held as source indexes meanwhile,
// since those do not depend on the order or filters. One whose row is now filtered out becomes
// invalid.
template<typename Change> void DProxyModel::changeLayout(QAbstractItemModel::LayoutChangeHint hint, Change change)
{
    // Emitted before the list is read, so that persistent indexes which listeners make in response
    // are included.
    emit layoutAboutToBeChanged({}, hint);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList sources;
    sources.reserve(before.size());
    for (const QModelIndex &index : before)
        sources.append(mapToSource(index));
    change();
    QModelIndexList after;
    after.reserve(sources.size());
    for (const QModelIndex &source : qAsConst(sources))
        after.append(mapFromSource(source));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, hint);
}

// Leaves the filters and the sort column alone, so the next mapping applies them. The child orders
// are keyed by item address and must not outlive the items.
void DProxyModel::dropMaps()
{
    mapped = false;
    identity = true;
    sortedRows.clear();
    childOrders.clear();
}

// Fills sourceRows (shown row to source row) and proxyRows (source row to shown row, -1 when
// rejected). If rows 1 and 3 of four pass and the sort order is 3, 0, 1, 2, sourceRows becomes {3,
// 1} and proxyRows {-1, 1, -1, 0}. With neither filter nor sort, both stay empty and identity is
// set.
void DProxyModel::mapTopRows() const
{
    const int rows = cards->rowCount();
    mapped = true;
    identity = !filtering && !sortsByColumn();
    topRows = rows;
    sourceRows.clear();
    proxyRows.clear();
    if (identity)
        return;
    // A filter change keeps sortedRows, so the table is sorted here just when the order is
    // missing, as after a reset.
    if (sortsByColumn() && sortedRows.size() != rows)
        sortedRows = sortedTopRows();
    if (!filtering) {
        sourceRows = sortedRows;
        proxyRows.resize(rows);
        for (int row = 0; row < rows; ++row)
            proxyRows[sourceRows.at(row)] = row;
        return;
    }
    proxyRows.fill(-1, rows);
    // Sized for the case that every row passes, so that the loop can write through plain pointers,
    // and cut to the real count at the end.
    sourceRows.resize(rows);
    int *proxy = proxyRows.data();
    int *kept = sourceRows.data();
    const int *order = sortsByColumn() ? sortedRows.constData() : nullptr;
    int count = 0;
    // Walks the rows in sorted order and numbers the accepted ones from 0, so filtering preserves
    // the order without another sort.
    const auto keep = [&](auto accepts) {
        for (int i = 0; i < rows; ++i) {
            const int row = order ? order[i] : i;
            if (accepts(row)) {
                proxy[row] = count;
                kept[count++] = row;
            }
        }
    };
    // ID lists and types are tested on the keys kept by row, without a call per row.
    if (textColumns.isEmpty()) {
        const int *ids = cards->rowIds().constData();
        const quint8 *types = cards->rowTypes().constData();
        const bool *typeOk = typeAccepted.constData();
        keep([this, ids, types, typeOk](int row) {
            return (!idTest || idList.contains(ids[row])) && (!typeTest || typeOk[types[row]]);
        });
    } else {
        // These tests need the card's text, so they go row by row through acceptsTopLevel().
        keep([this](int row) { return filterAcceptsRow(row, QModelIndex()); });
    }
    sourceRows.resize(count);
    topRows = count;
}

QVector<int> DProxyModel::sortedTopRows() const
{
    // A stable sort of the rows by a key per row that orders as their display values: the ID, or
    // the place of the text among the column's distinct texts.
    const bool descending = sortedOrder == Qt::DescendingOrder;
    // The same two orders that sort() makes off the GUI thread, made here directly on the calling
    // thread.
    if (sortedColumn == DModel::IdColumn)
        return orderByIds(cards->rowIds(), descending);
    return orderByKeys(cards->rowRanks(sortedColumn), descending);
}

// Turns signed IDs into unsigned keys by their distance from the lowest: -3, 0 and 5 become 0, 3
// and 8.
QVector<int> DProxyModel::orderByIds(const QVector<int> &ids, bool descending)
{
    const int rows = ids.size();
    const int lowest = rows ? *std::min_element(ids.cbegin(), ids.cend()) : 0;
    QVector<quint32> keys(rows);
    // Subtracted as unsigned numbers, because the distance between two distant IDs can overflow an
    // int.
    for (int row = 0; row < rows; ++row)
        keys[row] = quint32(ids.at(row)) - quint32(lowest);
    return orderByKeys(keys, descending);
}

// Packs each key above its row number in 64 bits, sorts by the key and reads the rows back.
// Descending order sorts by highest minus key instead of reversing the result, so equal keys keep
// the table's order both ways: keys 2, 0, 2 give rows 1, 0, 2 ascending and 0, 2, 1 descending.
QVector<int> DProxyModel::orderByKeys(const QVector<quint32> &keys, bool descending)
{
    const int rows = keys.size();
    const quint32 highest = rows ? *std::max_element(keys.cbegin(), keys.cend()) : 0;
    QVector<quint64> items(rows);
    QVector<quint64> spare(rows);
    const int jobs = RadixSort::jobsFor(rows);
    PoolJobs::run(jobs, [&](int k) {
        quint64 *item = items.data();
        // A job ends where the next one starts, so the threads write separate parts of items and
        // need no lock.
        for (int row = RadixSort::sliceStart(rows, jobs, k); row < RadixSort::sliceStart(rows, jobs, k + 1); ++row)
            item[row] = (quint64(descending ? highest - keys.at(row) : keys.at(row)) << 32) | quint32(row);
    });
    // Read the result through the returned pointer, not from items; both buffers have to live
    // until the rows are copied out.
    const quint64 *sorted = RadixSort::sort(items.data(), spare.data(), rows, RadixSort::bitsOf(highest));
    QVector<int> order(rows);
    // The cast to quint32 cuts off the key and leaves the row.
    for (int row = 0; row < rows; ++row)
        order[row] = int(quint32(sorted[row]));
    return order;
}

// Gives the order of an item's rows by the current sort, cached per item. The reference points
// into childOrders, so use it before the entry is replaced or the maps are dropped.
const DProxyModel::ChildOrder &DProxyModel::childOrder(const DModelItem *item) const
{
    // Made again when the item's rows were fetched since.
    const int count = item->children.size();
    auto it = childOrders.find(item);
    if (it != childOrders.end() && it->sourceRows.size() == count)
        return *it;
    ChildOrder order;
    order.sourceRows.resize(count);
    std::iota(order.sourceRows.begin(), order.sourceRows.end(), 0);
    const auto less = [this, item](int a, int b) {
        return lessThan(cards->itemIndex(item->children.at(a), sortedColumn),
                        cards->itemIndex(item->children.at(b), sortedColumn));
    };
    // Descending order swaps the arguments rather than reversing the result, so that rows with
    // equal values stay in source order.
    if (sortedOrder == Qt::AscendingOrder)
        std::stable_sort(order.sourceRows.begin(), order.sourceRows.end(), less);
    else
        std::stable_sort(order.sourceRows.begin(), order.sourceRows.end(),
                         [&less](int a, int b) { return less(b, a); });
    order.proxyRows.resize(count);
    // Inverts the order: sourceRows {2, 0, 1} gives proxyRows {1, 2, 0}.
    for (int row = 0; row < count; ++row)
        order.proxyRows[order.sourceRows.at(row)] = row;
    return *childOrders.insert(item, order);
}

// The item must not be the root, whose parent is null. Below the top level nothing is filtered, so
// the source row is changed by sorting alone.
int DProxyModel::proxyRowOf(const DModelItem *item) const
{
    const DModelItem *up = item->parent;
    if (!up->parent) {
        if (!mapped)
            mapTopRows();
        return proxyTopRow(item->row);
    }
    return sortsByColumn() ? childOrder(up).proxyRows.at(item->row) : item->row;
}

const DModelItem *DProxyModel::itemAt(const QModelIndex &index) const
{
    return isTop(index) ? cards->topItem(topSourceRow(index)) : itemOf(index);
}

QModelIndex DProxyModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= filterColumns)
        return {};
    if (!parent.isValid()) {
        if (row >= topRowCount())
            return {};
        return createIndex(row, column, topId(sourceTopRow(row)));
    }
    // An index of another model carries an id of another meaning, which itemAt() would misread.
    if (parent.model() != this || parent.column() != 0)
        return {};
    const DModelItem *item = itemAt(parent);
    if (row >= item->children.size())
        return {};
    return createIndex(row, column, item->children.at(sortsByColumn() ? childOrder(item).sourceRows.at(row) : row));
}

// Reads row data but no item. The row is not checked here and must be below rowCount(). DModelView
// calls this from several pool threads at once, so it must not change any state.
QModelIndex DProxyModel::topRowIndex(int row, bool *mayHaveRows) const
{
    const int source = sourceTopRow(row);
    *mayHaveRows = cards->rowsExpandable().at(source);
    return createIndex(row, 0, topId(source));
}

QModelIndex DProxyModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || isTop(child))
        return {};
    DModelItem *up = itemOf(child)->parent;
    const int row = proxyRowOf(up);
    if (row < 0)
        return {};
    // Must give the same id as index() does for this row, since QModelIndex compares ids as well
    // as row and column.
    return isTopLevel(up) ? createIndex(row, 0, topId(up->row)) : createIndex(row, 0, up);
}

QModelIndex DProxyModel::sibling(int row, int column, const QModelIndex &index) const
{
    if (!index.isValid() || column < 0 || column >= filterColumns)
        return {};
    // The id does not depend on the column, so a cell of the same row needs no look at the parent.
    if (row == index.row())
        return createIndex(row, column, index.internalId());
    return this->index(row, column, parent(index));
}

int DProxyModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return topRowCount();
    return parent.column() == 0 ? itemAt(parent)->children.size() : 0;
}

int DProxyModel::columnCount(const QModelIndex &) const
{
    return cards->columnCount();
}

// The item must not be the root, as its parent is read.
bool DProxyModel::isTopLevel(const DModelItem *item)
{
    return !item->parent->parent;
}

// Top-level cells beyond the first column give true without a lookup, which keeps flags() from
// marking them as childless.
bool DProxyModel::mayHaveChildren(const QModelIndex &index) const
{
    // A card row with reference fields shows an expander before its rows are made, and keeps it.
    if (isTop(index))
        return index.column() > 0 || cards->rowsExpandable().at(topSourceRow(index));
    return itemOf(index)->isExpandable();
}

bool DProxyModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return topRowCount() > 0;
    if (isTop(parent) && parent.column() == 0)
        return mayHaveChildren(parent);
    // For a row below the top level, having reference fields is not enough: it must have rows, or
    // rows still to fetch.
    const QModelIndex source = mapToSource(parent);
    if (!cards->hasChildren(source))
        return false;
    return cards->canFetchMore(source) || cards->rowCount(source) > 0;
}

QVariant DProxyModel::data(const QModelIndex &index, int role) const
{
    return index.isValid() ? cards->data(mapToSource(index), role) : QVariant();
}

Qt::ItemFlags DProxyModel::flags(const QModelIndex &index) const
{
    // The card table's flags: every row selectable and enabled, none editable.
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return mayHaveChildren(index) ? flags : flags | Qt::ItemNeverHasChildren;
}

QVariant DProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The section is a shown row, so it is mapped to its source row and the label follows the card
    // when sorted.
    if (orientation == Qt::Vertical)
        return section >= 0 && section < topRowCount() ? cards->headerData(sourceTopRow(section), orientation, role)
                                                       : QVariant();
    const QVariant value = cards->headerData(section, orientation, role);
    // The suffix goes on the display text alone; DModelHeaderView sends blanks that leave room for
    // its filter button.
    if (role == Qt::DisplayRole)
        return value.toString() + headerSuffix;
    return value;
}

// The top level has nothing to fetch: its rows arrive with a reset of the card table.
bool DProxyModel::canFetchMore(const QModelIndex &parent) const
{
    return parent.isValid() && cards->canFetchMore(mapToSource(parent));
}

// The added rows change the item's child count, by which childOrder() notices that its cached
// order is out of date.
void DProxyModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid())
        cards->fetchMore(mapToSource(parent));
}

// Reads the source row or item from the index itself, so it works even while the maps are being
// replaced.
QModelIndex DProxyModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid())
        return {};
    if (isTop(proxyIndex))
        return cards->index(topSourceRow(proxyIndex), proxyIndex.column());
    return cards->itemIndex(itemOf(proxyIndex), proxyIndex.column());
}

QModelIndex DProxyModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    DModelItem *item = DModel::itemFromIndex(sourceIndex);
    // Only the top level is filtered: a row is shown when its card row is.
    const DModelItem *top = item;
    while (!isTopLevel(top))
        top = top->parent;
    const int row = proxyRowOf(item);
    // The first test catches a rejected card row, the second a reference row whose card row is
    // rejected.
    if (row < 0 || proxyRowOf(top) < 0)
        return {};
    return top == item ? createIndex(row, sourceIndex.column(), topId(item->row))
                       : createIndex(row, sourceIndex.column(), item);
}

bool DProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // The casts make a negative row huge, so one comparison covers both ends of the range. Rows
    // below a card and rows out of range are accepted.
    if (!filtering || sourceParent.isValid() || uint(sourceRow) >= uint(cards->rowIds().size()))
        return true;
    return acceptsTopLevel(sourceRow);
}

bool DProxyModel::acceptsTopLevel(int row) const
{
    // The ID and type tests read the keys kept by row; the others the cell's display text.
    if (idTest && !idList.contains(cards->rowIds().at(row)))
        return false;
    if (typeTest && !typeAccepted.at(cards->rowTypes().at(row)))
        return false;
    // The column texts come last because they have to be fetched from the card, and the first
    // mismatch ends the loop. A row without a card passes these tests.
    for (const int column : textColumns) {
        const DFileCard *card = cards->topItem(row)->card;
        if (card && !acceptsText(column, cards->cardText(card, column)))
            return false;
    }
    return true;
}

// A pattern has to match the whole text, ignoring case: "ab*" accepts "Abc" but not "cab". List
// values must be equal to the text, case included.
bool DProxyModel::acceptsText(int column, const QString &text) const
{
    const QRegExp &pattern = patterns.at(column);
    return pattern.pattern().isEmpty() ? listSets.at(column).contains(text) : pattern.exactMatch(text);
}

bool DProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Card rows compare by their keys, in the order their display values give.
    const DModelItem *x = DModel::itemFromIndex(left);
    const DModelItem *y = DModel::itemFromIndex(right);
    const DFileCard *a = x->card;
    const DFileCard *b = y->card;
    // A reference without a card has no fields to compare, so the displayed values decide.
    if (!a || !b || left.column() != right.column())
        return isValueLessThan(left.data(), right.data());
    switch (left.column()) {
    case DModel::IdColumn:
        return x->id < y->id;
    // Compares bytes without making strings; Latin-1 bytes sort like their Unicode code points.
    // When one name begins with the other, the shorter comes first, as "Ab" before "Abc".
    case DModel::NameColumn: {
        const QLatin1String first = DModel::nameOf(a);
        const QLatin1String second = DModel::nameOf(b);
        const int common = std::min(first.size(), second.size());
        const int order = std::memcmp(first.data(), second.data(), size_t(common));
        return order < 0 || (order == 0 && first.size() < second.size());
    }
    case DModel::FileColumn:
        // Cards of one file are equal here, which saves making the text twice.
        if (a->file == b->file)
            return false;
        return cards->cardText(a, DModel::FileColumn) < cards->cardText(b, DModel::FileColumn);
    default:
        return cards->cardText(a, left.column()) < cards->cardText(b, right.column());
    }
}
