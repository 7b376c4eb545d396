#ifndef DPROXYMODEL_H
#define DPROXYMODEL_H

#include <QSortFilterProxyModel>

class DModel;

// The sort and filter proxy of the card table. Least form: a plain proxy of its source, until the
// card table model is built.
class DProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    DProxyModel(DModel *source, QObject *parent);
};

#endif // DPROXYMODEL_H
