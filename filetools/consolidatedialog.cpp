/*
 * The dialog that gathers the choices for joining files into one text, to a file or a new window.
 * makeJob() checks the scope, the folder and the output, then describes the run in a plan and a
 * setup and returns a ConsolidateJob; a null result means that no run starts. The consolidateFiles
 * and consolidateModel methods feed a Consolidation directly and write to a stream the caller
 * gives. The dialog's own fields are tied to settings keys through ownSettings().
 */
#include "filetools/consolidatedialog.h"

#include "core/file/dfile.h"
#include "core/settings/settingstable.h"
#include "core/text/dutilities.h"
#include "editor/returnmovesfocus.h"
#include "editor/warnedtext.h"
#include "filetools/consolidatejob.h"
#include "filetools/consolidation.h"
#include "search/widgetbinding.h"
#include "ui_ConsolidateDialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextStream>

ConsolidateDialog::ConsolidateDialog(MdiArea *mdiArea, QWidget *parent)
    : ToolDialog(mdiArea, SettingsTable::groupPrefix(SettingsTable::Group::Consolidate), parent),
      ui(new Ui::ConsolidateDialog)
{
    // Registers the compiled-in resources by hand, which Qt needs when they come from a static
    // library. It goes before setupUi() so that the form can already use them.
    Q_INIT_RESOURCE(filetools);
    ui->setupUi(this);
    ReturnMovesFocus::install(this, {ui->leFilePath});
    properties.progressLabel = tr("Consolidating files...");
    properties.refusesMissingFolder = true;
    // Help asked for in it is help on the tool.
    properties.progressNamedAfterTool = true;
    properties.cancelLine.clear();
    properties.closingRowLength = 8;
    properties.outputs = ToolReport::TextLines | ToolReport::FileLines;
    properties.shownOutputs = ToolReport::TextLines | ToolReport::FileLines;
    setupFrame(ScopeBox::SeveralFiles, ui->scopeBox);
    connect(ui->rbSaveFile, &QRadioButton::toggled, ui->wSaveToFile, &QWidget::setVisible);
    // Set after the connection, so that switching from this button to rbNewWindow emits toggled
    // and hides the file row. The dialog thus starts with a new window as the output.
    ui->rbSaveFile->setChecked(true);
    ui->rbNewWindow->setChecked(true);
}

ConsolidateDialog::~ConsolidateDialog()
{
    delete ui;
}

QString ConsolidateDialog::tagString()
{
    return SettingsTable::tagString();
}

QString ConsolidateDialog::outputPath() const
{
    // The field shows the system's separators, while the path is used with '/' everywhere else;
    // code that needs the path should come through here rather than read the field.
    return QDir::fromNativeSeparators(ui->leFilePath->text());
}

void ConsolidateDialog::loadOwnSettings(const DSettings &settings)
{
    ui->labelTag->setText(QLatin1Char('[') + tagString() + QLatin1Char(']'));
    ToolDialog::loadOwnSettings(settings);
}

SettingBindings ConsolidateDialog::ownSettings() const
{
    // A false "saveToFile" leaves the output choice as it is: the checked radio button stays.
    return {WidgetBinding::checked(ui->rbSaveFile, ownKey("saveToFile")),
            WidgetBinding::text(ui->leFilePath, ownKey("saveFilePath")),
            WidgetBinding::checked(ui->cbAddTags, ownKey("addTags"), true)};
}

