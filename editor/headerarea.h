#ifndef HEADERAREA_H
#define HEADERAREA_H

#include <QWidget>

class Editor;

// The field ruler above an editor's text: numbered 8-column fields; a double click selects one
// field as a block. Painting and the double click are the editor's.
class HeaderArea : public QWidget
{
public:
    explicit HeaderArea(Editor *editor);

    QSize sizeHint() const override;

protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    Editor *editor;
};

#endif // HEADERAREA_H
