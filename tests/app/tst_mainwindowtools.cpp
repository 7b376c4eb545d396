/*
 * Drives the main window's Tools commands from a Qt test and checks what each one builds, opens
 * and reports. A table of launch rows states the expected wiring for each command, and the
 * table-driven tests walk it by index. The other tests follow single commands through real runs,
 * F1 help, line colours and requests from the model tree. The dialogs have to be answered while
 * the triggering call is still running, so a test registers its answer first, then triggers the
 * action, and only afterwards looks at the window. One fixture serves all tests: settings are
 * reset before each test and the fixture is closed after it.
 */
#include "app/help.h"
#include "app/helpbrowser.h"
#include "app/optionsdialog.h"
#include "checks/checkabletreewidget.h"
#include "checks/crossreferencedialog.h"
#include "checks/debugdialog.h"
#include "checks/syntaxdialog.h"
#include "core/file/dfilefactory.h"
#include "editor/output.h"
#include "filetools/consolidatedialog.h"
#include "filetools/modifydialog.h"
#include "filetools/processdialog.h"
#include "filetools/templatedialog.h"
#include "modeltree/contentsviewer.h"
#include "modeltree/modeltree.h"
#include "parse/parsedialog.h"
#include "search/batchsearch.h"
#include "search/toolprogressdialog.h"
#include "tests/app/mainwindowfixture.h"
#include "tests/support/modalanswerer.h"
#include "ui_mainwindow.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QtTest>

#include <functional>
#include <iterator>

using DialogAction = std::function<void(QDialog *)>;

namespace {

// The values are single bits so that a row can combine them and launchTable() can test each with
// &. For example, Text | File | FilePosition is 7, and 7 & Cursor is 0, so such a dialog must not
// pass on cursor lines. The enum is unscoped because the combined value has to convert to the int
// in LaunchRow.
enum OutputSignal { Text = 0x1, File = 0x2, FilePosition = 0x4, Cursor = 0x8 };

// One Tools command with what its dialog is wired to.
struct LaunchRow
{
    const char *action;
    // Serves as the expected meta-object class name, the expected object name, the name the
    // answerer waits for and the name of the test data row, so all four have to agree.
    const char *dialogClass;
    // Reads the window's pointer afresh at each call, so the same row gives null before the first
    // launch and the dialog after it. It is a plain function pointer, so the lambdas in the table
    // cannot capture anything.
    ToolDialog *(*member)(const MainWindow &);
    int outputs; // OutputSignal bits
    // True when the report's status messages have to reach the main window's status bar, both with
    // and without a timeout argument.
    bool postStatus;
    // True when displayOutputRequested has to bring back a closed "Tool Output" dock.
    bool showsOutput;
    // True when the dialog takes over the model tree's current file, both when it is built and
    // when modelFileChanged is emitted later.
    bool modelFile;
    // True when the command uses up modelScopeRequested. With false the flag must still be set
    // after the dialog has closed.
    bool modelScope;
    // Document title of the help page that has to appear when the dialog asks for help with its
    // own object name.
    const char *helpTitle;
};

// A row added here is picked up by launchTable() and layoutsKeepTheirRows() alike, since both take
// their data from the size of this array. The lambdas convert to ToolDialog *, which needs the
// full definition of each dialog class and hence its header.
const LaunchRow launchRows[] = {
    {"actionToolsBatchSearch", "BatchSearch", [](const MainWindow &w) -> ToolDialog * { return w.batchSearch; }, 0,
     false, false, true, false, "Batch Search"},
    {"actionToolsModifyFiles", "ModifyDialog", [](const MainWindow &w) -> ToolDialog * { return w.modifyDialog; },
     Text | File, false, true, true, false, "Modify Files"},
    {"actionToolsConsolidateFiles", "ConsolidateDialog",
     [](const MainWindow &w) -> ToolDialog * { return w.consolidateDialog; }, Text | File, false, true, true, true,
     "Consolidate Files"},
    {"actionToolsCheckSyntax", "SyntaxDialog", [](const MainWindow &w) -> ToolDialog * { return w.syntaxDialog; },
     Text | File | FilePosition | Cursor, true, true, true, true, "Check Syntax"},
    {"actionToolsTemplate", "TemplateDialog", [](const MainWindow &w) -> ToolDialog * { return w.templateDialog; },
     Text | File, false, true, false, false, "Files from a Template"},
    {"actionToolsProcess", "ProcessDialog", [](const MainWindow &w) -> ToolDialog * { return w.processDialog; },
     Text | File, true, true, true, true, "Process Files"},
    {"actionToolsCrossreference", "CrossReferenceDialog",
     [](const MainWindow &w) -> ToolDialog * { return w.crossReferenceDialog; }, Text | File | FilePosition, true, true,
     true, false, "Cross-reference Model"},
    {"actionToolsParse", "ParseDialog", [](const MainWindow &w) -> ToolDialog * { return w.parseDialog; },
     Text | File | FilePosition | Cursor, true, true, true, false, "Parse Data from Files"},
    {"actionToolsDebug", "DebugDialog", [](const MainWindow &w) -> ToolDialog * { return w.debugDialog; },
     Text | File | FilePosition, false, true, true, true, "Debug Model Files"},
};

// The dialog's stored model file, which the frame keeps to itself.
struct ModelFilePeek : ToolDialog
{
    // A derived class may name a protected member through itself, and the resulting member pointer
    // has the type of the base class, so it can be applied to a dialog that is no ModelFilePeek.
    // No object of this struct is needed. The result is a copy of the shared pointer.
    static QSharedPointer<DFile> of(const ToolDialog *dialog) { return dialog->*(&ModelFilePeek::modelFile); }
};

} // namespace

