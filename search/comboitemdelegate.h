#ifndef COMBOITEMDELEGATE_H
#define COMBOITEMDELEGATE_H

#include <QItemDelegate>
#include <QStringList>

// A cell editor that offers a list of texts in an editable combo box; an entry that is exactly "_"
// is a separator. The cell's text goes into the combo box and back as the base class does it.
class ComboItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit ComboItemDelegate(QObject *parent = nullptr);

    void setItems(const QStringList &items);
    QStringList items() const { return entries; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QStringList entries;
};

#endif // COMBOITEMDELEGATE_H
