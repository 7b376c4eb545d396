#include "modeltree/dproxymodel.h"

#include "modeltree/dmodel.h"

#include <algorithm>
#include <cstring>

namespace {

// Rows tested to judge how much a filter change alters.
const int sampleSize = 4096;

} // namespace

DProxyModel::DProxyModel(DModel *source, QObject *parent)
    : QSortFilterProxyModel(parent),
      cards(source),
      patterns(filterColumns),
      lists(filterColumns),
      listSets(filterColumns),
      active(filterColumns),
      typeNames(cardTypeNames()),
      typeAccepted(typeNames.size()),
      typeRanks(typeNames.size())
{
    QStringList sorted = typeNames;
    std::sort(sorted.begin(), sorted.end());
    for (int type = 0; type < typeNames.size(); ++type)
        typeRanks[type] = int(sorted.indexOf(typeNames.at(type)));
    setDynamicSortFilter(false);
    setSourceModel(source);
    resetFilters();
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &DProxyModel::resetFilters);
}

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
    sampleShown.clear();
    idTest = false;
    typeTest = false;
    textColumns.clear();
}

void DProxyModel::setFilterPattern(int column, const QString &pattern)
{
    if (column < 0 || column >= filterColumns)
        return;
    if (column == DModel::IdColumn) {
        const QString text = pattern.trimmed();
        idList.clear();
        hasIdList
            = text.contains(QLatin1Char(':')) || text.contains(QLatin1Char(',')) || text.contains(QLatin1Char(' '));
        if (hasIdList)
            idList.parse(text); // a bad item leaves the IDs read before it
    }
    patterns[column].setPattern(pattern);
    updateActive(column);
    updateFiltering();
}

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
    for (int type = 0; type < typeNames.size(); ++type)
        typeAccepted[type] = acceptsText(DModel::TypeColumn, typeNames.at(type));
    idTest = active.at(DModel::IdColumn) && hasIdList;
    typeTest = active.at(DModel::TypeColumn);
    textColumns.clear();
    for (int column = 0; column < filterColumns; ++column) {
        if (active.at(column) && column != DModel::TypeColumn && (column != DModel::IdColumn || !hasIdList))
            textColumns.append(column);
    }
    if (!filtering) {
        sampleShown.clear();
        invalidate();
        rowCount();
        return;
    }
    if (changesManyRows()) {
        // A new mapping, made at once; it comes in the sort order when a sort column is set.
        invalidate();
    } else {
        emit layoutAboutToBeChanged();
        invalidateFilter();
        emit layoutChanged();
        // Rows accepted again come back in source order: restore the sort.
        if (sortColumn() >= 0)
            sort(sortColumn(), sortOrder());
    }
    // The top level is mapped now, not at the view's next look.
    rowCount();
}

bool DProxyModel::changesManyRows()
{
    // Re-filtering row by row keeps a set of the removed rows and moves the mapping once per run
    // of removed rows; a new mapping costs a sort of the rows kept.
    const int rows = cards->rowIds().size();
    const int step = std::max(1, rows / sampleSize);
    QVector<bool> shown;
    shown.reserve(rows / step + 1);
    int changed = 0;
    int accepted = 0;
    for (int row = 0, sample = 0; row < rows; row += step, ++sample) {
        const bool now = acceptsTopLevel(row);
        const bool before = sampleShown.isEmpty() || sampleShown.at(sample);
        changed += now != before;
        accepted += now;
        shown.append(now);
    }
    sampleShown = shown;
    return changed * 5 > accepted;
}

QString DProxyModel::filterPattern(int column) const
{
    return patterns.value(column).pattern();
}

QStringList DProxyModel::filterList(int column) const
{
    return lists.value(column);
}

void DProxyModel::setHeaderSuffix(const QString &suffix)
{
    headerSuffix = suffix;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QVariant DProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const QVariant value = QSortFilterProxyModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return value.toString() + headerSuffix;
    return value;
}

bool DProxyModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return QSortFilterProxyModel::hasChildren(parent);
    const QModelIndex source = mapToSource(parent);
    if (!source.isValid() || !cards->hasChildren(source))
        return false;
    return cards->canFetchMore(source) || cards->rowCount(source) > 0;
}

bool DProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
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
    for (const int column : textColumns) {
        const DFileCard *card = cards->rootItem()->children.at(row)->card;
        if (card && !acceptsText(column, cards->cardText(card, column)))
            return false;
    }
    return true;
}

bool DProxyModel::acceptsText(int column, const QString &text) const
{
    const QRegExp &pattern = patterns.at(column);
    return pattern.pattern().isEmpty() ? listSets.at(column).contains(text) : pattern.exactMatch(text);
}

bool DProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Top-level rows compare by the keys kept by row, without reading the items.
    const int column = left.column();
    if (column == right.column() && (column == DModel::IdColumn || column == DModel::TypeColumn)
        && cards->isTopLevel(left) && cards->isTopLevel(right)) {
        if (column == DModel::IdColumn) {
            const int *ids = cards->rowIds().constData();
            return ids[left.row()] < ids[right.row()];
        }
        const quint8 *types = cards->rowTypes().constData();
        return typeRanks.at(types[left.row()]) < typeRanks.at(types[right.row()]);
    }
    return lessThanByCards(left, right);
}

bool DProxyModel::lessThanByCards(const QModelIndex &left, const QModelIndex &right) const
{
    // Card rows compare by their keys, in the order their display values give.
    const DModelItem *x = DModel::itemFromIndex(left);
    const DModelItem *y = DModel::itemFromIndex(right);
    const DFileCard *a = x->card;
    const DFileCard *b = y->card;
    if (!a || !b || left.column() != right.column())
        return QSortFilterProxyModel::lessThan(left, right);
    switch (left.column()) {
    case DModel::IdColumn:
        return x->id < y->id;
    case DModel::NameColumn: {
        const QLatin1String first = DModel::nameOf(a);
        const QLatin1String second = DModel::nameOf(b);
        const int common = std::min(first.size(), second.size());
        const int order = std::memcmp(first.data(), second.data(), size_t(common));
        return order < 0 || (order == 0 && first.size() < second.size());
    }
    case DModel::FileColumn:
        if (a->file == b->file)
            return false;
        return cards->cardText(a, DModel::FileColumn) < cards->cardText(b, DModel::FileColumn);
    default:
        return cards->cardText(a, left.column()) < cards->cardText(b, right.column());
    }
}
