/*
 * Turns the parser table and the output tabs into a parse job. Checked rows go through
 * buildTables, which compiles their patterns and joins rows of one name into one table; makeJob
 * adds the output setup and hands the job askBox as its way to question the user. The tab in front
 * decides between database and text output, so starting a job, enabling controls and saving
 * settings all depend on it. The mask check serves both the live colouring of the field and the
 * start of a job.
 */
#include "parse/parsedialog.h"

#include "core/file/dfile.h"
#include "core/save/filewriter.h"
#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/returnmovesfocus.h"
#include "parse/databaseoutput.h"
#include "parse/parsejob.h"
#include "search/scopefiles.h"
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
// Must stay below group: objects at namespace scope in one file are initialized in the order of
// their definitions.
const QString recentImportKey = group + QStringLiteral("recentImportList");

// Device names, and names beginning with a blank or a dot, are refused; so are the characters that
// no file name may hold (the mask's file-name part may hold the star).
const QRegularExpression
    nameRule(QStringLiteral(R"(\A(?!(?:COM[0-9]|CON|LPT[0-9]|NUL|PRN|AUX|com[0-9]|con|lpt[0-9]|nul|prn|aux)|[\s\.]))"
                            R"([^\\\/:*\x22?<>|]{1,254}\z)"));
// Differs from nameRule only in letting the star through. Both take 1 to 254 characters, and \A
// and \z make the character class cover the whole name, a trailing line break included.
const QRegularExpression
    maskRule(QStringLiteral(R"(\A(?!(?:COM[0-9]|CON|LPT[0-9]|NUL|PRN|AUX|com[0-9]|con|lpt[0-9]|nul|prn|aux)|[\s\.]))"
                            R"([^\\\/:\x22?<>|]{1,254}\z)"));

} // namespace

ParseDialog::ParseDialog(MdiArea *area, QWidget *parent) : ToolDialog(area, group, parent), ui(new Ui::ParseDialog)
{
    // Registers the resources named parse before setupUi builds the widgets; resources linked from
    // a static library are not registered without such a call.
    Q_INIT_RESOURCE(parse);
    ui->setupUi(this);
    ReturnMovesFocus::install(this, [this](const QWidget *focus) {
        return qobject_cast<const QLineEdit *>(focus) || focus == ui->comboFileMask || focus == ui->comboConnection
            || focus == ui->sbPort;
    });
    // Kept while the field still has its usual colours: on_comboFileMask_currentTextChanged starts
    // from this palette each time, so a mask that becomes valid loses the red again.
    normalMaskPalette = ui->comboFileMask->palette();

    // Index 0 is the placeholder that stands for no parser file, which is why
    // on_comboParsers_currentIndexChanged ignores it; the files found below begin at index 1.
    ui->comboParsers->addItem(tr("< select... >"));
    const QDir parsers(QCoreApplication::applicationDirPath() + QStringLiteral("/parsers"));
    if (parsers.exists()) {
        const QFileInfoList entries
            = parsers.entryInfoList({QStringLiteral("*.csv")}, QDir::Files | QDir::Readable, QDir::Name);
        // The item shows the name without its last suffix, "a.b" for "a.b.csv", and carries the
        // absolute path that the import reads.
        for (const QFileInfo &entry : entries)
            ui->comboParsers->addItem(entry.completeBaseName(), entry.absoluteFilePath());
    }
    // Once the table is changed by other means than the parser combo, it no longer stands for the
    // chosen file, so the combo goes back to its placeholder.
    connect(ui->tableParse, &TableWidget::tableChanged, this, [this]() {
        if (!loadingParser)
            ui->comboParsers->setCurrentIndex(0);
    });

    // buildTables relies on this column order: 1 is the name, and 2 and every column after it hold
    // patterns. The description in column 0 is not used for parsing.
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
    properties.walkStatus = tr("Parsing...");
    properties.finishStatus = tr("Finished parsing");
    properties.outputs = ToolReport::TextLines | ToolReport::FileLines | ToolReport::FilePositionLines
        | ToolReport::CursorLines | ToolReport::StatusMessages;
    setupFrame(ScopeBox::AllScopes, ui->scopeBox);
    // The scope box alone gives too small a size for the parser table and the output tab.
    resize(sizeHint().expandedTo(QSize(560, 600)));
}

ParseDialog::~ParseDialog()
{
    delete ui;
}

// Table names are tested without the star because they take its place in the mask. Only a bare
// name may be passed, since both rules refuse slashes.
bool ParseDialog::isLegalFileName(const QString &name, bool starAllowed)
{
    return (starAllowed ? maskRule : nameRule).match(name).hasMatch();
}

