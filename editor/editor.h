#ifndef EDITOR_H
#define EDITOR_H

#include "editor/editorblockstate.h"
#include "editor/undonerevisions.h"

#include <QColor>
#include <QElapsedTimer>
#include <QMetaType>
#include <QPlainTextEdit>
#include <QSharedPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QVector>

#include <functional>

class DDocument;
class DFile;
class DHighlighter;
class MarginArea;
class HeaderArea;
class EditorScrollBar;

// The text widget of an open file: shows the DDocument of one DFile and adds search selections
// that survive edits, a block (column) selection, line tags (bit 8 of each line's user state),
// "$" comment toggling, column-aware clipboard operations, pasting delimited rows as cards,
// tab-stop aware Tab keys, zoom and a focus model that shows the text cursor in the focused
// editor only. It paints in layers (bands, search selections, grid, text, block, formatting
// marks) and owns the line-number and tag margin, the field ruler and a marking scroll bar.
//
// setReadOnly, setLineWrapMode, document, copy, cut and paste hide non-virtual QPlainTextEdit
// members: call them through an Editor pointer, never through a QPlainTextEdit one.
class Editor : public QPlainTextEdit, public EditorBlockState
{
    Q_OBJECT

public:
    // A character range of the shown document.
    struct Selection
    {
        int start = 0;
        int length = 0;
        bool operator==(const Selection &other) const { return start == other.start && length == other.length; }
    };

    Editor(QSharedPointer<DFile> file, QWidget *parent = nullptr);
    ~Editor() override;

    void setFile(QSharedPointer<DFile> file);
    DDocument *document() const;
    // The document is destroyed after this editor and nothing shows it again: its colours are
    // left in it rather than taken out line by line.
    void leaveDocument();
    // The cursor tools work with: the block cursor while a block selection is active.
    QTextCursor editCursor() const;
    // The numbers (from 0) of the tagged lines, ascending.
    QVector<int> taggedLines() const;
    void setReadOnly(bool ro);
    // While its document is still being built the editor is read-only: a read-only switch waits
    // for the end, and keys that would edit or move the cursor are dropped with a status message.
    void setOpening(bool on);
    bool isOpening() const { return opening; }
    // The document, filled in steps since it was bound, holds the file's whole text: the change
    // bars count from here.
    void textLoaded();
    // Visual column of the text cursor, tabs expanded to the tab stop.
    int currentColumn() const;

    void setInsertMode(bool on);
    void setLineWrapMode(bool on);
    void setSyntaxHighlighted(bool on);
    void setFormattingMarksDisplayed(bool on);
    void setLineNumbersDisplayed(bool on);
    void setGridlinesDisplayed(bool on);
    void setCurrentLineHighlighted(bool on);
    void setCardHighlighting(bool on);

    // Block selection. The columns are those of the smaller and the larger x edge, the block
    // spanning startColumn() up to, not including, endColumn().
    void setBlockMode(bool on);
    // A viewport x snapped to the nearest column boundary, as a content x.
    int snapToColumn(int x) const;
    int startColumn() const;
    int endColumn() const;

    // Geometry of the margin and the ruler.
    int marginWidth() const;
    int headerHeight() const;

    void setSelections(const QVector<Selection> &v, bool sort);
    // The batch entry point: one repaint per call, so callers add many selections at once.
    void addSelections(const QVector<Selection> &v, bool sort);
    void clearSelections();

    // Members read (and some written) by the document area, the main window and the tools.
    QSharedPointer<DFile> file;
    DHighlighter *highlighter = nullptr;
    MarginArea *marginArea = nullptr;
    HeaderArea *headerArea = nullptr;
    EditorScrollBar *scrollBar = nullptr;
    int zoom = 100;
    bool syntaxHighlighted = false;
    bool gridLinesDisplayed = false;
    bool currentLineHighlighted = false;
    bool lineNumbersDisplayed = false;
    bool formattingMarksDisplayed = false;
    int basePointSize = 10;
    int charWidth = 0;
    int lineHeight = 0;
    int tabStop = 8;
    // True: Tab inserts spaces and Shift+Tab a tab; false: Tab inserts a tab, Shift+Tab spaces.
    bool tabBehavior = false;
    bool insertMode = false;
    // Width of the last block copy; kept by the main window, reset on every clipboard change.
    int columnCopyWidth = 0;
    bool hasAppFocus = true;
    QColor currentLineColor;
    QTextCursor lastLineCursor;
    int currentBlockNumber = 0;
    bool cardHighlighting = false;
    QColor currentCardColor;
    QTextCursor previousCardCursor;
    QTextCursor currentCardCursor;
    int loadRevision = 1;
    int saveRevision = 1;
    QColor formatMarkColor;
    QColor gridColor;
    QColor gridEndColor;
    // Sorted by start + length whenever sorted; entries of length 0 are kept but not shown.
    QVector<Selection> selections;
    QColor selectionColor;

signals:
    void columnCopyAvailable(int width);
    void readOnlyChanged();
    void zoomChanged(int zoom);
    void postStatusMessage(const QString &text);

public slots:
    // As the text area's, but a tool's edit of a large document, several undo steps of Qt's, is
    // taken back (done again) in steps with progress (SteppedUndo).
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void clearText();
    void commentSelection();
    void uncommentSelection();
    void changeFontSize(int size);
    void clearColumnText();
    void pasteCards(int format, bool strict);
    void setZoom(int z);
    void tagBlocks(QTextCursor cursor);
    void tagBlocks();
    void tagBlocks(Editor::Selection s);
    void untagBlocks(QTextCursor cursor);
    void untagBlocks();
    void toggleBlockTags(QTextCursor cursor);
    void toggleBlockTags();
    void clearAllTags();
    void copyTaggedBlocks();
    void cutTaggedBlocks();
    void updateViewportMargins();
    void updateMarginAndHeaderAreas(const QRect &rect, int dy);
    void marginAreaPaintEvent(QPaintEvent *e);
    void marginAreaMousePressEvent(QMouseEvent *e);
    void marginAreaMouseReleaseEvent(QMouseEvent *e);
    void marginAreaMouseMoveEvent(QMouseEvent *e);
    void marginAreaContextMenuEvent(QContextMenuEvent *e);
    void marginAreaWheelEvent(QWheelEvent *e);
    void headerAreaPaintEvent(QPaintEvent *e);
    void headerAreaDoubleClickEvent(QMouseEvent *e);
    void mainAppFocusChangedEvent(QWidget *old, QWidget *now);
    void updateCurrentLineHighlighting();
    void updateCurrentCardHighlighting();
    void updateSelections(int position, int charsRemoved, int charsAdded);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    friend class EditorPainter;
    // The font at a point size; the block keeps its columns.
    void applyPointSize(qreal size);

