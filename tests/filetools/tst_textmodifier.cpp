// The modify tool's text pipeline on texts and documents.
#include "filetoolsfixture.h"

#include "core/text/ddocument.h"
#include "core/settings/dsettings.h"
#include "core/text/dutilities.h"
#include "core/text/undogroups.h"
#include "filetools/textmodifier.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QtTest>

namespace {

// The grid card of the decks as the card writer gives it in small field and in large field, and
// in small field off the writer's layout (blank CP not padded, reals with trailing zeros).
const QString smallGrid = QStringLiteral("GRID    1                1.5     0.      0.     ");
const QString largeGrid = QStringLiteral("GRID*   1                                1.5             0.             *\n"
                                         "*        0.             ");
const QString untidyGrid = QStringLiteral("GRID    1               1.50    0.0     0.0");

QString deck(const QStringList &cards)
{
    return QString::fromUtf8(FileToolsFixture::deck(cards));
}

enum Option { Newline = 1, Tabs = 2, Cards = 4, Trim = 8 };

TextModifier::Options options(int which, int format = 0, bool forced = false)
{
    TextModifier::Options result;
    result.ensureNewline = which & Newline;
    result.expandTabs = which & Tabs;
    result.convertCards = which & Cards;
    result.trimTrailing = which & Trim;
    result.format = format;
    result.forced = forced;
    return result;
}

} // namespace

class TestTextModifier : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void text_data();
    void text();
    void selectionLeavesTheRestAlone();
    void oneUndoStep();
    void documentInStepsKeepsLines();

private:
    ScratchFolder folder;
};

void TestTextModifier::initTestCase()
{
    QVERIFY(folder.isValid());
    FileToolsFixture::loadLibrary(folder);
    DSettings().setValue("rezave/tagStr", "$#cv");
}

void TestTextModifier::text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("forced");
    QTest::addColumn<bool>("checkOnly");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("changes");

    QTest::newRow("tab after one character") << "a\tb\n"
                                             << int(Tabs) << 0 << false << false << "a       b\n"
                                             << QStringList {"1 tabs converted to spaces"};
    QTest::newRow("tab after eight characters, two lines")
        << "abcdefgh\tx\n\t\ty\n"
        << int(Tabs) << 0 << false << false << "abcdefgh        x\n                y\n"
        << QStringList {"3 tabs converted to spaces"};
    QTest::newRow("empty text gets a line break") << "" << int(Newline) << 0 << false << false << "\n"
                                                  << QStringList {"new line added at end"};
    QTest::newRow("final line break present") << "a\n" << int(Newline) << 0 << false << false << "a\n" << QStringList();
    QTest::newRow("trailing blanks and tabs counted") << "a \t\nb  \nc" << int(Trim) << 0 << false << false << "a\nb\nc"
                                                      << QStringList {"4 whitespace characters removed"};
    QTest::newRow("small to large") << deck({smallGrid}) << int(Cards) << 2 << false << false << deck({largeGrid})
                                    << QStringList {"1 cards converted"};
    QTest::newRow("already in the layout, not forced")
        << deck({untidyGrid}) << int(Cards) << 0 << false << false << deck({untidyGrid}) << QStringList();
    QTest::newRow("already in the layout, forced") << deck({untidyGrid}) << int(Cards) << 0 << true << false
                                                   << deck({smallGrid}) << QStringList {"1 cards converted"};
    QTest::newRow("forced over a tidy card changes nothing")
        << deck({smallGrid}) << int(Cards) << 0 << true << false << deck({smallGrid}) << QStringList();
    // A card the library does not know stays as written, with no comment line; so does the
    // executive and case control above the bulk data.
    QTest::newRow("unknown card and executive kept")
        << deck({"FOO     1       2", smallGrid}) << int(Cards) << 2 << false << false
        << deck({"FOO     1       2", largeGrid}) << QStringList {"1 cards converted"};
    QTest::newRow("all four, in order") << deck({smallGrid + "  ", "$\tnote"}).chopped(1)
                                        << int(Newline | Tabs | Cards | Trim) << 2 << false << false
                                        << deck({largeGrid.trimmed(), "$       note"})
                                        << QStringList {"new line added at end", "1 tabs converted to spaces",
                                                        "1 cards converted", "13 whitespace characters removed"};
    QTest::newRow("clean file, all four") << deck({smallGrid.trimmed()}) << int(Newline | Tabs | Cards | Trim) << 0
                                          << false << false << deck({smallGrid.trimmed()}) << QStringList();
    // Checking looks at the unchanged text; any card counts as one to convert.
    QTest::newRow("check only") << deck({smallGrid + "\t "}).chopped(1) << int(Newline | Tabs | Cards | Trim) << 0
                                << false << true << deck({smallGrid + "\t "}).chopped(1)
                                << QStringList {"new line added at end", "1 tabs converted to spaces",
                                                "1 cards converted", "1 whitespace characters removed"};
}

