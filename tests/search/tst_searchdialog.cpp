/*
 * Drives a SearchDialog over a document area with files on disk and checks button and check box
 * states, the find and replace inputs, messages, editor marks and stored settings. The tests work
 * on the dialog's own widgets and read its status bar text, history and static flags directly.
 * Slots whose names end in _data fill a table, and the slot of the same name without the suffix
 * runs once per row. Settings and the dialog's static flags outlive a single test, so init() puts
 * them back before each run. A refusal opens a modal box, so a ModalAnswerer has to be armed
 * before the call that triggers it.
 */
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "search/dstatusbar.h"
#include "search/search.h"
#include "search/searchdialog.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/scratchfolder.h"
#include "ui_searchdialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Packs two facts into one character: x and o are an enabled box, checked and unchecked, while +
// and - are a disabled box, checked and unchecked. Five boxes then compare as one string, such as
// "xoxx+", where only the last box is locked, and locked on.
QString boxState(const QCheckBox *box)
{
    if (box->isEnabled())
        return box->isChecked() ? QStringLiteral("x") : QStringLiteral("o");
    return box->isChecked() ? QStringLiteral("+") : QStringLiteral("-");
}

} // namespace

class TestSearchDialog : public QObject
{
    Q_OBJECT

    // A document area with one open file and a dialog on it.
    struct Fixture
    {
        // The deck puts GRID at positions 0 and 10 and CBAR at 20, since each line is nine
        // characters and a newline. The counts and cursor positions in the quick find test rest on
        // this text.
        Fixture()
        {
            area.resize(800, 600);
            // Made first, as at start-up, so that it follows the document area.
            dialog = std::make_unique<SearchDialog>(&area, nullptr);
            area.addFile(folder.write(QStringLiteral("deck.bdf"), "GRID    1\nGRID    2\nCBAR    3\n"));
        }
        // Needs a current sub-window, as the pointer is used unchecked. The constructor has opened
        // a file by the time a test can call this.
        Editor *editor() const { return area.currentSubWindow()->editor; }
        // Uses click() rather than setChecked(), so the scope changes as it would for a user. The
        // name must be the object name of an existing radio button, because the lookup result is
        // used unchecked.
        void clickScope(const QString &name) const { dialog->findChild<QRadioButton *>(name)->click(); }

        // Members are destroyed in reverse order: first the dialog, which was given a pointer to
        // the area, then the area, and the folder with the files last. Keep this order when adding
        // members.
        ScratchFolder folder;
        MdiArea area;
        std::unique_ptr<SearchDialog> dialog;
    };

    // Clears the whole settings store, then sets the two search values the tests start from. Code
    // that makes its own DSettings later sees the same store, which is why a test can change a key
    // before it builds a Fixture.
    static void resetSettings()
    {
        DSettings settings;
        settings.clear();
        settings.setValue(QStringLiteral("search/maxLength"), 2047);
        settings.setValue(QStringLiteral("search/historyCount"), 20);
    }

private slots:
    void init()
    {
        resetSettings();
        // These are static, so a value left by one test would reach the next dialog. Without the
        // reset of firstShow, the tests of the first-show scope would depend on the order in which
        // tests run.
        SearchDialog::firstShow = true;
        SearchDialog::rememberedRegularExpression = false;
        SearchDialog::rememberedWrapSearch = false;
        SearchDialog::rememberedOutputResults = false;
    }

    void enabling_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("inFiles");
        QTest::addColumn<bool>("cards");
        QTest::addColumn<bool>("extend");
        // The order is find next, tag next, replace next, find all, tag all, replace all. So
        // "000111" leaves just the three "all" buttons usable, and "000101" only find all and
        // replace all.
        QTest::addColumn<QString>("buttons"); // the six buttons, 1 enabled
        // One boxState() character per box. In "+-+xx" reverse and wrap are locked on, extend is
        // locked off, and output and regex stay free and checked.
        QTest::addColumn<QString>("boxes"); // reverse extend wrap output regex

