/*
 * Creates an editable combo box as the cell editor, filled from the stored list each time an
 * editor is made, so a later setItems() does not change one already open.
 */
#include "search/comboitemdelegate.h"

#include <QComboBox>

ComboItemDelegate::ComboItemDelegate(QObject *parent) : QItemDelegate(parent) { }

void ComboItemDelegate::setItems(const QStringList &items)
{
    entries = items;
}

QWidget *ComboItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    auto *combo = new QComboBox(parent);
    // Lets the user enter a text that is not in the list.
    combo->setEditable(true);
    combo->setFocusPolicy(Qt::StrongFocus);
    for (const QString &entry : entries) {
        if (entry == QLatin1String("_"))
            combo->insertSeparator(combo->count());
        else
            combo->addItem(entry);
    }
    return combo;
}
