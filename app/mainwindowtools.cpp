#include "app/mainwindow.h"

#include "app/help.h"
#include "app/optionsdialog.h"
#include "checks/crossreferencedialog.h"
#include "checks/debugdialog.h"
#include "checks/syntaxdialog.h"
#include "core/file/dfile.h"
#include "editor/output.h"
#include "filetools/consolidatedialog.h"
#include "filetools/modifydialog.h"
#include "filetools/processdialog.h"
#include "filetools/templatedialog.h"
#include "modeltree/modeltree.h"

#include <QStatusBar>

void MainWindow::on_actionToolsCheckSyntax_triggered()
{
    if (!syntaxDialog) {
        syntaxDialog = new SyntaxDialog(mdiArea, this);
        connectToolDialog(syntaxDialog);
    }
    execWithModelScope(syntaxDialog);
}

void MainWindow::initCrossRefDlg()
{
    if (crossReferenceDialog)
        return;
    crossReferenceDialog = new CrossReferenceDialog(this);
    connectToolDialog(crossReferenceDialog);
    // Made after the construction's library reload, which therefore runs first.
    connect(options, &OptionsDialog::nastranVersionChanged, crossReferenceDialog,
            &CrossReferenceDialog::nastranVersionChanged);
}

// The cross reference always works on the current model: no scope step.
void MainWindow::on_actionToolsCrossreference_triggered()
{
    initCrossRefDlg();
    crossReferenceDialog->exec();
}

// The debug run is built with the cross-reference dialog, whose checks and options it uses.
void MainWindow::on_actionToolsDebug_triggered()
{
    initCrossRefDlg();
    if (!debugDialog) {
        debugDialog = new DebugDialog(mdiArea, crossReferenceDialog, this);
        connectToolDialog(debugDialog);
        connect(debugDialog, &DebugDialog::crossRefDlgRequested, crossReferenceDialog,
                &CrossReferenceDialog::showOptionsOnly);
    }
    if (modelScopeRequested) {
        debugDialog->activateModelScope();
        modelScopeRequested = false;
    }
    debugDialog->exec();
}

void MainWindow::on_actionToolsModifyFiles_triggered()
{
    if (!modifyDialog) {
        modifyDialog = new ModifyDialog(mdiArea, this);
        connectToolDialog(modifyDialog);
    }
    modifyDialog->exec();
}

void MainWindow::on_actionToolsConsolidateFiles_triggered()
{
    if (!consolidateDialog) {
        consolidateDialog = new ConsolidateDialog(mdiArea, this);
        connectToolDialog(consolidateDialog);
    }
    execWithModelScope(consolidateDialog);
}

void MainWindow::on_actionToolsProcess_triggered()
{
    if (!processDialog) {
        processDialog = new ProcessDialog(mdiArea, this);
        connectToolDialog(processDialog);
    }
    execWithModelScope(processDialog);
}

// The template tool works on the active file and its table only: it is not told of the model.
void MainWindow::on_actionToolsTemplate_triggered()
{
    if (!templateDialog) {
        templateDialog = new TemplateDialog(mdiArea, this);
        connectToolDialog(templateDialog);
    }
    templateDialog->exec();
}

void MainWindow::runToolOnModel(void (MainWindow::*command)())
{
    modelScopeRequested = true;
    (this->*command)();
}

namespace {

// What the main window connects when it builds a tool dialog, by the dialog's class.
struct ToolRow
{
    enum Output { Text = 0x1, File = 0x2, FilePosition = 0x4, Cursor = 0x8 };

    const char *dialogClass;
    bool modelFile;
    int outputs; // Output bits: the signals that reach "Tool Output"
    bool postStatus;
    bool showsOutput;
};

// Batch search writes to "Search Results" through the search dialog's engine: no outputs here.
constexpr ToolRow toolRows[] = {
    {"BatchSearch", true, 0, false, false},
    {"ModifyDialog", true, ToolRow::Text | ToolRow::File, false, true},
    {"ConsolidateDialog", true, ToolRow::Text | ToolRow::File, false, true},
    {"SyntaxDialog", true, ToolRow::Text | ToolRow::File | ToolRow::FilePosition | ToolRow::Cursor, true, true},
    {"ProcessDialog", true, ToolRow::Text | ToolRow::File, true, true},
    {"TemplateDialog", false, ToolRow::Text | ToolRow::File, false, true},
    {"CrossReferenceDialog", true, ToolRow::Text | ToolRow::File | ToolRow::FilePosition, true, true},
    {"ParseDialog", true, ToolRow::Text | ToolRow::File | ToolRow::Cursor, true, true},
    {"DebugDialog", true, ToolRow::Text | ToolRow::File | ToolRow::FilePosition, false, true},
};

const ToolRow &toolRow(const ToolDialog *dialog)
{
    const char *name = dialog->metaObject()->className();
    for (const ToolRow &row : toolRows) {
        if (qstrcmp(row.dialogClass, name) == 0)
            return row;
    }
    qFatal("no Tools row for %s", name);
}

} // namespace

void MainWindow::connectToolDialog(ToolDialog *dialog)
{
    const ToolRow &row = toolRow(dialog);
    if (row.modelFile) {
        dialog->setModelFile(currentModelFile());
        connect(modelTree, &ModelTree::modelFileChanged, dialog, &ToolDialog::setModelFile);
    }
    if (row.outputs & ToolRow::Text)
        connect(dialog, &ToolDialog::outputText, toolOutput, &Output::appendText);
    if (row.outputs & ToolRow::File)
        connect(dialog, &ToolDialog::outputFile, toolOutput, &Output::appendFile);
    if (row.outputs & ToolRow::FilePosition)
        connect(dialog, &ToolDialog::outputFilePosition, toolOutput, &Output::appendFilePosition);
    if (row.outputs & ToolRow::Cursor)
        connect(dialog, &ToolDialog::outputCursor, toolOutput, &Output::appendCursor);
    if (row.postStatus) {
        connect(dialog, QOverload<const QString &, int>::of(&ToolDialog::postStatus), statusBar(),
                &QStatusBar::showMessage);
        connect(dialog, QOverload<const QString &>::of(&ToolDialog::postStatus), statusBar(),
                [this](const QString &text) { statusBar()->showMessage(text); });
    }
    if (row.showsOutput)
        connect(dialog, &ToolDialog::displayOutputRequested, this, &MainWindow::showToolOutput);
    connect(dialog, &ToolDialog::helpRequested, this, [this](const QString &keyword) {
        if (help)
            help->showHelpForKeyword(keyword);
    });
}

void MainWindow::execWithModelScope(ToolDialog *dialog)
{
    if (modelScopeRequested) {
        dialog->activateModelScope();
        modelScopeRequested = false;
    }
    dialog->exec();
}
