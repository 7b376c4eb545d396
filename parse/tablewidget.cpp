/*
 * Shows a table model with a tool bar whose actions change the rows, add columns and exchange them
 * as CSV. The embedding code hands in a model with setModel, which switches the tool bar on;
 * setModes picks the visible tools. Rows added by a tool or an import pass through insertRowAt,
 * and the row tools then end in finishRowOperation, which moves the current cell and calls
 * updateUi. That method derives the enabled state of the tools, and of the check-all box, from the
 * model and the selection, so it has to run after changes to either. The list of recent imports is
 * shared by the menu and the settings key given to setImportHistorySetting.
 */
#include "parse/tablewidget.h"

#include "core/file/dfilefactory.h"
#include "core/file/saverequest.h"
#include "core/settings/dsettings.h"
#include "core/settings/recentactions.h"
#include "core/settings/settingstable.h"
#include "core/text/dutilities.h"
#include "editor/savequestions.h"
#include "parse/browseitemdelegate.h"
#include "parse/checkableheaderview.h"
#include "ui_tablewidget.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTextCodec>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Bound of the recent-import list when "search/historyCount" is missing (the options dialog's default).
constexpr int defaultRecentImportLimit = 20;

const char *const csvFilter = QT_TRANSLATE_NOOP("TableWidget", "CSV files (*.csv);;All files (*)");

QString applicationTitle(const QString &suffix)
{
    return QCoreApplication::applicationName() + QStringLiteral(" - ") + suffix;
}

// The header of a column added after one headed `previous`: "Pattern:" gives "Pattern 2:",
// "Pattern 2:" gives "Pattern 3:".
QString nextColumnHeader(QString previous)
{
    // The colon goes first so that a number becomes the last word and can be read. The result ends
    // in a colon even when the input had none: "Name" gives "Name 2:".
    if (previous.endsWith(QLatin1Char(':')))
        previous.chop(1);
    // Splitting keeps empty parts, so even an empty header yields one part and last() has
    // something to return.
    QStringList parts = previous.split(QLatin1Char(' '));
    bool isNumber = false;
    const int number = parts.last().toInt(&isNumber, 10);
    if (isNumber)
        parts.last() = QString::number(number + 1);
    else
        parts.append(QStringLiteral("2"));
    return parts.join(QLatin1Char(' ')) + QLatin1Char(':');
}

} // namespace

// Builds the tool bar and the import menu in code and leaves the bar disabled, since its tools
// have nothing to work on until setModel brings a model.
TableWidget::TableWidget(QWidget *parent) : QFrame(parent), ui(new Ui::TableWidget)
{
    // Registers the compiled-in resources by hand, which Qt needs when they are linked from a
    // static library; it comes before setupUi, which may already load icons from them.
    Q_INIT_RESOURCE(tablewidget);
    ui->setupUi(this);

    toolBar = new QToolBar(this);
    toolBar->setIconSize(QSize(16, 16));
    ui->verticalLayout->insertWidget(0, toolBar);

    recentImportMenu = new QMenu(this);
    recentImportMenu->setStyleSheet(QStringLiteral("QMenu { menu-scrollable: 1; }"));
    recentImportMenu->setToolTipsVisible(true);
    const int actionCount = SettingsTable::historyCount();
    recentImportLimit = actionCount < 1 ? defaultRecentImportLimit : actionCount;
    // The actions are created once, hidden and without a path. updateRecentImports hands them to
    // RecentActions::fill together with the list, so a history count changed later does not alter
    // their number in this widget.
    for (int i = 0; i < actionCount; ++i) {
        auto *action = new QAction(this);
        action->setVisible(false);
        connect(action, &QAction::triggered, this, &TableWidget::openRecentImport);
        recentImportActions.append(action);
        recentImportMenu->addAction(action);
    }
    recentImportMenu->addSeparator();
    recentImportMenu->addAction(ui->actionClearImportHistory);

    importButton = new QToolButton(this);
    importButton->setPopupMode(QToolButton::MenuButtonPopup);
    importButton->setDefaultAction(ui->actionImport);
    importButton->setMenu(recentImportMenu);

    // A widget placed in a tool bar is shown and hidden through the action that addWidget returns,
    // not through the widget itself, so the action is kept for setModes.
    importButtonAction = toolBar->addWidget(importButton);
    toolBar->addAction(ui->actionExport);
    toolBar->addSeparator();
    toolBar->addAction(ui->actionMoveRowUp);
    toolBar->addAction(ui->actionMoveRowDown);
    toolBar->addSeparator();
    toolBar->addAction(ui->actionAddRow);
    toolBar->addAction(ui->actionCopyRow);
    toolBar->addAction(ui->actionInsertRowBefore);
    toolBar->addAction(ui->actionInsertRowAfter);
    toolBar->addAction(ui->actionAddColumn);
    toolBar->addSeparator();
    toolBar->addAction(ui->actionDeleteRow);
    toolBar->addAction(ui->actionClear);
    toolBar->addSeparator();
    toolBar->setEnabled(false);
}

