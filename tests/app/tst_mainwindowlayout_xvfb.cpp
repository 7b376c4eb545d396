#include "editor/carddocument.h"
#include "editor/cardhelper.h"
#include "mainwindowfixture.h"

#include <QDockWidget>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QTextTable>
#include <QToolBar>
#include <QtTest>

// The first start's layout on a screen of a desktop's size (the offscreen platform's is smaller
// than any).
class TestMainWindowLayout : public QObject
{
    Q_OBJECT

    MainWindowFixture fixture;

private slots:
    void initTestCase() { MainWindowFixture::nameApplication(); }

    void init() { MainWindowFixture::resetSettings(); }

    void cleanup() { fixture.close(); }

    // The side docks show their whole tool bars, and the card helper the whole picture of a card
    // line with long names.
    void sideDocksFitTheirContents()
    {
        MainWindow &window = fixture.show();
        for (QDockWidget *dock : window.findChildren<QDockWidget *>()) {
            if (window.dockWidgetArea(dock) == Qt::BottomDockWidgetArea)
                continue;
            dock->raise();
            for (const QToolBar *bar : dock->findChildren<QToolBar *>()) {
                QTRY_VERIFY(bar->isVisible());
                const auto *extension = bar->findChild<QWidget *>("qt_toolbar_ext_button");
                QVERIFY2(!extension || !extension->isVisible(), qPrintable(dock->windowTitle()));
            }
        }
        window.findChild<QDockWidget *>("dockCardHelper")->raise();
        window.cardHelper->on_comboCardSelector_activated("PSHELL");
        auto *browser = window.cardHelper->findChild<QTextBrowser *>("cardBrowser");
        QTRY_VERIFY(browser->document()->toPlainText().contains("12I/T**3"));
        QCoreApplication::processEvents();
        QVERIFY(!browser->horizontalScrollBar()->isVisible());
        const auto *page = qobject_cast<const CardDocument *>(browser->document());
        QVERIFY(page && page->imageTable);
        for (int row = 0; row < page->imageTable->rows(); ++row) {
            for (int column = 0; column < 10; ++column) {
                const QTextBlock block = page->imageTable->cellAt(row, column).firstCursorPosition().block();
                QVERIFY2(block.layout()->lineCount() <= 1, qPrintable(block.text()));
            }
        }
    }

    // Each zoom step of the tool bar's box draws the text at a size of its own: the fonts of a real
    // display draw whole pixels, and 9 points drew the columns and lines of 10 (and then 90 % took
    // the size of 80 %). No step is smaller than the one before, and 90 % has narrower columns
    // than 100 %.
    void zoomStepsDrawTheirOwnSizes()
    {
        MainWindow &window = fixture.show();
        Editor *editor = fixture.open("a.bdf", "GRID    1\n")->editor;
        QSpinBox *zoom = window.findChild<QSpinBox *>("spinBoxViewZoom");
        QMap<int, int> widths;
        QPair<int, int> before(0, 0);
        for (int percent = 10; percent <= 500; percent += 10) {
            zoom->setValue(percent);
            QCOMPARE(editor->zoom, percent);
            QCOMPARE(editor->charWidth, QFontMetrics(editor->font()).horizontalAdvance(QLatin1Char('0')));
            const QPair<int, int> drawn(editor->charWidth, editor->lineHeight);
            QVERIFY2(drawn != before && drawn.first >= before.first && drawn.second >= before.second,
                     qPrintable(QString("%1 %: %2 x %3 after %4 x %5")
                                    .arg(percent)
                                    .arg(drawn.first)
                                    .arg(drawn.second)
                                    .arg(before.first)
                                    .arg(before.second)));
            before = drawn;
            widths.insert(percent, drawn.first);
        }
        QVERIFY(widths[90] < widths[100]);
    }
};

QTEST_MAIN(TestMainWindowLayout)
#include "tst_mainwindowlayout_xvfb.moc"
