#include "cardtablefixture.h"

#include "core/cardlibrary.h"
#include "core/dsettings.h"
#include "modeltree/dmodel.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

enum ValueType { Int = 1, Real = 2 };

QJsonObject key(int index, const char *name)
{
    return {{"index", index}, {"name", name}, {"valueType", Int}, {"isRequired", true}, {"isPrimaryKey", true}};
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

QJsonObject card(const char *name, int family, const QJsonArray &fields)
{
    return {{"name", name}, {"family", family}, {"fields", fields}};
}

} // namespace

void CardTableFixture::loadLibrary(const ScratchFolder &folder)
{
    // Families: 2 Coord, 3 Node, 4 Element, 5 Material, 6 Property, 7 Load, 8 Other.
    const QJsonArray bulk {
        card("GRID", 3, {key(2, "ID"), reference(3, "CP", 2), real(4, "X1"), real(5, "X2"), real(6, "X3")}),
        card("CORD2R", 2, {key(2, "CID")}),
        card("MAT1", 5, {key(2, "MID"), real(3, "E")}),
        card("PSHELL", 6, {key(2, "PID"), reference(3, "MID", 5)}),
        card("PBAR", 6, {key(2, "PID"), reference(3, "MID", 5)}),
        card("CQUAD4", 4,
             {key(2, "EID"), reference(3, "PID", 6), reference(4, "G1", 3), reference(5, "G2", 3),
              reference(6, "G3", 3), reference(7, "G4", 3)}),
        card("CBAR", 4,
             {key(2, "EID"), reference(3, "PID", 6, {"PBAR"}), reference(4, "GA", 3), reference(5, "GB", 3)}),
        card("FORCE", 7, {key(2, "SID"), reference(3, "G", 3), real(4, "F")}),
        card("OTHER1", 8, {key(2, "ID")}),
        card("OTHREF", 8, {key(2, "ID"), reference(3, "REF", 8)}),
        card("SPOINT", 3, {key(2, "ID1"), key(3, "ID2")}),
        card("INCLUDE", 8, {QJsonObject {{"index", 2}, {"name", "FILENAME"}, {"isRepeated", true}}}),
    };
    const QByteArray json
        = QJsonDocument(QJsonObject {{"version", 1}, {"revision", 7}, {"bulk", bulk}}).toJson(QJsonDocument::Compact);
    const QString path = folder.write(QStringLiteral("libraries/Card_Table.cvl"), qCompress(json));
    {
        DSettings settings;
        settings.setValue("rezave/libraryPath", QFileInfo(path).absolutePath());
        settings.setValue("rezave/nastranVersion", "Card Table");
    }
    CardLibrary::rescanFolder();
    QVERIFY(CardLibrary::load());
    QVERIFY(CardLibrary::hasCardDefinition(QStringLiteral("OTHREF")));
}

bool CardTableFixture::waitForLoad(DModel *model)
{
    return QTest::qWaitFor([model] { return model->loadWatcher()->isFinished(); }, 60000);
}

bool CardTableFixture::load(DModel *model, int levels)
{
    model->loadModel(levels);
    return waitForLoad(model);
}

QStringList CardTableFixture::rowTexts(QAbstractItemModel *model, const QModelIndex &parent)
{
    if (model->canFetchMore(parent))
        model->fetchMore(parent);
    QStringList texts;
    for (int row = 0; row < model->rowCount(parent); ++row)
        texts << model->index(row, 0, parent).data().toString() + QLatin1Char(':')
                + model->index(row, 1, parent).data().toString();
    return texts;
}

QByteArray CardTableFixture::deck(const QStringList &cards, bool bulk)
{
    QByteArray text = bulk ? "SOL 101\nCEND\nBEGIN BULK\n" : "";
    for (const QString &card : cards)
        text += card.toLatin1() + '\n';
    return text;
}
