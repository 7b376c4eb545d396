#ifndef EXECUTABLESFIRSTMODEL_H
#define EXECUTABLESFIRSTMODEL_H

#include <QSortFilterProxyModel>

// The order of a file dialog that picks a program: folders, then executable files, then the other
// files, each group by name. Its source is the dialog's QFileSystemModel.
class ExecutablesFirstModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit ExecutablesFirstModel(QObject *parent = nullptr);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    // 0 a folder, 1 an executable file, 2 any other file.
    int group(const QModelIndex &index) const;
};

#endif // EXECUTABLESFIRSTMODEL_H
