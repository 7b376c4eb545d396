/*
 * Writes report lines into a text view, stores each line's link as user data of its text block,
 * and turns a double click, Return or menu choice on that block into a signal. The append calls
 * build a Line, and add writes it at once or queues it. Large batches of selections wait in the
 * same queue, which a timer empties in slices; while it holds anything, later lines join it, so
 * the order of the calls is kept. Writing goes through separate cursors, because the view's own
 * cursor marks the current line.
 */
#include "editor/output.h"

#include "core/text/ddocument.h"
#include "core/file/dfile.h"
#include "core/settings/settingstable.h"
#include "editor/fixedpitchfont.h"
#include "editor/outputblockdata.h"
#include "editor/outputhighlighter.h"
#include "editor/owncopykey.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QTextBlock>

#include <climits>

namespace {

const QChar ParagraphSeparator(0x2029);
const QChar Pilcrow(0x00b6);

// QTextCursor::selectedText puts U+2029 between blocks, which would break the report line. One
// character replaces one character, so offsets counted in the selection still fit the shown text.
QString shownOnOneLine(QString text)
{
    return text.replace(ParagraphSeparator, Pilcrow);
}

// "%1" and "%2" replaced in one pass, so inserted text is never searched again.
QString fillFormat(const QString &format, const QString &first, const QString &second)
{
    QString result;
    result.reserve(format.size() + first.size() + second.size());
    for (int i = 0; i < format.size(); ++i) {
        // A "%" before another character, or at the very end, is copied as it stands: "%%1" gives
        // "%" followed by the first text.
        if (format.at(i) == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar next = format.at(i + 1);
            if (next == QLatin1Char('1') || next == QLatin1Char('2')) {
                result += next == QLatin1Char('1') ? first : second;
                ++i;
                continue;
            }
        }
        result += format.at(i);
    }
    return result;
}

} // namespace

Output::Output(QWidget *parent) : QPlainTextEdit(parent)
{
    setFont(FixedPitchFont::font(8));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Comes before setTextInteractionFlags below, because setReadOnly sets those flags too and
    // would replace them.
    setReadOnly(true);
    setUndoRedoEnabled(false);
    document()->setMaximumBlockCount(SettingsTable::resultsBuffer());
    highlighter = new OutputHighlighter(document());
    // Taken while the view is still empty, so that writeLine can go back to it after a marked
    // line.
    defaultFormat = currentCharFormat();
    OwnCopyKey::install(this);
    // The arrow keys move the cursor, whose line is the current one, in place of scrolling the view.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &Output::shadeCurrentLine);
    pendingTimer.setSingleShot(true);
    // With interval 0 the timer fires once the waiting events are handled, so painting and input
    // get their turn between slices.
    pendingTimer.setInterval(0);
    connect(&pendingTimer, &QTimer::timeout, this, &Output::writePending);
}

void Output::appendText(const QString &text)
{
    Line line;
    line.text = text;
    add(line);
}

void Output::writeLine(const QString &text)
{
    // The newline goes before the text, so the line just written is the document's last block;
    // write relies on this for the link and the mark. Setting the format keeps the new line from
    // taking over the mark of the line before.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.setCharFormat(defaultFormat);
    cursor.insertText(QLatin1Char('\n') + text);
}

void Output::write(const Line &line)
{
    writeLine(line.text);
    // The block owns its user data, so a link is deleted together with its line when the buffer
    // drops it.
    if (line.linked)
        document()->lastBlock().setUserData(new OutputBlockData(line.path, line.line, line.start, line.end));
    if (line.marked)
        markWrittenRange(line.shownLength, line.markOffset, line.markLength, line.markFormat);
}

void Output::add(const Line &line)
{
    // Even a single line has to wait while others do, or it would land in the middle of an
    // unfinished batch. The entry holds its own copy of the line and returns false because it has
    // no more to write.
    if (!pending.isEmpty()) {
        queue([this, line] {
            write(line);
            return false;
        });
        return;
    }
    write(line);
    followEnd();
}

void Output::queue(std::function<bool()> lines)
{
    pending.enqueue(std::move(lines));
    if (!pendingTimer.isActive())
        pendingTimer.start();
}

void Output::writePending()
{
    // A slice of the event loop's time, in one edit block; the lines beyond the buffer go at its end.
    const int sliceMilliseconds = 10;
    QElapsedTimer clock;
    clock.start();
    QTextCursor group(document());
    group.beginEditBlock();
    // An entry stays at the head while it returns true: one with 250 lines is called 250 times and
    // leaves after the last. The clock is read between lines, so a slice can overrun by the time
    // of one line.
    while (!pending.isEmpty() && clock.elapsed() < sliceMilliseconds) {
        if (!pending.head()())
            pending.dequeue();
    }
    // With 1010 blocks and a buffer of 1000 this drops 10. Without a limit the count is negative
    // and nothing goes.
    dropFirstLines(document()->blockCount() - bufferLines());
    group.endEditBlock();
    followEnd();
    if (!pending.isEmpty())
        pendingTimer.start();
}

