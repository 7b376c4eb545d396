/*
 * Checks that DFileCard::index turns the text of a deck into the right records, and that
 * DFile::cards keeps and renews such an index correctly. Two helpers flatten records into strings,
 * so a whole index is compared in one step and a failure shows readable text. The first tests call
 * the index on plain strings, whole, in chunks and from several threads; the later ones go through
 * files written to a temporary folder. The expected records rest on the card library loaded before
 * the first test, so a test that loads another one has to put it back.
 */
#include "core/card/cardlibrary.h"
#include "core/card/dfilecard.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/run/workpool.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "core/text/dutilities.h"
#include "shippedlibrary.h"
#include "splittercases.h"

#include <QTemporaryDir>
#include <QTextCursor>
#include <QThread>
#include <QtConcurrent>
#include <QtTest>

#include <functional>
#include <memory>
#include <numeric>

namespace {

// One record as NAME@position+length:flag#id, the flag "-" (none), "w" (warning) or "e" (error).
QStringList describe(const QVector<DFileCard> &cards)
{
    QStringList records;
    records.reserve(cards.size());
    for (const DFileCard &record : cards) {
        // An error hides a warning in this short form; fullRecords prints the two flags
        // separately.
        const QString flag = record.hasError ? "e" : record.hasWarning ? "w" : "-";
        // For example, "GRID    1\n" at the start of a text gives "GRID@0+10:-#1": position 0, ten
        // characters with the line break, no flag, ID 1.
        records << QString("%1@%2+%3:%4#%5")
                       .arg(record.card.name())
                       .arg(record.position)
                       .arg(record.length)
                       .arg(flag)
                       .arg(record.card.id);
    }
    return records;
}

// Everything a record holds: name, place, flags, id, every value's bytes and the raw texts.
QStringList fullRecords(const QVector<DFileCard> &cards)
{
    QStringList records;
    records.reserve(cards.size());
    for (const DFileCard &record : cards) {
        QString line = QString("%1@%2+%3 %4%5 f%6 #%7 ")
                           .arg(record.card.name())
                           .arg(record.position)
                           .arg(record.length)
                           .arg(record.hasError ? "e" : "-")
                           .arg(record.hasWarning ? "w" : "-")
                           .arg(record.card.flags, 0, 16)
                           .arg(record.card.id);
        // The value goes in as the hex of its eight bytes, so two numbers that a decimal print
        // would round to the same text still differ. The explicit size 8 matters because a zero
        // byte would otherwise end the array.
        for (auto value = record.card.values.constBegin(); value != record.card.values.constEnd(); ++value)
            line += QString("%1=%2/%3/%4/%5 ")
                        .arg(value.key())
                        .arg(value->index)
                        .arg(value->flags)
                        .arg(value->failure)
                        .arg(QString(QByteArray(value->charValue, 8).toHex()));
        // The quotes make blanks at either end of a raw text visible in a failed comparison.
        for (auto raw = record.card.rawTexts.constBegin(); raw != record.card.rawTexts.constEnd(); ++raw)
            line += QString("%1:'%2' ").arg(raw.key()).arg(raw.value());
        records << line;
    }
    return records;
}

// The texts of the index table and of the splitter's table.
QStringList chunkTexts()
{
    QStringList texts {
        "GRID    1\nGRID    2\n",
        "SOL 101\nCEND\nbegin bulk\nGRID    1\n",
        "GRID    1\n+\n$ c\n+\nGRID    2\n",
        "GRID    1\n\n\nGRID    2",
        "CQUAD4,1,1,1,2,3,4\n,,,1.,1.\n",
        "G 1\nGRID    1\n",
        "INCLUDE 'a.bdf'\nGRID    1\ninclude 'b/\n  c.bdf'\nGRID\t2\t\t1.0\n",
        "SPOINT  1001    THRU    1003\nGRID    5\nSPOINT  7       THRU    9\n",
        "GRID    x\nNOSUCH  1\nENDDATA\nGRID    3\n",
        "PARAM   POST    -1\nPARAM,AUTOSPC,YES\nGRID*   4               0               1.0\n*       2.0\n",
        "SPOINT  7\n" + QString("+\n").repeated(40000) + "GRID    1\n",
        // An INCLUDE path whose lines begin with letters, and cards after ENDDATA.
        "GRID    1\ninclude 'b/\nsub/\nc.bdf'\nGRID    2\nENDDATA\nGRID    3\nGRID    4\n",
    };
    // The splitter's own cases are added here, so a case added to that table is also tried at the
    // chunk cuts.
    for (const SplitterCase &row : splitterCases())
        texts << row.text;
    return texts;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a matching _data
// slot once per row. The members under the plain private section are not run as tests.
class TestDFileCard : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before all other slots and runs none of them if it fails. The flags in
    // the tables depend on the library: a name it does not know, such as NOSUCH, gives a warning.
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
        // The lines up to and including BEGIN BULK take 8 + 5 + 11 = 24 characters and give no
        // record, so the first card is at 24.
        QTest::newRow("begin bulk in lower case") << "SOL 101\nCEND\nbegin bulk\nGRID    1\n"
                                                  << QStringList {"GRID@24+10:-#1"};
        QTest::newRow("rest of the BEGIN BULK line") << "BEGIN BULK x\nGRID    1" << QStringList {"GRID@13+9:-#1"};
        // The comment lies between two continuation lines and so counts in the card's length: 10 +
        // 2 + 4 + 2 = 18.
        QTest::newRow("comment inside continuation lines") << "GRID    1\n+\n$ c\n+\nGRID    2\n"
                                                           << QStringList {"GRID@0+18:-#1", "GRID@18+10:-#2"};
        // Here the four characters of the comment belong to neither card: the first ends at 10 and
        // the second begins at 14.
        QTest::newRow("comment before a letter line ends the card") << "GRID    1\n$ c\nGRID    2\n"
                                                                    << QStringList {"GRID@0+10:-#1", "GRID@14+10:-#2"};
        QTest::newRow("trailing blank lines belong to the card")
            << "GRID    1\n\n\nGRID    2" << QStringList {"GRID@0+12:-#1", "GRID@12+9:-#2"};
        QTest::newRow("comma continuation") << "CQUAD4,1,1,1,2,3,4\n,,,1.,1.\n" << QStringList {"CQUAD4@0+28:-#1"};
        // The card still gets a record, but with an empty name, ID 0 and a warning.
        QTest::newRow("single-letter card") << "G 1\nGRID    1\n" << QStringList {"@0+4:w#0", "GRID@4+10:-#1"};
        // Both statements are passed over, the second with its continuation line. The first takes
        // 16 characters, which is where the GRID begins.
        QTest::newRow("resolved INCLUDE skipped") << "INCLUDE 'a.bdf'\nGRID    1\ninclude 'b/\n  c.bdf'\n"
                                                  << QStringList {"GRID@16+10:-#1"};
        // The three records share position and length, so a place in the text does not identify a
        // single record.
        QTest::newRow("THRU gives one record per ID")
            << "SPOINT  1001    THRU    1003\n"
            << QStringList {"SPOINT@0+29:-#1001", "SPOINT@0+29:-#1002", "SPOINT@0+29:-#1003"};
        QTest::newRow("problems and ENDDATA") << "GRID    x\nNOSUCH  1\nENDDATA\n"
                                              << QStringList {"GRID@0+10:e#0", "NOSUCH@10+10:w#0", "ENDDATA@20+8:-#0"};
        QTest::newRow("digit and comment lines are no cards") << "$ GRID 1\n12345\n" << QStringList();
        QTest::newRow("empty text") << "" << QStringList();

        // The length is 10 + 2 * 40000 = 80010. Kept in 16 bits it would wrap to 80010 - 65536 =
        // 14474.
        const QString longCard = "SPOINT  7\n" + QString("+\n").repeated(40000);
        QTest::newRow("card longer than 65535 characters") << longCard + "GRID    1\n"
                                                           << QStringList {"SPOINT@0+80010:-#7", "GRID@80010+10:-#1"};
    }

