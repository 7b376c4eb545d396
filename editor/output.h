#ifndef OUTPUT_H
#define OUTPUT_H

#include "editor/editor.h"
#include "editor/selectionlines.h"

#include <QList>
#include <QPlainTextEdit>
#include <QQueue>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <QVector>

#include <functional>

class OutputBlockData;
class OutputHighlighter;
class QMenu;

// A read-only report view of lines, each of which may link to a file, a line or a character
// range. Double-clicking a linked line, or "Go To" in its context menu, asks to open the file
// there. The keyboard moves a current line (the view's cursor, its line shaded), and Return
// follows its link; the context menu asked for by a key is the current line's. Every append
// starts a new last line, so the first line of the view stays empty. Many lines of selections are
// written in slices of the event loop's time; what is appended meanwhile follows them.
class Output : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit Output(QWidget *parent = nullptr);

    // The colouring rules; the main window adds them.
    OutputHighlighter *highlighter;

    // The context menu for a viewport point; the caller owns it.
    QMenu *createOutputContextMenu(const QPoint &point);

    // The whole lines of a selection {start, length} of a document (the editor's document): the
    // line holding the start and every following line that starts before the end.
    void appendDocumentSelection(const QString &path, const QTextDocument *document, int start, int length,
                                 const QString &format, const QTextCharFormat &charFormat);

public slots:
    void appendText(const QString &text);
    void appendFile(const QString &path, const QString &text);
    void appendFilePosition(const QString &path, const QString &text, int position, int length);
    // In the formats "%1" is the 1-based line and "%2" the text; block formats end with "%2".
    void appendCursor(const QString &path, const QTextCursor &cursor, const QString &format);
    void appendBlockCursor(const QString &path, const QTextCursor &cursor, const QString &format,
                           const QTextCharFormat &charFormat);
    void appendBlockCursors(const QString &path, const QList<QTextCursor> &cursors, const QString &format,
                            const QTextCharFormat &charFormat);
    // The whole lines of selections of the editor's document, linked to the editor's file; of many
    // only the lines the buffer keeps are built, after the call returns (from the document's text
    // as it was at the call).
    void appendBlockSelection(Editor *editor, Editor::Selection selection, const QString &format,
                              const QTextCharFormat &charFormat);
    void appendBlockSelections(Editor *editor, const QVector<Editor::Selection> &selections, const QString &format,
                               const QTextCharFormat &charFormat);
    // Follows the link of the line at the point (viewport coordinates); a null point takes the
    // point from the data of the QAction that sent the call.
    void gotoOutput(const QPoint &point = QPoint());
    // Empties the view, lines still to be written included.
    void clearAll();

signals:
    void goToLineRequested(const QString &path, int line, int start, int end);
    void goToFileRequested(const QString &path);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // A line to write: its text, its link when linked, and the range of its shown text (which ends
    // the line) marked in a format when marked.
    struct Line
    {
        QString text;
        bool linked = false;
        QString path;
        int line = 0;
        int start = 0;
        int end = 0;
        bool marked = false;
        int shownLength = 0;
        int markOffset = 0;
        int markLength = 0;
        QTextCharFormat markFormat;
    };
    static Line linkedLine(const QString &text, const QString &path, int line, int start, int end);
    // The line of a selection, its range marked.
    static Line markedLine(const QString &path, const SelectionLines::Lines &lines, const QString &format,
                           const QTextCharFormat &charFormat);
    static Line cursorLine(const QString &path, const QTextCursor &cursor, const QString &format,
                           const QTextCharFormat &charFormat);
    static SelectionLines::Lines documentLines(const QTextDocument *document, Editor::Selection selection);

    void appendLinked(const QString &text, const QString &path, int line, int start, int end);
    // Writes a line and follows the end, or queues it behind the lines that wait.
    void add(const Line &line);
    void write(const Line &line);
    // A line at the end in the default format, the view's cursor left where it is.
    void writeLine(const QString &text);
    // Moves the view's cursor to the end, so that the view shows the last line.
    void followEnd();
    // The lines the view keeps at most.
    int bufferLines() const;
    // Drops the first lines so that the given number of new lines fits the buffer.
    void makeRoom(int lines);
    void dropFirstLines(int count);
    void markWrittenRange(int textLength, int offset, int length, const QTextCharFormat &charFormat);
    const OutputBlockData *linkAt(const QPoint &point) const;
    void goToLink(const OutputBlockData *link);
    // A viewport point on the current line.
    QPoint currentLinePoint() const;
    void shadeCurrentLine();

    // The lines of selections written at once; more wait for the event loop.
    static const int writtenAtOnce = 100;
    // Lines waiting to be written, in the order of the calls that brought them: each entry writes
    // its next line and says whether it holds more.
    QQueue<std::function<bool()>> pending;
    QTimer pendingTimer;
    void queue(std::function<bool()> lines);
    // Writes waiting lines for a slice of the event loop's time.
    void writePending();

    QTextCharFormat defaultFormat;
};

#endif // OUTPUT_H
