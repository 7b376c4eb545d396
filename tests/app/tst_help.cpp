/*
 * Drives the help window over a small help collection that is built once, and checks navigation,
 * keyword help, links, zooming, printing and the stored layout. Each test makes its own window in
 * a shared member and reaches its parts by type or object name, in most cases after a helper has
 * waited for the contents to be read and the first topic to show. Settings are cleared before each
 * test and the window is destroyed after it, so that no layout passes from one test to the next.
 * The expected titles and row counts follow from the fixture's collection.
 */
#include "app/help.h"
#include "app/helpbrowser.h"
#include "core/settings/dsettings.h"
#include "tests/app/helpcollectionfixture.h"
#include "tests/support/modalanswerer.h"

#include <QAction>
#include <QDesktopServices>
#include <QHelpContentWidget>
#include <QHelpIndexWidget>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QtTest>

#include <memory>

// Receives the links that the help window hands to the desktop.
class UrlReceiver : public QObject
{
    Q_OBJECT

public:
    // In order of arrival, so that a test can check both the address and that nothing else came.
    QList<QUrl> urls;

public slots:
    // QDesktopServices calls this by its name "open" through the meta-object system, so it must
    // remain a slot taking one QUrl.
    void open(const QUrl &url) { urls << url; }
};

// The help window over the fixture collection in the test's folder.
class TestHelp : public QObject
{
    Q_OBJECT

private:
    // A member and not a local, so that cleanup() can destroy the window in a fixed order, also
    // after a check has failed and left the test early.
    std::unique_ptr<Help> help;

    HelpBrowser *browser() const { return help->findChild<HelpBrowser *>(); }
    // Null when the window was made without a collection, which makeHelp() and noCollection() rely
    // on.
    QHelpContentWidget *contents() const { return help->findChild<QHelpContentWidget *>(); }
    QHelpIndexWidget *index() const { return help->findChild<QHelpIndexWidget *>(); }
    QAction *action(const char *name) const { return help->findChild<QAction *>(name); }
    QString shownTitle() const { return browser()->documentTitle(); }
    // Empty when the tree has no current entry, since an invalid index gives no data. Tests use
    // that to recognise a page outside the contents.
    QString currentEntry() const { return contents()->currentIndex().data().toString(); }

    // Builds the window and waits until its contents are read.
    bool makeHelp()
    {
        // The new window is constructed before the old one is destroyed, which matters when a test
        // calls this twice.
        help = std::make_unique<Help>();
        // The contents fill in while the event loop runs, so the row count is polled; 3 is the
        // number of top-level entries. The result is false when the wait times out.
        return QTest::qWaitFor([this] { return contents() && contents()->model()->rowCount() == 3; });
    }

    bool showHelp()
    {
        if (!makeHelp())
            return false;
        help->show();
        // Being exposed is not enough: the first topic may come later, and tests that start from
        // "First" depend on it.
        return QTest::qWaitForWindowExposed(help.get()) && QTest::qWaitFor([this] { return shownTitle() == "First"; });
    }

    QModelIndex entry(const QString &title) const
    {
        // Searches from the first top-level row down through all levels and stops at one exact
        // hit.
        const QModelIndexList found = contents()->model()->match(contents()->model()->index(0, 0), Qt::DisplayRole,
                                                                 title, 1, Qt::MatchExactly | Qt::MatchRecursive);
        // Without a hit this is an invalid index, not an error.
        return found.value(0);
    }

