#ifndef TABLEWIDGET_H
#define TABLEWIDGET_H

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QStringList>

class BrowseItemDelegate;
class CheckableHeaderView;
class QAction;
class QCheckBox;
class QHeaderView;
class QMenu;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class QToolBar;
class QToolButton;

namespace Ui {
class TableWidget;
}

// An editable table over a model owned by the embedding dialog, with a tool bar of row and column
// tools, CSV import (with a menu of recent imports) and CSV export, and optional row check boxes.
class TableWidget : public QFrame
{
    Q_OBJECT

public:
    enum ToolBarMode {
        AddRemoveRows = 0x1,
        InsertRows = 0x2,
        DuplicateRow = 0x4,
        MoveRows = 0x8,
        ClearRows = 0x10,
        ImportExport = 0x20,
        AddColumns = 0x40,
    };
    Q_DECLARE_FLAGS(ToolBarModes, ToolBarMode)
    Q_FLAG(ToolBarModes)

    enum StandardDelegate {
        DefaultDelegate = 0,
        BrowseDelegate = 1,
    };
    Q_ENUM(StandardDelegate)

    explicit TableWidget(QWidget *parent = nullptr);
    ~TableWidget() override;

    QTableView *tableView() const;
    // Row of the first selected index, -1 when nothing is selected.
    int currentRow() const;
    // True when the widget is not checkable, else the row's check state.
    bool isRowChecked(int row) const;
    // Checked rows in ascending order; empty when the widget is not checkable.
    QList<int> checkedRows() const;
    // Imports a CSV file; true when the whole file was read.
    bool importCsv(const QString &path);
    // A column whose empty field makes the import skip a record; -1 (the default) for none, then
    // only records whose fields are all empty are skipped.
    void setImportKeyColumn(int column);

signals:
    void tableChanged();

public slots:
    void setModes(TableWidget::ToolBarModes modes);
    void setModel(QStandardItemModel *model);
    void setStandardDelegate(int column, TableWidget::StandardDelegate delegate);
    void setImportHistorySetting(const QString &key);
    void setCheckable(bool on);
    void updateUi();
    void updateRecentImports();
    void openRecentImport();

private slots:
    void on_actionAddRow_triggered();
    void on_actionCopyRow_triggered();
    void on_actionMoveRowUp_triggered();
    void on_actionMoveRowDown_triggered();
    void on_actionInsertRowBefore_triggered();
    void on_actionInsertRowAfter_triggered();
    void on_actionDeleteRow_triggered();
    void on_actionClear_triggered();
    void on_actionImport_triggered();
    void on_actionExport_triggered();
    void on_actionClearImportHistory_triggered();
    void on_actionAddColumn_triggered();

private:
    QList<QStandardItem *> emptyRow() const;
    void insertRowAt(int row, const QList<QStandardItem *> &items);
    void moveRow(int from, int to);
    void finishRowOperation(int row);
    // An empty row before (offset 0) or after (offset 1) the current one.
    void insertEmptyRowBeside(int offset);
    void appendColumn();
    void fitColumnsToContents();
    bool isImportRecordSkipped(const QStringList &fields) const;
    void putOnTopOfRecentImports(const QString &path);
    void writeRecentImports();
    void useAsVerticalHeader(QHeaderView *header);
    void placeCheckAllBox();

    Ui::TableWidget *ui;
    QToolBar *toolBar;
    QToolButton *importButton;
    QAction *importButtonAction;
    QMenu *recentImportMenu;
    QString historyKey;
    QStringList recentImports;
    QList<QAction *> recentImportActions;
    int recentImportLimit;
    int importKeyColumn = -1;
    ToolBarModes modes;
    BrowseItemDelegate *browseDelegate = nullptr;
    bool checkable = false;
    CheckableHeaderView *checkHeader = nullptr;
    QCheckBox *checkAllBox = nullptr;
    QPointer<QStandardItemModel> model;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TableWidget::ToolBarModes)

#endif // TABLEWIDGET_H
