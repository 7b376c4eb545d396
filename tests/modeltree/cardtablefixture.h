#ifndef CARDTABLEFIXTURE_H
#define CARDTABLEFIXTURE_H

#include "tests/support/scratchfolder.h"

#include <QByteArray>
#include <QSharedPointer>
#include <QStringList>

class DFile;
class DModel;
class QAbstractItemModel;
class QModelIndex;

// Scratch decks loaded through their tree's card table, against a small card library of families,
// foreign families and foreign card names that the fixture writes:
//   GRID (Node): ID, CP -> Coord;  CORD2R (Coord): CID;  MAT1 (Material): MID;
//   PSHELL, PBAR (Property): PID, MID -> Material;
//   CQUAD4 (Element): EID, PID -> Property, G1..G4 -> Node;
//   CBAR (Element): EID, PID -> Property named PBAR, GA, GB -> Node;
//   FORCE (Load): SID, G -> Node;  OTHER1 (Other): ID;  OTHREF (Other): ID, REF -> Other;
//   SPOINT (Node): ID1, ID2, a record per ID;
//   INCLUDE (Other), so that INCLUDE statements are no cards.
class CardTableFixture
{
public:
    // Writes the library, names it in the settings ("Corvale.ini" beside the test) and loads it.
    static void loadLibrary(const ScratchFolder &folder);
    // Loads the card table of the model file and waits for its completion.
    static bool load(DModel *model, int levels = 0);
    static bool waitForLoad(DModel *model);
    // "NAME:ID" of every row below parent (fetching first).
    static QStringList rowTexts(QAbstractItemModel *model, const QModelIndex &parent);
    // A deck of free-field bulk cards: header "BEGIN BULK" first unless bulk is false.
    static QByteArray deck(const QStringList &cards, bool bulk = true);
};

#endif // CARDTABLEFIXTURE_H
