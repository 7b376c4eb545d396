#include "filetools/toolwindowplacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

void ToolWindowPlacement::place(QWidget *window, const QWidget *owner, const QSize &wanted)
{
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    const QSize size = wanted.expandedTo(window->minimumSizeHint())
                           .boundedTo(QSize(free.width() * maximumPercent / 100, free.height() * maximumPercent / 100));
    // The window manager's frame around the window, as it stands around the owner's window.
    const QWidget *ownerWindow = owner ? owner->window() : nullptr;
    const QSize decoration = ownerWindow ? ownerWindow->frameGeometry().size() - ownerWindow->size() : QSize(0, 0);
    QRect frame(QPoint(), size + decoration);
    frame.moveCenter(ownerWindow ? ownerWindow->frameGeometry().center() : free.center());
    // Onto the screen: the bottom and right edges first, so that the top-left stays in sight.
    if (frame.right() > free.right())
        frame.moveRight(free.right());
    if (frame.bottom() > free.bottom())
        frame.moveBottom(free.bottom());
    if (frame.left() < free.left())
        frame.moveLeft(free.left());
    if (frame.top() < free.top())
        frame.moveTop(free.top());
    window->resize(size);
    window->move(frame.topLeft());
}