void Output::clearAll()
{
    // The queue is emptied first, so a timer that is already running finds nothing to write into
    // the cleared view.
    pending.clear();
    clear();
}

void Output::followEnd()
{
    // Moving without an anchor also ends a selection made in the view, and the cursor's change of
    // position moves the shading along.
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}

Output::Line Output::linkedLine(const QString &text, const QString &path, int line, int start, int end)
{
    Line linked;
    linked.text = text;
    linked.linked = true;
    linked.path = path;
    linked.line = line;
    linked.start = start;
    linked.end = end;
    return linked;
}

Output::Line Output::markedLine(const QString &path, const SelectionLines::Lines &lines, const QString &format,
                                const QTextCharFormat &charFormat)
{
    const Editor::Selection &selection = lines.selection;
    // Line numbers count from 0 in the link and from 1 in the text: block 11 is shown as 12 and
    // linked as 11.
    Line marked = linkedLine(fillFormat(format, QString::number(lines.number + 1), lines.shown), path, lines.number,
                             selection.start, selection.start + selection.length);
    marked.marked = true;
    marked.shownLength = lines.shown.size();
    // The mark is counted from the first shown character: for lines that begin at position 100,
    // the selection {104, 3} gives offset 4 and length 3.
    marked.markOffset = selection.start - lines.position;
    marked.markLength = selection.length;
    marked.markFormat = charFormat;
    return marked;
}

void Output::appendFile(const QString &path, const QString &text)
{
    appendLinked(text, path, 0, 0, 0);
}

void Output::appendFilePosition(const QString &path, const QString &text, int position, int length)
{
    // The line stays 0 and the range alone names the place. Position 0 with length 0 looks like a
    // plain file link, and goToLink then opens the file without a position.
    appendLinked(text, path, 0, position, position + length);
}

void Output::appendCursor(const QString &path, const QTextCursor &cursor, const QString &format)
{
    const int start = cursor.selectionStart();
    const int line = cursor.document() ? cursor.document()->findBlock(start).blockNumber() : 0;
    const QString text = fillFormat(format, QString::number(line + 1), shownOnOneLine(cursor.selectedText()));
    appendLinked(text, path, line, start, cursor.selectionEnd());
}

void Output::appendBlockCursor(const QString &path, const QTextCursor &cursor, const QString &format,
                               const QTextCharFormat &charFormat)
{
    if (cursor.document())
        add(cursorLine(path, cursor, format, charFormat));
}

Output::Line Output::cursorLine(const QString &path, const QTextCursor &cursor, const QString &format,
                                const QTextCharFormat &charFormat)
{
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QTextCursor lines(cursor.document());
    lines.setPosition(start);
    // A selection that starts at the end of a line does not pull that line in. In "ab", "cd" the
    // selection from 2 to 4 shows "¶cd", and its position is 2, so the mark offset is 0.
    if (!lines.atBlockEnd())
        lines.movePosition(QTextCursor::StartOfBlock);
    SelectionLines::Lines found;
    found.position = lines.position();
    found.number = lines.blockNumber();
    lines.setPosition(end, QTextCursor::KeepAnchor);
    // A selection that ends at the start of a line only touches it, so that line is left out: from
    // 1 to 3 in the same text shows "ab¶".
    if (!lines.atBlockStart())
        lines.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    found.shown = shownOnOneLine(lines.selectedText());
    found.selection = {start, end - start};
    return markedLine(path, found, format, charFormat);
}

void Output::appendBlockCursors(const QString &path, const QList<QTextCursor> &cursors, const QString &format,
                                const QTextCharFormat &charFormat)
{
    QTextCursor group(document());
    // Edit blocks nest, so the edits of every line inside reach the layout as one change when the
    // outer block ends.
    group.beginEditBlock();
    for (const QTextCursor &cursor : cursors)
        appendBlockCursor(path, cursor, format, charFormat);
    group.endEditBlock();
}

void Output::appendBlockSelection(Editor *editor, Editor::Selection selection, const QString &format,
                                  const QTextCharFormat &charFormat)
{
    if (!editor || !editor->file)
        return;
    appendDocumentSelection(editor->file->path(), editor->document(), selection.start, selection.length, format,
                            charFormat);
}

