#ifndef DMODEL_H
#define DMODEL_H

#include <QStandardItemModel>

class DFileTree;

// The card table of a model. Least form: an empty model with its dirty flag and signal, whose load
// does nothing yet, until the card table model is built.
class DModel : public QStandardItemModel
{
    Q_OBJECT

public:
    explicit DModel(DFileTree *tree);

    void loadModel(int includeLevels);

    DFileTree *tree;
    bool dirty = false;

signals:
    void modelDirtied();
};

#endif // DMODEL_H
