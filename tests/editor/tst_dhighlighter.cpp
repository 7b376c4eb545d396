/*
 * Checks which colours and state bits DHighlighter leaves on the lines of a DDocument, both
 * freshly attached and after edits. A test sets a text, attaches a highlighter, lets the event
 * loop run the marking, colours the lines of interest and compares them as short strings. Marking
 * and colouring are separate steps: marking sets bits such as QuoteOpen and NotHighlighted,
 * colouring adds the format ranges and clears NotHighlighted. The card library is loaded before
 * the first test, as the rows that expect a coloured card name need it.
 */
#include "cardlibraryfixture.h"
#include "core/text/ddocument.h"
#include "core/settings/dsettings.h"
#include "editor/dhighlighter.h"

#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

namespace {

// Colours by kind: d delimiter, c card name, q quote, m comment.
QHash<QChar, QColor> kindColors(bool dark)
{
    // The two themes share no colour, so a line coloured for the wrong one is described with '?'.
    if (dark)
        return {{'d', QColor(Qt::red).lighter(150)},
                {'c', QColor(Qt::blue).lighter(150)},
                {'q', QColor(Qt::cyan).lighter(150)},
                {'m', QColor(Qt::green).lighter(150)}};
    return {{'d', QColor(Qt::darkRed)},
            {'c', QColor(Qt::darkBlue)},
            {'q', QColor(Qt::darkCyan)},
            {'m', QColor(Qt::darkGreen)}};
}

// The format ranges of a line as "start,length,kind" joined by blanks.
QString describeFormats(const QTextBlock &block, bool dark = false)
{
    const QHash<QChar, QColor> colors = kindColors(dark);
    QStringList ranges;
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        const QColor color = range.format.foreground().color();
        // A colour outside the table gives '?', so an unexpected format fails the comparison
        // instead of dropping out of the text.
        const QChar kind = colors.key(color, QLatin1Char('?'));
        QString text = QStringLiteral("%1,%2,%3").arg(range.start).arg(range.length).arg(kind);
        if (range.format.fontWeight() == QFont::Bold)
            text += QLatin1Char('b');
        ranges << text;
    }
    return ranges.join(QLatin1Char(' '));
}

// The state may be negative, and Qt itself reports -1 for a block whose state was never set, so
// the bits are read from the absolute value: -12 gives 8 | 4.
int flags(const QTextBlock &block)
{
    return qAbs(block.userState());
}

// Marking goes on from the event loop, so events are processed until the highlighter reports the
// end. There is no time limit here.
void finishMarking(const DHighlighter &highlighter)
{
    while (!highlighter.isMarked())
        QCoreApplication::processEvents();
}

// Lines first to last as a paint shows them: the quote bit and the colours of each, one per line.
QStringList paintedLines(DDocument &document, DHighlighter &highlighter, int first, int last)
{
    // The colours must be in place before the loop reads them. Both line numbers have to exist:
    // findBlockByNumber otherwise gives an invalid block, whose layout() is null.
    highlighter.colourBlocks(document.findBlockByNumber(first), document.findBlockByNumber(last));
    QStringList lines;
    for (int line = first; line <= last; ++line) {
        const QTextBlock block = document.findBlockByNumber(line);
        lines << QStringLiteral("%1 %2 %3")
                     .arg(line)
                     .arg(flags(block) & DHighlighter::QuoteOpen ? QLatin1Char('q') : QLatin1Char('-'))
                     .arg(describeFormats(block));
    }
    return lines;
}

// A deck of the given number of lines with a quoted title every 97 lines and a comment every 31.
QString quotedDeck(int lines)
{
    // At i = 5, 102, 199 a title opens and closes its quote on one line; at i = 7, 38, 69 a
    // comment holds a lone apostrophe. That apostrophe counts for nothing inside a comment, but it
    // closes a quote that runs down from above, so a quote opened by an edit ends at the next
    // comment line.
    QStringList text;
    for (int i = 0; i < lines; ++i) {
        if (i % 97 == 5)
            text << QStringLiteral("TITLE = 'line %1' $ note").arg(i);
        else if (i % 31 == 7)
            text << QStringLiteral("$ comment %1, it's here").arg(i);
        else
            text << QStringLiteral("GRID    %1       0       1.0     2.0     3.0").arg(i);
    }
    return text.join(QLatin1Char('\n'));
}

} // namespace

