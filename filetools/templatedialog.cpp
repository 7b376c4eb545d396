/*
 * Turns a CSV table, an output folder and the active file into the setup of a TemplateJob. The
 * table lives in one item model: tags are its column headers, file names its row headers, values
 * its cells. A new CSV path reloads the model, edits in the table window mark it as edited by
 * hand, and preview and run both pass through prepareTable() first. Three flags keep these paths
 * apart: loading hides the model's signals during a load, refilling silences the path handlers
 * while histories change, and manuallyEdited stops prepareTable() from rereading the file over the
 * user's edits.
 */
#include "filetools/templatedialog.h"

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "editor/returnmovesfocus.h"
#include "filetools/mytableview.h"
#include "filetools/previewpane.h"
#include "filetools/templatejob.h"
#include "filetools/toolwindowplacement.h"
#include "search/search.h"
#include "search/widgetbinding.h"
#include "ui_TemplateDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardItemModel>

namespace {

// The group of this dialog's settings keys.
const QString keyGroup = SettingsTable::groupPrefix(SettingsTable::Group::Templates);

// The status that means success. Results of TemplateTable::read() and check() are compared with
// it, so it is left untranslated.
const QString ok = QStringLiteral("OK");

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The combo box and its line edit with the palette given (a default one gives the style's back).
void setComboPalette(QComboBox *combo, const QPalette &palette)
{
    combo->setPalette(palette);
    if (combo->lineEdit())
        combo->lineEdit()->setPalette(palette);
}

void showPathValid(QComboBox *combo, bool valid)
{
    QPalette palette;
    if (!valid)
        palette.setColor(QPalette::Text, Qt::red);
    setComboPalette(combo, palette);
}

// A box over the dialog with its title; the details one per line.
bool askOrWarn(QWidget *parent, QMessageBox::Icon icon, const QString &text, const QStringList &details)
{
    QMessageBox box(icon, parent->windowTitle(), text, QMessageBox::NoButton, parent);
    if (icon == QMessageBox::Question) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.setDetailedText(details.join(QLatin1Char('\n')));
    // Only a Yes counts as agreement. A warning has just the OK button and therefore returns
    // false, which its callers ignore.
    return box.exec() == QMessageBox::Yes;
}

} // namespace

TemplateDialog::TemplateDialog(MdiArea *mdiArea, QWidget *parent)
    : ToolDialog(mdiArea, keyGroup, parent), ui(new Ui::TemplateDialog)
{
    Q_INIT_RESOURCE(filetools);
    ui->setupUi(this);
    ReturnMovesFocus::install(this, {ui->comboCsvPath, ui->comboFolderPath});
    properties.progressLabel = tr("Creating files from template...");
    properties.outputs = ToolReport::TextLines | ToolReport::FileLines;
    // It works on the active file and its table only: it is not told of the model.
    properties.followsModelFile = false;
    setupFrame(ScopeBox::Scopes(), nullptr);
    // The table's window goes with the dialog, after a run too.
    connect(this, &QDialog::finished, this, &TemplateDialog::closeTableView);
    model = new QStandardItemModel(this);
    // Filling the model emits these signals too; the loading flag is how tableEdited() tells a
    // load from an edit by the user.
    connect(model, &QStandardItemModel::itemChanged, this, &TemplateDialog::tableEdited);
    connect(model, &QStandardItemModel::headerDataChanged, this, &TemplateDialog::tableEdited);
    // Enabled once a change of the CSV path text names an existing file.
    ui->pbViewTable->setEnabled(false);
    QPalette link = ui->lbTemplateFile->palette();
    link.setColor(QPalette::WindowText, link.color(QPalette::Link));
    ui->lbTemplateFile->setPalette(link);
}

TemplateDialog::~TemplateDialog()
{
    delete ui;
}

MdiSubWindow *TemplateDialog::templateWindow() const
{
    return mdiArea ? mdiArea->currentSubWindow() : nullptr;
}

QStringList TemplateDialog::tags() const
{
    // Read back from the headers, so tags renamed by hand are included. A tag's position in the
    // list is its column number, which makeJob() relies on when it collects the values.
    QStringList list;
    for (int c = 0; c < model->columnCount(); ++c)
        list << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return list;
}

QStringList TemplateDialog::fileNames() const
{
    QStringList list;
    for (int r = 0; r < model->rowCount(); ++r)
        list << model->headerData(r, Qt::Vertical, Qt::DisplayRole).toString();
    return list;
}

QString TemplateDialog::value(int row, int column) const
{
    // A cell has no item when its CSV row was shorter than the tag list: with three tags and two
    // values, column 2 gives an empty text, so that tag is replaced with nothing.
    const QStandardItem *item = model->item(row, column);
    return item ? item->text() : QString();
}

int TemplateDialog::searchOptions() const
{
    return (ui->cbMatchCase->isChecked() ? int(Search::MatchCase) : 0)
        | (ui->cbRegularExpression->isChecked() ? int(Search::RegularExpression) : 0);
}

QString TemplateDialog::engineText(const QString &text) const
{
    return ui->cbRegularExpression->isChecked() ? TemplateTable::scriptSafe(text) : text;
}

int TemplateDialog::exec()
{
    // The name is taken once, before the dialog is shown, and kept in full. The label shows a
    // shortened form and the report header uses the full one.
    MdiSubWindow *window = templateWindow();
    templateName = window ? window->file()->displayPath() : tr("< no file open >");
    elideTemplateName();
    return ToolDialog::exec();
}

void TemplateDialog::loadOwnSettings(const DSettings &settings)
{
    // Filling the histories can change the texts of the path boxes. With the flag set their
    // handlers return at once, so no CSV file is read for a text that is only passing through.
    refilling = true;
    ToolDialog::loadOwnSettings(settings);
    refilling = false;
}

SettingBindings TemplateDialog::ownSettings() const
{
    const int count = SettingsTable::historyLimit();
    return {WidgetBinding::checked(ui->cbMatchCase, ownKey("matchCase")),
            WidgetBinding::checked(ui->cbRegularExpression, ownKey("regex")),
            WidgetBinding::history(ui->comboCsvPath, ownKey("csvHistory"), WidgetBinding::Paths,
                                   WidgetBinding::KeptText, count),
            WidgetBinding::history(ui->comboFolderPath, ownKey("folderHistory"), WidgetBinding::Paths,
                                   WidgetBinding::KeptText, count)};
}

void TemplateDialog::tableEdited()
{
    if (loading)
        return;
    // The CSV box gets the disabled colours but stays usable, as a sign that the table no longer
    // matches the file. Naming another existing file loads that one over the edits.
    const QPalette application = QApplication::palette();
    QPalette palette = ui->comboCsvPath->palette();
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Text, QPalette::Button})
        palette.setColor(role, application.color(QPalette::Disabled, role));
    setComboPalette(ui->comboCsvPath, palette);
    // Set before setStatus(), which adds its note about manual edits only when the flag is already
    // true. The table itself is not checked here; prepareTable() does that before a preview or a
    // run.
    manuallyEdited = true;
    setStatus(ok);
}

