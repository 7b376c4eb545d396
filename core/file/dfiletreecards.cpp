// DFileTree: its side of the card table, the table and its filter proxy that the tree owns, the
// texts that their loads read and the changes of the tree's files that make the table dirty. Only
// here does the tree meet the card table's classes.

#include "core/file/dfiletree.h"

#include "core/file/dfile.h"
#include "core/text/ddocument.h"
#include "modeltree/dmodel.h"
#include "modeltree/dproxymodel.h"

#include <QTimer>

void DFileTree::makeCardTable()
{
    cardModel = new DModel(this);
    proxyModel = new DProxyModel(cardModel, this);
}

void DFileTree::refreshCards()
{
    cardFiles.clear();
    cardFilesListed = false;
    // The table's progress shows from now on, while the texts are taken: an edited text from the
    // next turn of the event loop on, so that the request returns and the progress shows first.
    cardModel->prepareLoad();
    if (modelFile->loadedDocument && !modelFile->loadedDocument->snapshotIsCurrent())
        cardTextTimer->start();
    else
        takeCardTexts();
}

void DFileTree::takeCardTexts()
{
    if (cardModel->preparationCanceled()) {
        cardFiles.clear();
        cardFilesListed = false;
        cardModel->endPreparation();
        return;
    }
    // A slice of the event loop's time at a time, so that the window stays live meanwhile.
    const int sliceMs = 20;
    if (modelFile->loadedDocument && !modelFile->loadedDocument->takeTextPiece(sliceMs)) {
        cardTextTimer->start();
        return;
    }
    // Which files are read follows from the model file's text, current now.
    if (!cardFilesListed) {
        cardFiles = bulkDataFiles(0);
        cardFilesListed = true;
    }
    for (const QSharedPointer<DFile> &file : qAsConst(cardFiles)) {
        if (file->loadedDocument && !file->loadedDocument->takeTextPiece(sliceMs)) {
            cardTextTimer->start();
            return;
        }
    }
    cardFiles.clear();
    cardFilesListed = false;
    cardModel->loadModel(0);
}

void DFileTree::cardLoadStarted()
{
    changedSinceCardLoad.clear();
}

void DFileTree::markCardsDirty(const QVector<DFile *> &files)
{
    // A change made before the table's last load began is in the texts that load read.
    QVector<DFile *> changed;
    for (DFile *file : files) {
        if (changedSinceCardLoad.remove(file))
            changed.append(file);
    }
    if (!changed.isEmpty())
        cardModel->filesChanged(changed);
}
