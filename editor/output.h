#ifndef OUTPUT_H
#define OUTPUT_H

#include "editor/editor.h"

#include <QList>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVector>

class OutputBlockData;
class OutputHighlighter;
class QMenu;

// A read-only report view of lines, each of which may link to a file, a line or a character
// range. Double-clicking a linked line, or "Go To" in its context menu, asks to open the file
// there. Every append starts a new last line, so the first line of the view stays empty.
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
    // only the lines the buffer keeps are built.
    void appendBlockSelection(Editor *editor, Editor::Selection selection, const QString &format,
                              const QTextCharFormat &charFormat);
    void appendBlockSelections(Editor *editor, const QVector<Editor::Selection> &selections, const QString &format,
                               const QTextCharFormat &charFormat);
    // Follows the link of the line at the point (viewport coordinates); a null point takes the
    // point from the data of the QAction that sent the call.
    void gotoOutput(const QPoint &point = QPoint());

signals:
    void goToLineRequested(const QString &path, int line, int start, int end);
    void goToFileRequested(const QString &path);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void appendLinked(const QString &text, const QString &path, int line, int start, int end);
    // A line at the end in the default format, the view's cursor left where it is.
    void writeLine(const QString &text);
    // Moves the view's cursor to the end, so that the view shows the last line.
    void followEnd();
    void writeDocumentSelection(const QString &path, const QTextDocument *document, int start, int length,
                                const QString &format, const QTextCharFormat &charFormat);
    // The lines the view keeps at most.
    int bufferLines() const;
    // Drops the first lines so that the given number of new lines fits the buffer.
    void makeRoom(int lines);
    void markWrittenRange(int textLength, int offset, int length, const QTextCharFormat &charFormat);
    const OutputBlockData *linkAt(const QPoint &point) const;

    QTextCharFormat defaultFormat;
};

#endif // OUTPUT_H