// The tool commands of the main window: each dialog built once, wired to "Tool Output", the status
// bar and help, and opened on the model scope when the model tree asked for it.
class TestMainWindowTools : public QObject
{
    Q_OBJECT

    MainWindowFixture fixture;

    // Triggers the action; the dialog of that class, once shown, gets the action (which must close it).
    static void triggerAnswering(QAction *action, const QString &dialogClass, const DialogAction &answer)
    {
        // The answer is registered before the trigger because the check after it expects the
        // dialog to have been answered by the time trigger() returns.
        ModalAnswerer answerer;
        answerer.answer(dialogClass, [answer](QWidget *widget) { answer(qobject_cast<QDialog *>(widget)); });
        action->trigger();
        QVERIFY_ANSWERED(answerer);
    }

    // Goes through the button, so the dialog's own handling of Ok runs. The dialog must have a
    // "buttonBox" with an Ok button, since neither lookup is checked for null. The signature fits
    // DialogAction, so the function can be passed as an answer itself.
    static void clickOk(QDialog *dialog)
    {
        dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    }

    // Gives null for a dialog without a "scopeBox" child. The callers use the result unchecked, so
    // call it only for dialogs that have one.
    static ScopeBox *scopeBoxOf(QDialog *dialog) { return dialog->findChild<ScopeBox *>("scopeBox"); }

    // The foreground colour that the output's rules give the first line beginning with the text.
    static QColor lineColour(const Output *output, const QString &start)
    {
        for (QTextBlock block = output->document()->begin(); block.isValid(); block = block.next()) {
            if (!block.text().startsWith(start))
                continue;
            // The colour is sampled at the last character, so a rule that colours only the start
            // of a line does not count. In a line of 20 characters the position is 19, which a
            // range with start 0 and length 20 still covers and one with length 19 does not.
            const int position = block.text().size() - 1;
            // These are the layout's additional formats, where a QSyntaxHighlighter puts its
            // colours. The character formats stored in the document would not show them.
            for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
                if (position >= range.start && position < range.start + range.length)
                    return range.format.foreground().color();
            }
            // The line exists but no range covers its end. The invalid colour returned equals the
            // QColor() that the "total" row expects for an uncoloured line.
            return QColor();
        }
        // A valid colour that no data row expects. Returning QColor() here would let a missing
        // line pass as an uncoloured one.
        return QColor(1, 2, 3); // no such line
    }

