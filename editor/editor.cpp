/*
 * Runs the text widget of an open file: it binds the document, keeps search selections and
 * revision marks in step with edits, routes keys, wheel and focus, and paints in layers around
 * Qt's own text. setFile swaps documents in a fixed order: the old one is disconnected, the new
 * one bound, its revisions marked, the highlighter attached, and edits followed again. From then
 * on contentsChange feeds updateSelections and undoneRevisions. The margins, the ruler and the
 * block columns are measured in charWidth and lineHeight, so a new font goes through
 * applyPointSize, which renews them together. A key passes the opening check, the editor's
 * shortcuts, the block selection and the Tab handling before Qt gets it.
 */
#include "editor/editor.h"

#include "core/file/dfile.h"
#include "core/run/workpool.h"
#include "core/settings/settingstable.h"
#include "core/text/ddocument.h"
#include "core/text/dutilities.h"
#include "core/text/largedocument.h"
#include "editor/dhighlighter.h"
#include "editor/editorpainter.h"
#include "editor/editorscrollbar.h"
#include "editor/fixedpitchfont.h"
#include "editor/headerarea.h"
#include "editor/marginarea.h"
#include "editor/steppedundo.h"
#include "editor/zoomfont.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A mask, not a bit index: a state of 9 holds the tag (9 & 8 is 8), and taking the tag out leaves
// 1.
const int TagBit = 8;

// Matters while a block selection is active: with Shift such a key goes to blockKey to change the
// block, without Shift it ends the block.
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

// Keys that only modify others.
bool isModifierKey(int key)
{
    // The range covers the neighbouring key codes from Shift to Scroll Lock; AltGr, Super and
    // Hyper have codes outside it and are named one by one.
    return (key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock) || key == Qt::Key_AltGr || key == Qt::Key_Super_L
        || key == Qt::Key_Super_R || key == Qt::Key_Hyper_L || key == Qt::Key_Hyper_R;
}

// Keys whose text the text area would insert; control characters of Ctrl shortcuts are not text.
bool insertsText(const QKeyEvent *e)
{
    const QString text = e->text();
    if (text.isEmpty() || e->key() == Qt::Key_Escape)
        return false;
    // Return and Enter carry a carriage return, which is not printable, so they are recognised by
    // key. Ctrl+A carries the control character 1 and fails both tests.
    const QChar c = text.at(0);
    return c.isPrint() || c == QLatin1Char('\t') || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// Decimal digits of a number that is not negative: 1234 is divided to 123, 12 and 1, three steps,
// giving 4. Anything below 10, zero included, gives 1.
int digitCount(int n)
{
    int digits = 1;
    for (; n >= 10; n /= 10)
        ++digits;
    return digits;
}

} // namespace

Editor::Editor(QSharedPointer<DFile> file, QWidget *parent) : QPlainTextEdit(parent)
{
    QFont editorFont = FixedPitchFont::font(basePointSize);
    // Whole-pixel advances: a column c starts at documentMargin + c * charWidth.
    editorFont.setHintingPreference(QFont::PreferFullHinting);
    // Latin text is drawn from the font's character map, without OpenType shaping (which a
    // fixed-pitch font has no use for); scripts that need shaping still get it.
    editorFont.setStyleStrategy(QFont::StyleStrategy(editorFont.styleStrategy() | QFont::PreferNoShaping));
    setFont(editorFont);
    const QFontMetrics metrics(editorFont);
    charWidth = qMax(1, metrics.horizontalAdvance(QLatin1Char('0')));
    lineHeight = metrics.height();

    // Runs while the highlighter and the margin widgets are still null. That works because
    // syntaxHighlighted is false at this point, so setFile does not go on to attach the
    // highlighter.
    setFile(file);
    setLineWrapMode(false);
    tabStop = DUtilities::settingsTabStop();
    tabBehavior = SettingsTable::tabBehavior() != 0;
    setTabStopDistance(tabStop * charWidth);
    setAcceptDrops(false);

    highlighter = new DHighlighter(this);
    connect(highlighter, &DHighlighter::marksDropped, viewport(), QOverload<>::of(&QWidget::update));
    marginArea = new MarginArea(this);
    headerArea = new HeaderArea(this);
    headerArea->setVisible(false);
    updateViewportMargins();
    scrollBar = new EditorScrollBar(this);
    // The scroll area takes ownership of the new bar and deletes the one it had, so no pointer to
    // the former bar may be kept.
    setVerticalScrollBar(scrollBar);

    const bool dark = SettingsTable::isDarkTheme();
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
    // Drops all connections from the document to this editor at once, including the revision
    // observer, whose lambda has the editor as its context.
    QPlainTextEdit::document()->disconnect(this);
    highlighter->setDocument(nullptr);
}

