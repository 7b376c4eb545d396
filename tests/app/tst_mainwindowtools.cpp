#include "app/help.h"
#include "app/helpbrowser.h"
#include "checks/syntaxdialog.h"
#include "core/dfilefactory.h"
#include "editor/output.h"
#include "search/toolprogressdialog.h"
#include "tests/app/mainwindowfixture.h"
#include "tests/support/modalanswerer.h"
#include "ui_mainwindow.h"

#include <QDialogButtonBox>
#include <QDockWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include <functional>

using DialogAction = std::function<void(QDialog *)>;

// The tool commands of the main window: each dialog built once, wired to "Tool Output", the status
// bar and help, and opened on the model scope when the model tree asked for it.
class TestMainWindowTools : public QObject
{
    Q_OBJECT

    MainWindowFixture fixture;

    // Triggers the action; the dialog of that class, once shown, gets the action (which must close it).
    static void triggerAnswering(QAction *action, const QString &dialogClass, const DialogAction &answer)
    {
        ModalAnswerer answerer;
        answerer.answer(dialogClass, [answer](QWidget *widget) { answer(qobject_cast<QDialog *>(widget)); });
        action->trigger();
        QVERIFY_ANSWERED(answerer);
    }

    static void clickOk(QDialog *dialog)
    {
        dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    }

    static ScopeBox *scopeBoxOf(QDialog *dialog) { return dialog->findChild<ScopeBox *>("scopeBox"); }

