/*
 * Drives a ModelTree through its actions, views and signals, and checks what the user would see:
 * the page shown, the count label, the notice of changed texts and the boxes that come up. Test
 * slots create their own tree over files in a temporary folder, so no view state passes from one
 * to the next. Requests to jump to a line are caught with signal spies, since no editor is
 * attached. Dialogs block the action that opens them, so their answers are queued on a
 * ModalAnswerer before the action is triggered. Where the tree updates through the event loop, the
 * checks poll instead of comparing at once.
 */
#include "cardtablefixture.h"
#include "modeltreefixture.h"

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/text/ddocument.h"
#include "editor/progresswidget.h"
#include "modeltree/dmodel.h"
#include "modeltree/dmodelview.h"
#include "modeltree/dproxymodel.h"
#include "modeltree/elidedlabel.h"
#include "modeltree/modeltree.h"
#include "tests/support/modalanswerer.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>

class TestModelTree : public QObject
{
    Q_OBJECT

    static QAction *action(ModelTree &tree, const char *name)
    {
        // Actions are found by object name, so renaming one in the form breaks these tests at run
        // time, not at compile time. qFatal ends the whole run, which lets callers use the result
        // without a null check.
        auto *found = tree.findChild<QAction *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no action %s", name);
        return found;
    }

    // Page 0 is the file tree, page 1 the card view and page 2 the text shown for a file that is
    // not a model.
    static int shownPage(ModelTree &tree) { return tree.findChild<QStackedWidget *>("stackedWidget")->currentIndex(); }

    static QString readAll(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened gives a text of its own, so a missing file is not mistaken
        // for an empty one.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<none>");
    }

    // The notice that the texts of the card view have changed since it was loaded, shown or not.
    static QLabel *changedNotice(ModelTree &tree)
    {
        // The label is found by its whole text, so text() must keep returning the full sentence
        // even while the label paints a shortened one.
        for (QLabel *label : tree.findChildren<QLabel *>()) {
            if (label->text() == "Model file changed detected (click refresh).")
                return label;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        // Message boxes take their title from the application name; the tests further down compare
        // titles with this value.
        QCoreApplication::setApplicationName(QStringLiteral("Corvale"));
        // The spies store signal arguments as QVariant, and value<QSharedPointer<DFile>>() reads
        // them back, which needs the type to be known to the meta-type system.
        qRegisterMetaType<QSharedPointer<DFile>>();
    }

    void pages_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("anchored");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("changes");
        QTest::addColumn<QString>("label");

        // A fresh tree already has no file, so selecting a null one is no change: no signal comes
        // and the tree page stays.
        QTest::newRow("null") << "null" << false << 0 << false << 0 << "";
        QTest::newRow("plain") << "plain" << false << 2 << false << 1 << "";
        QTest::newRow("model") << "model" << false << 0 << true << 1 << "1 files";
        QTest::newRow("result") << "result" << false << 2 << false << 1 << "";
        // While anchored, the tree ignores a selection of whatever kind. The expected values are
        // those of an untouched tree: page 0, actions off, no signal and an empty label.
        for (const char *kind : {"null", "plain", "model", "result"})
            QTest::newRow(qPrintable(QStringLiteral("%1 anchored").arg(kind))) << kind << true << 0 << false << 0 << "";
    }

