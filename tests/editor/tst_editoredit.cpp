/*
 * Checks editor commands that work on whole lines or on the clipboard: tagging, commenting,
 * cutting tagged lines and pasting delimited rows as cards, and that a read-only document refuses
 * edits. A table row supplies a Command, and the test runs it on a new editor and compares what it
 * leaves behind, in most cases the text and the effect of one undo. Tags live in a bit of each
 * text block's user state, which the helpers read and write directly. Expected card text is
 * produced by DCard itself, so initTestCase() loads the card library before the tables are built.
 */
#include "core/card/dcard.h"
#include "core/text/ddocument.h"
#include "core/settings/dsettings.h"
#include "editor/editor.h"
#include "editorfixture.h"

#include <QClipboard>
#include <QTextBlock>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Numbers of the tagged lines, joined by blanks.
QString taggedLines(const QTextDocument *document)
{
    // Walks the document in order, so the numbers come out ascending and can be compared with a
    // plain string such as "0 2".
    QStringList lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // A block that was never given a state has -1, whose bits are all set, so without qAbs()
        // it would look tagged. qAbs(-1) is 1, and 1 & 8 is 0.
        if (qAbs(block.userState()) & 8)
            lines << QString::number(block.blockNumber());
    }
    return lines.join(QLatin1Char(' '));
}

// Adds tags only; lines that are not listed keep the state they have.
void tagLines(QTextDocument *document, const QString &lines)
{
    for (const QString &line : lines.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QTextBlock block = document->findBlockByNumber(line.toInt());
        // Sets the tag bit and keeps the others: a fresh state of -1 becomes 1 | 8 = 9.
        block.setUserState(qAbs(block.userState()) | 8);
    }
}

// start becomes the anchor and end the cursor position, so equal values leave a bare cursor on
// that line.
void select(Editor *editor, int start, int end)
{
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}

using Command = std::function<void(Editor *)>;

// One row written as a card by the card writer.
QString cardText(const QString &row, QChar delimiter, int format = 0, bool lenient = true)
{
    DCard card;
    CardProblem problem;
    // A QStringRef refers to the characters of its string without copying them, so this copy has
    // to live as long as they are in use.
    QString text = row;
    // A row that fails returns a marker instead of an empty text. pasteCards() looks for it, so
    // that a mistake in the table is not taken for an expected result.
    if (!card.parseDelimited(QStringRef(&text), delimiter, lenient, &problem))
        return QStringLiteral("not a card: ") + row;
    return card.toText(format);
}

// The error text of a row that does not parse.
QString rowError(const QString &row, QChar delimiter, bool lenient = true)
{
    // The parse result is ignored, as only the problem matters here. A row without an error would
    // give an empty text, which pasteCards() rejects as an expectation.
    DCard card;
    CardProblem problem;
    QString text = row;
    card.parseDelimited(QStringRef(&text), delimiter, lenient, &problem);
    return problem.errorText();
}

// Parses leniently, as does the row that expects a warning, so both meet the same rules.
QString rowWarning(const QString &row, QChar delimiter)
{
    DCard card;
    CardProblem problem;
    QString text = row;
    card.parseDelimited(QStringRef(&text), delimiter, true, &problem);
    return problem.warningText();
}

} // namespace

// Registers the function type for the test tables, since QTest::addColumn() and QFETCH work only
// with declared meta-types.
Q_DECLARE_METATYPE(Command)

