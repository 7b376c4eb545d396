/*
 * Checks how the search dialog, the quick-find box, the batch search and the options dialog work
 * together in the main window. The box and the search dialog share one history model, and the
 * tests follow a search from either of them to the editor's selection and highlights, the status
 * bar and the "Search Results" dock. Find and batch runs write to that same dock, where the colour
 * of a line is read from the text layout. Modal dialogs and message boxes are answered by a helper
 * that must be armed before the call that opens them. Settings and the dialog's static first-show
 * flag are reset before every test.
 */
#include "app/help.h"
#include "app/helpbrowser.h"
#include "app/optionsdialog.h"
#include "core/file/dfilefactory.h"
#include "editor/output.h"
#include "modeltree/modeltree.h"
#include "search/batchsearch.h"
#include "search/dstatusbar.h"
#include "search/scopebox.h"
#include "search/search.h"
#include "search/searchdialog.h"
#include "tests/app/mainwindowfixture.h"
#include "tests/support/modalanswerer.h"
#include "ui_mainwindow.h"
#include "ui_searchdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStringListModel>
#include <QTextBlock>
#include <QtTest>

#include <functional>

// The search dialog in the main window and the quick-find box of the search tool bar.
class TestMainWindowSearch : public QObject
{
    Q_OBJECT

    MainWindowFixture fixture;

    // This and the dialog below are looked up through the fixture at every call, because cleanup
    // closes the window between tests. Both need a window that has been shown.
    QComboBox *box() const { return fixture.window->ui->comboSearchQuickFind; }
    SearchDialog *dialog() const { return fixture.window->searchDialog; }

    // Turns the event loop once after showing, so that events queued during start-up are handled
    // before a test goes on.
    MainWindow &shown()
    {
        MainWindow &window = fixture.show();
        QTest::qWait(0);
        return window;
    }

    // The format that the output's rules give the end of the first line beginning with the text.
    // Invalid when there is no such line.
    static QTextFormat lineFormat(const Output *output, const QString &start)
    {
        for (QTextBlock block = output->document()->begin(); block.isValid(); block = block.next()) {
            if (!block.text().startsWith(start))
                continue;
            // Position of the last character. An empty line gives -1, which lies in no range.
            const int position = block.text().size() - 1;
            for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
                if (position >= range.start && position < range.start + range.length)
                    return range.format;
            }
            // A default character format still counts as valid, so a caller can tell a line
            // without colours from a line that does not exist, for which the plain QTextFormat
            // below is invalid.
            return QTextCharFormat();
        }
        return QTextFormat();
    }

