#include "app/mainwindow.h"

#include "app/help.h"
#include "checks/syntaxdialog.h"
#include "core/dfile.h"
#include "editor/output.h"

#include <QStatusBar>

void MainWindow::on_actionToolsCheckSyntax_triggered()
{
    if (!syntaxDialog) {
        syntaxDialog = new SyntaxDialog(mdiArea, this);
        connectToolDialog(syntaxDialog);
    }
    execWithModelScope(syntaxDialog);
}

void MainWindow::runToolOnModel(void (MainWindow::*command)())
{
    modelScopeRequested = true;
    (this->*command)();
}

void MainWindow::connectToolDialog(ToolDialog *dialog)
{
    dialog->setModelFile(currentModelFile());
    connect(dialog, &ToolDialog::outputText, toolOutput, &Output::appendText);
    connect(dialog, &ToolDialog::outputFile, toolOutput, &Output::appendFile);
    connect(dialog, &ToolDialog::outputFilePosition, toolOutput, &Output::appendFilePosition);
    connect(dialog, &ToolDialog::outputCursor, toolOutput, &Output::appendCursor);
    connect(dialog, QOverload<const QString &, int>::of(&ToolDialog::postStatus), statusBar(),
            &QStatusBar::showMessage);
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
