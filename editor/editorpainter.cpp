/*
 * Draws the layers around an editor's text, and its margin and ruler, from the visible lines and
 * the content offset given at construction. Line rectangles are used vertically as they come,
 * while x positions taken from a text layout or a column get offset.x() added, which keeps them in
 * step with horizontal scrolling. The layers rely on paint order: later fills cover earlier ones,
 * so bands come before selections and the grid, and the block before the formatting marks. Wrapped
 * lines are handled by splitting a line's rectangle evenly among its visual lines.
 */
#include "editor/editorpainter.h"

#include "core/text/dutilities.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>

// The lines are kept as a copy, so a temporary list may be passed in; the editor is held by
// reference and must outlive the painter.
EditorPainter::EditorPainter(const Editor &editor, const QVector<Editor::VisibleLine> &lines, const QPointF &offset)
    : editor(editor), lines(lines), offset(offset)
{
}

// The card band goes first because the current line usually lies inside the card, and its own band
// must show on top.
void EditorPainter::paintUnderText(QPainter &painter, const QRect &area) const
{
    if (editor.currentLineHighlighted && editor.hasAppFocus) {
        paintCardBand(painter, area);
        paintLineBand(painter);
    }
    paintSelections(painter);
    if (editor.gridLinesDisplayed)
        paintGrid(painter, area);
}

// This must test the same conditions as paintOverText: a layer added there but not here would be
// missed by a caller that asks first.
bool EditorPainter::paintsOverText() const
{
    return editor.blockMode || editor.formattingMarksDisplayed;
}

void EditorPainter::paintOverText(QPainter &painter) const
{
    if (editor.blockMode)
        paintBlock(painter);
    if (editor.formattingMarksDisplayed)
        paintFormattingMarks(painter);
}

void EditorPainter::paintCardBand(QPainter &painter, const QRect &area) const
{
    const QTextDocument *doc = editor.QPlainTextEdit::document();
    // The cursor's positions mean something only in its own document, so a cursor left from
    // another one is ignored.
    if (editor.cardHighlighting && !editor.currentCardCursor.isNull() && editor.currentCardCursor.document() == doc) {
        // The anchor may lie after the position, so the smaller of the two gives the first line
        // and the larger the last.
        const int first = doc->findBlock(qMin(editor.currentCardCursor.anchor(), editor.currentCardCursor.position()))
                              .blockNumber();
        const int last = doc->findBlock(qMax(editor.currentCardCursor.anchor(), editor.currentCardCursor.position()))
                             .blockNumber();
        // The visible lines of the card are united into one rectangle; it stays null when the card
        // is scrolled out of view.
        QRectF card;
        for (const Editor::VisibleLine &line : lines) {
            const int number = line.block.blockNumber();
            if (number >= first && number <= last)
                card |= line.rect;
        }
        if (!card.isNull() && card.bottom() >= area.top() && card.top() <= area.bottom())
            painter.fillRect(card, editor.currentCardColor);
    }
}

void EditorPainter::paintLineBand(QPainter &painter) const
{
    const QTextCursor cursor = editor.editCursor();
    for (const Editor::VisibleLine &line : lines) {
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
        painter.fillRect(band, editor.currentLineColor);
        break;
    }
}

