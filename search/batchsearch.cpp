/*
 * Runs a table of find and replace pairs over a chosen scope of files. The dialog fills the
 * table's choices from the settings, and the button clicked decides between finding and replacing.
 * makeJob then passes the options to the shared search engine, validates the rows with it, asks
 * for the confirmations the scope needs and packs texts, scope and progress plan into a job. The
 * order matters, since the validation reads the options back from the engine. The report of the
 * run travels through the engine's output signals instead of a view in this dialog.
 */
#include "search/batchsearch.h"

#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "core/text/ddocument.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "parse/tablewidget.h"
#include "search/batchsearchjob.h"
#include "search/comboitemdelegate.h"
#include "search/runquestions.h"
#include "search/scopefiles.h"
#include "search/search.h"
#include "search/widgetbinding.h"
#include "ui_batchsearch.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScriptEngine>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// The first script part of the text ("~" to "~", "\~" escaped) that does not parse, with its error;
// capture references stand in as a plain name, as they do when the script runs.
bool scriptParses(const QString &text, QString *error)
{
    // The reference pattern covers one or two digits and names in braces. The text "~\1 + 2~" is
    // thus checked as "__capture + 2", since the bare backslash form would not parse as script.
    static const QRegularExpression part(QStringLiteral("(?<!\\\\)~([^~]*)~"));
    static const QRegularExpression reference(QStringLiteral("\\\\(\\{[^}]*\\}|[0-9]{1,2})"));
    for (QRegularExpressionMatchIterator it = part.globalMatch(text); it.hasNext();) {
        QString script = it.next().captured(1);
        script.replace(reference, QStringLiteral("__capture"));
        const QScriptSyntaxCheckResult check = QScriptEngine::checkSyntax(script);
        if (check.state() == QScriptSyntaxCheckResult::Valid)
            continue;
        *error = check.errorMessage();
        // A script that merely stops too early can come without a message, so the text is then
        // made here from the script itself.
        if (error->isEmpty())
            *error = QCoreApplication::translate("BatchSearch", "the script '%1' is incomplete").arg(script);
        return false;
    }
    return true;
}

} // namespace

BatchSearch::BatchSearch(MdiArea *mdiArea, Search *search, QWidget *parent)
    : ToolDialog(mdiArea, SettingsTable::groupPrefix(SettingsTable::Group::BatchSearch), parent),
      ui(new Ui::BatchSearch),
      search(search)
{
    Q_INIT_RESOURCE(search);
    ui->setupUi(this);
    // Every report line goes out through the engine, to "Search Results".
    properties.outputs = ToolReport::TextLines | ToolReport::FileLines;
    properties.reportsToSearchResults = true;
    connect(report, &ToolReport::textWritten, search, &Search::outputText);
    connect(report, &ToolReport::fileWritten, search, &Search::outputFile);

    findAllButton = ui->buttonBox->addButton(tr("&Find All"), QDialogButtonBox::AcceptRole);
    findAllButton->setObjectName(QStringLiteral("pbFindAll"));
    replaceAllButton = ui->buttonBox->addButton(tr("&Replace All"), QDialogButtonBox::AcceptRole);
    replaceAllButton->setObjectName(QStringLiteral("pbReplaceAll"));
    // The box reports the click before it accepts the dialog.
    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, [this](QAbstractButton *button) {
        // Other buttons of the box leave the mode as it was. makeJob reads it when the dialog is
        // accepted, so it must be set by then.
        if (button == findAllButton || button == replaceAllButton)
            replaceMode = button == replaceAllButton;
    });

    // Column 0 holds the find text and column 1 its replacement; findText, replaceText, the
    // delegates and the import key column all count on these positions.
    expressions = new QStandardItemModel(0, 2, this);
    expressions->setHorizontalHeaderLabels({tr("Find what:"), tr("Replace with:")});
    ui->tableBatch->setModel(expressions);
    QHeaderView *header = ui->tableBatch->tableView()->horizontalHeader();
    header->setDefaultSectionSize(180);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // AddColumns is left out, so an imported record never widens the table: of the fields a, b, c
    // only a and b are taken.
    ui->tableBatch->setModes(TableWidget::AddRemoveRows | TableWidget::InsertRows | TableWidget::DuplicateRow
                             | TableWidget::MoveRows | TableWidget::ClearRows | TableWidget::ImportExport);
    ui->tableBatch->setImportHistorySetting(
        SettingsTable::groupKey(SettingsTable::Group::BatchSearch, QStringLiteral("recentImportList")));
    // Drops imported records with an empty find text, which validateExpressions would refuse
    // later.
    ui->tableBatch->setImportKeyColumn(0);

    findDelegate = new ComboItemDelegate(this);
    replaceDelegate = new ComboItemDelegate(this);
    ui->tableBatch->tableView()->setItemDelegateForColumn(0, findDelegate);
    ui->tableBatch->tableView()->setItemDelegateForColumn(1, replaceDelegate);

    properties.progressLabel = tr("Batch searching...");
    properties.refusesMissingFolder = true;
    // The progress dialog shows after 4 s of a run.
    properties.progressDelay = 4000;
    properties.cancelLine.clear();
    properties.closingRowLength = 0;
    // No output of the dialog's own: its report goes to "Search Results" through the engine.
    properties.shownOutputs = ToolReport::Kinds();
    setupFrame(ScopeBox::AllScopes, nullptr);
    scopeBox->setModelFilesInFilesVisible(true);
    scopeBox->setScopesEnabled(ScopeBox::AllScopes, false);
    scopeBox->setScopesEnabled(ScopeBox::FolderFiles, true);
    // The folder, checked as the only scope enabled so far, is no choice of the user's: the first
    // use starts on the first scope that the open files and the model allow.
    scopeBox->setCurrentScope(ScopeBox::None);
}

