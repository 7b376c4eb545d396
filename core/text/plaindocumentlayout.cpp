#include "core/text/plaindocumentlayout.h"

#include "core/text/largedocument.h"

#include <QFontMetrics>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

#include <climits>

PlainDocumentLayout::PlainDocumentLayout(QTextDocument *document) : QPlainTextDocumentLayout(document)
{
    blocks = document->blockCount();
}

QRectF PlainDocumentLayout::blockBoundingRect(const QTextBlock &block) const
{
    // Laid out here, Qt's layout finds the block's lines and does not lay it out again.
    if (block.isValid() && block.layout()->lineCount() == 0)
        const_cast<PlainDocumentLayout *>(this)->layOut(block);
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

QSizeF PlainDocumentLayout::documentSize() const
{
    followTextWidth();
    return QSizeF(widest, document()->lineCount());
}

void PlainDocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    followTextWidth();
    QTextDocument *doc = document();
    const int count = doc->blockCount();
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(qMax(0, from + charsRemoved + charsAdded - 1));
    // A change inside one line lays it out again at once; the line alone is repainted while its
    // height holds. (Qt's layout would lay it out itself.)
    if (first == last && count == blocks && first.isValid() && first.length()) {
        const qreal height = blockBoundingRect(first).height();
        layOut(first);
        if (blockBoundingRect(first).height() == height)
            emit updateBlock(first);
        else
            emit update(QRectF(0., -doc->documentMargin(), 1000000000., 1000000000.));
        return;
    }
    // Every line changed (a new text, font or wrap mode): the widest is looked for anew as they
    // are laid out. Otherwise it keeps its place among the lines (before Qt's layout reports the
    // new size).
    if (first == doc->firstBlock() && last == doc->lastBlock()) {
        widest = textWidth;
        widestBlock = -1;
    } else if (count != blocks) {
        const int added = count - blocks;
        if (widestBlock > last.blockNumber() - added)
            widestBlock += added;
    }
    blocks = count;
    // Qt's layout clears the layouts of the lines changed and follows the number of lines.
    emptied = count == 1;
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    followTextWidth();
    emptied = false;
}

void PlainDocumentLayout::layOut(const QTextBlock &block)
{
    followTextWidth();
    QTextDocument *doc = document();
    const qreal margin = doc->documentMargin();
    QTextLayout *layout = block.layout();
    const QTextOption option = doc->defaultTextOption();
    layout->setTextOption(option);
    int extraMargin = 0;
    if (option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
        extraMargin = QFontMetrics(block.charFormat().font()).horizontalAdvance(QChar(0x21B5));
    const qreal available = (textWidth > 0 ? textWidth : qreal(INT_MAX)) - 2 * margin - extraMargin;
    qreal height = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(available);
        line.setPosition(QPointF(margin, height));
        height += line.height();
        if (line.leading() < 0)
            height += qCeil(line.leading());
    }
    layout->endLayout();
    // Measured as the widest line is looked for again.
    const qreal width = widthOf(block);

    const int linesBefore = doc->lineCount();
    QTextBlock(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
    bool sizeChanged = doc->lineCount() != linesBefore;
    const int number = block.blockNumber();
    if (width > widest) {
        widest = width;
        widestBlock = number;
        sizeChanged = true;
    } else if (number == widestBlock && width < widest && !LargeDocument::holds(doc)) {
        findWidest();
        sizeChanged = true;
    }
    if (sizeChanged)
        emit documentSizeChanged(documentSize());
}

qreal PlainDocumentLayout::widthOf(const QTextBlock &block) const
{
    const QTextLayout *layout = block.layout();
    const qreal margin = document()->documentMargin();
    qreal width = 0;
    for (int i = 0; i < layout->lineCount(); ++i)
        width = qMax(width, layout->lineAt(i).naturalTextWidth() + 2 * margin);
    return width;
}

void PlainDocumentLayout::findWidest()
{
    widest = 0;
    widestBlock = -1;
    int number = 0;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next(), ++number) {
        const qreal width = widthOf(block);
        if (width > widest) {
            widest = width;
            widestBlock = number;
        }
    }
}

void PlainDocumentLayout::followTextWidth() const
{
    const qreal width = QPlainTextDocumentLayout::documentSize().width();
    if (width == seenWidth)
        return;
    seenWidth = width;
    widest = width;
    widestBlock = -1;
    // Emptied to one line, Qt's layout takes that line's width for its widest: none, its layout
    // cleared. That is no width of the view's.
    if (!(emptied && width == 0))
        textWidth = width;
}
