/*
 * Writes a small model of nested INCLUDE files to a scratch folder and brings the tree dock into a
 * known state for a test. The constructor prepares the library and the decks, model opens the top
 * file, and showExpanded puts it in the dock. find and showCards work on what the dock then shows,
 * so they come after that.
 */
#include "modeltreefixture.h"

#include "cardtablefixture.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "modeltree/dmodel.h"
#include "modeltree/modeltree.h"

#include <QTest>
#include <QTreeView>

ModelTreeFixture::ModelTreeFixture()
{
    CardTableFixture::loadLibrary(folder);
    folder.write("main.dat",
                 "SOL 101\nCEND\nBEGIN BULK\n"
                 "INCLUDE 'nodes.dat'\n"
                 "INCLUDE 'props.dat'\n"
                 "$INCLUDE 'old.dat'\n"
                 "INCLUDE 'missing.dat'\n"
                 "CQUAD4,10,1,1,2,3,4\n"
                 "CQUAD4,11,1,1,2,3,99\n"
                 "CBAR,20,2,1,2\n"
                 "FORCE,100,1,5.\n"
                 "ENDDATA\n");
    // The INCLUDE here puts more.dat two levels below main.dat, so expanding has to go deeper than
    // one file.
    folder.write("nodes.dat",
                 "INCLUDE 'more.dat'\n"
                 "GRID,1,,0.,0.,0.\n"
                 "GRID,2,,1.,0.,0.\n"
                 "GRID,3,,1.,1.,0.\n");
    folder.write("more.dat",
                 "GRID,4,2,0.,1.,0.\n"
                 "CORD2R,2\n"
                 "SPOINT,7,8\n");
    folder.write("props.dat",
                 "PSHELL,1,1\n"
                 "PBAR,2,1\n"
                 "MAT1    1       2.1+5\n");
    folder.write("old.dat", "GRID,9,,0.,0.,9.\n");
}

QSharedPointer<DFile> ModelTreeFixture::file(const QString &name) const
{
    const QSharedPointer<DFile> file = DFileFactory::getFile(path(name), false);
    // Any file asked for comes back typed as a model, an included one such as nodes.dat too.
    if (file->type != DFile::NastranModel)
        file->setIsNastranModel(true);
    return file;
}

QSharedPointer<DFile> ModelTreeFixture::model() const
{
    return file("main.dat");
}

void ModelTreeFixture::showExpanded(ModelTree &tree, const QSharedPointer<DFile> &model)
{
    tree.setModelFile(model);
    // Items tell whether they have children once the scan of new items has checked their files.
    DFileTree *files = model->fileTree();
    // expandAll reaches only the items present, and a scan may reveal more below them, so it is
    // repeated; main.dat, nodes.dat and more.dat already need several rounds. A scan that times
    // out only warns, and the passes go on.
    for (int pass = 0; pass < 5; ++pass) {
        tree.treeView()->expandAll();
        QCoreApplication::processEvents();
        if (!QTest::qWaitFor([files] { return files->checkWatcher->isFinished(); }, 10000))
            qWarning("the scan of the INCLUDE files did not finish");
        QCoreApplication::processEvents();
    }
}

QModelIndex ModelTreeFixture::find(ModelTree &tree, const QString &text)
{
    QTreeView *view = tree.treeView();
    // indexBelow steps through the rows as displayed, so an item under a collapsed parent is not
    // found. The first match from the top wins; without one the index is invalid.
    for (QModelIndex index = view->model()->index(0, 0); index.isValid(); index = view->indexBelow(index)) {
        if (index.data().toString() == text)
            return index;
    }
    return {};
}

bool ModelTreeFixture::showCards(ModelTree &tree)
{
    tree.setCardMode(true);
    DModel *cards = tree.currentModelFile()->fileTree()->cardModel;
    // A finished watcher alone is not enough: the table must also report itself loaded.
    return CardTableFixture::waitForLoad(cards) && cards->isLoaded();
}
