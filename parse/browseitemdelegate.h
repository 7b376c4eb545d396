#ifndef BROWSEITEMDELEGATE_H
#define BROWSEITEMDELEGATE_H

#include <QStyledItemDelegate>

// A cell editor for a CSV file path: a line edit with a browse button at its leading end. The text
// turns dark green when it names an existing file (relative paths are taken from the application's
// folder) and red otherwise; long paths are elided at their left end.
class BrowseItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit BrowseItemDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    // A file was chosen with the browse button; the owner writes the path into the model.
    void updateIndexRequested(const QModelIndex &index, const QVariant &value) const;
};

#endif // BROWSEITEMDELEGATE_H
