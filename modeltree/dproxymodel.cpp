#include "modeltree/dproxymodel.h"

#include "modeltree/dmodel.h"

#include <cstring>

DProxyModel::DProxyModel(DModel *source, QObject *parent)
    : QSortFilterProxyModel(parent),
      cards(source),
      patterns(filterColumns),
      lists(filterColumns),
      listSets(filterColumns),
      active(filterColumns)
{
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
    if (!filtering) {
        invalidate();
        return;
    }
    emit layoutAboutToBeChanged();
    invalidateFilter();
    emit layoutChanged();
    // Rows accepted again come back in source order: restore the sort.
    if (sortColumn() >= 0)
        sort(sortColumn(), sortOrder());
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

bool DProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!filtering || sourceParent.isValid())
        return true;
    const DModelItem *item = cards->rootItem()->children.value(sourceRow);
    if (!item || !item->card)
        return true;
    const DFileCard *card = item->card;
    for (int column = 0; column < filterColumns; ++column) {
        if (!active.at(column))
            continue;
        if (column == DModel::IdColumn && hasIdList) {
            if (!idList.contains(card->card.id))
                return false;
            continue;
        }
        const QString text = cards->cardText(card, column);
        const QRegExp &pattern = patterns.at(column);
        if (pattern.pattern().isEmpty() ? !listSets.at(column).contains(text) : !pattern.exactMatch(text))
            return false;
    }
    return true;
}

bool DProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Card rows compare by their keys, in the order their display values give.
    const DFileCard *a = DModel::itemFromIndex(left)->card;
    const DFileCard *b = DModel::itemFromIndex(right)->card;
    if (!a || !b || left.column() != right.column())
        return QSortFilterProxyModel::lessThan(left, right);
    switch (left.column()) {
    case DModel::IdColumn:
        return a->card.id < b->card.id;
    case DModel::NameColumn: {
        const QLatin1String x = DModel::nameOf(a);
        const QLatin1String y = DModel::nameOf(b);
        const int common = std::min(x.size(), y.size());
        const int order = std::memcmp(x.data(), y.data(), size_t(common));
        return order < 0 || (order == 0 && x.size() < y.size());
    }
    case DModel::FileColumn:
        if (a->file == b->file)
            return false;
        return cards->cardText(a, DModel::FileColumn) < cards->cardText(b, DModel::FileColumn);
    default:
        return cards->cardText(a, left.column()) < cards->cardText(b, right.column());
    }
}
