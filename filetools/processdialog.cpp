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
#include "filetools/processjob.h"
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
    // The signal of status messages is stated, though the tool posts none.
    properties.outputs = ToolReport::TextLines | ToolReport::FileLines | ToolReport::StatusMessages;
    setupFrame(ScopeBox::AllButSelection, nullptr);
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
std::unique_ptr<ToolJob> ProcessDialog::makeJob()
{
    const ScopeBox::Scope scope = ui->scopeBox->currentScope();
    if (scope == ScopeBox::None)
        return nullptr;
    ToolJob::Plan plan;
    const QString details
        = QStringLiteral(" [exe path=%1; args=%2]").arg(ui->comboExePath->currentText(), ui->comboArgs->currentText());
    // No selection is processed.
    plan.header = scopeHeader(
        scope,
        {QString(), tr("Actions: Process active file") + details, tr("Actions: Process all open files") + details,
         tr("Actions: Process current model file") + details, tr("Actions: Process folder of files") + details});
    // The model file alone (its INCLUDE files are not processed), and a folder's paths as found;
    // every file is passed on, text or not.
    plan.request.model = ScopeFiles::ModelFileOnly;
    plan.request.pathsOnly = true;
    plan.request.textOnly = false;

    const bool batch = ui->rbBatch->isChecked();
    ProcessCommandBuilder::Request request;
    request.executable = ui->comboExePath->currentText();
    request.arguments = ui->comboArgs->currentText();
    request.mode = batch ? ProcessCommandBuilder::Batch : ProcessCommandBuilder::Run;
    request.alternateSeparators = batch && !ui->cbSeparator->isHidden() && ui->cbSeparator->isChecked();
    request.fileNamesOnly = batch && ui->cbRelative->isChecked();
    return std::make_unique<ProcessJob>(*report, plan, mdiArea, request, !ui->cbAutoClose->isChecked());
}

void ProcessDialog::saveOwnSettings(DSettings &settings)
{
    for (QComboBox *combo : {ui->comboExePath, ui->comboArgs}) {
        if (combo->currentText() != combo->itemText(0))
            pushComboHistory(combo);
    }
    ToolDialog::saveOwnSettings(settings);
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
