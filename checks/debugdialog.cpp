#include "checks/debugdialog.h"

#include "checks/crossreferencedialog.h"
#include "core/card/cardlibrary.h"
#include "core/card/dcard.h"
#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "editor/mdiarea.h"
#include "editor/returnmovesfocus.h"
#include "modeltree/dmodel.h"
#include "search/toolprogressdialog.h"
#include "search/widgetbinding.h"
#include "ui_debugdialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSet>

namespace {

// The group of this dialog's settings keys.
const QString keyGroup = SettingsTable::groupPrefix(SettingsTable::Group::Debug);

} // namespace

DebugDialog::DebugDialog(MdiArea *mdiArea, CrossReferenceDialog *crossReference, QWidget *parent)
    : ToolDialog(mdiArea, keyGroup, parent), ui(new Ui::DebugDialog), crossReference(crossReference)
{
    Q_INIT_RESOURCE(checks);
    ui->setupUi(this);
    properties.progressLabel = tr("Debugging files...");
    // The cancellation is one of the totals: it names what was checked.
    properties.cancelLine.clear();
    properties.closingRowLength = 8;
    setupFrame(ScopeBox::Scopes(30), ui->scopeBox, true);
    ReturnMovesFocus::install(this, {ui->leRootDir});
    ui->scopeBox->setModelFilesOptionsVisible(false);
    // At the scope box's width the wrapped description needs more height than the minimum gives.
    if (layout()->hasHeightForWidth())
        resize(width(), qMax(height(), layout()->totalHeightForWidth(width())));
    on_cbRootDir_toggled(ui->cbRootDir->isChecked());
}

DebugDialog::~DebugDialog()
{
    delete ui;
}

// ---- form

void DebugDialog::activateModelScope()
{
    ToolDialog::activateModelScope();
    const QString root = modelFile ? modelFile->fileTree()->rootPath : QString();
    modelTreeChangeRoot = !root.isEmpty();
    modelTreeRootDir = modelTreeChangeRoot ? root : ui->leRootDir->text();
    ui->cbRootDir->setChecked(modelTreeChangeRoot);
    ui->leRootDir->setText(modelTreeRootDir);
    rootFromModelTree = true;
}

void DebugDialog::on_label_linkActivated(const QString &link)
{
    if (link == QLatin1String("#crossref"))
        emit crossRefDlgRequested();
}

void DebugDialog::on_pbBrowseFolder_clicked()
{
    const QString caption = parentWidget() ? parentWidget()->window()->windowTitle() : windowTitle();
    const QString folder
        = QFileDialog::getExistingDirectory(this, caption, ui->leRootDir->text(), QFileDialog::ShowDirsOnly);
    if (!folder.isNull())
        ui->leRootDir->setText(folder);
}

void DebugDialog::on_leRootDir_textChanged(const QString &text)
{
    QPalette palette = QApplication::palette();
    if (!QDir(text).exists())
        palette.setColor(QPalette::Text, Qt::red);
    ui->leRootDir->setPalette(palette);
}

void DebugDialog::on_cbRootDir_toggled(bool checked)
{
    ui->leRootDir->setEnabled(checked);
    ui->pbBrowseFolder->setEnabled(checked);
}

void DebugDialog::on_comboSteps_currentIndexChanged(int index)
{
    ui->cbIgnoreSyntaxWarnings->setEnabled(index < 2);
}

void DebugDialog::loadOwnSettings(const DSettings &settings)
{
    ToolDialog::loadOwnSettings(settings);
    if (rootFromModelTree) {
        ui->cbRootDir->setChecked(modelTreeChangeRoot);
        ui->leRootDir->setText(modelTreeRootDir);
        rootFromModelTree = false;
    }
}

