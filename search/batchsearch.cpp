#include "search/batchsearch.h"

#include "core/ddocument.h"
#include "core/dfile.h"
#include "core/dfiletree.h"
#include "core/dsettings.h"
#include "core/settingstable.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "parse/tablewidget.h"
#include "search/comboitemdelegate.h"
#include "search/infilesreplace.h"
#include "search/runprogress.h"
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

QString BatchSearch::progressLabel() const
{
    return tr("Batch searching...");
}

QStringList BatchSearch::headerLines(ScopeBox::Scope scope) const
{
    Q_UNUSED(scope)
    return {};
}

QStringList BatchSearch::totalLines() const
{
    return {};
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
    QCoreApplication::processEvents();
    return progress->canceledByUser();
}

void BatchSearch::setRow(int row)
{
    search->setFindText(findText(row));
    if (replaceMode)
        search->setReplaceText(replaceText(row));
}

void BatchSearch::rowLine(int row, int count)
{
    emit search->outputText(tr("  exp. #%1 %3 %L2 occurrences").arg(row + 1).arg(count).arg(word));
    if (replaceMode && search->failedReplacements())
        emit search->outputText(
            tr("   ERROR: replacement script failed in row %1 - %2").arg(row + 1).arg(search->replacementError()));
    if (search->limitReached())
        emit search->outputText(QStringLiteral("   ") + search->limitReport());
}

void BatchSearch::fileLine(const QSharedPointer<DFile> &file, const QString &name, const QString &tail)
{
    emit search->outputFile(file->path(), tr(" batch searching file: '%1'").arg(name) + tail);
}

void BatchSearch::totalLine(int total)
{
    emit search->outputText(tr("TOTAL %1 = %L2").arg(verb).arg(total));
}

int BatchSearch::runRows(ToolProgressDialog *progress, const std::function<int()> &runRow)
{
    int total = 0;
    for (int row = 0; row < expressions->rowCount(); ++row) {
        if (nextRow(progress)) {
            emit search->outputText(tr("  *** CANCELED BY USER ***"));
            break;
        }
        setRow(row);
        const int count = runRow();
        rowLine(row, count);
        total += count;
    }
    emit search->outputText(tr("  file %1 %L2 total").arg(word).arg(total));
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
        emit search->outputText(tr("   ERROR: can't read file - ") + step.result().error);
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
        emit search->outputText(tr("   ERROR: can't save file - ") + step.result().error);
        return 0;
    }
    return total;
}

void BatchSearch::done(int result)
{
    if (result != QDialog::Accepted) {
        QDialog::done(result);
        return;
    }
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
        return;

    word = replaceMode ? tr("replaced") : tr("found");
    verb = replaceMode ? QStringLiteral("Replaced") : QStringLiteral("Found");
    bool finished = true;
    {
        RunProgress run(this, tr("Batch searching..."), progressDelay, expressions->rowCount());
        switch (scopeBox->currentScope()) {
        case ScopeBox::CurrentSelection:
            runSelection(run);
            break;
        case ScopeBox::ActiveFile:
            runActiveFile(run);
            break;
        case ScopeBox::AllFiles:
            runAllFiles(run);
            break;
        case ScopeBox::ModelFiles:
            finished = runModel(run);
            break;
        case ScopeBox::FolderFiles:
            finished = runFolder(run);
            break;
        case ScopeBox::None:
            break;
        }
        scopeBox->saveSettings(settingsGroup);
        DSettings settings;
        saveOwnSettings(settings);
    }
    if (finished)
        QDialog::done(QDialog::Accepted);
}

void BatchSearch::runSelection(RunProgress &run)
{
    MdiSubWindow *window = mdiArea ? mdiArea->currentSubWindow() : nullptr;
    if (!window)
        return;
    Editor *editor = window->editor;
    const bool block = editor->blockMode && editor->editCursor().hasSelection();
    search->setOptions(search->options() | (block ? Search::BlockSelection : Search::StreamSelection));
    emit search->outputText(tr("START: batch search in current selection"));
    fileLine(window->file(), window->file()->fileInfo.fileName());
    searchEditor(run.dialog(), editor);
}

void BatchSearch::runActiveFile(RunProgress &run)
{
    MdiSubWindow *window = mdiArea ? mdiArea->currentSubWindow() : nullptr;
    if (!window)
        return;
    const QString name = window->file()->fileInfo.fileName();
    emit search->outputText(tr("START: batch search in active file [%1]").arg(name));
    fileLine(window->file(), name);
    searchEditor(run.dialog(), window->editor);
}

