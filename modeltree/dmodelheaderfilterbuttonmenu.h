#ifndef DMODELHEADERFILTERBUTTONMENU_H
#define DMODELHEADERFILTERBUTTONMENU_H

#include <QMenu>
#include <QStringList>

class DModelHeaderFilterButtonMenuList;
class QLineEdit;
class QListWidgetItem;
class QToolButton;
class QWidgetAction;

// The filter menu of one card table column: a pattern line, the column's values to check, and
// Reset, Cancel and Apply.
class DModelHeaderFilterButtonMenu : public QMenu
{
    Q_OBJECT

public:
    DModelHeaderFilterButtonMenu(const QStringList &values, QWidget *parent);

    QLineEdit *lineEdit() const { return edit; }
    DModelHeaderFilterButtonMenuList *valueList() const { return list; }
    QListWidgetItem *selectAllItem() const { return selectAll; }
    // Shows a value list of the proxy's form: empty accepts nothing, a first empty entry everything.
    void setCheckStates(const QStringList &accepted);
    QStringList checkedValues() const;

signals:
    void filterPatternUpdated(const QString &pattern);
    void filterListUpdated(const QStringList &values);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onItemChanged(QListWidgetItem *item);
    void onItemClicked(QListWidgetItem *item);
    void apply();
    void reset();
    QToolButton *addButton(const QString &text, const char *name);

    QLineEdit *edit;
    DModelHeaderFilterButtonMenuList *list;
    QWidgetAction *listAction = nullptr;
    QListWidgetItem *selectAll;
    bool updating = false;
    QListWidgetItem *pressed = nullptr;
    Qt::CheckState pressedState = Qt::Unchecked;
    QToolButton *applyButton = nullptr;
};

#endif // DMODELHEADERFILTERBUTTONMENU_H
