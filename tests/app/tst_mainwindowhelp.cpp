/*
 * Drives the complete main window through its ways of asking for help and tells by the page title
 * which topic the help window opened. Most tests begin with shownWindow(), which builds and
 * activates a new window, and cleanup() removes it together with its pending deletions. The last
 * test works from the other end: it opens the tool dialogs, gathers object names and looks each
 * one up in the help collection. That collection has to lie beside the test executable, which is
 * checked before any test runs.
 */
#include "app/help.h"
#include "app/helpbrowser.h"
#include "app/mainwindow.h"
#include "app/optionsdialog.h"
#include "core/card/cardlibrary.h"
#include "core/settings/dsettings.h"
#include "tests/app/mainwindowfixture.h"
#include "tests/support/modalanswerer.h"
#include "ui_mainwindow.h"

#include <QDockWidget>
#include <QHelpEngineCore>
#include <QHelpLink>
#include <QMetaMethod>
#include <QWhatsThis>
#include <QtTest>

#include <memory>

// The main window with the program's own help collection beside the test.
class TestMainWindowHelp : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> window;

    static QString collection() { return QDir(QCoreApplication::applicationDirPath()).filePath("CorvaleHelp.qhc"); }

    QString shownTitle() const { return window->help->findChild<HelpBrowser *>()->documentTitle(); }

    MainWindow &shownWindow()
    {
        window = std::make_unique<MainWindow>();
        window->show();
        // QVERIFY returns without a value and so cannot be used in a function that returns a
        // reference; qFatal ends the run instead.
        if (!QTest::qWaitForWindowActive(window.get()))
            qFatal("main window not active");
        return *window;
    }

    static bool activate(QWidget *widget)
    {
        widget->show();
        widget->activateWindow();
        // activateWindow() only asks for activation, which arrives later as an event, so the
        // result has to be waited for. The exact window is compared because a dialog's
        // isActiveWindow() can already be true while its parent is the active one.
        return QTest::qWaitFor([widget] { return QApplication::activeWindow() == widget; });
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Corvale"));
        QVERIFY2(QFile::exists(collection()), "the build copies the help collection beside the test");
    }

    void init() { MainWindowFixture::resetSettings(); }

    void cleanup()
    {
        window.reset();
        // Objects released with deleteLater() would otherwise wait for an event loop and live on
        // into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void whatsThisAndF1ShowTheActiveWindowsPage()
    {
        MainWindow &main = shownWindow();
        QVERIFY(activate(main.options));
        // The window answers the mode at once by showing the page and leaving it again, so no
        // click on a widget is awaited.
        QWhatsThis::enterWhatsThisMode();
        QVERIFY(!QWhatsThis::inWhatsThisMode());
        QVERIFY(main.help->isVisible());
        QCOMPARE(shownTitle(), QString("Options"));

        // Moves the browser to another page first; otherwise the title would still be "Options"
        // and the F1 check would pass even if the key did nothing.
        main.help->showHelpForKeyword("MainWindow");
        QCOMPARE(shownTitle(), QString("Main Window"));
        QVERIFY(activate(main.options));
        QTest::keyClick(main.options, Qt::Key_F1);
        QCOMPARE(shownTitle(), QString("Options"));
    }

    // Without a context-help button: Shift+F1, in any window, or the Help menu's entry.
    void shiftF1IsWhatsThis()
    {
        MainWindow &main = shownWindow();
        // The form's Help menu has no such entry, so the action is looked up by name and not
        // through ui.
        auto *whatsThis = main.findChild<QAction *>("actionHelpWhatsThis");
        QVERIFY(whatsThis);
        QVERIFY(main.ui->menuHelp->actions().contains(whatsThis));
        QCOMPARE(whatsThis->shortcut(), QKeySequence(Qt::SHIFT + Qt::Key_F1));

        QVERIFY(activate(main.options));
        // The key goes to the dialog, not the main window, so this shows that the shortcut works
        // there too and picks the page by the active window.
        QTest::keyClick(main.options, Qt::Key_F1, Qt::ShiftModifier);
        QVERIFY(!QWhatsThis::inWhatsThisMode());
        QVERIFY(main.help->isVisible());
        QCOMPARE(shownTitle(), QString("Options"));

        QVERIFY(activate(&main));
        QTest::keyClick(&main, Qt::Key_F1, Qt::ShiftModifier);
        QCOMPARE(shownTitle(), QString("Main Window"));
    }

    void helpTopicsShowsAndActivates()
    {
        MainWindow &main = shownWindow();
        QVERIFY(main.ui->actionHelpTopics->isEnabled());
        QVERIFY(!main.help->isVisible());
        main.ui->actionHelpTopics->trigger();
        QVERIFY(main.help->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(main.help.data()));
        QTRY_COMPARE(shownTitle(), QString("Main Window"));
    }

    void closingDeletesTheHelpWindow()
    {
        MainWindow &main = shownWindow();
        main.ui->actionHelpTopics->trigger();
        const QPointer<Help> help = main.help.data();
        QVERIFY(main.close());
        // The guard is dereferenced here, so this must come before the wait below, which runs the
        // event loop and lets the deletion happen.
        QVERIFY(!help->isVisible());
        QTRY_VERIFY(help.isNull());
        QVERIFY(main.help.isNull());
    }

    // Every window, dock and dialog that can ask for help has a topic in the collection.
    void everyIdentifierResolves()
    {
        MainWindow &main = shownWindow();
        const QMetaObject *meta = main.metaObject();
        for (QAction *action : main.ui->menuTools->actions()) {
            // Builds the slot name that automatic connection uses, such as
            // "on_actionToolsProcess_triggered()". An entry for which the window has no such slot
            // is skipped, as triggering it would open nothing to answer.
            const QByteArray slot = "on_" + action->objectName().toLatin1() + "_triggered()";
            if (action->isSeparator() || meta->indexOfSlot(slot.constData()) < 0)
                continue;
            if (action == main.ui->actionToolsOptions) { // modeless
                action->trigger();
                main.options->hide();
                continue;
            }
            // trigger() does not return while a modal dialog is open, so the answerer has to be
            // armed first.
            ModalAnswerer answerer;
            answerer.rejectDialog();
            action->trigger();
            QVERIFY_ANSWERED(answerer);
        }

        // Names found in the window are joined with a fixed list, which covers windows and dialogs
        // that are not among its children at this moment. A name that comes in both ways is merely
        // looked up twice.
        QStringList ids {main.objectName(), main.help->objectName()};
        for (const QDockWidget *dock : main.findChildren<QDockWidget *>())
            ids << dock->objectName();
        for (const QDialog *dialog : main.findChildren<QDialog *>())
            ids << dialog->objectName();
        ids << "MainWindow"
            << "Help"
            << "dockFileBrowser"
            << "dockFileList"
            << "dockModelTree"
            << "dockCardHelper"
            << "dockContentsViewer"
            << "dockSearchResults"
            << "dockToolOutput"
            << "OptionsDialog"
            << "SearchDialog"
            << "BatchSearch"
            << "ModifyDialog"
            << "ConsolidateDialog"
            << "SyntaxDialog"
            << "ProcessDialog"
            << "TemplateDialog"
            << "CrossReferenceDialog"
            << "DebugDialog"
            << "ParseDialog";
        QVERIFY(ids.contains("OptionsDialog") && ids.contains("dockToolOutput"));

        // A separate engine reads the collection directly, so the result does not depend on the
        // help window; setupData() must succeed before identifiers can be looked up.
        QHelpEngineCore engine(collection());
        QVERIFY(engine.setupData());
        for (const QString &id : qAsConst(ids))
            QVERIFY2(!engine.documentsForIdentifier(id).isEmpty(), qPrintable(id));
    }
};

QTEST_MAIN(TestMainWindowHelp)
#include "tst_mainwindowhelp.moc"
