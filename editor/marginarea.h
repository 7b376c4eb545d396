#ifndef MARGINAREA_H
#define MARGINAREA_H

#include <QTextCursor>
#include <QWidget>

class Editor;

// The strip left of an editor's text: line numbers, tag marks and change bars. Painting and mouse
// handling are the editor's; a double click arms tagging, which the next release consumes.
class MarginArea : public QWidget
{
public:
    explicit MarginArea(Editor *editor);

    QSize sizeHint() const override;

    // Set by a left double click, consumed by the next left release.
    bool tagging = false;
    // The cursor at the line of the last left press.
    QTextCursor pressCursor;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    Editor *editor;
};

#endif // MARGINAREA_H
