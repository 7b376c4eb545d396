#include "filetools/executablesfirstmodel.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemModel>

ExecutablesFirstModel::ExecutablesFirstModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    setSortCaseSensitivity(Qt::CaseInsensitive);
    // Sorted from the first rows on, whether or not the dialog's view asks for a sort.
    sort(0, Qt::AscendingOrder);
}

int ExecutablesFirstModel::group(const QModelIndex &index) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (!files)
        return 2;
    const QFileInfo info = files->fileInfo(index.sibling(index.row(), 0));
    if (info.isDir())
        return 0;
    return info.isExecutable() ? 1 : 2;
}

bool ExecutablesFirstModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const int leftGroup = group(left);
    const int rightGroup = group(right);
    if (leftGroup != rightGroup)
        return leftGroup < rightGroup;
    // Sizes and dates by their values, as the dialog sorts them without this model.
    if (const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel())) {
        if (left.column() == 1)
            return files->size(left) < files->size(right);
        if (left.column() == 3)
            return files->lastModified(left) < files->lastModified(right);
    }
    return QSortFilterProxyModel::lessThan(left, right);
}
