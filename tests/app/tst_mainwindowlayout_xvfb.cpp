/*
 * Tests the geometry of the main window: whether docks, zoomed text and dialogs have the room they
 * need. The settings are reset before every test function and data row, and the window that the
 * shared fixture shows is closed after it. The dock and zoom tests read sizes from the live
 * widgets. The dialog test is driven by a table of action and class names, and notes an oversized
 * dialog in a string that it compares at the end, whichever way the dialog was opened.
 */
#include "editor/carddocument.h"
#include "editor/cardhelper.h"
#include "mainwindowfixture.h"
#include "tests/support/modalanswerer.h"

#include <QApplication>
#include <QDialog>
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
            // A dock tabbed behind another one is hidden, and its tool bars with it. Without
            // raising it, the wait for a visible bar would time out.
            dock->raise();
            for (const QToolBar *bar : dock->findChildren<QToolBar *>()) {
                QTRY_VERIFY(bar->isVisible());
                // Qt gives this object name to the button that a tool bar shows when its actions
                // do not all fit. No button, or a hidden one, means that the whole bar is on
                // screen.
                const auto *extension = bar->findChild<QWidget *>("qt_toolbar_ext_button");
                QVERIFY2(!extension || !extension->isVisible(), qPrintable(dock->windowTitle()));
            }
        }
        window.findChild<QDockWidget *>("dockCardHelper")->raise();
        window.cardHelper->on_comboCardSelector_activated("PSHELL");
        auto *browser = window.cardHelper->findChild<QTextBrowser *>("cardBrowser");
        QTRY_VERIFY(browser->document()->toPlainText().contains("12I/T**3"));
        // The scroll bar follows from the page's layout, so queued events are handled before it is
        // read.
        QCoreApplication::processEvents();
        QVERIFY(!browser->horizontalScrollBar()->isVisible());
        const auto *page = qobject_cast<const CardDocument *>(browser->document());
        // The cast gives null for a document of another class, and the table is dereferenced right
        // below.
        QVERIFY(page && page->imageTable);
        for (int row = 0; row < page->imageTable->rows(); ++row) {
            for (int column = 0; column < 10; ++column) {
                const QTextBlock block = page->imageTable->cellAt(row, column).firstCursorPosition().block();
                // Two lines or more mean that a name was wrapped because its column is too narrow.
                // The wrapped text is the failure message.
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
        // Starting from 0 x 0 lets the first step pass with whatever size it draws.
        QPair<int, int> before(0, 0);
        for (int percent = 10; percent <= 500; percent += 10) {
            zoom->setValue(percent);
            QCOMPARE(editor->zoom, percent);
            // The editor's stored width must equal that of the font it now uses, measured here on
            // a zero.
            QCOMPARE(editor->charWidth, QFontMetrics(editor->font()).horizontalAdvance(QLatin1Char('0')));
            const QPair<int, int> drawn(editor->charWidth, editor->lineHeight);
            // One dimension may stand still if the other grows. After 8 x 15, a step of 8 x 16
            // passes, while 8 x 15 fails as a repeat and 7 x 16 fails as narrower.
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
        // The loop would accept equal widths with different heights, so the narrower columns need
        // a check of their own.
        QVERIFY(widths[90] < widths[100]);
    }

    void dialogsFitALaptopScreen_data()
    {
        // The names and types of these columns must agree with the QFETCH lines of the test
        // function.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("dialogClass");
        QTest::addColumn<bool>("modal");
        const QList<QPair<const char *, const char *>> modal = {{"actionToolsBatchSearch", "BatchSearch"},
                                                                {"actionToolsModifyFiles", "ModifyDialog"},
                                                                {"actionToolsConsolidateFiles", "ConsolidateDialog"},
                                                                {"actionToolsProcess", "ProcessDialog"},
                                                                {"actionToolsCheckSyntax", "SyntaxDialog"},
                                                                {"actionToolsCrossreference", "CrossReferenceDialog"},
                                                                {"actionToolsParse", "ParseDialog"},
                                                                {"actionToolsTemplate", "TemplateDialog"},
                                                                {"actionToolsDebug", "DebugDialog"}};
        for (const auto &row : modal)
            QTest::newRow(row.second) << row.first << row.second << true;
        QTest::newRow("SearchDialog") << "actionSearchFind"
                                      << "SearchDialog" << false;
        QTest::newRow("OptionsDialog") << "actionToolsOptions"
                                       << "OptionsDialog" << false;
    }

    // Every dialog fits a laptop's screen of 1366 x 768 pixels with room for a title bar and a
    // panel: the size it opens at and its smallest size.
    void dialogsFitALaptopScreen()
    {
        QFETCH(QString, action);
        QFETCH(QString, dialogClass);
        QFETCH(bool, modal);
        fixture.show();
        fixture.open("model.dat", "BEGIN BULK\nGRID,1\n");
        // The lambda records its finding instead of asserting, because a failing QVERIFY would
        // return from the lambda alone and the test would go on.
        QString problem;
        const auto measure = [&problem](QWidget *dialog) {
            QCoreApplication::processEvents();
            // Takes the larger value in each dimension: a hint of 400 x 300 with a set minimum of
            // 500 x 200 gives 500 x 300.
            const QSize least = dialog->minimumSizeHint().expandedTo(dialog->minimumSize());
            // A limit of 700 leaves 68 of the 768 pixels of height for title bar and panel. The
            // width may take all 1366.
            if (least.height() > 700 || dialog->height() > 700 || least.width() > 1366 || dialog->width() > 1366)
                problem = QStringLiteral("%1 x %2, at least %3 x %4")
                              .arg(dialog->width())
                              .arg(dialog->height())
                              .arg(least.width())
                              .arg(least.height());
        };
        // Triggering a modal dialog's action returns after the dialog has closed, so the answer
        // must be in place before the trigger.
        if (modal) {
            ModalAnswerer answerer;
            answerer.answer(dialogClass, [&measure](QWidget *dialog) {
                measure(dialog);
                qobject_cast<QDialog *>(dialog)->reject();
            });
            fixture.action(action)->trigger();
            QVERIFY_ANSWERED(answerer);
        } else {
            fixture.action(action)->trigger();
            // Finds the dialog by its exact class name among the visible top-level widgets. Null
            // means that it is not shown yet, and the wait below asks again.
            const auto shownDialog = [&dialogClass]() -> QWidget * {
                for (QWidget *top : QApplication::topLevelWidgets()) {
                    if (top->isVisible() && top->metaObject()->className() == dialogClass)
                        return top;
                }
                return nullptr;
            };
            QTRY_VERIFY(shownDialog());
            QWidget *shown = shownDialog();
            measure(shown);
            shown->close();
        }
        // An empty string means that the dialog fitted. Otherwise the measured sizes appear in the
        // failure output.
        QCOMPARE(problem, QString());
    }
};

// The class with Q_OBJECT is declared in a source file, so its generated moc code has to be
// included here.
QTEST_MAIN(TestMainWindowLayout)
#include "tst_mainwindowlayout_xvfb.moc"
