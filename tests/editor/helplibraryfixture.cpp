/*
 * Writes two compressed JSON card libraries whose cards each cover special cases of the help page,
 * then selects one through the settings. The helpers build the JSON from the inside out: fields go
 * into cards, cards into a library file. The folder has to be set and rescanned before a library
 * can be loaded by name, which is the order writeHelpLibraries() keeps; afterwards loadLibrary()
 * alone switches between the two.
 */
#include "helplibraryfixture.h"

#include "core/card/cardlibrary.h"
#include "core/settings/dsettings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Value types: 1 integer, 2 real, 3 character.
QJsonObject field(int index, const char *name, int valueType, const char *description,
                  const QJsonObject &extra = QJsonObject())
{
    QJsonObject object {{"index", index}, {"name", name}, {"valueType", valueType}, {"description", description}};
    // Keys in extra are inserted last, so they would replace a basic key of the same name.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QJsonObject card(const char *name, int family, const char *description, const QJsonArray &fields,
                 const QJsonArray &altFields = QJsonArray())
{
    QJsonObject object {{"name", name}, {"family", family}, {"description", description}, {"fields", fields}};
    // A card without an alternate format gets no "altFields" key at all, rather than an empty
    // array.
    if (!altFields.isEmpty())
        object.insert("altFields", altFields);
    return object;
}

void writeLibrary(const QString &folder, const QString &fileName, const char *description, int revision,
                  const QJsonArray &bulk)
{
    const QJsonObject top {{"version", 1}, {"description", description}, {"revision", revision}, {"bulk", bulk}};
    // The folder must exist already, because opening a file does not create it. The file is closed
    // when the function returns, before the libraries are scanned.
    QFile file(folder + QLatin1Char('/') + fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(qCompress(QJsonDocument(top).toJson()));
}

} // namespace

void HelpLibraryFixture::writeHelpLibraries()
{
    const QString folder = libraryDir.filePath(QStringLiteral("libraries"));
    QVERIFY(QDir().mkpath(folder));

    // Numbers count ten to a card line, so 12 to 14 lie on the second line. The missing 5 is a gap
    // within a line, while the missing 10 and 11 are the end of the first line and the start of
    // the second.
    const QJsonArray panelFields {
        field(2, "PID", 1, "Panel ID", {{"isRequired", true}}),
        field(3, "MID", 1, "Material ID", {{"default", "1"}}),
        field(4, "[blank]", 0, "unused"),
        field(6, "T", 2, "Thickness",
              {{"limitType", 3}, {"limitValue", 0.0}, {"hasAlternate", true}, {"altValueType", 3}}),
        field(7, "NSM", 2, ""),
        field(8, "TYPE", 3, "Panel type", {{"charList", QJsonArray {"A", "B"}}}),
        field(9, "FLAG", 1, "Ignored flag", {{"isIgnored", true}}),
        field(12, "G1", 1, "Grid"),
        field(13, "G2", 0, "", {{"refIndex", 12}}),
        field(14, "X", 2, "Offset", {{"limitType", 11}, {"default", "0.0"}}),
    };
    const QJsonArray springFields {
        field(2, "EID", 1, "Element ID", {{"isRequired", true}}),
        field(3, "K", 2, "Stiffness", {{"isRepeated", true}}),
    };
    const QJsonArray damperFields {
        field(2, "EID", 1, "Element ID", {{"isRequired", true}}),
        field(3, "B", 2, "Damping"),
        field(4, "[blank]", 0, "", {{"isIgnored", true}}),
    };
    const QJsonArray beamFields {
        field(2, "EID", 1, "Element ID", {{"isRequired", true}}),
        field(3, "PID", 1, "Property ID"),
        field(4, "X1", 2, "Orientation x"),
        field(5, "X2", 2, "Orientation y"),
    };
    // Entries with a refIndex leave their name and type empty and take them from the main field of
    // that number; only field 4 brings a definition of its own.
    const QJsonArray beamAltFields {
        field(2, "", 0, "", {{"refIndex", 2}}),
        field(3, "", 0, "", {{"refIndex", 3}}),
        field(4, "G0", 1, "Orientation grid"),
        field(5, "[blank]", 0, ""),
    };
    const char *links = "See <a href=\"https://docs.example/links\">the manual</a>, "
                        "<a href=\"file:///etc/hostname\">a file</a> and <a href=\"javascript:alert(1)\">a script</a>.";
    const QJsonArray helpBulk {
        card("PANEL", 0, "A <i>panel</i> card", panelFields),
        card("SPRING", 4, "Spring", springFields),
        card("DAMPER", 4, "Damper", damperFields),
        card("BEAMX", 3, "Beam", beamFields, beamAltFields),
        card("TODO", 8, "Not catalogued yet", QJsonArray()),
        card("LINKS", 8, links, {field(2, "ID", 1, "ID")}),
    };
    writeLibrary(folder, QStringLiteral("Help_Lib.cvl"), "Help test cards", 7, helpBulk);
    // PANEL exists in both libraries with different descriptions, so a page shows which library it
    // came from.
    writeLibrary(folder, QStringLiteral("Other_Lib.cvl"), "Other test cards", 2,
                 {card("PANEL", 0, "Second PANEL", {field(2, "PID", 1, "Panel ID")})});

    // The temporary settings object is gone at the end of the statement, before the rescan.
    DSettings().setValue("rezave/libraryPath", folder);
    CardLibrary::rescanFolder();
    loadLibrary(helpLibrary());
    QVERIFY(CardLibrary::hasCardDefinition(QStringLiteral("PANEL")));
}

void HelpLibraryFixture::loadLibrary(const QString &name)
{
    DSettings().setValue("rezave/nastranVersion", name);
    CardLibrary::load();
}