    // The foreground colour that the output's rules give the first line beginning with the text.
    static QColor lineColour(const Output *output, const QString &start)
    {
        for (QTextBlock block = output->document()->begin(); block.isValid(); block = block.next()) {
            if (!block.text().startsWith(start))
                continue;
            const int position = block.text().size() - 1;
            for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
                if (position >= range.start && position < range.start + range.length)
                    return range.format.foreground().color();
            }
            return QColor();
        }
        return QColor(1, 2, 3); // no such line
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QTextCursor>();
        MainWindowFixture::nameApplication();
    }

    void init() { MainWindowFixture::resetSettings(); }

    void cleanup() { fixture.close(); }

    void checkSyntaxBuildsItsDialogOnce()
    {
        MainWindow &window = fixture.show();
        QVERIFY(!window.syntaxDialog);
        triggerAnswering(fixture.action("actionToolsCheckSyntax"), "SyntaxDialog", [](QDialog *d) { d->reject(); });
        QPointer<SyntaxDialog> first = window.syntaxDialog;
        QVERIFY(first);
        QCOMPARE(first->parent(), &window);
        triggerAnswering(fixture.action("actionToolsCheckSyntax"), "SyntaxDialog", [](QDialog *d) { d->reject(); });
        QCOMPARE(window.syntaxDialog, first.data());
        QCOMPARE(window.findChildren<SyntaxDialog *>().size(), 1);
    }

    // A model-tree request opens on the model scope; the next menu use leaves the scope alone.
    void modelTreeRequestChoosesTheModelScope()
    {
        MainWindow &window = fixture.show();
        const QString model = fixture.folder.write("model.dat", "BEGIN BULK\nGRID,1\n");
        fixture.open("other.dat", "BEGIN BULK\n");
        QAction *action = fixture.action("actionToolsCheckSyntax");
        triggerAnswering(action, "SyntaxDialog", [](QDialog *d) {
            scopeBoxOf(d)->setCurrentScope(ScopeBox::ActiveFile);
            d->reject();
        });
        window.syntaxDialog->setModelFile(DFileFactory::getFile(model));

        ScopeBox::Scope shown = ScopeBox::None;
        {
            ModalAnswerer answerer;
            answerer.answer("SyntaxDialog", [&shown](QWidget *d) {
                shown = scopeBoxOf(qobject_cast<QDialog *>(d))->currentScope();
                scopeBoxOf(qobject_cast<QDialog *>(d))->setCurrentScope(ScopeBox::ActiveFile);
                qobject_cast<QDialog *>(d)->reject();
            });
            window.runToolOnModel(&MainWindow::on_actionToolsCheckSyntax_triggered);
            QVERIFY_ANSWERED(answerer);
        }
        QCOMPARE(shown, ScopeBox::ModelFiles);
        QVERIFY(!window.modelScopeRequested);

        triggerAnswering(action, "SyntaxDialog", [&shown](QDialog *d) {
            shown = scopeBoxOf(d)->currentScope();
            d->reject();
        });
        QCOMPARE(shown, ScopeBox::ActiveFile);
    }

    // The report reaches "Tool Output", which comes forward; the status bar gets the final message.
    void reportShowsToolOutput()
    {
        MainWindow &window = fixture.show();
        fixture.open("deck.dat", "BEGIN BULK\nGRID,1\n");
        auto *dock = window.findChild<QDockWidget *>("dockToolOutput");
        dock->hide();
        triggerAnswering(fixture.action("actionToolsCheckSyntax"), "SyntaxDialog", [](QDialog *d) {
            scopeBoxOf(d)->setCurrentScope(ScopeBox::ActiveFile);
            clickOk(d);
        });
        QVERIFY(dock->isVisible());
        const QString text = window.toolOutput->toPlainText();
        QVERIFY2(text.contains("Actions: Check card syntax in active file\n Checking file: "), qPrintable(text));
        QVERIFY(text.contains("TOTAL cards checked = 1 (0 errors, 0 warnings)"));
        QCOMPARE(window.statusBar()->currentMessage(), QString("Finished checking card syntax"));
    }

    void f1ShowsTheDialogsTopic()
    {
        MainWindow &window = fixture.show();
        triggerAnswering(fixture.action("actionToolsCheckSyntax"), "SyntaxDialog", [](QDialog *d) {
            QTest::keyClick(d, Qt::Key_F1);
            d->reject();
        });
        QVERIFY(window.help->isVisible());
        QTRY_COMPARE(window.help->findChild<HelpBrowser *>()->documentTitle(), QString("Check Syntax"));
    }

    void syntaxLinesAreColoured_data()
    {
        const QPalette palette = QApplication::palette();
        QTest::addColumn<QString>("start");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("header") << "Actions: Check card syntax" << palette.color(QPalette::Link);
        QTest::newRow("error") << "   ERROR: " << QColor(0xff, 0, 0);
        QTest::newRow("warning") << "   Warning: " << QColor(0x80, 0x80, 0);
        QTest::newRow("skipped") << "  Skipped: " << palette.color(QPalette::Disabled, QPalette::Text);
        QTest::newRow("cancel") << "  *** CANCELED BY USER ***" << QColor(255, 140, 0);
        QTest::newRow("total") << "TOTAL cards checked" << QColor();
    }

    void syntaxLinesAreColoured()
    {
        QFETCH(QString, start);
        QFETCH(QColor, colour);
        MainWindow &window = fixture.show();
        fixture.open("bad.dat", "BEGIN BULK\nGRID,x\nXYZABC,1\n");
        MdiSubWindow *clean = fixture.open("clean.dat", "BEGIN BULK\nGRID,1\n");
        triggerAnswering(fixture.action("actionToolsCheckSyntax"), "SyntaxDialog", [clean](QDialog *d) {
            connect(qobject_cast<ToolDialog *>(d), &ToolDialog::outputFile, d,
                    [d, clean](const QString &path, const QString &) {
                        if (path == clean->file()->path())
                            d->findChild<ToolProgressDialog *>()->cancel();
                    });
            scopeBoxOf(d)->setCurrentScope(ScopeBox::AllFiles);
            clickOk(d);
        });
        QCOMPARE(lineColour(window.toolOutput, start), colour);
    }
};

QTEST_MAIN(TestMainWindowTools)
#include "tst_mainwindowtools.moc"
