/*
 * Turns the debug form into a DebugJob. makeJob lets acceptRun examine the form, then copies the
 * widgets' state and the cross-reference dialog's choices into a plan and a setup for the job. The
 * root folder has two sources, the stored settings and the model tree: activateModelScope writes
 * the tree's root into the form and keeps a copy, which loadOwnSettings puts back once after the
 * settings have been read. ownSettings ties the widgets to their settings keys.
 */
#include "checks/debugdialog.h"

#include "checks/crossreferencedialog.h"
#include "checks/debugjob.h"
#include "checks/syntaxcheck.h"
#include "core/card/cardlibrary.h"
#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "editor/mdiarea.h"
#include "editor/returnmovesfocus.h"
#include "search/widgetbinding.h"
#include "ui_debugdialog.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// The group of this dialog's settings keys.
const QString keyGroup = SettingsTable::groupPrefix(SettingsTable::Group::Debug);

} // namespace

DebugDialog::DebugDialog(MdiArea *mdiArea, CrossReferenceDialog *crossReference, QWidget *parent)
    : ToolDialog(mdiArea, keyGroup, parent), ui(new Ui::DebugDialog), crossReference(crossReference)
{
    // Registers the compiled-in resources before setupUi builds the form, which may refer to them.
    // A resource file linked from a static library is not registered without this call.
    Q_INIT_RESOURCE(checks);
    // Also connects the on_... slots by name, so renaming a widget in the form cuts off its slot
    // without a compile error.
    ui->setupUi(this);
    properties.progressLabel = tr("Debugging files...");
    properties.refusesMissingFolder = true;
    // The cancellation is one of the totals: it names what was checked.
    properties.cancelLine.clear();
    properties.closingRowLength = 8;
    properties.outputs = ToolReport::TextLines | ToolReport::FileLines | ToolReport::FilePositionLines;
    properties.shownOutputs = ToolReport::TextLines | ToolReport::FileLines;
    setupFrame(ScopeBox::AllButSelection, ui->scopeBox);
    ReturnMovesFocus::install(this, {ui->leRootDir});
    ui->scopeBox->setModelFilesOptionsVisible(false);
    // At the scope box's width the wrapped description needs more height than the minimum gives.
    if (layout()->hasHeightForWidth())
        resize(width(), qMax(height(), layout()->totalHeightForWidth(width())));
    // toggled is emitted only on a change, so the starting state of the folder field and its
    // button has to be set by a direct call.
    on_cbRootDir_toggled(ui->cbRootDir->isChecked());
}

DebugDialog::~DebugDialog()
{
    // Frees only the structure of pointers; the widgets are children of the dialog and go with it.
    // The cross-reference dialog is borrowed and stays untouched.
    delete ui;
}

// ---- form

void DebugDialog::activateModelScope()
{
    ToolDialog::activateModelScope();
    const QString root = modelFile ? modelFile->fileTree()->rootPath : QString();
    // Without a model file, or with an empty root path, the box is cleared but the folder text
    // already in the field is kept. The values are stored as well as shown because reading the
    // settings later would replace what the form shows.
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
    // A cancelled folder dialog returns a null string, and the present folder then stays.
    if (!folder.isNull())
        ui->leRootDir->setText(folder);
}

void DebugDialog::on_leRootDir_textChanged(const QString &text)
{
    // Starts from the application's palette each time, so the red disappears as soon as the text
    // names an existing folder.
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
    // Indexes 0 and 1 leave the box usable, 2 and above disable it. Disabling does not clear its
    // tick.
    ui->cbIgnoreSyntaxWarnings->setEnabled(index < 2);
}

void DebugDialog::loadOwnSettings(const DSettings &settings)
{
    ToolDialog::loadOwnSettings(settings);
    // Has to follow the base class's reading of the settings, or the stored root would win over
    // the model tree's. Clearing the flag limits this to one reading; the next one keeps the
    // stored values unless activateModelScope is called again.
    if (rootFromModelTree) {
        ui->cbRootDir->setChecked(modelTreeChangeRoot);
        ui->leRootDir->setText(modelTreeRootDir);
        rootFromModelTree = false;
    }
}

SettingBindings DebugDialog::ownSettings() const
{
    // The combo boxes are bound by index, so reordering their entries in the form would change
    // what an already stored setting selects.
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
    // Looked at only when the box is ticked. The empty text needs its own test because QDir takes
    // an empty path for the current directory, which would pass as existing.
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
    // A warning only: the run goes on after the message, as the first step can do without the
    // library.
    if (!CardLibrary::isLoaded()) {
        QMessageBox::warning(
            this, windowTitle(),
            SyntaxCheck::libraryMissingText(tr("A Nastran library is not loaded and therefore this tool "
                                               "can only complete the first step.")));
    }
    return true;
}

std::unique_ptr<ToolJob> DebugDialog::makeJob()
{
    // Comes before anything is built; a null job tells the caller that the run was refused.
    if (!acceptRun())
        return nullptr;
    const ScopeBox::Scope scope = scopeBox->currentScope();
    // The cross reference's form as it is now: a later change of it does not reach this run.
    const CrossReferenceChoice crossReferenceChecks = crossReference->chosenChecks();
    ToolJob::Plan plan;
    // Without an MDI area the count is 0. The plural follows it: 1 gives "1 file", 3 gives "3
    // files".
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
    // All five values go into one arg call, so a percent sign in the root folder, as in "/a%2b",
    // is kept as text and not filled with a later value.
    const QString options
        = tr(" Options:\n  Check: %1; with INCLUDES's: %2\n  Change root directory: %3\n  Ignore syntax warnings: "
             "%4\n%5")
              .arg(ui->comboSteps->currentText(), ui->comboIncludeLevels->currentText(),
                   ui->cbRootDir->isChecked() ? QStringLiteral("YES (%1)").arg(ui->leRootDir->text())
                                              : QStringLiteral("NO"),
                   ui->cbIgnoreSyntaxWarnings->isChecked() ? QStringLiteral("YES") : QStringLiteral("NO"),
                   crossReferenceChecks.optionsSummary(QStringLiteral("  ")));
    plan.header = {header, options};
    const QString libraryError = SyntaxCheck::libraryErrorLine();
    if (!libraryError.isEmpty())
        plan.header.append(libraryError);
    // Every text file of the scope is a model (a file of another kind gets the frame's skip line);
    // the model scope is the model file.
    plan.request.model = ScopeFiles::WholeModel;

    DebugJob::Setup setup;
    setup.crossReference = crossReferenceChecks;
    // Steps and INCLUDE levels travel as positions in their combo boxes, so the order of the
    // entries must match what DebugJob expects.
    setup.steps = ui->comboSteps->currentIndex();
    setup.levels = ui->comboIncludeLevels->currentIndex();
    setup.changeRoot = ui->cbRootDir->isChecked();
    setup.rootDir = ui->leRootDir->text();
    setup.ignoreSyntaxWarnings = ui->cbIgnoreSyntaxWarnings->isChecked();
    return std::make_unique<DebugJob>(*report, plan, setup);
}
