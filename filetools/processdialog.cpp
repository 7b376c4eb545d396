#include "filetools/processdialog.h"

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "core/text/ddocument.h"
#include "editor/mdiarea.h"
#include "editor/returnmovesfocus.h"
#include "editor/warnedtext.h"
#include "filetools/commandinterpreter.h"
#include "filetools/executablesfirstmodel.h"
#include "filetools/processcommandbuilder.h"
#include "search/scopefiles.h"
#include "search/widgetbinding.h"
#include "ui_ProcessDialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

// The group of this dialog's settings keys.
const QString keyGroup = SettingsTable::groupPrefix(SettingsTable::Group::Process);

// Whether the executable text names something: a path that exists, or a bare name on PATH (which
// is where a run looks for it).
bool executableExists(const QString &text)
{
    const QString executable = QDir::fromNativeSeparators(ProcessCommandBuilder::unquoted(text));
    if (executable.isEmpty())
        return false;
    if (QFileInfo::exists(executable))
        return true;
    return !executable.contains(QLatin1Char('/')) && !CommandInterpreter::findExecutable(executable).isEmpty();
}

} // namespace

ProcessDialog::ProcessDialog(MdiArea *mdiArea, QWidget *parent)
    : ToolDialog(mdiArea, keyGroup, parent), ui(new Ui::ProcessDialog)
{
    Q_INIT_RESOURCE(filetools);
    ui->setupUi(this);
    ReturnMovesFocus::install(this, {ui->comboExePath, ui->comboArgs});
    // The solver reads a model's INCLUDE files itself: only the model file is passed, so there is
    // no depth to choose.
    ui->scopeBox->setModelFilesOptionsVisible(false);
    setupFrame(ScopeBox::ActiveFile | ScopeBox::AllFiles | ScopeBox::ModelFiles | ScopeBox::FolderFiles, nullptr);
    const QString hint = ProcessCommandBuilder::alternateSeparator() == QLatin1Char('\\') ? QStringLiteral(" [ \\ ]")
                                                                                          : QStringLiteral(" [ / ]");
    ui->cbSeparator->setText(ui->cbSeparator->text() + hint);
    // Backslash paths are for another system's batch files: where '/' separates, the option is not offered.
    ui->cbSeparator->setVisible(QDir::separator() != QLatin1Char('/'));
    // A window's minimum height does not follow the wrapped description's height for its width:
    // the description gets the height it needs at its narrowest, so that it never squeezes the
    // scope box when the folder fields appear.
    const int wrapWidth = ui->label->fontMetrics().averageCharWidth() * 64;
    ui->label->setMinimumSize(wrapWidth, ui->label->heightForWidth(wrapWidth));
    ui->rbRun->setChecked(true);
    ui->rbBatch->setChecked(true);
    on_comboExePath_currentTextChanged(ui->comboExePath->currentText());
}

ProcessDialog::~ProcessDialog()
{
    delete ui;
}

SettingBindings ProcessDialog::ownSettings() const
{
    const int maxCount = SettingsTable::historyLimit();
    return {WidgetBinding::choice(ui->rbBatch, ui->rbRun, ownKey("batch"), true),
            WidgetBinding::checked(ui->cbSeparator, ownKey("separator")),
            WidgetBinding::checked(ui->cbRelative, ownKey("relative")),
            WidgetBinding::checked(ui->cbAutoClose, ownKey("autoclose")),
            WidgetBinding::history(ui->comboExePath, ownKey("exeHistory"), WidgetBinding::Paths,
                                   WidgetBinding::FirstEntry, maxCount),
            WidgetBinding::history(ui->comboArgs, ownKey("argHistory"), WidgetBinding::Typed, WidgetBinding::FirstEntry,
                                   maxCount)};
}

