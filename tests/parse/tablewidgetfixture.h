#ifndef TABLEWIDGETFIXTURE_H
#define TABLEWIDGETFIXTURE_H

#include "parse/tablewidget.h"

#include <QList>
#include <QStandardItemModel>
#include <QStringList>

class QAction;
class QToolButton;

using TableRows = QList<QStringList>;
Q_DECLARE_METATYPE(TableRows)

// A table widget over a model of its own, as an embedding dialog sets it up.
class TableWidgetFixture
{
public:
    TableWidgetFixture(const QStringList &headers, const TableRows &rows,
                       TableWidget::ToolBarModes modes = TableWidget::ToolBarModes(127));

    QAction *action(const char *objectName) const;
    QToolButton *importButton() const;
    // The tool bar's entry that holds the import button.
    QAction *importButtonAction() const;
    TableRows rows() const;
    QStringList headers() const;
    void selectRow(int row);

    QStandardItemModel model;
    TableWidget widget;
};

#endif // TABLEWIDGETFIXTURE_H
