#include "editor/editor.h"

#include "core/dcard.h"
#include "core/ddocument.h"
#include "core/dfile.h"
#include "core/dsettings.h"
#include "core/dutilities.h"
#include "editor/dhighlighter.h"
#include "editor/editorscrollbar.h"
#include "editor/fixedpitchfont.h"
#include "editor/headerarea.h"
#include "editor/marginarea.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

const int TagBit = 8;

int lineFlags(const QTextBlock &block)
{
    return qAbs(block.userState());
}

bool isTagged(const QTextBlock &block)
{
    return lineFlags(block) & TagBit;
}

void setTagged(QTextBlock block, bool tagged)
{
    const int flags = lineFlags(block);
    block.setUserState(tagged ? flags | TagBit : flags & ~TagBit);
}

bool isMovingKey(int key)
{
    switch (key) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

// Keys whose text the text area would insert; control characters of Ctrl shortcuts are not text.
bool insertsText(const QKeyEvent *e)
{
    const QString text = e->text();
    if (text.isEmpty() || e->key() == Qt::Key_Escape)
        return false;
    const QChar c = text.at(0);
    return c.isPrint() || c == QLatin1Char('\t') || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

int digitCount(int n)
{
    int digits = 1;
    for (; n >= 10; n /= 10)
        ++digits;
    return digits;
}

QString refusalText()
{
    return Editor::tr("Line wrapping mode is on! Deactivate to enable block selection.");
}

} // namespace

Editor::Editor(QSharedPointer<DFile> file, QWidget *parent) : QPlainTextEdit(parent)
{
    QFont editorFont = FixedPitchFont::font(basePointSize);
    // Whole-pixel advances: a column c starts at documentMargin + c * charWidth.
    editorFont.setHintingPreference(QFont::PreferFullHinting);
    setFont(editorFont);
    const QFontMetrics metrics(editorFont);
    charWidth = qMax(1, metrics.horizontalAdvance(QLatin1Char('0')));
    lineHeight = metrics.height();

    setFile(file);
    setLineWrapMode(false);
    tabStop = DUtilities::settingsTabStop();
    tabBehavior = DSettings().value(QStringLiteral("editor/tabBehavior")).toBool();
    setTabStopDistance(tabStop * charWidth);
    setAcceptDrops(false);

    highlighter = new DHighlighter(this);
    marginArea = new MarginArea(this);
    headerArea = new HeaderArea(this);
    headerArea->setVisible(false);
    updateViewportMargins();
    scrollBar = new EditorScrollBar(this);
    setVerticalScrollBar(scrollBar);

    const bool dark = DSettings().value(QStringLiteral("rezave/theme"), 0).toInt() > 2;
    formatMarkColor = dark ? QColor(255, 165, 0).darker(200) : QColor(255, 165, 0);
    gridColor = palette().color(dark ? QPalette::Midlight : QPalette::Mid);
    gridEndColor = dark ? QColor(Qt::red).darker(200) : QColor(Qt::red).lighter(150);

    connect(this, &QPlainTextEdit::updateRequest, this, &Editor::onUpdateRequest);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &Editor::onCursorPositionChanged);
    connect(qApp, &QApplication::focusChanged, this, &Editor::mainAppFocusChangedEvent);
    connect(this, &QPlainTextEdit::modificationChanged, this, &Editor::onModificationChanged);
    connect(this, &QPlainTextEdit::blockCountChanged, scrollBar, &EditorScrollBar::docChanged);
}

Editor::~Editor()
{
    // The document outlives the editor; the highlighter, a child destroyed after this body, would
    // report its detach to this (by then dead) object, and so would focus changes while the
    // widgets go down.
    disconnect(qApp, &QApplication::focusChanged, this, &Editor::mainAppFocusChangedEvent);
    QPlainTextEdit::document()->disconnect(this);
    highlighter->setDocument(nullptr);
}

void Editor::setFile(QSharedPointer<DFile> newFile)
{
    // The previous file, and with it the shown document, stays alive until the switch is done.
    const QSharedPointer<DFile> previousFile = file;
    file = newFile;
    setWindowTitle(QFileInfo(file->path()).fileName());
    DDocument *newDocument = file->document();
    if (!newDocument || newDocument == QPlainTextEdit::document())
        return;

    // A block selection belongs to the document it was made in.
    blockMode = false;
    blockCursor = QTextCursor();
    disconnectDocument();
    newDocument->setDefaultFont(font());
    QPlainTextEdit::setDocument(newDocument);
    loadRevision = saveRevision = newDocument->revision();
    emit undoAvailable(false);
    emit redoAvailable(false);
    if (syntaxHighlighted)
        attachHighlighter();
    connectDocument();

    // Nothing may point into the previous document any more.
    lastLineCursor = QTextCursor();
    previousCardCursor = QTextCursor();
    currentCardCursor = QTextCursor();
    currentBlockNumber = 0;
    const int end = newDocument->characterCount() - 1;
    bool clamped = false;
    for (Selection &s : selections) {
        if (s.start + s.length > end) {
            s = {end, 0};
            clamped = true;
        }
    }
    if (clamped)
        sortSelections();
}

