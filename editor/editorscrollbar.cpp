#include "editor/editorscrollbar.h"

#include "core/run/workpool.h"
#include "core/text/ddocument.h"

#include <QPainter>
#include <QStyleOptionSlider>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

EditorScrollBar::EditorScrollBar(Editor *editor) : QScrollBar(Qt::Vertical, editor), refreshTimer(this), editor(editor)
{
    refreshTimer.setInterval(1000);
    refreshTimer.setSingleShot(true);
    connect(&refreshTimer, &QTimer::timeout, this, &EditorScrollBar::updateSelections);
}

namespace {

// Lists up to this long are marked at once, on the GUI thread.
const int markedAtOnce = 20000;

} // namespace

void EditorScrollBar::updateSelections()
{
    const int request = ++requests;
    const QTextDocument *doc = editor->QPlainTextEdit::document();
    const int lines = doc->blockCount();
    QString text;
    if (editor->selections.size() > markedAtOnce && editor->document() && editor->document()->currentLines(&text)) {
        const QVector<Editor::Selection> selections = editor->selections;
        pending.disconnect(this);
        connect(&pending, &QFutureWatcherBase::finished, this, [this, request] {
            if (request == requests)
                showMarkers(pending.result());
        });
        pending.setFuture(
            WorkPool::global().run([selections, text, lines] { return markersIn(selections, text, lines); }));
        return;
    }
    Markers found;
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
        addMarker(found, double(qMin(first, lines - 1)) / lines, double(last + 1) / lines);
    }
    showMarkers(found);
}

EditorScrollBar::Markers EditorScrollBar::markersIn(const QVector<Editor::Selection> &selections, const QString &text,
                                                    int lines)
{
    // The starts of the lines, found once; the line of a selection is the one after the previous
    // selection's line when the list runs forward, else a search.
    QVector<int> starts {0};
    for (int at = text.indexOf(QLatin1Char('\n')); at >= 0; at = text.indexOf(QLatin1Char('\n'), at + 1))
        starts.append(at + 1);
    const auto lineOf = [&starts](int position, int from) {
        if (from < starts.size() && starts.at(from) <= position
            && (from + 1 == starts.size() || position < starts.at(from + 1)))
            return from;
        return int(std::upper_bound(starts.cbegin(), starts.cend(), position) - starts.cbegin()) - 1;
    };
    Markers found;
    int line = 0;
    for (const Editor::Selection &s : selections) {
        if (s.length <= 0)
            continue;
        line = lineOf(s.start, line);
        // The line count of the document, whose last line may be past the text.
        const int first = qMin(line, lines - 1);
        const int last = qMin(lineOf(s.start + s.length - 1, line), lines - 1);
        addMarker(found, double(first) / lines, double(last + 1) / lines);
    }
    return found;
}

void EditorScrollBar::addMarker(Markers &markers, double top, double bottom)
{
    if (!markers.isEmpty() && top <= markers.last().second && bottom >= markers.last().first) {
        markers.last().first = qMin(markers.last().first, top);
        markers.last().second = qMax(markers.last().second, bottom);
    } else {
        markers.append({top, bottom});
    }
}

void EditorScrollBar::showMarkers(const Markers &found)
{
    markers = found;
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
