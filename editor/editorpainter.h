#ifndef EDITORPAINTER_H
#define EDITORPAINTER_H

#include "editor/editor.h"

#include <QPointF>
#include <QVector>

class QPainter;
class QRect;

// One paint of an editor. Under the text: the current card's band, the current line's band, the
// search selections and the field grid; the text itself is the text area's own; over it: the block
// and the formatting marks. Also draws the margin and the field ruler. Reads the editor only.
class EditorPainter
{
public:
    EditorPainter(const Editor &editor, const QVector<Editor::VisibleLine> &lines, const QPointF &offset);

    void paintUnderText(QPainter &painter, const QRect &area) const;
    // Whether anything is drawn over the text.
    bool paintsOverText() const;
    void paintOverText(QPainter &painter) const;
    // The margin's lines, tags and change bars; width is the margin's.
    void paintMargin(QPainter &painter, const QRect &area, int width) const;
    void paintRuler(QPainter &painter, const QRect &area) const;

private:
    void paintCardBand(QPainter &painter, const QRect &area) const;
    void paintLineBand(QPainter &painter) const;
    void paintSelections(QPainter &painter) const;
    void paintGrid(QPainter &painter, const QRect &area) const;
    void paintBlock(QPainter &painter) const;
    void paintFormattingMarks(QPainter &painter) const;

    const Editor &editor;
    const QVector<Editor::VisibleLine> lines;
    const QPointF offset;
};

#endif // EDITORPAINTER_H