DDocument *Editor::document() const
{
    return qobject_cast<DDocument *>(QPlainTextEdit::document());
}

QTextCursor Editor::editCursor() const
{
    return blockMode ? blockCursor : textCursor();
}

void Editor::setReadOnly(bool ro)
{
    QPlainTextEdit::setReadOnly(ro);
    if (DDocument *doc = document())
        doc->setReadOnly(ro);
    setTextInteractionFlags(ro ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard : Qt::TextEditorInteraction);
    viewport()->setBackgroundRole(ro ? QPalette::AlternateBase : QPalette::Base);
    emit readOnlyChanged();
}

int Editor::currentColumn() const
{
    return DUtilities::visualColumn(textCursor(), tabStop);
}

void Editor::onModificationChanged(bool changed)
{
    if (!changed) {
        saveRevision = QPlainTextEdit::document()->revision();
        updateMarginArea();
    }
}

void Editor::attachHighlighter()
{
    highlighter->setDocument(QPlainTextEdit::document());
    // The highlighter marks the lines in a queued pass; the lines in view are coloured by the
    // paint queued after it.
    QMetaObject::invokeMethod(viewport(), "update", Qt::QueuedConnection);
}

void Editor::connectDocument()
{
    connect(QPlainTextEdit::document(), &QTextDocument::contentsChange, this, &Editor::updateSelections);
}

void Editor::disconnectDocument()
{
    disconnect(QPlainTextEdit::document(), &QTextDocument::contentsChange, this, &Editor::updateSelections);
}

// View switches

void Editor::setInsertMode(bool on)
{
    setOverwriteMode(on);
    insertMode = on;
}

void Editor::setLineWrapMode(bool on)
{
    QPlainTextEdit::setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setBlockMode(blockModeRequested);
}

void Editor::setSyntaxHighlighted(bool on)
{
    if (on == syntaxHighlighted)
        return;
    if (on) {
        attachHighlighter();
    } else {
        // Detaching reports the whole document as changed, which must not collapse the selections.
        disconnectDocument();
        highlighter->setDocument(nullptr);
        connectDocument();
    }
    viewport()->update();
    syntaxHighlighted = on;
}

void Editor::setFormattingMarksDisplayed(bool on)
{
    if (on == formattingMarksDisplayed)
        return;
    formattingMarksDisplayed = on;
    viewport()->update();
}

void Editor::setLineNumbersDisplayed(bool on)
{
    if (on == lineNumbersDisplayed)
        return;
    if (on)
        connect(this, &QPlainTextEdit::blockCountChanged, this, &Editor::updateViewportMargins);
    else
        disconnect(this, &QPlainTextEdit::blockCountChanged, this, &Editor::updateViewportMargins);
    lineNumbersDisplayed = on;
    updateViewportMargins();
}

void Editor::setGridlinesDisplayed(bool on)
{
    if (on == gridLinesDisplayed)
        return;
    gridLinesDisplayed = on;
    updateViewportMargins();
    headerArea->setVisible(on);
}

void Editor::setCurrentLineHighlighted(bool on)
{
    currentLineColor = DSettings().value(QStringLiteral("view/currentLineShading")).value<QColor>();
    if (currentLineColor.isValid()) {
        const int lightness = currentLineColor.lightness();
        const int target = (palette().color(QPalette::Base).lightness() / 128) * 255;
        currentCardColor = QColor::fromHsl(currentLineColor.hsvHue(), currentLineColor.hsvSaturation(),
                                           lightness + (target - lightness) / 2, 255);
        if (on == currentLineHighlighted)
            return;
    } else {
        on = false;
    }
    currentLineHighlighted = on;
    updateCurrentLineHighlighting();
    if (cardHighlighting)
        updateCurrentCardHighlighting();
}

void Editor::setCardHighlighting(bool on)
{
    cardHighlighting = on;
    updateCurrentCardHighlighting();
}

void Editor::setZoom(int z)
{
    z = qBound(10, z, 500);
    if (z == zoom)
        return;
    changeFontSize(z * basePointSize / 100);
    zoom = z;
    emit zoomChanged(z);
}

void Editor::changeFontSize(int size)
{
    QFont newFont = font();
    newFont.setHintingPreference(QFont::PreferFullHinting);
    newFont.setPointSize(size);
    setFont(newFont);
    const QFontMetrics metrics(newFont);
    // At 1 pt the advance may round to 0; column arithmetic divides by it.
    const int newWidth = qMax(1, metrics.horizontalAdvance(QLatin1Char('0')));
    // The block keeps its columns; only their width changes.
    const int startEdgeColumn = columnOfEdge(blockStartX);
    const int endEdgeColumn = columnOfEdge(blockEndX);
    charWidth = newWidth;
    if (blockMode) {
        blockStartX = edgeOfColumn(startEdgeColumn);
        blockEndX = edgeOfColumn(endEdgeColumn);
    }
    lineHeight = metrics.height();
    setTabStopDistance(tabStop * newWidth);
    updateViewportMargins();
}

