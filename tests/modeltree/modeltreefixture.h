#ifndef MODELTREEFIXTURE_H
#define MODELTREEFIXTURE_H

#include "tests/support/scratchfolder.h"

#include <QSharedPointer>
#include <QString>

class DFile;
class DFileTree;
class ModelTree;
class QModelIndex;

// A small model in a scratch folder, against the card table fixture's library:
//   main.dat   INCLUDE 'nodes.dat', INCLUDE 'props.dat', $INCLUDE 'old.dat', INCLUDE 'missing.dat',
//              two CQUAD4 (the second names the missing node 99), a CBAR, a FORCE
//   nodes.dat  INCLUDE 'more.dat', GRID 1 to 3
//   more.dat   GRID 4 in coordinate system 2, CORD2R 2, SPOINT 7 8 (a card of two IDs)
//   props.dat  PSHELL 1, PBAR 2, MAT1 1 (the one card in small fixed field)
//   old.dat    (commented out) GRID 9
class ModelTreeFixture
{
public:
    ModelTreeFixture();

    // The model file, typed as a model.
    QSharedPointer<DFile> model() const;
    QSharedPointer<DFile> file(const QString &name) const;
    QString path(const QString &name) const { return folder.filePath(name); }

    // Shows the model in the dock and expands its whole tree (fetching every level).
    static void showExpanded(ModelTree &tree, const QSharedPointer<DFile> &model);
    // The tree item shown with that text.
    static QModelIndex find(ModelTree &tree, const QString &text);
    // Card mode on, with the card table loaded.
    static bool showCards(ModelTree &tree);

    ScratchFolder folder;
};

#endif // MODELTREEFIXTURE_H
