/*
 * Installs a small card library for test decks, loads a model's card table while the event loop
 * runs, and turns its rows into strings a test can compare. loadLibrary comes first, so that the
 * cards are defined by the time a deck is read. load only starts the work and leaves the waiting
 * to waitForLoad.
 */
#include "cardtablefixture.h"

#include "core/card/cardlibrary.h"
#include "modeltree/dmodel.h"
#include "tests/support/testcardlibrary.h"

#include <QtTest>

void CardTableFixture::loadLibrary(const ScratchFolder &folder)
{
    using L = TestCardLibrary;
    QJsonArray bulk = L::structuralCards();
    for (const QJsonObject &card : {
             // Family 6 alone would admit PSHELL too; the name list narrows PID to PBAR.
             L::card("CBAR", 4,
                     {L::key(2, "EID"), L::reference(3, "PID", 6, {"PBAR"}), L::reference(4, "GA", 3),
                      L::reference(5, "GB", 3)}),
             L::card("FORCE", 7, {L::key(2, "SID"), L::reference(3, "G", 3), L::real(4, "F")}),
             L::card("OTHER1", 8, {L::key(2, "ID")}),
             L::card("OTHREF", 8, {L::key(2, "ID"), L::reference(3, "REF", 8)}),
             L::card("SPOINT", 3, {L::key(2, "ID1"), L::key(3, "ID2")}),
             L::includeCard(),
         })
        bulk.append(card);
    L::install(folder, QStringLiteral("Card Table"), 7, bulk);
    // On failure QVERIFY returns from this function only, so the calling test runs on.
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
    // Rows not fetched yet are missing from rowCount, so the fetch must precede the loop.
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
