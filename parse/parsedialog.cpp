#include "parse/parsedialog.h"

#include "core/file/dfile.h"
#include "core/save/filewriter.h"
#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/returnmovesfocus.h"
#include "parse/databaseoutput.h"
#include "parse/filesoutput.h"
#include "parse/windowsoutput.h"
#include "search/scopefiles.h"
#include "search/toolprogressdialog.h"
#include "search/widgetbinding.h"
#include "ui_ParseDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>

namespace {

// The group of this dialog's settings keys.
const QString group = SettingsTable::groupPrefix(SettingsTable::Group::Parse);
const QString recentImportKey = group + QStringLiteral("recentImportList");

// Device names, and names beginning with a blank or a dot, are refused; so are the characters that
// no file name may hold (the mask's file-name part may hold the star).
const QRegularExpression
    nameRule(QStringLiteral(R"(\A(?!(?:COM[0-9]|CON|LPT[0-9]|NUL|PRN|AUX|com[0-9]|con|lpt[0-9]|nul|prn|aux)|[\s\.]))"
                            R"([^\\\/:*\x22?<>|]{1,254}\z)"));
const QRegularExpression
    maskRule(QStringLiteral(R"(\A(?!(?:COM[0-9]|CON|LPT[0-9]|NUL|PRN|AUX|com[0-9]|con|lpt[0-9]|nul|prn|aux)|[\s\.]))"
                            R"([^\\\/:\x22?<>|]{1,254}\z)"));

} // namespace

