/*
 * Exercises the item model that shows a model file and the files its INCLUDE statements name. The
 * tests write small files to a scratch folder, open one through DFileFactory, take its tree and
 * compare item texts, walk order and file lists with what the text should give. Later tests edit
 * the text through the file or its document and wait for the tree's delayed refresh, whose work
 * partly runs on pool threads. They also read the tree's own timers, its list of old items and its
 * item objects, so a change to those members shows up here.
 */
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/run/workpool.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "modeltree/dmodel.h"
#include "tests/support/poolhold.h"
#include "tests/support/scratchfolder.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTextCursor>
#include <QTreeView>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>

// Qt Test runs init and cleanup around each test function, and around each data row, so no row
// sees the files or the tree of the one before. A slot ending in _data fills the table for the
// slot of the same name.
class TestDFileTree : public QObject
{
    Q_OBJECT

    QScopedPointer<ScratchFolder> dir;
    // Holds the file for as long as a test uses the raw tree pointer got from it; letting go of it
    // is how the destroy test ends the tree. The members are destroyed in reverse order: tester,
    // then model, then the folder.
    QSharedPointer<DFile> model;
    QScopedPointer<QAbstractItemModelTester> tester;

    QString path(const QString &name) const { return dir->filePath(name); }

    QString write(const QString &name, const QByteArray &text) const { return dir->write(name, text); }

    // The tree of a model file, with a model tester attached for the whole test.
    DFileTree *treeOf(const QString &file)
    {
        // The tester watches the previous tree, so it has to go before the assignment to model can
        // release the file behind that tree.
        tester.reset();
        model = DFileFactory::getFile(file);
        DFileTree *tree = model->fileTree();
        tester.reset(new QAbstractItemModelTester(tree, QAbstractItemModelTester::FailureReportingMode::QtTest));
        return tree;
    }

    static QStringList childTexts(DFileTree *tree, const QModelIndex &parent)
    {
        // Rows exist only once they have been fetched. Without this step rowCount would give 0 for
        // an item nobody has expanded yet, and the list would be empty.
        if (tree->canFetchMore(parent))
            tree->fetchMore(parent);
        QStringList texts;
        for (int row = 0; row < tree->rowCount(parent); ++row)
            texts << tree->index(row, 0, parent).data().toString();
        return texts;
    }

    // Gives bare file names, so expected lists need no scratch folder path. Files of the same name
    // in different folders look alike here; tests that care compare path() as well.
    static QStringList names(const QVector<QSharedPointer<DFile>> &files)
    {
        QStringList list;
        for (const auto &file : files)
            list << QFileInfo(file->path()).fileName();
        return list;
    }

    // Every index of a full walk without depth limit, fetching.
    static int walkLength(DFileTree *tree)
    {
        const QModelIndex top = tree->index(0, 0);
        int visited = 0;
        // The start item is not counted, and the walk stops at an invalid index or on coming back
        // to the start. A depth argument of 0 means no limit, and true lets the walk fetch
        // children as it goes.
        for (QModelIndex i = tree->nextIndex(top, 0, true); i.isValid() && i != top; i = tree->nextIndex(i, 0, true))
            ++visited;
        return visited;
    }

private slots:
    void init()
    {
        // Settings left by an earlier test must not reach this one, so the file is removed before
        // the encoding is set, not after.
        QFile::remove(DSettings::settingsFilePath());
        DSettings().setValue("file/encoding", 106);
        dir.reset(new ScratchFolder);
    }

    void cleanup()
    {
        // The tester goes before the file whose tree it watches. The scratch folder is left alone:
        // the next init replaces it, so the files on disk outlast the objects that refer to them.
        tester.reset();
        model.reset();
    }

    void statements_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("children");
        QTest::addColumn<int>("walked"); // files that nextFileIndex returns

