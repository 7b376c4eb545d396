#include "modeltree/dproxymodel.h"

#include "modeltree/dmodel.h"

DProxyModel::DProxyModel(DModel *source, QObject *parent) : QSortFilterProxyModel(parent)
{
    setSourceModel(source);
}
