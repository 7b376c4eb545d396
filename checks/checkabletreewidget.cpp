#include "checks/checkabletreewidget.h"

#include "core/card/cardlibrary.h"

#include <QScrollBar>

CheckableTreeWidget::CheckableTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    connect(this, &QTreeWidget::itemExpanded, this, [this] { layoutPending = true; });
    connect(this, &QTreeWidget::itemCollapsed, this, [this] { layoutPending = true; });
    connect(this, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem *item) { pressedItem = item; });
    connect(this, &QTreeWidget::itemClicked, this, &CheckableTreeWidget::toggleClicked);
    connect(this, &QTreeWidget::itemChanged, this, [this] { definitionsStale = true; });
    // Clearing or removing items changes no item: without this a cleared list would keep its set.
    // The model outlives this class's part of the object (the base class clears it as it goes), so
    // the connections end with a member of this part.
    connect(model(), &QAbstractItemModel::modelReset, &modelWatch, [this] { definitionsStale = true; });
    connect(model(), &QAbstractItemModel::rowsRemoved, &modelWatch, [this] { definitionsStale = true; });
}

// A press on the check box itself is taken by the standard check-box handling and reports no
// press, so such a click toggles once, through that handling only.
void CheckableTreeWidget::toggleClicked(QTreeWidgetItem *item)
{
    if (item && item == pressedItem)
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    pressedItem = nullptr;
}

QSet<const CardDefinition *> CheckableTreeWidget::checkedCardDefinitions()
{
    if (definitionsStale) {
        checkedDefinitions.clear();
        // The pointers the cards carry, not entries of a copied definition table.
        for (int group = 0; group < topLevelItemCount(); ++group) {
            const QTreeWidgetItem *groupItem = topLevelItem(group);
            for (int row = 0; row < groupItem->childCount(); ++row) {
                const QTreeWidgetItem *card = groupItem->child(row);
                if (card->checkState(0) != Qt::Checked)
                    continue;
                if (const CardDefinition *definition = CardLibrary::cardDefinition(card->text(0)))
                    checkedDefinitions.insert(definition);
            }
        }
        definitionsStale = false;
    }
    return checkedDefinitions;
}

QSize CheckableTreeWidget::sizeHint() const
{
    return QSize(sizeHintForColumn(0) + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(),
                 7 * sizeHintForRow(0));
}

void CheckableTreeWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeWidget::mouseReleaseEvent(event);
    // A press released elsewhere reports no click: it must not make a later click toggle twice.
    pressedItem = nullptr;
    if (layoutPending) {
        hide();
        show();
        layoutPending = false;
    }
}