        QTest::newRow("plain") << QByteArray("INCLUDE 'a.dat'\n") << QStringList {"a.dat"} << 1;
        QTest::newRow("lower case, two blanks") << QByteArray("include  'a.dat'\n") << QStringList {"a.dat"} << 1;
        // A leading $ keeps the statement visible as an item, but the file behind it is not
        // walked: one child, no file.
        QTest::newRow("commented out") << QByteArray("$INCLUDE 'a.dat'\n") << QStringList {"$a.dat"} << 0;
        QTest::newRow("tab") << QByteArray("INCLUDE\t'a.dat'\n") << QStringList() << 0;
        // One to eight blanks may stand between keyword and quote, so nine make the line no
        // statement at all, just as a tab or a blank before the keyword does.
        QTest::newRow("nine blanks") << QByteArray("INCLUDE         'a.dat'\n") << QStringList() << 0;
        QTest::newRow("leading blank") << QByteArray(" INCLUDE 'a.dat'\n") << QStringList() << 0;
        QTest::newRow("empty quotes") << QByteArray("INCLUDE ''\nGRID\n") << QStringList() << 0;
        // A path may run over several lines. The line break and the indent of the second line drop
        // out, giving dir/sub/a.dat, and the text after the closing quote is ignored.
        QTest::newRow("two lines") << QByteArray("GRID\nINCLUDE 'dir/\n    sub/a.dat' tail\n")
                                   << QStringList {"dir/sub/a.dat"} << 1;
        QTest::newRow("two lines, commented out")
            << QByteArray("$INCLUDE 'dir/\n$   sub/a.dat'\n") << QStringList {"$dir/sub/a.dat"} << 0;
        // The path runs on to the next quote wherever that is, here the one before x. The two
        // lines join to a.datGRID, which does not exist, so the item is marked missing and no file
        // is walked.
        QTest::newRow("unclosed quote") << QByteArray("INCLUDE 'a.dat\nGRID 'x'\n")
                                        << QStringList {"a.datGRID [MISSING]"} << 0;
        QTest::newRow("in text order") << QByteArray("INCLUDE 'b.dat'\n$INCLUDE 'a.dat'\nINCLUDE 'a.dat'\n")
                                       << QStringList {"b.dat [MISSING]", "$a.dat", "a.dat"} << 1;
    }

    void statements()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, children);
        QFETCH(int, walked);
        write("a.dat", "GRID\n");
        write("dir/sub/a.dat", "GRID\n");
        DFileTree *tree = treeOf(write("model.dat", text));
        const QModelIndex top = tree->index(0, 0);
        QCOMPARE(top.data().toString(), QString("model.dat"));
        // This has to come before the loop, since it fetches the rows that the loop counts.
        QCOMPARE(childTexts(tree, top), children);
        for (int row = 0; row < tree->rowCount(top); ++row) {
            const QModelIndex child = tree->index(row, 0, top);
            const QVariant foreground = child.data(Qt::ForegroundRole);
            // The expected text also tells the expected colour: green for a commented-out
            // statement, red for a missing file, and no colour role at all for a file that was
            // found.
            if (children.at(row).startsWith('$'))
                QCOMPARE(foreground.value<QBrush>().color(), QColor(Qt::darkGreen));
            else if (children.at(row).endsWith("[MISSING]"))
                QCOMPARE(foreground.value<QBrush>().color(), QColor(Qt::red));
            else
                QVERIFY(!foreground.isValid());
        }
        QCOMPARE(walkLength(tree), children.size()); // nextIndex visits every item
        // The list starts with the model file itself, hence the 1. Items and files differ: the row
        // in text order has three items but only two files, model.dat and a.dat, because b.dat is
        // missing and the other a.dat is commented out.
        QCOMPARE(tree->allFiles(0).size(), 1 + walked);
    }

    void resolutionOrder()
    {
        write("m/x.dat", "GRID\n");
        write("root/x.dat", "GRID\n");
        // c.dat beside the including file only; d.dat there and in the model's folder.
        write("m/sub/b.dat", "INCLUDE 'c.dat'\nINCLUDE 'd.dat'\n");
        write("m/sub/c.dat", "GRID\n");
        write("m/sub/d.dat", "GRID\n");
        write("m/d.dat", "GRID\n");
        // Without a root path of its own the tree looks in the model file's folder first, then
        // beside the including file. So c.dat comes from m/sub, where alone it exists, while d.dat
        // comes from m although m/sub has one too.
        DFileTree *tree = treeOf(write("m/model.dat", "INCLUDE 'x.dat'\nINCLUDE 'sub/b.dat'\n"));

        QVector<QSharedPointer<DFile>> files = tree->allFiles(0);
        QCOMPARE(names(files), (QStringList {"model.dat", "x.dat", "b.dat", "c.dat", "d.dat"}));
        QCOMPARE(files.at(1)->path(), QFileInfo(path("m/x.dat")).absoluteFilePath());
        QCOMPARE(files.at(3)->path(), QFileInfo(path("m/sub/c.dat")).absoluteFilePath());
        QCOMPARE(files.at(4)->path(), QFileInfo(path("m/d.dat")).absoluteFilePath());
        QCOMPARE(tree->headerData(0, Qt::Horizontal).toString(), QFileInfo(path("m")).absoluteFilePath());

        QSignalSpy resets(tree, &QAbstractItemModel::modelReset);
        tree->setRootPath(path("root"));
        // Setting the same root again must not reset the model, as a reset costs a view its
        // expanded items and selection. Hence one reset for two calls.
        tree->setRootPath(path("root"));
        QCOMPARE(resets.count(), 1);
        files = tree->allFiles(0);
        QCOMPARE(files.at(1)->path(), QFileInfo(path("root/x.dat")).absoluteFilePath());
        QCOMPARE(tree->headerData(0, Qt::Horizontal).toString(), path("root"));
    }

    void walkingLevels()
    {
        write("a.dat", "INCLUDE 'c.dat'\n");
        write("b.dat", "GRID\n");
        write("c.dat", "GRID\n");
        // The length is given because the data starts with a zero byte, at which a plain C string
        // would end.
        write("bin.dat", QByteArray("\x00\x01\x02\x03", 4));
        DFileTree *tree = treeOf(write("model.dat",
                                       "INCLUDE 'a.dat'\nINCLUDE 'bin.dat'\nINCLUDE 'a.dat'\n"
                                       "INCLUDE 'b.dat'\n$INCLUDE 'b.dat'\nINCLUDE 'no.dat'\n"));
        // A limit of 1 stops at the model's own statements, so c.dat, which stands below a.dat,
        // appears only in the unlimited list. Files named twice are listed twice, non-text files
        // are listed too, and commented-out and missing ones are left out.
        QCOMPARE(names(tree->allFiles(1)), (QStringList {"model.dat", "a.dat", "bin.dat", "a.dat", "b.dat"}));
        QCOMPARE(names(tree->allFiles(0)),
                 (QStringList {"model.dat", "a.dat", "c.dat", "bin.dat", "a.dat", "c.dat", "b.dat"}));
        // Only the texts of files with INCLUDE lines were read and kept for the walk.
        QVERIFY(DFileFactory::getFile(path("a.dat"))->streamLoaded);
        QVERIFY(!DFileFactory::getFile(path("b.dat"))->streamLoaded);
        QVERIFY(!DFileFactory::getFile(path("c.dat"))->streamLoaded);
        const QModelIndex top = tree->index(0, 0);
        QCOMPARE(tree->index(1, 0, top).data().toString(), QString("bin.dat [Non-Text]"));
        QCOMPARE(tree->indexOf(model), top);
        QSharedPointer<DFile> a = DFileFactory::getFile(path("a.dat"));
        // Two items show a.dat, in rows 0 and 2; the first in text order is the one returned.
        QCOMPARE(tree->indexOf(a), tree->index(0, 0, top));
        QCOMPARE(tree->fileAt(tree->index(3, 0, top))->path(), QFileInfo(path("b.dat")).absoluteFilePath());
        // The path is model.dat, a.dat, c.dat, so c.dat has depth 2. Its index can be had only
        // because the unlimited walk above already fetched the children of a.dat.
        QCOMPARE(tree->depth(tree->index(0, 0, tree->index(0, 0, top))), 2);
        QCOMPARE(tree->depth(QModelIndex()), -1);
    }

    void noStatements()
    {
        DFileTree *tree = treeOf(write("model.dat", "GRID\nINCLUDEX\n")); // INCLUDE lines, no statement
        const QModelIndex top = tree->index(0, 0);
        // Before fetching, a line that starts with INCLUDE is enough for the item to claim
        // children. The walk then fetches, finds no statement and must end cleanly instead of
        // returning a child that is not there.
        QVERIFY(tree->hasChildren(top));
        QVERIFY(!tree->nextIndex(top, 0, true).isValid());
        QCOMPARE(tree->allFiles(0).size(), 1);
    }

    void cycles_data()
    {
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<QByteArray>("other");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("a includes itself") << QByteArray("INCLUDE 'model.dat'\nINCLUDE 'b.dat'\n")
                                           << QByteArray("GRID\n") << QStringList {"model.dat", "b.dat"};
        QTest::newRow("a, b, a") << QByteArray("INCLUDE 'b.dat'\n") << QByteArray("INCLUDE 'model.dat'\n")
                                 << QStringList {"model.dat", "b.dat"};
    }

    void cycles()
    {
        // This local text hides the member of the same name inside this function; treeOf still
        // sets the member.
        QFETCH(QByteArray, model);
        QFETCH(QByteArray, other);
        QFETCH(QStringList, files);
        write("b.dat", other);
        DFileTree *tree = treeOf(write("model.dat", model));
        QCOMPARE(names(tree->allFiles(0)), files);
        // Both rows give two items below the top: the recursive one and b.dat. The walk also
        // fetches them, which the search below depends on.
        QCOMPARE(walkLength(tree), 2);

        const QModelIndexList recursive
            = tree->match(tree->index(0, 0), Qt::DisplayRole, "model.dat [RECURSIVE]", -1, Qt::MatchRecursive);
        QCOMPARE(recursive.size(), 1);
        QCOMPARE(recursive.first().data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
        // The recursive item stays a leaf. Could it be fetched, an unlimited walk would go round
        // the cycle without end.
        QVERIFY(!tree->hasChildren(recursive.first()));
        QVERIFY(!tree->canFetchMore(recursive.first()));
    }

    void refreshAfterEdit()
    {
        write("a.dat", "INCLUDE 'c.dat'\n");
        write("b.dat", "GRID\n");
        write("c.dat", "GRID\n");
        write("d.dat", "GRID\n");
        DFileTree *tree = treeOf(write("model.dat", "INCLUDE 'a.dat'\nINCLUDE 'b.dat'\n"));
        QSignalSpy dirtied(tree->cardModel, &DModel::modelDirtied);
        QTreeView view;
        view.setModel(tree);
        const QModelIndex top = tree->index(0, 0);
        view.expand(top);
        QCOMPARE(tree->rowCount(top), 2);
        // A persistent index follows its item through row changes and turns invalid when the item
        // is removed, so it shows below whether the refresh kept the item of a.dat or built a new
        // one.
        const QPersistentModelIndex a = tree->index(0, 0, top);
        view.expand(a);
        // The children of an expanded item may arrive after expand returns, so this waits for
        // them.
        QTRY_COMPARE(tree->rowCount(a), 1);
        QVERIFY(view.isExpanded(a));

        model->document()->setPlainText("INCLUDE 'a.dat'\nINCLUDE 'd.dat'\n");
        QTest::qWait(1000);
        // The refresh is delayed after an edit: a second later the old children must still be
        // there, and only the next check waits for the new ones.
        QCOMPARE(childTexts(tree, top), (QStringList {"a.dat", "b.dat"}));
        QTRY_COMPARE(childTexts(tree, top), (QStringList {"a.dat", "d.dat"}));
        QVERIFY(a.isValid());
        // Only b.dat gives way to d.dat. The item of a.dat keeps its row, its child and its
        // expanded state in the view.
        QCOMPARE(a.row(), 0);
        QVERIFY(view.isExpanded(a));
        QCOMPARE(tree->rowCount(a), 1);
        QCOMPARE(dirtied.count(), 1);
        QVERIFY(tree->cardModel->isDirty());
        QCOMPARE(names(tree->allFiles(0)), (QStringList {"model.dat", "a.dat", "c.dat", "d.dat"}));
    }

    // An edit of the open model file that only moves its statements moves them in the items, and
    // the file is not read again; any other edit has it read again. Either way the items stand
    // where the statements stand in the document's text.
    void editsOfAnOpenDocument_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QStringList>("children");
        QTest::addColumn<bool>("read");

        const QString two = "GRID,1\nINCLUDE 'a.dat'\nGRID,2\nINCLUDE 'b.dat'\n";
        QTest::newRow("a line typed above") << two << 0 << 0 << "CBAR,2,1\n" << QStringList {"a.dat", "b.dat"} << false;
        // Position 27 is the comma of GRID,2, so the line becomes GRID2342. The text grows by two
        // characters and the second statement moves from 30 to 32, while the first stays at 7.
        QTest::newRow("a field changed between") << two << 27 << 1 << "234" << QStringList {"a.dat", "b.dat"} << false;
        QTest::newRow("a line removed above")
            << "GRID,1\nGRID,2\n" + two << 7 << 7 << "" << QStringList {"a.dat", "b.dat"} << false;
        // An edit next to a statement's line is read again, although the statement only moved.
        QTest::newRow("the line above removed") << two << 0 << 7 << "" << QStringList {"a.dat", "b.dat"} << true;
        QTest::newRow("a path edited") << two << 16 << 1 << "b" << QStringList {"b.dat", "b.dat"} << true;
        QTest::newRow("a statement typed") << two << two.size() << 0 << "INCLUDE 'a.dat'\n"
                                           << QStringList {"a.dat", "b.dat", "a.dat"} << true;
        // The second statement starts at 30 and takes 16 characters with its line break, so its
        // whole line goes.
        QTest::newRow("a statement removed") << two << 30 << 16 << "" << QStringList {"a.dat"} << true;
        QTest::newRow("a quote closes a path") << "INCLUDE 'a.dat\nGRID,1\n"
                                               << 14 << 0 << "'" << QStringList {"a.dat"} << true;
        // The quote that closes a path stands on a line of its own, not the keyword's.
        QTest::newRow("a quote closes a path on a later line") << "INCLUDE 'a\n.dat\nGRID,1\n"
                                                               << 15 << 0 << "'" << QStringList {"a.dat"} << true;
        QTest::newRow("typed after a statement") << two << 22 << 0 << " $" << QStringList {"a.dat", "b.dat"} << true;
    }

    void editsOfAnOpenDocument()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        QFETCH(bool, read);
        write("a.dat", "GRID\n");
        write("b.dat", "GRID\n");
        DFileTree *tree = treeOf(write("model.dat", text.toUtf8()));
        DDocument *document = model->document();
        const QModelIndex top = tree->index(0, 0);
        childTexts(tree, top);
        // Finishes whatever opening the document set off before the spy exists, so that the spy
        // counts only fetches caused by the edit.
        tree->refreshNow();
        QSignalSpy fetched(tree, &DFileTree::itemFetched);

        QTextCursor cursor(document);
        cursor.setPosition(position);
        cursor.setPosition(position + removed, QTextCursor::KeepAnchor);
        cursor.insertText(inserted);
        tree->refreshNow();
        QTEST(childTexts(tree, top), "children");
        // A fetch signal means the file was read again; when statements merely moved there must be
        // none.
        QCOMPARE(fetched.count() > 0, read);

        static const QRegularExpression statement("^(\\$)?INCLUDE[ ]{1,8}'([^']+)'",
                                                  QRegularExpression::CaseInsensitiveOption
                                                      | QRegularExpression::MultilineOption);
        QStringList expected, items;
        // The expected places come from a separate search of the document after the edit. With
        // CBAR,2,1 and its line break typed at the top, nine characters, the statements move from
        // 7 and 30 to 16 and 39, each still 15 long. Texts alone would not show an item left at
        // its old place.
        for (auto it = statement.globalMatch(document->toPlainText()); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            expected << QString("%1+%2").arg(match.capturedStart()).arg(match.capturedLength());
        }
        for (const DFileTreeItem *child : tree->itemFromIndex(top)->children)
            items << QString("%1+%2").arg(child->matchStart).arg(child->matchLength);
        QCOMPARE(items, expected);
    }

    void refreshEveryItemOfAFile()
    {
        write("a.dat", "GRID\n");
        write("c.dat", "GRID\n");
        DFileTree *tree = treeOf(write("model.dat", "INCLUDE 'a.dat'\nINCLUDE 'a.dat'\n"));
        const QModelIndex top = tree->index(0, 0);
        QCOMPARE(childTexts(tree, top).size(), 2);
        const QPersistentModelIndex first = tree->index(0, 0, top), second = tree->index(1, 0, top);
        QTRY_VERIFY(!tree->hasChildren(first)); // checked: no INCLUDE lines yet

        QSharedPointer<DFile> a = DFileFactory::getFile(path("a.dat"));
        // The edit goes to the shared file object, not to either item, so the tree has to find
        // every item that shows this file.
        a->setText("INCLUDE 'c.dat'\n");
        // A file that gains its first statement shows children, under both items.
        QTRY_COMPARE(tree->rowCount(first), 1);
        QTRY_COMPARE(tree->rowCount(second), 1);
        QVERIFY(tree->hasChildren(first));
        QCOMPARE(names(tree->allFiles(0)), (QStringList {"model.dat", "a.dat", "c.dat", "a.dat", "c.dat"}));
    }

    // The tree of a large open document whose text changed is made without taking its text on
    // the GUI thread: its lines are scanned in slices, and its INCLUDE statement follows.
    void largeDocumentScannedInSlices()
    {
        write("a.dat", "GRID\n");
        QByteArray text = "INCLUDE 'a.dat'\n";
        for (int line = 0; line < 60000; ++line)
            text += "GRID    " + QByteArray::number(line) + "\n";
        tester.reset();
        model = DFileFactory::getFile(write("model.dat", text));
        QVERIFY(model->load(true));
        // The edit makes the document differ from the file on disk, so the tree cannot simply use
        // the file's text. It has to come before fileTree is called, which is why treeOf is not
        // used here.
        QTextCursor(model->document()).insertText("$ x\n");
        QString lines;
        QVERIFY(!model->document()->currentLines(&lines));
        DFileTree *tree = model->fileTree();
        // The same check as before the call: the lines are still not at hand, so making the tree
        // did not take them from the document.
        QVERIFY(!model->document()->currentLines(&lines));
        const QModelIndex top = tree->index(0, 0);
        QTRY_COMPARE(childTexts(tree, top), QStringList {"a.dat"});
    }

    // Old items wait for the background work that may reach them without the GUI thread waiting:
    // while every pool thread is taken and a refresh waits for one, they stay and go later.
    void oldItemsGoWithoutWaitingForTheBackground()
    {
        write("a.dat", "GRID\n");
        DFileTree *tree = treeOf(write("model.dat", "INCLUDE 'a.dat'\n"));
        QCOMPARE(childTexts(tree, tree->index(0, 0)), QStringList {"a.dat"});
        model->setText("INCLUDE 'a.dat'\nGRID\n");
        // The first refresh must have left old items behind before the pool is blocked, or there
        // would be nothing to wait for.
        QTRY_VERIFY(!tree->oldItems.isEmpty());

        // Held by pointer so that the threads can be given back in the middle of the test, and are
        // given back too when a failed check returns early.
        auto hold = std::make_unique<PoolHold>(WorkPool::global());
        QVERIFY(hold->holdsAll());
        tree->dirtyTimer->setInterval(0);
        model->setText("INCLUDE 'a.dat'\nGRID\nGRID\n");
        // An empty list and a stopped timer mean that the refresh has been handed over; with all
        // threads taken it cannot run yet.
        QTRY_VERIFY(tree->dirtyFiles.isEmpty() && !tree->dirtyTimer->isActive());
        tree->oldItemsTimer->setInterval(0);
        tree->oldItemsTimer->start();
        QTest::qWait(200);
        QVERIFY(!tree->oldItems.isEmpty());
        // A timer that is still running shows that the removal was put off and will be tried
        // again, which the last check relies on once the threads are free.
        QVERIFY(tree->oldItemsTimer->isActive());
        hold.reset();
        QTRY_VERIFY(tree->oldItems.isEmpty());
    }

    void missingTargetKeepsItsObject()
    {
        DFileTree *tree = treeOf(write("model.dat", "INCLUDE 'gone.dat'\n"));
        const QModelIndex top = tree->index(0, 0);
        QCOMPARE(childTexts(tree, top), QStringList {"gone.dat [MISSING]"});
        const QPersistentModelIndex missing = tree->index(0, 0, top);
        DFile *file = tree->fileAt(missing).data();
        QSignalSpy removed(tree, &QAbstractItemModel::rowsAboutToBeRemoved);

        model->setText("INCLUDE 'gone.dat'\nGRID\n");
        // The dirty flag shows that the refresh has been applied. Checked any earlier, the tests
        // below would pass without having seen one.
        QTRY_VERIFY(tree->cardModel->isDirty());
        QTRY_VERIFY(tree->oldItemsTimer->isActive());
        QVERIFY(missing.isValid());
        QCOMPARE(tree->fileAt(missing).data(), file);
        QCOMPARE(removed.count(), 0);
    }

    void renameItemFile()
    {
        write("old/old.dat", "GRID\n");
        DFileTree *tree = treeOf(write("model.dat", "INCLUDE 'old/old.dat'\n"));
        childTexts(tree, tree->index(0, 0));
        DFileTreeItem *item = tree->itemOf(DFileFactory::getFile(path("old/old.dat")).data());
        QVERIFY(item);
        QVERIFY(item->renameFile("new.dat"));
        // Only the file name is given; the folder part of the path in the statement stays, so
        // old/old.dat becomes old/new.dat. A rename onto an existing file fails and must leave
        // that path as it was.
        QCOMPARE(item->includePath, QString("old/new.dat"));
        QVERIFY(QFile::exists(path("old/new.dat")));
        write("old/taken.dat", "x\n");
        QVERIFY(!item->renameFile("taken.dat"));
        QCOMPARE(item->includePath, QString("old/new.dat"));
    }

    void outsideRoot()
    {
        write("out/x.dat", "GRID\n");
        write("m/in.dat", "GRID\n");
        write("root/r.dat", "GRID\n");
        DFileTree *tree = treeOf(write("m/model.dat",
                                       "INCLUDE '../out/x.dat'\nINCLUDE 'in.dat'\n"
                                       "INCLUDE '"
                                           + path("root/r.dat").toUtf8() + "'\n"));
        childTexts(tree, tree->index(0, 0));
        const DFileTreeItem *root = tree->itemOf(model.data());
        QCOMPARE(root->children.size(), 3);
        // The root is still the model's folder m, so the first and third files lie outside it, the
        // third being named by its absolute path.
        QVERIFY(tree->isOutsideRoot(root->children.at(0)));
        QVERIFY(!tree->isOutsideRoot(root->children.at(1)));
        QVERIFY(tree->isOutsideRoot(root->children.at(2)));
        tree->setRootPath(path("root"));
        // The new root resets the tree, so the children are fetched again and the item is looked
        // up afresh; the root pointer from above must not be used any more.
        childTexts(tree, tree->index(0, 0));
        QVERIFY(!tree->isOutsideRoot(tree->itemOf(model.data())->children.at(2)));
    }

    void joinIncludePath()
    {
        // Blanks at both ends of each line go, and so does the $ that starts a continued line:
        // dir/, sub/ and a.dat join to dir/sub/a.dat.
        QCOMPARE(DFileTree::joinIncludePath("dir/ \n  sub/\n$ a.dat "), QString("dir/sub/a.dat"));
    }

    // Background work must never outlive the items it uses (run under the sanitizers too).
    void resetOrDestroyDuringBackgroundWork_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("reset") << false;
        QTest::newRow("destroy") << true;
    }

    void resetOrDestroyDuringBackgroundWork()
    {
        QFETCH(bool, destroy);
        QByteArray text;
        for (int i = 0; i < 200; ++i) {
            write(QString("f%1.dat").arg(i), "INCLUDE 'x.dat'\nGRID\n");
            text += "INCLUDE 'f" + QByteArray::number(i) + ".dat'\n";
        }
        DFileTree *tree = treeOf(write("model.dat", text));
        tree->fetchMore(tree->index(0, 0)); // the check starts
        model->setText(text + "GRID\n");
        // Called directly, so that the refresh is under way now and not when the timer runs out,
        // and overlaps the check started above.
        tree->refreshDirtyFiles(); // a refresh starts
        if (destroy) {
            tester.reset();
            model.reset();
            // Gives results still on their way from the pool time to arrive after the tree is
            // gone.
            QTest::qWait(50);
            return;
        }
        tree->reset();
        QTest::qWait(50);
        // The model file and its 200 includes; the limit of 1 keeps x.dat out of the count.
        QCOMPARE(tree->allFiles(1).size(), 201);
    }

    // Each file includes the next one twice, over 20 levels: 2^21 items, were the tree not cut.
    void doublingChainIsCut()
    {
        const int levels = 20;
        write(QString("f%1.dat").arg(levels), "GRID\n");
        for (int i = levels - 1; i >= 0; --i) {
            const QByteArray next = "INCLUDE 'f" + QByteArray::number(i + 1) + ".dat'\n";
            write(QString("f%1.dat").arg(i), next + next);
        }
        tester.reset();
        model = DFileFactory::getFile(path("f0.dat"));
        DFileTree *tree = model->fileTree(); // no model tester: it would check every insertion

        const QVector<QSharedPointer<DFile>> files = tree->allFiles(0);
        QVERIFY(tree->isCut());
        QVERIFY(tree->itemCount() <= DFileTree::MaximumItems);
        QVERIFY(tree->itemCount() > DFileTree::MaximumItems / 2);
        QVERIFY(files.size() < DFileTree::MaximumItems);
        // The walk met each item once, up to the cut: all that was read but the second includes
        // of the items on the way down, which lie beyond the cut.
        QVERIFY2(files.size() <= tree->itemCount() && files.size() > tree->itemCount() - levels,
                 qPrintable(QString("%1 of %2").arg(files.size()).arg(tree->itemCount())));

        // The walk ended at the item that was not expanded, which says so.
        const QModelIndex top = tree->index(0, 0);
        QModelIndex last = top;
        // Keeps the last valid index, as the walk itself ends with an invalid one.
        for (QModelIndex i = tree->nextIndex(top, 0, true); i.isValid() && i != top; i = tree->nextIndex(i, 0, true))
            last = i;
        QVERIFY(last.data().toString().endsWith(" [TOO MANY]"));
        QVERIFY(!tree->hasChildren(last));
        QVERIFY(!tree->canFetchMore(last));
        QVERIFY(!tree->nextIndex(last, 0, true).isValid());

        // A new start of the tree holds again.
        tree->reset();
        QVERIFY(!tree->isCut());
        // Only the top item is left, and the cut is forgotten with the items that caused it.
        QCOMPARE(tree->itemCount(), 1);
    }
};

// The tree view needs a widget application, which this macro creates when the widgets module is in
// use. The moc output is included below because the Q_OBJECT class is defined in a source file,
// not a header.
QTEST_MAIN(TestDFileTree)
#include "tst_dfiletree.moc"