ParseDialog::ParseDialog(MdiArea *area, QWidget *parent) : ToolDialog(area, group, parent), ui(new Ui::ParseDialog)
{
    Q_INIT_RESOURCE(parse);
    ui->setupUi(this);
    ReturnMovesFocus::install(this, [this](const QWidget *focus) {
        return qobject_cast<const QLineEdit *>(focus) || focus == ui->comboFileMask || focus == ui->comboConnection
            || focus == ui->sbPort;
    });
    normalMaskPalette = ui->comboFileMask->palette();

    ui->comboParsers->addItem(tr("< select... >"));
    const QDir parsers(QCoreApplication::applicationDirPath() + QStringLiteral("/parsers"));
    if (parsers.exists()) {
        const QFileInfoList entries
            = parsers.entryInfoList({QStringLiteral("*.csv")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo &entry : entries)
            ui->comboParsers->addItem(entry.completeBaseName(), entry.absoluteFilePath());
    }
    connect(ui->tableParse, &TableWidget::tableChanged, this, [this]() {
        if (!loadingParser)
            ui->comboParsers->setCurrentIndex(0);
    });

    parserModel = new QStandardItemModel(0, 3, this);
    parserModel->setHorizontalHeaderLabels({tr("Description:"), tr("Name:"), tr("Pattern:")});
    ui->tableParse->setModel(parserModel);
    QHeaderView *header = ui->tableParse->tableView()->horizontalHeader();
    header->setDefaultSectionSize(120);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui->tableParse->setModes(TableWidget::ToolBarModes(121));
    ui->tableParse->setCheckable(true);
    ui->tableParse->setImportHistorySetting(recentImportKey);
    fillDrivers();

    properties.progressLabel = tr("Parsing...");
    setupFrame(ScopeBox::Scopes(31), ui->scopeBox);
    // The scope box alone gives too small a size for the parser table and the output tab.
    resize(sizeHint().expandedTo(QSize(560, 600)));
}

ParseDialog::~ParseDialog()
{
    delete ui;
}

bool ParseDialog::isLegalFileName(const QString &name, bool starAllowed)
{
    return (starAllowed ? maskRule : nameRule).match(name).hasMatch();
}

bool ParseDialog::checkFileMask(const QString &mask, QString *message)
{
    if (mask.isEmpty()) {
        *message += tr("ERROR: File name mask is empty!");
        return false;
    }
    const QString path = QDir::fromNativeSeparators(mask);
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
    const QString name = path.mid(slash + 1);
    if (!QDir(folder).exists()) {
        *message += tr("ERROR: Specified mask directory does not exist:\n'%1'").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    if (!isLegalFileName(name, true)) {
        *message += tr("ERROR: Specified file name mask is illegal:\n'%1'").arg(name);
        return false;
    }
    if (name.count(QLatin1Char('*')) != 1) {
        *message += tr("ERROR: Specified file name mask should contain one star '*' character:\n'%1'").arg(name);
        return false;
    }
    *message
        += tr("Current Folder: '%1'\nFile Mask:'%2'").arg(QDir::toNativeSeparators(QDir(folder).absolutePath()), name);
    return true;
}

void ParseDialog::pushComboHistory(QComboBox *combo, const QVariant &data)
{
    ScopeBox::moveToTop(combo);
    if (data.isValid())
        combo->setItemData(0, data);
}

int ParseDialog::writeTables(const QString &text)
{
    int rows = 0;
    for (int i = 0; i < tables.size(); ++i) {
        if (ToolProgressDialog *bar = progress())
            bar->setValue(bar->value() + 1);
        if (pollCancel())
            return rows;
        ParseTable &table = tables[i];
        const int tableRows = output->write(text, i);
        if (tableRows < 0) {
            errorString = output->failure(table);
            outputWriteFailed = table.writeFailed;
            report->text(tr("  ERROR parsing rows to table '%1'\n   %2").arg(table.name, table.errorString));
            return rows;
        }
        QString line = tr("  %L1 rows parsed to table '%2'").arg(tableRows).arg(table.name);
        // Which pattern found nothing, when nothing was stopped.
        int parts = 0;
        const int unmatched = tableRows == 0 && !table.wasStopped() ? table.firstUnmatchedPattern(text, &parts) : 0;
        if (unmatched == 1)
            line += tr(" (pattern 1 matched nothing)");
        else if (unmatched > 1)
            line += tr(" (pattern %1 matched nothing in the %Ln part(s) that pattern %2 found)", nullptr, parts)
                        .arg(unmatched)
                        .arg(unmatched - 1);
        report->text(line);
        rows += tableRows;
    }
    return rows;
}

void ParseDialog::updateUi()
{
    if (ui->tabWidget->currentWidget() == ui->tabText) {
        ui->frameFileMask->setEnabled(ui->rbSaveFiles->isChecked());
        return;
    }
    const bool sqlite = ui->comboDbDrivers->currentText() == QLatin1String("SQLite");
    for (QWidget *field : {static_cast<QWidget *>(ui->leUser), static_cast<QWidget *>(ui->lePwd),
                           static_cast<QWidget *>(ui->leHost), static_cast<QWidget *>(ui->sbPort)})
        field->setEnabled(!sqlite);
    ui->pbBrowseDb->setVisible(sqlite);
    ui->labelDbName->setText(sqlite ? tr("Path:") : tr("Name:"));
    ui->cbUniqueIndex->setEnabled(ui->cbCreateIndexes->isChecked());
}

void ParseDialog::on_rbSaveFiles_toggled(bool checked)
{
    Q_UNUSED(checked)
    updateUi();
}

void ParseDialog::on_comboFileMask_currentTextChanged(const QString &text)
{
    QString message = tr("Enter a mask to save files to e.g. 'C:\\*.csv'.\nThe star '*' character is replaced with the "
                         "'Name' field from each table row.\n\n");
    const bool valid = checkFileMask(text, &message);
    ui->comboFileMask->setToolTip(message);
    QPalette palette = normalMaskPalette;
    if (!valid) {
        palette.setBrush(QPalette::All, QPalette::Text, QBrush(Qt::red));
        palette.setBrush(QPalette::All, QPalette::ButtonText, QBrush(Qt::red));
    }
    ui->comboFileMask->setPalette(palette);
}

void ParseDialog::on_pbBrowse_clicked()
{
    const QString caption = parentWidget() ? parentWidget()->window()->windowTitle() : windowTitle();
    const QString folder
        = QFileDialog::getExistingDirectory(this, caption, ui->comboFileMask->currentText(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    const QString name = ui->comboDelimiter->currentIndex() == 0 ? QStringLiteral("*.csv") : QStringLiteral("*.txt");
    ui->comboFileMask->setEditText(QDir::toNativeSeparators(QDir(folder).filePath(name)));
}

void ParseDialog::on_comboParsers_currentIndexChanged(int index)
{
    if (index <= 0)
        return;
    loadingParser = true;
    ui->tableParse->importCsv(ui->comboParsers->itemData(index).toString());
    loadingParser = false;
}

void ParseDialog::on_tabWidget_currentChanged(int index)
{
    Q_UNUSED(index)
    updateUi();
}

void ParseDialog::loadOwnSettings(const DSettings &settings)
{
    ui->comboConnection->setMaxCount(SettingsTable::historyLimit());
    ToolDialog::loadOwnSettings(settings);
    loadConnections(settings);
    on_comboFileMask_currentTextChanged(ui->comboFileMask->currentText());
    updateUi();
}

SettingBindings ParseDialog::ownSettings() const
{
    return SettingBindings {outputSetting()} << textSettings() << databaseSettings();
}

SettingBinding ParseDialog::outputSetting() const
{
    return {ownKey("toDatabase"), false,
            [this](const QVariant &value) {
                ui->tabWidget->setCurrentWidget(value.toBool() ? ui->tabDatabase : ui->tabText);
            },
            [this]() { return mode == Database; }};
}

SettingBindings ParseDialog::textSettings() const
{
    return {WidgetBinding::choice(ui->rbSaveFiles, ui->rbNewWindows, ownKey("saveFiles"), false),
            WidgetBinding::checked(ui->cbIncludeHeader, ownKey("includeHeader"), true),
            // Any positive value is the second delimiter.
            WidgetBinding::boundedIndex(ui->comboDelimiter, ownKey("delimiter")),
            WidgetBinding::history(ui->comboFileMask, ownKey("maskHistory"), WidgetBinding::Paths,
                                   WidgetBinding::FirstEntry, SettingsTable::historyLimit())};
}

bool ParseDialog::acceptRun()
{
    report->status(tr("Initializing parsers..."), 3000);
    if (!buildTables())
        return false;
    report->status(tr("Initializing output..."), 3000);
    if (!prepareOutputs()) {
        tables.clear();
        return false;
    }
    // The walk moves through the tables of each entry.
    properties.progressSteps = tables.size();
    return true;
}

bool ParseDialog::buildTables()
{
    tables.clear();
    const bool toDatabase = ui->tabWidget->currentWidget() == ui->tabDatabase;
    QList<int> firstRows;
    const QList<int> rows = ui->tableParse->checkedRows();
    if (rows.isEmpty()) {
        warning(tr("No selected rows in table!"), QMessageBox::Ok);
        return false;
    }
    for (const int row : rows) {
        QList<QRegularExpression> chain;
        for (int column = 2; column < parserModel->columnCount(); ++column) {
            const QString pattern = parserModel->index(row, column).data(Qt::DisplayRole).toString();
            if (pattern.isEmpty())
                break;
            const QRegularExpression expression(pattern, QRegularExpression::MultilineOption);
            if (!expression.isValid()) {
                warning(tr("Syntax error in regular expression at row %1, pattern %2, position %3:\n\n'%4'")
                            .arg(row + 1)
                            .arg(column)
                            .arg(expression.patternErrorOffset())
                            .arg(expression.errorString()),
                        QMessageBox::Ok);
                tables.clear();
                return false;
            }
            chain.append(expression);
        }
        const QString name = parserModel->index(row, 1).data(Qt::DisplayRole).toString();
        if (!isLegalFileName(name, false)) {
            warning(tr("Name in row %1 is an illegal file name").arg(row + 1), QMessageBox::Ok);
            tables.clear();
            return false;
        }
        // The driver's quoting and the record lookup do not protect every character.
        if (toDatabase && !isDatabaseTableName(name)) {
            warning(tr("Name in row %1 cannot be a database table name: use letters, digits, blanks, '_' and '-' "
                       "only")
                        .arg(row + 1),
                    QMessageBox::Ok);
            tables.clear();
            return false;
        }
        auto table
            = std::find_if(tables.begin(), tables.end(), [&name](const ParseTable &t) { return t.name == name; });
        if (table == tables.end()) {
            ParseTable added;
            added.name = name;
            added.includeHeader = ui->cbIncludeHeader->isChecked();
            added.delimiter = ui->comboDelimiter->currentIndex() == 0 ? QLatin1Char(',') : QLatin1Char('\t');
            added.escapeMode = escapeMode();
            tables.append(added);
            firstRows.append(row);
            table = tables.end() - 1;
        }
        table->readPatternFields(chain);
        // One prepared insert serves every chain of a table: their columns must be the same.
        QStringList columns;
        for (const ParsePattern &pattern : qAsConst(table->chains.last()))
            columns += pattern.columnNames;
        if (toDatabase && columns != table->columnNames()) {
            const int firstRow = firstRows.at(int(table - tables.begin()));
            warning(tr("Row %1 gives the columns (%2), but table '%3' has the columns (%4) of row %5.")
                        .arg(row + 1)
                        .arg(columns.join(QStringLiteral(", ")), name, table->columnNames().join(QStringLiteral(", ")))
                        .arg(firstRow + 1),
                    QMessageBox::Ok);
            tables.clear();
            return false;
        }
    }
    if (toDatabase && !databaseOutput()->checkIdentifierLengths(tables)) {
        tables.clear();
        return false;
    }
    return true;
}

int ParseDialog::escapeMode() const
{
    return ui->comboDbEscape->currentIndex();
}

bool ParseDialog::prepareOutputs()
{
    filesOutput = nullptr;
    if (ui->tabWidget->currentWidget() != ui->tabText) {
        mode = Database;
        output = databaseOutput();
    } else if (ui->rbSaveFiles->isChecked()) {
        mode = SavedFiles;
        const QString mask = QDir::fromNativeSeparators(ui->comboFileMask->currentText());
        QString message;
        if (!checkFileMask(mask, &message)) {
            warning(message, QMessageBox::Ok);
            return false;
        }
        auto files = std::make_unique<FilesOutput>(mask, scopePaths(), outputCallbacks());
        filesOutput = files.get();
        output = std::move(files);
    } else {
        mode = NewWindows;
        output = std::make_unique<WindowsOutput>(mdiArea, outputCallbacks());
    }
    if (output->prepare(tables))
        return true;
    output.reset();
    filesOutput = nullptr;
    return false;
}

ParseOutput::Callbacks ParseDialog::outputCallbacks()
{
    ParseOutput::Callbacks callbacks;
    callbacks.ask
        = [this](ParseOutput::BoxKind kind, const QString &text, QMessageBox::StandardButtons buttons,
                 QMessageBox::StandardButton defaultButton) { return showBox(kind, text, buttons, defaultButton); };
    callbacks.report = [this](const QString &line) { report->text(line); };
    return callbacks;
}

QStringList ParseDialog::scopePaths() const
{
    QStringList paths;
    // A folder's files are listed when the run walks it, and its outputs are left out then.
    if (scopeBox->currentScope() == ScopeBox::FolderFiles)
        return paths;
    for (const ScopeFiles::Entry &entry : ScopeFiles::list(*scopeBox, mdiArea, modelFile).entries) {
        if (QFileInfo::exists(entry.file->path()))
            paths.append(FileWriter::diskPath(entry.file->path()));
    }
    return paths;
}

QString ParseDialog::modeLabel() const
{
    switch (mode) {
    case NewWindows:
        return tr("to new windows");
    case SavedFiles:
        return tr("to saved files");
    case Database:
        break;
    }
    return tr("to database");
}

ToolJob::Lines ParseDialog::headerLines(ScopeBox::Scope scope) const
{
    const QString label = modeLabel();
    return scopeHeader(scope,
                       {tr("Actions: Parse current selection ") + label, tr("Actions: Parse active file ") + label,
                        tr("Actions: Parse all open files ") + label, tr("Actions: Parse current model ") + label,
                        tr("Actions: Parse folder of files ") + label});
}

ScopeFiles::Request ParseDialog::scopeRequest() const
{
    // The run's own outputs and their temporary files are not inputs.
    ScopeFiles::Request request;
    request.leftOut = [this](const QString &path) { return filesOutput && filesOutput->isWriting(path); };
    return request;
}

void ParseDialog::startWalk(const ScopeFiles::List &list)
{
    Q_UNUSED(list)
    report->status(tr("Parsing..."), 0);
    errorString.clear();
    outputWriteFailed = false;
    totalRows = 0;
    // A long text is matched with the event loop running, so that Cancel stops it.
    for (ParseTable &table : tables)
        table.progress = [this]() { return pollCancel(); };
}

QString ParseDialog::skipLine(const ScopeFiles::Entry &entry) const
{
    if (entry.skip != ScopeFiles::NotText)
        return QString();
    return tr(" Parsing file: %1, skipped - not a text file.").arg(entry.file->displayPath());
}

void ParseDialog::processEntry(const ScopeFiles::Entry &entry)
{
    const QSharedPointer<DFile> &file = entry.file;
    switch (entry.kind) {
    case ScopeFiles::Selection: {
        const QTextCursor selection = editCursor(entry);
        report->cursor(file->path(), selection, tr(" Parsing selection in file: ") + file->displayPath());
        parseText(selection.selectedText().replace(QChar(0x2029), QLatin1Char('\n')),
                  tr("selection in %1").arg(file->fileInfo.fileName()));
        break;
    }
    case ScopeFiles::OpenFile:
        parseFile(file, true, file->path());
        break;
    default:
        // A model's files are read from their open documents; a folder's from disk.
        parseFile(file, entry.kind == ScopeFiles::ModelFile, file->displayPath());
        break;
    }
}

void ParseDialog::endWalk()
{
    report->status(tr("Finalizing outputs..."), 0);
    finishOutputs();
}

void ParseDialog::parseFile(const QSharedPointer<DFile> &file, bool preferDocument, const QString &shownPath)
{
    const QString path = file->path();
    const QString text = file->text(preferDocument);
    if (text.isEmpty() && !file->errorString.isEmpty()) {
        report->file(path, tr(" Parsing file: %1, skipped - %2").arg(shownPath, file->errorString));
        return;
    }
    report->file(path, tr(" Parsing file: ") + shownPath);
    parseText(text, file->fileInfo.fileName());
    // A failed output ends the run.
    if (!errorString.isEmpty())
        stopWalk();
}

void ParseDialog::parseText(const QString &text, const QString &name)
{
    for (ParseTable &table : tables)
        table.textName = name;
    totalRows += writeTables(text);
    // Each output carries its header row at most once.
    for (ParseTable &table : tables)
        table.includeHeader = false;
}

void ParseDialog::finishOutputs()
{
    const bool stopped = pollCancel();
    if (!errorString.isEmpty()) {
        // The advice fits an output that could not be written, not an expression or a database error.
        QString text = tr("There was an error parsing the data to %1:\n%2")
                           .arg(ui->tabWidget->tabText(ui->tabWidget->currentIndex()), errorString);
        if (outputWriteFailed)
            text += tr("\n\nPerhaps check for any file space issues and try again.");
        warning(text, QMessageBox::Ok);
    }
    ParseOutput::Ending ending = ParseOutput::Completed;
    if (stopped || !errorString.isEmpty()) {
        const int answer = showBox(ParseOutput::Question,
                                   tr("Do you want to keep the data parsed so far?\nClick 'No' to cleanup files or "
                                      "rollback database changes."),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        ending = answer == QMessageBox::No ? ParseOutput::Discarded : ParseOutput::Kept;
    }
    output->finish(ending);
    output.reset();
    filesOutput = nullptr;
    tables.clear();
}

QStringList ParseDialog::totalLines() const
{
    return {tr("TOTAL rows parsed = %Ln", nullptr, totalRows)};
}

void ParseDialog::finishRun()
{
    report->status(tr("Finished parsing"), 3000);
    if (ui->comboFileMask->currentText() != ui->comboFileMask->itemText(0))
        pushComboHistory(ui->comboFileMask, QVariant());
    pushComboHistory(ui->comboConnection, currentRecord());
}

// Only the keys of the tab that was used: the other tab's keep their stored values.
void ParseDialog::saveOwnSettings(DSettings &settings) const
{
    outputSetting().save(settings);
    if (mode == Database) {
        databaseSettings().save(settings);
        saveConnections(settings);
    } else {
        textSettings().save(settings);
    }
}

int ParseDialog::warning(const QString &text, QMessageBox::StandardButtons buttons)
{
    return showBox(ParseOutput::Warning, text, buttons, QMessageBox::NoButton);
}

int ParseDialog::showBox(ParseOutput::BoxKind kind, const QString &text, QMessageBox::StandardButtons buttons,
                         QMessageBox::StandardButton defaultButton)
{
    // The progress of a run never covers a box that waits for an answer.
    ToolProgressDialog *bar = progress();
    if (bar)
        bar->holdBack(true);
    int answer = QMessageBox::NoButton;
    switch (kind) {
    case ParseOutput::Warning:
        answer = QMessageBox::warning(this, windowTitle(), text, buttons, defaultButton);
        break;
    case ParseOutput::Question:
        answer = QMessageBox::question(this, windowTitle(), text, buttons, defaultButton);
        break;
    case ParseOutput::Information:
        answer = QMessageBox::information(this, windowTitle(), text, buttons, defaultButton);
        break;
    }
    if (bar)
        bar->holdBack(false);
    return answer;
}
