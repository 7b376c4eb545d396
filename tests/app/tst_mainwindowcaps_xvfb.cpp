#include "app/clicklabel.h"
#include "app/mainwindow.h"

#include <QApplication>
#include <QMenuBar>
#include <QtTest>

#include <X11/XKBlib.h>

// The CAP indicator follows the keyboard's Caps Lock on the test's own X server.
class TestMainWindowCaps : public QObject
{
    Q_OBJECT

private:
    Display *display = nullptr;

    void lock(bool on)
    {
        QVERIFY(XkbLockModifiers(display, XkbUseCoreKbd, LockMask, on ? LockMask : 0));
        XSync(display, False);
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), "xcb");
        display = XOpenDisplay(nullptr);
        QVERIFY(display);
    }

    void cleanupTestCase()
    {
        if (display) {
            lock(false);
            XCloseDisplay(display);
        }
    }

    void keyReleaseRefreshes()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        lock(true);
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
        emit qApp->focusChanged(window.menuBar(), window.centralWidget());
        QVERIFY(!window.capsLabel->isActive());
        emit qApp->focusChanged(nullptr, window.centralWidget());
        QVERIFY(window.capsLabel->isActive());
        lock(false);
    }
};

QTEST_MAIN(TestMainWindowCaps)
#include "tst_mainwindowcaps_xvfb.moc"