// Text is added to the message, never put in its place: the live check passes its help text and
// shows both as a tooltip, while makeJob passes an empty string and shows the result only on
// failure.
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
    // maskRule accepts any number of stars, so they are counted here. Without a star every table
    // would be given the same file.
    if (name.count(QLatin1Char('*')) != 1) {
        *message += tr("ERROR: Specified file name mask should contain one star '*' character:\n'%1'").arg(name);
        return false;
    }
    *message
        += tr("Current Folder: '%1'\nFile Mask:'%2'").arg(QDir::toNativeSeparators(QDir(folder).absolutePath()), name);
    return true;
}

// The data go to item 0 because the entry is expected there after moveToTop. An invalid QVariant
// leaves the item's data alone, which is how the mask history is pushed.
void ParseDialog::pushComboHistory(QComboBox *combo, const QVariant &data)
{
    ScopeBox::moveToTop(combo);
    if (data.isValid())
        combo->setItemData(0, data);
}

// Only the controls of the tab in front are set; on_tabWidget_currentChanged calls this again when
// the other tab comes forward.
void ParseDialog::updateUi()
{
    if (ui->tabWidget->currentWidget() == ui->tabText) {
        ui->frameFileMask->setEnabled(ui->rbSaveFiles->isChecked());
        return;
    }
    const bool sqlite = ui->comboDbDrivers->currentText() == QLatin1String("SQLite");
    // The labels go with their fields, so that a disabled one claims no letter: "&Path:" takes the
    // letter of "&Pwd:".
    for (QWidget *field : {static_cast<QWidget *>(ui->leUser), static_cast<QWidget *>(ui->lePwd),
                           static_cast<QWidget *>(ui->leHost), static_cast<QWidget *>(ui->sbPort),
                           static_cast<QWidget *>(ui->labelUser), static_cast<QWidget *>(ui->labelPwd),
                           static_cast<QWidget *>(ui->labelHost), static_cast<QWidget *>(ui->labelPort)})
        field->setEnabled(!sqlite);
    // For SQLite the database is a file, so the field is labelled as a path and gets a browse
    // button; for other drivers it holds a name.
    ui->pbBrowseDb->setVisible(sqlite);
    ui->labelDbName->setText(sqlite ? tr("&Path:") : tr("&Name:"));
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
    // The new text also runs the mask check through the combo's signal, so colour and tooltip
    // follow the chosen folder.
    ui->comboFileMask->setEditText(QDir::toNativeSeparators(QDir(folder).filePath(name)));
}

void ParseDialog::on_comboParsers_currentIndexChanged(int index)
{
    // Besides the placeholder this covers -1, which a combo box reports when nothing is selected.
    if (index <= 0)
        return;
    // Set around the import because filling the table raises tableChanged too; without the flag
    // that handler would reset the combo to the placeholder just after a file was chosen.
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
    // The limit is set before loadConnections fills the combo, because a combo box takes no
    // entries beyond its maximum.
    ui->comboConnection->setMaxCount(SettingsTable::historyLimit());
    ToolDialog::loadOwnSettings(settings);
    loadConnections(settings);
    // Called directly because loading may leave the text as it was, for instance empty, and then
    // no signal sets the tooltip and the colour.
    on_comboFileMask_currentTextChanged(ui->comboFileMask->currentText());
    updateUi();
}

// Joins the three parts into one list; saveOwnSettings takes the parts singly instead, so that it
// can leave out those of the unused tab.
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
            [this]() { return outputMode() == ParseJob::Database; }};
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

// A null pointer means that no run starts. The parser table is checked first, then the mask if
// files are to be saved, and only then is the ParseJob built, which is dropped again if it reports
// that it is not prepared.
std::unique_ptr<ToolJob> ParseDialog::makeJob()
{
    report->status(tr("Initializing parsers..."), 3000);
    QList<ParseTable> tables;
    if (!buildTables(&tables))
        return nullptr;
    report->status(tr("Initializing output..."), 3000);
    ParseJob::Setup setup;
    setup.mode = outputMode();
    if (setup.mode == ParseJob::SavedFiles) {
        setup.mask = QDir::fromNativeSeparators(ui->comboFileMask->currentText());
        QString message;
        if (!checkFileMask(setup.mask, &message)) {
            warning(message);
            return nullptr;
        }
        // Lets FilesOutput::prepare refuse an output path that is also one of the files to be
        // parsed.
        setup.inputs = scopePaths();
    }
    setup.area = mdiArea;
    setup.connection = databaseConnection();
    setup.databaseOptions = databaseOptions();
    setup.outputName = ui->tabWidget->tabText(ui->tabWidget->currentIndex());
    // The callback captures this dialog, so the dialog must live as long as anything that may
    // still ask through it.
    setup.ask = [this](const ParseQuestion &question) { return askBox(question); };

    ToolJob::Plan plan;
    const QString label = modeLabel(setup.mode);
    plan.header
        = scopeHeader(scopeBox->currentScope(),
                      {tr("Actions: Parse current selection ") + label, tr("Actions: Parse active file ") + label,
                       tr("Actions: Parse all open files ") + label, tr("Actions: Parse current model ") + label,
                       tr("Actions: Parse folder of files ") + label});
    // The walk moves through the tables of each entry.
    plan.progressSteps = tables.size();
    auto job = std::make_unique<ParseJob>(*report, plan, tables, setup);
    if (!job->isPrepared())
        return nullptr;
    return job;
}

