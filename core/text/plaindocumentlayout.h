#ifndef PLAINDOCUMENTLAYOUT_H
#define PLAINDOCUMENTLAYOUT_H

#include <QPlainTextDocumentLayout>

// The plain-text layout of a document, which lays out its lines itself, as Qt's does, but for one
// thing: when the widest line laid out gets narrower, Qt's walks every line of the document to find
// the widest again, making a layout object for each line that has none. On millions of lines that
// is a second and more, and hundreds of MiB, in the paint that follows the edit (the undo of a tool's
// edit narrows every line that the edit widened). On a large document the widest line laid out so
// far stays the document's width, which only keeps the horizontal scroll range that wide.
class PlainDocumentLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT

public:
    explicit PlainDocumentLayout(QTextDocument *document);

    QRectF blockBoundingRect(const QTextBlock &block) const override;
    QSizeF documentSize() const override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    void layOut(const QTextBlock &block);
    // The width of a line as laid out, 0 when it is not.
    qreal widthOf(const QTextBlock &block) const;
    void findWidest();
    // Qt's layout lays out nothing itself now, so that its widest line is the width the view last
    // set, but for a document emptied to one line (then none); either starts the widest anew.
    void followTextWidth() const;

    mutable qreal textWidth = 0;
    mutable qreal seenWidth = 0; // Qt's layout's width when last looked at
    mutable qreal widest = 0;
    mutable int widestBlock = -1; // none: the view's width is the widest
    int blocks = 1; // the blocks when the document last reported a change
    bool emptied = false; // while Qt's layout follows a change that left one line
};

#endif // PLAINDOCUMENTLAYOUT_H