SettingBindings DebugDialog::ownSettings() const
{
    return {WidgetBinding::index(ui->comboSteps, ownKey("steps")),
            WidgetBinding::index(ui->comboIncludeLevels, ownKey("includeLevel")),
            WidgetBinding::checked(ui->cbRootDir, ownKey("changeRoot")),
            WidgetBinding::text(ui->leRootDir, ownKey("rootDir")),
            WidgetBinding::checked(ui->cbIgnoreSyntaxWarnings, ownKey("ignoreWarnings"))};
}

// ---- the run

bool DebugDialog::acceptRun()
{
    const ScopeBox::Scope scope = scopeBox->currentScope();
    if (scope == ScopeBox::None)
        return false;
    const QString root = ui->leRootDir->text();
    if (ui->cbRootDir->isChecked() && (root.isEmpty() || !QDir(root).exists())) {
        QMessageBox::warning(
            this, windowTitle(),
            tr("'Change root directory' option is selected but specified root folder does not exist:\n%1").arg(root));
        return false;
    }
    if (scope == ScopeBox::FolderFiles && !QDir(scopeBox->folder()).exists()) {
        QMessageBox::warning(this, windowTitle(), tr("Specified folder does not exist:\n%1").arg(scopeBox->folder()));
        return false;
    }
    if (!CardLibrary::isLoaded()) {
        QMessageBox::warning(this, windowTitle(),
                             tr("A Nastran library is not loaded and therefore this tool can only complete the first "
                                "step.\nGo to 'Tools->Options->General' to specify a library."));
    }
    return true;
}

ToolJob::Lines DebugDialog::headerLines(ScopeBox::Scope scope) const
{
    const int count = mdiArea ? mdiArea->fileList.size() : 0;
    const QString header = ScopeBox::textFor(
        scope,
        {QString(), tr("Actions: Run model debug checks for Active file"),
         tr("Actions: Run model debug checks for all open files (%1 file%2)")
             .arg(count)
             .arg(count > 1 ? QStringLiteral("s") : QString()),
         tr("Actions: Run model debug checks for Active Model"),
         tr("Actions: Run model debug checks for folder of files (path=%1; filter=%2; subfolders=%3)")
             .arg(scopeBox->folder(), scopeBox->fileFilter(),
                  scopeBox->includeSubfolders() ? QStringLiteral("True") : QStringLiteral("False"))});
    const QString options
        = tr(" Options:\n  Check: %1; with INCLUDES's: %2\n  Change root directory: %3\n  Ignore syntax warnings: "
             "%4\n%5")
              .arg(ui->comboSteps->currentText(), ui->comboIncludeLevels->currentText(),
                   ui->cbRootDir->isChecked() ? QStringLiteral("YES (%1)").arg(ui->leRootDir->text())
                                              : QStringLiteral("NO"),
                   ui->cbIgnoreSyntaxWarnings->isChecked() ? QStringLiteral("YES") : QStringLiteral("NO"),
                   crossReference->optionsSummary(QStringLiteral("  ")));
    return {header, options};
}

ScopeFiles::Request DebugDialog::scopeRequest() const
{
    // Every file of the scope is a model; the model scope is the model file.
    ScopeFiles::Request request;
    request.model = ScopeFiles::WholeModel;
    request.textOnly = false;
    return request;
}

void DebugDialog::startWalk(const ScopeFiles::List &list)
{
    runLibraryLoaded = CardLibrary::isLoaded();
    severalModels = list.entries.size() > 1;
    runCache.clear();
    checkedCount = 0;
    issuesCount = 0;
}

void DebugDialog::processEntry(const ScopeFiles::Entry &entry)
{
    debugScopeFile(entry.file);
}

void DebugDialog::debugScopeFile(const QSharedPointer<DFile> &file)
{
    const bool ok = debugModelFile(file, runCache, runLibraryLoaded);
    if (pollCancel())
        return;
    if (!ok)
        ++issuesCount;
    ++checkedCount;
    if (severalModels) {
        DFileTree *tree = file->fileTree();
        if (ui->comboSteps->currentIndex() < 2 && runLibraryLoaded) {
            const QVector<QSharedPointer<DFile>> included = tree->allFiles(ui->comboIncludeLevels->currentIndex());
            for (int i = 1; i < included.size(); ++i)
                runCache.insert(included.at(i).data(), included.at(i)->cards(false));
        }
        tree->cardModel->clearModel();
    }
}

