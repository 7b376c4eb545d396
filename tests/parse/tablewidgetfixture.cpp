/*
 * Fills a model from plain strings, puts a TableWidget on it and gives tests short ways to its
 * actions, tool bar button, cells and selection. Reads go to the model and not to the view, so
 * they show what an edit or import through the widget really stored.
 */
#include "tablewidgetfixture.h"

#include <QAction>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

TableWidgetFixture::TableWidgetFixture(const QStringList &headers, const TableRows &rows,
                                       TableWidget::ToolBarModes modes)
{
    model.setHorizontalHeaderLabels(headers);
    for (const QStringList &row : rows) {
        QList<QStandardItem *> items;
        for (const QString &text : row)
            items.append(new QStandardItem(text));
        model.appendRow(items);
    }
    // The model has its headers and rows before the widget sees it, as with a dialog that opens on
    // existing data.
    widget.setModel(&model);
    widget.setModes(modes);
}

QAction *TableWidgetFixture::action(const char *objectName) const
{
    return widget.findChild<QAction *>(QLatin1String(objectName));
}

QToolButton *TableWidgetFixture::importButton() const
{
    // The button is recognised by its default action, so its position in the tool bar and its
    // object name do not matter.
    for (QToolButton *button : widget.findChildren<QToolButton *>()) {
        if (button->defaultAction() == action("actionImport"))
            return button;
    }
    return nullptr;
}

QAction *TableWidgetFixture::importButtonAction() const
{
    const auto *toolBar = widget.findChild<QToolBar *>();
    for (QAction *entry : toolBar->actions()) {
        // A widget in a tool bar is held by an action of its own, which is a different one from
        // the button's default action. Hiding or showing the button in the bar goes through that
        // holder.
        if (toolBar->widgetForAction(entry) == importButton())
            return entry;
    }
    return nullptr;
}

TableRows TableWidgetFixture::rows() const
{
    TableRows result;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList texts;
        // A cell without an item reads as an empty text, so each row comes out as wide as the
        // model.
        for (int column = 0; column < model.columnCount(); ++column)
            texts.append(model.index(row, column).data().toString());
        result.append(texts);
    }
    return result;
}

QStringList TableWidgetFixture::headers() const
{
    QStringList result;
    for (int column = 0; column < model.columnCount(); ++column)
        result.append(model.headerData(column, Qt::Horizontal).toString());
    return result;
}

void TableWidgetFixture::selectRow(int row)
{
    // Negative numbers stand for no selection.
    if (row < 0)
        widget.tableView()->clearSelection();
    else
        widget.tableView()->selectRow(row);
}