void TemplateDialog::on_comboCsvPath_currentTextChanged(const QString &text)
{
    if (refilling)
        return;
    // Takes back both the red of an invalid path and the grey that tableEdited() gave the box.
    setComboPalette(ui->comboCsvPath, QPalette());
    if (QFileInfo(QDir::fromNativeSeparators(text)).isFile()) {
        ui->pbViewTable->setEnabled(true);
        // Runs on each change of the text, so a path being typed is loaded as soon as it names an
        // existing file.
        loadCsvTable();
    } else {
        showPathValid(ui->comboCsvPath, false);
        ui->pbViewTable->setEnabled(false);
    }
}

void TemplateDialog::on_pbBrowseCsvFile_clicked()
{
    const QString path = QFileDialog::getOpenFileName(this, windowTitle(), ui->comboCsvPath->currentText(),
                                                      tr("CSV files (*.csv);;All files (*)"));
    // Setting the text is enough: the change signal leads to the handler that loads the table.
    // Choosing the path already shown changes nothing and so reloads nothing.
    if (!path.isEmpty())
        ui->comboCsvPath->setCurrentText(native(path));
}

void TemplateDialog::on_pbViewTable_toggled(bool checked)
{
    // The window is built at the first toggle and reused afterwards, so tableView is null until
    // then and other methods test it before use.
    if (!tableView) {
        tableView = new MyTableView(this);
        tableView->setWindowTitle(windowTitle());
        tableView->setModel(model);
        tableView->resizeRowsToContents();
        tableView->resizeColumnsToContents();
        ToolWindowPlacement::place(tableView, this, tableView->contentSize());
        // Closing the window by its own means releases the button as well, which calls this slot
        // again with false. Button and window thus stay in step.
        connect(tableView, &MyTableView::myTableClosed, this, [this]() { ui->pbViewTable->setChecked(false); });
        connect(tableView->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
                &TemplateDialog::editTagHeader);
        connect(tableView->verticalHeader(), &QHeaderView::sectionDoubleClicked, this,
                &TemplateDialog::editFileNameHeader);
    }
    tableView->setVisible(checked);
}

