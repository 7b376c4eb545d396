/*
 * Provides the editor's clipboard commands, its line commenting and the operations on tagged
 * lines. Copy, cut and paste branch on blockMode: a block goes through the column functions, other
 * text through an ordinary cursor. A positive columnCopyWidth makes paste set the clipboard's
 * lines below each other at one column. Edits that touch several places are grouped in an edit
 * block, so one undo takes them back, and changes to tags end by refreshing the margin.
 */
#include "editor/editor.h"

#include "core/card/dcard.h"
#include "core/text/dutilities.h"
#include "core/settings/settingstable.h"

#include <QApplication>
#include <QClipboard>
#include <QTextBlock>

// Clipboard and editing

void Editor::copy()
{
    if (blockMode) {
        copyColumns();
        return;
    }
    const QTextCursor cursor = editCursor();
    if (!cursor.hasSelection())
        return;
    // selectedText separates lines with the Unicode paragraph separator, which other programs
    // would not take as a line break.
    QApplication::clipboard()->setText(cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
}

void Editor::cut()
{
    if (isReadOnly())
        return;
    copy();
    if (blockMode)
        clearColumnText();
    else
        textCursor().removeSelectedText();
}

void Editor::paste()
{
    if (isReadOnly())
        return;
    QTextCursor undoStep(QPlainTextEdit::document());
    undoStep.beginEditBlock();
    const bool blockCleared = blockMode;
    // The start column is read now because clearColumnText resets the block's edges.
    const int clearedStart = blockCleared ? startColumn() : 0;
    if (blockCleared)
        clearColumnText();
    if (columnCopyWidth <= 0 || (QGuiApplication::keyboardModifiers() & Qt::AltModifier)) {
        QPlainTextEdit::paste();
    } else {
        const int col = DUtilities::visualColumn(textCursor(), tabStop);
        // On a line shorter than the block the cursor is left of the cleared columns. With the
        // cursor at column 5 and a block that began at 16, the pieces still go to column 16.
        pasteColumns(blockCleared ? qMax(col, clearedStart) : col);
    }
    undoStep.endEditBlock();
}

// Puts each clipboard line at column col of successive lines. Inside a line the piece is padded
// behind: at column 8 with a width of 8, "ABC" ends at 11 and gets 5 spaces. At a line's end the
// padding goes in front instead, up to col, and an empty piece adds nothing, so no trailing spaces
// arise.
void Editor::pasteColumns(int col)
{
    QTextCursor c = textCursor();
    const QStringList pieces = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    for (int i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        if (!c.atBlockEnd()) {
            // The text after the piece moves right by exactly the copied width.
            c.insertText(piece);
            const int pad = col + columnCopyWidth - DUtilities::visualColumn(c, tabStop);
            if (pad > 0)
                c.insertText(QString(pad, QLatin1Char(' ')));
        } else if (!piece.isEmpty()) {
            const int pad = qMax(0, col - DUtilities::visualColumn(c, tabStop));
            c.insertText(QString(pad, QLatin1Char(' ')) + piece);
        }
        if (i + 1 == pieces.size())
            break;
        // When the document runs out of lines a new one is appended, and the next piece is padded
        // from its column 0.
        if (c.movePosition(QTextCursor::NextBlock)) {
            c.setPosition(c.block().position() + DUtilities::positionForColumn(c.block(), col, tabStop));
        } else {
            c.movePosition(QTextCursor::End);
            c.insertBlock();
        }
    }
    setTextCursor(c);
}

void Editor::clearText()
{
    if (isReadOnly())
        return;
    if (blockMode)
        clearColumnText();
    textCursor().removeSelectedText();
}

// A cursor without a selection is left alone, so at the start of a line it still means that line.
int Editor::commentRangeEnd(const QTextCursor &cursor) const
{
    int end = cursor.selectionEnd();
    // A selection of whole lines ends at the start of the next one: that line is not selected.
    if (cursor.hasSelection() && QPlainTextEdit::document()->findBlock(end).position() == end)
        --end;
    return end;
}

// Runs edit at the start of each selected line. The callback must return how many characters it
// added or removed, because end is a plain number that has to move with the text. With lines at 0,
// 11 and 22 and end at 23, two inserted characters push the third line to 24; unless end grows to
// 25 that line is missed.
void Editor::editSelectedLines(const std::function<int(QTextCursor &, const QTextBlock &)> &edit)
{
    const QTextCursor cursor = editCursor();
    QTextDocument *doc = QPlainTextEdit::document();
    int end = commentRangeEnd(cursor);
    QTextCursor lineStart(doc);
    lineStart.beginEditBlock();
    for (QTextBlock block = doc->findBlock(cursor.selectionStart()); block.isValid() && block.position() <= end;
         block = block.next()) {
        lineStart.setPosition(block.position());
        end += edit(lineStart, block);
    }
    lineStart.endEditBlock();
}

void Editor::commentSelection()
{
    if (isReadOnly())
        return;
    editSelectedLines([](QTextCursor &lineStart, const QTextBlock &) {
        lineStart.insertText(QStringLiteral("$"));
        return 1;
    });
}

void Editor::uncommentSelection()
{
    if (isReadOnly())
        return;
    editSelectedLines([](QTextCursor &lineStart, const QTextBlock &block) {
        // Lines without the sign report 0, so end stays exact. Only one sign is removed: "$$A"
        // becomes "$A".
        if (!block.text().startsWith(QLatin1Char('$')))
            return 0;
        lineStart.deleteChar();
        return -1;
    });
}

void Editor::pasteCards(int format, bool strict)
{
    if (isReadOnly())
        return;
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    // Each row by its own delimiter: tabs, unless a comma that is not the first character comes
    // before any tab after it. Rows copied from different sheets may differ.
    const auto delimiterOf = [](const QString &row) {
        // The tab search starts at 1, so a leading tab does not count: a tab followed by "A,B" is
        // split at the comma, while ",A" followed by a tab and "B" is split at the tab.
        const int comma = row.indexOf(QLatin1Char(','));
        const int tab = row.indexOf(QLatin1Char('\t'), 1);
        return comma >= 1 && (tab < 0 || tab > comma) ? QLatin1Char(',') : QLatin1Char('\t');
    };
    const QString tag = SettingsTable::tagString();

    DCard card;
    CardProblem problem;
    QString result;
    for (QString row : text.split(QLatin1Char('\n'))) {
        // Spreadsheets end their rows with CR LF.
        if (row.endsWith(QLatin1Char('\r')))
            row.chop(1);
        if (row.trimmed().isEmpty() || row.startsWith(QLatin1Char('$'))) {
            result += row + QLatin1Char('\n');
        } else if (card.parseDelimited(QStringRef(&row), delimiterOf(row), !strict, &problem)) {
            result += card.toText(format);
        } else {
            // kind is a set of bits; one of these four makes the message an error, anything else a
            // warning.
            if (problem.kind
                & (CardProblem::FieldsEmpty | CardProblem::FieldNotBlank | CardProblem::FieldNotResolved
                   | CardProblem::UnknownError))
                result += tag + QStringLiteral("ERROR: ") + problem.errorText() + QLatin1Char('\n');
            else
                result += tag + QStringLiteral("WARNING: ") + problem.warningText() + QLatin1Char('\n');
            // Nothing pasted is lost: the row follows its message as a comment line.
            result += QLatin1Char('$') + row + QLatin1Char('\n');
        }
    }

    QTextCursor undoStep(QPlainTextEdit::document());
    undoStep.beginEditBlock();
    if (blockMode)
        clearColumnText();
    // Fetched after clearColumnText, which moves the text cursor to where the block began.
    QTextCursor cursor = textCursor();
    cursor.insertText(result);
    undoStep.endEditBlock();
    setTextCursor(cursor);
}

// Tags

void Editor::changeTags(int first, int last, TagChange change)
{
    QTextDocument *doc = QPlainTextEdit::document();
    const QTextBlock lastLine = doc->findBlock(last);
    for (QTextBlock block = doc->findBlock(first); block.isValid(); block = block.next()) {
        setTagged(block, change == TagChange::Set || (change == TagChange::Toggle && !isTagged(block)));
        if (block == lastLine)
            break;
    }
    updateMarginArea();
}

void Editor::changeTags(QTextCursor cursor, TagChange change)
{
    // A null cursor, as passed by the overloads without arguments, stands for the editor's current
    // selection.
    if (cursor.isNull())
        cursor = editCursor();
    int end = cursor.selectionEnd();
    // A selection of a whole line ends at the start of the next; stepping back one position keeps
    // Toggle off that next line.
    if (change == TagChange::Toggle && cursor.hasSelection())
        --end;
    changeTags(cursor.selectionStart(), end, change);
}

void Editor::tagBlocks(QTextCursor cursor)
{
    changeTags(cursor, TagChange::Set);
}

void Editor::tagBlocks()
{
    changeTags(QTextCursor(), TagChange::Set);
}

void Editor::tagBlocks(Editor::Selection s)
{
    changeTags(s.start, s.start + s.length, TagChange::Set);
}

void Editor::untagBlocks(QTextCursor cursor)
{
    changeTags(cursor, TagChange::Clear);
}

void Editor::untagBlocks()
{
    changeTags(QTextCursor(), TagChange::Clear);
}

void Editor::toggleBlockTags(QTextCursor cursor)
{
    changeTags(cursor, TagChange::Toggle);
}

void Editor::toggleBlockTags()
{
    changeTags(QTextCursor(), TagChange::Toggle);
}

void Editor::clearAllTags()
{
    for (QTextBlock block = QPlainTextEdit::document()->firstBlock(); block.isValid(); block = block.next())
        setTagged(block, false);
    updateMarginArea();
}

void Editor::copyTaggedBlocks()
{
    QString text;
    for (QTextBlock block = QPlainTextEdit::document()->firstBlock(); block.isValid(); block = block.next()) {
        if (isTagged(block))
            text += block.text() + QLatin1Char('\n');
    }
    // The clipboard is replaced even when no line is tagged.
    QApplication::clipboard()->setText(text);
}

void Editor::cutTaggedBlocks()
{
    if (isReadOnly())
        return;
    QTextDocument *doc = QPlainTextEdit::document();
    QString text;
    QTextCursor edit(doc);
    edit.beginEditBlock();
    QTextBlock block = doc->firstBlock();
    while (block.isValid()) {
        if (!isTagged(block)) {
            block = block.next();
            continue;
        }
        text += block.text() + QLatin1Char('\n');
        const QTextBlock next = block.next();
        const int start = block.position();
        if (next.isValid()) {
            // The line goes with its line break; the line after it keeps its own state.
            const int nextState = next.userState();
            edit.setPosition(start);
            edit.setPosition(next.position(), QTextCursor::KeepAnchor);
            edit.removeSelectedText();
            // The next line now begins at start, so its block is looked up again and tested on the
            // following pass without advancing. This way adjacent tagged lines are all cut.
            block = doc->findBlock(start);
            block.setUserState(nextState);
        } else {
            // The last line goes with the line break before it.
            const int previousState = block.previous().userState();
            // For a last line at 20 with 5 characters, length() is 6 and the range is 19 to 25:
            // the break before it and its text. At position 0 there is no break to take, and only
            // the text goes.
            edit.setPosition(qMax(0, start - 1));
            edit.setPosition(start + block.length() - 1, QTextCursor::KeepAnchor);
            edit.removeSelectedText();
            if (start > 0)
                doc->lastBlock().setUserState(previousState);
            break;
        }
    }
    edit.endEditBlock();
    QApplication::clipboard()->setText(text);
    // Matters when the only remaining line was tagged: a document keeps at least one line, so it
    // is emptied, not removed, and must not stay tagged. Otherwise the last line is one the loop
    // found untagged.
    setTagged(doc->lastBlock(), false);
    updateMarginArea();
}
