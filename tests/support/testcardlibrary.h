#ifndef TESTCARDLIBRARY_H
#define TESTCARDLIBRARY_H

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class ScratchFolder;

// Small card libraries that tests write and load: the JSON of cards and fields, and the
// structural cards most fixtures share, in the families 2 Coord, 3 Node, 4 Element, 5 Material,
// 6 Property (1 Singleton, 7 Load and 8 Other for the cards a fixture adds):
//   GRID (Node): ID (required), CP -> Coord, X1..X3;  CORD2R (Coord): CID;  MAT1 (Material): MID, E;
//   PSHELL, PBAR (Property): PID, MID -> Material;  CQUAD4 (Element): EID, PID -> Property,
//   G1..G4 -> Node;  INCLUDE (Other), so that INCLUDE statements are no cards of interest.
class TestCardLibrary
{
public:
    enum ValueType { Int = 1, Real = 2 };

    // An integer key field, by default a required primary key.
    static QJsonObject key(int index, const char *name, const char *kind = "isPrimaryKey", bool required = true);
    // An integer reference to a family (0: any) and, when given, to those cards only.
    static QJsonObject reference(int index, const char *name, int family, const QStringList &cards = {});
    static QJsonObject real(int index, const char *name);
    // A card; cards names the cards whose IDs it shares, when given.
    static QJsonObject card(const char *name, int family, const QJsonArray &fields, const QStringList &cards = {});

    // GRID, CORD2R, MAT1, PSHELL, PBAR and CQUAD4, in this order.
    static QJsonArray structuralCards();
    static QJsonObject includeCard();

    // Writes the cards as the library version (its file "libraries/<version, blanks as _>.cvl" in
    // the folder), names it in the settings and loads it.
    static void install(const ScratchFolder &folder, const QString &version, int revision, const QJsonArray &cards);

    // The bytes of the library shipped beside the test program; cut, its first half, as a file
    // cut short reads.
    static QByteArray shippedLibrary(bool cut = false);
};

#endif // TESTCARDLIBRARY_H