// The run has no progress dialog.
ToolJob::Lines ProcessDialog::headerLines(ScopeBox::Scope scope) const
{
    const QString details
        = QStringLiteral(" [exe path=%1; args=%2]").arg(ui->comboExePath->currentText(), ui->comboArgs->currentText());
    // No selection is processed.
    return scopeHeader(
        scope,
        {QString(), tr("Actions: Process active file") + details, tr("Actions: Process all open files") + details,
         tr("Actions: Process current model file") + details, tr("Actions: Process folder of files") + details});
}

QStringList ProcessDialog::totalLines() const
{
    return {};
}

bool ProcessDialog::acceptRun()
{
    return ui->scopeBox->currentScope() != ScopeBox::None;
}

ScopeFiles::Request ProcessDialog::scopeRequest() const
{
    // The model file alone (its INCLUDE files are not processed), and a folder's paths as found;
    // every file is passed on, text or not.
    ScopeFiles::Request request;
    request.model = ScopeFiles::ModelFileOnly;
    request.pathsOnly = true;
    request.textOnly = false;
    return request;
}

void ProcessDialog::startWalk(const ScopeFiles::List &list)
{
    Q_UNUSED(list)
    runPaths.clear();
}

void ProcessDialog::processEntry(const ScopeFiles::Entry &entry)
{
    runPaths << entry.path;
}

void ProcessDialog::endWalk()
{
    processFiles(runPaths);
    runPaths.clear();
}

void ProcessDialog::finishRun()
{
    for (QComboBox *combo : {ui->comboExePath, ui->comboArgs}) {
        if (combo->currentText() != combo->itemText(0))
            pushComboHistory(combo);
    }
}

void ProcessDialog::processFiles(const QStringList &paths)
{
    const bool batch = ui->rbBatch->isChecked();
    ProcessCommandBuilder::Request request;
    request.executable = ui->comboExePath->currentText();
    request.arguments = ui->comboArgs->currentText();
    request.paths = paths;
    request.mode = batch ? ProcessCommandBuilder::Batch : ProcessCommandBuilder::Run;
    request.alternateSeparators = batch && !ui->cbSeparator->isHidden() && ui->cbSeparator->isChecked();
    request.fileNamesOnly = batch && ui->cbRelative->isChecked();
    const ProcessCommandBuilder builder(request);

    for (const QString &path : paths)
        report->file(path, tr("Processed: %1").arg(QDir::toNativeSeparators(path)));

    if (batch) {
        // The document is left unsaved.
        if (mdiArea) {
            QSharedPointer<DFile> file = DFileFactory::getFile(QStringLiteral("batch"), true);
            mdiArea->addFile(file);
            file->document()->setText(builder.batchText());
        }
        report->text(tr("    Output to new 'batch' file - see editor"));
        return;
    }

    const CommandInterpreter::Result run = CommandInterpreter::run(builder.commands(), !ui->cbAutoClose->isChecked());
    if (!run.started)
        report->text(tr("    ERROR: %1").arg(run.error));
    else if (run.terminal.isEmpty())
        report->file(run.logFile,
                     tr("    Submitted to run - no terminal found, see log file '%1' for progress")
                         .arg(QDir::toNativeSeparators(run.logFile)));
    else
        report->text(tr("    Submitted to run - see '%1' window for progress").arg(run.terminal));
}

void ProcessDialog::pushComboHistory(QComboBox *combo)
{
    ScopeBox::moveToTop(combo);
}

// Programs here carry no suffix: every file is offered, the executable ones listed first.
void ProcessDialog::on_pbBrowseExe_clicked()
{
    QFileDialog chooser(this, windowTitle(), ui->comboExePath->currentText(), tr("All Files (*)"));
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setProxyModel(new ExecutablesFirstModel(&chooser));
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    ui->comboExePath->setCurrentText(QDir::toNativeSeparators(chooser.selectedFiles().first()));
}

void ProcessDialog::on_comboExePath_currentTextChanged(const QString &text)
{
    WarnedText::show(ui->comboExePath, !executableExists(text));
}
