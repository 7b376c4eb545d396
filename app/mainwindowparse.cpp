/*
 * Builds the parse dialog at its first use and runs that same instance afterwards.
 */
#include "app/mainwindow.h"

#include "parse/parsedialog.h"

void MainWindow::on_actionToolsParse_triggered()
{
    if (!parseDialog) {
        parseDialog = new ParseDialog(mdiArea, this);
        connectToolDialog(parseDialog);
    }
    parseDialog->exec();
}