    void index()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, records);
        // The pointer has to be non-null, or the check of record.file below could not tell a
        // stored pointer from one left empty.
        DFile *file = reinterpret_cast<DFile *>(this); // only stored, never used
        const QSharedPointer<QVector<DFileCard>> cards = DFileCard::index(text, file);
        QCOMPARE(describe(*cards), records);
        for (const DFileCard &record : *cards)
            QCOMPARE(record.file, file);
        // The vector must hold no spare room, since an index can stay in memory for as long as
        // someone holds it.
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
        // Each of the eight cards has one record of its own, and the ranges add the rest. A full
        // range adds 999,999, so five add 4,999,995; the sixth gets the last 5 and the seventh
        // none beyond its first.
        QCOMPARE(cards->size(), 8 + DFileCard::maximumRangeRecords);
        QVector<bool> errors;
        for (const DFileCard &record : qAsConst(*cards)) {
            // ID 1 occurs once per card, as the first ID of each range and as the ID of the GRID,
            // so the list holds one flag per card in text order.
            if (record.card.id == 1)
                errors.append(record.hasError);
        }
        QCOMPARE(errors, (QVector<bool> {false, false, false, false, false, true, true, false}));
        QCOMPARE(cards->last().card.name(), QString("GRID"));
    }

    // Chunks give the records of one chunk: 1, 2 and 8 chunks, and 2 chunks cut at every position.
    void chunks_data()
    {
        QTest::addColumn<QString>("text");
        int row = 0;
        for (const QString &text : chunkTexts())
            QTest::addRow("text %d", row++) << text;
    }

    void chunks()
    {
        QFETCH(QString, text);
        const QStringList expected = fullRecords(*DFileCard::index(text, nullptr));
        for (int chunks : {1, 2, 8}) {
            const QSharedPointer<QVector<DFileCard>> cards = DFileCard::index(text, nullptr, chunks);
            QCOMPARE(fullRecords(*cards), expected);
            QCOMPARE(cards->capacity(), cards->size());
        }
        // The text with 40000 continuation lines would need some 80,000 cuts with two builds each;
        // a step of 997 leaves 81. The step is odd, so successive cuts fall in turn before a "+"
        // and before a line break.
        const int step = text.size() > 2000 ? 997 : 1;
        // The end is included, so the first and the last chunk are both empty once. The second cut
        // below, at cut + 7, even lies past the end of the text for the last positions, which the
        // index has to accept.
        for (int cut = 0; cut <= text.size(); cut += step) {
            QCOMPARE(fullRecords(*DFileCard::index(text, nullptr, QVector<int> {cut})), expected);
            // Two cuts close together may both fall inside one card.
            QCOMPARE(fullRecords(*DFileCard::index(text, nullptr, QVector<int> {cut, cut + 7})), expected);
        }
    }

    // A build started from a pool task on a pool of one thread does not wait for itself; eight
    // files indexed at once, each in chunks, give the records they give one after another.
    void chunksOnThePool()
    {
        QString deck;
        for (int id = 1; id <= 3000; ++id)
            deck += QString("GRID    %1       0       1.5     2.5     3.5\n").arg(id, -8);
        const QStringList expected = fullRecords(*DFileCard::index(deck, nullptr));

        const int threads = WorkPool::global().width();
        // The outer task now occupies the pool's only thread. If it queued its eight chunks and
        // merely waited for them, no thread would be left to run them.
        WorkPool::global().setWidth(1);
        QFuture<QStringList> nested
            = WorkPool::global().run([deck] { return fullRecords(*DFileCard::index(deck, nullptr, 8)); });
        QVERIFY(nested.result() == expected);
        WorkPool::global().setWidth(threads);

        QStringList texts;
        // Each text ends in a GRID with its own ID, 90000 to 90007, so records that slip from one
        // build into another change the result.
        for (int file = 0; file < 8; ++file)
            texts << deck + QString("GRID    %1\n").arg(90000 + file);
        QStringList oneByOne;
        for (const QString &text : qAsConst(texts))
            oneByOne << fullRecords(*DFileCard::index(text, nullptr)).join('\n');
        // The results come back in the order of the inputs, so the two lists can be compared
        // directly. The std::function states the result type, which this call cannot take from a
        // bare lambda.
        const QStringList atOnce
            = QtConcurrent::blockingMapped(texts, std::function<QString(const QString &)>([](const QString &text) {
                                               return fullRecords(*DFileCard::index(text, nullptr, 4)).join('\n');
                                           }));
        QVERIFY(atOnce == oneByOne);
    }

    // A build resolves every card against the library of its start: eight builds in chunks while
    // the GUI thread loads two libraries in turn, one of which knows the card.
    void oneLibraryPerBuild()
    {
        QTemporaryDir libraries;
        // Writes a library as compressed JSON with the given card definitions. The file is closed
        // when the lambda returns, so its content is complete before a library is loaded.
        auto writeLibrary = [&libraries](const QString &name, const QByteArray &cards) {
            QFile file(libraries.filePath(name + ".cvl"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(qCompress("{\"version\": 1, \"bulk\": [" + cards + "]}"));
        };
        // Each library knows just one of the two card names in the deck, so under either of them
        // exactly one name is free of warnings.
        writeLibrary("First", "{\"name\": \"GRID\", \"fields\": [{\"index\": 2, \"valueType\": 1}]}");
        writeLibrary("Second", "{\"name\": \"ONLYTWO\", \"fields\": [{\"index\": 2, \"valueType\": 1}]}");
        DSettings().setValue("rezave/libraryPath", libraries.path());
        CardLibrary::rescanFolder();

        QString deck;
        for (int id = 1; id <= 4000; ++id)
            deck += id % 2 ? QString("GRID    %1\n").arg(id, -8) : QString("ONLYTWO %1\n").arg(id, -8);
        // Keeps the two loops overlapping: the builds go on for at least 40 rounds and until this
        // is set, and the GUI thread sets it only after 200 loads. It is captured by reference, so
        // it has to outlive the builds.
        QAtomicInt stop(0);
        QFuture<int> builds = QtConcurrent::run([&stop, deck] {
            int mixed = 0;
            for (int round = 0; round < 40 || !stop.loadAcquire(); ++round) {
                const QVector<int> verdicts = QtConcurrent::blockingMapped(
                    QVector<int> {0, 1, 2, 3, 4, 5, 6, 7}, std::function<int(int)>([&deck](int) {
                        const QSharedPointer<QVector<DFileCard>> cards = DFileCard::index(deck, nullptr, 8);
                        bool first = false;
                        bool second = false;
                        for (const DFileCard &record : *cards) {
                            if (!record.hasWarning)
                                (record.card.name() == "GRID" ? first : second) = true;
                        }
                        // Both names without a warning in one index means that its cards were
                        // resolved against different libraries. The verdict is 1 for such a build,
                        // and the sum over all rounds has to stay 0.
                        return first && second ? 1 : 0;
                    }));
                mixed += std::accumulate(verdicts.begin(), verdicts.end(), 0);
                // Ends the loop after 1002 rounds even if stop is never set.
                if (round > 1000)
                    break;
            }
            return mixed;
        });
        for (int load = 0; load < 200 || !builds.isFinished(); ++load) {
            DSettings().setValue("rezave/nastranVersion", load % 2 ? "First" : "Second");
            QVERIFY(CardLibrary::load());
            if (load >= 200)
                stop.storeRelease(1);
        }
        QCOMPARE(builds.result(), 0);
        // The later tests expect the records of the shipped library, so it has to be loaded again.
        selectShippedLibrary();
        QVERIFY(CardLibrary::load());
    }

    // A card of more lines than a card may have gets an error record; the cards after it are
    // indexed, and the conversion of the text keeps it after its error comment.
    void tooLongCard()
    {
        // The first line and 1,000,001 continuation lines make 1,000,002 lines, two more than the
        // limit named in the message below.
        const QString text
            = "GRID    1\nSPOINT  7\n" + QString("+\n").repeated(DCard::maximumLines + 1) + "GRID    2\n";
        const QSharedPointer<QVector<DFileCard>> cards = DFileCard::index(text, nullptr, 2);
        QCOMPARE(cards->size(), 3);
        QCOMPARE(cards->at(1).card.name(), QString("SPOINT"));
        QVERIFY(cards->at(1).hasError);
        // The record covers the whole card although it could not be read, so the next card is
        // found at its right place.
        QCOMPARE(cards->at(1).length, 10 + 2 * (DCard::maximumLines + 1));
        QCOMPARE(cards->at(2).card.id, 2);
        CardProblem problem;
        DCard card;
        // Parsing the same piece of text directly supplies the message that the converted text is
        // searched for below.
        QVERIFY(!card.parse(QStringRef(&text, cards->at(1).position, cards->at(1).length), &problem));
        QCOMPARE(problem.errorText(), QString("'SPOINT' card has more than 1000000 lines: it is too long to be read"));

        QString converted = text;
        QCOMPARE(DUtilities::convertCards(converted, CardFormat::LargeField, false, false), 3);
        // The error comment names SPOINT too; the blanks and the continuation line in the pattern
        // make sure that the card itself is found.
        const int kept = converted.indexOf("SPOINT  7\n+\n");
        QVERIFY(kept > 0);
        QVERIFY(converted.leftRef(kept).endsWith("ERROR: " + problem.errorText() + "\n"));
        // The card has to stay as it was, character for character, while "GRID*" below shows that
        // other cards were converted.
        QVERIFY(converted.midRef(kept).startsWith(QStringRef(&text, cards->at(1).position, cards->at(1).length)));
        QVERIFY(converted.contains("GRID*"));
    }

    void cachedIndex()
    {
        const QString path = writeDeck("cached.bdf", "BEGIN BULK\nGRID    1\n");
        const QSharedPointer<DFile> file = DFileFactory::getFile(path);
        QSharedPointer<QVector<DFileCard>> first = file->cards();
        QCOMPARE(describe(*first), QStringList {"GRID@11+10:-#1"});
        QCOMPARE(file->cards().data(), first.data());

        // The old index is still held by first, so its address cannot be used again and a
        // different pointer proves a new build.
        QSharedPointer<QVector<DFileCard>> forced = file->cards(true);
        QVERIFY(forced.data() != first.data());
        QCOMPARE(describe(*forced), describe(*first));
        QCOMPARE(file->cards().data(), forced.data());

        // Released by every holder: the cache is gone and the next call builds again.
        first.reset();
        forced.reset();
        // The file holds its index by a weak pointer, which turns null once the last strong
        // pointer is gone. A caller that wants to reuse an index has to keep hold of it.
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

        // From here the text is edited through the document. The records below still show ID 2, so
        // loading is expected to keep the text set above.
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

    // A pool thread reads an open document through the text last published on the GUI thread: an
    // index built from it before the edit was published is not kept as the index of the new text.
    void poolIndexOfAnUnpublishedEditIsNotKept()
    {
        const QSharedPointer<DFile> file = DFileFactory::getFile(writeDeck("typed.bdf", "BEGIN BULK\nGRID    1\n"));
        QVERIFY(file->load());
        const QSharedPointer<QVector<DFileCard>> before = file->cards();
        QTextCursor cursor(file->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText("GRID    2\n");
        // A thread of the test's own: a pool's queued task may run on the waiting thread.
        QSharedPointer<QVector<DFileCard>> onPool;
        // The lambda's copy of file keeps the object alive while the thread runs. onPool is
        // written by reference and read only after the wait has ended.
        std::unique_ptr<QThread> thread(QThread::create([file, &onPool] { onPool = file->cards(); }));
        thread->start();
        // The GUI thread blocks here without handling events, so the edit cannot be published
        // through its event loop meanwhile.
        QVERIFY(thread->wait(10000));
        QCOMPARE(describe(*onPool), QStringList {"GRID@11+10:-#1"});
        // The pool thread has just built an index of the old text; the GUI thread must not be
        // given that one, and has to see the second card at 21.
        QCOMPARE(describe(*file->cards()), (QStringList {"GRID@11+10:-#1", "GRID@21+10:-#2"}));
    }

    void oneIndexForConcurrentCallers()
    {
        QString deck = "BEGIN BULK\n";
        for (int id = 1; id <= 20000; ++id)
            deck += QString("GRID    %1\n").arg(id, -8);
        const QSharedPointer<DFile> file = DFileFactory::getFile(writeDeck("shared.bdf", deck));
        QVERIFY(file->stream());
        // A pool of its own with eight threads lets all callers run at once, whatever the number
        // of processor cores.
        QThreadPool pool;
        pool.setMaxThreadCount(8);
        // Each future keeps its result, so the index stays alive until the last comparison and
        // equal addresses really mean one shared index.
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
    // Returns the path of the written deck, or an empty string if the file cannot be opened. It is
    // written without text mode, so a line break stays one character on every platform and the
    // expected positions hold.
    QString writeDeck(const QString &name, const QString &text)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(text.toUtf8());
        return path;
    }

    // Removed with its decks when the test object is destroyed, so the paths stay valid for all
    // tests.
    QTemporaryDir folder;
};

// The class is declared in a source file, so the code moc generates for it has to be included
// below.
QTEST_MAIN(TestDFileCard)
#include "tst_dfilecard.moc"
