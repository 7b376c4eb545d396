#ifndef EXPORTMENU_H
#define EXPORTMENU_H

#include <QMenu>
#include <QPointer>

// A menu of options with one command: clicking an enabled option toggles it and leaves the menu
// open; clicking the command action it holds runs it and closes the menu, as a plain menu does.
// It shows the tool tips of its actions.
class ExportMenu : public QMenu
{
    Q_OBJECT

public:
    explicit ExportMenu(QWidget *parent);

    // The entry handled as in a plain menu; none after construction.
    QAction *commandAction() const { return command; }
    void setCommandAction(QAction *action) { command = action; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<QAction> command;
};

#endif // EXPORTMENU_H
