#include "mainwindowfixture.h"

#include <QApplication>
#include <QScreen>
#include <QToolBar>
#include <QtTest>

// The first start on the common laptop screen of 1366 x 768 pixels.
class TestFirstWindowLaptop : public QObject
{
    Q_OBJECT

    MainWindowFixture fixture;

private slots:
    void initTestCase()
    {
        MainWindowFixture::nameApplication();
        QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1366, 768));
    }

    void init() { MainWindowFixture::resetSettings(); }

    void cleanup() { fixture.close(); }

    // The first window shows every item of its tool bars, none behind an extension button, and
    // stays on the screen.
    void toolBarsShowEveryItem()
    {
        MainWindow &window = fixture.show();
        QCoreApplication::processEvents();
        const QRect free = window.screen()->availableGeometry();
        QVERIFY2(free.contains(window.frameGeometry()) || free.contains(window.geometry()),
                 qPrintable(QString("%1x%2").arg(window.width()).arg(window.height())));
        for (const QToolBar *bar : window.findChildren<QToolBar *>()) {
            if (bar->parentWidget() != &window || !bar->isVisible())
                continue;
            const auto *extension = bar->findChild<QWidget *>("qt_toolbar_ext_button");
            QVERIFY2(!extension || !extension->isVisible(), qPrintable(bar->objectName()));
        }
    }
};

QTEST_MAIN(TestFirstWindowLaptop)
#include "tst_firstwindow_laptop_xvfb.moc"
