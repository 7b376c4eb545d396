#ifndef DMODELHEADERFILTERBUTTON_H
#define DMODELHEADERFILTERBUTTON_H

#include <QPushButton>

class DModelHeaderFilterButtonMenu;
class DModelHeaderView;

// The small button in a header section that opens the column's filter menu and shows by its icon
// whether the column filters anything.
class DModelHeaderFilterButton : public QPushButton
{
    Q_OBJECT

public:
    DModelHeaderFilterButton(int column, DModelHeaderView *header);

    int column() const { return filterColumn; }
    DModelHeaderFilterButtonMenu *filterMenu() const { return valueMenu; }
    // Places the button at the right end of its section.
    void updateGeometry();
    void updateIcon();

private:
    DModelHeaderView *header;
    int filterColumn;
    DModelHeaderFilterButtonMenu *valueMenu;
};

#endif // DMODELHEADERFILTERBUTTON_H