void Output::appendBlockSelections(Editor *editor, const QVector<Editor::Selection> &selections, const QString &format,
                                   const QTextCharFormat &charFormat)
{
    // The lines that the buffer would drop by the end are never built, and the lines they push out
    // go first, so that the view never holds more lines than its buffer.
    if (!editor || !editor->file)
        return;
    // With 1500 selections and a buffer of 1000, the first 500 are skipped. The result equals the
    // size only for an empty list, as bufferLines is at least 1.
    const int first = qMax(0, selections.size() - bufferLines());
    if (first == selections.size())
        return;
    const QString path = editor->file->path();
    DDocument *source = editor->document();
    if (!source)
        return;
    // Many lines are written in slices of the event loop's time, from a copy of the text, as are
    // those that come while others wait.
    QString text;
    if (selections.size() - first > writtenAtOnce || !pending.isEmpty()) {
        if (source->currentStoredLines(&text)) {
            const int firstLine = source->findBlock(selections.at(first).start).blockNumber();
            // The entry is a copyable function, so its reading position sits behind a shared
            // pointer: each copy of the function goes on where the last call stopped. There is at
            // least one selection here, so the first take has a line to give.
            const auto lines = QSharedPointer<SelectionLines>::create(text, firstLine, selections.mid(first));
            queue([this, lines, path, format, charFormat] {
                write(markedLine(path, lines->take(), format, charFormat));
                return !lines->atEnd();
            });
            return;
        }
        // Without a copy of the text the lines are built now, from the live document. They still
        // queue behind the waiting ones through add; with an empty queue the code below writes
        // them at once, however many there are.
        if (!pending.isEmpty()) {
            for (int i = first; i < selections.size(); ++i)
                add(markedLine(path, documentLines(source, selections.at(i)), format, charFormat));
            return;
        }
    }
    // In one edit block, where Qt lays out no line that a cursor is placed on.
    QTextCursor group(document());
    group.beginEditBlock();
    makeRoom(selections.size() - first);
    for (int i = first; i < selections.size(); ++i)
        write(markedLine(path, documentLines(source, selections.at(i)), format, charFormat));
    group.endEditBlock();
    // The view follows the end once, after the last line.
    followEnd();
}

int Output::bufferLines() const
{
    // Zero means no limit in Qt. INT_MAX lets the callers subtract without a special case, since
    // their differences then come out negative.
    const int maximum = document()->maximumBlockCount();
    return maximum > 0 ? maximum : INT_MAX;
}

void Output::makeRoom(int lines)
{
    // Each written line adds one block: with 950 blocks, 100 new lines and a buffer of 1000, 50 go
    // first and the view ends at exactly 1000.
    if (lines > 0)
        dropFirstLines(document()->blockCount() + lines - bufferLines());
}

void Output::dropFirstLines(int count)
{
    if (count <= 0)
        return;
    // The cursor starts at position 0, so selecting up to the start of block number 2 covers
    // blocks 0 and 1, which is a count of 2.
    QTextCursor cursor(document());
    // Placed by position: a cursor moved line by line lays out every line it passes.
    if (count >= document()->blockCount())
        cursor.select(QTextCursor::Document);
    else
        cursor.setPosition(document()->findBlockByNumber(count).position(), QTextCursor::KeepAnchor);
    // A document keeps one empty block even when everything is removed, so the next line still
    // starts with a newline after an empty first line.
    cursor.removeSelectedText();
}

void Output::appendDocumentSelection(const QString &path, const QTextDocument *document, int start, int length,
                                     const QString &format, const QTextCharFormat &charFormat)
{
    if (document)
        add(markedLine(path, documentLines(document, {start, length}), format, charFormat));
}

SelectionLines::Lines Output::documentLines(const QTextDocument *document, Editor::Selection selection)
{
    const int end = selection.start + selection.length;
    const QTextBlock first = document->findBlock(selection.start);
    SelectionLines::Lines found;
    found.number = first.blockNumber();
    found.position = first.position();
    found.shown = first.text();
    // A block that begins exactly at the end is not included: {1, 2} in "ab", "cd" ends at 3,
    // where "cd" begins, and shows "ab" alone. The first line is taken even for an empty
    // selection. The pilcrow stands for the one position between two blocks, so mark offsets hold
    // across lines.
    for (QTextBlock block = first.next(); block.isValid() && block.position() < end; block = block.next())
        found.shown += Pilcrow + block.text();
    found.selection = selection;
    return found;
}

void Output::gotoOutput(const QPoint &point)
{
    QPoint target = point;
    if (target.isNull()) {
        // sender() is the action only while its signal is being handled; a direct call with a null
        // point finds none and does nothing.
        const auto *action = qobject_cast<const QAction *>(sender());
        if (!action)
            return;
        target = action->data().toPoint();
        if (target.isNull())
            return;
    }
    goToLink(linkAt(target));
}

void Output::goToLink(const OutputBlockData *link)
{
    if (!link)
        return;
    // A range at position 0 still counts as a position; only {path, 0, 0, 0} opens the file alone.
    if (link->line > 0 || link->start > 0 || link->end > link->start)
        emit goToLineRequested(link->filePath, link->line, link->start, link->end);
    else
        emit goToFileRequested(link->filePath);
}