void TemplateDialog::on_comboFolderPath_currentTextChanged(const QString &text)
{
    if (refilling)
        return;
    // Only colours the text, and an empty path turns red too. The check that can refuse a run is
    // in makeJob().
    showPathValid(ui->comboFolderPath, QFileInfo(QDir::fromNativeSeparators(text)).isDir());
}

void TemplateDialog::on_pbBrowseFolder_clicked()
{
    const QString folder = QFileDialog::getExistingDirectory(this, windowTitle(), ui->comboFolderPath->currentText(),
                                                             QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        ui->comboFolderPath->setCurrentText(native(folder));
}

void TemplateDialog::on_pbPreview_clicked()
{
    // A preview needs a template and a table that passes the checks, but no valid output folder or
    // file names; those are tested only for a run.
    if (!templateWindow()) {
        warnNoTemplate();
        return;
    }
    if (!prepareTable())
        return;
    auto *pane = new PreviewPane(this);
    ToolWindowPlacement::place(pane, this, pane->size());
    pane->show();
}

void TemplateDialog::resizeEvent(QResizeEvent *event)
{
    elideTemplateName();
    ToolDialog::resizeEvent(event);
}

void TemplateDialog::elideTemplateName()
{
    // Shortened from the full name each time, not from the label's present text, so a widened
    // dialog shows more of the name again.
    ui->lbTemplateFile->setText(
        ui->lbTemplateFile->fontMetrics().elidedText(templateName, Qt::ElideMiddle, ui->lbTemplateFile->width()));
}

// Replaces the model's content with the file named in the CSV box. False means that the reason
// stands in the status label. Apart from an invalid path, a failure still leaves the model cleared
// and filled with whatever read() delivered, so earlier edits are gone in that case as well.
bool TemplateDialog::loadCsvTable()
{
    const QString path = QDir::fromNativeSeparators(ui->comboCsvPath->currentText());
    if (!QFileInfo(path).isFile()) {
        setStatus(tr("Error: The CSV file path is invalid."));
        return false;
    }
    // Must be set before clear() and stay set until the last cell is in, or the load would count
    // as a manual edit.
    loading = true;
    model->clear();
    TemplateTable::Table table;
    const QString status = TemplateTable::read(path, &table);
    model->setColumnCount(table.tags.size());
    for (int c = 0; c < table.tags.size(); ++c)
        model->setHorizontalHeaderItem(c, new QStandardItem(table.tags.at(c)));
    model->setRowCount(table.rows.size());
    for (int r = 0; r < table.rows.size(); ++r) {
        const TemplateTable::Row &row = table.rows.at(r);
        // The model takes ownership of the header and cell items.
        model->setVerticalHeaderItem(r, new QStandardItem(row.name));
        for (int c = 0; c < row.values.size(); ++c)
            model->setItem(r, c, new QStandardItem(row.values.at(c)));
    }
    loading = false;
    if (status != ok) {
        setStatus(status);
        return false;
    }
    // Cleared only after a read without error, and before setStatus(ok), so that the note about
    // manual edits disappears from the label.
    manuallyEdited = false;
    if (tableView) {
        tableView->resizeRowsToContents();
        tableView->resizeColumnsToContents();
    }
    setStatus(ok);
    return true;
}

bool TemplateDialog::checkTable()
{
    MdiSubWindow *window = templateWindow();
    // Without an open window a null file is passed. The outcome goes into the status label, where
    // prepareTable() finds the text for its message box.
    const QString status = TemplateTable::check(tags(), window ? window->file() : QSharedPointer<DFile>(),
                                                ui->cbRegularExpression->isChecked());
    setStatus(status);
    return status == ok;
}

void TemplateDialog::setStatus(const QString &text)
{
    QPalette palette = ui->lbStatus->palette();
    // The colour depends only on the text's beginning: a message must start with "Error:" to be
    // shown in red, and anything else is green.
    palette.setColor(QPalette::WindowText, text.startsWith(QLatin1String("Error:")) ? Qt::red : Qt::darkGreen);
    ui->lbStatus->setPalette(palette);
    if (text == ok && manuallyEdited)
        ui->lbStatus->setText(tr("OK. Note: Table manually edited; changing CSV file path will overwrite changes"));
    else
        ui->lbStatus->setText(text);
}

void TemplateDialog::pushComboHistory(QComboBox *combo)
{
    // Removing the current entry changes the text for a moment: the path handlers must not reload.
    refilling = true;
    ScopeBox::moveToTop(combo);
    refilling = false;
}

void TemplateDialog::editTagHeader(int section)
{
    bool accepted = false;
    const QString text = QInputDialog::getText(this, tr("Edit Header"), tr("Tag text:"), QLineEdit::Normal,
                                               model->headerData(section, Qt::Horizontal).toString(), &accepted);
    // The change goes through the model, so its headerDataChanged signal reaches tableEdited().
    // The default edit role is enough, because a QStandardItem keeps edit and display role as the
    // same data and tags() reads the latter.
    if (accepted)
        model->setHeaderData(section, Qt::Horizontal, text);
}

void TemplateDialog::editFileNameHeader(int section)
{
    bool accepted = false;
    const QString text = QInputDialog::getText(this, tr("Edit Header"), tr("Filename text:"), QLineEdit::Normal,
                                               model->headerData(section, Qt::Vertical).toString(), &accepted);
    // Any text is accepted here, even an empty one. Names are resolved and judged in makeJob(),
    // and fileNames() picks up the new text there.
    if (accepted)
        model->setHeaderData(section, Qt::Vertical, text);
}

bool TemplateDialog::prepareTable()
{
    // A table edited by hand is not read again, as that would discard the edits. An unedited one
    // is reread every time, so changes made to the CSV file since the last load are picked up. The
    // check runs only on a table that loaded.
    if ((manuallyEdited || loadCsvTable()) && checkTable())
        return true;
    QMessageBox::warning(this, windowTitle(), ui->lbStatus->text() + tr("\nPlease correct the error and try again."));
    return false;
}

void TemplateDialog::warnNoTemplate()
{
    QMessageBox::warning(this, windowTitle(),
                         tr("There is no active (template) file.\nPlease close this dialog, open a template file and "
                            "try again."));
}

void TemplateDialog::closeTableView()
{
    if (tableView)
        tableView->close();
}

QString TemplateDialog::folderText() const
{
    return QDir::fromNativeSeparators(ui->comboFolderPath->currentText());
}

// Tests run in the order template, table, folder, names. Whichever fails has already told the user
// by the time null is returned, and no job is made.
std::unique_ptr<ToolJob> TemplateDialog::makeJob()
{
    MdiSubWindow *window = templateWindow();
    if (!window) {
        warnNoTemplate();
        return nullptr;
    }
    if (!prepareTable())
        return nullptr;
    const QString folder = folderText();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        QMessageBox::warning(this, windowTitle(),
                             tr("The output folder is invalid.\nPlease specify a valid output folder and try again."));
        return nullptr;
    }
    const QSharedPointer<DFile> templateFile = window->file();
    const QStringList names = fileNames();
    // The template's own path goes along so that a row that would overwrite the template can be
    // recognised. A new template passes an empty path instead.
    const QVector<TemplateTable::Name> resolved
        = TemplateTable::resolve(names, folder, templateFile->isNew ? QString() : templateFile->path());
    if (!checkNames(resolved))
        return nullptr;

    ToolJob::Plan plan;
    const QString csvText = ui->comboCsvPath->currentText();
    // The CSV path is appended after arg() has run, so a "%1" inside the path is not taken for a
    // placeholder.
    plan.header
        = {{tr("Actions: Create files from template: ") + templateName, templateFile->path()},
           {tr("         using %1table from CSV: ").arg(manuallyEdited ? tr("[modified] ") : QString()) + csvText,
            QFileInfo(QDir::fromNativeSeparators(csvText)).absoluteFilePath()},
           tr("         containing %1 tag names and %2 file names").arg(tags().size()).arg(names.size())};
    // One entry per table row, in table order. TemplateJob finds a row's values by counting the
    // entries it is given, so entries left out or sorted here would pair names with the wrong
    // values.
    for (int row = 0; row < names.size(); ++row) {
        ScopeFiles::Entry entry;
        entry.kind = ScopeFiles::NewFile;
        entry.path = resolved.at(row).absolutePath;
        entry.name = names.at(row);
        plan.entries.entries.append(entry);
    }

    TemplateJob::Setup setup;
    setup.area = mdiArea;
    setup.templateFile = templateFile;
    for (const QString &tag : tags())
        setup.tags << engineText(tag);
    // The job gets copies: one list per row with exactly one text per tag, both prepared by
    // engineText() in the same way. Later edits of the table do not reach a job already made.
    for (int row = 0; row < names.size(); ++row) {
        QStringList values;
        for (int column = 0; column < setup.tags.size(); ++column)
            values << engineText(value(row, column));
        setup.values << values;
    }
    setup.searchOptions = searchOptions();
    return std::make_unique<TemplateJob>(*report, plan, setup);
}