// Walks the visible lines and the selections together, with s moving forward only, so the cost
// depends on what is visible and not on the length of the list. This needs the selections in
// ascending order of start and end.
void EditorPainter::paintSelections(QPainter &painter) const
{
    if (editor.selections.isEmpty() || lines.isEmpty())
        return;
    const qreal ox = offset.x();
    const int firstStart = lines.first().block.position();
    // Skips the selections that end before the first visible line. One that began above it but
    // reaches into it is kept.
    auto s = std::lower_bound(editor.selections.begin(), editor.selections.end(), firstStart,
                              [](const Editor::Selection &sel, int start) { return sel.start + sel.length < start; });
    for (const Editor::VisibleLine &line : lines) {
        if (s == editor.selections.end())
            break;
        const int p = line.block.position();
        const int n = line.block.length();
        const QTextLayout *layout = line.block.layout();
        const int visualLines = layout->lineCount();
        while (s != editor.selections.end()) {
            if (s->start + s->length <= p) {
                ++s;
                continue;
            }
            if (s->start >= p + n)
                break;
            // Both ends are counted from the line's start. With the line at 100 and a selection
            // from 95 of length 10, a is 0 and e is 5; e may also run past the line.
            const int a = qMax(s->start - p, 0);
            const int e = s->start - p + s->length;
            qreal right = line.rect.right();
            if (s->length > 0) {
                if (visualLines <= 1) {
                    const QTextLine first = layout->lineAt(0);
                    // The text's end is one less than the block's length, which counts the line
                    // break, so both ends are held to it before they are turned into x positions.
                    const int textEnd = first.textStart() + first.textLength();
                    const qreal x1 = first.cursorToX(qMin(a, textEnd)) + ox;
                    right = first.cursorToX(qMin(e, textEnd)) + ox;
                    painter.fillRect(QRectF(x1, line.rect.top(), right - x1, line.rect.height()),
                                     editor.selectionColor);
                } else {
                    const qreal height = line.rect.height() / visualLines;
                    // Starts at the visual line holding the selection's start and stops at the
                    // first one that begins at or after its end.
                    for (int i = layout->lineForTextPosition(qMin(a, n - 1)).lineNumber(); i >= 0 && i < visualLines;
                         ++i) {
                        const QTextLine visual = layout->lineAt(i);
                        if (visual.textStart() >= e)
                            break;
                        // Cuts the selection to this visual line: for one covering 40 to 80, a
                        // selection from 30 to 50 is painted from 40 to 50.
                        const int from = qBound(visual.textStart(), a, visual.textStart() + visual.textLength());
                        const int to = qBound(visual.textStart(), e, visual.textStart() + visual.textLength());
                        const qreal x1 = visual.cursorToX(from) + ox;
                        const qreal x2 = visual.cursorToX(to) + ox;
                        painter.fillRect(QRectF(x1, line.rect.top() + i * height, x2 - x1, height),
                                         editor.selectionColor);
                    }
                }
            }
            if (e >= n) {
                // The line break is selected: a half-character mark, and the selection goes on.
                if (s->length > 0)
                    painter.fillRect(QRectF(right, line.rect.top(), editor.charWidth / 2, line.rect.height()),
                                     editor.selectionColor);
                // s stays on this selection so that the next line can paint the rest of it; if it
                // ended exactly with the line break, the first test of the loop drops it there.
                break;
            }
            ++s;
        }
    }
}