void Editor::leaveDocument()
{
    highlighter->leaveDocument();
}

void Editor::setFile(QSharedPointer<DFile> newFile)
{
    // The previous file, and with it the shown document, stays alive until the switch is done.
    const QSharedPointer<DFile> previousFile = file;
    file = newFile;
    setWindowTitle(QFileInfo(file->path()).fileName());
    DDocument *newDocument = file->document();
    // With the same document, or none, just the file and the title change: selections, revision
    // marks and the block selection stay as they are.
    if (!newDocument || newDocument == QPlainTextEdit::document())
        return;

    // A block selection belongs to the document it was made in.
    endBlock();
    // Must come before setDocument: it looks up the document shown at the moment of the call,
    // which afterwards would be the new one, leaving the old one connected to updateSelections.
    disconnectDocument();
    // A document carries its own default font, so the editor's present one, zoom included, is
    // handed over before the document is shown.
    newDocument->setDefaultFont(font());
    QPlainTextEdit::setDocument(newDocument);
    bindRevisions();
    emit undoAvailable(false);
    emit redoAvailable(false);
    if (syntaxHighlighted)
        attachHighlighter();
    // Comes after the highlighter is attached, so that no change reported while attaching can
    // reach updateSelections and collapse the selections.
    connectDocument();

    // Nothing may point into the previous document any more.
    lastLineCursor = QTextCursor();
    previousCardCursor = QTextCursor();
    currentCardCursor = QTextCursor();
    currentBlockNumber = 0;
    // The character count includes the final paragraph separator: "abc" counts 4, and the last
    // cursor position is 3. A selection {2, 5} would reach 7, so it becomes {3, 0}, kept but not
    // shown; {1, 2} ends at 3 and stays.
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
    // Null while the widget shows a document that is no DDocument, such as the plain one
    // QPlainTextEdit starts with; callers have to check.
    return qobject_cast<DDocument *>(QPlainTextEdit::document());
}

int Editor::lineFlags(const QTextBlock &block)
{
    // A line whose state was never set has -1, in which all bits are set. The absolute value turns
    // that into 1, so bit 8 is clear; without it untouched lines would read as tagged.
    return qAbs(block.userState());
}

bool Editor::isTagged(const QTextBlock &block)
{
    return lineFlags(block) & TagBit;
}

void Editor::setTagged(QTextBlock block, bool tagged)
{
    const int flags = lineFlags(block);
    // Works on the absolute value, so the sign is dropped and the other flags stay: an untouched
    // line goes from -1 to 9 when tagged, and to 1 when untagged again.
    block.setUserState(tagged ? flags | TagBit : flags & ~TagBit);
    // Set with a tag and not taken back on untagging, so true means that there may be tags. While
    // it is false taggedLines answers without walking the document.
    if (auto *document = qobject_cast<const DDocument *>(block.document()); tagged && document)
        document->tagsSet = true;
}

void Editor::undo()
{
    // False means that the stepped undo did not take the request, and Qt's own undo runs instead.
    if (!SteppedUndo::undo(this, file ? QFileInfo(file->path()).fileName() : QString()))
        QPlainTextEdit::undo();
}

void Editor::redo()
{
    if (!SteppedUndo::redo(this, file ? QFileInfo(file->path()).fileName() : QString()))
        QPlainTextEdit::redo();
}

QVector<int> Editor::taggedLines() const
{
    QVector<int> lines;
    if (!document() || !document()->tagsSet)
        return lines;
    // Counted along with the walk, which spares looking up the number of each line.
    int number = 0;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next(), ++number) {
        if (isTagged(block))
            lines.append(number);
    }
    return lines;
}

