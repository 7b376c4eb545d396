/*
 * Implements rectangular column selection in a plain text editor, by mouse, by keyboard and by
 * 8-column field. A block consists of two horizontal pixel edges plus blockCursor, whose anchor
 * and position mark its lines, while the text cursor itself holds no selection. Mouse and key
 * handlers move the edges and the text cursor, and followTextCursor carries the block's corner to
 * that cursor. Copying and clearing turn the edges back into columns and walk the block's lines.
 * endBlock resets all of this, so whatever is still needed must be read before it.
 */
#include "editor/editor.h"

#include "core/text/dutilities.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <cmath>

namespace {

QString refusalText()
{
    return Editor::tr("Line wrapping mode is on! Deactivate to enable block selection.");
}

} // namespace

// Block selection

qreal Editor::documentMargin() const
{
    return QPlainTextEdit::document()->documentMargin();
}

// Rounding undoes the truncation in edgeOfColumn: with a margin of 4 and a charWidth of 7.2,
// column 3 is stored as 25, and (25 - 4) / 7.2 = 2.92 comes back as 3.
int Editor::columnOfEdge(int x) const
{
    return qMax(0, qRound((x - documentMargin()) / charWidth));
}

int Editor::edgeOfColumn(int column) const
{
    return int(documentMargin() + column * charWidth);
}

// The edges are unordered, since a drag may go left of where it began; the smaller one is the
// first column.
int Editor::startColumn() const
{
    return columnOfEdge(qMin(blockStartX, blockEndX));
}

int Editor::endColumn() const
{
    return columnOfEdge(qMax(blockStartX, blockEndX));
}

bool Editor::isWrapped() const
{
    return lineWrapMode() != QPlainTextEdit::NoWrap;
}

// Without the content offset the x stays right when the view scrolls sideways, so it can be stored
// as a block edge.
QRect Editor::contentCursorRect(const QTextCursor &cursor) const
{
    return cursorRect(cursor).translated(-contentOffset().toPoint());
}

// Turns a viewport x into a content x on the nearest column boundary. With a margin of 4, a
// charWidth of 8 and the view scrolled right by 80, x = 30 gives (30 + 80 - 4) / 8 = 13.25, so
// column 13 and an edge at 108.
int Editor::snapToColumn(int x) const
{
    x = qBound(0, x, viewport()->width());
    const qreal margin = documentMargin();
    // Left of the first column snaps to it.
    const int n = qMax(0, int(std::floor((x - (contentOffset().x() + margin)) / charWidth + 0.5)));
    return int(margin + n * charWidth);
}

void Editor::startBlock(const QTextCursor &cursor, int x)
{
    const QRect rect = contentCursorRect(cursor);
    blockCursor = cursor;
    blockStartY = rect.top();
    blockEndY = rect.bottom();
    blockStartX = blockEndX = x;
    blockMode = true;
    viewport()->update();
}

// The braces fill the fields in the order EditorBlockState declares them, so a change of that
// order must be repeated here.
void Editor::endBlock()
{
    // Only the request outlives the block.
    static_cast<EditorBlockState &>(*this) = {blockModeRequested, false, QTextCursor(), 0, 0, 0, 0};
    viewport()->update();
}

// Moves blockCursor's free end to the text cursor and keeps its anchor, then strips the text
// cursor's own selection so that the block alone holds one.
void Editor::followTextCursor()
{
    QTextCursor cursor = textCursor();
    blockCursor.setPosition(cursor.position(), QTextCursor::KeepAnchor);
    if (cursor.hasSelection()) {
        cursor.clearSelection();
        // Keeps setTextCursor from emitting the editor's cursor signals in the middle of this
        // update.
        const bool wasBlocked = blockSignals(true);
        setTextCursor(cursor);
        blockSignals(wasBlocked);
    }
    const int bottom = contentCursorRect(cursor).bottom();
    if (bottom != blockEndY) {
        viewport()->update();
        blockEndY = bottom;
    }
    emit copyAvailable(blockCursor.hasSelection());
}