void TestTextModifier::text()
{
    QFETCH(QString, text);
    QFETCH(int, options);
    QFETCH(int, format);
    QFETCH(bool, forced);
    QFETCH(bool, checkOnly);
    QFETCH(QString, expected);
    QFETCH(QStringList, changes);

    const TextModifier::Options chosen = ::options(options, format, forced);
    QString modified = text;
    QCOMPARE(TextModifier::modifyText(modified, chosen, checkOnly), changes);
    QCOMPARE(modified, expected);

    // A document gives the same text and the same changes, at once and in steps off the GUI
    // thread; an empty one gets no line break.
    if (!checkOnly && !text.isEmpty()) {
        for (const bool inSteps : {false, true}) {
            DDocument document;
            document.setPlainText(text);
            const DocumentRewrite::Pause pause
                = inSteps ? [](int) { QCoreApplication::processEvents(); } : DocumentRewrite::Pause();
            QCOMPARE(TextModifier::modifyDocument(&document, nullptr, chosen, nullptr, pause), changes);
            QCOMPARE(document.toPlainText(), expected);
            QCOMPARE(document.text(), expected);
        }
    }
}

void TestTextModifier::selectionLeavesTheRestAlone()
{
    const QString before = "BEGIN BULK\n" + smallGrid + " \n$\t\n";
    const QString inside = smallGrid + "\t \n";
    const QString after = "$\tafter \n" + smallGrid + " \nENDDATA";
    DDocument document;
    document.setPlainText(before + inside + after);
    QTextCursor selection(&document);
    selection.setPosition(before.size());
    selection.setPosition(before.size() + inside.size(), QTextCursor::KeepAnchor);

    const QStringList changes
        = TextModifier::modifyDocument(&document, &selection, options(Newline | Tabs | Cards | Trim, 2));
    QCOMPARE(changes,
             (QStringList {"new line added at end", "1 tabs converted to spaces", "1 cards converted",
                           "13 whitespace characters removed"}));
    QCOMPARE(document.toPlainText(), before + largeGrid.trimmed() + "\n" + after + "\n");
}

void TestTextModifier::oneUndoStep()
{
    const QString text = deck({smallGrid + "\t "}).chopped(1);
    DDocument document;
    document.setPlainText(text);
    QCOMPARE(TextModifier::modifyDocument(&document, nullptr, options(Newline | Tabs | Cards | Trim, 2)).size(), 4);
    QVERIFY(document.toPlainText() != text);
    document.undo();
    QCOMPARE(document.toPlainText(), text);
    QVERIFY(!document.isUndoAvailable());
}

// The edits of a large conversion go in by runs of cards, in steps: a card on a held line (one
// the editor marks: a tag, the cursor) keeps the line of its first characters and with it the
// mark, the lines between cards stay as they are, and one undo gives the text back.
void TestTextModifier::documentInStepsKeepsLines()
{
    QStringList cards;
    for (int i = 1; i <= 3000; ++i)
        cards << QStringLiteral("GRID    %1                1.5     0.      0.").arg(i);
    cards.insert(1500, "$ note");
    const QString text = deck(cards);
    DDocument document;
    document.setPlainText(text);
    const int marker = 0x7000;
    const QTextBlock note = document.findBlockByNumber(text.left(text.indexOf("$ note")).count('\n'));
    const QTextBlock secondGrid = document.findBlockByNumber(text.left(text.indexOf("GRID    2 ")).count('\n'));
    QTextBlock(note).setUserState(marker);
    QTextBlock(secondGrid).setUserState(marker + 1);
    const QStringList changes = TextModifier::modifyDocument(&document, nullptr, options(Cards, 2), nullptr,
                                                             [](int) { QCoreApplication::processEvents(); }, nullptr,
                                                             {secondGrid.blockNumber()});
    QCOMPARE(changes, QStringList {"3000 cards converted"});
    QString expected = text;
    DUtilities::convertCards(expected, 2, false, false, ConversionOptions::CardsChanged);
    QCOMPARE(document.toPlainText(), expected);
    QCOMPARE(note.text(), QString("$ note"));
    QCOMPARE(note.userState(), marker);
    QVERIFY(secondGrid.text().startsWith("GRID*   2 "));
    QCOMPARE(secondGrid.userState(), marker + 1);
    // One undo as the editor takes it: a run of several steps as their group.
    if (UndoGroups::undoable(&document).isValid())
        QVERIFY(UndoGroups::step(&document, true, 60000));
    else
        document.undo();
    QCOMPARE(document.toPlainText(), text);
    QVERIFY(!document.isUndoAvailable());
}

QTEST_MAIN(TestTextModifier)
#include "tst_textmodifier.moc"