QTextCursor Editor::editCursor() const
{
    return blockMode ? blockCursor : textCursor();
}

void Editor::setReadOnly(bool ro)
{
    if (opening) {
        // Just the wish is stored; setOpening(false) applies it. The signal below still goes out,
        // so that listeners read the actual state again, which has not changed.
        readOnlyWhenOpened = ro;
        if (!ro)
            emit postStatusMessage(tr("The document is still opening: it stays read-only until it is complete."));
        emit readOnlyChanged();
        return;
    }
    QPlainTextEdit::setReadOnly(ro);
    if (DDocument *doc = document())
        doc->setReadOnly(ro);
    // Comes after the base call, which sets interaction flags of its own. The keyboard flag keeps
    // cursor movement and selection by keys working in a read-only editor.
    setTextInteractionFlags(ro ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard : Qt::TextEditorInteraction);
    viewport()->setBackgroundRole(ro ? QPalette::AlternateBase : QPalette::Base);
    emit readOnlyChanged();
}

void Editor::setOpening(bool on)
{
    if (on == opening)
        return;
    if (on) {
        readOnlyWhenOpened = isReadOnly();
        opening = true;
        // Calls the base method, not the editor's own: the document's read-only state is left
        // alone, and the wish stored above is not overwritten.
        QPlainTextEdit::setReadOnly(true);
        emit readOnlyChanged();
    } else {
        // Has to be cleared first: setReadOnly would otherwise store the value once more and leave
        // the editor read-only.
        opening = false;
        setReadOnly(readOnlyWhenOpened);
    }
}

void Editor::dropWhileOpening(QKeyEvent *e)
{
    // What a read-only view takes (copying, scrolling) it takes; the rest would be lost unseen.
    QPlainTextEdit::keyPressEvent(e);
    // A modifier pressed alone passes in silence; otherwise pressing Ctrl on the way to Ctrl+C
    // would already raise the message.
    if (e->isAccepted() || isModifierKey(e->key()))
        return;
    e->accept();
    emit postStatusMessage(
        tr("The document is still opening: keys that edit or move the cursor are ignored until it is complete."));
}

int Editor::currentColumn() const
{
    return DUtilities::visualColumn(textCursor(), tabStop);
}

void Editor::onModificationChanged(bool changed)
{
    // The signal brings false when the document is saved, or undone back to its saved state. Its
    // revision at that moment becomes the mark that later changes are measured against.
    if (!changed) {
        saveRevision = QPlainTextEdit::document()->revision();
        undoneRevisions.settle(saveRevision);
        updateMarginArea();
    }
}

void Editor::textLoaded()
{
    bindRevisions();
    updateMarginArea();
}

void Editor::bindRevisions()
{
    QTextDocument *shown = QPlainTextEdit::document();
    // Both marks take the revision the document has now, so what it holds already counts as
    // neither changed nor saved since loading.
    loadRevision = saveRevision = shown->revision();
    undoneRevisions.reset(shown);
    // textLoaded binds the same document a second time; without this the observer would run twice
    // for each change. On the first call the connection is empty and nothing happens.
    disconnect(undoneRevisionsFollow);
    undoneRevisionsFollow
        = connect(shown, &QTextDocument::contentsChange, this, [this, shown] { undoneRevisions.observe(shown); });
}

void Editor::attachHighlighter()
{
    highlighter->setDocument(QPlainTextEdit::document());
    // The lines in view are coloured by the next paint; the others are marked in slices.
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
    // True means overwriting. focusOutEvent turns Qt's overwrite mode off, and focusInEvent
    // restores it from this flag.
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
    // The margin's width depends on the number of lines just while numbers are shown. The return
    // above keeps repeated calls from connecting twice.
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
    // Set before the margins are computed, since headerHeight reads it to decide whether the ruler
    // gets any room.
    gridLinesDisplayed = on;
    updateViewportMargins();
    headerArea->setVisible(on);
}