void Editor::onCursorPositionChanged()
{
    if (blockMode) {
        // The text cursor drives the block's moving corner and shows no selection of its own.
        QTextCursor cursor = textCursor();
        blockCursor.setPosition(cursor.position(), QTextCursor::KeepAnchor);
        if (cursor.hasSelection()) {
            cursor.clearSelection();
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
    if (!currentLineHighlighted)
        return;
    const QTextCursor cursor = editCursor();
    if (cursor.blockNumber() != currentBlockNumber) {
        currentBlockNumber = cursor.blockNumber();
        updateCurrentLineHighlighting();
        if (cardHighlighting && document()) {
            const QTextCursor card = document()->cardAt(cursor);
            if (card.position() != currentCardCursor.position() || card.anchor() != currentCardCursor.anchor()) {
                currentCardCursor = card;
                updateCurrentCardHighlighting();
            }
        }
    } else if (cursor.block().lineCount() > 1) {
        updateCurrentLineHighlighting();
    }
}

// Search selections

void Editor::sortSelections()
{
    std::stable_sort(selections.begin(), selections.end(),
                     [](const Selection &a, const Selection &b) { return a.start + a.length < b.start + b.length; });
}

void Editor::selectionsChanged()
{
    viewport()->update();
    scrollBar->updateSelections();
}

void Editor::setSelections(const QVector<Selection> &v, bool sort)
{
    selections = v;
    if (sort)
        sortSelections();
    selectionsChanged();
}

void Editor::addSelections(const QVector<Selection> &v, bool sort)
{
    selections += v;
    if (sort)
        sortSelections();
    selectionsChanged();
}

void Editor::clearSelections()
{
    selections.clear();
    selectionsChanged();
}

void Editor::updateSelections(int position, int charsRemoved, int charsAdded)
{
    if (selections.isEmpty() || (charsRemoved == 0 && charsAdded == 0))
        return;
    const auto first = std::lower_bound(selections.begin(), selections.end(), position + 1,
                                        [](const Selection &s, int end) { return s.start + s.length < end; });
    // Selections may overlap, so each one from the first touched on is decided by itself.
    bool collapsed = false;
    for (auto s = first; s != selections.end(); ++s) {
        if (s->start < position + charsRemoved) {
            s->length = 0;
            s->start = qMin(s->start, position);
            collapsed = true;
        } else {
            s->start = qMax(0, s->start + charsAdded - charsRemoved);
        }
    }
    if (collapsed)
        sortSelections();
}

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
    const int clearedStart = blockCleared ? startColumn() : 0;
    if (blockCleared)
        clearColumnText();
    if (columnCopyWidth <= 0 || (QGuiApplication::keyboardModifiers() & Qt::AltModifier)) {
        QPlainTextEdit::paste();
    } else {
        const int col = DUtilities::visualColumn(textCursor(), tabStop);
        pasteColumns(blockCleared ? qMax(col, clearedStart) : col);
    }
    undoStep.endEditBlock();
}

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

int Editor::commentRangeEnd(const QTextCursor &cursor) const
{
    int end = cursor.selectionEnd();
    // A selection of whole lines ends at the start of the next one: that line is not selected.
    if (cursor.hasSelection() && QPlainTextEdit::document()->findBlock(end).position() == end)
        --end;
    return end;
}

void Editor::commentSelection()
{
    if (isReadOnly())
        return;
    const QTextCursor cursor = editCursor();
    QTextDocument *doc = QPlainTextEdit::document();
    int end = commentRangeEnd(cursor);
    QTextCursor edit(doc);
    edit.beginEditBlock();
    for (QTextBlock block = doc->findBlock(cursor.selectionStart()); block.isValid() && block.position() <= end;
         block = block.next()) {
        edit.setPosition(block.position());
        edit.insertText(QStringLiteral("$"));
        ++end;
    }
    edit.endEditBlock();
}

void Editor::uncommentSelection()
{
    if (isReadOnly())
        return;
    const QTextCursor cursor = editCursor();
    QTextDocument *doc = QPlainTextEdit::document();
    int end = commentRangeEnd(cursor);
    QTextCursor edit(doc);
    edit.beginEditBlock();
    for (QTextBlock block = doc->findBlock(cursor.selectionStart()); block.isValid() && block.position() <= end;
         block = block.next()) {
        if (block.text().startsWith(QLatin1Char('$'))) {
            edit.setPosition(block.position());
            edit.deleteChar();
            --end;
        }
    }
    edit.endEditBlock();
}

void Editor::pasteCards(int format, bool strict)
{
    if (isReadOnly())
        return;
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    // Tab rows, unless a comma that is not the first character comes before any tab after it.
    const int comma = text.indexOf(QLatin1Char(','));
    const int tab = text.indexOf(QLatin1Char('\t'), 1);
    const QChar delimiter = comma >= 1 && (tab < 0 || tab > comma) ? QLatin1Char(',') : QLatin1Char('\t');
    const QString tag = DSettings().value(QStringLiteral("rezave/tagStr")).toString();

    DCard card;
    CardProblem problem;
    QString result;
    for (QString row : text.split(QLatin1Char('\n'))) {
        // Spreadsheets end their rows with CR LF.
        if (row.endsWith(QLatin1Char('\r')))
            row.chop(1);
        if (row.trimmed().isEmpty() || row.startsWith(QLatin1Char('$'))) {
            result += row + QLatin1Char('\n');
        } else if (card.parseDelimited(QStringRef(&row), delimiter, !strict, &problem)) {
            result += card.toText(format);
        } else if (problem.kind
                   & (CardProblem::FieldsEmpty | CardProblem::FieldNotBlank | CardProblem::FieldNotResolved
                      | CardProblem::UnknownError)) {
            result += tag + QStringLiteral("ERROR: ") + problem.errorText() + QLatin1Char('\n');
        } else {
            result += tag + QStringLiteral("WARNING: ") + problem.warningText() + QLatin1Char('\n');
        }
    }

    QTextCursor undoStep(QPlainTextEdit::document());
    undoStep.beginEditBlock();
    if (blockMode)
        clearColumnText();
    QTextCursor cursor = textCursor();
    cursor.insertText(result);
    undoStep.endEditBlock();
    setTextCursor(cursor);
}

// Tags

void Editor::changeTags(QTextCursor cursor, TagChange change)
{
    if (cursor.isNull())
        cursor = editCursor();
    QTextDocument *doc = QPlainTextEdit::document();
    int end = cursor.selectionEnd();
    if (change == TagChange::Toggle && cursor.hasSelection())
        --end;
    const QTextBlock last = doc->findBlock(end);
    for (QTextBlock block = doc->findBlock(cursor.selectionStart()); block.isValid(); block = block.next()) {
        setTagged(block, change == TagChange::Set || (change == TagChange::Toggle && !isTagged(block)));
        if (block == last)
            break;
    }
    updateMarginArea();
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
    QTextDocument *doc = QPlainTextEdit::document();
    const QTextBlock last = doc->findBlock(s.start + s.length);
    for (QTextBlock block = doc->findBlock(s.start); block.isValid(); block = block.next()) {
        setTagged(block, true);
        if (block == last)
            break;
    }
    updateMarginArea();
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
            block = doc->findBlock(start);
            block.setUserState(nextState);
        } else {
            // The last line goes with the line break before it.
            const int previousState = block.previous().userState();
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
    setTagged(doc->lastBlock(), false);
    updateMarginArea();
}

// Keys, wheel, context menu and focus

void Editor::insertTabSpaces()
{
    QTextCursor cursor = textCursor();
    QTextCursor start(QPlainTextEdit::document());
    start.setPosition(cursor.selectionStart());
    const int n = tabStop - DUtilities::visualColumn(start, tabStop) % tabStop;
    cursor.insertText(QString(n, QLatin1Char(' ')));
    setTextCursor(cursor);
}

void Editor::keyPressEvent(QKeyEvent *e)
{
    const Qt::KeyboardModifiers modifiers = e->modifiers() & ~Qt::KeypadModifier;
    const int key = e->key();
    if (modifiers == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_X:
            cut();
            return;
        case Qt::Key_C:
            copy();
            return;
        case Qt::Key_V:
            paste();
            return;
        case Qt::Key_Z:
            if (!isReadOnly())
                undo();
            return;
        case Qt::Key_Y:
            if (!isReadOnly())
                redo();
            return;
        case Qt::Key_Insert:
            copy();
            return;
        default:
            break;
        }
    } else if (modifiers == Qt::ShiftModifier) {
        switch (key) {
        case Qt::Key_Insert:
            paste();
            return;
        case Qt::Key_Delete:
            cut();
            return;
        default:
            break;
        }
    } else if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        switch (key) {
        case Qt::Key_V:
            paste();
            return;
        case Qt::Key_X:
            cut();
            return;
        case Qt::Key_C:
            copy();
            return;
        default:
            break;
        }
    }

    if (blockMode) {
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            clearColumnText();
            e->accept();
            return;
        }
        if (insertsText(e)) {
            // Typing replaces the block once, at its start.
            QTextCursor undoStep(QPlainTextEdit::document());
            undoStep.beginEditBlock();
            clearColumnText();
            tabAndNormalKey(e);
            undoStep.endEditBlock();
            return;
        }
        if (isMovingKey(key)) {
            if (!(modifiers & Qt::ShiftModifier))
                endBlock();
            else if (blockKey(e))
                return;
        }
    }
    tabAndNormalKey(e);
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
        if (blockEndX < cursorX)
            QPlainTextEdit::keyPressEvent(e);
        return true;
    }
    if (key == Qt::Key_Right) {
        blockEndX += charWidth;
        viewport()->update();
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
        cursor.setPosition(line.position() + qMin(line.length() - 1, columnOfEdge(blockEndX)));
        setTextCursor(cursor);
    }
    viewport()->update();
    return true;
}

