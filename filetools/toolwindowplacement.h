#ifndef TOOLWINDOWPLACEMENT_H
#define TOOLWINDOWPLACEMENT_H

#include <QSize>

class QWidget;

// Where a tool's own window first opens: at the size its content asks for, within the free area
// of the screen its owner is on, centred over the owner and moved onto the screen where it would
// stand over an edge.
class ToolWindowPlacement
{
public:
    // The part of the free screen area a window may take at most.
    static constexpr int maximumPercent = 90;

    static void place(QWidget *window, const QWidget *owner, const QSize &wanted);
};

#endif // TOOLWINDOWPLACEMENT_H