class TestDHighlighter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        CardLibraryFixture::writeSettings({});
        fixture.loadCardLibrary();
    }

    void colouring_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("formats");
        QTest::addColumn<bool>("quoteOpen");

        // A delimiter range starts at column 0 and takes in leading blanks and the rest of the
        // statement: "  CEND" gives 0,6 and "BEGIN SUPER = 2" gives 0,15. The blank before a
        // comment stays out of it.
        QTest::newRow("begin bulk") << "BEGIN BULK" << 0 << "0,10,db" << false;
        QTest::newRow("begin bulk lower case") << "begin bulk $ x" << 0 << "0,10,db 11,3,m" << false;
        QTest::newRow("enddata") << "ENDDATA" << 0 << "0,7,db" << false;
        QTest::newRow("cend after blanks") << "  CEND" << 0 << "0,6,db" << false;
        QTest::newRow("begin super") << "BEGIN SUPER = 2" << 0 << "0,15,db" << false;
        QTest::newRow("begin bulk auxmodel") << "BEGIN BULK AUXMODEL = 1" << 0 << "0,23,db" << false;
        // Names match in either case but only as a whole: GRIDX is not taken for GRID, while the *
        // of GRID* is left outside the range.
        QTest::newRow("known name in lower case") << "grid    1" << 0 << "0,4,c" << false;
        QTest::newRow("unknown name") << "GRIDX   1" << 0 << "" << false;
        QTest::newRow("large-field marker") << "GRID*   1" << 0 << "0,4,c" << false;
        // The quote spans columns 8 to 12, so the $ at column 10 is plain text and the one at 14
        // begins the comment.
        QTest::newRow("dollar inside quotes") << "TITLE = 'a$b' $ note" << 0 << "8,5,q 14,6,m" << false;
        QTest::newRow("quote inside comment") << "$ it's" << 0 << "0,6,m" << false;
        QTest::newRow("open quote") << "TITLE = 'open" << 0 << "8,5,q" << true;
        QTest::newRow("quote runs on over a line without quote")
            << "TITLE = 'open\nno quote $ here\nend' GRID $ c" << 1 << "0,15,q" << true;
        // The quote ends at column 3. GRID comes after it rather than at the start of the line and
        // stays uncoloured, but the comment at column 10 is still found.
        QTest::newRow("closing line is not a card")
            << "TITLE = 'open\nno quote\nend' GRID $ c" << 2 << "0,4,q 10,3,m" << false;
        QTest::newRow("closed quote before the line") << "A = 'x'\nGRID $ 'c" << 1 << "0,4,c 5,4,m" << false;

        QStringList lines {QStringLiteral("TITLE = 'opened far above")};
        for (int i = 0; i < 99; ++i)
            lines << QStringLiteral("GRID, no quote here");
        lines << QStringLiteral("still' GRID $ c");
        QTest::newRow("quote opened 100 lines above") << lines.join('\n') << 100 << "0,6,q 12,3,m" << false;
    }

    // Lines are marked on attach and only the checked line is coloured, as a paint of it does.
    void colouring()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QString, formats);
        QFETCH(bool, quoteOpen);

        DDocument document;
        document.setText(text);
        DHighlighter highlighter(nullptr);
        highlighter.setDocument(&document);
        QCoreApplication::processEvents();

        const QTextBlock block = document.findBlockByNumber(line);
        highlighter.rehighlightBlock(block);
        QCOMPARE(describeFormats(block), formats);
        // The bit tells whether the line ends inside a quote, so a closing line has it off
        // although it began quoted.
        QCOMPARE(bool(flags(block) & DHighlighter::QuoteOpen), quoteOpen);
        QCOMPARE(flags(block) & DHighlighter::NotHighlighted, 0);
    }

    void markingKeepsOtherBits()
    {
        DDocument document;
        document.setText(QStringLiteral("BEGIN BULK\nGRID    1\n$ x"));
        // This bit is foreign to the highlighter and set before attaching, so the first marking
        // already has to keep it.
        document.findBlockByNumber(1).setUserState(8);
        DHighlighter highlighter(nullptr);
        highlighter.setDocument(&document);
        QCoreApplication::processEvents();

        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            QVERIFY(flags(block) & DHighlighter::NotHighlighted);
            QVERIFY(block.layout()->formats().isEmpty());
        }
        QVERIFY(flags(document.findBlockByNumber(1)) & 8);

        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            highlighter.rehighlightBlock(block);
        QCOMPARE(describeFormats(document.findBlockByNumber(1)), QStringLiteral("0,4,c"));
        // Equality rather than a bit test: NotHighlighted must be gone and nothing but the tag
        // left.
        QCOMPARE(flags(document.findBlockByNumber(1)), 8);

        // An edit marks the line again and removes its colours; the tag stays.
        QTextCursor cursor(document.findBlockByNumber(1));
        cursor.insertText(QStringLiteral("x"));
        // No events are processed since the insertion, so the line has to be marked during the
        // edit itself.
        QCOMPARE(flags(document.findBlockByNumber(1)), 8 | 4);
        QVERIFY(document.findBlockByNumber(1).layout()->formats().isEmpty());

        highlighter.setDocument(nullptr);
        QVERIFY(flags(document.findBlockByNumber(1)) & 8);
    }

    // What a paint shows right after an edit, and every line once the marking has finished, are
    // what a fresh document of the same text shows.
    void editsMarkAsAFreshDocument_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");

        const QString deck = quotedDeck(3000);
        QTest::newRow("a quote opened at the top") << deck << 1 << 8 << 0 << "'";
        QTest::newRow("a quote closed again") << "GRID 'x\n" + deck << 0 << 6 << 1 << "";
        QTest::newRow("a quote opened below the painted lines") << deck << 400 << 0 << 0 << "'";
        QTest::newRow("a plain character") << deck << 3 << 0 << 0 << "x";
        QTest::newRow("a line split inside a quote") << deck << 5 << 12 << 0 << "\n";
        QTest::newRow("two lines joined") << "A = 'x\n'\n" + deck << 0 << 6 << 1 << "";
        QTest::newRow("lines pasted with an open quote") << deck << 2 << 0 << 0 << "a\nb 'c\nd\n";
        // The six characters are "B 'y", a line break and "C". The break after C remains and
        // leaves an empty first line.
        QTest::newRow("lines removed with an open quote") << "B 'y\nC\n" + deck << 0 << 0 << 6 << "";
        QTest::newRow("a comment hides a quote") << "A 'open\nB\n" + deck << 0 << 0 << 0 << "$";
    }

    void editsMarkAsAFreshDocument()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(int, removed);
        QFETCH(QString, inserted);

        DDocument document;
        document.setText(text);
        DHighlighter highlighter(nullptr);
        highlighter.setDocument(&document);
        finishMarking(highlighter);
        // The lines a user paged through are coloured.
        paintedLines(document, highlighter, 0, 600);

        QTextCursor cursor(document.findBlockByNumber(line));
        cursor.setPosition(cursor.position() + column);
        // insertText replaces this selection, so an empty text makes the edit a plain deletion. A
        // line break counts as one character, so a removal can join lines.
        cursor.setPosition(cursor.position() + removed, QTextCursor::KeepAnchor);
        cursor.insertText(inserted);

        DDocument fresh;
        fresh.setText(document.toPlainText());
        DHighlighter freshHighlighter(nullptr);
        freshHighlighter.setDocument(&fresh);
        const int shownFrom = qMax(0, line - 10);
        // No events have run since the edit or since the fresh highlighter was attached, so
        // colourBlocks has to get the quote state of these 61 lines right by itself.
        QCOMPARE(paintedLines(document, highlighter, shownFrom, shownFrom + 60),
                 paintedLines(fresh, freshHighlighter, shownFrom, shownFrom + 60));

        finishMarking(highlighter);
        finishMarking(freshHighlighter);
        const int last = document.blockCount() - 1;
        QCOMPARE(paintedLines(document, highlighter, 0, last), paintedLines(fresh, freshHighlighter, 0, last));
    }

    // A keystroke that opens a quote changes the marks of a bounded number of lines; the lines
    // below are marked later.
    void keystrokeRemarksBoundedLines()
    {
        DDocument document;
        // With the apostrophes gone nothing can close the quote opened below, so it runs on to the
        // last line.
        document.setText(quotedDeck(20000).remove(QLatin1Char('\'')));
        DHighlighter highlighter(nullptr);
        highlighter.setDocument(&document);
        finishMarking(highlighter);
        QVector<int> before;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            before << block.userState();

        QTextCursor cursor(document.findBlockByNumber(1));
        cursor.insertText(QStringLiteral("'"));
        // Inserting one character adds no block, so block numbers still index the states saved
        // before.
        int changed = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            changed += block.userState() != before.at(block.blockNumber());
        QVERIFY2(changed <= DHighlighter::editBudget, qPrintable(QString::number(changed)));
        QVERIFY(!highlighter.isMarked());

        finishMarking(highlighter);
        QVERIFY(flags(document.lastBlock()) & DHighlighter::QuoteOpen);
    }

    void themeColours_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("light") << 0;
        QTest::newRow("dark") << 3;
    }

    void themeColours()
    {
        QFETCH(int, theme);
        {
            DSettings settings;
            settings.setValue("rezave/theme", theme);
        }
        DDocument document;
        document.setText(QStringLiteral("ENDDATA\nGRID 'q' $ c"));
        DHighlighter highlighter(nullptr);
        highlighter.setDocument(&document);
        QCoreApplication::processEvents();
        highlighter.rehighlightBlock(document.firstBlock());
        highlighter.rehighlightBlock(document.lastBlock());
        // Removed before the checks, because a failing QCOMPARE returns at once and would leave
        // the theme set for later tests.
        DSettings().remove("rezave/theme");

        const bool dark = theme > 2;
        QCOMPARE(describeFormats(document.firstBlock(), dark), QStringLiteral("0,7,db"));
        QCOMPARE(describeFormats(document.lastBlock(), dark), QStringLiteral("0,4,c 5,3,q 9,3,m"));
    }

private:
    CardLibraryFixture fixture;
};

QTEST_MAIN(TestDHighlighter)
#include "tst_dhighlighter.moc"
