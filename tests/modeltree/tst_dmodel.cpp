/*
 * Tests the card table of a model file: loading it, its dirty state, the rows and their colours,
 * the references below a row, and the release of its memory. A typical test writes decks into a
 * scratch folder, gets the DModel with modelOf(), loads it with CardTableFixture::load() and
 * compares the rows as "NAME:ID" strings. The member root keeps the file alive whose tree gives
 * the model, so model pointers are good only while it is held. The cards are read with a library
 * loaded once for the whole run, and a test that installs another one has to put it back.
 */
#include "cardtablefixture.h"
#include "core/run/workpool.h"

#include "core/card/dcard.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "modeltree/cardfilerows.h"
#include "modeltree/dmodel.h"
#include "modeltree/dproxymodel.h"
#include "tests/support/testcardlibrary.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>

// Qt Test runs init() and cleanup() round each data row of a test, not just round each test
// function, so rows do not share files or a loaded table.
class TestDModel : public QObject
{
    Q_OBJECT

    ScratchFolder libraryFolder;
    // Replaced by init(), so that names such as main.bdf can be used again with other text.
    QScopedPointer<ScratchFolder> dir;
    // Holds the file from which modelOf() takes its model. Once this is reset or given another
    // file, a model pointer taken earlier must not be used.
    QSharedPointer<DFile> root;

    // The card table of a model file written into the scratch folder.
    DModel *modelOf(const QString &name)
    {
        // A second call within one test lets go of the file of the first, and with it of that
        // file's model.
        root = DFileFactory::getFile(dir->filePath(name));
        return root->fileTree()->cardModel;
    }

    // A deck of references: families, foreign card names, negative and missing IDs.
    DModel *referenceModel()
    {
        // IDs are shared on purpose. 7 is a PBAR and a later PSHELL, 5 is a PSHELL and a GRID, 40
        // is an OTHER1 and a GRID, so a lookup by ID alone would find the wrong card. IDs 998, 999
        // and 9 belong to no card. fetchMore_data() lists what each reference has to find, and
        // modelTester() counts the 20 rows.
        dir->write("refs.bdf",
                   CardTableFixture::deck({
                       "PSHELL,5,1",    "MAT1,1,2.1+5",
                       "PBAR,7,1",      "PSHELL,7,1",
                       "GRID,1",        "GRID,2",
                       "GRID,5",        "CQUAD4,10,5,1,2,5,1",
                       "CBAR,20,7,1,2", "CQUAD4,30,-3,1,2,998,999",
                       "OTHER1,40",     "OTHREF,41,40",
                       "GRID,40",       "NOSUCH,50",
                       "CORD2R,3",      "GRID,60,3",
                       "GRID,61,9",     "CBAR,21,5,60,61",
                       "MAT1,2,7.0+4",  "PSHELL,8,2",
                   }));
        DModel *model = modelOf("refs.bdf");
        // QVERIFY returns without a value, which a function returning a pointer does not allow,
        // hence the void lambda. A failed load is recorded, but the model is returned and the
        // caller goes on.
        [model] { QVERIFY(CardTableFixture::load(model)); }();
        return model;
    }

