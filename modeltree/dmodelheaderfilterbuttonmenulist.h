#ifndef DMODELHEADERFILTERBUTTONMENULIST_H
#define DMODELHEADERFILTERBUTTONMENULIST_H

#include <QListWidget>

// The value list of a filter menu: as wide as its widest row.
class DModelHeaderFilterButtonMenuList : public QListWidget
{
    Q_OBJECT

public:
    using QListWidget::QListWidget;

    QSize sizeHint() const override;
};

#endif // DMODELHEADERFILTERBUTTONMENULIST_H