void Editor::setCurrentLineHighlighted(bool on)
{
    // Read again at each call, so a new colour from the settings is taken up even when on stays
    // the same. An invalid colour switches the highlighting off, whatever was asked for.
    currentLineColor = SettingsTable::currentLineShading();
    if (currentLineColor.isValid()) {
        const int lightness = currentLineColor.lightness();
        // Integer division makes this 0 for a base lightness below 128 and 255 from 128 up. The
        // card colour lies halfway to it: a shading of 200 on a light base gives 200 + 55 / 2 =
        // 227, one of 60 on a dark base gives 30.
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
    // Bounded before the comparison, so turning the wheel on at a limit changes nothing and sends
    // no signal.
    z = qBound(10, z, 500);
    if (z == zoom)
        return;
    applyPointSize(ZoomFont::pointSize(font(), basePointSize, z));
    zoom = z;
    emit zoomChanged(z);
}

void Editor::changeFontSize(int size)
{
    applyPointSize(size);
}

void Editor::applyPointSize(qreal size)
{
    QFont newFont = font();
    newFont.setHintingPreference(QFont::PreferFullHinting);
    newFont.setPointSizeF(size);
    setFont(newFont);
    const QFontMetrics metrics(newFont);
    // At 1 pt the advance may round to 0; column arithmetic divides by it.
    const int newWidth = qMax(1, metrics.horizontalAdvance(QLatin1Char('0')));
    // The block keeps its columns; only their width changes.
    const int startEdgeColumn = columnOfEdge(blockStartX);
    const int endEdgeColumn = columnOfEdge(blockEndX);
    // The edge columns above had to be taken with the old width. Margin aside, an edge at 80
    // pixels is column 10 at width 8, but would be read as column 8 at width 10.
    charWidth = newWidth;
    keepBlockColumns(startEdgeColumn, endEdgeColumn);
    lineHeight = metrics.height();
    setTabStopDistance(tabStop * newWidth);
    // Comes last because margin and ruler are sized from the new charWidth and lineHeight.
    updateViewportMargins();
}

void Editor::onCursorPositionChanged()
{
    // Comes first, because editCursor below answers with the block cursor, which has to be up to
    // date with the text cursor.
    if (blockMode)
        followTextCursor();
    if (!currentLineHighlighted)
        return;
    const QTextCursor cursor = editCursor();
    // Moves within a line are the common case and skip the repaint and the card lookup.
    if (cursor.blockNumber() != currentBlockNumber) {
        currentBlockNumber = cursor.blockNumber();
        updateCurrentLineHighlighting();
        if (cardHighlighting && document()) {
            const QTextCursor card = document()->cardAt(cursor);
            // Moving between lines of one card finds the same range again, so the card is not
            // repainted.
            if (card.position() != currentCardCursor.position() || card.anchor() != currentCardCursor.anchor()) {
                currentCardCursor = card;
                updateCurrentCardHighlighting();
            }
        }
    } else if (cursor.block().lineCount() > 1) {
        // In a wrapped line the cursor can go from one visual row to another while the block
        // number stays the same.
        updateCurrentLineHighlighting();
    }
}

// Search selections

void Editor::sortSelections()
{
    // Ordered by end, not by start: updateSelections searches by end. Being stable, the sort keeps
    // the order of entries that end at the same place.
    std::stable_sort(selections.begin(), selections.end(),
                     [](const Selection &a, const Selection &b) { return a.start + a.length < b.start + b.length; });
}

void Editor::selectionsChanged()
{
    viewport()->update();
    scrollBar->updateSelections();
}

namespace {

// Selection lists this long are freed on the pool: giving their memory back holds a thread for
// milliseconds (a Find All in millions of lines finds tens of millions).
const int largeSelectionList = 1 << 20;

} // namespace

void Editor::replaceSelections(const QVector<Selection> &v)
{
    // The vectors are implicitly shared, so taking v over copies no elements, and the old list
    // leaves without a copy too.
    QVector<Selection> old = std::exchange(selections, v);
    // A list that someone else still shares is not freed by letting go of it here, so just a sole
    // owner's list is worth a job. At the limit it holds 1,048,576 entries of two ints, 8 MiB. The
    // job empties its own copy, so the memory is given back on the pool's thread.
    if (old.size() >= largeSelectionList && old.isDetached())
        WorkPool::global().start([old = std::move(old)]() mutable { old = QVector<Selection>(); });
}

void Editor::setSelections(const QVector<Selection> &v, bool sort)
{
    replaceSelections(v);
    // Without sorting, the caller must pass a list already ordered by end, since updateSelections
    // finds its starting point by binary search.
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
    replaceSelections({});
    selectionsChanged();
}

void Editor::updateSelections(int position, int charsRemoved, int charsAdded)
{
    if (selections.isEmpty() || (charsRemoved == 0 && charsAdded == 0))
        return;
    // Finds the first selection that ends after position; those ending at or before it are not
    // touched by the change. With 3 characters inserted at 10, {4, 6} ends at 10 and stays, {8, 5}
    // is cut into and collapses to {8, 0}, and {10, 2} moves to {13, 2}.
    const auto first = std::lower_bound(selections.begin(), selections.end(), position + 1,
                                        [](const Selection &s, int end) { return s.start + s.length < end; });
    // Selections may overlap, so each one from the first touched on is decided by itself.
    bool collapsed = false;
    for (auto s = first; s != selections.end(); ++s) {
        // True for a selection that begins before the end of the removed text. With 4 characters
        // removed at 10, {12, 5} collapses to {10, 0}, while {14, 2} lies behind the removed text
        // and moves to {10, 2}.
        if (s->start < position + charsRemoved) {
            s->length = 0;
            s->start = qMin(s->start, position);
            collapsed = true;
        } else {
            s->start = qMax(0, s->start + charsAdded - charsRemoved);
        }
    }
    // Collapsing moves an end forward in the text, perhaps past that of an earlier entry: {8, 5}
    // after {4, 6} now ends at 8, before 10. The next binary search needs the order restored.
    if (collapsed)
        sortSelections();
}

// Keys, wheel, context menu and focus

void Editor::insertTabSpaces()
{
    QTextCursor cursor = textCursor();
    // A second cursor stands at the start of the selection to measure the column, so the first
    // keeps its selection for insertText to replace.
    QTextCursor start(QPlainTextEdit::document());
    start.setPosition(cursor.selectionStart());
    // Reaches the next tab stop, and a full stop further when already on one: with stops of 8,
    // column 5 gets 3 blanks and column 8 gets 8.
    const int n = tabStop - DUtilities::visualColumn(start, tabStop) % tabStop;
    cursor.insertText(QString(n, QLatin1Char(' ')));
    setTextCursor(cursor);
}

bool Editor::runShortcut(Qt::KeyboardModifiers modifiers, int key)
{
    // The editor's own clipboard and undo keys: its cut, copy and paste know column blocks.
    enum Command { Cut, Copy, Paste, Undo, Redo, ContextMenu };
    struct Shortcut
    {
        Qt::KeyboardModifiers modifiers;
        int key;
        Command command;
    };
    const Qt::KeyboardModifiers control = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    static const Shortcut shortcuts[] = {
        {control, Qt::Key_X, Cut},           {control, Qt::Key_C, Copy},        {control, Qt::Key_V, Paste},
        {control, Qt::Key_Z, Undo},          {control, Qt::Key_Y, Redo},        {control, Qt::Key_Insert, Copy},
        {shift, Qt::Key_Insert, Paste},      {shift, Qt::Key_Delete, Cut},      {shift, Qt::Key_F10, ContextMenu},
        {control | shift, Qt::Key_V, Paste}, {control | shift, Qt::Key_X, Cut}, {control | shift, Qt::Key_C, Copy},
    };
    for (const Shortcut &shortcut : shortcuts) {
        // Modifiers must match exactly: Ctrl+Shift+Z is not in the table and goes on to the later
        // key handling.
        if (shortcut.modifiers != modifiers || shortcut.key != key)
            continue;
        switch (shortcut.command) {
        case Cut:
            cut();
            break;
        case Copy:
            copy();
            break;
        case Paste:
            paste();
            break;
        case Undo:
            // A read-only editor takes the key without acting on it; the function still returns
            // true, so the key does not go on to Qt's own handling.
            if (!isReadOnly())
                undo();
            break;
        case Redo:
            if (!isReadOnly())
                redo();
            break;
        case ContextMenu:
            requestKeyboardContextMenu();
            break;
        }
        return true;
    }
    return false;
}

void Editor::keyPressEvent(QKeyEvent *e)
{
    if (opening) {
        dropWhileOpening(e);
        return;
    }
    // The keypad flag is taken out so that keys of the numeric keypad match the same shortcuts as
    // the main ones.
    const Qt::KeyboardModifiers modifiers = e->modifiers() & ~Qt::KeypadModifier;
    const int key = e->key();
    if (runShortcut(modifiers, key))
        return;

    if (blockMode) {
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            clearColumnText();
            e->accept();
            return;
        }
        if (insertsText(e)) {
            // Typing replaces the block once, at its start.
            QTextCursor undoStep(QPlainTextEdit::document());
            // An edit block groups the changes made through other cursors of the document as well,
            // so clearing the block and typing the character are taken back by a single undo.
            undoStep.beginEditBlock();
            clearColumnText();
            tabAndNormalKey(e);
            undoStep.endEditBlock();
            return;
        }
        if (isMovingKey(key)) {
            // Without Shift the block ends and the key then moves the text cursor as usual. With
            // Shift, a key that blockKey does not take also reaches Qt, and the block follows
            // through onCursorPositionChanged.
            if (!(modifiers & Qt::ShiftModifier))
                endBlock();
            else if (blockKey(e))
                return;
        }
    }
    tabAndNormalKey(e);
}