void DebugDialog::endWalk()
{
    runCache.clear();
    runCanceled = pollCancel();
}

QString DebugDialog::issuesText(bool finished) const
{
    if (issuesCount == 0)
        return finished ? tr("no issues found.") : tr("no issues found");
    return tr("issues found in %1 files(s)").arg(issuesCount) + (finished ? QStringLiteral(".") : QString());
}

QStringList DebugDialog::totalLines() const
{
    if (runCanceled)
        return {
            tr(" *** CANCELED BY USER (%1 model file(s) checked; %2) ***").arg(checkedCount).arg(issuesText(false))};
    return {tr(" Finished checking %1 model file(s); %2").arg(checkedCount).arg(issuesText(true))};
}

// ---- one model

bool DebugDialog::checkIncludeTree(const QSharedPointer<DFile> &modelFile, bool *cancelled)
{
    DFileTree *tree = modelFile->fileTree();
    if (ui->cbRootDir->isChecked()) {
        report->text(tr("  Checking INCLUDE file tree (using root directory '%1')...").arg(ui->leRootDir->text()));
        tree->setRootPath(ui->leRootDir->text());
    } else if (!tree->rootPath.isEmpty()) {
        report->text(tr("  Checking INCLUDE file tree (using root directory '%1')...").arg(tree->rootPath));
    } else {
        report->text(tr("  Checking INCLUDE file tree (using default root directory)..."));
    }

    const int levels = ui->comboIncludeLevels->currentIndex();
    const QModelIndex top = tree->index(0, 0);
    QVector<const DFileTreeItem *> missing;
    QVector<const DFileTreeItem *> duplicates;
    QSet<const DFile *> seen;
    for (QModelIndex index = tree->nextIndex(top, levels, true); index.isValid() && index != top;
         index = tree->nextIndex(index, levels, true)) {
        if (pollCancel()) {
            *cancelled = true;
            return true;
        }
        const DFileTreeItem *item = tree->itemFromIndex(index);
        if (!item->enabled)
            continue;
        // The statement that closes a cycle: its file is one of its ancestors.
        if (item->recursive) {
            duplicates.append(item);
        } else if (!item->fileExists()) {
            missing.append(item);
        } else if (seen.contains(item->dfile)) {
            duplicates.append(item);
        } else {
            seen.insert(item->dfile);
        }
    }
    if (missing.isEmpty() && duplicates.isEmpty()) {
        report->text(tr("   No issues found."));
        return true;
    }
    const auto reportItem = [this](const DFileTreeItem *item, const QString &text) {
        const QString including
            = item->parentItem && item->parentItem->dfile ? item->parentItem->dfile->path() : QString();
        report->filePosition(including, text.arg(item->includePath, including), item->matchStart, item->matchLength);
    };
    for (const DFileTreeItem *item : qAsConst(missing))
        reportItem(item,
                   tr("   ERROR: File specified in INCLUDE line cannot be found (missing):\n    INCLUDE '%1' in file: "
                      "'%2'"));
    for (const DFileTreeItem *item : qAsConst(duplicates))
        reportItem(item,
                   tr("   ERROR: File specified in INCLUDE line has already been specified elsewhere (duplicate):\n"
                      "    INCLUDE '%1' in file: '%2')"));
    report->text(tr("  Syntax checking and cross-referencing skipped due to INCLUDE file tree errors."));
    return false;
}

