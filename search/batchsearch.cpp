#include "search/batchsearch.h"

#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "core/text/ddocument.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "parse/tablewidget.h"
#include "search/comboitemdelegate.h"
#include "search/infilesreplace.h"
#include "search/runquestions.h"
#include "search/scopefiles.h"
#include "search/search.h"
#include "search/toolprogressdialog.h"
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
    static const QRegularExpression part(QStringLiteral("(?<!\\\\)~([^~]*)~"));
    static const QRegularExpression reference(QStringLiteral("\\\\(\\{[^}]*\\}|[0-9]{1,2})"));
    for (QRegularExpressionMatchIterator it = part.globalMatch(text); it.hasNext();) {
        QString script = it.next().captured(1);
        script.replace(reference, QStringLiteral("__capture"));
        const QScriptSyntaxCheckResult check = QScriptEngine::checkSyntax(script);
        if (check.state() == QScriptSyntaxCheckResult::Valid)
            continue;
        *error = check.errorMessage();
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
    connect(report, &ToolReport::textWritten, search, &Search::outputText);
    connect(report, &ToolReport::fileWritten, search, &Search::outputFile);

    findAllButton = ui->buttonBox->addButton(tr("&Find All"), QDialogButtonBox::AcceptRole);
    findAllButton->setObjectName(QStringLiteral("pbFindAll"));
    replaceAllButton = ui->buttonBox->addButton(tr("&Replace All"), QDialogButtonBox::AcceptRole);
    replaceAllButton->setObjectName(QStringLiteral("pbReplaceAll"));
    // The box reports the click before it accepts the dialog.
    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, [this](QAbstractButton *button) {
        if (button == findAllButton || button == replaceAllButton)
            replaceMode = button == replaceAllButton;
    });

    expressions = new QStandardItemModel(0, 2, this);
    expressions->setHorizontalHeaderLabels({tr("Find what:"), tr("Replace with:")});
    ui->tableBatch->setModel(expressions);
    QHeaderView *header = ui->tableBatch->tableView()->horizontalHeader();
    header->setDefaultSectionSize(180);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui->tableBatch->setModes(TableWidget::AddRemoveRows | TableWidget::InsertRows | TableWidget::DuplicateRow
                             | TableWidget::MoveRows | TableWidget::ClearRows | TableWidget::ImportExport);
    ui->tableBatch->setImportHistorySetting(
        SettingsTable::groupKey(SettingsTable::Group::BatchSearch, QStringLiteral("recentImportList")));
    ui->tableBatch->setImportKeyColumn(0);

    findDelegate = new ComboItemDelegate(this);
    replaceDelegate = new ComboItemDelegate(this);
    ui->tableBatch->tableView()->setItemDelegateForColumn(0, findDelegate);
    ui->tableBatch->tableView()->setItemDelegateForColumn(1, replaceDelegate);

    properties.progressLabel = tr("Batch searching...");
    properties.cancelLine.clear();
    properties.closingRowLength = 0;
    setupFrame(ScopeBox::Scopes(31), nullptr);
    scopeBox->setModelFilesInFilesVisible(true);
    scopeBox->setScopesEnabled(ScopeBox::Scopes(31), false);
    scopeBox->setScopesEnabled(ScopeBox::FolderFiles, true);
    // The folder, checked as the only scope enabled so far, is no choice of the user's: the first
    // use starts on the first scope that the open files and the model allow.
    scopeBox->setCurrentScope(ScopeBox::None);
}

BatchSearch::~BatchSearch()
{
    delete ui;
}

