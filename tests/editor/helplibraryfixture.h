#ifndef HELPLIBRARYFIXTURE_H
#define HELPLIBRARYFIXTURE_H

#include <QString>
#include <QTemporaryDir>

// Two small card libraries for the card help pages, written into a temporary folder that the
// settings name as the library folder.
//
// "Help Lib" (description "Help test cards", revision 7):
//   PANEL  family 0; a "[blank]" field 4, a gap at 5, no description at 7, an ignored field 9,
//          G2 (13) refers to G1 (12), limits, char lists and defaults; last field 14, two lines.
//   SPRING Element; its last field K (3) is repeated.
//   DAMPER Element; its last field (4) is "[blank]" and ignored.
//   BEAMX  Node; an alternate format whose field 4 is G0 in place of X1 and whose field 5 is blank.
//   TODO   Other; no field definitions.
//   LINKS  a description with links of several schemes.
// "Other Lib" (description "Other test cards", revision 2): PANEL only, described "Second PANEL".
class HelpLibraryFixture
{
public:
    static QString helpLibrary() { return QStringLiteral("Help Lib"); }
    static QString otherLibrary() { return QStringLiteral("Other Lib"); }

    // Writes both libraries, names the folder in the settings and loads "Help Lib".
    void writeHelpLibraries();
    // Loads the named library; a name without a file leaves the library empty.
    static void loadLibrary(const QString &name);

protected:
    QTemporaryDir libraryDir;
};

#endif // HELPLIBRARYFIXTURE_H
