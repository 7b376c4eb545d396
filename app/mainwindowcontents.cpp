/*
 * Builds the contents outline dock and wires it between the document area and the options dialog.
 * A file activated in the document area reaches the viewer, and the viewer's requests come back as
 * cursor jumps, the options' contents page or the parse tool.
 */
#include "app/mainwindow.h"

#include "app/optionsdialog.h"
#include "core/file/dfile.h"
#include "editor/mdiarea.h"
#include "modeltree/contentsviewer.h"

#include <QDockWidget>
#include <QStandardItemModel>

void MainWindow::buildContentsDock()
{
    // The options dialog and the document area must exist by now: the viewer takes the dialog's
    // profiles model, and the connections use mdiArea.
    contentsViewer = new ContentsViewer(options->profilesModel);
    dockContentsViewer
        = addDock(QStringLiteral("Contents Viewer"), QStringLiteral("dockContentsViewer"), contentsViewer);
    connect(dockContentsViewer, &QDockWidget::visibilityChanged, contentsViewer,
            &ContentsViewer::dockVisibilityChanged);
    connect(mdiArea, &MdiArea::subWindowFileActivated, contentsViewer, &ContentsViewer::activeFileChanged);
    connect(contentsViewer, &ContentsViewer::goToCursorRequested, mdiArea, &MdiArea::goToCursor);
    connect(contentsViewer, &ContentsViewer::goToContentOptionsRequested, this, &MainWindow::showContentsOptions);
    connect(contentsViewer, &ContentsViewer::parseFilesRequested, this, &MainWindow::on_actionToolsParse_triggered);
}

void MainWindow::showContentsOptions()
{
    options->showOnPage(OptionsDialog::PageContents);
}
