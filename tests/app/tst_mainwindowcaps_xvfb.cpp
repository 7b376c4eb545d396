/*
 * Switches Caps Lock on the X server and checks that the main window's label follows. The window
 * has to be prompted to read the state, so each test first sets the lock and then sends the
 * prompt: a key release or a focus change.
 */
#include "app/clicklabel.h"
#include "app/mainwindow.h"
#include "tests/app/capslockswitch.h"

#include <QApplication>
#include <QMenuBar>
#include <QtTest>

// The CAP indicator follows the keyboard's Caps Lock on the test's own X server.
class TestMainWindowCaps : public QObject
{
    Q_OBJECT

private:
    // Shared by both tests, which therefore turn the lock off again in their last steps.
    QScopedPointer<CapsLockSwitch> capsLock;

    void lock(bool on) { QVERIFY(capsLock->lock(on)); }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), "xcb");
        capsLock.reset(new CapsLockSwitch);
        QVERIFY(capsLock->isOpen());
    }

    void cleanupTestCase() { capsLock.reset(); }

    void keyReleaseRefreshes()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        lock(true);
        // The synthetic event does not change the server's lock; it only makes the window read it
        // again.
        QTest::keyRelease(&window, Qt::Key_CapsLock);
        QVERIFY(window.capsLabel->isActive());
        QCOMPARE(window.capsLabel->styleSheet(), ClickLabel::styleSheetFor(true));
        lock(false);
        QTest::keyRelease(&window, Qt::Key_CapsLock);
        QVERIFY(!window.capsLabel->isActive());
        QCOMPARE(window.capsLabel->styleSheet(), ClickLabel::styleSheetFor(false));
    }

    // Coming back from another program (focus from no widget to one) reads the state again.
    void focusFromNowhereRefreshes()
    {
        MainWindow window;
        lock(true);
        // Focus moving between two widgets must not refresh, so the label stays inactive although
        // the lock is already on.
        emit qApp->focusChanged(window.menuBar(), window.centralWidget());
        QVERIFY(!window.capsLabel->isActive());
        emit qApp->focusChanged(nullptr, window.centralWidget());
        QVERIFY(window.capsLabel->isActive());
        lock(false);
    }
};

QTEST_MAIN(TestMainWindowCaps)
#include "tst_mainwindowcaps_xvfb.moc"