    // Looks through the top rows only and gives the first one whose name and ID read as the text,
    // such as "CBAR:20". Without a match the index is invalid, which callers must check before
    // they use it.
    static QModelIndex findRow(const DModel *model, const QString &text)
    {
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data().toString() + QLatin1Char(':') + model->index(row, 1).data().toString() == text)
                return index;
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        // Settings left by an earlier run, such as the theme that roles() writes, would otherwise
        // change what the tests see. They go before the library is loaded.
        QFile::remove(DSettings::settingsFilePath());
        CardTableFixture::loadLibrary(libraryFolder);
    }

    void init() { dir.reset(new ScratchFolder); }

    // Runs after a failed test as well, so a test that stops early leaves neither its theme nor
    // its file to the next one. The file is let go before init() replaces the folder it lies in.
    void cleanup()
    {
        root.reset();
        DSettings().remove("rezave/theme");
    }

    // A file of five SPOINT cards (two records each) included eight times: the table holds the
    // inclusions up to the record bound and names the file that would pass it.
    void recordBound_data()
    {
        QTest::addColumn<int>("bound");
        QTest::addColumn<int>("rows");
        QTest::newRow("four inclusions fit") << 40 << 40;
        // An inclusion is taken whole or not at all. Each gives 10 records, so four make 40 and
        // the fifth would make 50, which is past 45; the table stays at 40. A sum equal to the
        // bound still fits, as the rows with 40 and 80 show.
        QTest::newRow("the bound in the middle of a file") << 45 << 40;
        QTest::newRow("under the bound") << 80 << 80;
        QTest::newRow("the first file passes the bound") << 5 << 0;
        QTest::newRow("the model's bound") << int(DModel::maximumRecords) << 80;
    }

    void recordBound()
    {
        QFETCH(int, bound);
        QFETCH(int, rows);
        QByteArray main = "BEGIN BULK\n";
        for (int i = 0; i < 8; ++i)
            main += "INCLUDE 'spoints.bdf'\n";
        dir->write("main.bdf", main);
        dir->write(
            "spoints.bdf",
            CardTableFixture::deck({"SPOINT,1,2", "SPOINT,3,4", "SPOINT,5,6", "SPOINT,7,8", "SPOINT,9,10"}, false));
        DModel *model = modelOf("main.bdf");
        // The bound has to be set before the load that it limits.
        model->setRecordBound(bound);
        QSignalSpy stopped(model, &DModel::loadStopped);
        QVERIFY(CardTableFixture::load(model));
        QCOMPARE(model->rowCount(), rows);
        // One signal is sent however many inclusions are left out; with a bound of 40 there are
        // four. Stopping at the bound is still a load that ends well, as load() returned true
        // above.
        QCOMPARE(stopped.count(), rows < 80 ? 1 : 0);
        QCOMPARE(model->stopReason().isEmpty(), rows == 80);
        if (rows < 80)
            QVERIFY2(model->stopReason().contains(QDir::toNativeSeparators(dir->filePath("spoints.bdf"))),
                     qPrintable(model->stopReason()));
        // The closing words about an empty table belong only to the case where the first inclusion
        // already passes the bound.
        QCOMPARE(model->stopReason().endsWith(QLatin1String("the card table is empty.")), rows == 0);
    }

    // Cards the table cannot hold are said: a card too long to split is a row with its error, and a
    // file whose text cannot be read (a NUL byte makes it no text) is named with the reason, while
    // the files after it still give their rows.
    void cardsLeftOutAreSaid_data()
    {
        QTest::addColumn<QByteArray>("main");
        QTest::addColumn<QByteArray>("included");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("unread"); // the file the reason names, empty for none
        // The card's own line and maximumLines continuations make one line more than a card may
        // have. The row then shows ID 0 instead of 2, and the cards before and after it are not
        // touched.
        QByteArray longCard = "BEGIN BULK\nGRID,1\nOTHER1,2\n";
        for (int line = 0; line < int(DCard::maximumLines); ++line)
            longCard += ",1\n";
        longCard += "GRID,3\n";
        QTest::newRow("a card of a million continuation lines")
            << longCard << QByteArray() << QStringList {"GRID:1", "OTHER1:0", "GRID:3"} << QString();
        // The length is given because a plain string constructor would stop at the NUL byte. 11
        // bytes of BEGIN BULK, 7 of GRID 1, 6 of GRID 2, the NUL, a line end and 7 of GRID 3 make
        // 33. The included file below takes the text from byte 11 on, without the BEGIN BULK line.
        const QByteArray nul("BEGIN BULK\nGRID,1\nGRID,2\0\nGRID,3\n", 33);
        QTest::newRow("a model file with a NUL byte") << nul << QByteArray() << QStringList() << "main.bdf";
        // The included file gives no row at all, not even for GRID 1, which stands ahead of the
        // NUL byte. The first row is the GRID 1 of the model file, and GRID 7 comes from the file
        // after the unread one.
        QTest::newRow("an INCLUDE file with a NUL byte")
            << QByteArray("BEGIN BULK\nGRID,1\nINCLUDE 'bad.bdf'\nINCLUDE 'good.bdf'\n") << nul.mid(11)
            << QStringList {"GRID:1", "GRID:7"} << "bad.bdf";
    }

    void cardsLeftOutAreSaid()
    {
        QFETCH(QByteArray, main);
        QFETCH(QByteArray, included);
        QFETCH(QStringList, rows);
        QFETCH(QString, unread);
        dir->write("main.bdf", main);
        dir->write("bad.bdf", included);
        dir->write("good.bdf", "GRID,7\n");
        DModel *model = modelOf("main.bdf");
        QSignalSpy stopped(model, &DModel::loadStopped);
        QVERIFY(CardTableFixture::load(model));
        QCOMPARE(CardTableFixture::rowTexts(model, QModelIndex()), rows);
        if (rows.contains("OTHER1:0"))
            QCOMPARE(model->index(1, 0).data(Qt::ToolTipRole).toString(),
                     QString("This card was loaded with a syntax error that may have affected cross-referencing."));
        // A card that is too long does not stop the load and shows only in its own row; a file
        // left out is told by one signal.
        QCOMPARE(stopped.count(), unread.isEmpty() ? 0 : 1);
        if (unread.isEmpty())
            return;
        QCOMPARE(model->stopReason(),
                 QString("The file '%1' could not be read (File is a non-text file and current setting does not allow "
                         "for it): the card table holds none of its cards.")
                     .arg(QDir::toNativeSeparators(dir->filePath(unread))));
    }

    // A table whose files changed is dirty; it is clean again (modelCleaned) once every file
    // changed since the load gives the text it was read from again, and only then.
    void cleanAgain_data()
    {
        QTest::addColumn<QString>("steps"); // per step: edit, undo, save, disk or back (the disk's text again)
        QTest::addColumn<bool>("clean");
        QTest::newRow("an edit undone") << "edit a,undo a" << true;
        QTest::newRow("an edit undone and the file closed") << "edit a,undo a,close a" << true;
        QTest::newRow("an edit kept") << "edit a" << false;
        QTest::newRow("an edit saved") << "edit a,save a" << false;
        QTest::newRow("one of two edits undone") << "edit a,edit b,undo a" << false;
        QTest::newRow("both edits undone") << "edit a,edit b,undo b,undo a" << true;
        QTest::newRow("the model file edited and undone") << "edit root,undo root" << true;
        QTest::newRow("changed on disk") << "disk a" << false;
        QTest::newRow("changed on disk and back") << "disk a,back a" << true;
    }

    void cleanAgain()
    {
        QFETCH(QString, steps);
        QFETCH(bool, clean);
        dir->write("a.bdf", "GRID,2\n");
        dir->write("b.bdf", "GRID,3\n");
        dir->write("root.bdf", CardTableFixture::deck({"GRID,1", "INCLUDE 'a.bdf'", "INCLUDE 'b.bdf'"}));
        DModel *model = modelOf("root.bdf");
        QVERIFY(CardTableFixture::load(model));
        // Made after the first load, so that only what the steps cause is counted.
        QSignalSpy cleaned(model, &DModel::modelCleaned);
        DFileTree *tree = root->fileTree();
        for (const QString &step : steps.split(',')) {
            // A step is a verb and a file name without its suffix: "edit a" edits a.bdf, and "edit
            // root" the model file itself.
            const QString name = step.section(' ', 1) + ".bdf";
            const QSharedPointer<DFile> file = DFileFactory::getFile(dir->filePath(name));
            const QString verb = step.section(' ', 0, 0);
            if (verb == "edit") {
                QTextCursor cursor(file->document());
                cursor.movePosition(QTextCursor::End);
                cursor.insertText("GRID,9\n");
            } else if (verb == "undo") {
                file->document()->undo();
                QVERIFY(!file->isDocumentModified());
            } else if (verb == "save") {
                QVERIFY(file->save(true));
            } else if (verb == "close") {
                // The pointer is fetched first, since the document is deleted here by hand once
                // the file has let go of it.
                DDocument *document = file->document();
                file->unloadDocument();
                delete document;
            } else {
                // "back" writes the text that a.bdf had at the load, so it fits that file only.
                // The file is told of the change directly, and the test need not wait for the
                // change to be noticed.
                const QByteArray text = verb == "disk" ? "GRID,8\n" : "GRID,2\n";
                dir->write(name, text);
                file->externalFileChanged();
            }
            // The tree takes the step at once. The table is still dirty right after an undo, since
            // it turns clean only when the event loop runs; that is why the wait comes after the
            // last step.
            tree->refreshNow();
            if (verb != "close")
                QVERIFY(model->isDirty());
        }
        // For the cases that stay dirty there is no event to wait for, so a fixed time is allowed
        // in which a wrong modelCleaned could arrive.
        if (clean)
            QTRY_COMPARE(cleaned.count(), 1);
        else
            QTest::qWait(300);
        QCOMPARE(cleaned.count(), clean ? 1 : 0);
        QCOMPARE(model->isDirty(), !clean);
        QCOMPARE(model->isCurrent(0), clean);
    }

    void modelTester()
    {
        DModel *model = referenceModel();
        QCOMPARE(model->rowCount(), 20);
        // The tester follows the model's signals and checks the item model contract at each
        // change. It and the proxy's tester are locals, so they are gone before cleanup() releases
        // the model.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Two levels of children are made first, so that sorting and filtering below work on a
        // tree and not on a flat list.
        model->fetchToDepth(QModelIndex(), 2);
        DProxyModel *proxy = root->fileTree()->proxyModel;
        QAbstractItemModelTester proxyTester(proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxy->sort(1, Qt::DescendingOrder);
        proxy->setFilterPattern(0, "C*");
        proxy->setFilterList(2, {"Element"});
        proxy->sort(0, Qt::AscendingOrder);
        proxy->setFilterPattern(1, "10:30");
        proxy->setFilterList(2, {QString()});
        proxy->sort(-1);
        // Loading again with both testers attached checks the reset as well, in the model and
        // through the sorted and filtered proxy.
        QVERIFY(CardTableFixture::load(model));
    }

    void load_data()
    {
        // The list must have an even length, since load() walks it in steps of two and reads the
        // text at i + 1.
        QTest::addColumn<QByteArrayList>("files"); // name, text; the first is the model file
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("no INCLUDE") << QByteArrayList {"root.bdf", CardTableFixture::deck({"GRID,1", "GRID,2"})}
                                    << QStringList {"GRID:1", "GRID:2"};
        // What is included ahead of BEGIN BULK gives no rows, nor does a file included from there:
        // GRID 2 and GRID 3 are both left out.
        QTest::newRow("INCLUDE before BEGIN BULK")
            << QByteArrayList {"root.bdf", "INCLUDE 'exec.bdf'\nCEND\nBEGIN BULK\nGRID,1\n",
                               "exec.bdf", "GRID,2\nINCLUDE 'deep.bdf'\n",
                               "deep.bdf", "GRID,3\n"}
            << QStringList {"GRID:1"};
        QTest::newRow("included twice") << QByteArrayList {
            "root.bdf", CardTableFixture::deck({"GRID,1", "INCLUDE 'a.bdf'", "INCLUDE 'a.bdf'"}), "a.bdf",
            "GRID,2\n"} << QStringList {"GRID:1", "GRID:2", "GRID:2"};
        // Without a BEGIN BULK line the text counts as bulk data from its first line on.
        QTest::newRow("no BEGIN BULK, INCLUDE on line 1")
            << QByteArrayList {"root.bdf", "INCLUDE 'a.bdf'\nINCLUDE 'b.bdf'\n", "a.bdf", "GRID,1\n", "b.bdf",
                               "GRID,2\n"}
            << QStringList {"GRID:1", "GRID:2"};
        QTest::newRow("ENDDATA is no card of the table")
            << QByteArrayList {"root.bdf", CardTableFixture::deck({"GRID,1", "INCLUDE 'a.bdf'", "ENDDATA"}), "a.bdf",
                               "GRID,2\nenddata\n"}
            << QStringList {"GRID:1", "GRID:2"};
        // Opening a FIFO for reading blocks until something writes to it, and here nothing does.
        // The load has to pass over it and still read the file after it.
        QTest::newRow("INCLUDE of a FIFO")
            << QByteArrayList {"root.bdf", CardTableFixture::deck({"GRID,1", "INCLUDE 'fifo'", "INCLUDE 'a.bdf'"}),
                               "a.bdf", "GRID,2\n"}
            << QStringList {"GRID:1", "GRID:2"};
    }

    void load()
    {
        QFETCH(QByteArrayList, files);
        QFETCH(QStringList, rows);
        for (int i = 0; i < files.size(); i += 2)
            dir->write(QString::fromLatin1(files.at(i)), files.at(i + 1));
        // The scratch folder writes plain files only, so the FIFO is made here, before the load
        // that meets it.
        if (QByteArray(QTest::currentDataTag()).contains("FIFO"))
            QCOMPARE(mkfifo(QFile::encodeName(dir->filePath("fifo")).constData(), 0600), 0);
        DModel *model = modelOf("root.bdf");
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QVERIFY(CardTableFixture::load(model));
        // A load replaces the rows in a single reset, however many files it reads.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(CardTableFixture::rowTexts(model, QModelIndex()), rows);
        QVERIFY(!model->isDirty());
        QCOMPARE(model->loadedLibraryRevision(), 7);
        if (QTest::currentDataTag() == QLatin1String("included twice")) {
            // Newest first: the second copy's record.
            const QList<const DFileCard *> cards = model->cardsById().values(2);
            QCOMPARE(cards.size(), 2);
            QCOMPARE(cards.first(), model->rootItem()->children.at(2)->card);
            QCOMPARE(cards.last(), model->rootItem()->children.at(1)->card);
        }
    }

    void supersededLoad()
    {
        // root -> mid.bdf -> big.bdf: loading one level leaves the big file out.
        QByteArray big;
        // The longest line, "GRID,200000" with its line end, has 12 bytes, so the text grows
        // without being moved.
        big.reserve(200000 * 12);
        for (int id = 1; id <= 200000; ++id)
            big += "GRID," + QByteArray::number(id) + '\n';
        dir->write("big.bdf", big);
        dir->write("mid.bdf", "GRID,7\nINCLUDE 'big.bdf'\n");
        dir->write("root.bdf", CardTableFixture::deck({"GRID,1", "INCLUDE 'mid.bdf'"}));
        DModel *model = modelOf("root.bdf");
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        model->loadModel(0);
        // The future is kept apart from the watcher, because the watcher follows the second load
        // once that has started.
        const QFuture<void> first = model->loadWatcher()->future();
        QThread::msleep(30); // the pool is reading the big file now
        model->loadModel(1);
        // The second load has to start while the first is still at work, or nothing would be
        // superseded. The sleep above handles no events, so the first load could not have been
        // delivered meanwhile either.
        QVERIFY(!first.isFinished());
        QVERIFY(CardTableFixture::waitForLoad(model));
        QTRY_VERIFY(first.isFinished());
        // Leaves time for a late result of the first load. A second reset, or the 200,000 rows of
        // the big file, would show that the superseded load was still taken.
        QTest::qWait(50);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(CardTableFixture::rowTexts(model, QModelIndex()), (QStringList {"GRID:1", "GRID:7"}));
        QCOMPARE(model->loadedLevels(), 1);
    }

    // A card typed into an open INCLUDE file is in a load started right after the edit.
    void loadRightAfterAnEdit()
    {
        dir->write("inc.bdf", "GRID,2\n");
        dir->write("root.bdf", CardTableFixture::deck({"GRID,1", "INCLUDE 'inc.bdf'"}));
        DModel *model = modelOf("root.bdf");
        QVERIFY(CardTableFixture::load(model));
        const QSharedPointer<DFile> included = DFileFactory::getFile(dir->filePath("inc.bdf"));
        DDocument *document = included->document();
        QVERIFY(document);
        QCOMPARE(document->text(), QString("GRID,2\n"));
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText("GRID,3\n");
        // No turn of the event loop lies between the edit and this call, so the load itself has to
        // see to it that the edited text is read.
        QVERIFY(CardTableFixture::load(model));
        QCOMPARE(CardTableFixture::rowTexts(model, QModelIndex()), (QStringList {"GRID:1", "GRID:2", "GRID:3"}));
    }

    void clearModel()
    {
        DModel *model = referenceModel();
        QVERIFY(model->isLoaded());
        // The reference deck has cards with findings, so the checks for empty lists further down
        // mean something.
        QVERIFY(!model->errorCards().isEmpty() || !model->warningCards().isEmpty());
        // Marked before the spy is made, so that only a signal sent by the clearing would be
        // counted.
        model->markDirty();
        QSignalSpy dirtied(model, &DModel::modelDirtied);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        model->clearModel();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(dirtied.count(), 0);
        // Clearing takes the rows away but does not make the table clean: the mark set above
        // stays, and it is not announced a second time.
        QVERIFY(model->isDirty());
        QVERIFY(!model->isLoaded());
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(model->cardsById().isEmpty());
        QVERIFY(model->errorCards().isEmpty());
        QVERIFY(model->warningCards().isEmpty());
        // Nothing keeps the card index of a cleared model alive.
        QVERIFY(root->cardIndex.toStrongRef().isNull());
    }

    // Card View reads an open document's current text, also after edits that did not have the
    // INCLUDE tree take it: a card typed into the model file or an included file is a row.
    void refreshReadsOpenDocuments_data()
    {
        QTest::addColumn<QString>("edited");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("model file") << "model.bdf" << false;
        QTest::newRow("included file") << "part.bdf" << false;
        QTest::newRow("cancelled while the texts are taken") << "model.bdf" << true;
    }

    // The table's progress runs from the refresh on, while the edited texts are taken, and a
    // cancel then ends it with the table as it was.
    void refreshReadsOpenDocuments()
    {
        QFETCH(QString, edited);
        QFETCH(bool, cancelled);
        // With false the deck is written without its header lines, as an included file needs no
        // BEGIN BULK of its own.
        dir->write("part.bdf", CardTableFixture::deck({"GRID,2"}, false));
        dir->write("model.bdf", CardTableFixture::deck({"GRID,1", "INCLUDE 'part.bdf'"}));
        DModel *model = modelOf("model.bdf");
        QVERIFY(CardTableFixture::load(model));
        QCOMPARE(CardTableFixture::rowTexts(model, QModelIndex()), (QStringList {"GRID:1", "GRID:2"}));
        const QSharedPointer<DFile> file = DFileFactory::getFile(dir->filePath(edited));
        DDocument *document = file->document();
        // Held as a reader on the pool holds it: the edited text is then made on the pool, over
        // turns of the event loop, rather than changed where it stands at once.
        const QString taken = document->text();
        QTextCursor end(document);
        end.movePosition(QTextCursor::End);
        end.insertText("GRID,9\n");

        root->fileTree()->refreshCards();
        // The texts still being taken, or the load started (its end is handled by the event loop,
        // though a small one may be finished on the pool already).
        QVERIFY(model->loadWatcher()->isRunning() || model->isLoading());
        if (cancelled) {
            // The cancel may arrive while the text is still being taken. The short wait below then
            // shows that no load follows it: GRID 9 never becomes a row.
            model->loadWatcher()->cancel();
            QTRY_VERIFY(model->loadWatcher()->isFinished());
            QTest::qWait(50);
            QCOMPARE(CardTableFixture::rowTexts(model, QModelIndex()), (QStringList {"GRID:1", "GRID:2"}));
            return;
        }
        QTRY_VERIFY(CardTableFixture::rowTexts(model, QModelIndex()).contains("GRID:9"));
        QVERIFY(!model->isDirty());
    }

    // A refresh after an edit of the model file returns before it takes the edited text, which
    // the event loop takes next: the request's handler ends and the progress shows first.
    void refreshAfterAnEditReturnsFirst()
    {
        dir->write("model.bdf", CardTableFixture::deck({"GRID,1"}));
        DModel *model = modelOf("model.bdf");
        QVERIFY(CardTableFixture::load(model));
        DDocument *document = root->document();
        QTextCursor end(document);
        end.movePosition(QTextCursor::End);
        end.insertText("GRID,9\n");
        root->fileTree()->refreshCards();
        QVERIFY(model->loadWatcher()->isRunning());
        // The snapshot is still the one from before the edit, which shows that refreshCards() came
        // back without taking the text. The rows appear only when the wait below lets the event
        // loop run.
        QVERIFY(!document->snapshotIsCurrent());
        QTRY_VERIFY(CardTableFixture::rowTexts(model, QModelIndex()).contains("GRID:9"));
    }

    // A large table goes with what it points to, cleared or with its file, on the pool: afterwards
    // nothing holds its cards, and columns and lists are empty.
    void largeTableReleased_data()
    {
        QTest::addColumn<bool>("fileReleased");
        QTest::newRow("cleared") << false;
        QTest::newRow("file released") << true;
    }

    void largeTableReleased()
    {
        QFETCH(bool, fileReleased);
        QStringList cards;
        for (int id = 1; id <= 70000; ++id)
            cards << QString("GRID,%1").arg(id);
        dir->write("large.bdf", CardTableFixture::deck(cards));
        DModel *model = modelOf("large.bdf");
        QVERIFY(CardTableFixture::load(model));
        QCOMPARE(model->rowCount(), 70000);
        QCOMPARE(model->columnValues(DModel::NameColumn), QStringList {"GRID"});
        // A weak pointer, so that the test itself does not keep the cards alive that it wants to
        // see released.
        const QWeakPointer<QVector<DFileCard>> index = root->cardIndex;
        QVERIFY(!index.isNull());
        if (fileReleased) {
            // root is the only owner, so the reset must destroy the file at once. The model goes
            // with it, which is why only the other branch uses the model afterwards.
            const QWeakPointer<DFile> file = root;
            root.reset();
            QVERIFY(file.isNull());
        } else {
            model->clearModel();
            QCOMPARE(model->rowCount(), 0);
            QVERIFY(model->columnValues(DModel::NameColumn).isEmpty());
            QVERIFY(model->cardsById().isEmpty());
        }
        // The cards are released by a job on the pool. Without this wait the check below could run
        // before the job has ended.
        WorkPool::global().waitForDone();
        QVERIFY(index.isNull());
    }

    // A file's rows are made in slices: what each row shows, and the first row of each name, type
    // and ID extreme, are those of one pass over its cards. The first of each lies past the
    // first slice, and the extremes recur in a later one.
    void rowsMadeInSlices()
    {
        // The special cards below stand at fixed rows, so this count and the row numbers expected
        // at the end must change together.
        const int count = 100000;
        QStringList cards;
        for (int row = 0; row < count; ++row) {
            // The IDs fall from 500000 to 400001, so without the special values the extremes would
            // lie at the two ends. -7 at 65000 and 98000 and 999999 at 40000 and 99000 put them
            // inside, each with a later equal that must not win.
            int id = 500000 - row;
            if (row == 65000 || row == 98000)
                id = -7;
            else if (row == 40000 || row == 99000)
                id = 999999;
            // The rows picked by the remainder are 5000, 14973 and so on up to 94757: ten cards
            // with letters in a number field, which give the errors. None of them falls on a row
            // that is special for another reason.
            if (row == 50000)
                cards << "CBAR,20,7,1,2";
            else if (row == 70000)
                cards << "OTHREF,41,40";
            else if (row == 90000 || row == 99500)
                cards << "NOSUCH,50";
            else if (row % 9973 == 5000)
                cards << "GRID,7,abc";
            else
                cards << QString("GRID,%1").arg(id);
        }
        // Written without header lines, so that the cards are just those of the list and card n is
        // row n.
        dir->write("slices.bdf", CardTableFixture::deck(cards, false));
        const QSharedPointer<DFile> file = DFileFactory::getFile(dir->filePath("slices.bdf"));
        const QSharedPointer<QVector<DFileCard>> index = file->cards(true);
        QCOMPARE(index->size(), count);
        DModelItem top(nullptr);
        const CardFileRows rows(index, &top);
        QCOMPARE(rows.count, count);

        QVector<DModelItem *> items;
        // Only typeRows gets a size and a start value. -1 stands for a type that no card has, and
        // the comparison at the end expects the same from the rows made in slices.
        QVector<int> ids, typeRows(cardTypeNames().size(), -1);
        QVector<quint8> types;
        QVector<bool> expandable;
        QVector<const DFileCard *> errors, warnings;
        QHash<const CardDefinition *, int> definitions;
        QHash<QByteArray, int> unresolvedNames;
        int smallest = 0, largest = 0;
        // One plain pass over the cards works out the expected values. It keeps the first row of
        // each kind, which is what joining the slices must preserve.
        for (int row = 0; row < count; ++row) {
            const DFileCard *card = &index->at(row);
            items << rows.items + row;
            ids << card->card.id;
            const int type = DModel::typeIndexOf(card);
            types << quint8(type);
            expandable << bool(card->card.flags & DCard::ForeignRefs);
            if (card->hasError)
                errors << card;
            if (card->hasWarning)
                warnings << card;
            if (const CardDefinition *definition = DModel::definitionOf(card)) {
                if (!definitions.contains(definition))
                    definitions.insert(definition, row);
            } else if (!unresolvedNames.contains(DModel::nameOf(card).latin1())) {
                unresolvedNames.insert(DModel::nameOf(card).latin1(), row);
            }
            if (typeRows.at(type) < 0)
                typeRows[type] = row;
            // The strict comparisons leave the earlier row in place when an ID is equal, so 98000
            // does not replace 65000, nor 99000 replace 40000.
            smallest = ids.at(row) < ids.at(smallest) ? row : smallest;
            largest = ids.at(row) > ids.at(largest) ? row : largest;
        }
        // The items lie in one array in the order of the cards, so the row pointers must be that
        // array's addresses one after another.
        QCOMPARE(rows.rows, items);
        for (int row : {0, 50000, count - 1}) {
            QCOMPARE(rows.items[row].card, &index->at(row));
            QCOMPARE(rows.items[row].parent, &top);
        }
        QCOMPARE(rows.ids, ids);
        QCOMPARE(rows.types, types);
        QCOMPARE(rows.expandable, expandable);
        // The CBAR at 50000 and the OTHREF at 70000 are the only cards here that refer to others.
        QCOMPARE(expandable.count(true), 2);
        QVERIFY(errors.size() > 5);
        QCOMPARE(rows.findings.errors, errors);
        QCOMPARE(rows.findings.warnings, warnings);
        // GRID, CBAR and OTHREF have definitions. NOSUCH has none and is kept by its name instead,
        // with row 90000 and not the repeat at 99500.
        QCOMPARE(rows.findings.definitions.size(), 3);
        QCOMPARE(rows.findings.definitions, definitions);
        QCOMPARE(rows.findings.unresolvedNames, (QHash<QByteArray, int> {{"NOSUCH", 90000}}));
        QCOMPARE(rows.findings.typeRows, typeRows);
        QCOMPARE(rows.findings.smallestIdRow, 65000);
        QCOMPARE(smallest, 65000);
        QCOMPARE(rows.findings.largestIdRow, 40000);
        QCOMPARE(largest, 40000);
    }

    void fetchMore_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QStringList>("children");
        // ID 5 occurs twice in this card: as the property it is the PSHELL, as a point the GRID
        // that comes later in the deck. GRID 1 is named twice and gets a child for each mention.
        QTest::newRow("right family over a later card")
            << "CQUAD4:10" << QStringList {"PSHELL:5", "GRID:1", "GRID:2", "GRID:5", "GRID:1"};
        QTest::newRow("foreign card name") << "CBAR:20" << QStringList {"PBAR:7", "GRID:1", "GRID:2"};
        // The property ID -3 gives no child at all, while the unknown points 998 and 999 each give
        // a row marked as missing.
        QTest::newRow("negative ID, then missing")
            << "CQUAD4:30" << QStringList {"GRID:1", "GRID:2", "MISSING!:998", "MISSING!:999"};
        QTest::newRow("family Other") << "OTHREF:41" << QStringList {"OTHER1:40"};
        QTest::newRow("reference of a property") << "PSHELL:8" << QStringList {"MAT1:2"};
        // There are cards with ID 5, but they are a PSHELL and a GRID, and a CBAR takes a PBAR. A
        // card of the wrong name counts as missing.
        QTest::newRow("missing of the wrong name") << "CBAR:21" << QStringList {"MISSING!:5", "GRID:60", "GRID:61"};
        QTest::newRow("no references") << "MAT1:1" << QStringList {};
    }

    void fetchMore()
    {
        QFETCH(QString, card);
        QFETCH(QStringList, children);
        DModel *model = referenceModel();
        const QModelIndex index = findRow(model, card);
        QVERIFY(index.isValid());
        // Whether a row has children is known before they are made, so a view can offer to expand
        // it without a fetch.
        QCOMPARE(model->hasChildren(index), !children.isEmpty());
        QCOMPARE(model->canFetchMore(index), !children.isEmpty());
        // Listing the children fetches them, as the next check shows: there is nothing more to
        // fetch afterwards.
        QCOMPARE(CardTableFixture::rowTexts(model, index), children);
        // A second fetch adds nothing.
        QVERIFY(!model->canFetchMore(index));
        model->fetchMore(index);
        QCOMPARE(model->rowCount(index), children.size());
        const DModelItem *item = DModel::itemFromIndex(index);
        for (int row = 0; row < children.size(); ++row) {
            const QModelIndex child = model->index(row, 0, index);
            QCOMPARE(model->parent(child), index.sibling(index.row(), 0));
            if (!children.at(row).startsWith("MISSING!"))
                continue;
            // A missing card has no record that could hold its ID, so the parent item works it out
            // from its own reference.
            QCOMPARE(item->referencedId(item->children.at(row)), children.at(row).section(':', 1).toInt());
            QCOMPARE(child.data(Qt::ForegroundRole).value<QBrush>(), QBrush(Qt::red));
            QVERIFY(!child.data(Qt::ToolTipRole).isValid());
            QVERIFY(!child.data(Qt::BackgroundRole).isValid());
            QVERIFY(!model->index(row, 2, index).data().isValid());
            QVERIFY(!model->index(row, 3, index).data().isValid());
            QVERIFY(!model->hasChildren(child));
            QVERIFY(!model->canFetchMore(child));
        }
    }

    // A scalar point that an element names and no SPOINT lists is held, as an SPOINT row at the
    // element's text, by every reference that takes scalar points; an explicit card comes first.
    void implicitScalarPoints()
    {
        using L = TestCardLibrary;
        // The suite's library is extended for this test: CELAS4 takes only an SPOINT at its two
        // points, while SLOAD takes a GRID or an SPOINT.
        QJsonArray bulk = L::structuralCards();
        bulk.append(L::card("SPOINT", 3, {L::key(2, "ID")}));
        bulk.append(L::card("CELAS4", 4,
                            {L::key(2, "EID"), L::real(3, "K"), L::reference(4, "S1", 3, {"SPOINT"}),
                             L::reference(5, "S2", 3, {"SPOINT"})}));
        bulk.append(L::card(
            "SLOAD", 7,
            {L::key(2, "SID", "isSecondaryKey"), L::reference(3, "S", 3, {"GRID", "SPOINT"}), L::real(4, "F")}));
        ScratchFolder folder;
        L::install(folder, QStringLiteral("Scalar Points"), 1, bulk);
        // The element names 101 and 102, which makes both scalar points, so load 1 finds 101. No
        // element names 103, and load 2 finds it missing. 102 is also a GRID, which load 3 takes,
        // while the element still gets the SPOINT because it accepts no GRID.
        dir->write("points.bdf",
                   CardTableFixture::deck(
                       {"CELAS4,5,1.+3,101,102", "SLOAD,1,101,1.", "SLOAD,2,103,1.", "GRID,102", "SLOAD,3,102,1."}));
        DModel *model = modelOf("points.bdf");
        QVERIFY(CardTableFixture::load(model));
        QCOMPARE(CardTableFixture::rowTexts(model, findRow(model, "CELAS4:5")),
                 (QStringList {"SPOINT:101", "SPOINT:102"}));
        QCOMPARE(CardTableFixture::rowTexts(model, findRow(model, "SLOAD:1")), QStringList {"SPOINT:101"});
        QCOMPARE(CardTableFixture::rowTexts(model, findRow(model, "SLOAD:2")), QStringList {"MISSING!:103"});
        QCOMPARE(CardTableFixture::rowTexts(model, findRow(model, "SLOAD:3")), QStringList {"GRID:102"});
        // The scalar point has no text of its own. Its record carries the position and length of
        // the element that names it, so the row leads to that element.
        const DModelItem *load = DModel::itemFromIndex(findRow(model, "SLOAD:1"));
        const DFileCard *element = DModel::itemFromIndex(findRow(model, "CELAS4:5"))->card;
        QCOMPARE(load->children.at(0)->card->position, element->position);
        QCOMPARE(load->children.at(0)->card->length, element->length);
        // The model goes before the library it was read with is replaced. The suite's library has
        // to be back for the tests that follow.
        root.reset();
        CardTableFixture::loadLibrary(libraryFolder);
    }

    void roles_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("errorColour");
        QTest::addColumn<QString>("warningColour");
        QTest::newRow("theme 0") << 0 << "#ff7f7f"
                                 << "#c0c000";
        QTest::newRow("theme 2") << 2 << "#ff7f7f"
                                 << "#c0c000";
        QTest::newRow("theme 3") << 3 << "#7f0000"
                                 << "#808000";
    }

    void roles()
    {
        QFETCH(int, theme);
        QFETCH(QString, errorColour);
        QFETCH(QString, warningColour);
        // Written before the file and the model are made, so that both start out with this theme.
        DSettings().setValue("rezave/theme", theme);
        dir->write("roles.bdf", CardTableFixture::deck({"GRID,1", "GRID,x", "NOSUCH,4", "GRID,3"}));
        root = DFileFactory::getFile(dir->filePath("roles.bdf"));
        // A model of its own over the tree, not the tree's card model. As a local it is destroyed
        // before cleanup() releases the file that it was made over.
        DModel model(root->fileTree());
        QVERIFY(CardTableFixture::load(&model));
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.errorCards().size(), 1);
        QCOMPARE(model.warningCards().size(), 1);

        // Invalid values for the colours and the tooltip leave a row without findings to the look
        // of the view.
        const QModelIndex plain = model.index(0, 0);
        QVERIFY(!plain.data(Qt::ToolTipRole).isValid());
        QVERIFY(!plain.data(Qt::BackgroundRole).isValid());
        QVERIFY(!plain.data(Qt::ForegroundRole).isValid());
        QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("Node"));
        QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("roles.bdf"));

        // The marks belong to the whole row: here they are read from the ID column, and for the
        // warning below from the name column.
        const QModelIndex error = model.index(1, 1);
        QCOMPARE(model.errorCards().first(), DModel::itemFromIndex(error)->card);
        QCOMPARE(error.data(Qt::ToolTipRole).toString(),
                 QStringLiteral("This card was loaded with a syntax error that may have affected cross-referencing."));
        const QBrush errorBrush = error.data(Qt::BackgroundRole).value<QBrush>();
        QCOMPARE(errorBrush.style(), Qt::DiagCrossPattern);
        QCOMPARE(errorBrush.color().name(), errorColour);

        const QModelIndex warning = model.index(2, 0);
        QCOMPARE(warning.data().toString(), QStringLiteral("NOSUCH"));
        QCOMPARE(model.index(2, 2).data().toString(), QStringLiteral("<undefined>"));
        QCOMPARE(
            warning.data(Qt::ToolTipRole).toString(),
            QStringLiteral("This card was loaded with a syntax warning that may have affected cross-referencing."));
        const QBrush warningBrush = warning.data(Qt::BackgroundRole).value<QBrush>();
        QCOMPARE(warningBrush.style(), Qt::DiagCrossPattern);
        QCOMPARE(warningBrush.color().name(), warningColour);
    }

    // A card followed by replication lines, which the table does not expand, is marked as one
    // with a warning, and its file counts them.
    void replicationLinesMarkTheirCard()
    {
        // Both lines that begin with = count, "=,*1,,*1.,==" and "=2". The comment between them
        // neither counts nor ends the group, so the card has 2 replication lines and the table two
        // rows.
        dir->write("replicated.bdf", CardTableFixture::deck({"GRID,1", "=,*1,,*1.,==", "$ note", "=2", "GRID,9"}));
        DModel *model = modelOf("replicated.bdf");
        QVERIFY(CardTableFixture::load(model));
        QCOMPARE(model->rowCount(), 2);
        const QModelIndex replicated = model->index(0, 0);
        QCOMPARE(replicated.data(Qt::ToolTipRole).toString(),
                 QStringLiteral("This card is followed by 2 replication line(s), which the card table does not expand: "
                                "the cards they stand for are not in the table."));
        QCOMPARE(replicated.data(Qt::BackgroundRole).value<QBrush>().style(), Qt::DiagCrossPattern);
        QVERIFY(!model->index(1, 0).data(Qt::BackgroundRole).isValid());
        // The mark comes from the replication lines and not from reading the card, so the card is
        // not among those with warnings.
        QVERIFY(model->warningCards().isEmpty());
        const QVector<ModelSections::FileReplications> &files = model->sections().replicationFiles();
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().lines.size(), 2);
        // The position is a character offset into the file's text: 8 + 5 + 11 for the header lines
        // and 7 for the first card make 31, the start of the first replication line.
        QCOMPARE(files.first().lines.first().position, int(qstrlen("SOL 101\nCEND\nBEGIN BULK\nGRID,1\n")));
    }

    // The lines are those of the text that the table's cards were read from, also once the file's
    // text changed after the load: its rows still point into that text.
    void replicationLinesOfTheLoadedText()
    {
        dir->write("replicated.bdf", CardTableFixture::deck({"GRID,1", "=", "GRID,9"}));
        DModel *model = modelOf("replicated.bdf");
        QVERIFY(CardTableFixture::load(model));
        // Two lines of 8 characters are put in front, which moves the cards by 16. The positions
        // checked below stay as they were, since they belong to the text of the load.
        root->setText(QStringLiteral("$ above\n$ above\n") + root->text(true));
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->sections().replicationsAfter(DModel::itemFromIndex(model->index(0, 0))->card), 1);
        QCOMPARE(model->sections().replicationsAfter(DModel::itemFromIndex(model->index(1, 0))->card), 0);
        QCOMPARE(model->sections().replicationFiles().first().lines.first().position,
                 int(qstrlen("SOL 101\nCEND\nBEGIN BULK\nGRID,1\n")));
    }

    // Superelement parts: a reference takes the card of its own part, else (as in a model of one
    // part) the card of another; an INCLUDE file goes on in its statement's part or begins one,
    // which goes on after the statement. Each child as "<file>:<line>" of its card.
    void referencesResolveInTheirPart_data()
    {
        QTest::addColumn<QStringList>("main"); // after the deck's three header lines
        QTest::addColumn<QStringList>("included"); // inc.bdf, then res.bdf
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<QString>("card"); // "<file>:<line>" of the referencing card
        QTest::addColumn<QStringList>("children");

        // Lines 4 to 8: GRID 1, GRID 2, PSHELL 5, MAT1 2, CQUAD4 10 (PSHELL 5, GRID 1, 2, 1, 2).
        const QStringList residual {"GRID,1", "GRID,2", "PSHELL,5,2", "MAT1,2", "CQUAD4,10,5,1,2,1,2"};
        const QStringList none;
        QTest::newRow("residual before a part")
            << residual + QStringList {"BEGIN SUPER=1"} + residual << none << none << "main.bdf:8"
            << QStringList {"main.bdf:6", "main.bdf:4", "main.bdf:5", "main.bdf:4", "main.bdf:5"};
        QTest::newRow("part") << residual + QStringList {"BEGIN SUPER=1"} + residual << none << none << "main.bdf:14"
                              << QStringList {"main.bdf:12", "main.bdf:10", "main.bdf:11", "main.bdf:10",
                                              "main.bdf:11"};
        QTest::newRow("part names a residual card")
            << residual + QStringList {"BEGIN BULK SUPER=1", "GRID,1", "GRID,2", "CQUAD4,10,5,1,2,1,2"} << none << none
            << "main.bdf:12" << QStringList {"main.bdf:6", "main.bdf:10", "main.bdf:11", "main.bdf:10", "main.bdf:11"};
        QTest::newRow("residual before an INCLUDE file that begins a part")
            << residual + QStringList {"INCLUDE 'inc.bdf'"} << QStringList {"BEGIN SUPER 2"} + residual << none
            << "main.bdf:8" << QStringList {"main.bdf:6", "main.bdf:4", "main.bdf:5", "main.bdf:4", "main.bdf:5"};
        QTest::newRow("part goes on after the INCLUDE file that begins it")
            << QStringList {"INCLUDE 'inc.bdf'", "CQUAD4,10,5,1,2,1,2", "INCLUDE 'res.bdf'"}
            << QStringList {"BEGIN SUPER 2", "GRID,1", "GRID,2", "PSHELL,5,2", "MAT1,2"}
            << QStringList {"BEGIN BULK", "GRID,1", "GRID,2", "PSHELL,5,2"} << "main.bdf:5"
            << QStringList {"inc.bdf:4", "inc.bdf:2", "inc.bdf:3", "inc.bdf:2", "inc.bdf:3"};
        QTest::newRow("INCLUDE file in a part")
            << residual + QStringList {"BEGIN SUPER=1", "INCLUDE 'inc.bdf'", "GRID,1", "GRID,2", "BEGIN BULK", "GRID,1"}
            << QStringList {"PSHELL,5,2", "MAT1,2", "CQUAD4,10,5,1,2,1,2"} << none << "inc.bdf:3"
            << QStringList {"inc.bdf:1", "main.bdf:11", "main.bdf:12", "main.bdf:11", "main.bdf:12"};
    }

    void referencesResolveInTheirPart()
    {
        QFETCH(QStringList, main);
        QFETCH(QStringList, included);
        QFETCH(QStringList, second);
        QFETCH(QString, card);
        QFETCH(QStringList, children);
        dir->write("inc.bdf", CardTableFixture::deck(included, false));
        dir->write("res.bdf", CardTableFixture::deck(second, false));
        dir->write("main.bdf", CardTableFixture::deck(main));
        DModel *model = modelOf("main.bdf");
        QVERIFY(CardTableFixture::load(model));
        // The line number is the count of line ends ahead of the card's position, plus one. IDs
        // would not do here, as the copies in the parts share them.
        const auto place = [](const DFileCard *record) {
            const QString text = record->file->text(true);
            return record->file->fileInfo.fileName() + ':'
                + QString::number(text.leftRef(record->position).count('\n') + 1);
        };
        QModelIndex referencing;
        for (int row = 0; row < model->rowCount() && !referencing.isValid(); ++row) {
            if (place(DModel::itemFromIndex(model->index(row, 0))->card) == card)
                referencing = model->index(row, 0);
        }
        QVERIFY(referencing.isValid());
        model->fetchMore(referencing);
        QStringList found;
        // A missing card has a child item without a record, so the pointer is tested before its
        // place is worked out.
        for (const DModelItem *child : DModel::itemFromIndex(referencing)->children)
            found << (child->card ? place(child->card) : QStringLiteral("MISSING!"));
        QCOMPARE(found, children);
    }

    void concurrentFetchMore()
    {
        QByteArray text = "BEGIN BULK\nPSHELL,1,1\nMAT1,1,2.0\n";
        for (int id = 1; id <= 5000; ++id)
            text += "GRID," + QByteArray::number(id) + '\n';
        // Each element has a property and three points. The third is id + 2, or 9999 where the ID
        // divides by 7, which no GRID has, so found and missing references are mixed over the
        // whole table.
        for (int id = 1; id < 5000; ++id)
            text += "CQUAD4," + QByteArray::number(id) + ",1," + QByteArray::number(id) + ','
                + QByteArray::number(id + 1) + ',' + QByteArray::number(id % 7 ? id + 2 : 9999) + '\n';
        dir->write("big.bdf", text);
        root = DFileFactory::getFile(dir->filePath("big.bdf"));
        // One model is filled row by row and the other on the pool. Both read the same file tree,
        // so equal children are the same records and can be compared by pointer.
        DModel serial(root->fileTree());
        DModel parallel(root->fileTree());
        QVERIFY(CardTableFixture::load(&serial));
        QVERIFY(CardTableFixture::load(&parallel));
        QCOMPARE(parallel.rowCount(), 10001);
        serial.fetchToDepth(QModelIndex(), 1);
        parallel.concurrentFetchMore(QModelIndex());
        const QVector<DModelItem *> &rows = parallel.rootItem()->children;
        for (int row = 0; row < rows.size(); ++row) {
            const DModelItem *one = serial.rootItem()->children.at(row);
            const DModelItem *other = rows.at(row);
            QCOMPARE(other->card, one->card);
            QCOMPARE(other->children.size(), one->children.size());
            for (int child = 0; child < one->children.size(); ++child)
                QCOMPARE(other->children.at(child)->card, one->children.at(child)->card);
        }
        // The last element, 4999, has PSHELL 1, GRID 4999, GRID 5000 and a child for 5001, which
        // is missing. A reference that finds nothing still counts as a child.
        QCOMPARE(rows.last()->children.size(), 4);
    }

    // On the GUI thread the fetch waits by events: a queued call runs while the pool works. A
    // cancel stops it; the rows it did not reach are made later as ever.
    void concurrentFetchMoreWaitsByEvents()
    {
        QByteArray text = "BEGIN BULK\nPSHELL,1,1\nMAT1,1,2.0\n";
        for (int id = 1; id <= 2000; ++id)
            text += "GRID," + QByteArray::number(id) + "\nCQUAD4," + QByteArray::number(id) + ",1,"
                + QByteArray::number(id) + ",1,2,3\n";
        dir->write("fetched.bdf", text);
        DModel *model = modelOf("fetched.bdf");
        QVERIFY(CardTableFixture::load(model));
        // Counts the rows that have children. The GRIDs and the MAT1 refer to nothing and never
        // count.
        const auto fetchedRows = [model] {
            int fetched = 0;
            for (const DModelItem *row : model->rootItem()->children)
                fetched += row->children.isEmpty() ? 0 : 1;
            return fetched;
        };

        // A callback that returns true from the start stops the fetch before any row is done, and
        // the result is false. The rows stay unfetched, so the second call below can still make
        // them.
        QVERIFY(!model->concurrentFetchMore(QModelIndex(), [] { return true; }));
        QCOMPARE(fetchedRows(), 0);

        QSemaphore called;
        // Queued for the GUI thread, so it runs only if that thread handles events while it waits
        // for the fetch.
        QTimer::singleShot(0, model, [&called] { called.release(); });
        std::atomic<bool> waited {false};
        std::atomic<bool> callRan {false};
        // The exchange lets just one call of the callback wait. If the GUI thread were blocked,
        // the wait would run out after 20 seconds and callRan would stay false, so the test would
        // fail and not hang.
        QVERIFY(model->concurrentFetchMore(QModelIndex(), [&] {
            // The first slice waits for the GUI thread to run the call; it cannot while blocked.
            if (!waited.exchange(true))
                callRan = called.tryAcquire(1, 20000);
            return false;
        }));
        QVERIFY(callRan);
        // PSHELL 1 and the 2,000 CQUAD4.
        QCOMPARE(fetchedRows(), 2001);
    }

    void columnValues()
    {
        dir->write("root.bdf",
                   CardTableFixture::deck({"GRID,1", "INCLUDE 'b.bdf'", "INCLUDE 'B.bdf'", "INCLUDE 'b.bdf'"}));
        // The two names differ only in case and must be two files, so the test needs a file system
        // that tells them apart.
        dir->write("b.bdf", "CBAR,2\nNOSUCH,3\n");
        dir->write("B.bdf", "GRID,4\n");
        DModel *model = modelOf("root.bdf");
        QVERIFY(CardTableFixture::load(model));
        // One card from the model file, two from each inclusion of b.bdf and one from B.bdf.
        QCOMPARE(model->rowCount(), 6);
        QVERIFY(model->columnValues(1).isEmpty());
        // Each value is listed once and in sorted order, not in the order of the rows: b.bdf is
        // read first and twice, yet B.bdf stands ahead of it. The ID column gives no list at all.
        QCOMPARE(model->columnValues(3), (QStringList {"B.bdf", "b.bdf", "root.bdf"}));
        QCOMPARE(model->columnValues(0), (QStringList {"CBAR", "GRID", "NOSUCH"}));
        QCOMPARE(model->columnValues(2), (QStringList {"<undefined>", "Element", "Node"}));
    }
};

// The waits in these tests turn the event loop, which needs the application object made here.
QTEST_MAIN(TestDModel)
#include "tst_dmodel.moc"