    // Clicks the anchor whose text is given on the shown page.
    void clickLink(const QString &text)
    {
        QTextDocument *document = browser()->document();
        const QTextCursor found = document->find(text);
        // A failure here marks the test as failed but returns from this helper alone; the calling
        // test goes on.
        QVERIFY(!found.isNull());
        QTextCursor cursor(document);
        // One character into the text, so that the cursor's rectangle lies inside the anchor and
        // not at its left edge. cursorRect() is in viewport coordinates, which is why the click
        // goes to the viewport.
        cursor.setPosition(found.selectionStart() + 1);
        const QPoint point = browser()->cursorRect(cursor).center();
        QTest::mouseClick(browser()->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Corvale"));
        const QString failure = HelpCollectionFixture::build();
        // The fixture returns an error text, empty on success. A failure here makes Qt Test skip
        // the test functions.
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void init()
    {
        DSettings settings;
        settings.clear();
    }

    void cleanup()
    {
        // The window goes first, before the collection is put back. The URL handler is removed
        // because links() registers a receiver that lives on its own stack.
        help.reset();
        HelpCollectionFixture::unhide();
        QDesktopServices::unsetUrlHandler("https");
    }

    void form()
    {
        QVERIFY(makeHelp());
        QCOMPARE(help->objectName(), QString("Help"));
        QCOMPARE(help->windowTitle(), QString("Corvale Help"));
        QCOMPARE(help->contextMenuPolicy(), Qt::NoContextMenu);
        QVERIFY(help->testAttribute(Qt::WA_GroupLeader));
        auto *splitter = qobject_cast<QSplitter *>(help->centralWidget());
        QVERIFY(splitter);
        QVERIFY(!splitter->isCollapsible(0) && !splitter->isCollapsible(1));
        QCOMPARE(splitter->widget(1), browser());
        const auto *tabs = qobject_cast<QTabWidget *>(splitter->widget(0));
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0) + ' ' + tabs->tabText(1), QString("Contents Index"));

        QStringList entries;
        // Cutting six characters removes the prefix "action": "actionZoomIn" becomes "ZoomIn".
        // Separators become "-", so one string checks order and grouping together.
        for (const QAction *item : help->findChild<QToolBar *>("toolBar")->actions())
            entries << (item->isSeparator() ? "-" : item->objectName().mid(6));
        QCOMPARE(entries.join(' '), QString("Back Forward - Previous Next - ZoomIn ZoomOut - Print"));
        QCOMPARE(action("actionPrevious")->shortcut(), QKeySequence("Alt+Up"));
        QCOMPARE(action("actionNext")->toolTip(), "Go to next topic (" + QKeySequence("Alt+Down").toString() + ")");
        QCOMPARE(action("actionBack")->shortcut(), QKeySequence(QKeySequence::Back));
        QCOMPARE(action("actionPrint")->toolTip(), QString("Print the help documentation"));
        QVERIFY(!action("actionBack")->isEnabled());
        QVERIFY(!action("actionBack")->icon().isNull() && !action("actionForward")->icon().isNull());
    }

    // The first show shows the first topic and selects it; Back follows the history.
    void firstShowShowsFirstTopic()
    {
        QVERIFY(showHelp());
        QCOMPARE(currentEntry(), QString("First"));
        // A selection model keeps the current entry and the selection apart, so both are checked:
        // the entry has to be highlighted as well as current.
        QCOMPARE(contents()->selectionModel()->selectedIndexes().value(0), contents()->currentIndex());
        QVERIFY(!action("actionPrevious")->isEnabled());
        QVERIFY(action("actionNext")->isEnabled());

        action("actionNext")->trigger();
        QTRY_COMPARE(shownTitle(), QString("Second"));
        QVERIFY(action("actionBack")->isEnabled());
        action("actionBack")->trigger();
        QCOMPARE(shownTitle(), QString("First"));
        QCOMPARE(currentEntry(), QString("First"));
    }

    // The contents arriving after the first show bring the first topic, but never replace a page.
    void contentsArrivingLate()
    {
        // Built directly, because makeHelp() would wait for the contents and this test needs a
        // page shown before they arrive.
        help = std::make_unique<Help>();
        help->showHelpForKeyword("twice");
        QCOMPARE(shownTitle(), QString("Alpha"));
        QTRY_COMPARE(contents()->model()->rowCount(), 3);
        // Leaves time for anything that reacts to the filled contents; comparing at once could
        // pass before the page is replaced.
        QTest::qWait(50);
        QCOMPARE(shownTitle(), QString("Alpha"));
        // Alpha is not in the contents, so no entry may be current.
        QCOMPARE(currentEntry(), QString());
    }

