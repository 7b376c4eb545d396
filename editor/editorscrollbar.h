#ifndef EDITORSCROLLBAR_H
#define EDITORSCROLLBAR_H

#include <QColor>
#include <QPair>
#include <QScrollBar>
#include <QTimer>
#include <QVector>

class Editor;

// An editor's vertical scroll bar, marking where its search selections lie. The markers follow
// the selection list at once and line-count changes one second after the last of them.
class EditorScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit EditorScrollBar(Editor *editor);

    QTimer refreshTimer;
    // Top and bottom of each marker as fractions of the groove height.
    QVector<QPair<double, double>> markers;
    QColor markerColor;

public slots:
    void updateSelections();
    void docChanged();

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    Editor *editor;
};

#endif // EDITORSCROLLBAR_H