QMenu *Output::createOutputContextMenu(const QPoint &point)
{
    QMenu *menu = createStandardContextMenu(point);
    // The menu is the action's parent, so deleting the menu deletes the action too.
    auto *goTo = new QAction(tr("Go To"), menu);
    goTo->setData(point);
    goTo->setEnabled(linkAt(point) != nullptr);
    // The lambda passes no point, so gotoOutput takes it from the action's data. Having this as
    // the context object is what makes sender() return the action there.
    connect(goTo, &QAction::triggered, this, [this] { gotoOutput(); });
    // Listed before "Go To" is inserted, so that the first entry is still a standard one. For an
    // empty list value(0) is null, and insertAction then appends.
    const QList<QAction *> standard = menu->actions();
    menu->insertAction(standard.value(0), goTo);
    if (!standard.isEmpty())
        menu->insertSeparator(standard.first());
    if (goTo->isEnabled())
        menu->setDefaultAction(goTo);

    menu->addSeparator();
    QAction *clearAction = menu->addAction(tr("Clear All"));
    // An empty view can still have lines waiting, and clearing must be able to cancel those.
    clearAction->setEnabled(!document()->isEmpty() || !pending.isEmpty());
    connect(clearAction, &QAction::triggered, this, &Output::clearAll);
    return menu;
}

void Output::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        gotoOutput(event->localPos().toPoint());
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

void Output::contextMenuEvent(QContextMenuEvent *event)
{
    // A key asks for the menu of the current line; the mouse for the line under it.
    const bool byKey = event->reason() == QContextMenuEvent::Keyboard;
    QMenu *menu = createOutputContextMenu(byKey ? currentLinePoint() : event->pos());
    // exec returns once the menu has closed, so the menu can be deleted right after it.
    menu->exec(event->globalPos());
    delete menu;
}

void Output::keyPressEvent(QKeyEvent *event)
{
    // The Enter key of the number pad carries KeypadModifier, so that is let through along with
    // Shift. With Ctrl, Alt or Meta the key goes to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))) {
        // A block without a link gives null, which goToLink ignores; the key counts as handled all
        // the same.
        goToLink(dynamic_cast<const OutputBlockData *>(textCursor().block().userData()));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

QPoint Output::currentLinePoint() const
{
    const QRect line = cursorRect();
    // In a view scrolled to the right the cursor can lie left of the viewport, so x is held at 0.
    // The middle of the line's height keeps the point inside the block that linkAt looks up.
    return QPoint(qMax(line.left(), 0), line.center().y());
}

void Output::shadeCurrentLine()
{
    QTextEdit::ExtraSelection current;
    QColor shade = palette().color(QPalette::Highlight);
    // Partly transparent, so the view's background shows through the shade.
    shade.setAlpha(40);
    current.format.setBackground(shade);
    current.format.setProperty(QTextFormat::FullWidthSelection, true);
    current.cursor = textCursor();
    // Without a selection, the full-width property shades the cursor's whole line and not just the
    // selected characters.
    current.cursor.clearSelection();
    // Replaces the previous list, which removes the shade from the line the cursor left.
    setExtraSelections({current});
}

void Output::appendLinked(const QString &text, const QString &path, int line, int start, int end)
{
    add(linkedLine(text, path, line, start, end));
}

void Output::markWrittenRange(int textLength, int offset, int length, const QTextCharFormat &charFormat)
{
    // The shown text ends the line just written: count back from the end of the document.
    const int documentEnd = document()->characterCount() - 1;
    // characterCount includes the final paragraph separator, hence the 1 taken off above. With an
    // end of 50, a shown text of 20 characters, offset 4 and length 3, the mark runs from 34 to
    // 37.
    const int markStart = qBound(0, documentEnd - textLength + offset, documentEnd);
    // A selection can include the line break after its last shown line; the bound cuts the mark
    // off at the end of the text.
    const int markEnd = qBound(markStart, markStart + length, documentEnd);
    QTextCursor mark(document());
    mark.setPosition(markStart);
    mark.setPosition(markEnd, QTextCursor::KeepAnchor);
    mark.setCharFormat(charFormat);
}

const OutputBlockData *Output::linkAt(const QPoint &point) const
{
    const QTextBlock block = cursorForPosition(point).block();
    if (!block.isValid())
        return nullptr;
    // cursorForPosition returns the nearest block even for a point below the last line. Comparing
    // with the block's own rectangle keeps a click in the empty area from following that line's
    // link.
    const QRectF geometry = blockBoundingGeometry(block).translated(contentOffset());
    if (point.y() < geometry.top() || point.y() >= geometry.bottom())
        return nullptr;
    return dynamic_cast<const OutputBlockData *>(block.userData());
}
