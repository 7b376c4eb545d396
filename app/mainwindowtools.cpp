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

template<class Dialog> Dialog *MainWindow::madeOnce(Dialog *&dialog)
{
    if (!dialog) {
        dialog = new Dialog(mdiArea, this);
        connectToolDialog(dialog);
    }
    return dialog;
}

void MainWindow::on_actionToolsCheckSyntax_triggered()
{
    execWithModelScope(madeOnce(syntaxDialog));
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
    // The debug dialog's own activateModelScope also takes the model tree's root folder.
    if (modelScopeRequested) {
        debugDialog->activateModelScope();
        modelScopeRequested = false;
    }
    debugDialog->exec();
}

void MainWindow::on_actionToolsModifyFiles_triggered()
{
    madeOnce(modifyDialog)->exec();
}

void MainWindow::on_actionToolsConsolidateFiles_triggered()
{
    execWithModelScope(madeOnce(consolidateDialog));
}

void MainWindow::on_actionToolsProcess_triggered()
{
    execWithModelScope(madeOnce(processDialog));
}

// The template tool works on the active file and its table only: it is not told of the model.
void MainWindow::on_actionToolsTemplate_triggered()
{
    madeOnce(templateDialog)->exec();
}

void MainWindow::runToolOnModel(void (MainWindow::*command)())
{
    modelScopeRequested = true;
    (this->*command)();
}

// Wired as the dialog states: the model file it follows, the kinds of its report that reach "Tool
// Output" and the status bar, the request to show the output; and help for every one.
void MainWindow::connectToolDialog(ToolDialog *dialog)
{
    const ToolRun::Properties &stated = dialog->runProperties();
    if (stated.followsModelFile) {
        dialog->setModelFile(currentModelFile());
        connect(modelTree, &ModelTree::modelFileChanged, dialog, &ToolDialog::setModelFile);
    }
    // A tool whose report goes to "Search Results" sends it there itself, and does not bring "Tool
    // Output" forward.
    if (!stated.reportsToSearchResults) {
        const ToolReport *report = dialog->toolReport();
        const ToolReport::Kinds outputs = stated.outputs;
        if (outputs & ToolReport::TextLines)
            connect(report, &ToolReport::textWritten, toolOutput, &Output::appendText);
        if (outputs & ToolReport::FileLines)
            connect(report, &ToolReport::fileWritten, toolOutput, &Output::appendFile);
        if (outputs & ToolReport::FilePositionLines)
            connect(report, &ToolReport::filePositionWritten, toolOutput, &Output::appendFilePosition);
        if (outputs & ToolReport::CursorLines)
            connect(report, &ToolReport::cursorWritten, toolOutput, &Output::appendCursor);
        if (outputs & ToolReport::StatusMessages)
            connect(report, &ToolReport::statusPosted, statusBar(), &QStatusBar::showMessage);
        if (outputs)
            connect(dialog, &ToolDialog::displayOutputRequested, this, &MainWindow::showToolOutput);
    }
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