void Editor::tabAndNormalKey(QKeyEvent *e)
{
    const Qt::KeyboardModifiers modifiers = e->modifiers() & ~Qt::KeypadModifier;
    const int key = e->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // With tabBehavior set, Tab gives blanks and Backtab a tab character. Without it, Backtab
        // or a Tab with Shift gives blanks, and a plain Tab is left to Qt, which inserts the tab
        // character.
        const bool spaces = tabBehavior ? key == Qt::Key_Tab : key == Qt::Key_Backtab || modifiers == Qt::ShiftModifier;
        if (spaces || (tabBehavior && key == Qt::Key_Backtab)) {
            // Needed here because inserting through a cursor does not ask whether the widget is
            // read-only.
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
        // A wheel notch is 120 units, so it changes the zoom by 10 percent. Movements of less than
        // 12 units come to 0, and setZoom returns at once.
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
        // A click within the selection, either end included, keeps it for the menu's commands.
        // Without a selection both ends are the cursor, so a click elsewhere moves it.
        if (at.position() < cursor.selectionStart() || at.position() > cursor.selectionEnd())
            setTextCursor(at);
    }
    // Emitted by hand, as Qt sends this signal itself only under the custom context menu policy.
    emit customContextMenuRequested(e->pos());
}

// The context menu of the keyboard, as the Menu key opens it: at the edit cursor.
void Editor::requestKeyboardContextMenu()
{
    const QPoint at = cursorRect(editCursor()).center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
    contextMenuEvent(&event);
}

