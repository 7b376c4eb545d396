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
    for (const Editor::Selection &s : qAsConst(editor->selections)) {
        if (s.length <= 0)
            continue;
        const int end = s.start + s.length;
        QTextBlock block = doc->findBlock(s.start);
        const int first = block.isValid() ? block.blockNumber() : lines - 1;
        while (block.isValid() && block.position() + block.length() < end)
            block = block.next();
        // A selection running past the document's end ends on its last line.
        const int last = block.isValid() ? block.blockNumber() : lines - 1;
        markers.append({double(qMin(first, lines - 1)) / lines, double(last + 1) / lines});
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