    // The read-only state wanted once the document is complete.
    bool opening = false;
    bool readOnlyWhenOpened = false;
    void dropWhileOpening(QKeyEvent *e);

    // A visible line and its rectangle in viewport coordinates.
    struct VisibleLine
    {
        QTextBlock block;
        QRectF rect;
    };
    // The lines from the first visible one whose rectangles reach into [top, bottom].
    QVector<VisibleLine> visibleLines(qreal top, qreal bottom) const;
    // The viewport rectangle of a line, when it lies in the viewport; else a null rectangle.
    QRectF visibleLineRect(const QTextBlock &block) const;
    void repaintLineStrip(const QTextCursor &cursor);
    // The line flags of a line's user state; bit 8 is the tag.
    static int lineFlags(const QTextBlock &block);
    static bool isTagged(const QTextBlock &block);
    static void setTagged(QTextBlock block, bool tagged);

    // Shift+F10: the context menu at the edit cursor.
    void requestKeyboardContextMenu();
    qreal documentMargin() const;
    // The column of a content x edge.
    int columnOfEdge(int x) const;
    int edgeOfColumn(int column) const;
    bool isWrapped() const;
    // The block cursor, its lines and edges.
    void startBlock(const QTextCursor &cursor, int x);
    void endBlock();
    // The block's moving corner follows the text cursor, which shows no selection of its own.
    void followTextCursor();
    // After a change of the column width: the block keeps the columns it had.
    void keepBlockColumns(int startEdgeColumn, int endEdgeColumn);
    // Field 1..10 of the ruler as a block over the whole document; refused while lines wrap.
    void selectField(int field);
    bool blockContains(const QPoint &viewportPoint) const;
    void copyColumns();
    // The pieces of a column paste at the text cursor, col the column of the first piece.
    void pasteColumns(int col);
    QRect contentCursorRect(const QTextCursor &cursor) const;
    void placeMarginAndHeader();
    void onUpdateRequest(const QRect &rect, int dy);
    void startBlockFromCursor(QMouseEvent *e);
    // A press in the text. Qt's own left press looks for a list marker under the mouse by walking
    // every line (a third of a second on millions), so a left press places the cursor here; presses
    // on the selection (which may drag it) and those after a double click stay Qt's.
    void pressText(QMouseEvent *e);
    // The left press placed here; its drag extends the selection, its release sets the X11 selection.
    bool ownsPress = false;
    // Qt holds state from its last press or double click that only its own press clears.
    bool qtTakesNextPress = false;
    QElapsedTimer sinceDoubleClick;
    // The block's handling of a moving key with Shift.
    bool blockKey(QKeyEvent *e);
    // The Tab-key handling, then the text area's own.
    void tabAndNormalKey(QKeyEvent *e);
    // Runs the command of one of the editor's own shortcuts; false when the keys are none of them.
    bool runShortcut(Qt::KeyboardModifiers modifiers, int key);
    void attachHighlighter();
    void applyAppFocus(QWidget *old, QWidget *now);
    // Last position a comment command acts on: a selection ending at a line start leaves that line out.
    int commentRangeEnd(const QTextCursor &cursor) const;
    // Edits the start of each line the selection touches, in one undo step; edit gets a cursor at
    // the line's start and returns how many characters it added (negative: removed).
    void editSelectedLines(const std::function<int(QTextCursor &, const QTextBlock &)> &edit);
    void onCursorPositionChanged();
    void onModificationChanged(bool changed);
    // The change bars start from the document as it stands.
    void bindRevisions();
    // The bar of a line in the margin: red (changed since the last save), dark green (changed
    // since the file was bound, and saved), or none (invalid).
    QColor changeBarColor(const QTextBlock &line) const;
    UndoneRevisions undoneRevisions;
    QMetaObject::Connection undoneRevisionsFollow;
    void connectDocument();
    void disconnectDocument();
    void sortSelections();
    void selectionsChanged();
    // Replaces the list; a long one left by it goes on the pool.
    void replaceSelections(const QVector<Selection> &v);
    void updateMarginArea();
    // Inserts the blanks that reach the next tab stop in place of the selection.
    void insertTabSpaces();
    enum class TagChange { Set, Clear, Toggle };
    void changeTags(QTextCursor cursor, TagChange change);
    // The lines from the one holding position first to the one holding position last.
    void changeTags(int first, int last, TagChange change);
};

Q_DECLARE_METATYPE(Editor::Selection)

#endif // EDITOR_H
