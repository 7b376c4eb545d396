/*
 * Drives the parse dialog from the main window and checks what a run leaves behind: table windows,
 * report lines, status message and help page. The tests open the dialog through one helper, which
 * sets up an answer, fires the trigger and confirms that the answer was used. The answer works on
 * the dialog's widgets while the dialog is open, and the effects on the window are read after the
 * helper has returned. Settings are reset before every test, and the fixture is closed after it.
 */
#include "app/help.h"
#include "app/helpbrowser.h"
#include "editor/output.h"
#include "modeltree/contentsviewer.h"
#include "parse/checkableheaderview.h"
#include "parse/parsedialog.h"
#include "parse/tablewidget.h"
#include "tests/app/mainwindowfixture.h"
#include "tests/support/modalanswerer.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include <functional>

using DialogAction = std::function<void(QDialog *)>;

// The parse command of the main window: one dialog, wired to "Tool Output", the status bar, help and
// the document area, and reached from the contents dock too.
class TestMainWindowParse : public QObject
{
    Q_OBJECT

    MainWindowFixture fixture;

    // The answer is registered first because the trigger does not return while the dialog is open.
    // The answer must therefore end the dialog, which the tests here do with reject or a click on
    // Ok.
    static void triggerAnswering(const std::function<void()> &trigger, const DialogAction &answer)
    {
        ModalAnswerer answerer;
        answerer.answer("ParseDialog", [answer](QWidget *widget) { answer(qobject_cast<QDialog *>(widget)); });
        trigger();
        QVERIFY_ANSWERED(answerer);
    }

private slots:
    void initTestCase()
    {
        // Qt can pass a QTextCursor through a queued signal after its type has been registered.
        qRegisterMetaType<QTextCursor>();
        MainWindowFixture::nameApplication();
    }

    void init() { MainWindowFixture::resetSettings(); }

    void cleanup() { fixture.close(); }

    // Tools > Parse and the contents dock open the same dialog, built once.
    void buildsItsDialogOnce()
    {
        MainWindow &window = fixture.show();
        QAction *action = fixture.action("actionToolsParse");
        triggerAnswering([action]() { action->trigger(); }, [](QDialog *d) { d->reject(); });
        // A QPointer turns null when its object is destroyed, so a dialog rebuilt at the same
        // address could not pass for the first one.
        QPointer<ParseDialog> first = window.parseDialog;
        QVERIFY(first);
        QCOMPARE(first->windowTitle(), QString("Parse Files"));
        // Emits the contents dock's signal directly, which tests the connection without needing an
        // entry in the dock.
        triggerAnswering([&window]() { emit window.contentsViewer->parseFilesRequested(); },
                         [](QDialog *d) { d->reject(); });
        QCOMPARE(window.parseDialog, first.data());
        // Also rules out a second dialog left behind as a child of the window.
        QCOMPARE(window.findChildren<ParseDialog *>().size(), 1);
    }

    // A run on the example output opens the table in a new window and reports to "Tool Output".
    void parsesTheExampleToANewWindow()
    {
        MainWindow &window = fixture.show();
        QFile example(CORVALE_SOURCE_DIR "/examples/plate.f06");
        QVERIFY(example.open(QIODevice::ReadOnly));
        fixture.open("plate.f06", example.readAll());
        auto *dock = window.findChild<QDockWidget *>("dockToolOutput");
        // Hidden beforehand, so that its being visible later shows that the run brought it up.
        dock->hide();
        triggerAnswering([this]() { fixture.action("actionToolsParse")->trigger(); },
                         [](QDialog *d) {
                             auto *parsers = d->findChild<QComboBox *>("comboParsers");
                             parsers->setCurrentIndex(parsers->findText("Forces"));
                             auto *rows = d->findChild<TableWidget *>("tableParse")->findChild<CheckableHeaderView *>();
                             // Ticks the first two rows through the table's header. The report
                             // below has two tables accordingly.
                             rows->setChecked(true, 0);
                             rows->setChecked(true, 1);
                             d->findChild<ScopeBox *>("scopeBox")->setCurrentScope(ScopeBox::ActiveFile);
                             // The run happens within this click, so the report is complete when
                             // the helper returns.
                             d->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
                         });
        QVERIFY(dock->isVisible());
        const QString report = window.toolOutput->toPlainText();
        // The match stops before the file name, which is left unchecked.
        QVERIFY2(report.contains("Actions: Parse active file to new windows\n Parsing file: "), qPrintable(report));
        // The total is the sum over both tables: 6 + 16 = 22.
        QVERIFY(report.contains("  6 rows parsed to table 'spc_forces'\n  16 rows parsed to table 'bar_forces'\n"
                                "TOTAL rows parsed = 22\n~~~~~~~~~~~~~~~~~~~~"));
        QCOMPARE(window.statusBar()->currentMessage(), QString("Finished parsing"));
        // The table parsed last has the current window, so this is 'bar_forces' and not
        // 'spc_forces'.
        MdiSubWindow *last = window.mdiArea->currentSubWindow();
        QCOMPARE(last->file()->path(), QString("bar_forces"));
        QVERIFY(last->file()->text(true).startsWith("SUBCASE_ID,ELEMENT_ID,BM_A1,"));
    }