private slots:
    void initTestCase()
    {
        // Registration lets a QTextCursor travel as an argument of a queued signal, which needs
        // the type to be known by name at run time.
        qRegisterMetaType<QTextCursor>();
        MainWindowFixture::nameApplication();
    }

    // Qt Test calls this before each test function and each of its data rows, so a value such as
    // crossref/buffer, written by one row, is reset before the next.
    void init() { MainWindowFixture::resetSettings(); }

    // Qt Test calls this after a failed test too. The tests that expect a dialog pointer to be
    // null at first depend on starting with a new window.
    void cleanup() { fixture.close(); }

    void launchTable_data()
    {
        // The column carries an index rather than the row itself, because a LaunchRow is not a
        // type that QTest can store without further declarations.
        QTest::addColumn<int>("row");
        // std::size is unsigned, and the cast keeps the comparison and the int column in the same
        // type.
        for (int i = 0; i < int(std::size(launchRows)); ++i)
            QTest::newRow(launchRows[i].dialogClass) << i;
    }

    // Each Tools command builds its dialog once and wires exactly what its row names.
    void launchTable()
    {
        QFETCH(int, row);
        const LaunchRow &r = launchRows[row];
        MainWindow &window = fixture.show();
        fixture.open("model.dat", "BEGIN BULK\nGRID,1\n");
        const QSharedPointer<DFile> model = window.modelTree->currentModelFile();
        QVERIFY(model);
        QAction *action = fixture.action(r.action);
        // Dialogs are built on first use, so the pointer has to be null until the action is
        // triggered.
        QVERIFY(!r.member(window));
        triggerAnswering(action, r.dialogClass, [](QDialog *d) { d->reject(); });
        // A QPointer turns null if the dialog is deleted, so the later comparisons would fail
        // instead of matching a dangling address.
        QPointer<ToolDialog> dialog = r.member(window);
        QVERIFY(dialog);
        QCOMPARE(dialog->metaObject()->className(), r.dialogClass);
        QCOMPARE(dialog->objectName(), QString(r.dialogClass));
        QCOMPARE(dialog->parent(), &window);
        // Comparing the equality with the flag checks both directions: a dialog with modelFile
        // false must not have been given the model.
        QCOMPARE(ModelFilePeek::of(dialog) == model, r.modelFile);

        // Only the four dialogs with a model scope take the model tree's request flag.
        window.modelScopeRequested = true;
        triggerAnswering(action, r.dialogClass, [](QDialog *d) { d->reject(); });
        QCOMPARE(r.member(window), dialog.data());
        // The pointer comparison alone would miss a second dialog that was built and left as a
        // child of the window.
        QCOMPARE(window.findChildren<ToolDialog *>(r.dialogClass).size(), 1);
        // For SyntaxDialog modelScope is true and the flag must be cleared. For ModifyDialog it is
        // false and the flag must still stand, which is why it is then cleared by hand.
        QCOMPARE(window.modelScopeRequested, !r.modelScope);
        window.modelScopeRequested = false;

        const QSharedPointer<DFile> other = DFileFactory::getFile(fixture.folder.write("other.dat", "BEGIN BULK\n"));
        // Emitting the signal directly tests the connection to the dialog without changing what
        // the model tree itself holds.
        emit window.modelTree->modelFileChanged(other);
        QCOMPARE(ModelFilePeek::of(dialog) == other, r.modelFile);

        auto *dock = window.findChild<QDockWidget *>("dockToolOutput");
        // With the dock closed first, it can be visible afterwards only because the request showed
        // it.
        dock->close();
        emit dialog->displayOutputRequested();
        QCOMPARE(dock->isVisible(), r.showsOutput);

        // The report is called directly, without running the tool. Each kind of line has its own
        // wording, so the text in the output tells which signals are connected. BatchSearch has no
        // output bits, so none of the four may appear.
        window.toolOutput->clear();
        const QString path = model->path();
        dialog->toolReport()->text("text line");
        dialog->toolReport()->file(path, "file line");
        dialog->toolReport()->filePosition(path, "position line", 0, 4);
        QTextCursor cursor(model->document());
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        dialog->toolReport()->cursor(path, cursor, "cursor line %1");
        const QString text = window.toolOutput->toPlainText();
        QCOMPARE(text.contains("text line"), bool(r.outputs & Text));
        QCOMPARE(text.contains("file line"), bool(r.outputs & File));
        QCOMPARE(text.contains("position line"), bool(r.outputs & FilePosition));
        QCOMPARE(text.contains("cursor line 1"), bool(r.outputs & Cursor));

        // Clearing the bar keeps an earlier message from counting. The two forms of status() are
        // checked separately, with different texts, so the first cannot stand in for the second.
        window.statusBar()->clearMessage();
        dialog->toolReport()->status("status with timeout", 0);
        QCOMPARE(window.statusBar()->currentMessage() == "status with timeout", r.postStatus);
        dialog->toolReport()->status("status");
        QCOMPARE(window.statusBar()->currentMessage() == "status", r.postStatus);

        emit dialog->helpRequested(dialog->objectName());
        QVERIFY(window.help->isVisible());
        // The title is polled rather than read once, since the page may not be loaded as soon as
        // the help window is visible.
        QTRY_COMPARE(window.help->findChild<HelpBrowser *>()->documentTitle(), QString(r.helpTitle));
    }

    void requests_data()
    {
        // The number is an index into the array of signals in requests(), so the rows here and the
        // entries there have to keep the same order.
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("dialogClass");
        QTest::newRow("consolidate") << 0 << "actionToolsConsolidateFiles"
                                     << "ConsolidateDialog";
        QTest::newRow("check syntax") << 1 << "actionToolsCheckSyntax"
                                      << "SyntaxDialog";
        QTest::newRow("debug") << 2 << "actionToolsDebug"
                               << "DebugDialog";
        QTest::newRow("process") << 3 << "actionToolsProcess"
                                 << "ProcessDialog";
    }

    // A model-tree request opens its dialog on the model scope, also on first use; from the menu
    // next, the dialog's own choice holds.
    void requests()
    {
        QFETCH(int, request);
        QFETCH(QString, action);
        QFETCH(QString, dialogClass);
        using Request = void (ModelTree::*)();
        const Request requests[] = {&ModelTree::consolidateModelRequested, &ModelTree::checkSyntaxRequested,
                                    &ModelTree::debugModelRequested, &ModelTree::processModelRequested};
        MainWindow &window = fixture.show();
        fixture.open("model.dat", "BEGIN BULK\nGRID,1\n");
        QVERIFY(window.modelTree->currentModelFile());
        // None differs from both scopes expected below, so a callback that never ran cannot pass.
        ScopeBox::Scope shown = ScopeBox::None;
        {
            ModalAnswerer answerer;
            answerer.answer(dialogClass, [&shown](QWidget *w) {
                auto *d = qobject_cast<QDialog *>(w);
                // The scope is read before it is changed. AllFiles is then left behind as the
                // dialog's own choice, which has to survive the reject and show up at the menu
                // launch below.
                shown = scopeBoxOf(d)->currentScope();
                scopeBoxOf(d)->setCurrentScope(ScopeBox::AllFiles);
                d->reject();
            });
            // The inner parentheses are needed because a call binds tighter than ->*. The index
            // picks the signal first, then the member pointer is applied to the model tree.
            emit(window.modelTree->*requests[request])();
            QVERIFY_ANSWERED(answerer);
        }
        QCOMPARE(shown, ScopeBox::ModelFiles);
        // The flag must be used up by this opening, or the menu launch that follows would be
        // forced onto the model scope as well.
        QVERIFY(!window.modelScopeRequested);
        triggerAnswering(fixture.action(action), dialogClass, [&shown](QDialog *d) {
            shown = scopeBoxOf(d)->currentScope();
            d->reject();
        });
        QCOMPARE(shown, ScopeBox::AllFiles);
    }

    // The requests without a scope step reach their commands straight.
    void directRequests()
    {
        MainWindow &window = fixture.show();
        fixture.open("model.dat", "BEGIN BULK\nGRID,1\n");
        {
            ModalAnswerer answerer;
            answerer.answer("CrossReferenceDialog", [](QWidget *d) { qobject_cast<QDialog *>(d)->reject(); });
            emit window.modelTree->crossReferenceModelRequested();
            QVERIFY_ANSWERED(answerer);
        }
        QVERIFY(window.crossReferenceDialog);
        {
            ModalAnswerer answerer;
            answerer.answer("ParseDialog", [](QWidget *d) { qobject_cast<QDialog *>(d)->reject(); });
            // This request comes from the contents viewer, not from the model tree, and has its
            // own connection to the Parse command.
            emit window.contentsViewer->parseFilesRequested();
            QVERIFY_ANSWERED(answerer);
        }
        QVERIFY(window.parseDialog);
    }

    // Sharing the data keeps the index valid for launchRows and covers each Tools command in the
    // table.
    void layoutsKeepTheirRows_data() { launchTable_data(); }

    // Every control of a tool dialog gets the height it needs, also once the folder scope shows its
    // rows; a description is not stretched (an empty band above its text), also at a later opening.
    void layoutsKeepTheirRows()
    {
        QFETCH(int, row);
        const LaunchRow &r = launchRows[row];
        fixture.show();
        fixture.open("model.dat", "BEGIN BULK\nGRID,1\n");
        // The second pass reopens the dialog that the first one built, after its folder rows were
        // shown and hidden, so sizes left over from the first opening would be noticed.
        for (int opening = 0; opening < 2; ++opening) {
            // Findings are collected instead of checked inside the callback, so the dialog is
            // still closed normally. The final comparison with an empty string prints all of them
            // when it fails.
            QStringList squashed;
            triggerAnswering(fixture.action(r.action), r.dialogClass, [&squashed](QDialog *dialog) {
                const auto check = [dialog, &squashed](const QString &when) {
                    // Layout changes are applied through posted events, so heights are measured
                    // only after these have been handled.
                    QCoreApplication::processEvents();
                    for (QWidget *widget : dialog->findChildren<QWidget *>()) {
                        // Hidden widgets have no meaningful height, and a widget whose parent has
                        // no layout is placed by other means, so neither is measured.
                        if (!widget->isVisible() || !widget->parentWidget()->layout())
                            continue;
                        const auto *label = qobject_cast<QLabel *>(widget);
                        // The height of a word-wrapped label depends on its width, so its need is
                        // taken from heightForWidth() at the current width and not from the
                        // minimum size hint.
                        const bool wrapped = label && label->wordWrap() && !label->text().isEmpty();
                        const int needed
                            = wrapped ? label->heightForWidth(label->width()) : widget->minimumSizeHint().height();
                        // Too low is an error for each widget measured, too high only for wrapped
                        // labels, with 4 pixels of tolerance. If a label needs 30, then 29 is
                        // squashed, 30 to 34 pass and 35 counts as stretched.
                        if (widget->height() < needed || (wrapped && widget->height() > needed + 4))
                            squashed << QStringLiteral("%1 %2: %3 for %4")
                                            .arg(when, widget->objectName())
                                            .arg(widget->height())
                                            .arg(needed);
                    }
                };
                check("opened");
                // Dialogs without a folder choice, or with it disabled, are checked only as
                // opened.
                if (auto *folder = dialog->findChild<QAbstractButton *>("rbFolderFiles");
                    folder && folder->isEnabled()) {
                    folder->click();
                    check("folder");
                    // Going back to all files makes the next opening start from that scope and
                    // change to the folder scope anew.
                    dialog->findChild<QAbstractButton *>("rbAllFiles")->click();
                }
                dialog->reject();
            });
            QCOMPARE(squashed.join(" | "), QString());
        }
    }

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
        // Counts the children as well, since an extra dialog would not show in the pointer
        // comparison.
        QCOMPARE(window.findChildren<SyntaxDialog *>().size(), 1);
    }

    // A model-tree request opens on the model scope; the next menu use leaves the scope alone.
    void modelTreeRequestChoosesTheModelScope()
    {
        MainWindow &window = fixture.show();
        // The model file is only written, while other.dat is the one opened. Model scope and
        // active file therefore mean different files here.
        const QString model = fixture.folder.write("model.dat", "BEGIN BULK\nGRID,1\n");
        fixture.open("other.dat", "BEGIN BULK\n");
        QAction *action = fixture.action("actionToolsCheckSyntax");
        // The first launch builds the dialog, which setModelFile() below needs, and leaves it on a
        // scope other than the model's.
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
                // Puts the scope back to the active file after reading it, so that the menu launch
                // below can show whether the dialog's own choice is kept.
                scopeBoxOf(qobject_cast<QDialog *>(d))->setCurrentScope(ScopeBox::ActiveFile);
                qobject_cast<QDialog *>(d)->reject();
            });
            // Takes the command's slot as a member pointer. The request is passed through
            // modelScopeRequested, which has to be cleared again once the dialog has opened.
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
        // The answer presses Ok and does not reject: the run has to finish and the dialog has to
        // close by itself before the trigger returns.
        triggerAnswering(fixture.action("actionToolsCheckSyntax"), "SyntaxDialog", [](QDialog *d) {
            scopeBoxOf(d)->setCurrentScope(ScopeBox::ActiveFile);
            clickOk(d);
        });
        QVERIFY(dock->isVisible());
        const QString text = window.toolOutput->toPlainText();
        QVERIFY2(text.contains("Actions: Check card syntax in active file\n Checking file: "), qPrintable(text));
        // The deck has two lines but the expected total is 1, since BEGIN BULK is not counted as a
        // card.
        QVERIFY(text.contains("TOTAL cards checked = 1 (0 errors, 0 warnings)"));
        QCOMPARE(window.statusBar()->currentMessage(), QString("Finished checking card syntax"));
    }

    void f1ShowsTheDialogsTopic_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("dialogClass");
        QTest::addColumn<QString>("title");
        QTest::newRow("check syntax") << "actionToolsCheckSyntax"
                                      << "SyntaxDialog"
                                      << "Check Syntax";
        QTest::newRow("process") << "actionToolsProcess"
                                 << "ProcessDialog"
                                 << "Process Files";
    }

    void f1ShowsTheDialogsTopic()
    {
        QFETCH(QString, action);
        QFETCH(QString, dialogClass);
        QFETCH(QString, title);
        MainWindow &window = fixture.show();
        triggerAnswering(fixture.action(action), dialogClass, [](QDialog *d) {
            // The key goes to the dialog while it is open. The help window has to stay visible
            // after the dialog is rejected.
            QTest::keyClick(d, Qt::Key_F1);
            d->reject();
        });
        QVERIFY(window.help->isVisible());
        QTRY_COMPARE(window.help->findChild<HelpBrowser *>()->documentTitle(), title);
    }

    // Modify Files: built once, its report in "Tool Output", F1 on its own topic.
    void modifyFilesIsWired()
    {
        MainWindow &window = fixture.show();
        // The two spaces after GRID,1 are the "2 whitespace characters removed" expected in the
        // report.
        fixture.open("deck.dat", "BEGIN BULK\nGRID,1  \n");
        auto *dock = window.findChild<QDockWidget *>("dockToolOutput");
        dock->hide();
        QAction *action = fixture.action("actionToolsModifyFiles");
        triggerAnswering(action, "ModifyDialog", [](QDialog *d) {
            // click() toggles the box, so this relies on it being unchecked when the dialog first
            // opens.
            d->findChild<QCheckBox *>("cbCleanWhitespace")->click();
            scopeBoxOf(d)->setCurrentScope(ScopeBox::ActiveFile);
            clickOk(d);
        });
        QPointer<ModifyDialog> first = window.modifyDialog;
        QVERIFY(first);
        QVERIFY(dock->isVisible());
        QVERIFY2(
            window.toolOutput->toPlainText().contains(
                "Actions: 'Trim trailing spaces'\nChanged: 'deck.dat' (2 whitespace characters removed)\n~~~~~~~~"),
            qPrintable(window.toolOutput->toPlainText()));
        triggerAnswering(action, "ModifyDialog", [](QDialog *d) {
            QTest::keyClick(d, Qt::Key_F1);
            d->reject();
        });
        QCOMPARE(window.modifyDialog, first.data());
        QVERIFY(window.help->isVisible());
        QTRY_COMPARE(window.help->findChild<HelpBrowser *>()->documentTitle(), QString("Modify Files"));
    }

    // Consolidate Files: built once, a run into a new window, F1 on its own topic.
    void consolidateFilesIsWired()
    {
        MainWindow &window = fixture.show();
        fixture.open("a.dat", "A\n");
        QAction *action = fixture.action("actionToolsConsolidateFiles");
        triggerAnswering(action, "ConsolidateDialog", [](QDialog *d) {
            // Unlike a click, setChecked() gives the same state whatever the box started with.
            d->findChild<QCheckBox *>("cbAddTags")->setChecked(false);
            scopeBoxOf(d)->setCurrentScope(ScopeBox::AllFiles);
            clickOk(d);
        });
        QPointer<ConsolidateDialog> first = window.consolidateDialog;
        QVERIFY(first);
        QVERIFY2(
            window.toolOutput->toPlainText().contains("Actions: Consolidate all open files (1 file) to new window"),
            qPrintable(window.toolOutput->toPlainText()));
        // The result has to be the active sub-window, not merely an open one, under the name
        // "consolidated".
        QCOMPARE(window.mdiArea->currentSubWindow()->file()->fileInfo.fileName(), QString("consolidated"));
        triggerAnswering(action, "ConsolidateDialog", [](QDialog *d) {
            QTest::keyClick(d, Qt::Key_F1);
            d->reject();
        });
        QCOMPARE(window.consolidateDialog, first.data());
        QVERIFY(window.help->isVisible());
        QTRY_COMPARE(window.help->findChild<HelpBrowser *>()->documentTitle(), QString("Consolidate Files"));
    }

    void syntaxLinesAreColoured_data()
    {
        // Some colours come from the application palette and follow the desktop theme, so they are
        // looked up at run time. The others are fixed values. The leading spaces in the texts
        // matter, because lineColour() compares from the start of the line.
        const QPalette palette = QApplication::palette();
        QTest::addColumn<QString>("start");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("header") << "Actions: Check card syntax" << palette.color(QPalette::Link);
        QTest::newRow("error") << "   ERROR: " << QColor(0xff, 0, 0);
        QTest::newRow("warning") << "   Warning: " << QColor(0x80, 0x80, 0);
        QTest::newRow("skipped") << "  Skipped: " << palette.color(QPalette::Disabled, QPalette::Text);
        QTest::newRow("cancel") << "  *** CANCELED BY USER ***" << QColor(255, 140, 0);
        // The summary line is expected without any colour, which lineColour() reports as an
        // invalid QColor.
        QTest::newRow("total") << "TOTAL cards checked" << QColor();
    }

    void syntaxLinesAreColoured()
    {
        QFETCH(QString, start);
        QFETCH(QColor, colour);
        MainWindow &window = fixture.show();
        // One run over both files has to produce each kind of line in the data rows. The run is
        // repeated for each row, which then looks up a single line.
        fixture.open("bad.dat", "BEGIN BULK\nGRID,x\nXYZABC,1\n");
        MdiSubWindow *clean = fixture.open("clean.dat", "BEGIN BULK\nGRID,1\n");
        triggerAnswering(fixture.action("actionToolsCheckSyntax"), "SyntaxDialog", [clean](QDialog *d) {
            // The report's signal serves as a hook to cancel at a known point of the run, when
            // clean.dat is reported. With the dialog as context object, the connection ends when
            // the dialog is destroyed.
            connect(qobject_cast<ToolDialog *>(d)->toolReport(), &ToolReport::fileWritten, d,
                    [d, clean](const QString &path, const QString &) {
                        // The progress dialog is looked up only at this moment, when the run is
                        // under way. The result is used unchecked, so it has to exist as a child
                        // of the tool dialog by then.
                        if (path == clean->file()->path())
                            d->findChild<ToolProgressDialog *>()->cancel();
                    });
            scopeBoxOf(d)->setCurrentScope(ScopeBox::AllFiles);
            clickOk(d);
        });
        QCOMPARE(lineColour(window.toolOutput, start), colour);
    }

    void crossReferenceBuildsItsDialogOnce()
    {
        MainWindow &window = fixture.show();
        QVERIFY(!window.crossReferenceDialog);
        triggerAnswering(fixture.action("actionToolsCrossreference"), "CrossReferenceDialog",
                         [](QDialog *d) { d->reject(); });
        QPointer<CrossReferenceDialog> first = window.crossReferenceDialog;
        QVERIFY(first);
        QCOMPARE(first->parent(), &window);
        // Calling the builder again must keep the existing dialog, since other commands may rely
        // on it too.
        window.initCrossRefDlg();
        triggerAnswering(fixture.action("actionToolsCrossreference"), "CrossReferenceDialog",
                         [](QDialog *d) { d->reject(); });
        QCOMPARE(window.crossReferenceDialog, first.data());
        QCOMPARE(window.findChildren<CrossReferenceDialog *>().size(), 1);
    }

    // The options' new Nastran version reaches the lists after the library was loaded.
    void nastranVersionRefillsCrossReferenceLists()
    {
        MainWindow &window = fixture.show();
        window.initCrossRefDlg();
        auto *duplicates = window.crossReferenceDialog->findChild<CheckableTreeWidget *>("ctwDuplicate");
        // More than three groups at the start make sure that the single group found later comes
        // from refilling the list.
        QVERIFY(duplicates->topLevelItemCount() > 3);
        // A minimal library with one card. Its made-up name cannot be confused with a card that
        // was listed before.
        const QJsonObject card {
            {"name", "ZZGRID"},
            {"family", 3},
            {"fields",
             QJsonArray {QJsonObject {{"index", 2}, {"name", "ID"}, {"valueType", 1}, {"isPrimaryKey", true}}}}};
        const QByteArray json
            = QJsonDocument(QJsonObject {{"version", 1}, {"revision", 1}, {"bulk", QJsonArray {card}}}).toJson();
        // The library file is JSON packed with qCompress(), which puts the uncompressed length
        // before the zlib data. The underscore in the file name corresponds to the space in the
        // version name "Tiny Lib".
        const QString path = fixture.folder.write("libraries/Tiny_Lib.cvl", qCompress(json));
        {
            DSettings settings;
            // absolutePath() gives the folder without the file name, which is what the library
            // path has to hold.
            settings.setValue("rezave/libraryPath", QFileInfo(path).absolutePath());
            settings.setValue("rezave/nastranVersion", "Tiny Lib");
        }
        // The folder is scanned before the signal goes out, so that "Tiny Lib" can be found when
        // the lists are filled again.
        CardLibrary::rescanFolder();
        emit window.options->nastranVersionChanged("Tiny Lib");
        QCOMPARE(duplicates->topLevelItemCount(), 1);
        QCOMPARE(duplicates->topLevelItem(0)->text(0), QString("Node"));
        QCOMPARE(duplicates->topLevelItem(0)->child(0)->text(0), QString("ZZGRID"));
        // The new card has to be checked as well as listed. The set holds pointers, so it must be
        // the very definition that the library returns.
        QCOMPARE(duplicates->checkedCardDefinitions(),
                 QSet<const CardDefinition *> {CardLibrary::cardDefinition(QStringLiteral("ZZGRID"))});
        // The card library is reached through static functions and so outlives this window. It is
        // loaded again for the tests that follow, after the settings that pointed to the small
        // library have been reset.
        MainWindowFixture::resetSettings();
        CardLibrary::load();
    }

    void crossReferenceF1ShowsItsTopic()
    {
        MainWindow &window = fixture.show();
        triggerAnswering(fixture.action("actionToolsCrossreference"), "CrossReferenceDialog", [](QDialog *d) {
            QTest::keyClick(d, Qt::Key_F1);
            d->reject();
        });
        QVERIFY(window.help->isVisible());
        QTRY_COMPARE(window.help->findChild<HelpBrowser *>()->documentTitle(), QString("Cross-reference Model"));
    }

    void crossReferenceLinesAreColoured_data()
    {
        const QPalette palette = QApplication::palette();
        QTest::addColumn<QString>("start");
        QTest::addColumn<QColor>("colour");
        // The texts name ids from the decks in crossReferenceLinesAreColoured(), so the two have
        // to be changed together.
        QTest::newRow("missing") << "  MISSING id: '98'" << QColor(0x80, 0, 0);
        QTest::newRow("orphaned") << "  ORPHANED id: '9'" << QColor(0x80, 0, 0x80);
        QTest::newRow("duplicate") << "  DUPLICATE id: '5'" << QColor(0x80, 0x80, 0);
        QTest::newRow("secondary duplicate") << "  SECONDARY DUPLICATE id '10'" << QColor(0, 0x80, 0x80);
        QTest::newRow("overflow") << "  *** OVERFLOW - only the first 1 missing" << QColor(255, 140, 0);
        QTest::newRow("none found") << "  No missing cards found." << palette.color(QPalette::Disabled, QPalette::Text);
        QTest::newRow("syntax warning") << " Warning: There were card syntax issues" << QColor(0x80, 0x80, 0);
    }

    // A clean model first, then one with a finding of every kind, its buffer at 1.
    void crossReferenceLinesAreColoured()
    {
        QFETCH(QString, start);
        QFETCH(QColor, colour);
        MainWindow &window = fixture.show();
        // Set before the dialog is built. With a buffer of 1, two missing properties give one
        // MISSING line and then the OVERFLOW line.
        DSettings().setValue("crossref/buffer", 1);
        const QByteArray grids = "BEGIN BULK\nGRID,1\nGRID,2\nGRID,3\nGRID,4\n";
        // Each reference resolves here: the CQUAD4 uses property 7 and grids 1 to 4, and PSHELL 7
        // uses material 5. This deck supplies the "No missing cards found." line.
        const QString clean = fixture.folder.write("clean.dat", grids + "PSHELL,7,5\nMAT1,5,7.\nCQUAD4,1,7,1,2,3,4\n");
        // GRID 9 is used by no element and is orphaned. Properties 98 and 99 do not exist, so 98
        // is listed and 99 overflows the buffer. MAT1 5 appears twice as a duplicate, FORCE 10
        // twice as a secondary duplicate, and XYZABC gives the syntax warning.
        const QString bad
            = fixture.folder.write("bad.dat",
                                   grids
                                       + "GRID,9\nCQUAD4,1,98,1,2,3,4\nCQUAD4,2,99,1,2,3,4\nMAT1,5,7.\nMAT1,5,8.\n"
                                         "FORCE,10,1,,1.\nFORCE,10,1,,2.\nXYZABC,1\n");
        window.initCrossRefDlg();
        // Both reports have to remain in the output: "No missing cards found." can come only from
        // the first run, since the second deck does have missing cards.
        for (const QString &path : {clean, bad}) {
            window.crossReferenceDialog->setModelFile(DFileFactory::getFile(path));
            triggerAnswering(fixture.action("actionToolsCrossreference"), "CrossReferenceDialog", clickOk);
        }
        QCOMPARE(lineColour(window.toolOutput, start), colour);
    }

    // Debug builds the cross reference first and edits its options through the link; the
    // Cross-reference command then shows that same dialog with them.
    void debugUsesTheCrossReferenceDialog()
    {
        MainWindow &window = fixture.show();
        {
            // Gone before the next dialogs show: a live answerer would close them as unexpected.
            ModalAnswerer answerer;
            answerer.answer("DebugDialog", [](QWidget *d) {
                // Emitting the link's signal stands in for a click on it. The cross-reference
                // dialog opens and is answered inside this call, and only then is the debug dialog
                // rejected.
                emit d->findChild<QLabel *>("label")->linkActivated("#crossref");
                qobject_cast<QDialog *>(d)->reject();
            });
            answerer.answer("CrossReferenceDialog", [](QWidget *d) {
                d->findChild<QSpinBox *>("sbBuffer")->setValue(42);
                // Closed with Escape, and the value 42 still has to be there at the next opening.
                QTest::keyClick(d, Qt::Key_Escape);
            });
            fixture.action("actionToolsDebug")->trigger();
            QVERIFY_ANSWERED(answerer);
        }
        QVERIFY(window.debugDialog);
        QPointer<CrossReferenceDialog> crossReference = window.crossReferenceDialog;
        QVERIFY(crossReference);
        int buffer = 0;
        triggerAnswering(fixture.action("actionToolsCrossreference"), "CrossReferenceDialog", [&buffer](QDialog *d) {
            buffer = d->findChild<QSpinBox *>("sbBuffer")->value();
            d->reject();
        });
        QCOMPARE(window.crossReferenceDialog, crossReference.data());
        QCOMPARE(buffer, 42);
        triggerAnswering(fixture.action("actionToolsDebug"), "DebugDialog", [](QDialog *d) { d->reject(); });
        QCOMPARE(window.findChildren<DebugDialog *>().size(), 1);
        QCOMPARE(window.findChildren<CrossReferenceDialog *>().size(), 1);
    }

    // A model-tree request opens the debug run on the model scope.
    void debugOnTheModel()
    {
        MainWindow &window = fixture.show();
        fixture.open("other.dat", "BEGIN BULK\n");
        triggerAnswering(fixture.action("actionToolsDebug"), "DebugDialog", [](QDialog *d) { d->reject(); });
        // The model is a file that is not open in a window, so the model scope cannot be mistaken
        // for the open files. The launch before it was needed to build the dialog.
        window.debugDialog->setModelFile(DFileFactory::getFile(fixture.folder.write("model.dat", "BEGIN BULK\n")));
        ScopeBox::Scope shown = ScopeBox::None;
        {
            ModalAnswerer answerer;
            answerer.answer("DebugDialog", [&shown](QWidget *d) {
                shown = scopeBoxOf(qobject_cast<QDialog *>(d))->currentScope();
                qobject_cast<QDialog *>(d)->reject();
            });
            window.runToolOnModel(&MainWindow::on_actionToolsDebug_triggered);
            QVERIFY_ANSWERED(answerer);
        }
        QCOMPARE(shown, ScopeBox::ModelFiles);
        QVERIFY(!window.modelScopeRequested);
    }

    void debugF1ShowsItsTopic()
    {
        MainWindow &window = fixture.show();
        triggerAnswering(fixture.action("actionToolsDebug"), "DebugDialog", [](QDialog *d) {
            QTest::keyClick(d, Qt::Key_F1);
            d->reject();
        });
        QVERIFY(window.help->isVisible());
        QTRY_COMPARE(window.help->findChild<HelpBrowser *>()->documentTitle(), QString("Debug Model Files"));
    }

    void debugLinesAreColoured_data()
    {
        const QPalette palette = QApplication::palette();
        QTest::addColumn<QString>("start");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("include error") << "   ERROR: File specified" << QColor(0xff, 0, 0);
        QTest::newRow("syntax warning") << "   Warning: " << QColor(0x80, 0x80, 0);
        QTest::newRow("no issues") << "   No issues found." << palette.color(QPalette::Disabled, QPalette::Text);
        QTest::newRow("overflow") << "   *** OVERFLOW - only the first 1 syntax warnings" << QColor(255, 140, 0);
        // The count of 2 stands for a.dat and b.dat. The run is canceled at c.dat, which is not
        // included.
        QTest::newRow("cancel") << " *** CANCELED BY USER (2 model file(s) checked" << QColor(255, 140, 0);
    }

    void skippedFailuresAreRed_data()
    {
        const QPalette palette = QApplication::palette();
        QTest::addColumn<QString>("line");
        QTest::addColumn<QColor>("colour");
        const QColor red(0xff, 0, 0);
        // All four lines share the "Skipped:" prefix that is otherwise shown in the disabled
        // colour. The first three must be told apart by the words after it.
        QTest::newRow("no directory") << "  Skipped: Cannot create directory: /out/sub" << red;
        QTest::newRow("invalid name") << "  Skipped: Invalid file name: /out/model" << red;
        QTest::newRow("save failed") << "  Skipped: Error saving file 'a.dat': Disk full" << red;
        QTest::newRow("nothing to do") << "  Skipped: No problems found (3 card(s) checked)"
                                       << palette.color(QPalette::Disabled, QPalette::Text);
    }

    // A file that a tool could not make reads as a failure, not as one that needed nothing.
    void skippedFailuresAreRed()
    {
        QFETCH(QString, line);
        QFETCH(QColor, colour);
        MainWindow &window = fixture.show();
        // The line is appended directly, without a tool run, so its colour can depend only on its
        // text. The whole line then serves as the text to search for.
        window.toolOutput->appendText(line);
        QCOMPARE(lineColour(window.toolOutput, line), colour);
    }

    // All open files: an INCLUDE error, two syntax warnings with the buffer at 1, and a cancel at the third.
    void debugLinesAreColoured()
    {
        QFETCH(QString, start);
        QFETCH(QColor, colour);
        MainWindow &window = fixture.show();
        // With a buffer of 1, XYZABC in b.dat is listed and XYZDEF leads to the OVERFLOW line. The
        // missing gone.dat in a.dat gives the INCLUDE error.
        DSettings().setValue("crossref/buffer", 1);
        fixture.open("a.dat", "BEGIN BULK\nINCLUDE 'gone.dat'\n");
        fixture.open("b.dat", "BEGIN BULK\nXYZABC,1\nXYZDEF,2\n");
        MdiSubWindow *third = fixture.open("c.dat", "BEGIN BULK\nGRID,1\n");
        triggerAnswering(fixture.action("actionToolsDebug"), "DebugDialog", [third](QDialog *d) {
            connect(qobject_cast<ToolDialog *>(d)->toolReport(), &ToolReport::fileWritten, d,
                    [d, third](const QString &path, const QString &) {
                        // Cancels through the progress dialog's push button, as a user would,
                        // where the syntax test calls cancel() directly.
                        if (path == third->file()->path())
                            d->findChild<ToolProgressDialog *>()->findChild<QPushButton *>()->click();
                    });
            scopeBoxOf(d)->setCurrentScope(ScopeBox::AllFiles);
            clickOk(d);
        });
        QCOMPARE(lineColour(window.toolOutput, start), colour);
    }
};

// Supplies main() with the application object and runs the private slots as tests. The .moc file
// has to be included after it because a class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(TestMainWindowTools)
#include "tst_mainwindowtools.moc"
