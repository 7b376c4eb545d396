/*
 * Builds small card libraries as JSON and installs them for the tests. The field helpers feed
 * card(), whose objects are gathered into an array for install(); that writes the compressed
 * library into the scratch folder, points the settings at it and loads it. A separate function
 * reads the library that lies beside the test program.
 */
#include "tests/support/testcardlibrary.h"

#include "core/card/cardlibrary.h"
#include "core/settings/dsettings.h"
#include "tests/support/scratchfolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QtTest>

// kind is itself the name of a JSON flag, which is set to true.
QJsonObject TestCardLibrary::key(int index, const char *name, const char *kind, bool required)
{
    return {{"index", index}, {"name", name}, {"valueType", Int}, {"isRequired", required}, {kind, true}};
}

// A family of 0 and an empty card list are left out of the object instead of being stored.
QJsonObject TestCardLibrary::reference(int index, const char *name, int family, const QStringList &cards)
{
    QJsonObject field {{"index", index}, {"name", name}, {"valueType", Int}, {"isForeignKey", true}};
    if (family)
        field.insert("foreignFamily", family);
    if (!cards.isEmpty())
        field.insert("foreignCards", QJsonArray::fromStringList(cards));
    return field;
}

QJsonObject TestCardLibrary::real(int index, const char *name)
{
    return {{"index", index}, {"name", name}, {"valueType", Real}};
}

QJsonObject TestCardLibrary::card(const char *name, int family, const QJsonArray &fields, const QStringList &cards)
{
    QJsonObject object {{"name", name}, {"family", family}, {"fields", fields}};
    if (!cards.isEmpty())
        object.insert("cards", QJsonArray::fromStringList(cards));
    return object;
}

// References go by family number: PID of CQUAD4 names family 6, which both PSHELL and PBAR have,
// and G1 to G4 name family 3, that of GRID.
QJsonArray TestCardLibrary::structuralCards()
{
    return {
        card("GRID", 3, {key(2, "ID"), reference(3, "CP", 2), real(4, "X1"), real(5, "X2"), real(6, "X3")}),
        card("CORD2R", 2, {key(2, "CID")}),
        card("MAT1", 5, {key(2, "MID"), real(3, "E")}),
        card("PSHELL", 6, {key(2, "PID"), reference(3, "MID", 5)}),
        card("PBAR", 6, {key(2, "PID"), reference(3, "MID", 5)}),
        card("CQUAD4", 4,
             {key(2, "EID"), reference(3, "PID", 6), reference(4, "G1", 3), reference(5, "G2", 3),
              reference(6, "G3", 3), reference(7, "G4", 3)}),
    };
}

QJsonObject TestCardLibrary::includeCard()
{
    return card("INCLUDE", 8, {QJsonObject {{"index", 2}, {"name", "FILENAME"}, {"isRepeated", true}}});
}

void TestCardLibrary::install(const ScratchFolder &folder, const QString &version, int revision,
                              const QJsonArray &cards)
{
    const QByteArray json = QJsonDocument(QJsonObject {{"version", 1}, {"revision", revision}, {"bulk", cards}})
                                .toJson(QJsonDocument::Compact);
    // Version "NX Nastran 10" gives the file name NX_Nastran_10.cvl.
    const QString fileName = QString(version).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".cvl");
    const QString path = folder.write(QStringLiteral("libraries/") + fileName, qCompress(json));
    {
        // The block ends the settings object before the rescan and load below.
        DSettings settings;
        settings.setValue("rezave/libraryPath", QFileInfo(path).absolutePath());
        settings.setValue("rezave/nastranVersion", version);
    }
    CardLibrary::rescanFolder();
    // A failed check returns from this function only, not from the test that called it.
    QVERIFY(CardLibrary::load());
}

QByteArray TestCardLibrary::shippedLibrary(bool cut)
{
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/libraries/NX_Nastran_10.cvl"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no shipped library beside the test program");
    const QByteArray whole = file.readAll();
    return cut ? whole.left(whole.size() / 2) : whole;
}
