/*
 * Passes the strip's events and its width on to the editor, except for the double click, which
 * only sets a flag here.
 */
#include "editor/marginarea.h"

#include "editor/editor.h"

#include <QMouseEvent>

MarginArea::MarginArea(Editor *editor) : QWidget(editor), editor(editor) { }

QSize MarginArea::sizeHint() const
{
    return QSize(editor->marginWidth(), 0);
}

void MarginArea::mousePressEvent(QMouseEvent *e)
{
    editor->marginAreaMousePressEvent(e);
}

void MarginArea::mouseReleaseEvent(QMouseEvent *e)
{
    editor->marginAreaMouseReleaseEvent(e);
}

void MarginArea::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Qt sends this event in place of the second press, so the release after it finds the flag
    // set. A double click with another button clears it.
    tagging = e->button() == Qt::LeftButton;
}

void MarginArea::mouseMoveEvent(QMouseEvent *e)
{
    editor->marginAreaMouseMoveEvent(e);
}

void MarginArea::wheelEvent(QWheelEvent *e)
{
    editor->marginAreaWheelEvent(e);
}

void MarginArea::paintEvent(QPaintEvent *e)
{
    editor->marginAreaPaintEvent(e);
}

void MarginArea::contextMenuEvent(QContextMenuEvent *e)
{
    editor->marginAreaContextMenuEvent(e);
}