ParseJob::OutputMode ParseDialog::outputMode() const
{
    if (ui->tabWidget->currentWidget() != ui->tabText)
        return ParseJob::Database;
    return ui->rbSaveFiles->isChecked() ? ParseJob::SavedFiles : ParseJob::NewWindows;
}

// Each checked row adds one chain of patterns to the table of its name: rows named "Orders",
// "Items", "Orders" give two tables, the first with two chains. The caller's list is assigned only
// after the last check, so a refusal leaves it untouched.
bool ParseDialog::buildTables(QList<ParseTable> *built)
{
    QList<ParseTable> tables;
    const bool toDatabase = ui->tabWidget->currentWidget() == ui->tabDatabase;
    QList<int> firstRows;
    const QList<int> rows = ui->tableParse->checkedRows();
    if (rows.isEmpty()) {
        warning(tr("No selected rows in table!"));
        return false;
    }
    for (const int row : rows) {
        QList<QRegularExpression> chain;
        for (int column = 2; column < parserModel->columnCount(); ++column) {
            const QString pattern = parserModel->index(row, column).data(Qt::DisplayRole).toString();
            // The first empty cell ends the chain, so with the cells "a", "", "b" only "a" is
            // used.
            if (pattern.isEmpty())
                break;
            // With this option ^ and $ match at the start and end of every line, not just of the
            // whole text.
            const QRegularExpression expression(pattern, QRegularExpression::MultilineOption);
            if (!expression.isValid()) {
                warning(tr("Syntax error in regular expression at row %1, pattern %2, position %3:\n\n'%4'")
                            .arg(row + 1)
                            .arg(column)
                            .arg(expression.patternErrorOffset())
                            .arg(expression.errorString()));
                return false;
            }
            chain.append(expression);
        }
        const QString name = parserModel->index(row, 1).data(Qt::DisplayRole).toString();
        if (!isLegalFileName(name, false)) {
            warning(tr("Name in row %1 is an illegal file name").arg(row + 1));
            return false;
        }
        // The driver's quoting and the record lookup do not protect every character.
        if (toDatabase && !isDatabaseTableName(name)) {
            warning(tr("Name in row %1 cannot be a database table name: use letters, digits, blanks, '_' and '-' "
                       "only")
                        .arg(row + 1));
            return false;
        }
        // The comparison respects case, so "Orders" and "orders" become two tables.
        auto table
            = std::find_if(tables.begin(), tables.end(), [&name](const ParseTable &t) { return t.name == name; });
        if (table == tables.end()) {
            ParseTable added;
            added.name = name;
            added.includeHeader = ui->cbIncludeHeader->isChecked();
            added.delimiter = ui->comboDelimiter->currentIndex() == 0 ? QLatin1Char(',') : QLatin1Char('\t');
            added.escapeMode = escapeMode();
            tables.append(added);
            // Runs parallel to tables: the entry at a table's index is the row that created it,
            // needed for the message about differing columns.
            firstRows.append(row);
            // Appending may move the list's elements and invalidate iterators, so the position is
            // taken anew.
            table = tables.end() - 1;
        }
        table->readPatternFields(chain);
        // One prepared insert serves every chain of a table: their columns must be the same.
        QStringList columns;
        for (const ParsePattern &pattern : qAsConst(table->chains.last()))
            columns += pattern.columnNames;
        // Order counts as well as names: if one row gives (id, name) and a later row of the same
        // table gives (name, id), the run is refused. Text output has no such condition.
        if (toDatabase && columns != table->columnNames()) {
            const int firstRow = firstRows.at(int(table - tables.begin()));
            warning(tr("Row %1 gives the columns (%2), but table '%3' has the columns (%4) of row %5.")
                        .arg(row + 1)
                        .arg(columns.join(QStringLiteral(", ")), name, table->columnNames().join(QStringLiteral(", ")))
                        .arg(firstRow + 1));
            return false;
        }
    }
    if (toDatabase && !databaseOutput()->checkIdentifierLengths(tables))
        return false;
    *built = tables;
    return true;
}

