#ifndef DMODELHEADERVIEW_H
#define DMODELHEADERVIEW_H

#include <QHeaderView>
#include <QMetaObject>
#include <QVector>

class DModelHeaderFilterButton;
class DProxyModel;

// The horizontal header of the card table view, with a filter button in every section while its
// model is the card table's proxy. The buttons are made again at every reset of the proxy.
class DModelHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit DModelHeaderView(QWidget *parent);

    // Drops the previous model's buttons; a loaded card table gets its buttons at once.
    void setModel(QAbstractItemModel *model) override;
    DProxyModel *proxy() const { return proxyModel; }
    const QVector<DModelHeaderFilterButton *> &filterButtons() const { return buttons; }
    void rebuildFilterButtons();

public slots:
    void updateFilterButtonGeometries();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void deleteFilterButtons();

    DProxyModel *proxyModel = nullptr;
    QVector<DModelHeaderFilterButton *> buttons;
    QMetaObject::Connection resetConnection;
};

#endif // DMODELHEADERVIEW_H
