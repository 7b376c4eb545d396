/*
 * Keeps one filter button in each header section while the model is a DProxyModel. A reset of the
 * proxy deletes the buttons and makes new ones, while a resized or moved section or a changed sort
 * indicator just places the existing ones again. The button's width goes back to the proxy as
 * blanks after the header texts.
 */
#include "modeltree/dmodelheaderview.h"

#include "modeltree/dmodel.h"
#include "modeltree/dmodelheaderfilterbutton.h"
#include "modeltree/dproxymodel.h"

#include <QFontMetrics>

static void initResources()
{
    // Q_INIT_RESOURCE cannot be expanded inside a namespace, so it needs a function at global
    // scope.
    Q_INIT_RESOURCE(modeltree);
}

DModelHeaderView::DModelHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    initResources();
    connect(this, &QHeaderView::sectionResized, this, &DModelHeaderView::updateFilterButtonGeometries);
    connect(this, &QHeaderView::sectionMoved, this, &DModelHeaderView::updateFilterButtonGeometries);
    connect(this, &QHeaderView::sortIndicatorChanged, this, &DModelHeaderView::updateFilterButtonGeometries);
    setSectionsMovable(true);
}

void DModelHeaderView::setModel(QAbstractItemModel *model)
{
    // Goes first so that the header's own reset handling is connected before resetConnection, and
    // count() is up to date when the buttons are rebuilt.
    QHeaderView::setModel(model);
    disconnect(resetConnection);
    deleteFilterButtons();
    proxyModel = qobject_cast<DProxyModel *>(model);
    if (!proxyModel)
        return;
    resetConnection
        = connect(proxyModel, &QAbstractItemModel::modelReset, this, &DModelHeaderView::rebuildFilterButtons);
    const auto *cards = qobject_cast<const DModel *>(proxyModel->sourceModel());
    if (cards && cards->isLoaded())
        rebuildFilterButtons();
}

void DModelHeaderView::deleteFilterButtons()
{
    // Later: a load may complete while a button's menu is open.
    for (DModelHeaderFilterButton *button : qAsConst(buttons)) {
        button->hide();
        button->deleteLater();
    }
    buttons.clear();
}

void DModelHeaderView::rebuildFilterButtons()
{
    deleteFilterButtons();
    if (!proxyModel)
        return;
    for (int section = 0; section < count(); ++section) {
        auto *button = new DModelHeaderFilterButton(section, this, proxyModel);
        button->show();
        button->updateGeometry();
        buttons.append(button);
    }
    // A button 20 pixels wide and blanks of 4 pixels give a suffix of five blanks.
    if (count() >= 2)
        proxyModel->setHeaderSuffix(
            QString(buttons.first()->width() / fontMetrics().horizontalAdvance(QLatin1Char(' ')), QLatin1Char(' ')));
}

void DModelHeaderView::updateFilterButtonGeometries()
{
    for (DModelHeaderFilterButton *button : qAsConst(buttons))
        button->updateGeometry();
}

void DModelHeaderView::resizeEvent(QResizeEvent *event)
{
    QHeaderView::resizeEvent(event);
    updateFilterButtonGeometries();
}