// Does not call the base class: applyAppFocus passes the base its focus events, by the focus of
// the application. Here just the cursor's look follows the focus of this widget.
void Editor::focusInEvent(QFocusEvent *)
{
    if (insertMode)
        setOverwriteMode(true);
    setCursorWidth(1);
}

void Editor::focusOutEvent(QFocusEvent *)
{
    // The overwrite cursor covers a whole character, so a width of 0 alone would not hide it.
    // insertMode keeps the mode for the return of focus.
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
    // Any widget of the application will do, not just this editor, so the base class treats the
    // editor as focused while the user works elsewhere in the application.
    if (now) {
        hasAppFocus = true;
        QFocusEvent event(QEvent::FocusIn, Qt::OtherFocusReason);
        QPlainTextEdit::focusInEvent(&event);
    } else if (QApplication::activeWindow() && old) {
        // The focused widget went away while a window of the application is still active: the
        // window gets the focus, and hasAppFocus stays as it was.
        QApplication::activeWindow()->setFocus(Qt::OtherFocusReason);
    } else {
        hasAppFocus = false;
        QFocusEvent event(QEvent::FocusOut, Qt::OtherFocusReason);
        QPlainTextEdit::focusOutEvent(&event);
    }
}

// Geometry and repaint bookkeeping

