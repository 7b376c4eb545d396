#ifndef EDITORSCROLLBAR_H
#define EDITORSCROLLBAR_H

#include "editor/editor.h"

#include <QColor>
#include <QFutureWatcher>
#include <QPair>
#include <QScrollBar>
#include <QTimer>
#include <QVector>

// An editor's vertical scroll bar, marking where its search selections lie. The markers follow
// the selection list at once and line-count changes one second after the last of them; those of a
// long list are found on the pool from the document's text and follow when they are ready.
class EditorScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit EditorScrollBar(Editor *editor);

    QTimer refreshTimer;
    // Top and bottom of each marker as fractions of the groove height.
    QVector<QPair<double, double>> markers;
    QColor markerColor;

    using Markers = QVector<QPair<double, double>>;
    // The markers of selections in a text of the document's lines, lines of them: on any thread.
    static Markers markersIn(const QVector<Editor::Selection> &selections, const QString &text, int lines);

public slots:
    void updateSelections();
    void docChanged();

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    // Selections on a line, or touching and overlapping ones, make one marker.
    static void addMarker(Markers &markers, double top, double bottom);
    void showMarkers(const Markers &found);

    Editor *editor;
    // The markers of a long list, on their way from the pool; lists asked for after it make it void.
    QFutureWatcher<Markers> pending;
    int requests = 0;
};

#endif // EDITORSCROLLBAR_H