    // A page the parser cannot read is one line of "Tool Output" in the colour of warnings.
    void unreadPageIsAWarning()
    {
        MainWindow &window = fixture.show();
        QFile pages(CORVALE_SOURCE_DIR "/tests/parse/data/pages/fixture_a.f06");
        QVERIFY(pages.open(QIODevice::ReadOnly));
        QByteArray text = pages.readAll();
        // A second page with a line between its subcase line and its title that the header does not know.
        text += "0                                                                                                  "
                "          SUBCASE 5\n      NONLINEAR ITERATION 3 OF LOAD STEP 2\n \n"
                "                                             D I S P L A C E M E N T   V E C T O R\n \n"
                "           100      G      0.0            0.0           -1.159455E-02   0.0            0.0            "
                "0.0\n";
        fixture.open("labels.f06", text);
        triggerAnswering(
            [this]() { fixture.action("actionToolsParse")->trigger(); },
            [](QDialog *d) {
                auto *parsers = d->findChild<QComboBox *>("comboParsers");
                parsers->setCurrentIndex(parsers->findText("Displacements"));
                d->findChild<TableWidget *>("tableParse")->findChild<CheckableHeaderView *>()->setChecked(true, 0);
                d->findChild<ScopeBox *>("scopeBox")->setCurrentScope(ScopeBox::ActiveFile);
                d->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
            });
        // The line number counts through the joined text, so it changes if the fixture file gains
        // or loses lines before the added page.
        const QString warning = "   Warning: page at line 15 of 'labels.f06' has the title of table 'displacements' "
                                "but its header was not read";
        const QString report = window.toolOutput->toPlainText();
        // The total stays at the 3 rows read, so the data row of the added page is not counted.
        QVERIFY2(report.contains("  3 rows parsed to table 'displacements'\n" + warning + "\nTOTAL rows parsed = 3"),
                 qPrintable(report));
        for (QTextBlock block = window.toolOutput->document()->begin(); block.isValid(); block = block.next()) {
            if (block.text() != warning)
                continue;
            // The last character stands for the whole line. A range is half open: one with start 0
            // and length 80 covers positions 0 to 79.
            const int last = block.text().size() - 1;
            for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
                if (last >= range.start && last < range.start + range.length)
                    QCOMPARE(range.format.foreground().color(), QColor(0x80, 0x80, 0x00));
            }
            // Without any format range the loop above would compare nothing, and an uncoloured
            // warning would pass.
            QVERIFY(!block.layout()->formats().isEmpty());
        }
    }

    // The key goes to the dialog while it is open, and the dialog is then rejected so that the
    // trigger can return. The help window has to be visible by then, while its page title may
    // arrive later and is waited for.
    void f1ShowsTheDialogsTopic()
    {
        MainWindow &window = fixture.show();
        triggerAnswering([this]() { fixture.action("actionToolsParse")->trigger(); },
                         [](QDialog *d) {
                             QTest::keyClick(d, Qt::Key_F1);
                             d->reject();
                         });
        QVERIFY(window.help->isVisible());
        QTRY_COMPARE(window.help->findChild<HelpBrowser *>()->documentTitle(), QString("Parse Data from Files"));
    }
};

// Supplies main(), which creates the application object and runs the private slots that take no
// arguments.
QTEST_MAIN(TestMainWindowParse)
#include "tst_mainwindowparse.moc"