void EditorPainter::paintGrid(QPainter &painter, const QRect &area) const
{
    const qreal x0 = editor.documentMargin() + offset.x();
    const int bottom = editor.viewport()->height() - 1;
    const QPen solid(QBrush(editor.gridColor), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    const QPen dashed(QBrush(editor.gridColor), 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    const QPen end(QBrush(editor.gridEndColor), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // Nine lines close fields of eight characters. With x0 = 4 and charWidth 10 they stand at 84
    // (solid), 164 (dashed) and so on to 724, the ninth, which has the end colour.
    for (int i = 1; i <= 9; ++i) {
        const qreal x = x0 + i * 8 * editor.charWidth;
        if (x < area.left())
            continue;
        painter.setPen(i == 9 ? end : i % 2 ? solid : dashed);
        painter.drawLine(QLineF(x, 0, x, bottom));
    }
}

// Columns, not text positions, give the left and right edges, so the block is an even rectangle
// even over lines that are shorter than it.
void EditorPainter::paintBlock(QPainter &painter) const
{
    const QTextDocument *doc = editor.QPlainTextEdit::document();
    const int first = doc->findBlock(editor.blockCursor.selectionStart()).blockNumber();
    const int last = doc->findBlock(editor.blockCursor.selectionEnd()).blockNumber();
    const int start = editor.startColumn();
    const int end = editor.endColumn();
    const qreal ox = offset.x();
    const qreal left = editor.edgeOfColumn(start) + ox;
    const qreal right = editor.edgeOfColumn(end) + ox;
    painter.setPen(editor.palette().color(QPalette::HighlightedText));
    for (const Editor::VisibleLine &line : lines) {
        const int number = line.block.blockNumber();
        if (number < first || number > last)
            continue;
        const QRectF rect(left, line.rect.top(), right - left, line.rect.height());
        painter.fillRect(rect, editor.palette().color(QPalette::Highlight));
        // The fill has covered the text, so the part inside the block is drawn again in the
        // highlight's text colour. Tabs are expanded first so that an index into the string is a
        // column; a line that ends before the block gives an empty string.
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                         DUtilities::expandTabs(line.block.text(), editor.tabStop).mid(start, end - start));
    }
}

void EditorPainter::paintFormattingMarks(QPainter &painter) const
{
    painter.setPen(editor.formatMarkColor);
    const qreal ox = offset.x();
    const QTextBlock lastBlock = editor.QPlainTextEdit::document()->lastBlock();
    // A tab stop of zero would divide by zero below.
    const int stop = qMax(1, editor.tabStop);
    for (const Editor::VisibleLine &line : lines) {
        const qreal x0 = editor.documentMargin() + ox + line.rect.x();
        const QTextLayout *layout = line.block.layout();
        const bool wrapped = layout->lineCount() > 1;
        const QString text = line.block.text();
        qreal top = line.rect.top();
        int visualLine = 0;
        int c = 0;
        const auto columnX = [&](int column) { return x0 + column * editor.charWidth; };
        for (int i = 0; i < text.size(); ++i) {
            // Character i opens the next visual line: the marks move down one line height and
            // columns count from 0 again, tab stops included.
            if (wrapped && visualLine + 1 < layout->lineCount() && layout->lineAt(visualLine + 1).textStart() == i) {
                ++visualLine;
                top += editor.lineHeight;
                c = 0;
            }
            const QChar ch = text.at(i);
            if (ch == QLatin1Char('\t')) {
                // The next tab stop after column c: with stop 8, c = 3 gives 8 and c = 8 gives 16,
                // so a tab is at least one column wide. The arrow is centred over that width.
                const int next = stop * (c / stop + 1);
                painter.drawText(QRectF(columnX(c), top, (next - c) * editor.charWidth, editor.lineHeight),
                                 Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("\u2192"));
                c = next;
            } else {
                if (ch == QLatin1Char(' '))
                    painter.drawText(QRectF(columnX(c), top, editor.charWidth, editor.lineHeight),
                                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("\u00b7"));
                ++c;
            }
        }
        // The last block has no line break after it, so it gets no paragraph mark.
        if (line.block != lastBlock)
            painter.drawText(QRectF(columnX(c), top, 2 * editor.charWidth, editor.lineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("\u00b6"));
    }
}

// The strip at the right, cw + 6 pixels wide, holds the tag and the change bar, and line numbers
// end just left of it. With width 60 and cw 8, numbers end at pixel 45, the strip runs from 46 to
// 59 with its edge line at 59, and the bar covers 47 to 49. Changing one of these offsets means
// changing the others.
void EditorPainter::paintMargin(QPainter &painter, const QRect &area, int width) const
{
    const int cw = editor.charWidth;
    const int h = editor.lineHeight;
    const QPalette &colors = editor.palette();
    // The margin always repaints over its full width, so the event's right edge is the margin's.
    if (editor.lineNumbersDisplayed)
        painter.fillRect(QRect(QPoint(area.left(), area.top()), QPoint(area.right() - cw - 6, area.bottom())),
                         colors.color(QPalette::Mid));
    painter.fillRect(QRect(QPoint(area.right() - cw - 5, area.top()), QPoint(area.right(), area.bottom())),
                     colors.color(QPalette::Button));
    painter.fillRect(QRect(area.right(), area.top(), 1, area.height()), colors.color(QPalette::Mid));

    painter.setPen(colors.color(QPalette::ButtonText));
    painter.setFont(editor.font());
    for (const Editor::VisibleLine &line : lines) {
        const int top = int(line.rect.top());
        if (editor.lineNumbersDisplayed)
            painter.drawText(QRect(QPoint(0, top), QPoint(width - 1 - cw - 6, top + h - 1)), Qt::AlignRight,
                             QString::number(line.block.blockNumber() + 1));
        if (editor.isTagged(line.block))
            painter.drawText(QRect(QPoint(width - 1 - cw - 5, top), QPoint(width - 2, top + h - 1)), Qt::AlignRight,
                             QStringLiteral("\u25ba"));
        // Drawn after the tag, so the bar stays visible where the two overlap.
        const QColor bar = editor.changeBarColor(line.block);
        if (bar.isValid())
            painter.fillRect(QRect(width - cw - 5, top, 3, h), bar);
    }
}

void EditorPainter::paintRuler(QPainter &painter, const QRect &area) const
{
    const int cw = editor.charWidth;
    const int height = editor.headerHeight();
    const QPalette &colors = editor.palette();
    painter.fillRect(area.adjusted(0, 0, 0, height), colors.color(QPalette::Button));
    painter.fillRect(QRect(QPoint(area.left(), height + area.top() - 1), QPoint(area.right(), area.bottom() + 1)),
                     colors.color(QPalette::Mid));
    painter.setPen(colors.color(QPalette::ButtonText));
    painter.setFont(editor.font());
    // Offset by the same document margin and scroll offset as the grid, so the ruler's fields stay
    // above the text's fields.
    int x = int(editor.documentMargin() + offset.x()) + 1;
    for (int i = 1; i <= 10; ++i, x += 8 * cw) {
        // A field's number is centred, four characters in; once that middle lies left of the area,
        // the field is skipped.
        if (x < area.left() - 4 * cw)
            continue;
        painter.drawLine(x, 0, x, height);
        painter.drawText(QRect(QPoint(x, 0), QPoint(x + 8 * cw - 1, editor.lineHeight - 1)), Qt::AlignCenter,
                         QString::number(i));
    }
}
