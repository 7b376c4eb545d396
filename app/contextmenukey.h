#ifndef CONTEXTMENUKEY_H
#define CONTEXTMENUKEY_H

#include <QObject>

// Shift+F10 opens the context menu of the focused widget, as the Menu key does: a context-menu
// event from the keyboard at the widget's cursor (the current item of a view, the text cursor of an
// editor). An event filter on the application.
class ContextMenuKey : public QObject
{
    Q_OBJECT

public:
    explicit ContextMenuKey(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

#endif // CONTEXTMENUKEY_H
