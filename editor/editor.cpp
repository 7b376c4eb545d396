#include "editor/editor.h"

#include "core/dcard.h"
#include "core/ddocument.h"
#include "core/dfile.h"
#include "core/dsettings.h"
#include "core/dutilities.h"
#include "editor/dhighlighter.h"
#include "editor/fixedpitchfont.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QWheelEvent>
#include <algorithm>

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

} // namespace

Editor::Editor(QSharedPointer<DFile> file, QWidget *parent) : QPlainTextEdit(parent)
{
    const QFont editorFont = FixedPitchFont::font(basePointSize);
    setFont(editorFont);
    const QFontMetrics metrics(editorFont);
    charWidth = metrics.horizontalAdvance(QLatin1Char('0'));
    lineHeight = metrics.height();

    setFile(file);
    setLineWrapMode(false);
    tabStop = DUtilities::settingsTabStop();
    tabBehavior = DSettings().value(QStringLiteral("editor/tabBehavior")).toBool();
    setTabStopDistance(tabStop * charWidth);
    setAcceptDrops(false);

    highlighter = new DHighlighter(this);
    updateViewportMargins();

    const bool dark = DSettings().value(QStringLiteral("rezave/theme"), 0).toInt() > 2;
    formatMarkColor = dark ? QColor(255, 165, 0).darker(200) : QColor(255, 165, 0);
    gridColor = palette().color(dark ? QPalette::Midlight : QPalette::Mid);
    gridEndColor = dark ? QColor(Qt::red).darker(200) : QColor(Qt::red).lighter(150);

    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &Editor::onCursorPositionChanged);
    connect(qApp, &QApplication::focusChanged, this, &Editor::mainAppFocusChangedEvent);
    connect(this, &QPlainTextEdit::modificationChanged, this, &Editor::onModificationChanged);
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

    disconnectDocument();
    newDocument->setDefaultFont(font());
    QPlainTextEdit::setDocument(newDocument);
    loadRevision = saveRevision = newDocument->revision();
    emit undoAvailable(false);
    emit redoAvailable(false);
    if (syntaxHighlighted)
        highlighter->setDocument(newDocument);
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
    if (!changed)
        saveRevision = QPlainTextEdit::document()->revision();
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
}

void Editor::setSyntaxHighlighted(bool on)
{
    if (on == syntaxHighlighted)
        return;
    if (on) {
        highlighter->setDocument(QPlainTextEdit::document());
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
    newFont.setPointSize(size);
    setFont(newFont);
    const QFontMetrics metrics(newFont);
    const int newWidth = metrics.horizontalAdvance(QLatin1Char('0'));
    if (blockMode && charWidth > 0) {
        blockStartX += blockStartX * (newWidth - charWidth) / charWidth;
        blockEndX += blockEndX * (newWidth - charWidth) / charWidth;
    }
    charWidth = newWidth;
    lineHeight = metrics.height();
    setTabStopDistance(tabStop * newWidth);
    updateViewportMargins();
}

// Painting hooks; the margin, ruler and band painting complete them.

void Editor::updateViewportMargins()
{
    viewport()->update();
}

void Editor::updateCurrentLineHighlighting()
{
    viewport()->update();
    lastLineCursor = editCursor();
}

void Editor::updateCurrentCardHighlighting()
{
    viewport()->update();
    if (!currentCardCursor.isNull())
        previousCardCursor = currentCardCursor;
}

void Editor::updateMarginArea()
{
    viewport()->update();
}

void Editor::onCursorPositionChanged()
{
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
    editCursor().removeSelectedText();
}

void Editor::paste()
{
    if (isReadOnly())
        return;
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    // Column paste (a positive width without Alt) comes with the block selection; until then
    // every paste is the normal one.
    QPlainTextEdit::paste();
    cursor.endEditBlock();
}

void Editor::clearText()
{
    if (isReadOnly())
        return;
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

    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.insertText(result);
    cursor.endEditBlock();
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
    const QTextCursor cursor = textCursor();
    const QTextCursor at = cursorForPosition(e->pos());
    if (at.position() < cursor.selectionStart() || at.position() > cursor.selectionEnd())
        setTextCursor(at);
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