// Level 0 stands for no limit: 0 gives "All levels", 1 gives "1 level" and 3 gives "3 levels".
QString ConsolidateDialog::headerLine(ScopeBox::Scope scope, const QString &target, int count, int levels) const
{
    switch (scope) {
    case ScopeBox::ModelFiles:
        return tr("Actions: Consolidate active model with INCLUDE's (%1 level%2) to %3")
            .arg(levels == 0 ? tr("All") : QString::number(levels), levels == 1 ? QString() : QStringLiteral("s"),
                 target);
    case ScopeBox::FolderFiles:
        // All texts go into one arg() call, which replaces in a single pass; with chained calls a
        // %2 within a folder name or filter would be taken for a placeholder.
        return tr("Actions: Consolidate folder of files (path=%1; filter=%2; subfolders=%3) to %4")
            .arg(ui->scopeBox->folder(), ui->scopeBox->fileFilter(),
                 ui->scopeBox->includeSubfolders() ? QStringLiteral("True") : QStringLiteral("False"), target);
    default:
        return tr("Actions: Consolidate all open files (%1 file%2) to %3")
            .arg(QString::number(count), count > 1 ? QStringLiteral("s") : QString(), target);
    }
}

// Tells the user why the chosen output cannot be used and returns false, or returns true without a
// message.
bool ConsolidateDialog::checkOutput(ScopeBox::Scope scope)
{
    const QString path = outputPath();
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    // Checked without touching the file: it is written only when the run has ended.
    QString reason;
    // The first test that applies gives the reason. The test for a folder comes before those on
    // the parent, because an existing folder usually has a writable parent and would pass them.
    if (path.isEmpty())
        reason = tr("No output file is given.");
    else if (info.isDir())
        reason = tr("It is a folder.");
    else if (!folder.isDir())
        reason = tr("Its folder does not exist.");
    else if (!folder.isWritable())
        reason = tr("Its folder may not be written to.");
    else if (info.exists() && !info.isWritable())
        reason = tr("The file may not be written to.");
    if (!reason.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        tr("Cannot write to file:\n%1").arg(ui->leFilePath->text()), QMessageBox::Ok, this);
        box.setInformativeText(reason);
        box.exec();
        return false;
    }
    // The folder's files are known when the run walks it, and the output is left out then.
    const QVector<ScopeFiles::Entry> inputs = scope == ScopeBox::FolderFiles
        ? QVector<ScopeFiles::Entry>()
        : ScopeFiles::list(*ui->scopeBox, mdiArea, modelFile).entries;
    for (const ScopeFiles::Entry &input : inputs) {
        const QSharedPointer<DFile> &file = input.file;
        // QFileInfo compares locations rather than strings, so another spelling of the path to an
        // existing file is found as well. A new file is passed over, as it has no text on disk
        // that the output could replace.
        if (!file->isNew && QFileInfo(file->path()) == info) {
            QMessageBox::warning(
                this, windowTitle(),
                tr("The output file is one of the files to consolidate:\n%1").arg(QDir::toNativeSeparators(path)));
            return false;
        }
    }
    return true;
}

