#include "app/contextmenukey.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

ContextMenuKey::ContextMenuKey(QObject *parent) : QObject(parent) { }

bool ContextMenuKey::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    if (key->key() != Qt::Key_F10 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier)
        return false;
    // The key reaches the focus widget first, then its parents: the menu is the focus widget's.
    QWidget *target = QApplication::focusWidget();
    if (!target || watched != target || !target->isEnabled())
        return false;
    // Where the Menu key puts it: the middle of the widget's cursor rectangle.
    const QPoint pos = target->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, pos, target->mapToGlobal(pos), key->modifiers());
    QCoreApplication::sendEvent(target, &menu);
    return true;
}
