/*
 * Serves the margin and the field ruler: drawing goes to EditorPainter, and mouse input becomes
 * selections, tags or events for the text area. A left press keeps a cursor in
 * marginArea->pressCursor, and later moves build a whole-line selection from it, so nothing is
 * selected until a press has set it. While marginArea->tagging is set, moves leave the selection
 * alone and the release toggles the tags instead.
 */
#include "editor/editor.h"

#include "editor/editorpainter.h"
#include "editor/headerarea.h"
#include "editor/marginarea.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

// The margin

void Editor::marginAreaPaintEvent(QPaintEvent *e)
{
    QPainter painter(marginArea);
    const QRect area = e->rect();
    EditorPainter(*this, visibleLines(area.top(), area.bottom()), contentOffset())
        .paintMargin(painter, area, marginArea->width());
}

// An invalid colour means no bar. With loadRevision 3 and saveRevision 7, a line at revision 3
// gets none, 5 is green (changed and saved) and 9 is red (not yet saved).
QColor Editor::changeBarColor(const QTextBlock &line) const
{
    const int revision = line.revision();
    if (revision <= loadRevision || undoneRevisions.holdsTextBefore(revision))
        return QColor();
    return revision > saveRevision ? QColor(Qt::red) : QColor(Qt::darkGreen);
}

void Editor::marginAreaMousePressEvent(QMouseEvent *e)
{
    if (e->buttons() != Qt::LeftButton)
        return;
    // Whole-line selections are stream selections.
    if (blockMode)
        endBlock();
    marginArea->pressCursor = cursorForPosition(e->pos());
    // Running the move handler at once makes a plain click select the pressed line.
    marginAreaMouseMoveEvent(e);
}

void Editor::marginAreaMouseMoveEvent(QMouseEvent *e)
{
    if (e->buttons() != Qt::LeftButton || marginArea->tagging || marginArea->pressCursor.isNull())
        return;
    const QTextBlock pressLine = marginArea->pressCursor.block();
    const QTextBlock line = cursorForPosition(e->pos()).block();
    QTextCursor cursor = textCursor();
    if (line.blockNumber() < pressLine.blockNumber()) {
        // Upwards, the anchor goes to the end of the pressed line, so that line stays selected
        // too; length() counts the line break, hence the - 1.
        cursor.setPosition(pressLine.position() + pressLine.length() - 1);
        cursor.setPosition(line.position(), QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(pressLine.position());
        const QTextBlock next = line.next();
        cursor.setPosition(next.isValid() ? next.position() : line.position() + line.length() - 1,
                           QTextCursor::KeepAnchor);
    }
    setTextCursor(cursor);
}

void Editor::marginAreaMouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !marginArea->tagging)
        return;
    toggleBlockTags(textCursor());
    marginArea->tagging = false;
    marginArea->update();
}

void Editor::marginAreaContextMenuEvent(QContextMenuEvent *e)
{
    QContextMenuEvent event(e->reason(), viewport()->mapFrom(this, marginArea->mapTo(this, e->pos())), e->globalPos(),
                            e->modifiers());
    contextMenuEvent(&event);
}

void Editor::marginAreaWheelEvent(QWheelEvent *e)
{
    // Scrolling only: no zoom from the margin.
    QAbstractScrollArea::wheelEvent(e);
}

// The field ruler

void Editor::headerAreaPaintEvent(QPaintEvent *e)
{
    QPainter painter(headerArea);
    EditorPainter(*this, {}, contentOffset()).paintRuler(painter, e->rect());
}

void Editor::headerAreaDoubleClickEvent(QMouseEvent *e)
{
    const int x = qRound(e->localPos().x());
    if (x < 1)
        return;
    const int b = x - int(contentOffset().x() + documentMargin());
    const int fieldWidth = 8 * charWidth;
    int field = 1;
    // With charWidth 10 a field is 80 wide: b = 80 is field 1, 81 is field 2, 800 is field 10, and
    // 801 selects nothing.
    if (b > fieldWidth) {
        field = 0;
        for (int f = 2; f <= 10 && !field; ++f) {
            if (b <= fieldWidth * f)
                field = f;
        }
        if (!field)
            return;
    }
    selectField(field);
}
