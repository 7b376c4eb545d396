#include "editor/editorscrollbar.h"

#include "editor/editor.h"

#include <QPainter>
#include <QStyleOptionSlider>
#include <QTextBlock>
#include <QTextDocument>

EditorScrollBar::EditorScrollBar(Editor *editor) : QScrollBar(Qt::Vertical, editor), refreshTimer(this), editor(editor)
{
    refreshTimer.setInterval(1000);
    refreshTimer.setSingleShot(true);
    connect(&refreshTimer, &QTimer::timeout, this, &EditorScrollBar::updateSelections);
}

void EditorScrollBar::updateSelections()
{
    markers.clear();
    const QTextDocument *doc = editor->QPlainTextEdit::document();
    const int lines = doc->blockCount();
    // Selections are mostly sorted and many share a line: the line of the previous one is tried
    // before a search, and markers that touch or overlap are merged, so that one marker stands for
    // a run of lines however many matches it holds. The previous line's number and span are kept as
    // numbers: a block's position is a search of the document's pieces.
    QTextBlock block;
    int first = 0;
    int blockStart = 0;
    int blockEnd = -1;
    for (const Editor::Selection &s : qAsConst(editor->selections)) {
        if (s.length <= 0)
            continue;
        if (s.start >= blockEnd && block.isValid() && block.next().isValid()
            && s.start < blockEnd + block.next().length()) {
            // The next line, as for most of the matches of a sorted list.
            block = block.next();
            ++first;
            blockStart = blockEnd;
            blockEnd += block.length();
        } else if (s.start < blockStart || s.start >= blockEnd) {
            block = doc->findBlock(s.start);
            first = block.isValid() ? block.blockNumber() : lines - 1;
            blockStart = block.isValid() ? block.position() : s.start;
            blockEnd = block.isValid() ? blockStart + block.length() : s.start;
        }
        const int end = s.start + s.length;
        int last = first;
        if (end > blockEnd) {
            QTextBlock lastBlock = block;
            while (lastBlock.isValid() && lastBlock.position() + lastBlock.length() < end) {
                lastBlock = lastBlock.next();
                ++last;
            }
            // A selection running past the document's end ends on its last line.
            if (!lastBlock.isValid())
                last = lines - 1;
        }
        const double top = double(qMin(first, lines - 1)) / lines;
        const double bottom = double(last + 1) / lines;
        if (!markers.isEmpty() && top <= markers.last().second && bottom >= markers.last().first) {
            markers.last().first = qMin(markers.last().first, top);
            markers.last().second = qMax(markers.last().second, bottom);
        } else {
            markers.append({top, bottom});
        }
    }
    if (!markers.isEmpty())
        markerColor = QColor::fromHsv(editor->selectionColor.hsvHue(), 200, 200, 255);
    update();
}

void EditorScrollBar::docChanged()
{
    refreshTimer.start();
}

void EditorScrollBar::paintEvent(QPaintEvent *e)
{
    QScrollBar::paintEvent(e);
    if (markers.isEmpty())
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, this);
    const double height = groove.height();
    QPainter painter(this);
    for (const QPair<double, double> &marker : qAsConst(markers)) {
        const int top = int(marker.first * height + groove.top() + 0.5);
        const int bottom = int(marker.second * height + groove.top() + 0.5);
        painter.fillRect(QRect(QPoint(groove.left() + 5, top), QPoint(groove.right() - 5, bottom)), markerColor);
    }
}
