/*
 * Turns the state of the form into a ModifyJob that changes files, and asks before files on disk
 * are rewritten. The check boxes are the shared state: options() reads them for the job and for
 * the Ok button, actionsText() for the report's header. A run goes through makeJob, which confirms
 * the scope first; modifyDocument and modifyText build a short-lived job from the same set-up and
 * skip that question. Whatever changes the boxes has to be followed by updateUi.
 */
#include "filetools/modifydialog.h"

#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "core/settings/settingstable.h"
#include "search/widgetbinding.h"
#include "ui_ModifyDialog.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

ModifyDialog::ModifyDialog(MdiArea *mdiArea, QWidget *parent)
    : ToolDialog(mdiArea, SettingsTable::groupPrefix(SettingsTable::Group::Modify), parent), ui(new Ui::ModifyDialog)
{
    // Registers the compiled-in resources explicitly, which Qt needs when they come from a static
    // library; done before setupUi, whose widgets may use them.
    Q_INIT_RESOURCE(filetools);
    ui->setupUi(this);
    properties.progressLabel = tr("Modifying files...");
    properties.refusesMissingFolder = true;
    properties.closingRowLength = 8;
    properties.outputs = ToolReport::TextLines | ToolReport::FileLines;
    properties.shownOutputs = ToolReport::TextLines | ToolReport::FileLines;
    setupFrame(ScopeBox::AllScopes, ui->scopeBox);
    ui->scopeBox->setModelFilesInFilesVisible(true);
    updateUi();
}

ModifyDialog::~ModifyDialog()
{
    // Frees just the structure of pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

// Two ticked boxes labelled A and B give 'A' & 'B'. The & that marks a label's shortcut key is
// removed from a copy, so the box keeps it. The forced option is not listed.
QString ModifyDialog::actionsText() const
{
    QStringList pieces;
    for (const QCheckBox *box :
         {ui->cbEnsureNewlineAtEnd, ui->cbConvertTabs, ui->cbConvertCards, ui->cbCleanWhitespace}) {
        if (box->isChecked())
            pieces << QLatin1Char('\'') + box->text().remove(QLatin1Char('&')) + QLatin1Char('\'');
    }
    return pieces.join(QStringLiteral(" & "));
}

TextModifier::Options ModifyDialog::options() const
{
    TextModifier::Options chosen;
    chosen.ensureNewline = ui->cbEnsureNewlineAtEnd->isChecked();
    chosen.expandTabs = ui->cbConvertTabs->isChecked();
    chosen.convertCards = ui->cbConvertCards->isChecked();
    chosen.trimTrailing = ui->cbCleanWhitespace->isChecked();
    // The index itself is the format, so the order of the combo box's entries must agree with what
    // TextModifier expects. Format and forced are filled in even when card conversion is off.
    chosen.format = ui->comboConvertTo->currentIndex();
    chosen.forced = ui->cbConvertHard->isChecked();
    return chosen;
}

// Read from the form at the moment of the call; a job keeps these values even if the form changes
// later.
ModifyJob::Setup ModifyDialog::jobSetup() const
{
    ModifyJob::Setup setup;
    setup.area = mdiArea;
    setup.title = windowTitle();
    setup.progressLabel = properties.progressLabel;
    setup.options = options();
    setup.inFiles = ui->scopeBox->inFiles();
    return setup;
}

ModifyJob::Result ModifyDialog::modifyDocument(Editor *editor, bool selectionOnly)
{
    // An empty plan will do: the job is used for this one call and is gone when it returns,
    // without a header or a question.
    return ModifyJob(*report, ToolJob::Plan(), jobSetup()).modifyDocument(editor, selectionOnly);
}

ModifyJob::Result ModifyDialog::modifyText(QSharedPointer<DFile> file, bool checkOnly)
{
    return ModifyJob(*report, ToolJob::Plan(), jobSetup()).modifyText(file, checkOnly);
}

// With no action chosen, or no scope, there is nothing to run and Ok is disabled. The conversion
// frame follows its own check box.
void ModifyDialog::updateUi()
{
    ui->frameConvert->setEnabled(ui->cbConvertCards->isChecked());
    if (QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok))
        ok->setEnabled(options().any() && ui->scopeBox->currentScope() != ScopeBox::None);
}

