#include "editor/editor.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QTextLayout>

// Mouse presses in the text

void Editor::pressText(QMouseEvent *e)
{
    ownsPress = false;
    // Input method text being composed is Qt's to commit.
    if (e->button() != Qt::LeftButton || !(textInteractionFlags() & Qt::TextSelectableByMouse)
        || !textCursor().block().layout()->preeditAreaText().isEmpty()) {
        QPlainTextEdit::mousePressEvent(e);
        return;
    }
    QTextCursor cursor = textCursor();
    const int position = cursorForPosition(e->pos()).position();
    const bool extends = e->modifiers() == Qt::ShiftModifier;
    // A press on the selection may start dragging it.
    const bool onSelection
        = !extends && cursor.hasSelection() && position >= cursor.selectionStart() && position <= cursor.selectionEnd();
    if (qtTakesNextPress || onSelection) {
        // Qt forgets a pending drag, or the word or line a double or triple click left for
        // extending, only at a press that moves the cursor.
        const bool tripleClick
            = sinceDoubleClick.isValid() && sinceDoubleClick.elapsed() < QApplication::doubleClickInterval();
        qtTakesNextPress = onSelection || extends || tripleClick;
        QPlainTextEdit::mousePressEvent(e);
        return;
    }
    cursor.setPosition(position, extends ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
    ownsPress = true;
    e->accept();
}

void Editor::mouseReleaseEvent(QMouseEvent *e)
{
    const bool owned = ownsPress && e->button() == Qt::LeftButton;
    if (owned)
        ownsPress = false;
    QPlainTextEdit::mouseReleaseEvent(e);
    if (!owned)
        return;
    // What Qt's own release does after its press: the selection becomes the X11 selection.
    QClipboard *clipboard = QApplication::clipboard();
    if (textCursor().hasSelection() && clipboard->supportsSelection())
        clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
}

void Editor::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        ownsPress = false;
        qtTakesNextPress = true;
        sinceDoubleClick.start();
    }
    QPlainTextEdit::mouseDoubleClickEvent(e);
}