// The checks run from scope to output, each returning null. Those on a missing folder and on the
// output show their own message first, so the caller need not add one.
std::unique_ptr<ToolJob> ConsolidateDialog::makeJob()
{
    const ScopeBox::Scope scope = ui->scopeBox->currentScope();
    if (scope == ScopeBox::None)
        return nullptr;
    if (scope == ScopeBox::FolderFiles && (ui->scopeBox->folder().isEmpty() || !ui->scopeBox->directory().exists())) {
        QMessageBox::warning(this, windowTitle(),
                             tr("Specified folder does not exist:\n%1").arg(ui->scopeBox->folder()));
        return nullptr;
    }
    const bool toFile = ui->rbSaveFile->isChecked();
    if (!toFile && !ui->rbNewWindow->isChecked())
        return nullptr;
    // The output is checked last, since it lists the input files of a scope that must already be
    // known to be valid.
    if (toFile && !checkOutput(scope))
        return nullptr;

    ToolJob::Plan plan;
    const QString target = toFile ? tr("new file (%1)").arg(ui->leFilePath->text()) : tr("new window");
    // Counted just for the open files, the one header that states a number of files.
    const int count = scope == ScopeBox::AllFiles ? ScopeFiles::openWindows(mdiArea).size() : 0;
    const int levels = ui->scopeBox->maxIncludeLevel();
    plan.header = {headerLine(scope, target, count, scope == ScopeBox::ModelFiles ? levels : 0)};
    // The model is expanded as a whole; a folder's files are read from disk, the output left out.
    // Every file is read; what cannot be is reported by the consolidation itself.
    plan.request.model = ScopeFiles::WholeModel;
    plan.request.pathsOnly = true;
    plan.request.textOnly = false;
    if (toFile) {
        const QFileInfo output(outputPath());
        // Captured by value, because the plan outlives this function and its local output. The
        // output may lie in the folder being walked, and an earlier result there must not become
        // part of the new one.
        plan.request.leftOut = [output](const QString &path) { return QFileInfo(path) == output; };
    }
    // The model is expanded as one entry through its whole tree: a busy indicator.
    plan.progressSteps = scope == ScopeBox::ModelFiles ? ToolRun::Busy : 0;

    ConsolidateJob::Setup setup;
    setup.area = mdiArea;
    // An empty path carries the choice of a new window into the job.
    setup.outputPath = toFile ? outputPath() : QString();
    setup.tags = ui->cbAddTags->isChecked();
    setup.folder = ui->scopeBox->folder();
    setup.levels = levels;
    // In the other scopes the model stays null in the setup, even if the dialog has one.
    if (scope == ScopeBox::ModelFiles)
        setup.model = modelFile;
    return std::make_unique<ConsolidateJob>(*report, plan, setup);
}

void ConsolidateDialog::consolidateFiles(const QList<QSharedPointer<DFile>> &files, QTextStream &out, bool tags)
{
    // One Consolidation serves the whole list. The empty folder fits open files, which are added
    // as file objects and not as paths found in a folder.
    Consolidation consolidation(*report, tags, QString());
    for (const QSharedPointer<DFile> &file : files)
        consolidation.addOpenFile(file, out);
    // A QTextStream buffers what it is given; the flush hands the text to its target before the
    // caller reads it.
    out.flush();
}

void ConsolidateDialog::consolidateFiles(const QStringList &paths, QTextStream &out, bool tags)
{
    // The folder is read from the scope box at this moment, so the paths given should come from
    // that same folder.
    Consolidation consolidation(*report, tags, ui->scopeBox->folder());
    for (const QString &path : paths)
        consolidation.addFolderFile(path, out);
    out.flush();
}

void ConsolidateDialog::consolidateModel(QSharedPointer<DFile> model, QTextStream &out, int levels, bool tags)
{
    Consolidation(*report, tags, QString()).addModel(model, out, levels);
}

void ConsolidateDialog::on_pbBrowseSaveFile_clicked()
{
    const QString start = ui->leFilePath->text();
    // The filter that matches the present name is preselected; it is passed by pointer, so the
    // file dialog can write the user's choice back, which is not used further.
    QString filter = DUtilities::selectedSaveFilter(start);
    const QString path = QFileDialog::getSaveFileName(this, QCoreApplication::applicationName() + " - Save As...",
                                                      start, DUtilities::saveFileFilters(), &filter);
    // An empty path means the file dialog was cancelled, and the field keeps its text. Setting a
    // new text runs on_leFilePath_textChanged().
    if (!path.isEmpty())
        ui->leFilePath->setText(QDir::toNativeSeparators(path));
}

void ConsolidateDialog::on_leFilePath_textChanged(const QString &text)
{
    const QFileInfo info(QDir::fromNativeSeparators(text));
    // "/tmp/out.txt" shows normally, "/tmp/out" is red for its missing suffix and "/tmp/.txt" for
    // its empty base name. The colour is a hint and blocks nothing: checkOutput() decides on a run
    // and does not ask for a suffix.
    WarnedText::show(ui->leFilePath, info.baseName().isEmpty() || info.suffix().isEmpty() || info.isDir());
}
