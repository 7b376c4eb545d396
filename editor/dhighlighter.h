#ifndef DHIGHLIGHTER_H
#define DHIGHLIGHTER_H

#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QVector>

class QTextDocument;
class QTimer;

// Colours Nastran text lazily in the block layouts of one document. Every line carries, in its
// state, whether it ends inside an open quote (bit 2) and whether it still waits for its colours
// (bit 4); bit 8 and the other bits belong to the editor and are kept. A line is coloured when the
// editor asks for it before painting it.
//
// The quote bits are exact above the frontier. Marking moves the frontier down: in slices of a
// few milliseconds after attaching or after an edit, and at once as far as the lines that are
// about to be painted. An edit re-marks its lines and the lines below whose quote state changes,
// at most editBudget lines; the frontier then stands after them. So neither attaching to a large
// document nor a keystroke costs a pass over the whole document.
class DHighlighter : public QObject
{
    Q_OBJECT

public:
    enum StateBit { QuoteOpen = 2, NotHighlighted = 4 };

    // The most lines one edit re-marks at once.
    static const int editBudget = 256;

    explicit DHighlighter(QObject *parent);
    ~DHighlighter() override;

    // Attaches to a document, or detaches with null: detaching removes the colours it applied.
    void setDocument(QTextDocument *document);
    // Detaches from a document that nothing shows again before it is destroyed: its colours stay
    // (removing them is a walk over every line).
    void leaveDocument();
    QTextDocument *document() const;

    // Colours one line now, marking the lines above it first where they are not marked.
    void rehighlightBlock(const QTextBlock &block);
    // Colours the lines from first to last that wait for their colours.
    void colourBlocks(const QTextBlock &first, const QTextBlock &last);
    // Every line of the document carries its exact quote state.
    bool isMarked() const;

signals:
    // The lines from a position on lost their exact marks: views showing them repaint.
    void marksDropped(int position);

private:
    static const int AllMarked = -1;

    // Where lines whose colours were removed must be laid out again.
    class DirtyRun
    {
    public:
        explicit DirtyRun(QTextDocument *document) : document(document) { }
        ~DirtyRun() { flush(); }
        DirtyRun(const DirtyRun &) = delete;
        DirtyRun &operator=(const DirtyRun &) = delete;
        void add(const QTextBlock &block);
        void flush();

    private:
        QTextDocument *document;
        int start = -1;
        int end = -1;
    };

    // The lines of a document from a block on, in order: read from a document's cached text
    // when it is current, else from the blocks.
    class Lines
    {
    public:
        Lines(const QTextDocument *document, const QTextBlock &first);
        // Whether the block's line holds a quote; its text then goes to text.
        bool holdsQuote(const QTextBlock &block, QString *text);

    private:
        QString plain;
        int position = 0;
        bool fromText = false;
    };

    void onContentsChange(int from, int removed, int added);
    void markSlice();
    // Marks from the frontier through a line.
    void markThrough(const QTextBlock &last);
    // Gives a line its marks from the quote state before it; returns the state after it.
    bool mark(QTextBlock block, bool quoteBefore, Lines &lines, DirtyRun &dirty) const;
    void colour(QTextBlock block);
    bool quoteBefore(const QTextBlock &block) const;
    void scheduleMarking();

    // Steps the quote, delimiter, card-name and comment rules over a line whose predecessor ends
    // inside a quote or not; collects the format ranges when given a vector. Returns whether the
    // line ends inside an open quote.
    bool scanLine(const QString &text, bool quoteOpenBefore, QVector<QTextLayout::FormatRange> *ranges) const;

    QPointer<QTextDocument> doc;
    QMetaObject::Connection changeConnection;
    // The start of the first line whose quote state is not known to be exact, or AllMarked.
    int frontier = AllMarked;
    int blockCount = 0;
    QTimer *sliceTimer;
    // The document's revision when the marking was scheduled or last went on.
    int sliceRevision = 0;

    QRegularExpression delimiterPattern;
    QTextCharFormat delimiterFormat;
    QRegularExpression cardNamePattern;
    QTextCharFormat cardNameFormat;
    QTextCharFormat quoteFormat;
    QTextCharFormat commentFormat;
};

#endif // DHIGHLIGHTER_H