void BatchSearch::runAllFiles(RunProgress &run)
{
    const QList<MdiSubWindow *> windows = ScopeFiles::openWindows(mdiArea);
    emit search->outputText(tr("START: batch search in all open files [%1 files]").arg(windows.size()));
    run.dialog()->setMaximum(expressions->rowCount() * windows.size());
    int total = 0;
    for (MdiSubWindow *window : windows) {
        fileLine(window->file(), window->file()->fileInfo.fileName());
        total += searchEditor(run.dialog(), window->editor);
    }
    totalLine(total);
}

bool BatchSearch::runModel(RunProgress &run)
{
    const bool inFiles = scopeBox->inFiles();
    const QVector<ScopeFiles::ModelEntry> entries = ScopeFiles::modelEntries(modelFile, scopeBox->maxIncludeLevel());
    if (replaceMode && inFiles && !run.confirmInFilesReplace(entries))
        return false;
    if (!modelFile)
        return true;
    emit search->outputText(tr("START: batch search in active model [%1]").arg(modelFile->fileInfo.fileName()));
    ToolProgressDialog *progress = run.dialog();
    progress->setMaximum(expressions->rowCount() * entries.size());
    int total = 0;
    for (const ScopeFiles::ModelEntry &entry : entries) {
        const QSharedPointer<DFile> &file = entry.file;
        // Without 'In files' an open file is searched in its editor or document as it is.
        const bool tested = inFiles || !file->loadedDocument;
        InFilesReplace step(search, file, mdiArea, !inFiles);
        if (tested && skippedLine(progress, step, file, entry.name))
            continue;
        if (tested && !fileMatches(file)) {
            passOver(progress, file, entry.name, tr(", No occurrences found"));
            continue;
        }
        if (replaceMode && !inFiles) {
            MdiSubWindow *window = mdiArea ? mdiArea->subWindowForFile(file) : nullptr;
            if (!window && mdiArea) {
                if (file->type != DFile::NastranModel)
                    file->setIsNastranModel(true);
                if (run.addFile(mdiArea, file))
                    window = mdiArea->subWindowForFile(file);
            }
            if (!window) {
                passOver(progress, file, entry.name, tr(", skipped - cannot be opened."));
                continue;
            }
            fileLine(file, entry.name);
            total += searchEditor(progress, window->editor);
        } else {
            fileLine(file, entry.name);
            total += rowsInFile(progress, step);
        }
        if (progress->canceledByUser())
            break;
    }
    // The walk stopped where the INCLUDE tree was cut: the report says so.
    if (modelFile->fileTree()->isCut())
        emit search->outputText(QLatin1Char(' ') + DFileTree::cutReport());
    totalLine(total);
    return true;
}

bool BatchSearch::runFolder(RunProgress &run)
{
    const QString folder = scopeBox->folder();
    if (!run.folderExists(folder) || (replaceMode && !run.confirmFolderReplace()))
        return false;
    const QDir directory(folder);
    emit search->outputText(tr("START: batch search in folder: %1\n file filters: %2;  search subfolders: %3")
                                .arg(QDir::toNativeSeparators(QDir::cleanPath(folder)), scopeBox->fileFilter(),
                                     scopeBox->includeSubfolders() ? tr("yes") : tr("no")));
    ToolProgressDialog *progress = run.dialog();
    progress->setMaximum(0);
    const ScopeFiles::Folder files
        = ScopeFiles::folderFiles(*scopeBox, replaceMode ? ScopeFiles::Writing : ScopeFiles::Reading);
    const auto nameOf = [&directory](const QSharedPointer<DFile> &file) {
        return QDir::toNativeSeparators(directory.relativeFilePath(file->path()));
    };
    for (const QSharedPointer<DFile> &file : files.outside)
        fileLine(file, nameOf(file), tr(", skipped - outside the folder"));
    int total = 0;
    for (const QSharedPointer<DFile> &file : files.files) {
        if (progress->canceledByUser())
            break;
        InFilesReplace step(search, file, mdiArea);
        const QString name = nameOf(file);
        if (skippedLine(progress, step, file, name))
            continue;
        fileLine(file, name);
        total += rowsInFile(progress, step);
    }
    totalLine(total);
    return true;
}
