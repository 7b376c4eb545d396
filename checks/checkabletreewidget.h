#ifndef CHECKABLETREEWIDGET_H
#define CHECKABLETREEWIDGET_H

#include <QSet>
#include <QTreeWidget>

class CardDefinition;

// A card list: top-level card type groups whose children are card names of the loaded library,
// every item with a check box. A click anywhere on a row toggles it; the list asks its layout for
// a new size after an item was expanded or collapsed.
class CheckableTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CheckableTreeWidget(QWidget *parent = nullptr);

    // The library definitions of the checked cards, gathered again only after an item changed.
    QSet<const CardDefinition *> checkedCardDefinitions();

    QSize sizeHint() const override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void toggleClicked(QTreeWidgetItem *item);

    QTreeWidgetItem *pressedItem = nullptr;
    bool layoutPending = false;
    bool definitionsStale = false;
    QSet<const CardDefinition *> checkedDefinitions;
    // The receiver of the model's signals, gone before the base class's destructor runs.
    QObject modelWatch;
};

#endif // CHECKABLETREEWIDGET_H