void BatchSearch::loadOwnSettings(const DSettings &settings)
{
    const bool usable = canRun();
    findAllButton->setEnabled(usable);
    replaceAllButton->setEnabled(usable);
    // The find and replace dialog's favourites above its history.
    const auto offered = [&settings](const QString &kind) {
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

bool BatchSearch::acceptRun()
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
    search->setOptions(options);
    if (!validateExpressions())
        return false;
    word = replaceMode ? tr("replaced") : tr("found");
    verb = replaceMode ? QStringLiteral("Replaced") : QStringLiteral("Found");
    // Every open file still gets its line, and after a cancel a cancel line and a total of 0. A
    // folder's files are not counted: a busy indicator.
    const ScopeBox::Scope scope = scopeBox->currentScope();
    properties.stopsOnCancel = scope != ScopeBox::AllFiles;
    properties.progressSteps = scope == ScopeBox::FolderFiles ? ToolRun::Busy : expressions->rowCount();
    if (confirmScope())
        return true;
    // A missing folder or a confirmation answered Cancel keeps the dialog open, the settings saved.
    saveRunSettings();
    return false;
}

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

ToolJob::Lines BatchSearch::headerLines(ScopeBox::Scope scope) const
{
    // Without a window or a model those scopes have no header.
    MdiSubWindow *window = mdiArea ? mdiArea->currentSubWindow() : nullptr;
    const QString line = ScopeBox::textFor(
        scope,
        {window ? tr("START: batch search in current selection") : QString(),
         window ? tr("START: batch search in active file [%1]").arg(window->file()->fileInfo.fileName()) : QString(),
         tr("START: batch search in all open files [%1 files]").arg(ScopeFiles::openWindows(mdiArea).size()),
         modelFile ? tr("START: batch search in active model [%1]").arg(modelFile->fileInfo.fileName()) : QString(),
         tr("START: batch search in folder: %1\n file filters: %2;  search subfolders: %3")
             .arg(QDir::toNativeSeparators(QDir::cleanPath(scopeBox->folder())), scopeBox->fileFilter(),
                  scopeBox->includeSubfolders() ? tr("yes") : tr("no"))});
    return line.isEmpty() ? Lines() : Lines {line};
}

ScopeFiles::Request BatchSearch::scopeRequest() const
{
    ScopeFiles::Request request;
    request.model = ScopeFiles::EachFileOnce;
    request.access = replaceMode ? ScopeFiles::Writing : ScopeFiles::Reading;
    // The per-file step tells the files that are not text, in its own words.
    request.textOnly = false;
    return request;
}

QString BatchSearch::skipLine(const ScopeFiles::Entry &entry) const
{
    if (entry.skip != ScopeFiles::OutsideFolder)
        return QString();
    return tr(" batch searching file: '%1'").arg(entry.name) + tr(", skipped - outside the folder");
}

void BatchSearch::startWalk(const ScopeFiles::List &list)
{
    runScope = list.scope;
    runTotal = 0;
    progress()->setMinimumDuration(progressDelay);
    if (list.scope == ScopeBox::CurrentSelection && !list.entries.isEmpty()) {
        const Editor *editor = list.entries.first().window->editor;
        const bool block = editor->blockMode && editor->editCursor().hasSelection();
        search->setOptions(search->options() | (block ? Search::BlockSelection : Search::StreamSelection));
    }
}

void BatchSearch::processEntry(const ScopeFiles::Entry &entry)
{
    switch (entry.kind) {
    case ScopeFiles::Selection:
    case ScopeFiles::OpenFile:
        fileLine(entry.file, entry.name);
        runTotal += searchEditor(progress(), entry.window->editor);
        break;
    case ScopeFiles::ModelFile:
        runModelFile(entry);
        break;
    default:
        runFolderFile(entry);
        break;
    }
}

QStringList BatchSearch::totalLines() const
{
    // The selection and active-file runs, and a model run without a model, end without one.
    const bool total = runScope == ScopeBox::AllFiles || runScope == ScopeBox::FolderFiles
        || (runScope == ScopeBox::ModelFiles && modelFile);
    if (!total)
        return {};
    return {tr("TOTAL %1 = %L2").arg(verb).arg(runTotal)};
}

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

bool BatchSearch::refuse(const QString &text, int row)
{
    if (row >= 0)
        ui->tableBatch->tableView()->selectRow(row);
    QMessageBox::warning(this, windowTitle(), text);
    return false;
}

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
        if (!regular)
            continue;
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

bool BatchSearch::nextRow(ToolProgressDialog *progress)
{
    progress->setValue(progress->value() + 1);
    return pollCancel();
}

void BatchSearch::setRow(int row)
{
    search->setFindText(findText(row));
    if (replaceMode)
        search->setReplaceText(replaceText(row));
}

void BatchSearch::rowLine(int row, int count)
{
    report->text(tr("  exp. #%1 %3 %L2 occurrences").arg(row + 1).arg(count).arg(word));
    if (replaceMode && search->failedReplacements())
        report->text(
            tr("   ERROR: replacement script failed in row %1 - %2").arg(row + 1).arg(search->replacementError()));
    if (search->limitReached())
        report->text(QStringLiteral("   ") + search->limitReport());
}

void BatchSearch::fileLine(const QSharedPointer<DFile> &file, const QString &name, const QString &tail)
{
    report->file(file->path(), tr(" batch searching file: '%1'").arg(name) + tail);
}

int BatchSearch::runRows(ToolProgressDialog *progress, const std::function<int()> &runRow)
{
    int total = 0;
    for (int row = 0; row < expressions->rowCount(); ++row) {
        if (nextRow(progress)) {
            report->text(tr("  *** CANCELED BY USER ***"));
            break;
        }
        setRow(row);
        const int count = runRow();
        rowLine(row, count);
        total += count;
    }
    report->text(tr("  file %1 %L2 total").arg(word).arg(total));
    return total;
}

int BatchSearch::searchEditor(ToolProgressDialog *progress, Editor *editor)
{
    return runRows(progress, [this, editor]() { return search->searchAllInEditor(editor, true, false); });
}

bool BatchSearch::fileMatches(const QSharedPointer<DFile> &file)
{
    for (int row = 0; row < expressions->rowCount(); ++row) {
        search->setFindText(findText(row));
        if (search->matchesFile(file, true))
            return true;
    }
    return false;
}

int BatchSearch::replaceInFile(ToolProgressDialog *progress, const QSharedPointer<DFile> &file, bool preferDocument)
{
    InFilesReplace step(search, file, mdiArea, preferDocument);
    return rowsInFile(progress, step);
}

void BatchSearch::passOver(ToolProgressDialog *progress, const QSharedPointer<DFile> &file, const QString &name,
                           const QString &tail)
{
    fileLine(file, name, tail);
    progress->setValue(progress->value() + expressions->rowCount());
    QCoreApplication::processEvents();
}

bool BatchSearch::skippedLine(ToolProgressDialog *progress, InFilesReplace &step, const QSharedPointer<DFile> &file,
                              const QString &name)
{
    switch (step.check()) {
    case InFilesReplace::NotSkipped:
        return false;
    case InFilesReplace::NotText:
        passOver(progress, file, name, tr(", skipped - not a text file."));
        break;
    case InFilesReplace::UnsavedChanges:
        passOver(progress, file, name, tr(", skipped - open with unsaved changes"));
        break;
    case InFilesReplace::ReadFailed:
        fileLine(file, name);
        report->text(tr("   ERROR: can't read file - ") + step.result().error);
        progress->setValue(progress->value() + expressions->rowCount());
        QCoreApplication::processEvents();
        break;
    }
    return true;
}

int BatchSearch::rowsInFile(ToolProgressDialog *progress, InFilesReplace &step)
{
    const int total = runRows(progress, [&step]() { return step.apply(); });
    if (!step.save()) {
        report->text(tr("   ERROR: can't save file - ") + step.result().error);
        return 0;
    }
    return total;
}

bool BatchSearch::addFile(const QSharedPointer<DFile> &file)
{
    // A progress dialog not shown yet does not come up over what opening the file asks.
    ToolProgressDialog *bar = progress();
    const bool hold = !bar->isVisible();
    if (hold)
        bar->holdBack(true);
    const bool added = mdiArea->addFile(file);
    if (hold)
        bar->holdBack(false);
    return added;
}

void BatchSearch::runModelFile(const ScopeFiles::Entry &entry)
{
    ToolProgressDialog *bar = progress();
    const bool inFiles = scopeBox->inFiles();
    const QSharedPointer<DFile> &file = entry.file;
    // Without 'In files' an open file is searched in its editor or document as it is.
    const bool tested = inFiles || !file->loadedDocument;
    InFilesReplace step(search, file, mdiArea, !inFiles);
    if (tested && skippedLine(bar, step, file, entry.name))
        return;
    if (tested && !fileMatches(file)) {
        passOver(bar, file, entry.name, tr(", No occurrences found"));
        return;
    }
    if (replaceMode && !inFiles) {
        MdiSubWindow *window = mdiArea ? mdiArea->subWindowForFile(file) : nullptr;
        if (!window && mdiArea) {
            if (file->type != DFile::NastranModel)
                file->setIsNastranModel(true);
            if (addFile(file))
                window = mdiArea->subWindowForFile(file);
        }
        if (!window) {
            passOver(bar, file, entry.name, tr(", skipped - cannot be opened."));
            return;
        }
        fileLine(file, entry.name);
        runTotal += searchEditor(bar, window->editor);
    } else {
        fileLine(file, entry.name);
        runTotal += rowsInFile(bar, step);
    }
}

void BatchSearch::runFolderFile(const ScopeFiles::Entry &entry)
{
    InFilesReplace step(search, entry.file, mdiArea);
    if (skippedLine(progress(), step, entry.file, entry.name))
        return;
    fileLine(entry.file, entry.name);
    runTotal += rowsInFile(progress(), step);
}
