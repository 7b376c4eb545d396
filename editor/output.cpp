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
#include <QMenu>
#include <QTextBlock>

#include <climits>

namespace {

const QChar ParagraphSeparator(0x2029);
const QChar Pilcrow(0x00b6);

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
    setReadOnly(true);
    setUndoRedoEnabled(false);
    document()->setMaximumBlockCount(SettingsTable::resultsBuffer());
    highlighter = new OutputHighlighter(document());
    defaultFormat = currentCharFormat();
    OwnCopyKey::install(this);
}

void Output::appendText(const QString &text)
{
    writeLine(text);
    followEnd();
}

void Output::writeLine(const QString &text)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.setCharFormat(defaultFormat);
    cursor.insertText(QLatin1Char('\n') + text);
}

void Output::followEnd()
{
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}

void Output::appendFile(const QString &path, const QString &text)
{
    appendLinked(text, path, 0, 0, 0);
}

void Output::appendFilePosition(const QString &path, const QString &text, int position, int length)
{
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
    if (!cursor.document())
        return;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QTextCursor lines(cursor.document());
    lines.setPosition(start);
    if (!lines.atBlockEnd())
        lines.movePosition(QTextCursor::StartOfBlock);
    const int linesStart = lines.position();
    const int line = lines.blockNumber();
    lines.setPosition(end, QTextCursor::KeepAnchor);
    if (!lines.atBlockStart())
        lines.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    const QString shown = shownOnOneLine(lines.selectedText());

    appendLinked(fillFormat(format, QString::number(line + 1), shown), path, line, start, end);
    markWrittenRange(shown.size(), start - linesStart, end - start, charFormat);
}

void Output::appendBlockCursors(const QString &path, const QList<QTextCursor> &cursors, const QString &format,
                                const QTextCharFormat &charFormat)
{
    QTextCursor group(document());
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
    const int first = qMax(0, selections.size() - bufferLines());
    const QString path = editor->file->path();
    // In one edit block, where Qt lays out no line that a cursor is placed on.
    QTextCursor group(document());
    group.beginEditBlock();
    makeRoom(selections.size() - first);
    for (int i = first; i < selections.size(); ++i)
        writeDocumentSelection(path, editor->document(), selections.at(i).start, selections.at(i).length, format,
                               charFormat);
    group.endEditBlock();
    // The view follows the end once, after the last line.
    followEnd();
}

int Output::bufferLines() const
{
    const int maximum = document()->maximumBlockCount();
    return maximum > 0 ? maximum : INT_MAX;
}

void Output::makeRoom(int lines)
{
    const int drop = document()->blockCount() + lines - bufferLines();
    if (lines <= 0 || drop <= 0)
        return;
    QTextCursor cursor(document());
    // Placed by position: a cursor moved line by line lays out every line it passes.
    if (drop >= document()->blockCount())
        cursor.select(QTextCursor::Document);
    else
        cursor.setPosition(document()->findBlockByNumber(drop).position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void Output::appendDocumentSelection(const QString &path, const QTextDocument *document, int start, int length,
                                     const QString &format, const QTextCharFormat &charFormat)
{
    writeDocumentSelection(path, document, start, length, format, charFormat);
    followEnd();
}

void Output::writeDocumentSelection(const QString &path, const QTextDocument *document, int start, int length,
                                    const QString &format, const QTextCharFormat &charFormat)
{
    if (!document)
        return;
    const int end = start + length;
    const QTextBlock first = document->findBlock(start);
    QString shown = first.text();
    for (QTextBlock block = first.next(); block.isValid() && block.position() < end; block = block.next())
        shown += Pilcrow + block.text();

    writeLine(fillFormat(format, QString::number(first.blockNumber() + 1), shown));
    this->document()->lastBlock().setUserData(new OutputBlockData(path, first.blockNumber(), start, end));
    markWrittenRange(shown.size(), start - first.position(), length, charFormat);
}

void Output::gotoOutput(const QPoint &point)
{
    QPoint target = point;
    if (target.isNull()) {
        const auto *action = qobject_cast<const QAction *>(sender());
        if (!action)
            return;
        target = action->data().toPoint();
        if (target.isNull())
            return;
    }
    const OutputBlockData *link = linkAt(target);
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
    auto *goTo = new QAction(tr("Go To"), menu);
    goTo->setData(point);
    goTo->setEnabled(linkAt(point) != nullptr);
    connect(goTo, &QAction::triggered, this, [this] { gotoOutput(); });
    const QList<QAction *> standard = menu->actions();
    menu->insertAction(standard.value(0), goTo);
    if (!standard.isEmpty())
        menu->insertSeparator(standard.first());
    if (goTo->isEnabled())
        menu->setDefaultAction(goTo);

    menu->addSeparator();
    QAction *clearAll = menu->addAction(tr("Clear All"));
    clearAll->setEnabled(!document()->isEmpty());
    connect(clearAll, &QAction::triggered, this, &QPlainTextEdit::clear);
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
    QMenu *menu = createOutputContextMenu(event->pos());
    menu->exec(event->globalPos());
    delete menu;
}

void Output::appendLinked(const QString &text, const QString &path, int line, int start, int end)
{
    appendText(text);
    document()->lastBlock().setUserData(new OutputBlockData(path, line, start, end));
}

void Output::markWrittenRange(int textLength, int offset, int length, const QTextCharFormat &charFormat)
{
    // The shown text ends the line just written: count back from the end of the document.
    const int documentEnd = document()->characterCount() - 1;
    const int markStart = qBound(0, documentEnd - textLength + offset, documentEnd);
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
    const QRectF geometry = blockBoundingGeometry(block).translated(contentOffset());
    if (point.y() < geometry.top() || point.y() >= geometry.bottom())
        return nullptr;
    return dynamic_cast<const OutputBlockData *>(block.userData());
}