private slots:
    void initTestCase() { MainWindowFixture::nameApplication(); }

    void init()
    {
        MainWindowFixture::resetSettings();
        // The flag is static and outlives the window, so without this line a test would depend on
        // whether an earlier one had shown the dialog.
        SearchDialog::firstShow = true;
    }

    void cleanup() { fixture.close(); }

    void dialogIsBuiltAndWired()
    {
        MainWindow &window = shown();
        QVERIFY(dialog());
        QCOMPARE(dialog()->parent(), &window);
        // One model serves both, so a search from the box changes the dialog's history, and a
        // reset of the model reaches the box.
        QCOMPARE(box()->model(), dialog()->findHistoryModel);

        // Ticking the dialog's boxes must tick the matching tool bar actions. The other direction
        // is tested in optionCommandsFollowTheDialog.
        dialog()->ui->cbMatchCase->setChecked(true);
        QVERIFY(fixture.action("actionSearchQuickFindMatchCase")->isChecked());
        dialog()->ui->cbRegularExpression->setChecked(true);
        QVERIFY(fixture.action("actionSearchQuickFindRegularExpression")->isChecked());

        // Engine lines reach "Search Results" and bring it forward.
        auto *results = window.findChild<QDockWidget *>("dockSearchResults");
        // Hidden first, so that the check below proves that the line brought the dock up.
        results->hide();
        // Emits the engine's signal without a search, which tests the connection alone.
        emit dialog()->search->outputText(QStringLiteral("TOTAL found = 2"));
        QVERIFY(results->isVisible());
        QVERIFY(window.searchResults->toPlainText().contains("TOTAL found = 2"));
    }

    void returnSearchesForwardAndBackward_data()
    {
        // The modifiers travel as int and are turned back into keyboard modifiers in the test.
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<bool>("highlightAll");
        // The cursor sits after the first match; the matches start at 0, 10 and 20.
        QTest::newRow("Return") << int(Qt::NoModifier) << 20 << true;
        QTest::newRow("Shift+Return") << int(Qt::ShiftModifier) << 0 << true;
        // Ctrl with Shift is expected to go forward to 20, while Shift without Ctrl goes back to
        // 0.
        QTest::newRow("Ctrl+Shift+Return") << int(Qt::ControlModifier | Qt::ShiftModifier) << 20 << true;
        QTest::newRow("Return, Highlight all off") << int(Qt::NoModifier) << 20 << false;
        QTest::newRow("Shift+Return, Highlight all off") << int(Qt::ShiftModifier) << 0 << false;
    }

    void returnSearchesForwardAndBackward()
    {
        QFETCH(int, modifiers);
        QFETCH(int, selectionStart);
        QFETCH(bool, highlightAll);
        shown();
        fixture.open("deck.bdf", "GRID    1\nGRID    2\nGRID    3\n");
        Editor *editor = fixture.editor();
        fixture.action("actionSearchQuickFindAll")->setChecked(highlightAll);
        // Every line is 9 characters and a line break, so 10 to 14 is the second GRID. A search
        // forward must reach 20 and a search backward 0, and neither can pass by staying where it
        // is.
        MainWindowFixture::select(editor, 10, 14);
        box()->setCurrentText(QStringLiteral("GRID"));
        box()->lineEdit()->setFocus();
        QTest::keyClick(box()->lineEdit(), Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(editor->textCursor().selectionStart(), selectionStart);
        // Queued work may still touch the box after the key press, so its text and selection are
        // read after one turn of the event loop.
        QTest::qWait(0);
        QCOMPARE(box()->currentText(), QString("GRID"));
        QCOMPARE(box()->lineEdit()->selectedText(), QString("GRID"));
        QCOMPARE(dialog()->findHistory, QStringList({"GRID"}));
        // One highlight for every GRID in the three lines, or none with the action off.
        QCOMPARE(editor->selections.size(), highlightAll ? 3 : 0);
    }

    // Picking an entry of the list searches as Return does.
    void pickingAnEntrySearches()
    {
        shown();
        fixture.open("deck.bdf", "GRID    1\nCBAR    2\n");
        // CBAR is searched first and GRID second. The newest entry leads the history, so CBAR ends
        // up at index 1, which is picked below.
        box()->setCurrentText(QStringLiteral("CBAR"));
        fixture.action("actionSearchQuickFindNext")->trigger();
        box()->setCurrentText(QStringLiteral("GRID"));
        fixture.action("actionSearchQuickFindNext")->trigger();
        QCOMPARE(dialog()->findHistoryModel->stringList(), QStringList({"GRID", "CBAR"}));
        // Moves the cursor to the start and drops the selection, so that the CBAR selected below
        // must come from the new search.
        MainWindowFixture::select(fixture.editor(), 0, 0);
        box()->setCurrentIndex(1);
        // Setting the index in code does not make Qt send activated(), which stands for a choice
        // by the user, so the test emits it.
        emit box()->activated(1);
        QCOMPARE(fixture.editor()->textCursor().selectedText(), QString("CBAR"));
        QCOMPARE(box()->lineEdit()->selectedText(), QString("CBAR"));
    }

    // Find and Replace gives a red box its colours back.
    void findAndReplaceRestoresTheColours()
    {
        shown();
        fixture.open("deck.bdf", "GRID    1\n");
        box()->setCurrentText(QStringLiteral("PSHELL"));
        fixture.action("actionSearchQuickFindNext")->trigger();
        // Confirms the red first. Otherwise the check after opening the dialog could pass without
        // anything having been restored.
        QCOMPARE(box()->lineEdit()->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::red));
        fixture.action("actionSearchFind")->trigger();
        // Compares with the application's palette for this widget and not with a fixed colour, so
        // the test holds under any theme.
        QCOMPARE(box()->lineEdit()->palette().color(QPalette::Active, QPalette::Text),
                 QApplication::palette(box()->lineEdit()).color(QPalette::Active, QPalette::Text));
    }

    void notFoundColoursTheBox()
    {
        MainWindow &window = shown();
        fixture.open("deck.bdf", "GRID    1\n");
        box()->setCurrentText(QStringLiteral("PSHELL"));
        fixture.action("actionSearchQuickFindNext")->trigger();
        QCOMPARE(window.statusBar()->currentMessage(), QString("Not Found!"));
        QCOMPARE(box()->lineEdit()->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::red));
        // The inactive group is checked too, because Qt paints with it when the window is not the
        // active one.
        QCOMPARE(box()->lineEdit()->palette().color(QPalette::Inactive, QPalette::Text), QColor(Qt::red));
        // A search that finds its text must undo both the message and the red of the failed one.
        box()->setCurrentText(QStringLiteral("GRID"));
        fixture.action("actionSearchQuickFindNext")->trigger();
        QCOMPARE(window.statusBar()->currentMessage(), QString("Found next."));
        QCOMPARE(box()->lineEdit()->palette().color(QPalette::Active, QPalette::Text),
                 QApplication::palette(box()->lineEdit()).color(QPalette::Active, QPalette::Text));
    }

    void findAndReplaceRoutesTheStatus()
    {
        MainWindow &window = shown();
        fixture.open("deck.bdf", "GRID    1\n");
        QAction *find = fixture.action("actionSearchFind");
        find->trigger();
        // While the dialog is open the action stays checked, and the quick-find box and its two
        // commands are disabled.
        QVERIFY(find->isChecked());
        QVERIFY(dialog()->isVisible());
        QVERIFY(!box()->isEnabled());
        QVERIFY(!fixture.action("actionSearchQuickFindNext")->isEnabled());
        QVERIFY(!fixture.action("actionSearchQuickFindPrevious")->isEnabled());

        // Cleared first, so that an empty bar afterwards proves that the message stayed in the
        // dialog.
        window.statusBar()->clearMessage();
        dialog()->statusBar->showFullMessage(QStringLiteral("in the dialog"), 3000);
        QVERIFY(window.statusBar()->currentMessage().isEmpty());

        dialog()->ui->pbClose->click();
        QVERIFY(!find->isChecked());
        QVERIFY(dialog()->isHidden());
        QVERIFY(box()->isEnabled());
        // The same call as before, now with the dialog hidden, must reach the window's status bar.
        // The message times out after 3000 milliseconds, well after the comparison.
        dialog()->statusBar->showFullMessage(QStringLiteral("in the window"), 3000);
        QCOMPARE(window.statusBar()->currentMessage(), QString("in the window"));
    }

    void historyResetKeepsEntries()
    {
        shown();
        fixture.open("deck.bdf", "GRID    1\nCBAR    2\n");
        // Searching GRID and then CBAR puts CBAR on top, as the newest entry comes first.
        for (const char *text : {"GRID", "CBAR"}) {
            box()->setCurrentText(text);
            fixture.action("actionSearchQuickFindNext")->trigger();
        }
        QCOMPARE(dialog()->findHistoryModel->stringList(), QStringList({"CBAR", "GRID"}));
        box()->setCurrentText(QStringLiteral("GRID"));
        // Replacing the list resets the model, and with it a combo box loses its current entry.
        // GRID stood at index 1 before and must be found again at index 0.
        dialog()->findHistoryModel->setStringList({"GRID", "CBAR"});
        QCOMPARE(box()->currentText(), QString("GRID"));
        QCOMPARE(box()->currentIndex(), 0);

        // Text that is not in the new list has no entry to return to, so the box is emptied.
        box()->setCurrentText(QStringLiteral("typed"));
        dialog()->findHistoryModel->setStringList({"GRID"});
        QVERIFY(box()->currentText().isEmpty());
        // The entry must match in letter case too.
        box()->setCurrentText(QStringLiteral("grid"));
        dialog()->findHistoryModel->setStringList({"GRID"});
        QVERIFY(box()->currentText().isEmpty());
        // No entry is current, although the list holds GRID.
        QCOMPARE(box()->currentIndex(), -1);
        // The restore leaves the highlights alone.
        QVERIFY(!fixture.editor()->selections.isEmpty());
    }

    void emptyBoxClearsHighlights()
    {
        shown();
        fixture.open("deck.bdf", "GRID    1\n");
        box()->setCurrentText(QStringLiteral("GRID"));
        fixture.action("actionSearchQuickFindNext")->trigger();
        QVERIFY(!fixture.editor()->selections.isEmpty());
        // Emptying the box is enough to clear the highlights and disable the command. No search is
        // run.
        box()->setCurrentText(QString());
        QVERIFY(fixture.editor()->selections.isEmpty());
        QVERIFY(!fixture.action("actionSearchQuickFindNext")->isEnabled());
    }

    void optionCommandsFollowTheDialog()
    {
        shown();
        fixture.open("deck.bdf", "grid    1\nGRID    2\n");
        box()->setCurrentText(QStringLiteral("GRID"));
        // Without the match-case option both lines would match GRID. With it "grid" drops out and
        // one highlight is left, and this happens at the toggle, without a new search.
        fixture.action("actionSearchQuickFindMatchCase")->trigger();
        QVERIFY(dialog()->optionMatchCase());
        QCOMPARE(fixture.editor()->selections.size(), 1);
        // The action is on after a settings reset, so triggering it turns it off and takes the
        // remaining highlight away.
        fixture.action("actionSearchQuickFindAll")->trigger();
        QVERIFY(fixture.editor()->selections.isEmpty());
    }

    void optionsSignalsReachTheDialog()
    {
        MainWindow &window = shown();
        fixture.open("deck.bdf", "GRID    1\n");
        box()->setCurrentText(QStringLiteral("GRID"));
        fixture.action("actionSearchQuickFindNext")->trigger();
        // Put in directly, so that the clearing signal further down has something to remove.
        dialog()->findFavorites << "fav";

        // The setting is written before the signal is sent, because the signal carries no value
        // and the new limit has to come from the settings.
        DSettings().setValue(QStringLiteral("search/maxLength"), 12);
        DSettings().remove(QStringLiteral("search/history"));
        emit window.options->searchOptionsChanged();
        QCOMPARE(dialog()->maxTextLength, 12);
        QCOMPARE(box()->lineEdit()->maxLength(), 12);
        // With the key gone, the limit must go back to the default of 2047 and not stay at 12.
        DSettings().remove(QStringLiteral("search/maxLength"));
        emit window.options->searchOptionsChanged();
        QCOMPARE(box()->lineEdit()->maxLength(), 2047);

        // The two signals are checked one after the other, history first and then favourites, as
        // each has its own list to empty.
        emit window.options->searchHistoryCleared();
        QVERIFY(dialog()->findHistory.isEmpty());
        emit window.options->searchFavoritesCleared();
        QVERIFY(dialog()->findFavorites.isEmpty());

        // Opens the find dialog so that the options command has a dialog to hide. Its action must
        // be unchecked along with it, or the tool bar would show a dialog that is gone.
        fixture.action("actionSearchFind")->trigger();
        QVERIFY(dialog()->isVisible());
        fixture.action("actionToolsOptions")->trigger();
        QVERIFY(dialog()->isHidden());
        QVERIFY(!fixture.action("actionSearchFind")->isChecked());
        QVERIFY(window.options->isVisible());
        window.options->close();
    }

    void quickFindTakesTheSelection()
    {
        shown();
        fixture.open("deck.bdf", "GRID    1\nCBAR    2\nCBAR    3\n");
        // Positions 10 to 14 are the CBAR of the second line. The command takes that word into the
        // box and highlights it in both lines where it stands.
        MainWindowFixture::select(fixture.editor(), 10, 14);
        fixture.action("actionSearchQuickFind")->trigger();
        QCOMPARE(box()->currentText(), QString("CBAR"));
        QCOMPARE(fixture.editor()->selections.size(), 2);
    }

    void f1AsksForTheDialogsTopic()
    {
        MainWindow &window = shown();
        fixture.action("actionSearchFind")->trigger();
        dialog()->activateWindow();
        // A window system grants activation with a delay, so the test waits until the dialog is
        // the active window before it sends the key.
        QVERIFY(QTest::qWaitFor([this] { return QApplication::activeWindow() == dialog(); }));
        QTest::keyClick(dialog(), Qt::Key_F1);
        QVERIFY(window.help->isVisible());
        QCOMPARE(window.help->findChild<HelpBrowser *>()->documentTitle(), QString("Find and Replace"));
    }

    void runLinesAreColoured_data()
    {
        const QPalette palette = QApplication::palette();
        // The colours come from the palette and not from fixed values, except for the red of
        // errors, which is the same everywhere.
        const QColor grey = palette.color(QPalette::Disabled, QPalette::Text);
        QTest::addColumn<QString>("start");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("bold");
        QTest::newRow("total") << "TOTAL Found = 1" << palette.color(QPalette::Active, QPalette::Text) << true;
        // The two kinds of run differ in spacing: one blank after the comma for a model file, two
        // for a folder file. The start of the line is compared exactly, so the difference matters.
        QTest::newRow("model, no occurrences") << " file: 'part.bdf', No occurrences found" << grey << false;
        QTest::newRow("folder, no occurrences") << " file: 'two.txt',  No occurrences found" << grey << false;
        QTest::newRow("error") << "  ERROR: replacement script failed - " << QColor(0xff, 0, 0) << false;
    }

    // A model find-all in files, then a folder replace whose script fails.
    void runLinesAreColoured()
    {
        QFETCH(QString, start);
        QFETCH(QColor, colour);
        QFETCH(bool, bold);
        MainWindow &window = shown();
        // The text alpha stands in model.bdf but not in the included part.bdf, and in one.txt but
        // not in two.txt. Each run therefore has one file that matches and one that yields a "No
        // occurrences found" line.
        const QString model = fixture.folder.write("model.bdf", "INCLUDE 'part.bdf'\nalpha\n");
        fixture.folder.write("part.bdf", "beta\n");
        fixture.folder.write("data/one.txt", "alpha\n");
        fixture.folder.write("data/two.txt", "gamma\n");
        // The open editor holds another file, so the model to search is handed to the dialog by
        // hand below.
        fixture.open("deck.bdf", "alpha\n");
        fixture.action("actionSearchFind")->trigger();
        ScopeBox *scope = dialog()->ui->scopeBox;
        dialog()->setModelFile(DFileFactory::getFile(model, false));
        // The scopes are enabled by hand, and this has to come before one of them is chosen.
        scope->setScopesEnabled(ScopeBox::ModelFiles | ScopeBox::FolderFiles, true);
        scope->setCurrentScope(ScopeBox::ModelFiles);
        dialog()->findChild<QCheckBox *>("cbInFiles")->setChecked(true);
        dialog()->ui->textFind->setPlainText("alpha");
        // The second argument is false for this find run and true for the replace run below.
        dialog()->searchAll(false, false);

        scope->setCurrentScope(ScopeBox::FolderFiles);
        dialog()->findChild<QComboBox *>("comboFolder")->setCurrentText(fixture.folder.filePath("data"));
        dialog()->ui->cbRegularExpression->setChecked(true);
        // This replacement is the script that fails, at the alpha in one.txt.
        dialog()->ui->textReplace->setPlainText("~nothing~");
        // The replace run opens a message box that waits for Ok. The answer must be armed before
        // the run, or the test would hang there.
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        dialog()->searchAll(false, true);
        QVERIFY_ANSWERED(answerer);

        // Both runs have written to the same output by now. Every data row repeats them and then
        // checks a single line.
        checkLineFormat(window.searchResults, start, colour, bold);
    }

    // A model Find All opens the INCLUDE files that match; the tab it began in comes back to the
    // front, and with it the model that was searched, so that the next Find All searches it again.
    void modelFindAllKeepsItsModel()
    {
        MainWindow &window = shown();
        for (const char *name : {"a.bdf", "b.bdf", "c.bdf"})
            fixture.folder.write(name, "PBARL   1\n");
        MdiSubWindow *start
            = fixture.open("model.bdf", "INCLUDE 'a.bdf'\nINCLUDE 'b.bdf'\nINCLUDE 'c.bdf'\nBEGIN BULK\n");
        QCOMPARE(window.modelTree->currentModelFile(), start->file());
        fixture.action("actionSearchFind")->trigger();
        ScopeBox *scope = dialog()->ui->scopeBox;
        // Opening a model is enough to enable this scope. Unlike in the colour test, nothing is
        // set by hand.
        QVERIFY(scope->enabledScopes() & ScopeBox::ModelFiles);
        scope->setCurrentScope(ScopeBox::ModelFiles);
        dialog()->ui->textFind->setPlainText("PBARL");
        // The first run opens the three included files, which makes four windows with the model.
        // The second finds them open and must add none, and it must find the same model again.
        for (int run = 0; run < 2; ++run) {
            dialog()->searchAll(false, false);
            QCOMPARE(window.mdiArea->subWindowList().size(), 4);
            QCOMPARE(window.mdiArea->currentSubWindow(), start);
            QCOMPARE(window.modelTree->currentModelFile(), start->file());
            // Each included file has one PBARL and the model itself has none, which gives 3 in
            // both runs.
            QCOMPARE(dialog()->statusBar->fullMessage(), QString("Found 3 occurrence(s) in current model"));
        }
    }

    // This helper and the two below it that take arguments stand among the slots, but Qt Test runs
    // just the slots without arguments as tests.
    static void checkLineFormat(const Output *output, const QString &start, const QColor &colour, bool bold)
    {
        const QTextFormat found = lineFormat(output, start);
        // An invalid format means that no line begins with the text. The whole output is then
        // shown, so that the actual wording can be seen.
        QVERIFY2(found.isValid(), qPrintable(output->toPlainText()));
        const QTextCharFormat format = found.toCharFormat();
        QCOMPARE(format.foreground().color(), colour);
        QCOMPARE(format.fontWeight() >= QFont::Bold, bold);
    }

    // Triggers Batch Search; the action gets the shown dialog and must close it.
    void runBatchSearch(const std::function<void(BatchSearch *)> &action)
    {
        ModalAnswerer answerer;
        // The static cast relies on the class name asked for here, which is what ties the widget
        // to BatchSearch.
        answerer.answer("BatchSearch", [action](QWidget *widget) { action(static_cast<BatchSearch *>(widget)); });
        fixture.action("actionToolsBatchSearch")->trigger();
        QVERIFY_ANSWERED(answerer);
    }

    static void addRow(BatchSearch *dialog, const QString &find, const QString &replace)
    {
        // The model takes ownership of both items. The first column holds the text to find and the
        // second its replacement.
        dialog->expressions->appendRow({new QStandardItem(find), new QStandardItem(replace)});
    }

    void batchSearchIsBuiltOnce()
    {
        MainWindow &window = shown();
        // The dialog is built at the first trigger and not together with the window.
        QVERIFY(!window.batchSearch);
        runBatchSearch([](BatchSearch *d) { d->reject(); });
        // Becomes null if the dialog is deleted, so the comparison after the second run would
        // notice a rebuilt one.
        QPointer<BatchSearch> first = window.batchSearch;
        QVERIFY(first);
        QCOMPARE(first->parent(), &window);
        runBatchSearch([](BatchSearch *d) { d->reject(); });
        QCOMPARE(window.batchSearch, first.data());
        QCOMPARE(window.findChildren<BatchSearch *>().size(), 1);
    }

    // The lines go through the search dialog's engine to "Search Results"; "Tool Output" stays hidden.
    void batchSearchReportsToSearchResults()
    {
        MainWindow &window = shown();
        fixture.open("deck.bdf", "AAA\nBBB\nAAA\n");
        auto *tool = window.findChild<QDockWidget *>("dockToolOutput");
        auto *results = window.findChild<QDockWidget *>("dockSearchResults");
        // Both docks are hidden first, so that their state afterwards shows which of them the run
        // brought up.
        tool->hide();
        results->hide();
        runBatchSearch([](BatchSearch *d) {
            // The replacement stays empty because this run finds and does not replace.
            addRow(d, "AAA", "");
            d->findChild<ScopeBox *>("scopeBox")->setCurrentScope(ScopeBox::ActiveFile);
            d->findAllButton->click();
        });
        QVERIFY(results->isVisible());
        QVERIFY(!tool->isVisible());
        QVERIFY(window.toolOutput->toPlainText().isEmpty());
        const QString text = window.searchResults->toPlainText();
        // AAA stands in the first and the third line, hence 2 for expression 1, and the same
        // number for the file, as there is no other expression.
        QVERIFY2(text.contains("START: batch search in active file [deck.bdf]\n batch searching file: 'deck.bdf'\n"
                               "  exp. #1 found 2 occurrences\n  file found 2 total"),
                 qPrintable(text));
    }

    void batchSearchHelp()
    {
        MainWindow &window = shown();
        runBatchSearch([](BatchSearch *d) {
            // The key is sent while the dialog is open. Rejecting it afterwards lets the trigger
            // return, and the help window must still be visible then.
            QTest::keyClick(d, Qt::Key_F1);
            d->reject();
        });
        QVERIFY(window.help->isVisible());
        QTRY_COMPARE(window.help->findChild<HelpBrowser *>()->documentTitle(), QString("Batch Search"));
    }

    void batchLinesAreColoured_data()
    {
        const QPalette palette = QApplication::palette();
        QTest::addColumn<QString>("start");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("bold");
        // Nothing is counted as replaced, because the script fails at the one match.
        QTest::newRow("total") << "TOTAL Replaced = 0" << palette.color(QPalette::Active, QPalette::Text) << true;
        // The batch lines have wording of their own, so they need their own rows although the
        // colours are those of the search dialog's lines.
        QTest::newRow("no occurrences") << " batch searching file: 'part.bdf', No occurrences found"
                                        << palette.color(QPalette::Disabled, QPalette::Text) << false;
        // The message counts rows from 1, so the single expression added by the test is row 1.
        QTest::newRow("error") << "   ERROR: replacement script failed in row 1 - " << QColor(0xff, 0, 0) << false;
    }

    // A model replace whose script fails where the row matches.
    void batchLinesAreColoured()
    {
        QFETCH(QString, start);
        QFETCH(QColor, colour);
        QFETCH(bool, bold);
        MainWindow &window = shown();
        const QString model = fixture.folder.write("model.bdf", "INCLUDE 'part.bdf'\nalpha\n");
        fixture.folder.write("part.bdf", "beta\n");
        // The opened model has the same text as the file written to the folder. The dialog still
        // gets its model by path, inside the answer below.
        fixture.open("model.bdf", "INCLUDE 'part.bdf'\nalpha\n");
        runBatchSearch([model](BatchSearch *d) {
            d->setModelFile(DFileFactory::getFile(model, false));
            auto *scope = d->findChild<ScopeBox *>("scopeBox");
            // The scope must be enabled before it is made the current one.
            scope->setScopesEnabled(ScopeBox::ModelFiles, true);
            scope->setCurrentScope(ScopeBox::ModelFiles);
            d->findChild<QCheckBox *>("cbRegularExpression")->setChecked(true);
            // Only model.bdf contains alpha, so the script fails there, while part.bdf gives the
            // line without occurrences.
            addRow(d, "alpha", "~nothing~");
            d->replaceAllButton->click();
        });
        // Read after the helper has returned, when the run is over and its lines are in the
        // output.
        checkLineFormat(window.searchResults, start, colour, bold);
    }
};

// Creates the application and runs the tests. The include below brings in the moc code for the
// class declared in this source file.
QTEST_MAIN(TestMainWindowSearch)
#include "tst_mainwindowsearch.moc"