void Editor::tabAndNormalKey(QKeyEvent *e)
{
    const Qt::KeyboardModifiers modifiers = e->modifiers() & ~Qt::KeypadModifier;
    const int key = e->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        const bool spaces = tabBehavior ? key == Qt::Key_Tab : key == Qt::Key_Backtab || modifiers == Qt::ShiftModifier;
        if (spaces || (tabBehavior && key == Qt::Key_Backtab)) {
            if (isReadOnly())
                return;
            if (spaces)
                insertTabSpaces();
            else
                textCursor().insertText(QStringLiteral("\t"));
            e->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

void Editor::wheelEvent(QWheelEvent *e)
{
    if (e->modifiers() == Qt::ControlModifier) {
        setZoom(zoom + e->angleDelta().y() / 12);
        e->accept();
        return;
    }
    QPlainTextEdit::wheelEvent(e);
}

void Editor::contextMenuEvent(QContextMenuEvent *e)
{
    if (blockMode) {
        if (!blockContains(e->pos())) {
            endBlock();
            setTextCursor(cursorForPosition(e->pos()));
        }
    } else {
        const QTextCursor cursor = textCursor();
        const QTextCursor at = cursorForPosition(e->pos());
        if (at.position() < cursor.selectionStart() || at.position() > cursor.selectionEnd())
            setTextCursor(at);
    }
    emit customContextMenuRequested(e->pos());
}

void Editor::focusInEvent(QFocusEvent *)
{
    if (insertMode)
        setOverwriteMode(true);
    setCursorWidth(1);
}

void Editor::focusOutEvent(QFocusEvent *)
{
    if (overwriteMode())
        setOverwriteMode(false);
    setCursorWidth(0);
}

void Editor::mainAppFocusChangedEvent(QWidget *old, QWidget *now)
{
    const bool hadAppFocus = hasAppFocus;
    applyAppFocus(old, now);
    // The bands show only while the application has focus.
    if (hasAppFocus != hadAppFocus && currentLineHighlighted)
        viewport()->update();
}

void Editor::applyAppFocus(QWidget *old, QWidget *now)
{
    if (now) {
        hasAppFocus = true;
        QFocusEvent event(QEvent::FocusIn, Qt::OtherFocusReason);
        QPlainTextEdit::focusInEvent(&event);
    } else if (QApplication::activeWindow() && old) {
        QApplication::activeWindow()->setFocus(Qt::OtherFocusReason);
    } else {
        hasAppFocus = false;
        QFocusEvent event(QEvent::FocusOut, Qt::OtherFocusReason);
        QPlainTextEdit::focusOutEvent(&event);
    }
}

// Block selection

qreal Editor::documentMargin() const
{
    return QPlainTextEdit::document()->documentMargin();
}

int Editor::columnOfEdge(int x) const
{
    return qMax(0, qRound((x - documentMargin()) / charWidth));
}

int Editor::edgeOfColumn(int column) const
{
    return int(documentMargin() + column * charWidth);
}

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

QRect Editor::contentCursorRect(const QTextCursor &cursor) const
{
    return cursorRect(cursor).translated(-contentOffset().toPoint());
}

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

void Editor::endBlock()
{
    blockMode = false;
    blockCursor = QTextCursor();
    viewport()->update();
}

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
    const int position = blockCursor.selectionStart();
    endBlock();
    QTextCursor cursor = textCursor();
    cursor.setPosition(position);
    setTextCursor(cursor);
}

void Editor::startBlockFromCursor(QMouseEvent *e)
{
    if (isWrapped()) {
        QPlainTextEdit::mousePressEvent(e);
        emit postStatusMessage(refusalText());
        return;
    }
    const QTextCursor cursor = textCursor();
    const int x = contentCursorRect(cursor).left();
    startBlock(cursor, x);
    // Moving the cursor carries the block's corner along.
    QPlainTextEdit::mousePressEvent(e);
    blockEndX = snapToColumn(e->pos().x());
    viewport()->update();
}

void Editor::mousePressEvent(QMouseEvent *e)
{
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
            QPlainTextEdit::mousePressEvent(&extend);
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
                QPlainTextEdit::mousePressEvent(&shift);
                return;
            }
        } else if (modifiers == (Qt::ShiftModifier | Qt::AltModifier)) {
            startBlockFromCursor(e);
            return;
        }
    }

    QPlainTextEdit::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    if (blockMode) {
        endBlock();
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

// Geometry and repaint bookkeeping

int Editor::marginWidth() const
{
    if (lineNumbersDisplayed)
        return charWidth * (digitCount(qMax(1, blockCount())) + 1) + 9;
    return charWidth + 6;
}

int Editor::headerHeight() const
{
    return gridLinesDisplayed ? lineHeight + 2 : 0;
}

void Editor::updateViewportMargins()
{
    const QMargins margins(marginWidth(), headerHeight(), 0, 0);
    if (margins != viewportMargins())
        setViewportMargins(margins);
    placeMarginAndHeader();
}

void Editor::placeMarginAndHeader()
{
    if (!marginArea || !headerArea)
        return;
    const QRect cr = contentsRect();
    const int width = marginWidth();
    const int height = headerHeight();
    marginArea->setGeometry(cr.left(), cr.top() + height, width, cr.height() - height);
    headerArea->setGeometry(width, cr.top(), cr.width() - width, height);
}

void Editor::resizeEvent(QResizeEvent *e)
{
    QPlainTextEdit::resizeEvent(e);
    placeMarginAndHeader();
}

void Editor::onUpdateRequest(const QRect &rect, int dy)
{
    updateMarginAndHeaderAreas(rect, dy);
}

void Editor::updateMarginAndHeaderAreas(const QRect &rect, int dy)
{
    if (dy != 0) {
        marginArea->scroll(0, dy);
    } else {
        marginArea->update(0, rect.y(), marginArea->width(), rect.height());
        headerArea->update(rect.x(), 0, rect.width(), headerArea->height());
    }
    if (rect.contains(viewport()->rect()))
        updateViewportMargins();
}

void Editor::updateMarginArea()
{
    if (marginArea)
        marginArea->update();
}

QVector<Editor::VisibleLine> Editor::visibleLines(qreal top, qreal bottom) const
{
    QVector<VisibleLine> lines;
    QTextBlock block = firstVisibleBlock();
    const QPointF offset = contentOffset();
    qreal y = offset.y();
    while (block.isValid()) {
        const QRectF local = blockBoundingRect(block);
        const QRectF rect = local.translated(offset.x(), y);
        if (rect.top() > bottom)
            break;
        if (block.isVisible() && rect.bottom() >= top)
            lines.append({block, rect});
        y += local.height();
        block = block.next();
    }
    return lines;
}

QRectF Editor::visibleLineRect(const QTextBlock &block) const
{
    if (!block.isValid() || block.blockNumber() < firstVisibleBlock().blockNumber())
        return QRectF();
    for (const VisibleLine &line : visibleLines(0, viewport()->height())) {
        if (line.block == block)
            return line.rect;
    }
    return QRectF();
}

void Editor::repaintLineStrip(const QTextCursor &cursor)
{
    if (cursor.isNull() || cursor.document() != QPlainTextEdit::document())
        return;
    const QRectF rect = visibleLineRect(cursor.block());
    if (!rect.isNull())
        viewport()->update(
            QRect(0, int(std::floor(rect.top())), viewport()->width(), int(std::ceil(rect.height())) + 1));
}

void Editor::updateCurrentLineHighlighting()
{
    repaintLineStrip(lastLineCursor);
    repaintLineStrip(textCursor());
    lastLineCursor = editCursor();
}

void Editor::updateCurrentCardHighlighting()
{
    const QTextDocument *doc = QPlainTextEdit::document();
    for (const QTextCursor &card : {previousCardCursor, currentCardCursor}) {
        if (card.isNull() || card.document() != doc)
            continue;
        const int first = doc->findBlock(qMin(card.anchor(), card.position())).blockNumber();
        const int last = doc->findBlock(qMax(card.anchor(), card.position())).blockNumber();
        QRectF area;
        for (const VisibleLine &line : visibleLines(0, viewport()->height())) {
            const int number = line.block.blockNumber();
            if (number >= first && number <= last)
                area |= line.rect;
        }
        if (!area.isNull())
            viewport()->update(
                QRect(0, int(std::floor(area.top())), viewport()->width(), int(std::ceil(area.height())) + 1));
    }
    if (!currentCardCursor.isNull())
        previousCardCursor = currentCardCursor;
}

// Painting the text area

void Editor::paintEvent(QPaintEvent *e)
{
    const QRect area = e->rect();
    // Lines are coloured just before they are painted for the first time. Colours keep the
    // line geometry, and this paint shows them: the layout's repaint requests are not needed.
    if (syntaxHighlighted) {
        const QSignalBlocker blocker(QPlainTextEdit::document()->documentLayout());
        for (const VisibleLine &line : visibleLines(area.top(), area.bottom())) {
            if (lineFlags(line.block) & DHighlighter::NotHighlighted)
                highlighter->rehighlightBlock(line.block);
        }
    }
    const QVector<VisibleLine> lines = visibleLines(area.top(), area.bottom());
    {
        QPainter painter(viewport());
        painter.setClipRect(area);
        if (currentLineHighlighted && hasAppFocus)
            paintBands(painter, area, lines);
        paintSelections(painter, lines);
        if (gridLinesDisplayed)
            paintGrid(painter, area);
    }
    QPlainTextEdit::paintEvent(e);
    if (!blockMode && !formattingMarksDisplayed)
        return;
    QPainter painter(viewport());
    painter.setClipRect(area);
    painter.setFont(font());
    if (blockMode)
        paintBlock(painter, lines);
    if (formattingMarksDisplayed)
        paintFormattingMarks(painter, lines);
}

void Editor::paintBands(QPainter &painter, const QRect &area, const QVector<VisibleLine> &lines) const
{
    const QTextDocument *doc = QPlainTextEdit::document();
    if (cardHighlighting && !currentCardCursor.isNull() && currentCardCursor.document() == doc) {
        const int first = doc->findBlock(qMin(currentCardCursor.anchor(), currentCardCursor.position())).blockNumber();
        const int last = doc->findBlock(qMax(currentCardCursor.anchor(), currentCardCursor.position())).blockNumber();
        QRectF card;
        for (const VisibleLine &line : lines) {
            const int number = line.block.blockNumber();
            if (number >= first && number <= last)
                card |= line.rect;
        }
        if (!card.isNull() && card.bottom() >= area.top() && card.top() <= area.bottom())
            painter.fillRect(card, currentCardColor);
    }

    const QTextCursor cursor = editCursor();
    for (const VisibleLine &line : lines) {
        if (line.block != cursor.block())
            continue;
        QRectF band = line.rect;
        const QTextLayout *layout = line.block.layout();
        const int visualLines = layout ? layout->lineCount() : 1;
        if (visualLines > 1) {
            const qreal height = band.height() / visualLines;
            const int visualLine = layout->lineForTextPosition(cursor.positionInBlock()).lineNumber();
            band = QRectF(band.left(), band.top() + qMax(0, visualLine) * height, band.width(), height);
        }
        painter.fillRect(band, currentLineColor);
        break;
    }
}

void Editor::paintSelections(QPainter &painter, const QVector<VisibleLine> &lines) const
{
    if (selections.isEmpty() || lines.isEmpty())
        return;
    const qreal ox = contentOffset().x();
    const int firstStart = lines.first().block.position();
    auto s = std::lower_bound(selections.begin(), selections.end(), firstStart,
                              [](const Selection &sel, int start) { return sel.start + sel.length < start; });
    for (const VisibleLine &line : lines) {
        if (s == selections.end())
            break;
        const int p = line.block.position();
        const int n = line.block.length();
        const QTextLayout *layout = line.block.layout();
        const int visualLines = layout->lineCount();
        while (s != selections.end()) {
            if (s->start + s->length <= p) {
                ++s;
                continue;
            }
            if (s->start >= p + n)
                break;
            const int a = qMax(s->start - p, 0);
            const int e = s->start - p + s->length;
            qreal right = line.rect.right();
            if (s->length > 0) {
                if (visualLines <= 1) {
                    const QTextLine first = layout->lineAt(0);
                    const int textEnd = first.textStart() + first.textLength();
                    const qreal x1 = first.cursorToX(qMin(a, textEnd)) + ox;
                    right = first.cursorToX(qMin(e, textEnd)) + ox;
                    painter.fillRect(QRectF(x1, line.rect.top(), right - x1, line.rect.height()), selectionColor);
                } else {
                    const qreal height = line.rect.height() / visualLines;
                    for (int i = layout->lineForTextPosition(qMin(a, n - 1)).lineNumber(); i >= 0 && i < visualLines;
                         ++i) {
                        const QTextLine visual = layout->lineAt(i);
                        if (visual.textStart() >= e)
                            break;
                        const int from = qBound(visual.textStart(), a, visual.textStart() + visual.textLength());
                        const int to = qBound(visual.textStart(), e, visual.textStart() + visual.textLength());
                        const qreal x1 = visual.cursorToX(from) + ox;
                        const qreal x2 = visual.cursorToX(to) + ox;
                        painter.fillRect(QRectF(x1, line.rect.top() + i * height, x2 - x1, height), selectionColor);
                    }
                }
            }
            if (e >= n) {
                // The line break is selected: a half-character mark, and the selection goes on.
                if (s->length > 0)
                    painter.fillRect(QRectF(right, line.rect.top(), charWidth / 2, line.rect.height()), selectionColor);
                break;
            }
            ++s;
        }
    }
}

void Editor::paintGrid(QPainter &painter, const QRect &area) const
{
    const qreal x0 = documentMargin() + contentOffset().x();
    const int bottom = viewport()->height() - 1;
    const QPen solid(QBrush(gridColor), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    const QPen dashed(QBrush(gridColor), 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    const QPen end(QBrush(gridEndColor), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    for (int i = 1; i <= 9; ++i) {
        const qreal x = x0 + i * 8 * charWidth;
        if (x < area.left())
            continue;
        painter.setPen(i == 9 ? end : i % 2 ? solid : dashed);
        painter.drawLine(QLineF(x, 0, x, bottom));
    }
}

void Editor::paintBlock(QPainter &painter, const QVector<VisibleLine> &lines) const
{
    const QTextDocument *doc = QPlainTextEdit::document();
    const int first = doc->findBlock(blockCursor.selectionStart()).blockNumber();
    const int last = doc->findBlock(blockCursor.selectionEnd()).blockNumber();
    const int start = startColumn();
    const int end = endColumn();
    const qreal ox = contentOffset().x();
    const qreal left = edgeOfColumn(start) + ox;
    const qreal right = edgeOfColumn(end) + ox;
    painter.setPen(palette().color(QPalette::HighlightedText));
    for (const VisibleLine &line : lines) {
        const int number = line.block.blockNumber();
        if (number < first || number > last)
            continue;
        const QRectF rect(left, line.rect.top(), right - left, line.rect.height());
        painter.fillRect(rect, palette().color(QPalette::Highlight));
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                         DUtilities::expandTabs(line.block.text(), tabStop).mid(start, end - start));
    }
}

void Editor::paintFormattingMarks(QPainter &painter, const QVector<VisibleLine> &lines) const
{
    painter.setPen(formatMarkColor);
    const qreal ox = contentOffset().x();
    const QTextBlock lastBlock = QPlainTextEdit::document()->lastBlock();
    const int stop = qMax(1, tabStop);
    for (const VisibleLine &line : lines) {
        const qreal x0 = documentMargin() + ox + line.rect.x();
        const QTextLayout *layout = line.block.layout();
        const bool wrapped = layout->lineCount() > 1;
        const QString text = line.block.text();
        qreal top = line.rect.top();
        int visualLine = 0;
        int c = 0;
        const auto columnX = [&](int column) { return x0 + column * charWidth; };
        for (int i = 0; i < text.size(); ++i) {
            if (wrapped && visualLine + 1 < layout->lineCount() && layout->lineAt(visualLine + 1).textStart() == i) {
                ++visualLine;
                top += lineHeight;
                c = 0;
            }
            const QChar ch = text.at(i);
            if (ch == QLatin1Char('\t')) {
                const int next = stop * (c / stop + 1);
                painter.drawText(QRectF(columnX(c), top, (next - c) * charWidth, lineHeight),
                                 Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("\u2192"));
                c = next;
            } else {
                if (ch == QLatin1Char(' '))
                    painter.drawText(QRectF(columnX(c), top, charWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                                     QStringLiteral("\u00b7"));
                ++c;
            }
        }
        if (line.block != lastBlock)
            painter.drawText(QRectF(columnX(c), top, 2 * charWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("\u00b6"));
    }
}

// The margin

void Editor::marginAreaPaintEvent(QPaintEvent *e)
{
    QPainter painter(marginArea);
    const QRect area = e->rect();
    const int width = marginArea->width();
    const int cw = charWidth;
    const int h = lineHeight;
    const QPalette &colors = palette();
    // The margin always repaints over its full width, so the event's right edge is the margin's.
    if (lineNumbersDisplayed)
        painter.fillRect(QRect(QPoint(area.left(), area.top()), QPoint(area.right() - cw - 6, area.bottom())),
                         colors.color(QPalette::Mid));
    painter.fillRect(QRect(QPoint(area.right() - cw - 5, area.top()), QPoint(area.right(), area.bottom())),
                     colors.color(QPalette::Button));
    painter.fillRect(QRect(area.right(), area.top(), 1, area.height()), colors.color(QPalette::Mid));

    painter.setPen(colors.color(QPalette::ButtonText));
    painter.setFont(font());
    for (const VisibleLine &line : visibleLines(area.top(), area.bottom())) {
        const int top = int(line.rect.top());
        if (lineNumbersDisplayed)
            painter.drawText(QRect(QPoint(0, top), QPoint(width - 1 - cw - 6, top + h - 1)), Qt::AlignRight,
                             QString::number(line.block.blockNumber() + 1));
        if (isTagged(line.block))
            painter.drawText(QRect(QPoint(width - 1 - cw - 5, top), QPoint(width - 2, top + h - 1)), Qt::AlignRight,
                             QStringLiteral("\u25ba"));
        const int revision = line.block.revision();
        if (revision > loadRevision)
            painter.fillRect(QRect(width - cw - 5, top, 3, h), revision > saveRevision ? Qt::red : Qt::darkGreen);
    }
}

void Editor::marginAreaMousePressEvent(QMouseEvent *e)
{
    if (e->buttons() != Qt::LeftButton)
        return;
    // Whole-line selections are stream selections.
    if (blockMode)
        endBlock();
    marginArea->pressCursor = cursorForPosition(e->pos());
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
    const QRect area = e->rect();
    const int cw = charWidth;
    const int height = headerHeight();
    const QPalette &colors = palette();
    painter.fillRect(area.adjusted(0, 0, 0, height), colors.color(QPalette::Button));
    painter.fillRect(QRect(QPoint(area.left(), height + area.top() - 1), QPoint(area.right(), area.bottom() + 1)),
                     colors.color(QPalette::Mid));
    painter.setPen(colors.color(QPalette::ButtonText));
    painter.setFont(font());
    int x = int(documentMargin() + contentOffset().x()) + 1;
    for (int i = 1; i <= 10; ++i, x += 8 * cw) {
        if (x < area.left() - 4 * cw)
            continue;
        painter.drawLine(x, 0, x, height);
        painter.drawText(QRect(QPoint(x, 0), QPoint(x + 8 * cw - 1, lineHeight - 1)), Qt::AlignCenter,
                         QString::number(i));
    }
}

void Editor::headerAreaDoubleClickEvent(QMouseEvent *e)
{
    const int x = qRound(e->localPos().x());
    if (x < 1)
        return;
    const int b = x - int(contentOffset().x() + documentMargin());
    const int fieldWidth = 8 * charWidth;
    int field = 1;
    if (b > fieldWidth) {
        field = 0;
        for (int f = 2; f <= 10 && !field; ++f) {
            if (b <= fieldWidth * f)
                field = f;
        }
        if (!field)
            return;
    }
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
    cursor.setPosition(startIndex < firstLine.length() ? startIndex : firstLine.length() - 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    const int g = DUtilities::visualColumn(cursor, tabStop);
    if (g > field * 8)
        cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, g - field * 8);
    blockCursor = cursor;
    QTextCursor text = cursor;
    text.clearSelection();
    setTextCursor(text);
    viewport()->update();
}
