#ifndef DPROXYMODEL_H
#define DPROXYMODEL_H

#include "core/idlist.h"

#include <QRegExp>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QVector>

class DModel;

// The sort and filter proxy of the card table: one filter per column (a wildcard pattern, a list
// of accepted values or, in the ID column, an ID list) over the top-level rows; the reference rows
// below a card are always kept.
class DProxyModel : public QSortFilterProxyModel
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
    bool isFiltering() const { return filtering; }

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Reference rows are never filtered: a card has rows below it when its source item has, which
    // the view learns without a mapping made for each card it lays out.
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    void updateActive(int column);
    bool acceptsText(int column, const QString &text) const;
    void updateFiltering();
    // Whether re-filtering row by row would change many rows, judged on a sample of the rows.
    bool changesManyRows();
    // Tests a top-level row against the active filters.
    bool acceptsTopLevel(int row) const;
    Q_NEVER_INLINE bool lessThanByCards(const QModelIndex &left, const QModelIndex &right) const;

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
    // The position of each type name in sorted order: the type column's sort key.
    QVector<int> typeRanks;
    // Whether each sampled row passed the filters last applied; empty while every row passes.
    QVector<bool> sampleShown;
};

#endif // DPROXYMODEL_H