// Pixel edges go stale when charWidth changes, columns do not, so the columns must be read before
// the change. Column 10 with a margin of 4 lies at 84 for a width of 8 and at 104 for a width of
// 10.
void Editor::keepBlockColumns(int startEdgeColumn, int endEdgeColumn)
{
    if (blockMode) {
        blockStartX = edgeOfColumn(startEdgeColumn);
        blockEndX = edgeOfColumn(endEdgeColumn);
    }
}

// Fields count from 1, so field 3 spans columns 16 to 24.
void Editor::selectField(int field)
{
    if (isWrapped()) {
        emit postStatusMessage(refusalText());
        return;
    }

    // The field as a block over the whole document.
    blockMode = true;
    blockStartX = edgeOfColumn((field - 1) * 8);
    blockEndX = edgeOfColumn(field * 8);
    QTextDocument *doc = QPlainTextEdit::document();
    const QTextBlock firstLine = doc->firstBlock();
    QTextCursor cursor = textCursor();
    cursor.setPosition(0);
    const int startIndex = (field - 1) * 8;
    // length() counts the line break, so length() - 1 is the line's last position; a first line
    // too short for the field is anchored there.
    cursor.setPosition(startIndex < firstLine.length() ? startIndex : firstLine.length() - 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    // The cursor now stands at the end of the last line and goes back by what exceeds the field:
    // without tabs, from column 40 to column 16 for field 2, which is 24 steps.
    const int g = DUtilities::visualColumn(cursor, tabStop);
    if (g > field * 8)
        cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, g - field * 8);
    blockCursor = cursor;
    QTextCursor text = cursor;
    text.clearSelection();
    // The text cursor goes to the block's end, the view stays where the user picked the field.
    const int vertical = verticalScrollBar()->value();
    const int horizontal = horizontalScrollBar()->value();
    setTextCursor(text);
    verticalScrollBar()->setValue(vertical);
    horizontalScrollBar()->setValue(horizontal);
    viewport()->update();
}

// Records the request and converts the selection to match: a text selection becomes a block, or a
// block becomes a text selection. While lines wrap, switching on also takes the second path.
void Editor::setBlockMode(bool on)
{
    blockModeRequested = on;
    if (on && !isWrapped()) {
        QTextCursor cursor = textCursor();
        if (blockMode || !cursor.hasSelection())
            return;
        QTextCursor start = cursor;
        start.setPosition(cursor.selectionStart());
        QTextCursor end = cursor;
        end.setPosition(cursor.selectionEnd());
        const QRect startRect = contentCursorRect(start);
        const QRect endRect = contentCursorRect(end);
        blockCursor = cursor;
        blockStartX = startRect.left();
        blockStartY = startRect.top();
        blockEndX = endRect.left();
        blockEndY = endRect.bottom();
        blockMode = true;
        cursor.clearSelection();
        setTextCursor(cursor);
        viewport()->update();
        return;
    }
    if (blockMode && blockCursor.hasSelection()) {
        const QTextCursor cursor = blockCursor;
        endBlock();
        setTextCursor(cursor);
    }
}

// The point is in viewport coordinates, so the content edges are shifted by the scroll offset
// before the comparison.
bool Editor::blockContains(const QPoint &point) const
{
    const int ox = qRound(contentOffset().x());
    if (point.x() < edgeOfColumn(startColumn()) + ox || point.x() > edgeOfColumn(endColumn()) + ox)
        return false;
    // The rows are those of the block's lines as they lie now, whatever the view scrolled since.
    const QTextDocument *doc = QPlainTextEdit::document();
    const int first = doc->findBlock(blockCursor.selectionStart()).blockNumber();
    const int last = doc->findBlock(blockCursor.selectionEnd()).blockNumber();
    for (const VisibleLine &line : visibleLines(point.y(), point.y())) {
        if (point.y() >= line.rect.top() && point.y() <= line.rect.bottom()) {
            const int number = line.block.blockNumber();
            return number >= first && number <= last;
        }
    }
    return false;
}

