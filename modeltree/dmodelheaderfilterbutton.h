#ifndef DMODELHEADERFILTERBUTTON_H
#define DMODELHEADERFILTERBUTTON_H

#include <QPointer>
#include <QPushButton>

class DModelHeaderFilterButtonMenu;
class DProxyModel;
class QHeaderView;

// The small button in a header section that opens the column's filter menu and shows by its icon
// whether the column filters anything.
class DModelHeaderFilterButton : public QPushButton
{
    Q_OBJECT

public:
    // The button of a column of the header, which shows the proxy's filters.
    DModelHeaderFilterButton(int column, QHeaderView *header, DProxyModel *proxy);

    int column() const { return filterColumn; }
    DModelHeaderFilterButtonMenu *filterMenu() const { return valueMenu; }
    // Places the button at the right end of its section.
    void updateGeometry();
    void updateIcon();

private:
    QHeaderView *header;
    const QPointer<DProxyModel> proxy;
    int filterColumn;
    DModelHeaderFilterButtonMenu *valueMenu;
};

#endif // DMODELHEADERFILTERBUTTON_H
