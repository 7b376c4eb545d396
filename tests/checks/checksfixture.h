#ifndef CHECKSFIXTURE_H
#define CHECKSFIXTURE_H

#include "tests/support/scratchfolder.h"

#include <QSharedPointer>
#include <QStringList>

class DFile;
class DModel;

// A small card library that the checks' tests write and load, and helpers for their decks:
//   GRID (Node): ID (required), CP -> Coord, X1..X3;  CORD2R (Coord): CID;  MAT1 (Material): MID;
//   PSHELL, PBAR (Property): PID, MID -> Material;
//   CQUAD4 (Element): EID, PID -> Property, G1..G4 -> Node;
//   CBAR (Element, cards: CBAR CBEAM): EID, PID -> Property named PBAR, GA, GB -> Node;
//   CBEAM (Element, cards: CBEAM): EID, PID -> Property, GA, GB -> Node;
//   FORCE (Load): SID secondary, G -> Node, F;  MDLPRM (Singleton): ID, V;
//   INCLUDE (Other), so that INCLUDE statements are no cards of the card lists' interest.
class ChecksFixture
{
public:
    // Writes the library into the folder, names it in the settings and loads it.
    static void loadLibrary(const ScratchFolder &folder);
    // Points the settings at the library shipped beside the test and loads it.
    static void loadShippedLibrary();
    // Loads the model file's card table, waiting for its completion; false on a time-out.
    static bool loadModel(const QSharedPointer<DFile> &model, int levels = 0);
    // "SOL 101", "CEND", "BEGIN BULK" and the cards, one a line.
    static QByteArray deck(const QStringList &cards);
};

#endif // CHECKSFIXTURE_H