BatchSearch::~BatchSearch()
{
    delete ui;
}

// Sets the buttons and the offered texts anew from the given settings, so changes made by the find
// and replace dialog show up here.
void BatchSearch::loadOwnSettings(const DSettings &settings)
{
    const bool usable = canRun();
    findAllButton->setEnabled(usable);
    replaceAllButton->setEnabled(usable);
    // The find and replace dialog's favourites above its history.
    const auto offered = [&settings](const QString &kind) {
        // The favourites a, b and the history c give the list a, b, _, c. The "_" entry is there
        // even when both lists are empty.
        QStringList items
            = settings.value(SettingsTable::groupKey(SettingsTable::Group::SearchFavorites, kind)).toStringList();
        items << QStringLiteral("_");
        items << settings.value(SettingsTable::groupKey(SettingsTable::Group::SearchHistory, kind)).toStringList();
        return items;
    };
    findDelegate->setItems(offered(QStringLiteral("find")));
    replaceDelegate->setItems(offered(QStringLiteral("replace")));
    ToolDialog::loadOwnSettings(settings);
}

SettingBindings BatchSearch::ownSettings() const
{
    return {WidgetBinding::checked(ui->cbMatchCase, ownKey("optMatchCase")),
            WidgetBinding::checked(ui->cbMatchWholeWords, ownKey("optMatchWholeWords")),
            WidgetBinding::checked(ui->cbIgnoreComments, ownKey("optIgnoreComments")),
            WidgetBinding::checked(ui->cbRegularExpression, ownKey("optRegularExpression"))};
}

// Returns null when the run must not start. Rows that fail the validation have already been
// reported by then, and the settings are not saved on that path, unlike after a refused scope.
std::unique_ptr<ToolJob> BatchSearch::makeJob()
{
    int options = 0;
    if (ui->cbMatchCase->isChecked())
        options |= Search::MatchCase;
    if (ui->cbMatchWholeWords->isChecked())
        options |= Search::MatchWholeWords;
    if (ui->cbIgnoreComments->isChecked())
        options |= Search::IgnoreComments;
    if (ui->cbRegularExpression->isChecked())
        options |= Search::RegularExpression;
    if (replaceMode)
        options |= Search::Replace;
    // Has to precede the validation, which asks the engine whether regular expressions are on and
    // lets it build each expression.
    search->setOptions(options);
    if (!validateExpressions())
        return nullptr;
    if (!confirmScope()) {
        // A missing folder or a confirmation answered Cancel keeps the dialog open, the settings saved.
        saveRunSettings();
        return nullptr;
    }

    const ScopeBox::Scope scope = scopeBox->currentScope();
    ToolJob::Plan plan;
    // Without a window or a model those scopes have no header.
    MdiSubWindow *window = mdiArea ? mdiArea->currentSubWindow() : nullptr;
    // One text per scope, in a fixed order, of which textFor picks the one that fits. The folder
    // line fills its three places in a single call, so a folder name containing "%2" is not
    // replaced a second time.
    const QString line = ScopeBox::textFor(
        scope,
        {window ? tr("START: batch search in current selection") : QString(),
         window ? tr("START: batch search in active file [%1]").arg(window->file()->fileInfo.fileName()) : QString(),
         tr("START: batch search in all open files [%1 files]").arg(ScopeFiles::openWindows(mdiArea).size()),
         modelFile ? tr("START: batch search in active model [%1]").arg(modelFile->fileInfo.fileName()) : QString(),
         tr("START: batch search in folder: %1\n file filters: %2;  search subfolders: %3")
             .arg(QDir::toNativeSeparators(QDir::cleanPath(scopeBox->folder())), scopeBox->fileFilter(),
                  scopeBox->includeSubfolders() ? tr("yes") : tr("no"))});
    // A scope without text leaves the header as it is instead of adding an empty line to the
    // report.
    if (!line.isEmpty())
        plan.header = {line};
    plan.request = scopeRequest();
    // Every open file and every file of the model still gets its line, and after a cancel a cancel
    // line and a total of 0. A folder's files are not counted: a busy indicator.
    plan.stopsOnCancel = scope != ScopeBox::AllFiles && scope != ScopeBox::ModelFiles;
    // Outside a folder the progress counts table rows and not files: 12 expressions make 12 steps.
    plan.progressSteps = scope == ScopeBox::FolderFiles ? ToolRun::Busy : expressions->rowCount();

    BatchSearchJob::Setup setup;
    setup.search = search;
    setup.area = mdiArea;
    // The job gets the texts and not the table model, so it does not have to read the table while
    // it runs.
    for (int row = 0; row < expressions->rowCount(); ++row)
        setup.rows.append({findText(row), replaceText(row)});
    setup.replace = replaceMode;
    setup.inFiles = scopeBox->inFiles();
    setup.scope = scope;
    setup.hasModel = modelFile;
    return std::make_unique<BatchSearchJob>(*report, plan, setup);
}