bool TemplateDialog::checkNames(const QVector<TemplateTable::Name> &resolved)
{
    const QStringList names = fileNames();
    QStringList invalid;
    QStringList duplicates;
    QStringList existing;
    QStringList outside;
    // Sorts the rows into four lists first, so that one box can show all cases of a kind. Invalid
    // rows and the template itself skip the test for lying outside the folder; the other rows go
    // through it.
    for (int row = 0; row < resolved.size(); ++row) {
        const TemplateTable::Name &name = resolved.at(row);
        switch (name.state) {
        case TemplateTable::NameState::Invalid:
            invalid << tr("Invalid file name: %1 (row %2)").arg(names.at(row)).arg(row + 1);
            continue;
        case TemplateTable::NameState::TemplateItself:
            invalid << tr("Invalid file name: %1 (row %2: the template itself)").arg(names.at(row)).arg(row + 1);
            continue;
        case TemplateTable::NameState::Duplicate:
            // Indexes count from 0 and the message from 1: row index 4 with duplicateOf 1 is
            // reported as rows 2 and 5.
            duplicates << tr("File names '%1' and '%2' are duplicates (rows %3 and %4).")
                              .arg(names.at(name.duplicateOf), names.at(row))
                              .arg(name.duplicateOf + 1)
                              .arg(row + 1);
            break;
        case TemplateTable::NameState::Ok:
            if (name.exists)
                existing << native(name.absolutePath);
            break;
        }
        if (name.outside)
            outside << native(name.absolutePath);
    }
    // The refusals come before the questions, so the user is not asked about overwriting files for
    // a run that cannot start.
    if (!invalid.isEmpty()) {
        askOrWarn(this, QMessageBox::Warning,
                  tr("One or more file names in the table are invalid.\nPlease check the file names in the table and "
                     "try again."),
                  invalid);
        return false;
    }
    if (!duplicates.isEmpty()) {
        askOrWarn(this, QMessageBox::Warning,
                  tr("One or more file names result in duplicate files.\nPlease check the file names in the table "
                     "and try again."),
                  duplicates);
        return false;
    }
    // Both questions must be answered with Yes when they apply; the outside one is asked only
    // after overwriting has been accepted.
    if (!existing.isEmpty()
        && !askOrWarn(this, QMessageBox::Question,
                      tr("One or more files already exist.\nDo you want to overwrite these files?"), existing))
        return false;
    if (!outside.isEmpty()
        && !askOrWarn(this, QMessageBox::Question,
                      tr("One or more files lie outside the output folder.\nDo you want to create them there?"),
                      outside))
        return false;
    return true;
}

void TemplateDialog::saveOwnSettings(DSettings &settings)
{
    for (QComboBox *combo : {ui->comboCsvPath, ui->comboFolderPath}) {
        // A text that already stands at the top is left alone. The moves have to come before the
        // base class call, so that the histories are saved in their new order.
        if (combo->count() == 0 || combo->currentText() != combo->itemText(0))
            pushComboHistory(combo);
    }
    ToolDialog::saveOwnSettings(settings);
}