TableWidget::~TableWidget()
{
    delete ui;
}

QTableView *TableWidget::tableView() const
{
    return ui->tableView;
}

// Works from the selection and not from the current index, because a cell can be current without
// being selected. The view has no selection model before a model is set, hence the null check.
int TableWidget::currentRow() const
{
    const QItemSelectionModel *selection = ui->tableView->selectionModel();
    if (!selection)
        return -1;
    const QModelIndexList selected = selection->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

bool TableWidget::isRowChecked(int row) const
{
    return !checkable || checkHeader->isChecked(row);
}

QList<int> TableWidget::checkedRows() const
{
    return checkable ? checkHeader->checkedSections() : QList<int>();
}

void TableWidget::setImportKeyColumn(int column)
{
    importKeyColumn = column;
}

// Keeps the flags even when the bar is hidden, because importCsv consults AddColumns too. With
// AddRemoveRows | ImportExport, for example, the add, delete, import and export tools stay visible
// and the other tools of the list are hidden.
void TableWidget::setModes(TableWidget::ToolBarModes newModes)
{
    modes = newModes;
    if (!modes) {
        toolBar->hide();
        return;
    }
    const struct
    {
        QAction *action;
        ToolBarMode mode;
    } tools[] = {
        {ui->actionAddRow, AddRemoveRows},       {ui->actionDeleteRow, AddRemoveRows},
        {ui->actionInsertRowBefore, InsertRows}, {ui->actionInsertRowAfter, InsertRows},
        {ui->actionCopyRow, DuplicateRow},       {ui->actionMoveRowUp, MoveRows},
        {ui->actionMoveRowDown, MoveRows},       {ui->actionClear, ClearRows},
        {importButtonAction, ImportExport},      {ui->actionExport, ImportExport},
        {ui->actionAddColumn, AddColumns},
    };
    for (const auto &tool : tools)
        tool.action->setVisible(modes.testFlag(tool.mode));
    toolBar->show();
    updateUi();
}

// Replaces the model without taking ownership. The old model is disconnected first, so that its
// later changes no longer emit tableChanged; null is accepted and disables the tool bar.
void TableWidget::setModel(QStandardItemModel *newModel)
{
    if (model)
        disconnect(model, nullptr, this, nullptr);
    model = newModel;
    ui->tableView->setModel(newModel);
    toolBar->setEnabled(newModel != nullptr);
    // The view makes a new selection model for a new model, so this connection must follow the
    // view's setModel. Being unique, it does not double when the same model is set again.
    if (QItemSelectionModel *selection = ui->tableView->selectionModel())
        connect(selection, &QItemSelectionModel::selectionChanged, this, &TableWidget::updateUi, Qt::UniqueConnection);
    if (newModel) {
        connect(newModel, &QAbstractItemModel::rowsInserted, this, &TableWidget::tableChanged);
        connect(newModel, &QAbstractItemModel::rowsRemoved, this, &TableWidget::tableChanged);
        connect(newModel, &QStandardItemModel::itemChanged, this, &TableWidget::tableChanged);
    }
    updateUi();
}

// Does nothing without a model or for a column out of range, so it has to be called after setModel
// and once the column exists.
void TableWidget::setStandardDelegate(int column, TableWidget::StandardDelegate delegate)
{
    if (!model || column < 0 || column >= model->columnCount())
        return;
    switch (delegate) {
    case DefaultDelegate:
        ui->tableView->setItemDelegateForColumn(column, nullptr);
        break;
    case BrowseDelegate:
        if (!browseDelegate) {
            // One delegate serves all the browse columns and is made on first use. Its handler
            // looks up the model at the time of the signal, so it still writes to the right one
            // after setModel has changed it.
            browseDelegate = new BrowseItemDelegate(this);
            connect(browseDelegate, &BrowseItemDelegate::updateIndexRequested, this,
                    [this](const QModelIndex &index, const QVariant &value) {
                        if (model)
                            model->setData(index, value, Qt::EditRole);
                    });
        }
        ui->tableView->setItemDelegateForColumn(column, browseDelegate);
        break;
    }
}

// An empty key turns the history off: imports still work, but no path is remembered or written.
void TableWidget::setImportHistorySetting(const QString &key)
{
    historyKey = key;
    if (historyKey.isEmpty())
        return;
    recentImports = DSettings().value(historyKey).toStringList();
    updateRecentImports();
}

// Swaps the row header for one with check boxes, or back. The flag and the two pointers must agree
// whenever updateUi runs, as it uses the header and the box without a null check when the flag is
// set; therefore the flag changes just before that call.
void TableWidget::setCheckable(bool on)
{
    if (on == checkable)
        return;
    if (on) {
        checkHeader = new CheckableHeaderView(Qt::Vertical, this);
        useAsVerticalHeader(checkHeader);
        checkAllBox = new QCheckBox(this);
        checkAllBox->setLayoutDirection(Qt::RightToLeft);
        checkAllBox->show();
        connect(checkHeader, &CheckableHeaderView::clicked2, this, &TableWidget::updateUi);
        // Listens to clicked, which is not emitted when updateUi sets the state from code, so the
        // two cannot trigger each other. A partly checked box also counts as checked here: all
        // rows get checked and updateUi then settles the box.
        connect(checkAllBox, &QCheckBox::clicked, this, [this] {
            const bool checked = checkAllBox->isChecked();
            for (int row = 0, rows = model ? model->rowCount() : 0; row < rows; ++row)
                checkHeader->setChecked(checked, row);
            updateUi();
        });
    } else {
        // The view deletes a replaced header that it owns; these two go when control returns to the loop.
        checkHeader->setParent(this);
        useAsVerticalHeader(new QHeaderView(Qt::Vertical, ui->tableView));
        // Both objects live on until the event loop deletes them, so their signals are cut now; a
        // late one would reach handlers whose pointers are already null.
        checkHeader->disconnect(this);
        checkAllBox->disconnect(this);
        checkHeader->deleteLater();
        checkAllBox->deleteLater();
        checkHeader = nullptr;
        checkAllBox = nullptr;
    }
    checkable = on;
    updateUi();
}

// Holds no state of its own, so it can be called at any time and as often as needed, also without
// a model.
void TableWidget::updateUi()
{
    const int rows = model ? model->rowCount() : 0;
    const int row = currentRow();
    ui->actionClear->setEnabled(rows > 0);
    ui->actionExport->setEnabled(rows > 0);
    const bool onRow = rows > 0 && row >= 0;
    ui->actionCopyRow->setEnabled(onRow);
    ui->actionDeleteRow->setEnabled(onRow);
    ui->actionInsertRowBefore->setEnabled(onRow);
    ui->actionInsertRowAfter->setEnabled(onRow);
    // With three rows, row 0 can only move down, row 2 only up and row 1 both ways.
    ui->actionMoveRowUp->setEnabled(onRow && row != 0);
    ui->actionMoveRowDown->setEnabled(onRow && row != rows - 1);

    if (!checkable)
        return;
    placeCheckAllBox();
    checkAllBox->setVisible(rows > 0);
    const int checked = checkHeader->checkedSections().size();
    // With five rows, no checked row gives unchecked, five give checked and two give partly
    // checked. In an empty table both numbers are 0; the first test wins and the box is hidden
    // anyway.
    checkAllBox->setCheckState(checked == 0 ? Qt::Unchecked : checked == rows ? Qt::Checked : Qt::PartiallyChecked);
}

// Labels count from 1, as in "1: data.csv", and show the file name alone. openRecentImport takes
// the path from the action's data, never from the label.
void TableWidget::updateRecentImports()
{
    RecentActions::fill(
        recentImportActions, recentImports,
        [](int i, const QString &path) { return QStringLiteral("%1: %2").arg(i + 1).arg(QFileInfo(path).fileName()); },
        [](const QString &path) { return path; }, tr("[Empty]"));
    ui->actionClearImportHistory->setEnabled(!recentImports.isEmpty());
}

// Finds the path through sender(), so it is meant to be triggered by one of the menu's actions;
// called directly, it has no sender and returns.
void TableWidget::openRecentImport()
{
    const auto *action = qobject_cast<QAction *>(sender());
    const QString path = action ? action->data().toString() : QString();
    if (path.isEmpty() || !importCsv(path) || historyKey.isEmpty())
        return;
    // Taking the path out before it is put on top moves it instead of repeating it: opening c in
    // the list a, b, c gives c, a, b. A failed import returns earlier and leaves the order alone.
    recentImports.removeAll(path);
    putOnTopOfRecentImports(path);
}

// Slots with names of this form are connected by setupUi through the object name of the action, so
// renaming either the slot or the action breaks the link without a compile error.
void TableWidget::on_actionAddRow_triggered()
{
    if (!model)
        return;
    const int row = model->rowCount();
    insertRowAt(row, emptyRow());
    finishRowOperation(row);
}

// Puts the copy directly below the original and makes it current. A cell that was never filled has
// no item in the model, so it gets a new empty one in the copy.
void TableWidget::on_actionCopyRow_triggered()
{
    const int row = currentRow();
    if (!model || row < 0)
        return;
    QList<QStandardItem *> copy;
    for (int column = 0; column < model->columnCount(); ++column) {
        const QStandardItem *item = model->item(row, column);
        copy.append(item ? item->clone() : new QStandardItem);
    }
    insertRowAt(row + 1, copy);
    finishRowOperation(row + 1);
}

void TableWidget::on_actionMoveRowUp_triggered()
{
    const int row = currentRow();
    // Covers two cases at once: -1 for no selection and 0 for the top row, which has no place to
    // go.
    if (!model || row < 1)
        return;
    moveRow(row, row - 1);
}

void TableWidget::on_actionMoveRowDown_triggered()
{
    const int row = currentRow();
    if (!model || row < 0 || row >= model->rowCount() - 1)
        return;
    moveRow(row, row + 1);
}

// With row 3 selected, offset 0 puts the new row at 3 and pushes the old one to 4, while offset 1
// puts the new row at 4.
void TableWidget::insertEmptyRowBeside(int offset)
{
    const int row = currentRow();
    if (!model || row < 0)
        return;
    insertRowAt(row + offset, emptyRow());
    finishRowOperation(row + offset);
}

void TableWidget::on_actionInsertRowBefore_triggered()
{
    insertEmptyRowBeside(0);
}

void TableWidget::on_actionInsertRowAfter_triggered()
{
    insertEmptyRowBeside(1);
}

// Without a selection the row is -1, which the model refuses, so nothing is removed.
void TableWidget::on_actionDeleteRow_triggered()
{
    if (model)
        model->removeRow(currentRow());
    updateUi();
}

void TableWidget::on_actionClear_triggered()
{
    if (!model)
        return;
    const auto answer = QMessageBox::question(this, QCoreApplication::applicationName(),
                                              tr("This will delete all rows in the table.\nOK to continue?"),
                                              QMessageBox::Ok | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return;
    // Dropping the rows keeps the columns and their headers, which the model's clear() would
    // remove as well.
    model->setRowCount(0);
    updateUi();
}

void TableWidget::on_actionImport_triggered()
{
    const QString path
        = QFileDialog::getOpenFileName(this, applicationTitle(tr("Import CSV file")), QString(), tr(csvFilter));
    if (path.isEmpty() || !importCsv(path) || historyKey.isEmpty())
        return;
    putOnTopOfRecentImports(path);
}

// Writes the displayed text of the rows only; the column headers are not exported. The cells x and
// a"b become the line "x","a""b".
void TableWidget::on_actionExport_triggered()
{
    if (!model)
        return;
    const QString title = applicationTitle(tr("Export CSV file"));
    const QString path = QFileDialog::getSaveFileName(this, title, QString(), tr(csvFilter));
    if (path.isEmpty())
        return;

    // Every field quoted, inner quotes doubled; a table without columns gives empty lines.
    QString text;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList fields;
        for (int column = 0; column < model->columnCount(); ++column) {
            QString cell = model->index(row, column).data(Qt::DisplayRole).toString();
            fields.append(QLatin1Char('"') + cell.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'));
        }
        text += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }

    // Declared before the request that uses its asker, and so destroyed after it.
    SaveQuestions questions(this, SaveQuestions::OneFile, title);
    SaveRequest request(DFileFactory::getFile(path, false), SaveRequest::Given, questions.asker());
    // Results other than Failed end here without a message. After a failure, problems with opening
    // or reserving show the request's own error text, while those with writing or committing
    // suggest a full disk.
    if (request.write(QTextCodec::codecForLocale()->fromUnicode(text)) != SaveRequest::Failed)
        return;
    switch (request.writeResult()) {
    case FileWriter::Saved:
        break;
    case FileWriter::OpenFailed:
    case FileWriter::ReserveFailed:
        QMessageBox::critical(this, title, tr("Error saving CSV file:\n") + request.error(), QMessageBox::Ok);
        break;
    case FileWriter::WriteFailed:
    case FileWriter::CommitFailed:
        QMessageBox::critical(this, title, tr("Error writing CSV file to disk - disk full?"), QMessageBox::Ok);
        break;
    }
}

void TableWidget::on_actionClearImportHistory_triggered()
{
    const auto answer
        = QMessageBox::question(this, applicationTitle(tr("Import History")), tr("OK to clear the recent import list?"),
                                QMessageBox::Ok | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return;
    // The menu and the stored setting are both renewed from the emptied list; otherwise the old
    // entries would return with the next load.
    recentImports.clear();
    updateRecentImports();
    writeRecentImports();
}

// Moves the current cell into the new column of the same row, so that it scrolls into view ready
// for input.
void TableWidget::on_actionAddColumn_triggered()
{
    if (!model)
        return;
    appendColumn();
    const int row = currentRow();
    if (row >= 0)
        ui->tableView->setCurrentIndex(model->index(row, model->columnCount() - 1));
    updateUi();
}

// Reads record by record straight into the model. When the file ends inside quotes the result is
// false, but the rows added before that record stay in the table, which is why updateUi runs on
// that path too.
bool TableWidget::importCsv(const QString &path)
{
    if (!model)
        return false;
    const QString title = applicationTitle(tr("Import CSV file"));
    QFile file(path);
    // Text mode turns "\r\n" into "\n" before the records are split.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QMessageBox::critical(this, title, tr("Error opening CSV file:\n") + file.errorString(), QMessageBox::Ok);
        return false;
    }
    QTextStream stream(&file);

    if (model->rowCount() > 0) {
        const auto answer = QMessageBox::question(
            this, title,
            tr("Table currently contains items.\n Do you want to clear the table before importing? (click 'No' to "
               "append)."),
            QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes)
            model->setRowCount(0);
    }
    // Taken after the question, so a table just cleared counts as empty and gets fitted column
    // widths, while appending keeps the widths the user has set.
    const bool wasEmpty = model->rowCount() == 0;

    QStringList fields;
    while (!stream.atEnd()) {
        if (!DUtilities::readCsvRecord(stream, fields)) {
            updateUi();
            QMessageBox::critical(this, title, tr("Error reading CSV file:\nEnd-of-file found while inside quotes."),
                                  QMessageBox::Ok);
            return false;
        }
        // Tested before the table is widened, so a skipped record cannot add columns.
        if (isImportRecordSkipped(fields))
            continue;
        // With two columns and a record of four fields, AddColumns makes two more columns; without
        // it the third and fourth field are dropped. A record shorter than the table is filled up
        // with empty cells.
        if (modes.testFlag(AddColumns)) {
            while (model->columnCount() < fields.size())
                appendColumn();
        }
        const int columns = model->columnCount();
        QList<QStandardItem *> items;
        for (int column = 0; column < columns; ++column)
            items.append(new QStandardItem(column < fields.size() ? fields.at(column) : QString()));
        insertRowAt(model->rowCount(), items);
    }
    file.close();

    if (wasEmpty)
        fitColumnsToContents();
    updateUi();
    if (model->rowCount() > 0)
        ui->tableView->setCurrentIndex(model->index(model->rowCount() - 1, 0));
    return true;
}

// Each column as wide as its contents, but none before the last wider than a third of the view, so
// that a long first column (a description) does not push the others out of sight; its texts are
// elided then.
void TableWidget::fitColumnsToContents()
{
    QTableView *view = ui->tableView;
    view->resizeColumnsToContents();
    // In a view 900 pixels wide with a default section of 100, a column of 450 is cut to 300. In
    // one 240 pixels wide a third is just 80, so the default of 100 is the limit.
    const int widest = qMax(view->horizontalHeader()->defaultSectionSize(), view->viewport()->width() / 3);
    for (int column = 0; column + 1 < model->columnCount(); ++column) {
        if (view->columnWidth(column) > widest)
            view->setColumnWidth(column, widest);
    }
}

// Gives each cell a real item. The caller must pass the items on to the model, which then owns
// them.
QList<QStandardItem *> TableWidget::emptyRow() const
{
    QList<QStandardItem *> items;
    for (int column = 0; column < model->columnCount(); ++column)
        items.append(new QStandardItem);
    return items;
}

// Accepts a row from 0 up to the row count, the latter to append, and hands the items over to the
// model.
void TableWidget::insertRowAt(int row, const QList<QStandardItem *> &items)
{
    // A row of a table without columns has no items to carry it.
    if (items.isEmpty())
        model->insertRow(row);
    else
        model->insertRow(row, items);
    ui->tableView->resizeRowToContents(row);
}

// Reads the check state before the row is taken out, because it belongs to the header's section
// and not to the items. The target counts in the table without the row: moving 2 to 3 first lets
// the old row 3 slip to 2, and inserting at 3 then lands behind it.
void TableWidget::moveRow(int from, int to)
{
    const bool checked = isRowChecked(from);
    const QList<QStandardItem *> items = model->takeRow(from);
    insertRowAt(to, items);
    if (checkable)
        checkHeader->setChecked(checked, to);
    finishRowOperation(to);
}

// Calls updateUi itself because the tools depend on the number of rows too, which can change while
// the selection signal stays silent.
void TableWidget::finishRowOperation(int row)
{
    ui->tableView->setCurrentIndex(model->index(row, 0));
    updateUi();
}

void TableWidget::appendColumn()
{
    const int column = model->columnCount();
    const int rows = model->rowCount();
    // Without rows there are no items to carry the column, so it is inserted by count; otherwise
    // existing rows get an empty item each.
    if (rows == 0) {
        model->insertColumns(column, 1);
    } else {
        QList<QStandardItem *> items;
        for (int row = 0; row < rows; ++row)
            items.append(new QStandardItem);
        model->insertColumn(column, items);
    }
    // A table whose last column has no header item keeps the numbered default header.
    if (const QStandardItem *previous = column > 0 ? model->horizontalHeaderItem(column - 1) : nullptr)
        model->setHorizontalHeaderItem(column, new QStandardItem(nextColumnHeader(previous->text())));
    ui->tableView->resizeColumnToContents(column);
}

// A record too short to reach the key column yields an empty value and is skipped like one with an
// empty key. With key column 0 the fields "", "x" are skipped; with -1 they are kept.
bool TableWidget::isImportRecordSkipped(const QStringList &fields) const
{
    if (importKeyColumn >= 0 && fields.value(importKeyColumn).isEmpty())
        return true;
    for (const QString &field : fields) {
        if (!field.isEmpty())
            return false;
    }
    return true;
}

void TableWidget::putOnTopOfRecentImports(const QString &path)
{
    recentImports.prepend(path);
    updateRecentImports();
    writeRecentImports();
}

// New paths enter at the front, so trimming from the end drops the oldest: with a limit of 20, a
// list of 21 loses its last entry.
void TableWidget::writeRecentImports()
{
    if (historyKey.isEmpty())
        return;
    while (recentImports.size() > recentImportLimit)
        recentImports.removeLast();
    DSettings().setValue(historyKey, recentImports);
}

void TableWidget::useAsVerticalHeader(QHeaderView *header)
{
    // As the view's own header: a press on a row header selects the row.
    header->setSectionsClickable(true);
    header->setHighlightSections(true);
    ui->tableView->setVerticalHeader(header);
}

// Lays the box over the corner where the two headers meet. A view at (0, 30) with a frame of 1 and
// header hints of 40 wide and 24 high gives a box at (1, 31), 38 by 24. It is placed again on each
// update because the row header's hint can change with its rows.
void TableWidget::placeCheckAllBox()
{
    const QTableView *view = ui->tableView;
    const int frame = view->frameWidth();
    checkAllBox->setGeometry(view->x() + frame, view->y() + frame, view->verticalHeader()->sizeHint().width() - 2,
                             view->horizontalHeader()->sizeHint().height());
    checkAllBox->raise();
}