// Asks only where a replacement changes files in a folder or, in files, those of a model; other
// scopes go ahead at once. The folder must exist for finding too, and that is tested first, so no
// confirmation is asked for a missing one.
bool BatchSearch::confirmScope()
{
    const ScopeBox::Scope scope = scopeBox->currentScope();
    if (scope == ScopeBox::ModelFiles && replaceMode && scopeBox->inFiles())
        return RunQuestions::confirmInFilesReplace(
            this, ScopeFiles::list(*scopeBox, mdiArea, modelFile, scopeRequest()).entries);
    if (scope == ScopeBox::FolderFiles)
        return RunQuestions::folderExists(this, scopeBox->folder())
            && (!replaceMode || RunQuestions::confirmFolderReplace(this));
    return true;
}

// Serves both the confirmation and the job's plan, so the list the user agrees to is made by the
// same rules as the one that is processed.
ScopeFiles::Request BatchSearch::scopeRequest() const
{
    ScopeFiles::Request request;
    request.model = ScopeFiles::EachFileOnce;
    request.access = replaceMode ? ScopeFiles::Writing : ScopeFiles::Reading;
    // The per-file step tells the files that are not text, in its own words.
    request.textOnly = false;
    return request;
}

// A cell that was never filled has no item and reads as empty text.
QString BatchSearch::findText(int row) const
{
    const QStandardItem *item = expressions->item(row, 0);
    return item ? item->text() : QString();
}

QString BatchSearch::replaceText(int row) const
{
    const QStandardItem *item = expressions->item(row, 1);
    return item ? item->text() : QString();
}

// Its constant false lets a check report and fail in one statement. The row counts from 0, while
// the messages show it from 1; -1 stands for a problem of the whole table and selects nothing.
bool BatchSearch::refuse(const QString &text, int row)
{
    if (row >= 0)
        ui->tableBatch->tableView()->selectRow(row);
    QMessageBox::warning(this, windowTitle(), text);
    return false;
}

// Stops at the first bad row and selects it. An empty replacement is accepted, an empty find text
// is not, whatever the options.
bool BatchSearch::validateExpressions()
{
    const int rows = expressions->rowCount();
    if (rows == 0)
        return refuse(tr("No search expressions in table!"), -1);
    const bool regular = search->options() & Search::RegularExpression;
    for (int row = 0; row < rows; ++row) {
        const QString find = findText(row);
        if (find.isEmpty())
            return refuse(tr("'Find what:' entry in row %1 is empty!").arg(row + 1), row);
        // Patterns and scripts are examined only in regular expression mode; otherwise a find text
        // that is not empty is enough.
        if (!regular)
            continue;
        // The engine builds the expression itself, so the check applies to what it would use and
        // not to the raw text. As a side effect the engine keeps the find text of the last row
        // checked.
        search->setFindText(find);
        const DRegularExpression expression = search->expression();
        if (!expression.isValid()) {
            return refuse(tr("'Find what:' regular expression in row %1 is invalid!\n\nError: %2\nPosition: %3")
                              .arg(row + 1)
                              .arg(expression.errorString())
                              .arg(expression.patternErrorOffset()),
                          row);
        }
        QString error;
        if (!scriptParses(find, &error))
            return refuse(tr("'Find what:' script in row %1 does not parse!\n\nError: %2").arg(row + 1).arg(error),
                          row);
        if (!scriptParses(replaceText(row), &error))
            return refuse(tr("'Replace with:' script in row %1 does not parse!\n\nError: %2").arg(row + 1).arg(error),
                          row);
    }
    return true;
}