    void pages()
    {
        QFETCH(QString, kind);
        QFETCH(bool, anchored);
        QFETCH(int, page);
        QFETCH(bool, enabled);
        QFETCH(int, changes);
        QFETCH(QString, label);

        ModelTreeFixture fixture;
        QSharedPointer<DFile> file;
        if (kind != "null") {
            file = DFileFactory::getFile(fixture.path("main.dat"), false);
            // The flag is set for each kind that has a file, also to false, so the row decides the
            // type and not the contents of main.dat.
            file->setIsNastranModel(kind == "model");
            if (kind == "result")
                file->setIsNastranResult(true);
        }
        ModelTree tree;
        tree.setAnchor(anchored);
        QSignalSpy changed(&tree, &ModelTree::modelFileChanged);
        tree.selectModelFile(file);

        QCOMPARE(shownPage(tree), page);
        QCOMPARE(changed.count(), changes);
        if (changes)
            QCOMPARE(changed.first().first().value<QSharedPointer<DFile>>(), file);
        // The actions are enabled or disabled as one group, depending only on whether a model is
        // shown. QVERIFY2 prints the name of the one that differs.
        for (const char *name :
             {"actionChangeRoot", "actionCardView", "actionExpandTree", "actionCollapseTree", "actionRefreshModel",
              "actionOpenFile", "actionGotoLine", "actionConsolidateModel", "actionProcessModel", "actionCheckSyntax",
              "actionCrossReferenceModel", "actionDebugModel", "actionExport"})
            QVERIFY2(action(tree, name)->isEnabled() == enabled, name);
        QCOMPARE(tree.countLabel()->text(), label);
        if (page == 2)
            QVERIFY(
                tree.findChild<QPlainTextEdit *>("labelDisabled")->placeholderText().startsWith("Active file is not"));
    }

    // What the status bar shows never widens the dock: the window's narrowest width stays the
    // same with the notice and a count of a million cards, and the progress strips of a load
    // beside them leave it at the width it has.
    void statusKeepsTheWidth()
    {
        ModelTree tree;
        tree.resize(250, 400);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        // Taken before the notice is shown and the count is set, this is the width both of them
        // have to leave unchanged.
        const int narrowest = tree.minimumSizeHint().width();
        QLabel *notice = nullptr;
        for (QLabel *label : tree.findChildren<QLabel *>())
            if (label->text().startsWith(QLatin1String("Model file changed")))
                notice = label;
        QVERIFY(notice);
        notice->show();
        tree.countLabel()->setText(QStringLiteral("1,000,000 cards"));
        QCOMPARE(tree.minimumSizeHint().width(), narrowest);
        // Starting and stepping each strip puts it in the state of a running load, so that it
        // takes its place in the status bar.
        for (ProgressWidget *progress : tree.findChildren<ProgressWidget *>()) {
            progress->setRange(0, 1000000);
            progress->start();
            progress->step();
        }
        // Showing widgets only posts layout requests; they have to be handled before the new
        // minimum width can be read.
        QCoreApplication::processEvents();
        // The bound is the dock's width of 250 and not narrowest: the strips may raise the
        // minimum, but not so far that the dock has to grow.
        QVERIFY2(tree.minimumSizeHint().width() <= 250, qPrintable(QString::number(tree.minimumSizeHint().width())));
        QCOMPARE(tree.width(), 250);
    }

    void viewStateComesBack()
    {
        ModelTreeFixture fixture;
        const QSharedPointer<DFile> model = fixture.model();
        const QSharedPointer<DFile> other = fixture.file("props.dat");
        ModelTree tree;
        // The height of 150 is too small for the expanded rows, so there is a scroll position to
        // restore.
        tree.resize(240, 150);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        ModelTreeFixture::showExpanded(tree, model);
        // Collapsing everything first gives a known start: level 0 with two rows then opened by
        // hand. Opening rows one at a time does not change the level, which the check below relies
        // on.
        action(tree, "actionCollapseTree")->trigger();
        QTreeView *view = tree.treeView();
        view->expand(view->model()->index(0, 0));
        view->expand(ModelTreeFixture::find(tree, "nodes.dat"));
        QCOMPARE(tree.treeExpansionLevel(), 0);
        const QModelIndex nodes = ModelTreeFixture::find(tree, "nodes.dat");
        QVERIFY(view->isExpanded(nodes));
        const QModelIndex more = ModelTreeFixture::find(tree, "more.dat");
        QVERIFY(more.isValid());
        view->setCurrentIndex(more);
        // The view lays out its rows later, through the event loop, so the scroll range may still
        // be 0 right after expanding.
        QTRY_VERIFY(view->verticalScrollBar()->maximum() > 0);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        const int scroll = view->verticalScrollBar()->value();

        // Going to another model and back is what makes the tree save its state and restore it.
        // Current row, expanded rows and scroll position must all survive.
        tree.setModelFile(other);
        tree.setModelFile(model);

        QCOMPARE(view->currentIndex().data().toString(), QString("more.dat"));
        QVERIFY(view->isExpanded(ModelTreeFixture::find(tree, "nodes.dat")));
        QVERIFY(view->isExpanded(view->model()->index(0, 0)));
        QVERIFY(!view->isExpanded(ModelTreeFixture::find(tree, "more.dat")));
        QCOMPARE(view->verticalScrollBar()->value(), scroll);
        // The level is not carried over as the expanded rows are: it read 0 before the switch and
        // reads 2 after the return.
        QCOMPARE(tree.treeExpansionLevel(), 2);
    }

