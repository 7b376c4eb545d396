/*
 * Tests the editing commands of the main window end to end: a test opens files through the shared
 * fixture, prepares text, selection, tags or clipboard, triggers an action or sends a key, and
 * then reads the editors, the clipboard, the settings and the action states. Most tests are driven
 * by a table in the matching _data method. The window is created anew and the settings and
 * clipboard are reset before a data row runs, so rows do not build on each other. Expected card
 * text comes from the card class itself through small helpers. Message boxes are answered by a
 * ModalAnswerer set up before the command runs.
 */
#include "app/clicklabel.h"
#include "core/card/dcard.h"
#include "core/card/replacementsink.h"
#include "core/file/dfile.h"
#include "core/text/documentrewrite.h"
#include "editor/cardhelper.h"
#include "editor/output.h"
#include "editor/steppedundo.h"
#include "mainwindowfixture.h"
#include "tests/support/modalanswerer.h"

#include <QClipboard>
#include <QDockWidget>
#include <QMimeData>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QtTest>

namespace {

// Offsets used by the tests: the first line takes 0 to 6 with its line end, the second starts at
// 7, and its text ends at 13.
const QString twoGrids = QStringLiteral("GRID,1\nGRID,2\n");

// One spreadsheet row as the card writer writes it.
QString cardText(const QString &row, int format)
{
    // The row is parsed leniently. QStringRef only points into the string, so the local copy must
    // live until the parse is done. A row that does not parse comes back with a marker text, which
    // pasteNow looks for before it trusts the expected value.
    DCard card;
    QString text = row;
    if (!card.parseDelimited(QStringRef(&text), QLatin1Char('\t'), true))
        return QStringLiteral("not a card: ") + row;
    return card.toText(format);
}

// Gives the message for a row that is expected to fail. The parse result is ignored, since the
// text is read from the problem that the parse fills in.
QString rowError(const QString &row, bool lenient)
{
    DCard card;
    CardProblem problem;
    QString text = row;
    card.parseDelimited(QStringRef(&text), QLatin1Char('\t'), lenient, &problem);
    return problem.errorText();
}

// Two edits far apart, so that the document keeps two undo steps.
void editTwice(Editor *editor)
{
    // A cursor of its own leaves the editor's cursor to Qt's usual adjustment. For twoGrids the
    // text becomes AGRID,1, GRID,2 and a last line B, so one undo takes away the B and a second
    // one the A.
    QTextCursor cursor(editor->document());
    cursor.insertText(QStringLiteral("A"));
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("B"));
}

// A tool's edit in three steps of the document: each "a" line becomes "b".
bool editInSteps(DDocument *document, int lines)
{
    // Works only on a document that holds just "a" lines, and needs at least 3 of them, as lines /
    // 3 is a divisor below. The result is false if the rewrite does not go through, so callers
    // have to check it.
    return DocumentRewrite::run(
        document,
        [lines](const QString &text, ReplacementSink &sink) {
            for (int line = 0; line < lines; ++line) {
                sink.add({2 * line, 2 * line + 1, QStringLiteral("b")});
                if (line % (lines / 3) == lines / 3 - 1)
                    QThread::msleep(DocumentRewrite::stepMilliseconds + 50);
            }
            sink.endPass();
            return QString(text).replace(QLatin1Char('a'), QLatin1Char('b'));
        },
        [](int) { QCoreApplication::processEvents(); });
}

} // namespace

// The Edit commands of the main window on the editor of the active window: from the menu and tool
// bars (their actions) and by their keys in the editor.
class TestMainWindowEdit : public QObject
{
    Q_OBJECT

private:
    // One fixture serves the whole class. Its window lives from init to cleanup, so no test may
    // keep a pointer to it or its editors for the next one.
    MainWindowFixture fixture;

private slots:
    void initTestCase() { MainWindowFixture::nameApplication(); }

    // Qt Test calls this before each data row as well as before each plain test. The settings are
    // reset before the window is shown, so that the window starts from the defaults and not from
    // what an earlier row stored.
    void init()
    {
        MainWindowFixture::resetSettings();
        QGuiApplication::clipboard()->clear();
        fixture.show();
    }

    void cleanup() { fixture.close(); }

    // Each command once, whether chosen from the menu or pressed as its key in the editor.
    void passThrough_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("tagged");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<QString>("expectedClipboard");
        QTest::addColumn<QString>("expectedTags");