// Adds one piece per line of the block, short lines included, so that rows stay matched when
// pasted as columns. Alt expands tabs before cutting; otherwise the characters are taken as they
// are.
void Editor::copyColumns()
{
    const int start = startColumn();
    const int end = endColumn();
    const bool expand = QGuiApplication::keyboardModifiers() & Qt::AltModifier;
    const QTextDocument *doc = QPlainTextEdit::document();
    const QTextBlock last = doc->findBlock(blockCursor.selectionEnd());
    QStringList pieces;
    for (QTextBlock block = doc->findBlock(blockCursor.selectionStart()); block.isValid(); block = block.next()) {
        if (expand) {
            pieces << DUtilities::expandTabs(block.text(), tabStop).mid(start, end - start);
        } else {
            const int a = DUtilities::positionForColumn(block, start, tabStop);
            const int b = DUtilities::positionForColumn(block, end, tabStop);
            pieces << block.text().mid(a, b - a);
        }
        if (block == last)
            break;
    }
    QApplication::clipboard()->setText(pieces.join(QLatin1Char('\n')));
    // The main window resets the column width on clipboard changes; that must come first.
    QCoreApplication::processEvents();
    emit columnCopyAvailable(end - start);
}

void Editor::clearColumnText()
{
    if (isReadOnly() || !blockMode)
        return;
    const int start = startColumn();
    const int end = endColumn();
    QTextDocument *doc = QPlainTextEdit::document();
    QTextCursor edit(doc);
    edit.beginEditBlock();
    // selectionEnd is read anew on each pass because blockCursor shifts with the removals; a
    // number stored beforehand could reach into lines below the block.
    for (QTextBlock block = doc->findBlock(blockCursor.selectionStart());
         block.isValid() && block.position() <= blockCursor.selectionEnd(); block = block.next()) {
        const int a = DUtilities::positionForColumn(block, start, tabStop);
        const int b = DUtilities::positionForColumn(block, end, tabStop);
        if (b > a) {
            edit.setPosition(block.position() + a);
            edit.setPosition(block.position() + b, QTextCursor::KeepAnchor);
            edit.removeSelectedText();
        }
    }
    edit.endEditBlock();
    // Read after the removals have shifted blockCursor, and before endBlock resets it.
    const int position = blockCursor.selectionStart();
    endBlock();
    QTextCursor cursor = textCursor();
    cursor.setPosition(position);
    setTextCursor(cursor);
}

void Editor::startBlockFromCursor(QMouseEvent *e)
{
    if (isWrapped()) {
        pressText(e);
        emit postStatusMessage(refusalText());
        return;
    }
    // Cursor and x must be taken before pressText moves the text cursor to the click.
    const QTextCursor cursor = textCursor();
    const int x = contentCursorRect(cursor).left();
    startBlock(cursor, x);
    // Moving the cursor carries the block's corner along.
    pressText(e);
    blockEndX = snapToColumn(e->pos().x());
    viewport()->update();
}