    void typeChangeShowsTheActiveFile()
    {
        ModelTreeFixture fixture;
        const QSharedPointer<DFile> a = fixture.model();
        const QSharedPointer<DFile> b = fixture.file("props.dat");
        ModelTree tree;
        // The main window answers the request for the active file at once.
        connect(&tree, &ModelTree::activeFileRequested, &tree, [&] { tree.selectModelFile(b); });
        tree.setModelFile(a);
        tree.setAnchor(true);

        // The anchored file stops being a model. The tree must release its anchor before it asks
        // for the active file, since an anchored tree would ignore the selectModelFile call that
        // answers the request.
        a->setIsNastranModel(false);
        QCOMPARE(tree.currentModelFile(), b);
        QVERIFY(!tree.isAnchored());
        QVERIFY(!action(tree, "actionAnchorModel")->isChecked());

        QSignalSpy changed(&tree, &ModelTree::modelFileChanged);
        // The tree now shows b, so a change of type in a must no longer reach it.
        a->setIsNastranModel(true);
        QCOMPARE(changed.count(), 0);
        // The shown file loses its type and the handler selects the same file again. Listeners
        // must still hear of it exactly once, and the page for files that are not models comes up.
        b->setIsNastranModel(false);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(shownPage(tree), 2);
    }