int Editor::marginWidth() const
{
    // One column more than the digits of the last line number, plus 9 pixels: 1234 lines at a
    // width of 8 give 8 * 5 + 9 = 49. The margin widens when the count reaches another power of
    // ten.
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
    // New margins resize the viewport, and its repaint can lead back here through onUpdateRequest;
    // setting them just when they differ ends that circle.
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
    // Unwrapped lines keep their places at any width, yet the plain-text layout walks every line
    // (making a layout for each) on a width change: seconds on millions of lines, at every tab
    // switch (the window left is restored behind, the one taken maximized) and every change of the
    // viewport's width. On a large document the layout keeps the width it has, which only bounds
    // the horizontal scroll range from below.
    if (lineWrapMode() == NoWrap && e->oldSize().width() != e->size().width()
        && LargeDocument::holds(QPlainTextEdit::document())) {
        // The old width is given as the new one, so the base class sees a change of height alone:
        // going from 800x600 to 1200x700 is passed on as coming from 1200x600.
        QResizeEvent sameWidth(e->size(), QSize(e->size().width(), e->oldSize().height()));
        QPlainTextEdit::resizeEvent(&sameWidth);
    } else {
        QPlainTextEdit::resizeEvent(e);
    }
    placeMarginAndHeader();
}

void Editor::onUpdateRequest(const QRect &rect, int dy)
{
    updateMarginAndHeaderAreas(rect, dy);
}

void Editor::updateMarginAndHeaderAreas(const QRect &rect, int dy)
{
    if (dy != 0) {
        // A vertical scroll moves the margin's pixels along with the text; the ruler does not
        // depend on the vertical position and stays as it is.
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
    // Lines above the view are refused before the walk, which starts at the first visible line and
    // could not meet them.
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
    // A kept cursor may be null, as after setFile, or belong to a document no longer shown; its
    // line has no place in this viewport.
    if (cursor.isNull() || cursor.document() != QPlainTextEdit::document())
        return;
    const QRectF rect = visibleLineRect(cursor.block());
    if (!rect.isNull())
        viewport()->update(
            QRect(0, int(std::floor(rect.top())), viewport()->width(), int(std::ceil(rect.height())) + 1));
}

void Editor::updateCurrentLineHighlighting()
{
    // The strip the cursor left is repainted before lastLineCursor is replaced, or the old band
    // would stay on the screen.
    repaintLineStrip(lastLineCursor);
    repaintLineStrip(textCursor());
    lastLineCursor = editCursor();
}

void Editor::updateCurrentCardHighlighting()
{
    const QTextDocument *doc = QPlainTextEdit::document();
    // The card left behind is repainted as well as the one entered, to take its shading away.
    for (const QTextCursor &card : {previousCardCursor, currentCardCursor}) {
        if (card.isNull() || card.document() != doc)
            continue;
        const int first = doc->findBlock(qMin(card.anchor(), card.position())).blockNumber();
        const int last = doc->findBlock(qMax(card.anchor(), card.position())).blockNumber();
        QRectF area;
        // Goes through the lines in view rather than those of the card, so a card of any length
        // costs no more than what the viewport shows.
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
        // Blocked for the colouring alone: the blocker ends with this branch, before Qt paints the
        // text.
        const QSignalBlocker blocker(QPlainTextEdit::document()->documentLayout());
        const QVector<VisibleLine> lines = visibleLines(area.top(), area.bottom());
        if (!lines.isEmpty())
            highlighter->colourBlocks(lines.first().block, lines.last().block);
    }
    const EditorPainter layers(*this, visibleLines(area.top(), area.bottom()), contentOffset());
    {
        // The inner scope ends this painter before the base class opens its own, since a widget
        // may have just one active painter at a time. The layers above the text get a second one
        // afterwards.
        QPainter painter(viewport());
        painter.setClipRect(area);
        layers.paintUnderText(painter, area);
    }
    QPlainTextEdit::paintEvent(e);
    if (!layers.paintsOverText())
        return;
    QPainter painter(viewport());
    painter.setClipRect(area);
    painter.setFont(font());
    layers.paintOverText(painter);
}
