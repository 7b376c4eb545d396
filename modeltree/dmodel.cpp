#include "modeltree/dmodel.h"

#include "core/dfiletree.h"

DModel::DModel(DFileTree *tree) : QStandardItemModel(tree), tree(tree) { }

void DModel::loadModel(int includeLevels)
{
    Q_UNUSED(includeLevels)
}
