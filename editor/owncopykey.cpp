#include "editor/owncopykey.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

OwnCopyKey::OwnCopyKey(QObject *parent) : QObject(parent) { }

void OwnCopyKey::install(QWidget *view)
{
    view->installEventFilter(new OwnCopyKey(view));
}

bool OwnCopyKey::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event) == QKeySequence::Copy) {
        // Accepted, the key reaches the view as a key press, whose handling copies.
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