    // Next walks the whole tree depth first, expanding on the way, and stops at the last entry.
    void nextWalksTheTree()
    {
        QVERIFY(showHelp());
        // Shows that the tree starts collapsed; otherwise the check for expansion at the end would
        // prove nothing.
        QVERIFY(!contents()->isExpanded(entry("First")));
        QStringList walked {shownTitle()};
        // The walk needs 6 steps for its 7 titles. The limit of 20 ends the test if Next were
        // never disabled.
        for (int step = 0; step < 20 && action("actionNext")->isEnabled(); ++step) {
            action("actionNext")->trigger();
            walked << shownTitle();
            // Tree and page have to move together at each step, not just at the end.
            QCOMPARE(currentEntry(), shownTitle());
        }
        QCOMPARE(walked.join(' '), QString("First Second Third Fourth Middle Beta Last"));
        QVERIFY(contents()->isExpanded(entry("First")));
        QVERIFY(!action("actionNext")->isEnabled());
        QVERIFY(action("actionPrevious")->isEnabled());
    }

    void previous()
    {
        QVERIFY(showHelp());
        // With First still collapsed, the visible row above Middle is First itself and not its
        // last descendant.
        contents()->setCurrentIndex(entry("Middle"));
        action("actionPrevious")->trigger();
        QCOMPARE(shownTitle(), QString("First")); // the collapsed children are not visited
        QVERIFY(!action("actionPrevious")->isEnabled());

        // A page outside the contents leaves no current entry: the first one.
        help->showHelpForKeyword("twice");
        // "twice" leads to Alpha, which has no entry in the tree, so the current index is cleared
        // and Previous has no starting point.
        QVERIFY(!contents()->currentIndex().isValid());
        action("actionPrevious")->trigger();
        QCOMPARE(shownTitle(), QString("First"));
        QCOMPARE(currentEntry(), QString("First"));
    }

