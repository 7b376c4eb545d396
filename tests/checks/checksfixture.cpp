/*
 * Sets up what the checks' tests run on: a card library, either a small one written to a scratch
 * folder or the shipped one, and decks with their loaded card tables. The loaded library is shared
 * by the whole test program, so a test that switches to another has to load the one its neighbours
 * expect again.
 */
#include "checksfixture.h"

#include "core/card/cardlibrary.h"
#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "modeltree/dmodel.h"
#include "tests/support/testcardlibrary.h"

#include <QtTest>

void ChecksFixture::loadLibrary(const ScratchFolder &folder)
{
    using L = TestCardLibrary;
    QJsonArray bulk = L::structuralCards();
    for (const QJsonObject &card : {
             L::card("CBAR", 4,
                     {L::key(2, "EID"), L::reference(3, "PID", 6, {"PBAR"}), L::reference(4, "GA", 3),
                      L::reference(5, "GB", 3)},
                     {"CBAR", "CBEAM"}),
             L::card("CBEAM", 4,
                     {L::key(2, "EID"), L::reference(3, "PID", 6), L::reference(4, "GA", 3), L::reference(5, "GB", 3)},
                     {"CBEAM"}),
             L::card("FORCE", 7, {L::key(2, "SID", "isSecondaryKey"), L::reference(3, "G", 3), L::real(4, "F")}),
             L::card("MDLPRM", 1, {L::key(2, "ID", "isPrimaryKey", false), L::real(3, "V")}),
             L::includeCard(),
         })
        bulk.append(card);
    L::install(folder, QStringLiteral("Checks Lib"), 3, bulk);
    // A failed QVERIFY leaves this helper alone; the calling test is marked as failed but runs on.
    QVERIFY(CardLibrary::hasCardDefinition(QStringLiteral("MDLPRM")));
}

void ChecksFixture::loadShippedLibrary()
{
    {
        // The block ends the settings object before the library folder is rescanned and the
        // library loaded.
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
    // A card may hold a line break of its own: "TABLED1,1\n,0.,0." becomes a card with its
    // continuation line.
    QByteArray text = "SOL 101\nCEND\nBEGIN BULK\n";
    for (const QString &card : cards)
        text += card.toLatin1() + '\n';
    return text;
}