// Alt inverts the default: it asks for a block when blockModeRequested is off and for plain text
// when it is on. Shift extends an existing selection, or starts one at the text cursor. A plain
// press goes through pressText first, because the new block is anchored where that puts the
// cursor.
void Editor::mousePressEvent(QMouseEvent *e)
{
    // Other bits, such as the keypad modifier, are masked out because they would make the exact
    // comparisons below fail.
    const Qt::KeyboardModifiers modifiers
        = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const auto withModifiers = [e](Qt::KeyboardModifiers m) {
        return QMouseEvent(e->type(), e->localPos(), e->windowPos(), e->screenPos(), e->button(), e->buttons(), m,
                           e->source());
    };
    if (e->button() == Qt::LeftButton && (modifiers & Qt::ShiftModifier)) {
        const bool selected = blockMode ? blockCursor.hasSelection() : textCursor().hasSelection();
        if (selected) {
            QMouseEvent extend = withModifiers(e->modifiers() & ~Qt::AltModifier);
            pressText(&extend);
            if (blockMode) {
                blockEndX = snapToColumn(e->pos().x());
                viewport()->update();
            }
            return;
        }
        if (blockModeRequested) {
            if (modifiers == Qt::ShiftModifier) {
                startBlockFromCursor(e);
                return;
            }
            if (modifiers == (Qt::ShiftModifier | Qt::AltModifier)) {
                if (blockMode)
                    endBlock();
                QMouseEvent shift = withModifiers(Qt::ShiftModifier);
                pressText(&shift);
                return;
            }
        } else if (modifiers == (Qt::ShiftModifier | Qt::AltModifier)) {
            startBlockFromCursor(e);
            return;
        }
    }

    pressText(e);
    if (e->button() != Qt::LeftButton)
        return;
    if (blockMode) {
        endBlock();
        // endBlock emits nothing itself, so listeners learn here that the selection is gone.
        emit cursorPositionChanged();
        emit copyAvailable(false);
    }
    const bool starts = blockModeRequested ? modifiers != Qt::AltModifier : modifiers == Qt::AltModifier;
    if (!starts)
        return;
    if (isWrapped()) {
        emit postStatusMessage(refusalText());
        return;
    }
    startBlock(textCursor(), snapToColumn(e->pos().x()));
}

void Editor::mouseMoveEvent(QMouseEvent *e)
{
    if (ownsPress && (e->buttons() & Qt::LeftButton)) {
        QTextCursor cursor = textCursor();
        cursor.setPosition(cursorForPosition(e->pos()).position(), QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    // Qt's move scrolls while the drag is outside the viewport.
    QPlainTextEdit::mouseMoveEvent(e);
    // Only a drag moves the edge; the block stays put under a hovering mouse.
    if (!blockMode || !(e->buttons() & Qt::LeftButton))
        return;
    const int x = snapToColumn(e->pos().x());
    if (x != blockEndX) {
        viewport()->update();
        blockEndX = x;
    }
}

bool Editor::blockKey(QKeyEvent *e)
{
    const int key = e->key();
    const int cursorX = contentCursorRect(blockCursor).left();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (key == Qt::Key_Left) {
        if (blockCursor.atBlockStart() && !blockCursor.atBlockEnd())
            return true;
        if (blockCursor.block().length() == 1 && blockEndX <= cursorX)
            return true;
        blockEndX -= charWidth;
        viewport()->update();
        // Beyond the line's end only the edge moves. With a charWidth of 8, a line of 10
        // characters and the edge at column 14, four presses bring the edge to 10, and the fifth
        // takes edge and cursor to 9.
        if (blockEndX < cursorX)
            QPlainTextEdit::keyPressEvent(e);
        return true;
    }
    if (key == Qt::Key_Right) {
        blockEndX += charWidth;
        viewport()->update();
        // At the line's end the key is withheld, as it would take the cursor to the next line; the
        // edge still moves on.
        if (!blockCursor.atBlockEnd())
            QPlainTextEdit::keyPressEvent(e);
        return true;
    }
    QPlainTextEdit::keyPressEvent(e);
    if ((key == Qt::Key_Home || key == Qt::Key_End) && !ctrl) {
        blockEndX = contentCursorRect(textCursor()).left();
    } else {
        // Up, Down, pages and the document ends keep the moving edge's column where the line allows.
        QTextCursor cursor = textCursor();
        const QTextBlock line = cursor.block();
        // With the edge at column 20, a line of 12 characters has length 13 and the cursor stops
        // at 12. blockEndX is untouched, so the next longer line gets column 20 again.
        cursor.setPosition(line.position() + qMin(line.length() - 1, columnOfEdge(blockEndX)));
        setTextCursor(cursor);
    }
    viewport()->update();
    return true;
}