    void keywordHelp_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("entry");
        // The keyword belongs to two pages, and the one whose title comes first is shown. The
        // empty third value means no current entry in the contents.
        QTest::newRow("two pages: the first title") << "twice"
                                                    << "Alpha"
                                                    << "";
        QTest::newRow("in the contents") << "middle"
                                         << "Middle"
                                         << "Middle";
        // The window still opens for an unknown keyword, but page and entry remain as they were.
        QTest::newRow("unknown: the page stays") << "unknown"
                                                 << "First"
                                                 << "First";
    }

    void keywordHelp()
    {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(QString, entry);
        QVERIFY(showHelp());
        // Hidden first, so that the visibility check below proves that the call itself brings the
        // window up.
        help->hide();
        help->showHelpForKeyword(id);
        QVERIFY(help->isVisible());
        QCOMPARE(shownTitle(), title);
        QCOMPARE(currentEntry(), entry);
    }

    // One click on an index keyword shows its page when it has one; several pages are not offered.
    void indexKeywords_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("title");
        QTest::newRow("one page") << "single"
                                  << "Middle";
        // The click leaves the page that was there before, "First".
        QTest::newRow("two pages") << "double"
                                   << "First";
    }

    void indexKeywords()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, title);
        QVERIFY(showHelp());
        // The index has to be the visible tab before its rows can be clicked.
        help->findChild<QTabWidget *>()->setCurrentWidget(index());
        // The index is filled while the event loop runs, so the test waits for its four keywords.
        QTRY_COMPARE(index()->model()->rowCount(), 4); // Alpha, Beta, double, single
        // By default match() looks for a text that begins with the keyword and returns one hit at
        // most, so the size of 1 below means that the keyword was found.
        const QModelIndexList found = index()->model()->match(index()->model()->index(0, 0), Qt::DisplayRole, keyword);
        QCOMPARE(found.size(), 1);
        QTest::mouseClick(index()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          index()->visualRect(found.first()).center());
        QCOMPARE(shownTitle(), title);
    }

    void links()
    {
        UrlReceiver receiver;
        QDesktopServices::setUrlHandler("https", &receiver, "open");
        QVERIFY(showHelp());
        // clickLink() clicks a point of the viewport, so both links have to lie in the visible
        // part of the page.
        help->resize(900, 600);
        contents()->setCurrentIndex(entry("Middle"));
        // Setting the current index is not an activation; the test emits the signal that the view
        // would send for the user's choice.
        emit contents()->activated(contents()->currentIndex());
        QCOMPARE(shownTitle(), QString("Middle"));

        clickLink("web");
        // The web link goes to the desktop once, and the help page stays.
        QCOMPARE(receiver.urls, QList<QUrl> {QUrl("https://corvale.example/")});
        QCOMPARE(shownTitle(), QString("Middle"));

        clickLink("local");
        QCOMPARE(shownTitle(), QString("Last"));
        QCOMPARE(browser()->source().scheme(), QString("qthelp"));
        QCOMPARE(currentEntry(), QString("Last"));
        // Still the one address from before: the local link was followed inside the window and not
        // handed to the desktop as well.
        QCOMPARE(receiver.urls.size(), 1);
    }

    void zoom()
    {
        QVERIFY(showHelp());
        const qreal size = browser()->font().pointSizeF();
        action("actionZoomIn")->trigger();
        QVERIFY(browser()->font().pointSizeF() > size);
        action("actionZoomOut")->trigger();
        // Exact equality: one step out has to undo one step in without rounding.
        QCOMPARE(browser()->font().pointSizeF(), size);
    }

    // The preview shows every topic; afterwards the browser shows the first topic again.
    void print()
    {
        QVERIFY(showHelp());
        // Starts from a later topic, so that ending on "First" shows a return to the first topic
        // and not merely an unchanged page.
        contents()->setCurrentIndex(entry("Beta"));
        emit contents()->activated(contents()->currentIndex());
        ModalAnswerer answerer;
        int pages = 0;
        QString printed;
        // Has to be registered before the action is triggered, because the preview is modal and
        // blocks until it is closed. The callback reads the browser while the dialog is open, when
        // its document holds the printed text, and then rejects the dialog so that trigger() can
        // return.
        answerer.answer("QPrintPreviewDialog", [&](QWidget *dialog) {
            pages = dialog->findChild<QPrintPreviewWidget *>()->pageCount();
            printed = browser()->toPlainText();
            static_cast<QDialog *>(dialog)->reject();
        });
        action("actionPrint")->trigger();
        QVERIFY_ANSWERED(answerer);
        QVERIFY(pages >= 1);
        QVERIFY2(printed.startsWith("Corvale Help Documentation"), qPrintable(printed));
        int from = 0;
        QVERIFY(!printed.contains("Other"));
        for (const char *title : {"First", "Second", "Third", "Fourth", "Middle", "Beta", "Last"}) {
            // A title has to stand on a line of its own. The search starts at the previous hit, so
            // the titles must also come in this order; a missing one gives -1, which is below the
            // start.
            const int at = printed.indexOf(QString("\n") + title + "\n", from);
            QVERIFY2(at >= from, title);
            from = at;
        }

        // Printing changes the layout of the browser's own document, so the screen layout has to
        // be back: Qt's default margin of 4 and, below, a page height of -1, which means that the
        // text is not split into pages.
        QCOMPARE(browser()->document()->documentMargin(), 4.0);
        QCOMPARE(shownTitle(), QString("First"));
        QVERIFY(!browser()->toPlainText().contains("Corvale Help Documentation"));
        QCOMPARE(browser()->document()->pageSize().height(), -1.0);
    }

    void noCollection()
    {
        // Done before the window is built, so that the window starts without a collection;
        // cleanup() brings it back.
        HelpCollectionFixture::hide();
        help = std::make_unique<Help>();
        QVERIFY(!contents());
        QCOMPARE(help->findChild<QTabWidget *>()->count(), 0);
        QVERIFY(browser()->toPlainText().startsWith("Help Unavailable!"));
        QVERIFY(browser()->toPlainText().contains("Check that the 'CorvaleHelp.qhc' file is located"));
        QVERIFY(!action("actionPrevious")->isEnabled());
        QVERIFY(!action("actionNext")->isEnabled());
        // The message page as it stands. Keyword help, Next and printing each have to leave
        // exactly this HTML.
        const QString page = browser()->toHtml();

        help->showHelpForKeyword("twice");
        QVERIFY(help->isVisible());
        QCOMPARE(browser()->toHtml(), page);
        action("actionNext")->trigger();
        QCOMPARE(browser()->toHtml(), page);

        // Printing has the title line alone; the page comes back afterwards.
        ModalAnswerer answerer;
        QString printed;
        answerer.answer("QPrintPreviewDialog", [&](QWidget *dialog) {
            printed = browser()->toPlainText();
            static_cast<QDialog *>(dialog)->reject();
        });
        action("actionPrint")->trigger();
        QVERIFY_ANSWERED(answerer);
        // Trimmed because the rule after the title can leave white space in the plain text.
        QCOMPARE(printed.trimmed(), QString("Corvale Help Documentation"));
        QCOMPARE(browser()->toHtml(), page);
    }

    void closingSavesLayout()
    {
        QVERIFY(showHelp());
        auto *splitter = qobject_cast<QSplitter *>(help->centralWidget());
        splitter->setSizes({123, splitter->width() - 123});
        // Read back instead of assuming 123, since the splitter may adjust the sizes to its handle
        // and to the minimum widths of its parts.
        const int left = splitter->sizes().at(0);
        help->close();
        QVERIFY(!help->isVisible());
        QVERIFY(!DSettings().value("helpWindowGeometry").toByteArray().isEmpty());
        // Compared after closing with the splitter's own state, so the stored bytes have to be
        // those of this layout.
        QCOMPARE(DSettings().value("helpWindowState").toByteArray(), splitter->saveState());

        // A second window in the same test, as the settings are cleared before the next one. It
        // has to take over the width stored by the first.
        QVERIFY(showHelp());
        QCOMPARE(qobject_cast<QSplitter *>(help->centralWidget())->sizes().at(0), left);
    }

    // The main window closes its help window at the end also when it was never opened: that
    // writes no layout, so that the first opening is not the form's size in a corner.
    void closingUnshownSavesNothing()
    {
        QVERIFY(makeHelp());
        help->close();
        QVERIFY(!DSettings().contains("helpWindowGeometry"));
        QVERIFY(!DSettings().contains("helpWindowState"));
    }

    // Without a stored layout the first opening is centred on the screen, at least the form's size.
    void firstOpeningIsCentred()
    {
        QVERIFY(showHelp());
        // Both limits apply. On a free area of 1366 x 768, three fifths are 819 x 460 in whole
        // numbers, so the width is set by the share and the height by the minimum of 480.
        const QRect free = help->screen()->availableGeometry();
        QVERIFY(help->width() >= free.width() * 3 / 5 && help->height() >= free.height() * 3 / 5);
        QVERIFY(help->width() >= 640 && help->height() >= 480);
        // One pixel of tolerance, because the centre of a rectangle is rounded to whole pixels.
        QVERIFY(qAbs(help->geometry().center().x() - free.center().x()) <= 1);
    }

    void keysClose_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape);
        QTest::newRow("Ctrl+W") << QKeySequence(Qt::CTRL + Qt::Key_W);
    }

    void keysClose()
    {
        QFETCH(QKeySequence, keys);
        QVERIFY(showHelp());
        // Shortcuts are matched against the active window, so the keys are sent once the window
        // has become active.
        help->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), help.get());
        QTest::keySequence(help.get(), keys);
        QVERIFY(!help->isVisible());
    }

    // A click on the Index tab, then typing: the index goes to the first keyword so begun.
    void indexTakesTyping()
    {
        QVERIFY(showHelp());
        help->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), help.get());
        auto *tabs = help->findChild<QTabWidget *>();
        // The keywords must be there before the typing, or the search would have nothing to find.
        QTRY_COMPARE(index()->model()->rowCount(), 4); // Alpha, Beta, double, single
        QTabBar *bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
        QCOMPARE(tabs->currentWidget(), index());
        // Typed into whatever widget has the focus, so the test also proves that the click on the
        // tab moved the focus to the index. Of the four keywords, "single" alone begins with "si".
        QTest::keyClicks(QApplication::focusWidget(), "si");
        QCOMPARE(index()->currentIndex().data().toString(), QString("single"));
    }

    void resetFlagKeepsStoredLayout()
    {
        {
            // The inner block ends this settings object before the window is made. The two byte
            // arrays are plain markers and no real layout, so a write on closing would replace
            // them visibly. With the reset flag set, both have to survive.
            DSettings settings;
            settings.setValue("helpWindowGeometry", QByteArray("geometry"));
            settings.setValue("helpWindowState", QByteArray("state"));
            settings.setValue("mainWindowReset", true);
        }
        QVERIFY(showHelp());
        help->close();
        QCOMPARE(DSettings().value("helpWindowGeometry").toByteArray(), QByteArray("geometry"));
        QCOMPARE(DSettings().value("helpWindowState").toByteArray(), QByteArray("state"));
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