class TestEditorEdit : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, ahead of the first test and its table, whereas init() runs before every row.
    void initTestCase()
    {
        EditorFixture::writeSettings({});
        fixture.loadCardLibrary();
    }

    void init()
    {
        // Sets the tag string that the expected lines of pasteCards() begin with, as in
        // "$#cvERROR: ".
        EditorFixture::writeSettings({{"rezave/tagStr", "$#cv"}});
        QApplication::clipboard()->setText(QStringLiteral("before"));
    }

    void lineCommands_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tagged");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<QString>("expectedTags");
        QTest::addColumn<QString>("clipboard");

        const QString abc = QStringLiteral("a\nb\nc");
        const Command toggle = [](Editor *e) { e->toggleBlockTags(); };
        const Command tag = [](Editor *e) { e->tagBlocks(); };
        const Command untag = [](Editor *e) { e->untagBlocks(); };
        const Command cutTagged = [](Editor *e) { e->cutTaggedBlocks(); };
        const Command comment = [](Editor *e) { e->commentSelection(); };
        const Command uncomment = [](Editor *e) { e->uncommentSelection(); };

        // A margin selection of line 0 runs to the start of line 1 (position 2).
        QTest::newRow("toggle leaves the next line") << abc << "1" << 0 << 2 << toggle << abc << "0 1"
                                                     << "before";
        QTest::newRow("toggle flips") << abc << "0 2" << 0 << 4 << toggle << abc << "1 2"
                                      << "before";
        QTest::newRow("toggle without selection") << abc << "" << 3 << 3 << toggle << abc << "1"
                                                  << "before";
        QTest::newRow("tag includes the next line") << abc << "" << 0 << 2 << tag << abc << "0 1"
                                                    << "before";
        QTest::newRow("untag includes the next line") << abc << "0 1 2" << 0 << 2 << untag << abc << "2"
                                                      << "before";
        QTest::newRow("tag selection") << abc << "" << 0 << 0 << Command([](Editor *e) {
            e->tagBlocks(Editor::Selection {2, 2});
        }) << abc << "1 2"
                                       << "before";
        QTest::newRow("clear all tags") << abc << "0 2" << 0 << 0 << Command([](Editor *e) { e->clearAllTags(); })
                                        << abc << ""
                                        << "before";
        // Each copied line ends with a line break, the document's last line included.
        QTest::newRow("copy tagged") << abc << "0 2" << 0 << 0 << Command([](Editor *e) { e->copyTaggedBlocks(); })
                                     << abc << "0 2"
                                     << "a\nc\n";
        QTest::newRow("cut tagged with the last line") << abc << "0 2" << 0 << 0 << cutTagged << "b"
                                                       << ""
                                                       << "a\nc\n";
        // Cutting the last line has to take the break before it too, or "a\nc" would be followed
        // by an empty line.
        QTest::newRow("cut tagged last line after an untagged one") << "a\nb\nc\nd"
                                                                    << "1 3" << 0 << 0 << cutTagged << "a\nc"
                                                                    << ""
                                                                    << "b\nd\n";
        QTest::newRow("cut tagged first line") << abc << "0" << 0 << 0 << cutTagged << "b\nc"
                                               << ""
                                               << "a\n";
        QTest::newRow("cut tagged keeps the tags that stay") << "a\nb\nc\nd"
                                                             << "1" << 0 << 0 << Command([](Editor *e) {
                                                                    // The cut has to come first, because the selection
                                                                    // below counts positions in the shortened text.
                                                                    e->cutTaggedBlocks();
                                                                    e->tagBlocks(Editor::Selection {2, 0});
                                                                })
                                                             << "a\nc\nd"
                                                             << "1"
                                                             << "b\n";
        QTest::newRow("comment lines") << abc << "" << 0 << 3 << comment << "$a\n$b\nc"
                                       << ""
                                       << "before";
        // Commenting follows toggling here: a line that the selection only touches at its start is
        // left out.
        QTest::newRow("comment leaves the line after a line break") << abc << "" << 0 << 2 << comment << "$a\nb\nc"
                                                                    << ""
                                                                    << "before";
        QTest::newRow("comment without selection") << abc << "" << 2 << 2 << comment << "a\n$b\nc"
                                                   << ""
                                                   << "before";
        QTest::newRow("comment keeps tags") << abc << "1" << 0 << 5 << comment << "$a\n$b\n$c"
                                            << "1"
                                            << "before";
        // Only the first dollar goes, so "$$x" stays a comment as "$x". Line z has none and
        // remains as it is.
        QTest::newRow("uncomment removes one dollar") << "$$x\n$y\nz"
                                                      << "" << 0 << 8 << uncomment << "$x\ny\nz"
                                                      << ""
                                                      << "before";
        QTest::newRow("uncomment leaves the line after a line break") << "$a\n$b"
                                                                      << "" << 0 << 3 << uncomment << "a\n$b"
                                                                      << ""
                                                                      << "before";
    }

    void lineCommands()
    {
        QFETCH(QString, text);
        QFETCH(QString, tagged);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(Command, command);
        QFETCH(QString, expectedText);
        QFETCH(QString, expectedTags);
        QFETCH(QString, clipboard);

        std::unique_ptr<Editor> editor(fixture.editor(text));
        tagLines(editor->document(), tagged);
        select(editor.get(), start, end);
        // Read back from the document, so that the undo check compares the text as the editor
        // holds it.
        const QString before = editor->document()->toPlainText();
        command(editor.get());
        QCOMPARE(editor->document()->toPlainText(), expectedText);
        QCOMPARE(taggedLines(editor->document()), expectedTags);
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        // Tag and copy rows make no text edit to undo. For the others one undo has to restore
        // every line that was changed.
        if (expectedText != before) {
            editor->document()->undo();
            QCOMPARE(editor->document()->toPlainText(), before);
        }
    }

    // inserted is the text expected in front of the existing line. Where cards are involved it
    // comes from cardText(), so the table does not repeat the card layout.
    void pasteCards_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("strict");
        QTest::addColumn<QString>("inserted");

        const QChar tab('\t'), comma(',');
        const QString bar1 = QStringLiteral("CBAR,1,2,3,4"), bar2 = QStringLiteral("CBAR,5,6,7,8");
        const QString tabBar = QStringLiteral("CBAR\t1\t2\t3\t4");

        QTest::newRow("comma rows") << bar1 + "\n" + bar2 << 0 << false
                                    << cardText(bar1, comma) + cardText(bar2, comma);
        QTest::newRow("large field") << bar1 << 2 << false << cardText(bar1, comma, 2);
        // A comma at the very start does not make the text comma delimited. The row "," is then
        // read at tabs and fails, so it is kept as the comment "$," under its error line.
        QTest::newRow("comma at index 0 splits at tabs")
            << ",\n" + tabBar << 0 << false << "$#cvERROR: " + rowError(",", tab) + "\n$,\n" + cardText(tabBar, tab);
        // The tab in the first row comes before any comma, and the comma inside the later comment
        // row does not change that.
        QTest::newRow("tab before the first comma splits at tabs")
            << tabBar + "\n$ a,b" << 0 << false << cardText(tabBar, tab) + "$ a,b\n";
        QTest::newRow("tab only after the first comma splits at commas")
            << bar1 + "\n$\tx" << 0 << false << cardText(bar1, comma) + "$\tx\n";
        QTest::newRow("comment and blank rows as they are")
            << "$ c\n   \n" + bar1 << 0 << false << "$ c\n   \n" + cardText(bar1, comma);
        // The text after the last line break counts as a row of its own, an empty one, and is
        // written as an empty line.
        QTest::newRow("final line break gives an empty line") << bar1 + "\n"
                                                              << 0 << false << cardText(bar1, comma) + "\n";
        // A row that fails stops nothing: its message and the row itself go in as comments, and
        // the next row still becomes a card.
        QTest::newRow("failing row") << "CBAR,x,2\n" + bar1 << 0 << false
                                     << "$#cvERROR: " + rowError("CBAR,x,2", comma) + "\n$CBAR,x,2\n"
                + cardText(bar1, comma);
        QTest::newRow("unknown card keeps its row")
            << "FOOBAR,1,2\n" + bar1 << 0 << false
            << "$#cvWARNING: " + rowWarning("FOOBAR,1,2", comma) + "\n$FOOBAR,1,2\n" + cardText(bar1, comma);
        // The first row has a comma ahead of any tab, yet the second is split at its tabs and the
        // third at commas again.
        QTest::newRow("each row by its own delimiter") << bar1 + "\n" + tabBar + "\n"
                + bar2 << 0 << false << cardText(bar1, comma) + cardText(tabBar, tab) + cardText(bar2, comma);
        // Lenient parsing reads 1, 2 and 3 in real fields like 1., 2. and 3., so both rows give
        // the same card. The strict row below turns the same input into an error.
        QTest::newRow("plain reals when lenient")
            << "GRID,1,,1,2,3" << 0 << false << cardText("GRID,1,,1.,2.,3.", comma);
        QTest::newRow("plain reals fail when strict")
            << "GRID,1,,1,2,3" << 0 << true
            << "$#cvERROR: " + rowError("GRID,1,,1,2,3", comma, false) + "\n$GRID,1,,1,2,3\n";
        // The carriage returns are dropped. After "$ c" come two empty rows, one between the last
        // two breaks and one behind them, hence three line breaks at the end.
        QTest::newRow("CR LF rows") << bar1 + "\r\n$ c\r\n\r\n" << 0 << false << cardText(bar1, comma) + "$ c\n\n\n";
        QTest::newRow("empty clipboard") << "" << 0 << false << "";
    }

    void pasteCards()
    {
        QFETCH(QString, clipboard);
        QFETCH(int, format);
        QFETCH(bool, strict);
        QFETCH(QString, inserted);

        // These two checks test the table itself: cardText() or rowError() may have returned
        // nothing useful, and the comparison below would then prove little.
        QVERIFY(!inserted.contains(QStringLiteral("not a card")));
        QVERIFY(!inserted.contains(QStringLiteral("ERROR: \n")));
        std::unique_ptr<Editor> editor(fixture.editor(QStringLiteral("ENDDATA")));
        QApplication::clipboard()->setText(clipboard);
        // Taken after the clipboard is set and before the command, to show that an empty clipboard
        // causes no edit at all.
        const int revision = editor->document()->revision();
        editor->pasteCards(format, strict);
        QCOMPARE(editor->document()->toPlainText(), inserted + QStringLiteral("ENDDATA"));
        // The cursor ends behind the inserted text, at the start of ENDDATA.
        QCOMPARE(editor->textCursor().position(), inserted.length());
        // All rows of a paste have to go with one undo. With nothing inserted there is no step to
        // take back, so the revision must not have moved.
        if (!inserted.isEmpty()) {
            editor->document()->undo();
            QCOMPARE(editor->document()->toPlainText(), QStringLiteral("ENDDATA"));
        } else {
            QCOMPARE(editor->document()->revision(), revision);
        }
    }

    void readOnlyChangesNothing_data()
    {
        QTest::addColumn<Command>("command");

        QTest::newRow("paste cards") << Command([](Editor *e) { e->pasteCards(0, false); });
        QTest::newRow("comment") << Command([](Editor *e) { e->commentSelection(); });
        QTest::newRow("uncomment") << Command([](Editor *e) { e->uncommentSelection(); });
        QTest::newRow("cut tagged") << Command([](Editor *e) { e->cutTaggedBlocks(); });
        QTest::newRow("clear text") << Command([](Editor *e) { e->clearText(); });
        QTest::newRow("cut") << Command([](Editor *e) { e->cut(); });
        QTest::newRow("paste") << Command([](Editor *e) { e->paste(); });
        QTest::newRow("ctrl+v") << Command([](Editor *e) { QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier); });
        // tabBehavior is switched on for the two Tab rows, so that the editor's own handling of
        // the key is tried against the read-only state.
        QTest::newRow("tab spaces") << Command([](Editor *e) {
            e->tabBehavior = true;
            QTest::keyClick(e, Qt::Key_Tab);
        });
        QTest::newRow("backtab") << Command([](Editor *e) {
            e->tabBehavior = true;
            QTest::keyClick(e, Qt::Key_Backtab, Qt::ShiftModifier);
        });
        QTest::newRow("ctrl+z") << Command([](Editor *e) { QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier); });
        // Ctrl+Z goes first, so that a redo would have something to bring back even if the undo
        // got through.
        QTest::newRow("ctrl+y") << Command([](Editor *e) {
            QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
            QTest::keyClick(e, Qt::Key_Y, Qt::ControlModifier);
        });
    }

    void readOnlyChangesNothing()
    {
        QFETCH(Command, command);

        std::unique_ptr<Editor> editor(fixture.editor(QStringLiteral("$GRID\n1,2\n")));
        // An edit to undo, and one undone to redo.
        QTextCursor cursor = editor->textCursor();
        // Edits have to be made before setReadOnly(), so that the undo and redo keys meet a
        // document with a history.
        cursor.insertText(QStringLiteral("x"));
        cursor.insertText(QStringLiteral("y"));
        editor->document()->undo();
        // A card row on the clipboard, tagged lines and a selection give the paste and cut
        // commands something to act on, so that unchanged text is not just a lack of input.
        QApplication::clipboard()->setText(QStringLiteral("GRID,1,,1.0,2.0,3.0"));
        tagLines(editor->document(), QStringLiteral("0 1"));
        select(editor.get(), 0, 4);
        editor->setReadOnly(true);
        // The flag has to reach the document as well, not just the widget.
        QVERIFY(editor->document()->readOnly);

        const QString text = editor->document()->toPlainText();
        // An undo followed by a redo can leave the same text behind; the revision would still show
        // it.
        const int revision = editor->document()->revision();
        command(editor.get());
        QCOMPARE(editor->document()->toPlainText(), text);
        QCOMPARE(editor->document()->revision(), revision);
    }

    // Tagging changes block states, not text, so it stays possible in a read-only document, as
    // does copying.
    void readOnlyCopiesAndTags()
    {
        std::unique_ptr<Editor> editor(fixture.editor(QStringLiteral("GRID\n1,2\n")));
        editor->setReadOnly(true);
        select(editor.get(), 0, 6);
        QTest::keyClick(editor.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("GRID\n1"));
        editor->tagBlocks();
        QCOMPARE(taggedLines(editor->document()), QStringLiteral("0 1"));
        editor->copyTaggedBlocks();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("GRID\n1,2\n"));
    }

private:
    // Shared by all tests, so that what initTestCase() loads through it remains available to them.
    EditorFixture fixture;
};

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestEditorEdit)
#include "tst_editoredit.moc"
