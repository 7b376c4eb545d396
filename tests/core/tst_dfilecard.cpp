#include "core/cardlibrary.h"
#include "core/ddocument.h"
#include "core/dfile.h"
#include "core/dfilecard.h"
#include "core/dfilefactory.h"
#include "core/dsettings.h"
#include "shippedlibrary.h"

#include <QTemporaryDir>
#include <QTextCursor>
#include <QtConcurrent>
#include <QtTest>

namespace {

// One record as NAME@position+length:flag#id, the flag "-" (none), "w" (warning) or "e" (error).
QStringList describe(const QVector<DFileCard> &cards)
{
    QStringList records;
    records.reserve(cards.size());
    for (const DFileCard &record : cards) {
        const QString flag = record.hasError ? "e" : record.hasWarning ? "w" : "-";
        records << QString("%1@%2+%3:%4#%5")
                       .arg(record.card.name())
                       .arg(record.position)
                       .arg(record.length)
                       .arg(flag)
                       .arg(record.card.id);
    }
    return records;
}

} // namespace

class TestDFileCard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        selectShippedLibrary();
        QVERIFY(CardLibrary::load());
    }

    void index_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("records");

        QTest::newRow("no BEGIN BULK") << "GRID    1\nGRID    2\n" << QStringList {"GRID@0+10:-#1", "GRID@10+10:-#2"};
        QTest::newRow("begin bulk in lower case") << "SOL 101\nCEND\nbegin bulk\nGRID    1\n"
                                                  << QStringList {"GRID@24+10:-#1"};
        QTest::newRow("rest of the BEGIN BULK line") << "BEGIN BULK x\nGRID    1" << QStringList {"GRID@13+9:-#1"};
        QTest::newRow("comment inside continuation lines") << "GRID    1\n+\n$ c\n+\nGRID    2\n"
                                                           << QStringList {"GRID@0+18:-#1", "GRID@18+10:-#2"};
        QTest::newRow("comment before a letter line ends the card") << "GRID    1\n$ c\nGRID    2\n"
                                                                    << QStringList {"GRID@0+10:-#1", "GRID@14+10:-#2"};
        QTest::newRow("trailing blank lines belong to the card")
            << "GRID    1\n\n\nGRID    2" << QStringList {"GRID@0+12:-#1", "GRID@12+9:-#2"};
        QTest::newRow("comma continuation") << "CQUAD4,1,1,1,2,3,4\n,,,1.,1.\n" << QStringList {"CQUAD4@0+28:-#1"};
        QTest::newRow("single-letter card") << "G 1\nGRID    1\n" << QStringList {"@0+4:w#0", "GRID@4+10:-#1"};
        QTest::newRow("resolved INCLUDE skipped") << "INCLUDE 'a.bdf'\nGRID    1\ninclude 'b/\n  c.bdf'\n"
                                                  << QStringList {"GRID@16+10:-#1"};
        QTest::newRow("THRU gives one record per ID")
            << "SPOINT  1001    THRU    1003\n"
            << QStringList {"SPOINT@0+29:-#1001", "SPOINT@0+29:-#1002", "SPOINT@0+29:-#1003"};
        QTest::newRow("problems and ENDDATA") << "GRID    x\nNOSUCH  1\nENDDATA\n"
                                              << QStringList {"GRID@0+10:e#0", "NOSUCH@10+10:w#0", "ENDDATA@20+8:-#0"};
        QTest::newRow("digit and comment lines are no cards") << "$ GRID 1\n12345\n" << QStringList();
        QTest::newRow("empty text") << "" << QStringList();

        const QString longCard = "SPOINT  7\n" + QString("+\n").repeated(40000);
        QTest::newRow("card longer than 65535 characters") << longCard + "GRID    1\n"
                                                           << QStringList {"SPOINT@0+80010:-#7", "GRID@80010+10:-#1"};
    }

    void index()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, records);
        DFile *file = reinterpret_cast<DFile *>(this); // only stored, never used
        const QSharedPointer<QVector<DFileCard>> cards = DFileCard::index(text, file);
        QCOMPARE(describe(*cards), records);
        for (const DFileCard &record : *cards)
            QCOMPARE(record.file, file);
        QCOMPARE(cards->capacity(), cards->size());
    }

    // Six lines of a million IDs each: the ranges of a file add at most 5,000,000 records; the card
    // whose range is cut and every later range card are flagged as errors, the others are not.
    void idRangesAreBounded()
    {
        QString text;
        for (int i = 0; i < 7; ++i)
            text += "SPOINT,1,THRU,1000000\n";
        text += "GRID,1\n";
        const QSharedPointer<QVector<DFileCard>> cards = DFileCard::index(text, nullptr);
        QCOMPARE(cards->size(), 8 + DFileCard::maximumRangeRecords);
        QVector<bool> errors;
        for (const DFileCard &record : qAsConst(*cards)) {
            if (record.card.id == 1)
                errors.append(record.hasError);
        }
        QCOMPARE(errors, (QVector<bool> {false, false, false, false, false, true, true, false}));
        QCOMPARE(cards->last().card.name(), QString("GRID"));
    }

    void cachedIndex()
    {
        const QString path = writeDeck("cached.bdf", "BEGIN BULK\nGRID    1\n");
        const QSharedPointer<DFile> file = DFileFactory::getFile(path);
        QSharedPointer<QVector<DFileCard>> first = file->cards();
        QCOMPARE(describe(*first), QStringList {"GRID@11+10:-#1"});
        QCOMPARE(file->cards().data(), first.data());

        QSharedPointer<QVector<DFileCard>> forced = file->cards(true);
        QVERIFY(forced.data() != first.data());
        QCOMPARE(describe(*forced), describe(*first));
        QCOMPARE(file->cards().data(), forced.data());

        // Released by every holder: the cache is gone and the next call builds again.
        first.reset();
        forced.reset();
        QVERIFY(file->cardIndex.isNull());
        const QSharedPointer<QVector<DFileCard>> rebuilt = file->cards();
        QCOMPARE(describe(*rebuilt), QStringList {"GRID@11+10:-#1"});
        QCOMPARE(file->cardIndex.toStrongRef().data(), rebuilt.data());
    }

    void rebuiltAfterChange()
    {
        const QString path = writeDeck("edited.bdf", "BEGIN BULK\nGRID    1\n");
        const QSharedPointer<DFile> file = DFileFactory::getFile(path);
        const QSharedPointer<QVector<DFileCard>> streamed = file->cards();

        file->setText("BEGIN BULK\nGRID    2\n");
        const QSharedPointer<QVector<DFileCard>> afterSetText = file->cards();
        QVERIFY(afterSetText.data() != streamed.data());
        QCOMPARE(describe(*afterSetText), QStringList {"GRID@11+10:-#2"});
        QCOMPARE(describe(*streamed), QStringList {"GRID@11+10:-#1"}); // an index is of one moment

        QVERIFY(file->load());
        const QSharedPointer<QVector<DFileCard>> loaded = file->cards();
        QTextCursor cursor(file->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText("CQUAD4  5       1       1       2       3       4\n");
        const QSharedPointer<QVector<DFileCard>> edited = file->cards();
        QVERIFY(edited.data() != loaded.data());
        QCOMPARE(describe(*edited), (QStringList {"GRID@11+10:-#2", "CQUAD4@21+50:-#5"}));
        QCOMPARE(file->cards().data(), edited.data());
    }

    void oneIndexForConcurrentCallers()
    {
        QString deck = "BEGIN BULK\n";
        for (int id = 1; id <= 20000; ++id)
            deck += QString("GRID    %1\n").arg(id, -8);
        const QSharedPointer<DFile> file = DFileFactory::getFile(writeDeck("shared.bdf", deck));
        QVERIFY(file->stream());
        QThreadPool pool;
        pool.setMaxThreadCount(8);
        QList<QFuture<QSharedPointer<QVector<DFileCard>>>> futures;
        for (int i = 0; i < 8; ++i)
            futures << QtConcurrent::run(&pool, [file] { return file->cards(); });
        const QSharedPointer<QVector<DFileCard>> first = futures.first().result();
        QCOMPARE(first->size(), 20000);
        QCOMPARE(first->last().card.id, 20000);
        for (auto &future : futures)
            QCOMPARE(future.result().data(), first.data());
    }

private:
    QString writeDeck(const QString &name, const QString &text)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(text.toUtf8());
        return path;
    }

    QTemporaryDir folder;
};

QTEST_MAIN(TestDFileCard)
#include "tst_dfilecard.moc"