void DebugDialog::reportSyntax(const QSharedPointer<DFile> &modelFile, const QVector<const DFileCard *> &cards,
                               bool errors, const CardIndexCache &cache)
{
    DFileTree *tree = modelFile->fileTree();
    const int limit = crossReference->outputBuffer();
    int counter = 1;
    const DFile *current = nullptr;
    const DFileTreeItem *currentItem = nullptr;
    bool currentCached = false;
    QHash<const DFile *, QString> texts;
    for (const DFileCard *card : cards) {
        auto found = texts.find(card->file);
        if (found == texts.end())
            found = texts.insert(card->file, card->file ? card->file->text(true) : QString());
        const QString text = found->mid(card->position, card->length);
        DCard parsed;
        CardProblem problem;
        parsed.parse(&text, &problem);
        const bool isError = problem.kind & 0x3c;
        if (errors ? !isError : (problem.kind == 0 || isError))
            continue;
        if (card->file != current) {
            current = card->file;
            currentItem = current ? tree->itemOf(card->file) : nullptr;
            currentCached = current && cache.contains(card->file);
            if (currentCached) {
                const QString name = currentItem ? currentItem->includePath : current->fileInfo.fileName();
                report->file(current->path(),
                             (errors ? tr("   ERROR: Syntax errors (reported previously) exist in model file: ")
                                     : tr("   Warning: Syntax warnings (reported previously) exist in model file: "))
                                 + name);
                continue;
            }
        }
        if (currentCached || !currentItem)
            continue;
        if (counter > limit) {
            report->text(
                errors ? tr("   *** OVERFLOW - only the first %L1 syntax errors have been reported. ***").arg(limit)
                       : tr("   *** OVERFLOW - only the first %L1 syntax warnings have been reported. ***").arg(limit));
            return;
        }
        const QString line
            = (errors ? tr("   ERROR: ") + problem.errorText() : tr("   Warning: ") + problem.warningText())
            + tr(" [in model file: %1]").arg(currentItem->includePath);
        report->filePosition(current->path(), line, card->position, card->length);
        ++counter;
    }
}

bool DebugDialog::debugModelFile(QSharedPointer<DFile> modelFile, const CardIndexCache &cache, bool libraryLoaded)
{
    const QString path = modelFile->path();
    report->file(path, tr(" Debugging model contained in file: '%1'").arg(path));

    bool cancelled = false;
    if (!checkIncludeTree(modelFile, &cancelled))
        return false;
    if (cancelled)
        return true;
    const int steps = ui->comboSteps->currentIndex();
    if (steps == 2)
        return true;
    if (!libraryLoaded) {
        report->text(tr("  No Nastran library loaded, so syntax checking and cross-referencing skipped."));
        return true;
    }

    // Step 2: the card table and the cards with syntax problems.
    if (pollCancel())
        return true;
    report->text(tr("  Loading model files and checking card syntax..."));
    const int levels = ui->comboIncludeLevels->currentIndex();
    DModel *table = modelFile->fileTree()->cardModel;
    if (!table->isCurrent(levels))
        CrossReferenceDialog::loadModel(table, levels, progress());
    if (pollCancel())
        return true;
    if (!table->stopReason().isEmpty())
        report->text(tr("   ERROR: %1").arg(table->stopReason()));
    bool clean = true;
    if (table->warningCards().isEmpty() && table->errorCards().isEmpty()) {
        report->text(tr("   No issues found."));
    } else {
        clean = false;
        if (!ui->cbIgnoreSyntaxWarnings->isChecked())
            reportSyntax(modelFile, table->warningCards(), false, cache);
        reportSyntax(modelFile, table->errorCards(), true, cache);
    }
    if (pollCancel() || steps != 0)
        return clean;

    // Step 3: the cross reference with its dialog's options.
    report->text(tr("  Cross-referencing model..."));
    QCoreApplication::processEvents();
    const int findings = crossReference->runChecksOnModel(modelFile, [this]() { return pollCancel(); });
    if (findings != 0 || pollCancel())
        return false;
    report->text(tr("   No issues found."));
    return clean;
}