        // A row of the table below. The strings may be plain C strings because Qt Test turns them
        // into QString when they are streamed into a QString column.
        struct Row
        {
            const char *name;
            const char *action;
            QString text;
            // Empty, or "edit twice" with an optional "undo twice" after it; passThrough looks at
            // the start and the end of this text separately.
            const char *prepare;
            // Anchor and position are character offsets in the prepared text; equal values mean a
            // bare cursor without a selection.
            int anchor;
            int position;
            // Numbers of the lines tagged before the command, counted from 0 and separated by
            // blanks. The expected tags use the same form.
            const char *tagged;
            QString expectedText;
            QString expectedClipboard;
            const char *expectedTags;
            // False for a command without a key, which then gets no "by key" row.
            bool hasKey;
        };
        // The test puts this text on the clipboard before the command, so a row that expects it
        // back says that the command leaves the clipboard alone. The paste row inserts it.
        const QString clip = QStringLiteral("before");
        // Selections that end inside the second line show that line commands take whole lines: 0
        // to 9 covers GRID,1 and two characters of GRID,2, yet both lines are commented or tagged.
        // Uncomment takes one $ off a line, so $$GRID,1 keeps one. Toggle turns the tags "0" into
        // "1", as it flips both lines.
        const QList<Row> rows = {
            {"undo", "actionEditUndo", twoGrids, "edit twice", 0, 0, "", "AGRID,1\nGRID,2\n", clip, "", true},
            {"redo", "actionEditRedo", twoGrids, "edit twice, undo twice", 0, 0, "", "AGRID,1\nGRID,2\n", clip, "",
             true},
            {"cut", "actionEditCut", twoGrids, "", 0, 4, "", ",1\nGRID,2\n", "GRID", "", true},
            {"copy", "actionEditCopy", twoGrids, "", 7, 13, "", twoGrids, "GRID,2", "", true},
            {"paste", "actionEditPaste", twoGrids, "", 7, 7, "", "GRID,1\nbeforeGRID,2\n", clip, "", true},
            {"delete", "actionEditDelete", twoGrids, "", 0, 7, "", "GRID,2\n", clip, "", true},
            {"comment", "actionEditComment", twoGrids, "", 0, 9, "", "$GRID,1\n$GRID,2\n", clip, "", true},
            {"uncomment", "actionEditUncomment", "$$GRID,1\n$GRID,2\n", "", 0, 10, "", "$GRID,1\nGRID,2\n", clip, "",
             true},
            {"cut tagged", "actionEditCutTagged", twoGrids, "", 0, 0, "1", "GRID,1\n", "GRID,2\n", "", false},
            {"copy tagged", "actionEditCopyTagged", twoGrids, "", 0, 0, "0 1", twoGrids, twoGrids, "0 1", false},
            {"tag lines", "actionSearchTagAdd", twoGrids, "", 0, 9, "", twoGrids, clip, "0 1", true},
            {"untag lines", "actionSearchTagRemove", twoGrids, "", 8, 8, "0 1", twoGrids, clip, "0", true},
            {"toggle line tags", "actionSearchTagToggle", twoGrids, "", 0, 9, "0", twoGrids, clip, "1", true},
        };
        for (const Row &row : rows) {
            // The 13 commands give 24 rows: 13 from the menu and 11 by key, as the two commands on
            // tagged lines have none.
            for (bool byKey : {false, true}) {
                if (byKey && !row.hasKey)
                    continue;
                QTest::addRow("%s %s", row.name, byKey ? "by key" : "from the menu")
                    << row.action << byKey << row.text << row.prepare << row.anchor << row.position << row.tagged
                    << row.expectedText << row.expectedClipboard << row.expectedTags;
            }
        }
    }

    void passThrough()
    {
        QFETCH(QString, action);
        QFETCH(bool, byKey);
        QFETCH(QString, text);
        QFETCH(QString, prepare);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, tagged);
        QFETCH(QString, expectedText);
        QFETCH(QString, expectedClipboard);
        QFETCH(QString, expectedTags);

        // The file opened last is the active one. The other is there to show at the end that a
        // command does not reach beyond the active window.
        QVERIFY(fixture.open(QStringLiteral("other.bdf"), "GRID,9\n"));
        QVERIFY(fixture.open(QStringLiteral("model.bdf"), text.toLatin1()));
        Editor *editor = fixture.editor();
        if (prepare.startsWith(QLatin1String("edit twice")))
            editTwice(editor);
        if (prepare.endsWith(QLatin1String("undo twice"))) {
            editor->undo();
            editor->undo();
        }
        // Tags, selection and clipboard come after the preparing edits, which could shift them.
        // The offsets in the table therefore count in the text as it stands after those edits.
        MainWindowFixture::tagLines(editor, tagged);
        MainWindowFixture::select(editor, anchor, position);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        QAction *command = fixture.action(action);
        QVERIFY(command->isEnabled());
        if (byKey) {
            editor->setFocus();
            // The key is taken from the action, so the test follows a changed shortcut. What it
            // checks is that pressing it in the editor runs the command once.
            QTest::keySequence(editor, command->shortcut());
        } else {
            command->trigger();
        }

        QCOMPARE(editor->document()->toPlainText(), expectedText);
        QCOMPARE(QGuiApplication::clipboard()->text(), expectedClipboard);
        QCOMPARE(MainWindowFixture::taggedLines(editor), expectedTags);
        // The sub-window list is in the order of creation here, so the first entry is other.bdf.
        QCOMPARE(fixture.window->mdiArea->subWindowList().first()->editor->document()->toPlainText(),
                 QStringLiteral("GRID,9\n"));
    }

    void copyAvailability_data()
    {
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("quickFind");
        QTest::newRow("selection") << true << false << true << true << true;
        QTest::newRow("selection, read-only") << true << true << true << false << true;
        QTest::newRow("no selection") << false << false << false << false << false;
        QTest::newRow("no selection, read-only") << false << true << false << false << false;
    }

    // Copy and quick find need a selection; cut and delete also need a file that can be written.
    void copyAvailability()
    {
        QFETCH(bool, selection);
        QFETCH(bool, readOnly);
        QFETCH(bool, copy);
        QFETCH(bool, cut);
        QFETCH(bool, quickFind);

        MdiSubWindow *window = fixture.open(QStringLiteral("a.bdf"), twoGrids.toLatin1());
        QVERIFY(window);
        window->setReadOnly(readOnly);
        QCOMPARE(window->editor->isReadOnly(), readOnly);
        // The state changes twice, so that the last change decides.
        MainWindowFixture::select(window->editor, 0, selection ? 0 : 4);
        // For a row with a selection the steps are none, then 2 to 6; for a row without one they
        // are 0 to 4, then none. An action that missed the second change would still show the
        // first state.
        MainWindowFixture::select(window->editor, 2, selection ? 6 : 2);

        QCOMPARE(fixture.action("actionEditCopy")->isEnabled(), copy);
        QCOMPARE(fixture.action("actionEditCut")->isEnabled(), cut);
        QCOMPARE(fixture.action("actionEditDelete")->isEnabled(), cut);
        QCOMPARE(fixture.action("actionSearchQuickFind")->isEnabled(), quickFind);
    }

    // Another program's clipboard change: Paste follows text on the clipboard, a block copy is forgotten.
    // Ctrl+C in a dock's text copies the dock's selection, also while the active editor has one:
    // the focused view's copy wins over the shortcut of Edit > Copy.
    void copyKeyInADock_data()
    {
        QTest::addColumn<QString>("dock");
        QTest::newRow("Search Results") << "dockSearchResults";
        QTest::newRow("Tool Output") << "dockToolOutput";
        QTest::newRow("card helper") << "dockCardHelper";
    }

    void copyKeyInADock()
    {
        QFETCH(QString, dock);
        MdiSubWindow *window = fixture.open(QStringLiteral("a.bdf"), twoGrids.toLatin1());
        QVERIFY(window);
        // This selection stays while the dock is used. It makes Edit > Copy available, so a
        // shortcut that won over the dock would put GRID,1 on the clipboard and fail the test.
        MainWindowFixture::select(window->editor, 0, 6);
        QVERIFY(fixture.action("actionEditCopy")->isEnabled());
        auto *dockWidget = fixture.window->findChild<QDockWidget *>(dock);
        QVERIFY(dockWidget);
        dockWidget->show();
        dockWidget->raise();
        QPlainTextEdit *output = dockWidget->findChild<Output *>();
        QTextEdit *browser = dockWidget->findChild<QTextBrowser *>("cardBrowser");
        // The two possible views share no type the conditional could choose by itself, so one side
        // is cast to QWidget. A dock without an Output falls back to the card browser.
        QWidget *view = output ? static_cast<QWidget *>(output) : browser;
        QVERIFY(view);
        if (output) {
            // Both output views get the line, which saves a case by dock name; only the view under
            // test is selected and asked to copy.
            fixture.window->toolOutput->appendText(QStringLiteral("ERROR: in the report"));
            fixture.window->searchResults->appendText(QStringLiteral("ERROR: in the report"));
            output->selectAll();
        } else {
            browser->setPlainText(QStringLiteral("ERROR: in the report"));
            browser->selectAll();
        }
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        // Clearing first makes sure that the text found afterwards comes from this key press. The
        // comparison trims it, so a line end in the selection does not count.
        QApplication::clipboard()->clear();
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text().trimmed(), QStringLiteral("ERROR: in the report"));
        // In the editor the key still copies the editor's selection.
        window->editor->setFocus();
        QTRY_VERIFY(window->editor->hasFocus());
        QTest::keyClick(window->editor, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("GRID,1"));
    }

    // The columns hold the paste state forced before the change, what then arrives on the
    // clipboard, and the state expected after it. For a read-only file both states are equal, even
    // where they do not fit the content, which shows that the change leaves the actions untouched.
    void clipboardChange_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("enabledBefore");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("enabledAfter");
        QTest::newRow("text") << false << false << "GRID,3" << true;
        QTest::newRow("cleared") << false << true << "" << false;
        QTest::newRow("no text") << false << true << "image" << false;
        QTest::newRow("read-only, text: left alone") << true << false << "GRID,3" << false;
        QTest::newRow("read-only, cleared: left alone") << true << true << "" << true;
    }

    void clipboardChange()
    {
        QFETCH(bool, readOnly);
        QFETCH(bool, enabledBefore);
        QFETCH(QString, content);
        QFETCH(bool, enabledAfter);

        MdiSubWindow *window = fixture.open(QStringLiteral("a.bdf"), twoGrids.toLatin1());
        QVERIFY(window);
        window->setReadOnly(readOnly);
        fixture.action("actionEditPaste")->setEnabled(enabledBefore);
        fixture.action("actionEditPasteCardsNow")->setEnabled(enabledBefore);
        // A width of 8 stands for an earlier block copy, remembered by both the window and the
        // editor. Both must be 0 afterwards, also for a read-only file.
        fixture.window->columnCopyWidth = 8;
        window->editor->columnCopyWidth = 8;

        if (content == QLatin1String("image")) {
            auto *data = new QMimeData;
            // A private format without any text, so the clipboard is filled but offers nothing to
            // paste as text. The clipboard takes ownership of the data object.
            data->setData(QStringLiteral("application/x-corvale-test"), "bytes");
            QGuiApplication::clipboard()->setMimeData(data);
        } else if (content.isEmpty()) {
            // The clipboard is already empty after init, so it gets a text first to make the
            // clearing a real change. That text may itself switch the paste actions, which is why
            // their state is forced again before clear().
            QGuiApplication::clipboard()->setText(QStringLiteral("x"));
            fixture.action("actionEditPaste")->setEnabled(enabledBefore);
            fixture.action("actionEditPasteCardsNow")->setEnabled(enabledBefore);
            QGuiApplication::clipboard()->clear();
        } else {
            QGuiApplication::clipboard()->setText(content);
        }

        QCOMPARE(fixture.action("actionEditPaste")->isEnabled(), enabledAfter);
        QCOMPARE(fixture.action("actionEditPasteCardsNow")->isEnabled(), enabledAfter);
        QCOMPARE(fixture.window->columnCopyWidth, 0);
        QCOMPARE(window->editor->columnCopyWidth, 0);
    }

    // The format is the number that Paste now stores: 7 with free, large and precision all chosen,
    // 2 with large alone, and 0 with fixed and small.
    void pasteNow_data()
    {
        QTest::addColumn<QString>("checked");
        QTest::addColumn<bool>("strict");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("inserted");

        const QString grid = QStringLiteral("GRID\t1\t\t0.\t1.5\t2.");
        const QString quad = QStringLiteral("CQUAD4\t10\t1\t1\t2\t3\t4");
        QTest::newRow("free, large, max precision")
            << "actionEditPasteCardsFree actionEditPasteCardsLarge actionEditPasteCardsPrecision" << false
            << grid + "\n" + quad << 7 << cardText(grid, 7) + cardText(quad, 7);
        QTest::newRow("fixed, small") << "actionEditPasteCardsFixed actionEditPasteCardsSmall" << false
                                      << grid + "\n" + quad << 0 << cardText(grid, 0) + cardText(quad, 0);
        QTest::newRow("large alone") << "actionEditPasteCardsFixed actionEditPasteCardsLarge" << false << quad << 2
                                     << cardText(quad, 2);
        const QString plainReal = QStringLiteral("GRID\t2\t\t1\t2\t3");
        // In strict mode the integer 1 is not taken for a real. The row is not lost: it goes in as
        // a comment line below a comment with the error. Lenient mode reads the same row as if it
        // had 1., 2. and 3., which is how the expected text of the next row is built.
        QTest::newRow("strict refuses a real without a point")
            << "actionEditPasteCardsFixed actionEditPasteCardsSmall" << true << plainReal << 0
            << "$#cvERROR: " + rowError(plainReal, false) + "\n$" + plainReal + "\n";
        QTest::newRow("lenient takes it") << "actionEditPasteCardsFixed actionEditPasteCardsSmall" << false << plainReal
                                          << 0 << cardText(QStringLiteral("GRID\t2\t\t1.\t2.\t3."), 0);
    }

    void pasteNow()
    {
        QFETCH(QString, checked);
        QFETCH(bool, strict);
        QFETCH(QString, rows);
        QFETCH(int, format);
        QFETCH(QString, inserted);
        // An expected text that could not be built is caught here, instead of showing up as a
        // puzzling difference further down.
        QVERIFY(!inserted.contains(QStringLiteral("not a card")));

        QVERIFY(fixture.open(QStringLiteral("a.bdf"), "ENDDATA"));
        // Precision is a switch of its own that the names in the table can only turn on, so it is
        // turned off first. The layout and width choices are named in each row.
        fixture.action("actionEditPasteCardsPrecision")->setChecked(false);
        for (const QString &name : checked.split(QLatin1Char(' ')))
            fixture.action(name)->setChecked(true);
        fixture.action("actionEditPasteCardsStrict")->setChecked(strict);
        QGuiApplication::clipboard()->setText(rows);
        // Choosing the format alone stores nothing.
        QVERIFY(!DSettings().contains(QStringLiteral("pasteCardsFormat")));

        QAction *pasteNow = fixture.action("actionEditPasteCardsNow");
        QVERIFY(pasteNow->isEnabled());
        pasteNow->trigger();
        QCOMPARE(fixture.editor()->document()->toPlainText(), inserted + QStringLiteral("ENDDATA"));
        QCOMPARE(DSettings().value(QStringLiteral("pasteCardsFormat")), QVariant(format));
        QCOMPARE(DSettings().value(QStringLiteral("pasteCardsStrict")), QVariant(strict));
    }

    // Ctrl+Shift+V in the editor is Paste now, once, not the editor's own paste.
    void pasteNowKey()
    {
        QVERIFY(fixture.open(QStringLiteral("a.bdf"), "ENDDATA"));
        const QString quad = QStringLiteral("CQUAD4\t10\t1\t1\t2\t3\t4");
        QGuiApplication::clipboard()->setText(quad);
        Editor *editor = fixture.editor();
        editor->setFocus();
        QTest::keySequence(editor, QKeySequence(QStringLiteral("Ctrl+Shift+V")));
        // The row appears as a written card. The editor's own paste would have put in the tabbed
        // row as it is, and a key handled twice would have added a second card. Without a choice
        // made, the format is 0.
        QCOMPARE(editor->document()->toPlainText(), cardText(quad, 0) + QStringLiteral("ENDDATA"));
        QCOMPARE(DSettings().value(QStringLiteral("pasteCardsFormat")), QVariant(0));
    }

    // An empty answer means that no question may come up.
    void blockMode_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("wrapAfter");
        QTest::newRow("no wrapping: no question") << false << "" << false;
        QTest::newRow("wrapping, Yes: wrapping off") << true << "Yes" << false;
        QTest::newRow("wrapping, No: wrapping stays") << true << "No" << true;
    }

    void blockMode()
    {
        QFETCH(bool, wrap);
        QFETCH(QString, answer);
        QFETCH(bool, wrapAfter);

        // Two files are open because the mode is meant for all editors, not only for the active
        // one.
        QVERIFY(fixture.open(QStringLiteral("a.bdf"), "GRID,1\n"));
        QVERIFY(fixture.open(QStringLiteral("b.bdf"),
                             "GRID    1               1.      2.      3.\n"
                             "GRID    2               4.      5.      6.\n"));
        QAction *wordWrap = fixture.action("actionViewLineWrap");
        if (wrap)
            wordWrap->trigger();
        QCOMPARE(wordWrap->isChecked(), wrap);

        // The answer is set before the trigger, as a modal box holds up trigger() until somebody
        // closes it.
        ModalAnswerer answerer;
        if (!answer.isEmpty())
            answerer.press(answer);
        fixture.action("actionEditBlockMode")->trigger();
        QVERIFY_ANSWERED(answerer);
        if (!answer.isEmpty()) {
            QCOMPARE(answerer.boxes().at(0).title, QStringLiteral("Corvale"));
            QCOMPARE(answerer.boxes().at(0).text,
                     QStringLiteral("Note: Block selection will not work with Line Wrapping enabled.\nDo you want to "
                                    "turn off Line Wrapping now?"));
            QCOMPARE(answerer.boxes().at(0).standardButtons, QMessageBox::Yes | QMessageBox::No);
        }
        QCOMPARE(wordWrap->isChecked(), wrapAfter);
        QCOMPARE(fixture.editor()->lineWrapMode() != QPlainTextEdit::NoWrap, wrapAfter);
        // The mode goes on whatever the answer was. Answering No only keeps the wrapping, so the
        // drag below is tried just for the rows that end without it.
        QVERIFY(fixture.window->blockLabel->isActive());
        for (MdiSubWindow *window : fixture.window->mdiArea->subWindowList())
            QVERIFY(window->editor->blockModeRequested);

        if (!wrapAfter) {
            // A plain drag now selects a block of columns.
            Editor *editor = fixture.editor();
            const QRect first = editor->cursorRect(QTextCursor(editor->document()->findBlockByNumber(0)));
            const QRect second = editor->cursorRect(QTextCursor(editor->document()->findBlockByNumber(1)));
            // The drag goes from column 8 of the first line to column 16 of the second. The extra
            // pixel puts the point inside the character cell instead of on its border, where
            // rounding could choose the column before.
            const QPoint from(first.left() + 8 * editor->charWidth + 1, first.center().y());
            const QPoint to(second.left() + 16 * editor->charWidth + 1, second.center().y());
            QTest::mousePress(editor->viewport(), Qt::LeftButton, Qt::NoModifier, from);
            // The event reports the left button as held down, which makes the move a drag and not
            // a mere hover.
            QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(editor->viewport(), &move);
            QTest::mouseRelease(editor->viewport(), Qt::LeftButton, Qt::NoModifier, to);
            QVERIFY(editor->blockMode);
            QCOMPARE(editor->startColumn(), 8);
            QCOMPARE(editor->endColumn(), 16);
        }

        fixture.action("actionEditBlockMode")->trigger();
        QVERIFY(!fixture.window->blockLabel->isActive());
        for (MdiSubWindow *window : fixture.window->mdiArea->subWindowList())
            QVERIFY(!window->editor->blockModeRequested);
    }

    void insertMode()
    {
        QVERIFY(fixture.open(QStringLiteral("a.bdf"), "GRID,1\n"));
        QVERIFY(fixture.open(QStringLiteral("b.bdf"), "GRID,2\n"));
        QAction *insert = fixture.action("actionEditInsertMode");
        // The mode starts off, so the first trigger turns it on and the second off again. The
        // action, the label and both editors must agree each time.
        for (bool on : {true, false}) {
            insert->trigger();
            QCOMPARE(insert->isChecked(), on);
            QCOMPARE(fixture.window->insertLabel->isActive(), on);
            for (MdiSubWindow *window : fixture.window->mdiArea->subWindowList())
                QCOMPARE(window->editor->insertMode, on);
        }
    }

    // The Insert key and the INS label switch one mode: after the key, a double-click turns it off.
    void insertKeyThenLabel()
    {
        QVERIFY(fixture.open(QStringLiteral("a.bdf"), "GRID,1\n"));
        QAction *insert = fixture.action("actionEditInsertMode");
        ClickLabel *label = fixture.window->insertLabel;
        // The key goes to the MDI area and not to an editor, so this covers the way through the
        // area's own mode flag.
        QTest::keyClick(fixture.window->mdiArea, Qt::Key_Insert);
        QVERIFY(fixture.window->mdiArea->insertMode);
        QVERIFY(insert->isChecked());
        QVERIFY(label->isActive());

        QTest::mouseDClick(label, Qt::LeftButton);
        QVERIFY(!fixture.window->mdiArea->insertMode);
        QVERIFY(!insert->isChecked());
        QVERIFY(!label->isActive());
        QVERIFY(!fixture.editor()->insertMode);
        // A refresh of the status bar sets the label from the stored mode. The second check would
        // fail if some copy of the mode were still on after the double-click.
        fixture.window->updateStatusBar();
        QVERIFY(!label->isActive());
    }

    void closeAskedWhileUndoing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("tabClosed");
        // The casts are needed because the columns are declared as int, and Qt Test insists on the
        // exact type of a column.
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier) << "Close follows once this has ended."
                                << true;
        const QString stays = "This cannot be stopped part way: the file stays read-only until it has ended.";
        // A key of 0 stands for closing the progress dialog directly, as the window system would
        // on Alt+F4.
        QTest::newRow("Alt+F4 on the progress") << 0 << 0 << stays << false;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << stays << false;
    }

    // While an undo goes in steps the window takes no keys: a close asked meanwhile follows once the
    // undo has ended, and the progress says so; its own close says why it stays.
    void closeAskedWhileUndoing()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, note);
        QFETCH(bool, tabClosed);
        const int lines = 3000;
        fixture.open("deck.dat", QByteArray("a\n").repeated(lines));
        Editor *editor = fixture.editor();
        QVERIFY(editInSteps(editor->document(), lines));
        // The step time is shared by all undos. With 0 each piece of the undo ends its step at
        // once, so the event loop gets to run in between. The value is put back right after the
        // undo, before any check that could leave the test early.
        const int before = SteppedUndo::stepMilliseconds;
        SteppedUndo::stepMilliseconds = 0;
        QString label;
        bool stayed = false;
        // trigger() does not return before the undo has ended, so the close has to come from a
        // timer that fires while the undo lets events through. Capturing locals by reference is
        // fine, since they outlive that call. Without a progress dialog stayed remains false and
        // the test fails.
        QTimer::singleShot(0, fixture.window.get(), [&] {
            auto *progress = fixture.window->findChild<QProgressDialog *>();
            if (!progress)
                return;
            // The dialog is the active window, as the window system makes it: the main window's
            // shortcuts do not see the keys.
            QApplication::setActiveWindow(progress);
            // The keys may go to the blocked main window, where the focus was.
            if (key)
                QTest::keyClick(key == Qt::Key_Escape ? static_cast<QWidget *>(progress) : fixture.window.get(),
                                Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            else
                progress->close();
            // Read at once, while the undo is still under way: the dialog must have survived the
            // request, and its text must already carry the note.
            stayed = progress->isVisible();
            label = progress->labelText();
        });
        fixture.action("actionEditUndo")->trigger();
        SteppedUndo::stepMilliseconds = before;
        QVERIFY(stayed);
        QVERIFY2(label.startsWith("Undoing the last edit of deck.dat...\n\n" + note), qPrintable(label));
        // The tab is still there at this point even after Ctrl+W, because the close waits for the
        // event loop. The undo has run to its end, with all 3000 lines back to "a".
        QCOMPARE(fixture.editor()->document()->toPlainText(), QString("a\n").repeated(lines));
        QVERIFY(fixture.window->findChild<QProgressDialog *>() == nullptr);
        // Now the delayed close gets its turn. No question about saving may come up, as the undo
        // has taken back the only edit. For the other two rows the file stays open.
        ModalAnswerer none;
        QCoreApplication::processEvents();
        QVERIFY_ANSWERED(none);
        QCOMPARE(fixture.window->mdiArea->subWindowList().isEmpty(), tabClosed);
    }

    // The card helper follows the card the user lands on: a jump from a report line selects the
    // card, and an undo that puts the old name back leaves the cursor where it was.
    void cardHelperFollowsJumpsAndUndo()
    {
        MainWindow &window = *fixture.window;
        const QString deck = QStringLiteral("BEGIN BULK\nGRID    1\nCBAR    2       1       1       2\n");
        MdiSubWindow *sub = fixture.open("deck.bdf", deck.toUtf8());
        const QString path = sub->file()->path();
        Editor *editor = sub->editor;
        // BEGIN BULK and its line end take 11 characters, so 13 lies inside the word GRID. The
        // helper's name is polled because it follows the cursor with a delay.
        MainWindowFixture::select(editor, 13, 13);
        QTRY_COMPARE(window.cardHelper->currentCardName(), QString("GRID"));

        const int cbar = deck.indexOf("CBAR");
        // CBAR starts at 21 and the deck has 55 characters, so the range 21 to 54 is the card
        // without its last line end. Sending the signal stands in for a click on a report line.
        emit window.toolOutput->goToLineRequested(path, 0, cbar, deck.size() - 1);
        QVERIFY(editor->textCursor().hasSelection());
        QTRY_COMPARE(window.cardHelper->currentCardName(), QString("CBAR"));

        MainWindowFixture::select(editor, cbar, cbar + 4);
        // Typing over the selected name leaves the cursor at 25, behind CROD. The undo must bring
        // CBAR back with the cursor still there, and the helper has to notice the new name
        // although the position is unchanged.
        QTest::keyClicks(editor, "CROD");
        QTRY_COMPARE(window.cardHelper->currentCardName(), QString("CROD"));
        const int position = editor->textCursor().position();
        fixture.action("actionEditUndo")->trigger();
        QCOMPARE(editor->textCursor().position(), position);
        QTRY_COMPARE(window.cardHelper->currentCardName(), QString("CBAR"));
    }

    // Paths in the table begin with "work" or "model" as placeholders for the two scratch folders.
    // The column existsIn says in which of them sub/a.bdf is created. An empty message means that
    // the file opens; otherwise the box must show that message and no file opens.
    void goToFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("existsIn");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("opened");

        const QString include = QStringLiteral("$include 'sub/a.bdf'\n");
        const QString unresolved = QStringLiteral("Unable to resolve filepath!");
        QTest::newRow("working folder") << include << 0 << "work"
                                        << ""
                                        << "work/sub/a.bdf";
        QTest::newRow("beside the active file") << include << 0 << "model"
                                                << ""
                                                << "model/sub/a.bdf";
        QTest::newRow("both: the working folder first") << include << 0 << "work model"
                                                        << ""
                                                        << "work/sub/a.bdf";
        // The path may run on to the next line, whose leading blanks are dropped when the parts
        // are joined.
        QTest::newRow("path over two lines") << "INCLUDE 'sub/\n        a.bdf'\n"
                                             << 0 << "model"
                                             << ""
                                             << "model/sub/a.bdf";
        QTest::newRow("eight blanks") << "INCLUDE        'sub/a.bdf'\n"
                                      << 0 << "model"
                                      << ""
                                      << "model/sub/a.bdf";
        QTest::newRow("cursor on the second line") << "$ c\n" + include << 1 << "model"
                                                   << ""
                                                   << "model/sub/a.bdf";
        // One blank more than in the row above and the line is no longer taken for an INCLUDE. The
        // rows from here to the missing file never get as far as looking for a file.
        QTest::newRow("nine blanks") << "INCLUDE         'sub/a.bdf'\n" << 0 << "model" << unresolved << "";
        QTest::newRow("a tab") << "INCLUDE\t'sub/a.bdf'\n" << 0 << "model" << unresolved << "";
        QTest::newRow("a blank before INCLUDE") << " INCLUDE 'sub/a.bdf'\n" << 0 << "model" << unresolved << "";
        QTest::newRow("no quoted path") << "INCLUDE\n" << 0 << "model" << unresolved << "";
        QTest::newRow("the INCLUDE line is the next one") << "$ c\n" + include << 0 << "model" << unresolved << "";
        // With the file in neither folder the message names the place beside the active file, the
        // last one tried.
        QTest::newRow("missing") << include << 0 << ""
                                 << "Resolved filepath does not exist:\n'model/sub/a.bdf'"
                                 << "";
    }

    void goToFile()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QString, existsIn);
        QFETCH(QString, message);
        QFETCH(QString, opened);

        ScratchFolder work;
        ScratchFolder files;
        const QString modelFolder = files.filePath(QStringLiteral("model"));
        const QString workFolder = work.path();
        // Puts the real folders in place of the two placeholders. It takes its argument by value,
        // so the strings from the table stay as they are, and it works on a path inside a message
        // as well.
        auto real = [&](QString path) {
            return path.replace(QLatin1String("model/"), modelFolder + QLatin1Char('/'))
                .replace(QLatin1String("work/"), workFolder + QLatin1Char('/'));
        };
        if (existsIn.contains(QLatin1String("work")))
            work.write(QStringLiteral("sub/a.bdf"), "GRID,5\n");
        if (existsIn.contains(QLatin1String("model")))
            files.write(QStringLiteral("model/sub/a.bdf"), "GRID,5\n");
        const QString before = QDir::currentPath();
        // The working folder belongs to the whole process, so it is put back as soon as the
        // command has run, ahead of the checks on its outcome.
        QDir::setCurrent(workFolder);

        fixture.window->addFiles({files.write(QStringLiteral("model/main.dat"), text.toLatin1())});
        MdiSubWindow *window = fixture.window->mdiArea->currentSubWindow();
        QVERIFY(window);
        QTextCursor cursor(window->editor->document()->findBlockByNumber(line));
        // With the cursor behind the path, the command has to work from the line the cursor is in
        // and not from the text that follows it.
        cursor.movePosition(QTextCursor::EndOfBlock);
        window->editor->setTextCursor(cursor);

        ModalAnswerer answerer;
        if (!message.isEmpty())
            answerer.press(QMessageBox::Ok);
        fixture.action("actionEditGoto")->trigger();
        QDir::setCurrent(before);
        QVERIFY_ANSWERED(answerer);

        if (message.isEmpty()) {
            QCOMPARE(fixture.window->mdiArea->subWindowList().size(), 2);
            const QSharedPointer<DFile> file = fixture.window->mdiArea->currentSubWindow()->file();
            // The canonical form is compared because a temporary folder may be reached through a
            // symbolic link, which would make two spellings of one path differ.
            QCOMPARE(file->path(), QFileInfo(real(opened)).canonicalFilePath());
            QCOMPARE(file->type, DFile::NastranModel);
        } else {
            QCOMPARE(answerer.boxes().size(), 1);
            QCOMPARE(answerer.boxes().at(0).title, QStringLiteral("Corvale"));
            QCOMPARE(answerer.boxes().at(0).text, real(message));
            QCOMPARE(answerer.boxes().at(0).standardButtons, QMessageBox::Ok);
            QCOMPARE(fixture.window->mdiArea->subWindowList().size(), 1);
            // A failed jump must leave the file alone: no tab is added and the text is not marked
            // as changed.
            QVERIFY(!window->editor->document()->isModified());
        }
    }
};

QTEST_MAIN(TestMainWindowEdit)
#include "tst_mainwindowedit.moc"
