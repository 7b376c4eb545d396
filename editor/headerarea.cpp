/*
 * Forwards the ruler's height, painting and double clicks to the editor that is its parent,
 * keeping no state itself.
 */
#include "editor/headerarea.h"

#include "editor/editor.h"

HeaderArea::HeaderArea(Editor *editor) : QWidget(editor), editor(editor) { }

QSize HeaderArea::sizeHint() const
{
    return QSize(0, editor->headerHeight());
}

void HeaderArea::mouseDoubleClickEvent(QMouseEvent *e)
{
    editor->headerAreaDoubleClickEvent(e);
}

void HeaderArea::paintEvent(QPaintEvent *e)
{
    editor->headerAreaPaintEvent(e);
}