        // Wrap, output and regex start checked, so forcing shows.
        QTest::newRow("selection") << "rbCurrentSelection" << false << false << false << "000111"
                                   << "+-+xx";
        QTest::newRow("active file") << "rbActiveFile" << false << false << false << "111111"
                                     << "xoxxx";
        // Extending the selection locks wrap off: it was checked beforehand, yet reads "-" here,
        // against "x" in the row above.
        QTest::newRow("active file, extend") << "rbActiveFile" << false << false << true << "111111"
                                             << "xx-xx";
        QTest::newRow("all files") << "rbAllFiles" << false << false << false << "111111"
                                   << "x-+xx";
        QTest::newRow("model") << "rbModelFiles" << false << false << false << "111111"
                               << "+-+xx";
        // Searching the model in files takes away the "next" and tag buttons and locks output on,
        // as the folder scope does. With the same scope and the in-files box off, the row above
        // keeps all six buttons.
        QTest::newRow("model in files") << "rbModelFiles" << true << false << false << "000101"
                                        << "+-++x";
        QTest::newRow("folder") << "rbFolderFiles" << false << false << false << "000101"
                                << "+-++x";
        // The cards tab changes only the last character against the plain active file row: regex
        // goes from "x" to "+", checked but locked.
        QTest::newRow("cards tab") << "rbActiveFile" << false << true << false << "111111"
                                   << "xoxx+";
    }

    void enabling()
    {
        QFETCH(QString, scope);
        QFETCH(bool, inFiles);
        QFETCH(bool, cards);
        QFETCH(bool, extend);
        QFETCH(QString, buttons);
        QFETCH(QString, boxes);

        Fixture f;
        Ui::SearchDialog *ui = f.dialog->ui;
        f.dialog->setModelFile(
            DFileFactory::getFile(f.folder.write(QStringLiteral("model.bdf"), "GRID    9\n"), false));
        // Selects the first "GRID", positions 0 to 4, so that the selection scope has something
        // selected. The first setPosition() moves the anchor too, and the second leaves it behind.
        // textCursor() returns a copy, so the change takes effect only through setTextCursor().
        QTextCursor cursor = f.editor()->textCursor();
        cursor.setPosition(0);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        f.editor()->setTextCursor(cursor);
        // The boxes are checked before the scope is picked, so a box that ends up unchecked was
        // cleared by the dialog and not by the test.
        for (QCheckBox *box : {ui->cbReverseDirection, ui->cbWrapSearch, ui->cbOutputResults, ui->cbRegularExpression})
            box->setChecked(true);
        f.dialog->show();
        ui->cbExtendSelection->setChecked(extend);
        f.clickScope(scope);
        f.dialog->findChild<QCheckBox *>(QStringLiteral("cbInFiles"))->setChecked(inFiles);
        if (cards)
            ui->tabSearch->setCurrentWidget(ui->tabCards);

        // Building one string and comparing once shows the whole pattern in a failure message,
        // rather than stopping at the first wrong button.
        QString enabled;
        for (const QPushButton *button :
             {ui->pbFindNext, ui->pbTagNext, ui->pbReplaceNext, ui->pbFindAll, ui->pbTagAll, ui->pbReplaceAll})
            enabled += button->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(enabled, buttons);
        QString states;
        for (const QCheckBox *box : {ui->cbReverseDirection, ui->cbExtendSelection, ui->cbWrapSearch,
                                     ui->cbOutputResults, ui->cbRegularExpression})
            states += boxState(box);
        QCOMPARE(states, boxes);
    }

    // A box that a scope, an option or a tab forces must return to the user's own value when the
    // forcing ends. The test covers forcing on (output, regex) and forcing off (wrap), with a user
    // value opposite to the forced one, since otherwise a lost value would go unnoticed.
    void forcedBoxesComeBack()
    {
        Fixture f;
        Ui::SearchDialog *ui = f.dialog->ui;
        f.dialog->show();
        f.clickScope(QStringLiteral("rbActiveFile"));
        ui->cbWrapSearch->setChecked(true);
        ui->cbOutputResults->setChecked(false);

        f.clickScope(QStringLiteral("rbFolderFiles"));
        QVERIFY(ui->cbOutputResults->isChecked());
        // Output was unchecked by the user and forced on by the folder scope, so "o" proves that
        // the old value was restored. A box that was merely unlocked would read "x".
        f.clickScope(QStringLiteral("rbActiveFile"));
        QCOMPARE(boxState(ui->cbOutputResults), QString("o"));
        QCOMPARE(boxState(ui->cbWrapSearch), QString("x"));

        // The opposite direction: wrap is on by choice, reads "-" while extend is checked, and has
        // to come back as "x".
        ui->cbExtendSelection->setChecked(true);
        QCOMPARE(boxState(ui->cbWrapSearch), QString("-"));
        ui->cbExtendSelection->setChecked(false);
        QCOMPARE(boxState(ui->cbWrapSearch), QString("x"));

        ui->cbRegularExpression->setChecked(false);
        ui->tabSearch->setCurrentWidget(ui->tabCards);
        QCOMPARE(boxState(ui->cbRegularExpression), QString("+"));
        ui->tabSearch->setCurrentWidget(ui->tabText);
        QCOMPARE(boxState(ui->cbRegularExpression), QString("o"));
    }

    void keys_data()
    {
        QTest::addColumn<bool>("replaceBox");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        // An empty name means that the focus stays in the box that got the key.
        QTest::addColumn<QString>("focus");

        // Two boxes times four keys gives eight rows. The box prefix ends in a space because it is
        // joined directly to the key name, as in "find Ctrl+Tab".
        for (bool replace : {false, true}) {
            const char *box = replace ? "replace " : "find ";
            const QString next = replace ? "pbReplaceNext" : "pbFindNext";
            // Ctrl+Tab and Ctrl+Return insert an escape as two characters, a backslash and a
            // letter, so "ab" becomes four characters long. Shift+Return below inserts a real line
            // break instead.
            QTest::addRow("%sCtrl+Tab", box) << replace << int(Qt::Key_Tab) << int(Qt::ControlModifier) << "ab\\t"
                                             << "";
            QTest::addRow("%sCtrl+Return", box) << replace << int(Qt::Key_Return) << int(Qt::ControlModifier) << "ab\\n"
                                                << "";
            QTest::addRow("%sShift+Return", box) << replace << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "ab\n"
                                                 << "";
            // Plain Return leaves the text alone and moves the focus to the "next" button that
            // belongs to the box.
            QTest::addRow("%sReturn", box) << replace << int(Qt::Key_Return) << int(Qt::NoModifier) << "ab" << next;
        }
    }

    void keys()
    {
        QFETCH(bool, replaceBox);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, focus);

        Fixture f;
        f.dialog->show();
        QPlainTextEdit *box = replaceBox ? f.dialog->ui->textReplace : f.dialog->ui->textFind;
        box->setPlainText(QStringLiteral("ab"));
        // setPlainText() leaves the cursor at the start, so without this move the typed characters
        // would land in front of "ab".
        box->moveCursor(QTextCursor::End);
        box->setFocus();
        QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(box->toPlainText(), text);
        // The dialog's focusWidget() gives the child that last took the focus within it, so the
        // check doesn't need the dialog to be the active window.
        QCOMPARE(f.dialog->focusWidget()->objectName(), focus.isEmpty() ? box->objectName() : focus);
    }

    // The expression is checked as the text or the option changes: no search is started and the
    // dialog isn't even shown.
    void liveExpressionCheck()
    {
        Fixture f;
        Ui::SearchDialog *ui = f.dialog->ui;
        ui->cbRegularExpression->setChecked(true);
        ui->textFind->setPlainText(QStringLiteral("("));
        // The expected wording comes from the same expression class, so the test doesn't depend on
        // the exact text of the library's error.
        const DRegularExpression expression(QStringLiteral("("));
        QCOMPARE(ui->textFind->toolTip(), QString("Regex error: " + expression.errorString()));
        const QList<QTextEdit::ExtraSelection> marks = ui->textFind->extraSelections();
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks.first().cursor.selectionStart(), 0);
        QCOMPARE(marks.first().cursor.selectionEnd(), 1);
        QCOMPARE(marks.first().format.underlineStyle(), QTextCharFormat::WaveUnderline);
        QCOMPARE(marks.first().format.underlineColor(), QColor(Qt::red));

        // Turning the option off has to remove both the tool tip and the underline, although the
        // text is still "(".
        ui->cbRegularExpression->setChecked(false);
        QVERIFY(ui->textFind->toolTip().isEmpty());
        QVERIFY(ui->textFind->extraSelections().isEmpty());
    }

    void lengthLimit_data()
    {
        QTest::addColumn<bool>("keyMissing");
        QTest::newRow("2047 stored") << false;
        // With the key absent the dialog must fall back to the same limit of 2047, so both rows
        // share their expected values.
        QTest::newRow("key missing") << true;
    }

    void lengthLimit()
    {
        QFETCH(bool, keyMissing);
        // Has to happen before the Fixture is built, as init() has just stored the key and the
        // dialog would otherwise start with it present.
        if (keyMissing)
            DSettings().remove(QStringLiteral("search/maxLength"));
        Fixture f;
        f.dialog->show();
        // Inserts 53 characters more than the limit. The text is cut to 2047 rather than refused
        // as a whole, and the status bar says why.
        f.dialog->ui->textFind->insertPlainText(QString(2100, QLatin1Char('x')));
        QCOMPARE(f.dialog->ui->textFind->toPlainText().size(), 2047);
        QCOMPARE(f.dialog->statusBar->fullMessage(),
                 QString("Max text length exceeded (2047 characters - adjust in settings)."));
        QCOMPARE(f.dialog->ui->comboFind->lineEdit()->maxLength(), 2047);
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("cards");
        QTest::addColumn<QString>("findText");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("message");

        // Supplies the error text and offset for the expected message, so these follow the
        // expression library in use.
        const DRegularExpression bad(QStringLiteral("a("));
        QTest::newRow("nothing to find") << false << "" << false << "QMessageBox"
                                         << "Input Error - 'Find What:'\nNothing to find";
        // "GRID" has four characters where the card search asks for exactly eight, so it is
        // refused although it isn't empty.
        QTest::newRow("card value") << true << "GRID" << false << "QMessageBox"
                                    << "Input Error - 'Find What:'\n'As Is' option requires exactly 8 characters";
        QTest::newRow("invalid expression") << false << "a(" << true << "QMessageBox"
                                            << QString("Regular expression is invalid!\n\nError: %1\nPosition: %2")
                                                   .arg(bad.errorString())
                                                   .arg(bad.patternErrorOffset());
    }

    void refusals()
    {
        QFETCH(bool, cards);
        QFETCH(QString, findText);
        QFETCH(bool, regex);
        QFETCH(QString, className);
        QFETCH(QString, message);

        Fixture f;
        Ui::SearchDialog *ui = f.dialog->ui;
        f.dialog->show();
        // The text goes into both the text box and the combo box, so a row works with whichever
        // tab it selects.
        ui->textFind->setPlainText(findText);
        ui->comboFind->setEditText(findText);
        ui->cbRegularExpression->setChecked(regex);
        if (cards)
            ui->tabSearch->setCurrentWidget(ui->tabCards);
        // The box blocks prepareSearch() until it is closed, so the answer has to be set up first
        // or the test would hang there.
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        QVERIFY(!f.dialog->prepareSearch(f.dialog->searchOptions(), false));
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().at(0).className, className);
        QCOMPARE(answerer.boxes().at(0).text, message);
        QCOMPARE(answerer.boxes().at(0).title, f.dialog->windowTitle());
    }

    // The message box belongs to the main window while the dialog is hidden, and to the dialog
    // itself once it is shown. Nothing has been entered to find, so both calls are refused.
    void refusalParent()
    {
        // Declared first and so destroyed last, after the dialog that was given a pointer to it.
        QWidget window;
        window.show();
        MdiArea area;
        SearchDialog dialog(&area, &window);
        QWidget *parent = nullptr;
        ModalAnswerer answerer;
        // Notes the parent while the box is still open, then closes it so that prepareSearch() can
        // return. The cast holds because the handler is registered for QMessageBox, which is a
        // QDialog.
        const auto recordParent = [&parent](QWidget *box) {
            parent = box->parentWidget();
            static_cast<QDialog *>(box)->accept();
        };
        answerer.answer(QStringLiteral("QMessageBox"), recordParent);
        QVERIFY(!dialog.prepareSearch(0, false));
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(parent, &window);

        dialog.show();
        // parent still holds the window from the first round, so the last comparison passes only
        // if a second box really came up.
        answerer.answer(QStringLiteral("QMessageBox"), recordParent);
        QVERIFY(!dialog.prepareSearch(0, false));
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(parent, &dialog);
    }

    void quickFind()
    {
        Fixture f;
        Ui::SearchDialog *ui = f.dialog->ui;
        Editor *editor = f.editor();

        // Found forward from the cursor, then wrapped.
        f.dialog->setFindText(QStringLiteral("GRID"));
        // From the start of the deck the three calls select the GRID at 0, the one at 10, and then
        // the one at 0 again after wrapping, which gives the second message.
        f.dialog->quickFindNext(false, false);
        QCOMPARE(f.dialog->statusBar->fullMessage(), QString("Found next."));
        f.dialog->quickFindNext(false, false);
        f.dialog->quickFindNext(false, false);
        QCOMPARE(f.dialog->statusBar->fullMessage(), QString("Found next (wrapped to beginning of file)."));
        QCOMPARE(editor->textCursor().selectionStart(), 0);
        QVERIFY(f.dialog->findHistory.contains("GRID"));

        // The repeat guard: nothing changed since "Not Found!".
        f.dialog->setFindText(QStringLiteral("PSHELL"));
        // The first miss only reports in the status bar. No answer is armed yet, so a box here
        // would block the test. The identical second call is the one that opens a box.
        f.dialog->quickFindNext(false, false);
        QCOMPARE(f.dialog->statusBar->fullMessage(), QString("Not Found!"));
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        f.dialog->quickFindNext(false, false);
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().at(0).text, QString("Nothing found."));

        // Find all marks every match.
        f.dialog->setFindText(QStringLiteral("GRID"));
        f.dialog->quickFindAll(false);
        QCOMPARE(f.dialog->statusBar->fullMessage(), QString("Found 2 occurrence(s) in active file"));
        QCOMPARE(editor->selections.size(), 2);

        // With checkFirst, after a highlighting find-next, nothing changed: nothing is marked again.
        f.dialog->quickFindNext(false, true);
        // The marks are removed by hand, so an empty list after quickFindAll(true) shows that the
        // call skipped its work instead of repeating it.
        editor->clearSelections();
        f.dialog->quickFindAll(true);
        QVERIFY(editor->selections.isEmpty());
        // A changed option ends the skipping. Both matches are upper case like the search text, so
        // matching case still marks two.
        ui->cbMatchCase->setChecked(true);
        f.dialog->quickFindAll(true);
        QCOMPARE(editor->selections.size(), 2);
    }

    // Quick find wraps the expression as the dialog's searches do: alternatives stay inside the
    // comment guard and the word boundaries.
    void quickFindOptions_data()
    {
        QTest::addColumn<QString>("find");
        QTest::addColumn<bool>("comments");
        QTest::addColumn<bool>("words");
        QTest::addColumn<QString>("status");

        // In options.bdf this finds GRID in the first line and the CBAR inside xCBAR in the third.
        // The CBAR in the "$" line is left out.
        QTest::newRow("alternation, ignore comments")
            << "GRID|CBAR" << true << false << "Found 2 occurrence(s) in active file";
        // Only the separate words GR and AR in the last line count. If the boundaries bound to the
        // outer alternatives alone, as in \bGR|AR\b, GRID and both CBARs would match too and the
        // count would be 5.
        QTest::newRow("alternation, whole words") << "GR|AR" << false << true << "Found 2 occurrence(s) in active file";
        // GRID alone remains: one CBAR sits in the comment and the other follows an x, so it
        // doesn't start a word.
        QTest::newRow("both") << "GRID|CBAR" << true << true << "Found 1 occurrence(s) in active file";
    }

    void quickFindOptions()
    {
        QFETCH(QString, find);
        QFETCH(bool, comments);
        QFETCH(bool, words);
        QFETCH(QString, status);
        Fixture f;
        f.area.addFile(f.folder.write(QStringLiteral("options.bdf"), "GRID    1\n$ CBAR in a comment\nxCBAR GR AR\n"));
        f.dialog->setOptionRegularExpression(true);
        f.dialog->setOptionIgnoreComments(comments);
        f.dialog->setOptionMatchWholeWords(words);
        f.dialog->setFindText(find);
        f.dialog->quickFindAll(false);
        QCOMPARE(f.dialog->statusBar->fullMessage(), status);
    }

    // With no document open, quick find returns quietly: no message box, no status text, and the
    // search text isn't added to the history.
    void quickFindWithoutWindow()
    {
        MdiArea area;
        SearchDialog dialog(&area, nullptr);
        dialog.setFindText(QStringLiteral("GRID"));
        dialog.quickFindNext(false, true);
        dialog.quickFindAll(false);
        QVERIFY(dialog.statusBar->fullMessage().isEmpty());
        QVERIFY(dialog.findHistory.isEmpty());
    }

    void showAndClose()
    {
        Fixture f;
        // The spies are connected before show(), since dialogShown is emitted while the dialog is
        // being shown.
        QSignalSpy shown(f.dialog.get(), &SearchDialog::dialogShown);
        QSignalSpy rejected(f.dialog.get(), &QDialog::rejected);
        f.dialog->show();
        QCOMPARE(f.dialog->ui->scopeBox->currentScope(), ScopeBox::ActiveFile);
        QCOMPARE(shown.count(), 1);

        f.dialog->setFindText(QStringLiteral("GRID"));
        f.dialog->quickFindAll(false);
        QVERIFY(!f.editor()->selections.isEmpty());
        // The scope is changed before closing so that the second show can tell a kept scope from
        // the first-show choice, which was the active file.
        f.clickScope(QStringLiteral("rbFolderFiles"));
        // Closing hides the dialog, counts as a rejection and clears the marks that find all left
        // in the editor.
        f.dialog->ui->pbClose->click();
        QVERIFY(f.dialog->isHidden());
        QCOMPARE(rejected.count(), 1);
        QVERIFY(f.editor()->selections.isEmpty());

        f.dialog->show();
        QCOMPARE(f.dialog->ui->scopeBox->currentScope(), ScopeBox::FolderFiles);
        // Still one: dialogShown isn't emitted when the dialog is shown again.
        QCOMPARE(shown.count(), 1);
    }

    // With no file open the first show falls back to the folder scope, where the Fixture's open
    // file would give the active file.
    void firstShowWithoutFile()
    {
        MdiArea area;
        SearchDialog dialog(&area, nullptr);
        dialog.show();
        QCOMPARE(dialog.ui->scopeBox->currentScope(), ScopeBox::FolderFiles);
    }

    void helpKey()
    {
        Fixture f;
        f.dialog->show();
        // Shortcuts reach only the active window, so the key would be lost without this.
        QApplication::setActiveWindow(f.dialog.get());
        QSignalSpy help(f.dialog.get(), &SearchDialog::helpRequested);
        QTest::keySequence(f.dialog.get(), QKeySequence::HelpContents);
        QCOMPARE(help.count(), 1);
        QCOMPARE(help.at(0).at(0).toString(), QString("SearchDialog"));
    }

    // The run buttons have mnemonics of their own, which a key picks alone among the controls
    // that take keys in the scope. Replace All shares every letter with another control: it has
    // the "e" only where the active file's Extend selection is not there to take it.
    void mnemonics_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("shared");
        QTest::newRow("active file") << "rbActiveFile" << QString();
        QTest::newRow("all open files") << "rbAllFiles" << QString();
        QTest::newRow("folder") << "rbFolderFiles" << QString();
    }

    // Groups the visible controls by mnemonic letter and reports letters held by more than one, as
    // "letter: texts". Disabled buttons, and labels whose buddy is missing or disabled, give an
    // empty text and drop out, because their keys do nothing in that scope.
    void mnemonics()
    {
        QFETCH(QString, scope);
        Fixture f;
        f.dialog->show();
        QApplication::setActiveWindow(f.dialog.get());
        f.clickScope(scope);
        QMap<QChar, QStringList> byLetter;
        for (QWidget *widget : f.dialog->findChildren<QWidget *>()) {
            QString text;
            if (auto *button = qobject_cast<QAbstractButton *>(widget))
                text = button->isEnabled() ? button->text() : QString();
            else if (auto *label = qobject_cast<QLabel *>(widget))
                text = label->buddy() && label->buddy()->isEnabled() ? label->text() : QString();
            // mnemonic() gives Alt plus the letter after the ampersand, or an empty sequence if
            // there is none. Masking out Alt below leaves the bare letter as the map key.
            const QKeySequence mnemonic = QKeySequence::mnemonic(text);
            if (widget->isVisible() && !mnemonic.isEmpty())
                byLetter[QChar(mnemonic[0] & ~Qt::ALT).toUpper()] << text;
        }
        QStringList shared;
        for (auto it = byLetter.begin(); it != byLetter.end(); ++it) {
            // Sorted so that the reported text doesn't depend on the order in which the child
            // widgets are found.
            std::sort(it->begin(), it->end());
            if (it->size() > 1)
                shared << QString("%1: %2").arg(it.key(), it->join(", "));
        }
        QTEST(shared.join(" | "), "shared");
        // The key presses run only in this scope, where Alt+E belongs to Replace All.
        if (scope != "rbAllFiles")
            return;
        // Each key presses its button.
        f.dialog->setFindText(QStringLiteral("ZZZ"));
        const QList<QPair<Qt::Key, QString>> keys
            = {{Qt::Key_L, "pbFindAll"}, {Qt::Key_G, "pbTagAll"}, {Qt::Key_E, "pbReplaceAll"}};
        for (const auto &key : keys) {
            QSignalSpy clicked(f.dialog->findChild<QPushButton *>(key.second), &QPushButton::clicked);
            QTest::keyClick(f.dialog.get(), key.first, Qt::AltModifier);
            // A mnemonic clicks as a user does: released a moment later.
            QTRY_COMPARE(clicked.count(), 1);
        }
    }

    void persistedOptions()
    {
        // Must be set before the first dialog is made, as init() has cleared the store and options
        // would otherwise not be kept.
        DSettings().setValue(QStringLiteral("search/persistOptions"), true);
        {
            Fixture f;
            f.dialog->ui->cbMatchCase->setChecked(true);
            f.dialog->ui->cbOutputResults->setChecked(true);
            // Reloading the settings must not reset options the user has just changed in the open
            // dialog.
            f.dialog->reloadSettings();
            QVERIFY(f.dialog->ui->cbMatchCase->isChecked());
        }
        // Read after the block has ended, so the first dialog is gone and the value can only come
        // from the store.
        QCOMPARE(DSettings().value(QStringLiteral("search/optMatchCase")).toBool(), true);
        Fixture again;
        QVERIFY(again.dialog->ui->cbMatchCase->isChecked());
        QVERIFY(again.dialog->ui->cbOutputResults->isChecked());
        // Wrap was never checked, so this guards against a restore that simply turns the options
        // on.
        QVERIFY(!again.dialog->ui->cbWrapSearch->isChecked());
    }
};

// Provides main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestSearchDialog)
#include "tst_searchdialog.moc"