// Qt connects this slot and those below by name, on_<object>_clicked, so renaming a widget alone
// breaks the link silently. clicked comes from the user and not from setChecked.
void ModifyDialog::on_cbCleanWhitespace_clicked()
{
    updateUi();
}

void ModifyDialog::on_cbEnsureNewlineAtEnd_clicked()
{
    updateUi();
}

void ModifyDialog::on_cbConvertTabs_clicked()
{
    updateUi();
}

void ModifyDialog::on_cbConvertCards_clicked()
{
    updateUi();
}

// Setting boxes from code sends no clicked signal, so the buttons are brought up to date here,
// after the base class has loaded.
void ModifyDialog::loadOwnSettings(const DSettings &settings)
{
    ToolDialog::loadOwnSettings(settings);
    updateUi();
}

// The keys are the names of the saved values: renaming one loses the user's setting. The
// conversion format is saved as an index, so reordering the combo box changes what a saved value
// means.
SettingBindings ModifyDialog::ownSettings() const
{
    return {WidgetBinding::checked(ui->cbEnsureNewlineAtEnd, ownKey("optNewline")),
            WidgetBinding::checked(ui->cbConvertTabs, ownKey("optExpandTabs")),
            WidgetBinding::checked(ui->cbCleanWhitespace, ownKey("optTrimSpaces")),
            WidgetBinding::checked(ui->cbConvertCards, ownKey("optConvertCards")),
            WidgetBinding::checked(ui->cbConvertHard, ownKey("optConvertCardsForced")),
            WidgetBinding::boundedIndex(ui->comboConvertTo, ownKey("optConvertCardsTo"))};
}

// Returns null when no scope is chosen or the user declines, before any plan is made.
std::unique_ptr<ToolJob> ModifyDialog::makeJob()
{
    const ScopeBox::Scope scope = ui->scopeBox->currentScope();
    if (scope == ScopeBox::None || !confirmScope(scope))
        return nullptr;
    ToolJob::Plan plan;
    plan.header = {tr("Actions: %1").arg(actionsText())};
    plan.request.access = ScopeFiles::Writing;
    // A folder run shows a busy indicator; the bar of the other scopes moves through each file's
    // share of its change, the share that the label gives.
    plan.progressSteps = scope == ScopeBox::FolderFiles ? ToolRun::Busy : 100;
    return std::make_unique<ModifyJob>(*report, plan, jobSetup());
}

// Asks in the two cases that write straight to disk: a model's files with "In files" set, and a
// folder. Other scopes pass without a question, as does the model scope when there is no model.
bool ModifyDialog::confirmScope(ScopeBox::Scope scope)
{
    if (scope == ScopeBox::ModelFiles && ui->scopeBox->inFiles() && modelFile) {
        QMessageBox box(QMessageBox::Information, windowTitle(),
                        tr("With the 'In files' option set, modifications will be made directly to the model "
                           "files\nTHIS CANNOT BE UNDONE!\n\nOK to continue?"),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        // Pressing Enter by habit must not start a change that cannot be undone.
        box.setDefaultButton(QMessageBox::Cancel);
        // Files outside the model's folder are named, since they are written too.
        DFileTree *tree = modelFile->fileTree();
        QStringList outside;
        // The list goes as deep as the include level chosen in the form. A file without a tree
        // item is left out of the details.
        for (const QSharedPointer<DFile> &file : tree->allFiles(ui->scopeBox->maxIncludeLevel())) {
            const DFileTreeItem *item = tree->itemOf(file.data());
            if (item && tree->isOutsideRoot(item))
                outside << file->displayPath();
        }
        if (!outside.isEmpty())
            box.setDetailedText(outside.join(QLatin1Char('\n')));
        return box.exec() == QMessageBox::Ok;
    }
    if (scope == ScopeBox::FolderFiles) {
        const QString folder = ui->scopeBox->folder();
        // The empty name is tested separately because a QDir with an empty path means the current
        // directory, which exists.
        if (folder.isEmpty() || !ui->scopeBox->directory().exists()) {
            QMessageBox::warning(this, windowTitle(), tr("Specified folder does not exist!\n'%1'").arg(folder));
            return false;
        }
        return QMessageBox::information(this, windowTitle(),
                                        tr("Modifications will be made directly to the files within the "
                                           "folder\nTHIS CANNOT BE UNDONE!\n\nOK to continue?"),
                                        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
            == QMessageBox::Ok;
    }
    return true;
}
