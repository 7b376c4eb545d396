/*
 * Builds a small card library as compressed JSON, points the settings at its folder and has
 * CardLibrary read it. writeSettings() deletes the settings file, so a test that needs both calls
 * it before loadCardLibrary(), whose two library keys would otherwise be lost again.
 */
#include "cardlibraryfixture.h"

#include "core/card/cardlibrary.h"
#include "core/settings/dsettings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

QJsonObject field(int index, const char *name, int valueType, bool required = false)
{
    return QJsonObject {{"index", index}, {"name", name}, {"valueType", valueType}, {"isRequired", required}};
}

QJsonObject card(const char *name, const QJsonArray &fields)
{
    return QJsonObject {{"name", name}, {"family", 1}, {"fields", fields}};
}

} // namespace

void CardLibraryFixture::writeSettings(const QVariantHash &keys)
{
    // Removed before the object below opens it, so that keys of an earlier test do not survive
    // beside the new ones.
    QFile::remove(DSettings::settingsFilePath());
    DSettings settings;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

void CardLibraryFixture::loadCardLibrary()
{
    // Value types: 1 integer, 2 real.
    const QJsonArray bulk {
        card("GRID",
             {field(2, "ID", 1, true), field(3, "CP", 1), field(4, "X1", 2), field(5, "X2", 2), field(6, "X3", 2)}),
        card("CBAR", {field(2, "EID", 1, true), field(3, "PID", 1), field(4, "GA", 1), field(5, "GB", 1)}),
        card("FORCE", {field(2, "SID", 1, true), field(3, "G", 1, true), field(4, "CID", 1), field(5, "F", 2)}),
    };
    const QByteArray json = QJsonDocument(QJsonObject {{"version", 1}, {"bulk", bulk}}).toJson();
    const QString folder = dir.filePath(QStringLiteral("libraries"));
    QDir().mkpath(folder);
    // The underscore of the file name corresponds to the space in the setting: "Test Lib" selects
    // Test_Lib.cvl.
    QFile library(folder + QStringLiteral("/Test_Lib.cvl"));
    QVERIFY(library.open(QIODevice::WriteOnly));
    library.write(qCompress(json));
    library.close();
    {
        // The inner block ends the settings object before CardLibrary looks for the two keys.
        DSettings settings;
        settings.setValue("rezave/libraryPath", folder);
        settings.setValue("rezave/nastranVersion", "Test Lib");
    }
    CardLibrary::rescanFolder();
    CardLibrary::load();
    QVERIFY(CardLibrary::hasCardDefinition(QStringLiteral("GRID")));
}