// The combo's index is itself the mode, so the order of its entries carries meaning. buildTables
// stores it in each table, for text output as well.
int ParseDialog::escapeMode() const
{
    return ui->comboDbEscape->currentIndex();
}

QStringList ParseDialog::scopePaths() const
{
    QStringList paths;
    // A folder's files are listed when the run walks it, and its outputs are left out then.
    if (scopeBox->currentScope() == ScopeBox::FolderFiles)
        return paths;
    for (const ScopeFiles::Entry &entry : ScopeFiles::list(*scopeBox, mdiArea, modelFile).entries) {
        // A document that has no file on disk cannot be overwritten by an output, so it is left
        // out. The others are listed as disk paths, the form in which FilesOutput::prepare
        // compares.
        if (QFileInfo::exists(entry.file->path()))
            paths.append(FileWriter::diskPath(entry.file->path()));
    }
    return paths;
}

QString ParseDialog::modeLabel(ParseJob::OutputMode mode)
{
    switch (mode) {
    case ParseJob::NewWindows:
        return tr("to new windows");
    case ParseJob::SavedFiles:
        return tr("to saved files");
    case ParseJob::Database:
        // Database takes its text from the return after the switch, so every path returns a value;
        // with no default case, a compiler can still warn about a mode that is not handled.
        break;
    }
    return tr("to database");
}

// The histories' current texts move to their tops first. Only the keys of the tab that was used
// are saved: the other tab's keep their stored values.
void ParseDialog::saveOwnSettings(DSettings &settings)
{
    // A mask that is already the first entry needs no move.
    if (ui->comboFileMask->currentText() != ui->comboFileMask->itemText(0))
        pushComboHistory(ui->comboFileMask, QVariant());
    // Pushed even if its text is on top already, so that item 0 receives the current record. The
    // record is read before the entry moves, as arguments are evaluated before the call.
    pushComboHistory(ui->comboConnection, currentRecord());
    outputSetting().save(settings);
    if (outputMode() == ParseJob::Database) {
        databaseSettings().save(settings);
        saveConnections(settings);
    } else {
        textSettings().save(settings);
    }
}

void ParseDialog::warning(const QString &text)
{
    askBox(ParseQuestion(ParseQuestion::Warning, text, ParseQuestion::Ok));
}

namespace {

// The answers of a question as the buttons of its box.
const QPair<ParseQuestion::Answer, QMessageBox::StandardButton> answerButtons[]
    = {{ParseQuestion::Ok, QMessageBox::Ok},
       {ParseQuestion::Yes, QMessageBox::Yes},
       {ParseQuestion::YesToAll, QMessageBox::YesToAll},
       {ParseQuestion::No, QMessageBox::No},
       {ParseQuestion::NoToAll, QMessageBox::NoToAll},
       {ParseQuestion::Retry, QMessageBox::Retry},
       {ParseQuestion::Ignore, QMessageBox::Ignore},
       {ParseQuestion::Abort, QMessageBox::Abort},
       {ParseQuestion::Cancel, QMessageBox::Cancel}};

// An answer without an entry gives NoButton, and QMessageBox then picks a default button by
// itself.
QMessageBox::StandardButton buttonOf(ParseQuestion::Answer answer)
{
    for (const auto &pair : answerButtons) {
        if (pair.first == answer)
            return pair.second;
    }
    return QMessageBox::NoButton;
}

} // namespace

// Translates in both directions through answerButtons, so a new kind of answer needs an entry
// there to get a button and to be returned. The call blocks until the box is closed.
ParseQuestion::Answer ParseDialog::askBox(const ParseQuestion &question)
{
    QMessageBox::StandardButtons buttons;
    for (const auto &pair : answerButtons) {
        // The answers are bit flags: Retry | Abort puts exactly those two buttons into the box.
        if (question.answers & pair.first)
            buttons |= pair.second;
    }
    const QMessageBox::StandardButton byDefault = buttonOf(question.byDefault);
    QMessageBox::StandardButton chosen = QMessageBox::NoButton;
    switch (question.kind) {
    case ParseQuestion::Warning:
        chosen = QMessageBox::warning(this, windowTitle(), question.text, buttons, byDefault);
        break;
    case ParseQuestion::Question:
        chosen = QMessageBox::question(this, windowTitle(), question.text, buttons, byDefault);
        break;
    case ParseQuestion::Information:
        chosen = QMessageBox::information(this, windowTitle(), question.text, buttons, byDefault);
        break;
    }
    for (const auto &pair : answerButtons) {
        if (pair.second == chosen)
            return pair.first;
    }
    // Reached when the chosen button has no entry in the table, such as the initial NoButton if no
    // case of the switch applied.
    return ParseQuestion::NoAnswer;
}
