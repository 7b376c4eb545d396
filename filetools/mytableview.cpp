/*
 * Shows a table in a window of its own that remembers its geometry and leaves closing to its
 * owner. hideEvent stores what the next showEvent restores, and closeEvent only emits a signal, so
 * the receiver has to hide the view.
 */
#include "filetools/mytableview.h"

#include "editor/closingkeys.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QScrollBar>

MyTableView::MyTableView(QWidget *parent) : QTableView(parent)
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setAlternatingRowColors(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    if (parent)
        setWindowTitle(parent->windowTitle());
    // On the view only: a cell being edited takes Escape back from its editor.
    ClosingKeys::install(this, {}, Qt::WidgetShortcut);
}

QSize MyTableView::contentSize() const
{
    const int frame = 2 * frameWidth();
    return QSize(verticalHeader()->sizeHint().width() + horizontalHeader()->length() + frame
                     + verticalScrollBar()->sizeHint().width(),
                 horizontalHeader()->sizeHint().height() + verticalHeader()->length() + frame
                     + horizontalScrollBar()->sizeHint().height());
}

void MyTableView::showEvent(QShowEvent *event)
{
    // Empty until the first hide, so the first show keeps the size set by the caller.
    if (!lastGeometry.isEmpty())
        restoreGeometry(lastGeometry);
    QTableView::showEvent(event);
}

void MyTableView::hideEvent(QHideEvent *event)
{
    lastGeometry = saveGeometry();
    QTableView::hideEvent(event);
}

void MyTableView::closeEvent(QCloseEvent *event)
{
    QTableView::closeEvent(event);
    emit myTableClosed();
    // Comes after the base handler so that this verdict stands: an ignored close event leaves the
    // window visible.
    event->ignore();
}
