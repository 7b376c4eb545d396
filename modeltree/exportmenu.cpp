#include "modeltree/exportmenu.h"

ExportMenu::ExportMenu(QWidget *parent) : QMenu(parent)
{
    setToolTipsVisible(true);
}

void ExportMenu::mouseReleaseEvent(QMouseEvent *event)
{
    QAction *action = activeAction();
    if (!action || !action->isEnabled() || action == command) {
        QMenu::mouseReleaseEvent(event);
        return;
    }
    // Disabled, the base class neither triggers the option nor closes the menu.
    action->setEnabled(false);
    QMenu::mouseReleaseEvent(event);
    action->setEnabled(true);
    action->activate(QAction::Trigger);
}
