#include "checksfixture.h"

#include "core/cardlibrary.h"
#include "core/dfile.h"
#include "core/dfiletree.h"
#include "core/dsettings.h"
#include "modeltree/dmodel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

enum ValueType { Int = 1, Real = 2 };

QJsonObject key(int index, const char *name, const char *kind = "isPrimaryKey", bool required = true)
{
    return {{"index", index}, {"name", name}, {"valueType", Int}, {"isRequired", required}, {kind, true}};
}

QJsonObject reference(int index, const char *name, int family, const QStringList &cards = {})
{
    QJsonObject field {{"index", index}, {"name", name}, {"valueType", Int}, {"isForeignKey", true}};
    if (family)
        field.insert("foreignFamily", family);
    if (!cards.isEmpty())
        field.insert("foreignCards", QJsonArray::fromStringList(cards));
    return field;
}

QJsonObject real(int index, const char *name)
{
    return {{"index", index}, {"name", name}, {"valueType", Real}};
}

QJsonObject card(const char *name, int family, const QJsonArray &fields, const QStringList &cards = {})
{
    QJsonObject object {{"name", name}, {"family", family}, {"fields", fields}};
    if (!cards.isEmpty())
        object.insert("cards", QJsonArray::fromStringList(cards));
    return object;
}

} // namespace

void ChecksFixture::loadLibrary(const ScratchFolder &folder)
{
    // Families: 1 Singleton, 2 Coord, 3 Node, 4 Element, 5 Material, 6 Property, 7 Load, 8 Other.
    const QJsonArray bulk {
        card("GRID", 3, {key(2, "ID"), reference(3, "CP", 2), real(4, "X1"), real(5, "X2"), real(6, "X3")}),
        card("CORD2R", 2, {key(2, "CID")}),
        card("MAT1", 5, {key(2, "MID"), real(3, "E")}),
        card("PSHELL", 6, {key(2, "PID"), reference(3, "MID", 5)}),
        card("PBAR", 6, {key(2, "PID"), reference(3, "MID", 5)}),
        card("CQUAD4", 4,
             {key(2, "EID"), reference(3, "PID", 6), reference(4, "G1", 3), reference(5, "G2", 3),
              reference(6, "G3", 3), reference(7, "G4", 3)}),
        card("CBAR", 4, {key(2, "EID"), reference(3, "PID", 6, {"PBAR"}), reference(4, "GA", 3), reference(5, "GB", 3)},
             {"CBAR", "CBEAM"}),
        card("CBEAM", 4, {key(2, "EID"), reference(3, "PID", 6), reference(4, "GA", 3), reference(5, "GB", 3)},
             {"CBEAM"}),
        card("FORCE", 7, {key(2, "SID", "isSecondaryKey"), reference(3, "G", 3), real(4, "F")}),
        card("MDLPRM", 1, {key(2, "ID", "isPrimaryKey", false), real(3, "V")}),
        card("INCLUDE", 8, {QJsonObject {{"index", 2}, {"name", "FILENAME"}, {"isRepeated", true}}}),
    };
    const QByteArray json
        = QJsonDocument(QJsonObject {{"version", 1}, {"revision", 3}, {"bulk", bulk}}).toJson(QJsonDocument::Compact);
    const QString path = folder.write(QStringLiteral("libraries/Checks_Lib.cvl"), qCompress(json));
    {
        DSettings settings;
        settings.setValue("rezave/libraryPath", QFileInfo(path).absolutePath());
        settings.setValue("rezave/nastranVersion", "Checks Lib");
    }
    CardLibrary::rescanFolder();
    QVERIFY(CardLibrary::load());
    QVERIFY(CardLibrary::hasCardDefinition(QStringLiteral("MDLPRM")));
}

void ChecksFixture::loadShippedLibrary()
{
    {
        DSettings settings;
        settings.setValue("rezave/libraryPath", "./libraries");
        settings.setValue("rezave/nastranVersion", "NX Nastran 10");
    }
    CardLibrary::rescanFolder();
    QVERIFY(CardLibrary::load());
}

bool ChecksFixture::loadModel(const QSharedPointer<DFile> &model, int levels)
{
    DModel *table = model->fileTree()->cardModel;
    table->loadModel(levels);
    return QTest::qWaitFor([table] { return !table->isLoading(); }, 60000);
}

QByteArray ChecksFixture::deck(const QStringList &cards)
{
    QByteArray text = "SOL 101\nCEND\nBEGIN BULK\n";
    for (const QString &card : cards)
        text += card.toLatin1() + '\n';
    return text;
}