    void expandCardsAsksAboveTheLimit_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("asks");
        // The deck holds 100001 cards. The filter 1:100000 leaves 100000 rows, which is still
        // allowed without a question; with no filter the one extra row passes the limit.
        QTest::newRow("100000") << "1:100000" << false;
        QTest::newRow("100001") << "" << true;
    }

    void expandCardsAsksAboveTheLimit()
    {
        QFETCH(QString, filter);
        QFETCH(bool, asks);
        ModelTreeFixture fixture;
        QByteArray deck;
        // The longest line, GRID,100001 with its newline, has 12 bytes, so 100001 lines need at
        // most 1200012 bytes and the buffer does not grow in the loop.
        deck.reserve(1500000);
        for (int id = 1; id <= ModelTree::expandLimit + 1; ++id)
            deck += "GRID," + QByteArray::number(id) + '\n';
        fixture.folder.write("big.dat", deck);
        ModelTree tree;
        tree.setModelFile(fixture.file("big.dat"));
        QVERIFY(ModelTreeFixture::showCards(tree));
        // The filter is set after the cards are loaded, so the model keeps all of them and only
        // the proxy shows fewer. It is the number of shown rows that decides about the question.
        tree.currentModelFile()->fileTree()->proxyModel->setFilterPattern(DModel::IdColumn, filter);
        QCOMPARE(tree.cardView()->model()->rowCount(), asks ? 100001 : 100000);

        ModalAnswerer answerer;
        if (asks)
            answerer.press(QMessageBox::No);
        action(tree, "actionExpandTree")->trigger();
        QVERIFY_ANSWERED(answerer);
        // Answering No leaves the view at level 0; without the question the cards open to level 1.
        QCOMPARE(tree.cardExpansionLevel(), asks ? 0 : 1);
        if (asks) {
            QCOMPARE(answerer.boxes().first().title, QString("Corvale"));
            QVERIFY(answerer.boxes().first().text.startsWith("This is not recommended for large models"));
            QCOMPARE(answerer.boxes().first().defaultButton, QString("No"));
        }
    }

    void rename_data()
    {
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("included");
        QTest::addColumn<int>("open"); // 0 not open, 1 open, 2 open read-only
        QTest::addColumn<QString>("typed"); // null: Cancel
        QTest::addColumn<QString>("expectedTop"); // the including document's text, else the disk's
        QTest::addColumn<QString>("renamed"); // the file on disk afterwards
        QTest::addColumn<QString>("box");

        // The first statement splits the path after the folder and the second names the same file
        // on one line, so a rename has two places it could touch.
        const QString twoLines = "INCLUDE 'wing/\n        wing.dat'\nINCLUDE 'wing/wing.dat'\n";
        const QString unchanged = "The file was renamed, but its INCLUDE statement in '%1' was not changed.";
        // Only the statement of the renamed row changes, and in it only the file name on the
        // second line. The line break, the indentation and the other INCLUDE stay as they were.
        QTest::newRow("open, path over two lines") << twoLines << "wing/wing.dat" << 1 << "wing2.dat"
                                                   << "INCLUDE 'wing/\n        wing2.dat'\nINCLUDE 'wing/wing.dat'\n"
                                                   << "wing/wing2.dat"
                                                   << "";
        // Folder and file share a name, so the edit has to hit the last part of the path:
        // wing/wing becomes wing/wing2, not wing2/wing.
        QTest::newRow("folder of the same name") << "INCLUDE 'wing/wing'\n"
                                                 << "wing/wing" << 1 << "wing2"
                                                 << "INCLUDE 'wing/wing2'\n"
                                                 << "wing/wing2"
                                                 << "";
        // With no writable document to edit, the file is still renamed on disk, and a box names
        // the including file whose statement now has the old name.
        QTest::newRow("not open") << twoLines << "wing/wing.dat" << 0 << "wing2.dat" << twoLines << "wing/wing2.dat"
                                  << unchanged;
        QTest::newRow("read-only") << twoLines << "wing/wing.dat" << 2 << "wing2.dat" << twoLines << "wing/wing2.dat"
                                   << unchanged;
        // A name with a folder in it is refused before anything is moved: the file, the document
        // and the tree stay as they were, and the box says why.
        QTest::newRow("folder typed") << twoLines << "wing/wing.dat" << 1 << "../x" << twoLines << "wing/wing.dat"
                                      << "Error renaming file:\nThe new name must be a file name without a folder.";
        QTest::newRow("empty") << twoLines << "wing/wing.dat" << 1 << "" << twoLines << "wing/wing.dat"
                               << "";
        // The null string is recognised by isNull() and makes the test reject the dialog instead
        // of typing into it.
        QTest::newRow("cancel") << twoLines << "wing/wing.dat" << 1 << QString() << twoLines << "wing/wing.dat"
                                << "";
    }

    void rename()
    {
        QFETCH(QString, top);
        QFETCH(QString, included);
        QFETCH(int, open);
        QFETCH(QString, typed);
        QFETCH(QString, expectedTop);
        QFETCH(QString, renamed);
        QFETCH(QString, box);

        ScratchFolder folder;
        const QString topPath = folder.write("top.dat", top.toUtf8());
        folder.write(included, "GRID,1\n");
        const QSharedPointer<DFile> model = DFileFactory::getFile(topPath, false);
        model->setIsNastranModel(true);
        // Asking for the document is what opens the file, so the rows with open 0 must not call
        // document() here.
        if (open) {
            DDocument *document = model->document();
            QVERIFY(document);
            document->setReadOnly(open == 2);
        }
        ModelTree tree;
        ModelTreeFixture::showExpanded(tree, model);
        // The top file is the root row, and its first child is the row of the first INCLUDE
        // statement.
        const QModelIndex item = tree.treeView()->model()->index(0, 0, tree.treeView()->model()->index(0, 0));
        QVERIFY(item.isValid());
        tree.treeView()->setCurrentIndex(item);

        ModalAnswerer answerer;
        if (typed.isNull())
            answerer.rejectDialog();
        else
            answerer.typeText(typed);
        // The second box comes up inside the same trigger() call as the name dialog, so its answer
        // has to be queued now as well.
        if (!box.isEmpty())
            answerer.press(QMessageBox::Ok);
        action(tree, "actionRenameFile")->trigger();
        QVERIFY_ANSWERED(answerer);

        QCOMPARE(answerer.boxes().first().text, QString("Enter a new file name:"));
        QCOMPARE(answerer.boxes().first().currentItem, QFileInfo(included).fileName());
        if (!box.isEmpty()) {
            // The name dialog is recorded first and the message second.
            QCOMPARE(answerer.boxes().size(), 2);
            QCOMPARE(answerer.boxes().at(1).title, QString("Corvale"));
            // Only the message about the unchanged statement has a place for a path, and
            // QString::arg would print a warning for a text without one.
            QCOMPARE(answerer.boxes().at(1).text, box.contains("%1") ? box.arg(model->displayPath()) : box);
        }
        QVERIFY(QFileInfo::exists(folder.filePath(renamed)));
        if (renamed != included)
            QVERIFY(!QFileInfo::exists(folder.filePath(included)));
        // The read-only document and the unopened one are left out here; for them the check of the
        // disk below still holds. A refused or cancelled rename must not mark the document as
        // modified.
        if (open == 1) {
            QCOMPARE(model->document()->toPlainText(), expectedTop);
            QCOMPARE(model->document()->isModified(), expectedTop != top);
        }
        // The statement is edited in the open document and not saved, so the including file on
        // disk keeps its old text in every row.
        QCOMPARE(readAll(topPath), top);
        // The row is read through the index taken before the rename, so renaming must keep the row
        // in place.
        if (renamed != included)
            QVERIFY(item.data().toString().startsWith(QFileInfo(renamed).path() + "/"));
    }

    // The tool bar's buttons in their order, and Card View clicked as a user does.
    void toolBarCardView()
    {
        ModelTreeFixture fixture;
        ModelTree tree;
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        tree.setModelFile(fixture.model());
        auto *bar = tree.findChild<QToolBar *>("toolBar");
        QStringList texts;
        for (QAction *entry : bar->actions())
            texts << (entry->isSeparator() ? QString("|") : entry->text());
        // Separators are written as a bar, so one comparison covers texts, order and grouping.
        QCOMPARE(texts.join(","),
                 QString("Anchor model,Change root,Card View,Export...,|,Expand tree,Collapse tree,"
                         "Refresh model,|,Consolidate Model,Process (run) Model,Check Syntax,"
                         "Cross-reference model,Debug Model"));
        // The click goes to the button the tool bar made for the action, which also proves that
        // the action is reachable there.
        QWidget *button = bar->widgetForAction(action(tree, "actionCardView"));
        QVERIFY(button);
        ModalAnswerer answerer;
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY_ANSWERED(answerer);
        QVERIFY(tree.isCardMode());
        QCOMPARE(shownPage(tree), 1);
        // Opening the card view anchors the tree, so selecting another file in the editor does not
        // take the cards away.
        QVERIFY(tree.isAnchored());
    }

    // Leaving a model gives back the card view's rows: the view is a fresh one, shown in its page,
    // without a model, still sorted as the user sorted, and Goto card still works in it.
    void cardViewRenewedOnLeavingAModel()
    {
        ModelTreeFixture fixture;
        ModelTree tree;
        tree.show();
        tree.setModelFile(fixture.model());
        QVERIFY(ModelTreeFixture::showCards(tree));
        DModelView *before = tree.cardView();
        // The slot is called directly, in place of a click on the header.
        before->onSortIndicatorChanged(DModel::IdColumn, Qt::DescendingOrder);
        // A QPointer becomes null when its object is destroyed, which shows that the old view is
        // really deleted and not just replaced. The deletion may wait for the event loop, hence
        // the polling below.
        const QPointer<DModelView> old(before);

        tree.setAnchor(false);
        tree.setModelFile(QSharedPointer<DFile>());
        QVERIFY(tree.cardView() != before);
        QVERIFY(!tree.cardView()->model());
        QTRY_VERIFY(old.isNull());

        tree.setModelFile(fixture.model());
        QVERIFY(ModelTreeFixture::showCards(tree));
        QCOMPARE(shownPage(tree), 1);
        // The sort has to be present twice: in the view's own record and in the arrow of its
        // header.
        QCOMPARE(tree.cardView()->lastSortColumn(), int(DModel::IdColumn));
        QCOMPARE(tree.cardView()->lastSortOrder(), Qt::DescendingOrder);
        QCOMPARE(tree.cardView()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
        QSignalSpy requests(&tree, &ModelTree::goToLineRequested);
        tree.cardView()->setCurrentIndex(tree.cardView()->model()->index(0, 0));
        // The connections made to the first view do not carry over to its replacement, so a double
        // click has to be tried on the new one.
        emit tree.cardView()->doubleClicked(tree.cardView()->currentIndex());
        QCOMPARE(requests.count(), 1);
        QCOMPARE(tree.cardView()->actions(), QList<QAction *> {action(tree, "actionGotoCard")});
    }

    void goToCard()
    {
        ModelTreeFixture fixture;
        QByteArray deck = "BEGIN BULK\n$";
        // The first 12 bytes, 987 filling characters and a newline make exactly 1000 bytes, so the
        // card begins at offset 1000.
        deck += QByteArray(1000 - deck.size() - 1, 'x') + '\n';
        QByteArray card = "GRID,5,,1.,2.,3.";
        // The 16 characters of the card are filled with 23 zeros to 39, so its text ends at offset
        // 1039. The newline after it is not part of the expected range.
        card += QByteArray(39 - card.size(), '0') + '\n';
        deck += card + "ENDDATA\n";
        const QString path = fixture.folder.write("card.dat", deck);
        ModelTree tree;
        tree.setModelFile(fixture.file("card.dat"));
        QVERIFY(ModelTreeFixture::showCards(tree));
        QSignalSpy requests(&tree, &ModelTree::goToLineRequested);
        tree.cardView()->setCurrentIndex(tree.cardView()->model()->index(0, 0));
        action(tree, "actionGotoCard")->trigger();
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.first(), QVariantList({QFileInfo(path).absoluteFilePath(), 0, 1000, 1039}));
    }

    void includeLines()
    {
        ModelTreeFixture fixture;
        ModelTree tree;
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        ModelTreeFixture::showExpanded(tree, fixture.model());
        QSignalSpy requests(&tree, &ModelTree::goToIncludeLineRequested);
        QTreeView *view = tree.treeView();

        // The top file is not included by another one, so there is no statement to go to or to
        // comment out. The actions must do nothing when triggered, and the context menu must show
        // them disabled.
        view->setCurrentIndex(view->model()->index(0, 0));
        action(tree, "actionGotoLine")->trigger();
        action(tree, "actionToggleComment")->trigger();
        QCOMPARE(requests.count(), 0);
        tree.prepareContextMenu(view->currentIndex());
        QVERIFY(!action(tree, "actionGotoLine")->isEnabled());
        QVERIFY(!action(tree, "actionToggleComment")->isEnabled());

        view->setCurrentIndex(ModelTreeFixture::find(tree, "nodes.dat"));
        action(tree, "actionGotoLine")->trigger();
        QCOMPARE(requests.count(), 1);
        // The request carries the including file and the name as written in its statement, not the
        // path of the included file.
        QCOMPARE(requests.first().at(0).value<QSharedPointer<DFile>>(), fixture.model());
        QCOMPARE(requests.first().at(1).toString(), QString("nodes.dat"));
        QCOMPARE(requests.first().at(2).toBool(), false);

        // The menu over a commented statement.
        const QModelIndex commented = ModelTreeFixture::find(tree, "$old.dat");
        QVERIFY(commented.isValid());
        QStringList offered;
        // The context menu blocks until it is closed, so the timer is started first and fires
        // inside the menu's event loop. It notes the entries, marking disabled ones, and closes
        // the menu so that the call below returns.
        QTimer::singleShot(200, this, [&offered] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *entry : menu->actions())
                    offered << entry->text() + (entry->isEnabled() ? "" : " (off)");
                menu->close();
            }
        });
        tree.showCustomContextMenu(view->visualRect(commented).center());
        QCOMPARE(offered,
                 QStringList({"Open/activate file", "Goto INCLUDE line", "Uncomment INCLUDE", "Rename file..."}));
    }

    // "Model file changed detected (click refresh)." goes with its cause: an edit of an included
    // file shows it, undoing the edit and closing the file hides it again.
    void noticeGoesWithItsCause()
    {
        ModelTreeFixture fixture;
        ModelTree tree;
        tree.show();
        tree.setModelFile(fixture.model());
        QVERIFY(ModelTreeFixture::showCards(tree));
        QLabel *notice = changedNotice(tree);
        QVERIFY(notice);
        // isHidden() tells whether the label itself was hidden, whatever its parents do;
        // isVisible() would also be false if only a parent were hidden.
        QVERIFY(notice->isHidden());

        // The fixture gives back the same DFile the model includes, so an edit here is an edit of
        // one of the model's texts.
        const QSharedPointer<DFile> props = fixture.file("props.dat");
        QTextCursor cursor(props->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText("GRID,77\n");
        // refreshNow() brings the tree up to date before it returns, so the notice can be checked
        // without waiting.
        fixture.model()->fileTree()->refreshNow();
        QVERIFY(!notice->isHidden());

        DDocument *document = props->document();
        document->undo();
        // Unloading separates the document from its file without deleting it. The pointer was
        // therefore taken beforehand, and the test deletes the document itself.
        props->unloadDocument();
        delete document;
        fixture.model()->fileTree()->refreshNow();
        QTRY_VERIFY(notice->isHidden());
        QVERIFY(!fixture.model()->fileTree()->cardModel->isDirty());
        QCOMPARE(notice->text(), QString("Model file changed detected (click refresh)."));
    }

    // The notice reads whole in a dock too narrow for it: cut with an ellipsis, its whole text is
    // its tool tip; where it fits, it shows it all and needs none.
    void noticeReadsWholeWhenNarrow()
    {
        ModelTreeFixture fixture;
        ModelTree tree;
        // At 240 pixels the dock is narrower than the whole sentence, which forces the label to
        // shorten it.
        tree.resize(240, 300);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        tree.setModelFile(fixture.model());
        QVERIFY(ModelTreeFixture::showCards(tree));
        const QString whole("Model file changed detected (click refresh).");
        auto *notice = qobject_cast<ElidedLabel *>(changedNotice(tree));
        QVERIFY(notice);
        QTextCursor cursor(fixture.file("props.dat")->document());
        cursor.insertText("GRID,78\n");
        fixture.model()->fileTree()->refreshNow();
        QTRY_VERIFY(notice->isVisible());
        // The label gets its final width from a later layout pass, so the shortened text is only
        // checked once the label is narrower than the sentence.
        QTRY_VERIFY(notice->width() < notice->fontMetrics().horizontalAdvance(whole));
        QVERIFY(notice->shownText().endsWith(QChar(0x2026)));
        QCOMPARE(notice->toolTip(), whole);

        // Three times the width of the sentence leaves room for the count label that shares the
        // status bar.
        tree.resize(notice->fontMetrics().horizontalAdvance(whole) * 3, 300);
        QTRY_COMPARE(notice->shownText(), whole);
        QCOMPARE(notice->toolTip(), QString());
    }

    void noNoticeAfterAnEditUndone_data()
    {
        QTest::addColumn<bool>("refreshedBefore");
        QTest::newRow("tree refreshed before the card view") << true;
        QTest::newRow("tree refreshed after it") << false;
    }

    // A key typed into the model file and undone leaves the text as the disk holds it: the card
    // view, loaded after the edit, shows no notice, whether the tree heard of the edit before it
    // opened or after.
    void noNoticeAfterAnEditUndone()
    {
        QFETCH(bool, refreshedBefore);
        ModelTreeFixture fixture;
        ModelTree tree;
        tree.show();
        tree.setModelFile(fixture.model());
        DDocument *document = fixture.model()->document();
        QTextCursor(document).insertText("x");
        document->undo();
        // This is the premise of the test: after the undo the document counts as unmodified,
        // although its contents have changed twice.
        QVERIFY(!document->isModified());
        DFileTree *files = fixture.model()->fileTree();
        // The two rows differ in when the tree hears of the edit: before the cards are loaded, or
        // only afterwards, when it could wrongly take the edit as newer than the cards.
        if (refreshedBefore)
            files->refreshNow();
        QVERIFY(ModelTreeFixture::showCards(tree));
        QLabel *notice = changedNotice(tree);
        QVERIFY(notice);
        if (!refreshedBefore)
            files->refreshNow();
        QVERIFY(notice->isHidden());
        QVERIFY(!files->cardModel->isDirty());
        // Giving the event loop some time catches a notice that a delayed signal or timer would
        // bring up after the first check.
        QTest::qWait(100);
        QVERIFY(notice->isHidden());
    }

    void visibleCount()
    {
        ModelTreeFixture fixture;
        ModelTree tree;
        ModelTreeFixture::showExpanded(tree, fixture.model());
        QTreeView *view = tree.treeView();
        // The label counts the rows that can be reached through expanded parents: 6 with
        // everything open, and only the top file once it is collapsed.
        QCOMPARE(tree.countLabel()->text(), QString("6 files"));
        const QModelIndex top = view->model()->index(0, 0);
        view->collapse(top);
        QCOMPARE(tree.countLabel()->text(), QString("1 files"));
        view->expand(top);
        QCOMPARE(tree.countLabel()->text(), QString("6 files"));

        // The first Expand tree after Collapse tree opens two levels.
        QAction *collapse = tree.findChild<QAction *>("actionCollapseTree");
        collapse->trigger();
        QCOMPARE(tree.countLabel()->text(), QString("1 files"));
        tree.findChild<QAction *>("actionExpandTree")->trigger();
        QCOMPARE(tree.treeExpansionLevel(), 1);
        QVERIFY(view->isExpanded(ModelTreeFixture::find(tree, "nodes.dat")));
        QCOMPARE(tree.countLabel()->text(), QString("6 files"));

        // Rows the background scan adds.
        fixture.folder.write("props.dat", "INCLUDE 'extra.dat'\nPSHELL,1,1\n");
        // The new text was written straight to disk, so the DFile has to be told to look at it
        // again.
        fixture.file("props.dat")->externalFileChanged();
        // A new row counts only under an expanded parent. With props.dat open, extra.dat takes the
        // count from 6 to 7; the long timeout is there because the scan runs in the background.
        view->expand(ModelTreeFixture::find(tree, "props.dat"));
        QTRY_COMPARE_WITH_TIMEOUT(tree.countLabel()->text(), QString("7 files"), 10000);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code has to be included
// after it for the test slots to be found.
QTEST_MAIN(TestModelTree)
#include "tst_modeltree.moc"
