/*
 * Sets up the syntax check dialog and turns its form into a SyntaxJob. makeJob builds the plan
 * from the chosen scope and the check box; the checking itself is left to the job. checkFile runs
 * the same job code on a single file, outside a normal run.
 */
#include "checks/syntaxdialog.h"

#include "checks/syntaxcheck.h"
#include "checks/syntaxjob.h"
#include "core/settings/settingstable.h"
#include "search/widgetbinding.h"
#include "ui_syntaxdialog.h"

SyntaxDialog::SyntaxDialog(MdiArea *mdiArea, QWidget *parent)
    : ToolDialog(mdiArea, SettingsTable::groupPrefix(SettingsTable::Group::Syntax), parent), ui(new Ui::SyntaxDialog)
{
    Q_INIT_RESOURCE(checks);
    // Creates the widgets, so it must precede setupFrame, which is given the scope box.
    ui->setupUi(this);
    properties.progressLabel = tr("Checking syntax...");
    properties.finishStatus = QStringLiteral("Finished checking card syntax");
    properties.outputs = ToolReport::TextLines | ToolReport::FileLines | ToolReport::FilePositionLines
        | ToolReport::CursorLines | ToolReport::StatusMessages;
    setupFrame(ScopeBox::AllScopes, ui->scopeBox);
}

SyntaxDialog::~SyntaxDialog()
{
    // Frees only the struct of pointers; the widgets belong to their Qt parents.
    delete ui;
}

SyntaxCheck::Counts SyntaxDialog::checkFile(const QSharedPointer<DFile> &file, bool ignoreWarnings)
{
    // The plan can stay empty because the job is used for this one call and its total is not asked
    // for.
    return SyntaxJob(*report, ToolJob::Plan(), ignoreWarnings).checkFile(file);
}

SettingBindings SyntaxDialog::ownSettings() const
{
    return {WidgetBinding::checked(ui->cbIgnoreWarnings, SettingsTable::key(SettingsTable::Key::IgnoreWarnings))};
}

std::unique_ptr<ToolJob> SyntaxDialog::makeJob()
{
    ToolJob::Plan plan;
    plan.header = scopeHeader(
        scopeBox->currentScope(),
        {tr("Actions: Check card syntax in current selection"), tr("Actions: Check card syntax in active file"),
         tr("Actions: Check card syntax in all open files"), tr("Actions: Check card syntax in current model"),
         tr("Actions: Check card syntax in folder of files ")});
    // Without its library every card would read as unknown: the header says why it is missing.
    const QString libraryError = SyntaxCheck::libraryErrorLine();
    // The job is made even without a library; the error only joins the header.
    if (!libraryError.isEmpty())
        plan.header.append(libraryError);
    // The files of the model's card table: INCLUDE files before "BEGIN BULK" hold no bulk data.
    plan.request.model = ScopeFiles::BulkDataFiles;
    // The box is read once, so changing it later does not affect this job.
    return std::make_unique<SyntaxJob>(*report, plan, ui->cbIgnoreWarnings->isChecked());
}
