#ifndef CARDLIBRARYFIXTURE_H
#define CARDLIBRARYFIXTURE_H

#include <QTemporaryDir>
#include <QVariantHash>

// Settings written into the test binary's own "Corvale.ini", and a small card library of GRID,
// CBAR and FORCE written into a temporary folder.
class CardLibraryFixture
{
public:
    // Replaces the settings file by these keys.
    static void writeSettings(const QVariantHash &keys);
    // Writes the card library, names it in the settings and loads it.
    void loadCardLibrary();

protected:
    QTemporaryDir dir;
};

#endif // CARDLIBRARYFIXTURE_H
