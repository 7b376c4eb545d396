/*
 * Exercises a text search engine through its public calls, on text held in open editors and on
 * files read from disk. Most tests are a table of rows plus a body: the body writes a scratch
 * file, sets find text, replacement and options on a fresh Search, runs find-all, find-next or the
 * file replace, and compares counts, resulting text, highlights and log lines with the row. Ranges
 * are compared as short strings such as 3+2, start plus length, so that a failure prints readable
 * values. A log object turns the engine's output signals into lines of text, and must be connected
 * before the call whose output is checked. Scratch files come from one folder and one running
 * counter shared by the tests.
 */
#include "core/text/ddocument.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/regex/dscriptengine.h"
#include "core/text/dutilities.h"
#include "editor/editor.h"
#include "search/cardsearchpattern.h"
#include "search/search.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/scratchfolder.h"

#include <QElapsedTimer>
#include <QFontInfo>
#include <QTextBlock>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Step = std::function<void(Search &, Editor *)>;

// Each output signal of an engine as one line of text; block lines name their range and colour.
class OutputLog : public QObject
{
public:
    // Connects with this object as context, so the connections end when the log goes. Only signals
    // sent after construction are recorded, which lets a test run some steps first and check the
    // output of the later ones.
    explicit OutputLog(Search &search) : search(search)
    {
        connect(&search, &Search::outputText, this, [this](const QString &text) { lines << text; });
        // The text is appended without a separator, so the expected "file file: 'deck1.dat'" means
        // the engine sends " file: 'deck1.dat'" with its own leading space.
        connect(&search, &Search::outputFile, this,
                [this](const QString &, const QString &text) { lines << QStringLiteral("file") + text; });
        // The format string is added only when it differs from Search::resultFormat, so an
        // expected line such as "cursor 0-2 find" also states that the default format was used.
        connect(&search, &Search::outputBlockCursor, this,
                [this](const QString &, const QTextCursor &cursor, const QString &format,
                       const QTextCharFormat &charFormat) {
                    // The last two values go into one arg call, so they are filled in together and
                    // a percent sign within the first is not taken for a placeholder of the
                    // second.
                    lines << QStringLiteral("cursor %1-%2 %3%4")
                                 .arg(cursor.selectionStart())
                                 .arg(cursor.selectionEnd())
                                 .arg(colour(charFormat), format == Search::resultFormat ? QString() : format);
                });
        // With no ranges the joined part is empty and two spaces remain, which is why the tables
        // expect "selections  find" when nothing is found.
        connect(&search, &Search::outputBlockSelections, this,
                [this](Editor *, const QVector<Editor::Selection> &selections, const QString &,
                       const QTextCharFormat &charFormat) {
                    QStringList ranges;
                    for (const Editor::Selection &s : selections)
                        ranges << QStringLiteral("%1+%2").arg(s.start).arg(s.length);
                    lines << QStringLiteral("selections %1 %2").arg(ranges.join(QLatin1Char(' ')), colour(charFormat));
                });
    }

    // Compares with the engine's formats at the moment of the signal. If both formats are equal
    // the answer is "find", so tests that check the colour word first give a format its own
    // background.
    QString colour(const QTextCharFormat &format) const
    {
        if (format == search.findFormat())
            return QStringLiteral("find");
        if (format == search.replaceFormat())
            return QStringLiteral("replace");
        return QStringLiteral("other");
    }

    QStringList lines;

private:
    // Held by reference, so the engine has to outlive the log. The tests declare the Search first,
    // and locals are destroyed in reverse order.
    Search &search;
};

// Writes the same start+length notation as the log's "selections" lines, so one expected string
// can serve for both the log and the editor. No selections give an empty string.
QString describe(const QVector<Editor::Selection> &selections)
{
    QStringList ranges;
    for (const Editor::Selection &s : selections)
        ranges << QStringLiteral("%1+%2").arg(s.start).arg(s.length);
    return ranges.join(QLatin1Char(' '));
}

// The first setPosition moves anchor and position together, the second leaves the anchor behind. A
// position before the anchor therefore gives a backward selection, and equal values give a bare
// cursor.
void select(Editor *editor, int anchor, int position)
{
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    // textCursor() returns a copy, so the change takes effect only when the cursor is handed back.
    editor->setTextCursor(cursor);
}

} // namespace

// Lets a Step be a column of a test table. The macro specialises a Qt template, so it has to stand
// at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)

class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other tests, and a failure here ends the run, since every helper that makes
    // a file writes into this folder.
    void initTestCase() { QVERIFY(folder.isValid()); }

    // The pattern built from find text and options, and what it finds on a five-line text.
    void expression_data()
    {
        QTest::addColumn<QString>("find");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("found"); // line:column+length

        QTest::newRow("regular-expression characters literal") << ".*(~" << 0 << "\\.\\*\\(\\~"
                                                               << "0:16+4 1:23+4";
        // The guard lets only text without a dollar sign stand between the line start and the
        // match, and \K drops that text from the match. The occurrence at 1:23 follows the dollar
        // sign at column 16, so only 0:16 is left.
        QTest::newRow("comment guard") << ".*(~" << int(Search::IgnoreComments) << "^[^\\$\\n]*?\\K(?:\\.\\*\\(\\~)"
                                       << "0:16+4";
        QTest::newRow("whole word beginning with a plus")
            << "+CBAR" << int(Search::MatchWholeWords) << "\\b(?:\\+CBAR)\\b"
            << "0:25+5";
        QTest::newRow("case off") << "GRID" << 0 << "GRID"
                                  << "0:0+4 1:8+4 1:18+4 2:0+4 2:5+4 2:10+4 2:17+4";
        QTest::newRow("case on") << "GRID" << int(Search::MatchCase) << "GRID"
                                 << "0:0+4 1:18+4 2:0+4 2:10+4 2:17+4";
        QTest::newRow("one match per line before the comment")
            << "GRID" << int(Search::IgnoreComments) << "^[^\\$\\n]*?\\K(?:GRID)"
            << "0:0+4 1:8+4 2:0+4";
        QTest::newRow("guard around whole words, case on")
            << "GRID" << int(Search::IgnoreComments | Search::MatchWholeWords | Search::MatchCase)
            << "^[^\\$\\n]*?\\K\\b(?:GRID)\\b"
            << "0:0+4 2:0+4";
        QTest::newRow("regular expression as typed") << "x\\\\n(y)" << int(Search::RegularExpression) << "x\\\\n(y)"
                                                     << "3:0+4";
    }

    void expression()
    {
        QFETCH(QString, find);
        QFETCH(int, options);
        QFETCH(QString, pattern);
        QFETCH(QString, found);

        std::unique_ptr<Editor> editor(makeEditor(QStringLiteral("GRID    1       .*(~    a+CBAR\n"
                                                                 "+CBAR   grid    $ GRID .*(~\n"
                                                                 "GRID Grid GRID $ GRID\n"
                                                                 "x\\ny\n"
                                                                 "end\n")));
        Search search;
        search.setFindText(find);
        search.setOptions(options);
        QCOMPARE(search.expression().sourcePattern, pattern);
        // A condition is written between tildes after the expression. The tilde in the literal
        // find texts must not start one.
        QVERIFY(search.expression().conditions.isEmpty());
        // The expected count is the number of entries in the row. An empty entry list would count
        // as 1, because splitting an empty string gives one empty item, so each row here has at
        // least one match.
        QCOMPARE(search.searchAllInEditor(editor.get()), found.split(QLatin1Char(' ')).size());
        QStringList ranges;
        for (const Editor::Selection &s : qAsConst(editor->selections)) {
            // Selections hold positions in the whole document. Subtracting the start of the block
            // gives the column used in the table.
            const QTextBlock block = editor->document()->findBlock(s.start);
            ranges << QStringLiteral("%1:%2+%3").arg(block.blockNumber()).arg(s.start - block.position()).arg(s.length);
        }
        QCOMPARE(ranges.join(QLatin1Char(' ')), found);
    }

    // The user's expression is one group inside the comment guard and the word boundaries: its
    // alternatives and captures keep their meaning, in find-all and in replacements.
    void wrappedExpression_data()
    {
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QString>("replaced");

        const int regex = Search::RegularExpression;
        const int comments = Search::IgnoreComments | regex;
        const int words = Search::MatchWholeWords | regex;
        // Both names occur once before and once inside a comment, so a guard that covered only one
        // alternative would show up as an extra match.
        const QString deck = QStringLiteral("GRID    1\n$ CBAR in a comment\nCBAR    2       $ GRID\n");
        // Without a group the guard would belong to GRID alone, and CBAR as a second alternative
        // would also be found inside the comment on the second line.
        QTest::newRow("alternation, ignore comments") << "GRID|CBAR"
                                                      << "X" << comments << deck << QStringList {"GRID", "CBAR"}
                                                      << "X    1\n$ CBAR in a comment\nX    2       $ GRID\n";
        // Ungrouped, the boundaries would split into "GR at a word start" or "AR at a word end",
        // and would hit GRID and CBAR. Only the free-standing GR and AR may change.
        QTest::newRow("alternation, whole words")
            << "GR|AR"
            << "X" << words << "GRID CBAR GR AR" << QStringList {"GR", "AR"} << "GRID CBAR X X";
        QTest::newRow("alternation, both") << "GRID|CBAR"
                                           << "X" << (comments | words) << "xGRID CBAR\n$ GRID\n"
                                           << QStringList {"CBAR"} << "xGRID X\n$ GRID\n";
        // The added group must not capture: \1 and \2 still mean the user's own groups, so "GRID
        // 1" becomes "GRID <1>".
        QTest::newRow("captures, ignore comments")
            << "(GRID|CBAR) +(\\d+)"
            << "\\1 <\\2>" << comments << deck << QStringList {"GRID    1", "CBAR    2"}
            << "GRID <1>\n$ CBAR in a comment\nCBAR <2>       $ GRID\n";
        // Group 3 takes no part in these matches and adds nothing to the replacement. In c=3x the
        // digit is followed by a word character, so the closing boundary fails and the text stays.
        QTest::newRow("captures, whole words")
            << "(\\w+)=(\\d+)|(-)"
            << "\\2=\\1\\3" << words << "a=1 xb=22 c=3x" << QStringList {"a=1", "xb=22"} << "1=a 22=xb c=3x";
        // The group must not end inside a quote left open or an extended-syntax comment.
        QTest::newRow("open quote, both")
            << "\\QG|C"
            << "X" << (comments | words) << "G|C $ G|C\nG|CB" << QStringList {"G|C"} << "X $ G|C\nG|CB";
        // \Q quotes up to \E or the end of the pattern, so a parenthesis simply appended would be
        // read as text and leave the group open.
        QTest::newRow("open quote, ignore comments") << "\\QGRID"
                                                     << "X" << comments << deck << QStringList {"GRID"}
                                                     << "X    1\n$ CBAR in a comment\nCBAR    2       $ GRID\n";
        // In extended syntax a # comments out the rest of its line, closing parenthesis included.
        // MYGRID stays because there is no word boundary before its G.
        QTest::newRow("extended comment, whole words")
            << "(?x)GRID # the name"
            << "X" << words << "GRID MYGRID GRID" << QStringList {"GRID", "GRID"} << "X MYGRID X";
        // Extended syntax ignores the spaces around the bar, so the expected result is the same as
        // for GRID|CBAR on this deck.
        QTest::newRow("extended comment, both") << "(?x) GRID | CBAR # either"
                                                << "X" << (comments | words) << deck << QStringList {"GRID", "CBAR"}
                                                << "X    1\n$ CBAR in a comment\nX    2       $ GRID\n";
        // In literal text the bar is an ordinary character, so the row expects the same as the
        // quoted G|C above: one match, none after the dollar sign, and none in G|CB, where a word
        // character follows.
        QTest::newRow("literal text, both") << "G|C"
                                            << "X" << int(Search::IgnoreComments | Search::MatchWholeWords)
                                            << "G|C $ G|C\nG|CB" << QStringList {"G|C"} << "X $ G|C\nG|CB";
    }

    void wrappedExpression()
    {
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(int, options);
        QFETCH(QString, subject);
        QFETCH(QStringList, found);
        QFETCH(QString, replaced);

        Search search;
        search.setFindText(find);
        search.setReplaceText(replacement);
        search.setOptions(options);
        // A wrapper that broke the expression is reported here with the library's own message,
        // before the match counts would fail less clearly.
        QVERIFY2(search.expression().isValid(), qPrintable(search.expression().errorString()));
        std::unique_ptr<Editor> editor(makeEditor(subject));
        QCOMPARE(search.searchAllInEditor(editor.get()), found.size());
        QStringList texts;
        // The texts are cut from the original subject. That holds because this pass runs without
        // Replace, so the document and the subject still have the same positions.
        for (const Editor::Selection &s : qAsConst(editor->selections))
            texts << subject.mid(s.start, s.length);
        QCOMPARE(texts, found);

        const QSharedPointer<DFile> file = fileWith(subject);
        // The same expression now runs over a file instead of an editor, with Replace added. The
        // count must not differ from the one find-all gave.
        search.setOptions(options | Search::Replace);
        QCOMPARE(search.replaceAllInText(file, false), found.size());
        QCOMPARE(file->text(false), replaced);
    }

    // An expression that does not compile alone is not wrapped: its error and offset are its own.
    void invalidExpressionNotWrapped()
    {
        // Wrapping this text would turn it into (?:a)(b), which compiles and would hide the
        // mistake. The expected offset 1 is that of the stray closing parenthesis in the text as
        // typed.
        Search search;
        search.setFindText(QStringLiteral("a)(b"));
        search.setOptions(Search::RegularExpression | Search::MatchWholeWords | Search::IgnoreComments);
        QVERIFY(!search.expression().isValid());
        QCOMPARE(search.expression().patternErrorOffset(), 1);
    }

    // An expression whose last match is empty at the text's end ends its matching there: no limit.
    void emptyMatchAtTheEnd_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("count");
        // The text is "a", "b" and a final line break. The dollar sign matches before each line
        // break, at 1 and 3, and at the very end, at 4, which makes 3.
        QTest::newRow("line ends") << "$" << 3;
        // One match takes the "a" at 0, and empty ones follow at 1, 2, 3 and 4, which makes 5. The
        // search must step on after each empty match or it would stay at one position.
        QTest::newRow("runs") << "a*" << 5;
        // The condition is true for every match, so the count stays 3 while each match goes
        // through the evaluation of a condition.
        QTest::newRow("with a condition") << "$~true~" << 3;
    }

    void emptyMatchAtTheEnd()
    {
        QFETCH(QString, expression);
        QFETCH(int, count);
        const QString text = QStringLiteral("a\nb\n");
        Search search;
        OutputLog log(search);
        search.setFindText(expression);
        search.setOptions(Search::RegularExpression | Search::OutputResults);
        QCOMPARE(search.replaceAllInText(fileWith(text), false), count);
        // An empty report means the limit was not met. Taking the empty match at the end for an
        // interrupted search would put an error text here.
        QCOMPARE(search.limitReport(), QString());
        std::unique_ptr<Editor> editor(makeEditor(text));
        QCOMPARE(search.searchAllInEditor(editor.get()), count);
        QCOMPARE(search.limitReport(), QString());
        QVERIFY2(!log.lines.join('\n').contains("ERROR"), qPrintable(log.lines.join('\n')));
    }

    // Matching that stops at the regular-expression library's backtracking limit passes over the
    // line that exhausts it, finds the matches after it and says so with the file and line, never
    // as "no match"; a replace that meets it changes nothing.
    void matchLimit_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("count");

        QTest::newRow("find") << int(Search::RegularExpression) << 2;
        // The two x lines match here as well, but the run meets the limit, so the replace is given
        // up as a whole and the count is 0.
        QTest::newRow("replace") << int(Search::RegularExpression | Search::Replace) << 0;
        QTest::newRow("ignore comments") << int(Search::RegularExpression | Search::IgnoreComments) << 2;
        QTest::newRow("condition") << int(Search::RegularExpression) << 2;
    }

    void matchLimit()
    {
        QFETCH(int, options);
        QFETCH(int, count);

        // Nested repeats over a long run of a's that fails at its end backtrack exponentially.
        const QString text = QStringLiteral("x\n") + QString(40, QLatin1Char('a')) + QStringLiteral("b\nx\n");
        // The condition is chosen by the row's name, not by a column, so a renamed row would run
        // without its condition and still pass as a second "find" row.
        const QString condition = QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("condition")
            ? QStringLiteral("~true~")
            : QString();
        Search search;
        OutputLog log(search);
        search.setFindText(QStringLiteral("^x$|(a+)+$") + condition);
        search.setReplaceText(QStringLiteral("y"));
        search.setOptions(options | Search::OutputResults);
        const QSharedPointer<DFile> file = fileWith(text);
        const QString name = file->fileInfo.fileName();
        // A find goes on past the line, while a replace gives up, hence two wordings. The name is
        // left as a placeholder because the file and the editor are named differently.
        const QString report = options & Search::Replace
            ? QStringLiteral("ERROR: the expression could not be matched to the end of '%1' (line 2): it backtracks "
                             "too much")
            : QStringLiteral("ERROR: the expression backtracks too much on line 2 of '%1': the search passed over "
                             "that line and went on after it");

        QVERIFY(search.matchesFile(file, false));
        QVERIFY(!search.limitReached());
        QCOMPARE(search.replaceAllInText(file, false), count);
        QCOMPARE(search.limitReport(), report.arg(name));
        // Holds for the find rows because they only count, and for the replace row because a
        // replace that meets the limit changes nothing.
        QCOMPARE(file->text(false), text);

        std::unique_ptr<Editor> editor(makeEditor(text));
        const QString editorName = editor->file->fileInfo.fileName();
        QCOMPARE(search.searchAllInEditor(editor.get()), count);
        QCOMPARE(editor->document()->toPlainText(), text);
        // Only the last two lines are compared: the summary, then the report indented by two
        // spaces. What the find rows write before them is not part of this test.
        QCOMPARE(log.lines.mid(log.lines.size() - 2),
                 QStringList({options & Search::Replace ? QStringLiteral(" replaced 0 occurrences")
                                                        : QStringLiteral(" found 2 occurrences"),
                              QStringLiteral("  ") + report.arg(editorName)}));

        // Find next from the first match: the next attempt stops at the limit and finds the match
        // after the line it passes over.
        if (options & Search::Replace)
            return;
        search.setOptions(options | Search::WrapSearch);
        QVERIFY(search.searchNextInEditor(editor.get()));
        QCOMPARE(editor->textCursor().selectionStart(), 0);
        QVERIFY(search.searchNextInEditor(editor.get()));
        QCOMPARE(search.limitReport(), report.arg(editorName));
        QCOMPARE(log.lines.last(), QStringLiteral("  ") + report.arg(editorName));
        QCOMPARE(editor->textCursor().selectionStart(), text.lastIndexOf('x'));
    }

    // The report names the line whose text exhausts the limit, not the one where the search began,
    // and the matches below it are found; backwards too.
    void matchLimitNamesItsLine()
    {
        // Nine harmless lines come first, so that the line where the search begins, 1, and the
        // line that exhausts the limit, 10, cannot be confused.
        QString text;
        for (int line = 1; line <= 9; ++line)
            text += QStringLiteral("line %1\n").arg(line);
        text += QString(40, QLatin1Char('a')) + QStringLiteral("\nab\nx ab\n");
        Search search;
        search.setFindText(QStringLiteral("(a+)+b"));
        search.setOptions(Search::RegularExpression);
        const QSharedPointer<DFile> file = fileWith(text);
        const QString report = QStringLiteral("ERROR: the expression backtracks too much on line 10 of '%1': the "
                                              "search passed over that line and went on after it");
        QCOMPARE(search.replaceAllInText(file, false), 2);
        QCOMPARE(search.limitReport(), report.arg(file->fileInfo.fileName()));
        std::unique_ptr<Editor> editor(makeEditor(text));
        const QString name = editor->file->fileInfo.fileName();
        QCOMPARE(search.searchAllInEditor(editor.get()), 2);
        QCOMPARE(search.limitReport(), report.arg(name));
        QVERIFY(search.searchNextInEditor(editor.get()));
        QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("ab"));
        QCOMPARE(search.limitReport(), report.arg(name));
        // Backwards from the end: the nearest match above, with the line passed over named.
        search.setOptions(Search::RegularExpression | Search::ReverseDirection);
        editor->moveCursor(QTextCursor::End);
        QVERIFY(search.searchNextInEditor(editor.get()));
        QCOMPARE(editor->textCursor().selectionStart(), text.lastIndexOf(QStringLiteral("ab")));
        QCOMPARE(search.limitReport(), report.arg(name));
    }

    // A progress callback runs during a long find-all; when it stops the call, the matches found
    // so far stay and a replace changes nothing.
    void progressStops_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("find") << false;
        QTest::newRow("replace") << true;
    }

    void progressStops()
    {
        QFETCH(bool, replace);
        QString text;
        // Long enough for two of the callback's intervals however fast the machine.
        const int lines = 500000;
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("GRID    %1\n").arg(i);
        std::unique_ptr<Editor> editor(makeEditor(text));
        Search search;
        // Slower still: a condition on every match.
        search.setFindText(QStringLiteral("GRID~true~"));
        search.setReplaceText(QStringLiteral("NODE"));
        // Replace is cast so that both arms of the conditional are plain integers.
        search.setOptions(Search::RegularExpression | (replace ? int(Search::Replace) : 0));
        // The first call lets the run go on, so that matches are made before the second stops it
        // however long the set-up before the first match took.
        int calls = 0;
        // Returning true stops the run, so the second call ends it. The counter also shows that
        // the engine does not call again after being told to stop.
        search.setProgress([&]() { return ++calls == 2; });
        QElapsedTimer clock;
        clock.start();
        const int count = search.searchAllInEditor(editor.get());
        QVERIFY(search.wasStopped());
        QCOMPARE(calls, 2);
        // Two calls have to take at least 200 ms together. An engine that called back for every
        // match would stop far sooner and fail here.
        QVERIFY2(clock.elapsed() >= 200, "the callback runs after its interval");
        if (replace) {
            // A stopped replace reports 0 and leaves the document as it was, although matches had
            // been found by then. The later count of all lines relies on that.
            QCOMPARE(count, 0);
            QCOMPARE(editor->document()->toPlainText(), text);
        } else {
            // Both bounds matter: more than 0 shows that the matches found before the stop are
            // kept, and fewer than all shows that the stop cut the run short.
            QVERIFY(count > 0 && count < lines);
            QCOMPARE(editor->selections.size(), count);
        }
        // An empty function takes the callback away, so the next run cannot be stopped. Replace is
        // cleared as well, because that run only counts.
        search.setProgress({});
        search.setOptions(search.options() & ~Search::Replace);
        QCOMPARE(search.searchAllInEditor(editor.get(), true), lines);
        // The stopped state belongs to the last run and must not linger after a complete one.
        QVERIFY(!search.wasStopped());
    }

    // replaceAllInText on a file that is not open: counts, literal and template replacements.
    void replaceAllInText_data()
    {
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("result");

        const int regex = Search::RegularExpression;
        // Without Replace the call only counts. Case is ignored unless MatchCase is set, so AB
        // counts too and the total is 3.
        QTest::newRow("count only") << "ab"
                                    << "x" << 0 << "ab ab\nAB" << 3 << "ab ab\nAB";
        // Without RegularExpression neither side is interpreted: the dot and parenthesis are plain
        // characters, and \n and \1 are written out as typed.
        QTest::newRow("literal replacement")
            << "b.("
            << "a\\nb\\1" << int(Search::Replace) << "b.( b.(x" << 2 << "a\\nb\\1 a\\nb\\1x";
        // With RegularExpression the replacement is a template. For a1 the groups are swapped and
        // a line break is added, giving "1a" and a new line, and the space between the two matches
        // stays.
        QTest::newRow("template") << "(\\w)(\\d)"
                                  << "\\2\\1\\n"
                                  << int(Search::Replace) + regex << "a1 b2" << 2 << "1a\n 2b\n";
        QTest::newRow("no match") << "zz"
                                  << "x" << int(Search::Replace) << "ab" << 0 << "ab";
        // The part between the tildes is evaluated for each match with its capture filled in: 3 >
        // 5 is false, so 3 stays, while 7 and 12 are put in angle brackets.
        QTest::newRow("condition") << "(\\d+)~\\1>5~"
                                   << "<\\1>" << int(Search::Replace) + regex << "3 7 12" << 2 << "3 <7> <12>";
    }

    void replaceAllInText()
    {
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(int, options);
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, result);

        QSharedPointer<DFile> file = fileWith(text);
        Search search;
        search.setFindText(find);
        search.setReplaceText(replacement);
        search.setOptions(options);
        // Of the rows above only "no match" expects false here, having a count of 0 with Replace
        // set.
        QCOMPARE(search.matchesFile(file, false), count > 0 || (options & Search::Replace) == 0);
        QCOMPARE(search.replaceAllInText(file, false), count);
        QCOMPARE(file->text(false), result);
        // The modified flag follows the text, not the count: "count only" finds 3 matches and must
        // leave the file unmodified.
        QCOMPARE(file->isStreamModified, result != text);
    }

    // Captured file text and typed values never become script code.
    void injection_data()
    {
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement"); // empty: count only
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("result");

        // Three of the fields hold quotes, semicolons or plus signs that would close a string
        // literal or add a statement if they were pasted into a script unescaped.
        const QString fields = QStringLiteral("GRID    ');__hit\n"
                                              "GRID    1;__hit=\n"
                                              "GRID    \"+__hit+\n"
                                              "GRID    a~b\n"
                                              "GRID    x\n"
                                              "GRID    5\n");
        // Builds the find text with the real pattern builder instead of a fixed string, so the
        // rows follow its output. A refused input gives an empty string, which the test body
        // rejects.
        const auto card = [](int type, const QString &value) {
            CardSearchPattern::Input input;
            input.cardNames = QStringList {QStringLiteral("GRID")};
            input.findType = type;
            input.findText = value;
            bool ok = false;
            const QString pattern = CardSearchPattern::findPattern(input, false, &ok);
            return ok ? pattern : QString();
        };
        QTest::newRow("Char x") << card(CardSearchPattern::FindChar, "x") << QString() << fields << 1 << fields;
        // The typed value equals one of the fields, so it must be found once as text, even though
        // it holds the characters that end a quoted script string.
        QTest::newRow("Char quote value")
            << card(CardSearchPattern::FindChar, "');__hit") << QString() << fields << 1 << fields;
        QTest::newRow("Char double quote value")
            << card(CardSearchPattern::FindChar, "\"+__hit+") << QString() << fields << 1 << fields;
        // The field 1;__hit= begins with a digit but is no integer. The expected count of 1 leaves
        // it out, both here and in the ID list row.
        QTest::newRow("Integer") << card(CardSearchPattern::FindInteger, "5") << QString() << fields << 1 << fields;
        QTest::newRow("ID list") << card(CardSearchPattern::FindIdList, "1:10") << QString() << fields << 1 << fields;
        const QString tokens = QStringLiteral("');__hit=1;(' 1;__hit=1 \"+__hit+\" a~b x 7\n");
        // Of the six tokens only 7 is greater than 5. The others must simply fail the comparison
        // and not run as code.
        QTest::newRow("condition on captures") << "(\\S+)~\\1>5~" << QString() << tokens << 1 << tokens;
        // Tokens that are not integers come out as 0. Each result is padded to eight characters,
        // and the space between two tokens follows it, so nine columns separate their starts.
        QTest::newRow("put_int of captures")
            << "(\\S+)"
            << "~put_int(\\1)~" << tokens << 6 << "0        0        0        0        0        7       \n";
        // The first three tokens have 13, 9 and 9 characters, too many for the eight-character
        // field, so eight asterisks take their place. The token a~b fits and keeps its tilde,
        // which must not end the script.
        QTest::newRow("put_char of captures")
            << "(\\S+)"
            << "~put_char('\\1')~" << tokens << 6 << "******** ******** ******** a~b      x        7       \n";
    }

    void injection()
    {
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, result);
        QVERIFY(!find.isEmpty());

        int options = Search::RegularExpression | Search::MatchCase;
        if (!replacement.isEmpty())
            options |= Search::Replace;
        Search search;
        search.setFindText(find);
        search.setReplaceText(replacement);
        search.setOptions(options);
        QVERIFY2(search.expression().isValid(), qPrintable(search.expression().errorString()));

        QSharedPointer<DFile> file = fileWith(text);
        QCOMPARE(search.replaceAllInText(file, false), count);
        QCOMPARE(file->text(false), result);
        // No failures means that the scripts ran to their end. A syntax error caused by captured
        // text would leave its match unchanged and be counted here.
        QCOMPARE(search.failedReplacements(), 0);

        std::unique_ptr<Editor> editor(makeEditor(text));
        QCOMPARE(search.searchAllInEditor(editor.get()), count);
        QCOMPARE(editor->document()->text(), result);
        // Several of the texts would set __hit if they ran. typeof is used because it gives
        // "undefined" for an unknown name, where reading the name would raise an error.
        QCOMPARE(DScriptEngine::evaluateText(QStringLiteral("typeof __hit")), QStringLiteral("undefined"));
    }

    // Replace-all: shifted positions, highlights over the inserted texts, one undo step.
    void replaceAllInEditor_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("highlights");

        // Each replacement is two characters shorter, so later matches move left: the second goes
        // from 4 to 2, the third from 8 to 4, the fourth from 12 to 6.
        QTest::newRow("shorter") << "x"
                                 << "x x\nx-x"
                                 << "0+1 2+1 4+1 6+1";
        QTest::newRow("longer") << "wxyz"
                                << "wxyz wxyz\nwxyz-wxyz"
                                << "0+4 5+4 10+4 15+4";
        // The template's \n becomes one character, so the inserted text is three long like the
        // text it replaces and the positions stay at 0, 4, 8 and 12.
        QTest::newRow("line break") << "a\\nb"
                                    << "a\nb a\nb\na\nb-a\nb"
                                    << "0+3 4+3 8+3 12+3";
        // Deleted matches leave highlights of length 0 at the places where they stood, so the
        // count of highlights still equals the count of replacements.
        QTest::newRow("empty") << ""
                               << " \n-"
                               << "0+0 1+0 2+0 3+0";
    }

    void replaceAllInEditor()
    {
        QFETCH(QString, replacement);
        QFETCH(QString, result);
        QFETCH(QString, highlights);

        std::unique_ptr<Editor> editor(makeEditor(QStringLiteral("abc abc\nabc-abc")));
        const int undoSteps = editor->document()->availableUndoSteps();
        Search search;
        // Gives the replace format a colour of its own, so that the log line and the editor's
        // selection colour can show that it was used.
        search.replaceFormat().setBackground(Qt::red);
        search.setFindText(QStringLiteral("abc"));
        search.setReplaceText(replacement);
        search.setOptions(Search::Replace | Search::RegularExpression | Search::OutputResults);
        OutputLog log(search);
        QCOMPARE(search.searchAllInEditor(editor.get()), 4);
        QCOMPARE(editor->document()->text(), result);
        QCOMPARE(describe(editor->selections), highlights);
        QCOMPARE(editor->selectionColor, QColor(Qt::red));
        QCOMPARE(log.lines,
                 QStringList({QStringLiteral("selections %1 replace").arg(highlights), " replaced 4 occurrences"}));
        // One undo step takes back every replacement.
        editor->document()->undo();
        QCOMPARE(editor->document()->text(), QStringLiteral("abc abc\nabc-abc"));
        // The number of undo steps is back at its earlier value, so the four replacements were
        // recorded as a single step.
        QCOMPARE(editor->document()->availableUndoSteps(), undoSteps);
    }

    // The ranges of find-all: a stream selection stops at the first match crossing its end; a
    // block keeps what lies inside its visual columns, tabs expanded, and never a two-line match.
    void range_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("highlights");

        const int regex = Search::RegularExpression;
        // The selection runs from 1 to 7. The match at 0 begins before it, the one at 3 lies
        // inside, and the one at 6 would end at 8, past the end.
        QTest::newRow("stream: match crossing the end") << "aa aa aa aa"
                                                        << "aa" << int(Search::StreamSelection) << 1 << 7 << "3+2";
        // The end is exclusive, so a match ending exactly at 8 still counts, while the fourth, at
        // 9, lies outside.
        QTest::newRow("stream: ends on a match end") << "aa aa aa aa"
                                                     << "aa" << int(Search::StreamSelection) << 0 << 8 << "0+2 3+2 6+2";
        QTest::newRow("stream: mid-line start and the comment guard")
            << "ab ab\nab $ab\nab"
            << "ab" << int(Search::StreamSelection | Search::IgnoreComments) << 1 << 15 << "6+2 13+2";
        // Blocks from column 8 on the anchor's line to column 12 on the position's line (negative:
        // drawn from the top-right corner): after a tab on lines 0 and 2, eight characters on line 1.
        const QString tabbed = QStringLiteral("\tab ab\nxxxxxxxxab ab\nx\tab ab\nab");
        // On each of the three lines the first ab fills columns 8 to 10 and is kept. The second
        // fills 11 to 13 and crosses the right edge at 12.
        QTest::newRow("block with tabs") << tabbed << "ab" << int(Search::BlockSelection) << 0 << 21 << "1+2 15+2 23+2";
        // The minus sign is only a marker for the drawing direction and the position is still 21.
        // The expected ranges equal those of the row above.
        QTest::newRow("block drawn from the top-right corner")
            << tabbed << "ab" << int(Search::BlockSelection) << 0 << -21 << "1+2 15+2 23+2";
        // Both ends of such a match lie within columns 8 to 12, cd at 10 to 12 and ab at 8 to 10,
        // so checking the columns alone would let it through.
        QTest::newRow("block: two-line match never kept")
            << "xxxxxxxxabcd\nxxxxxxxxabcd\nxxxxxxxxabcd"
            << "cd\\nx*ab" << int(Search::BlockSelection) + regex << 0 << 26 << "";
    }

    void range()
    {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(int, options);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, highlights);

        std::unique_ptr<Editor> editor(shownEditor(text));
        Search search;
        search.setFindText(find);
        search.setOptions(options);
        if (options & Search::BlockSelection) {
            const auto columnPosition = [&](int at, int column) {
                const QTextBlock block = editor->document()->findBlock(at);
                return block.position() + DUtilities::positionForColumn(block, column, editor->tabStop);
            };
            const bool fromRight = position < 0;
            // Swapping the columns puts the anchor in the right-hand corner. The checks below
            // expect startColumn to be the smaller column in both cases.
            select(editor.get(), columnPosition(anchor, fromRight ? 12 : 8),
                   columnPosition(qAbs(position), fromRight ? 8 : 12));
            editor->setBlockMode(true);
            QVERIFY(editor->blockMode);
            QCOMPARE(editor->startColumn(), 8);
            QCOMPARE(editor->endColumn(), 12);
        } else {
            select(editor.get(), anchor, position);
        }
        // The empty string is handled apart, because splitting it would give one empty item and a
        // wrong count of 1.
        const int count = highlights.isEmpty() ? 0 : highlights.split(QLatin1Char(' ')).size();
        QCOMPARE(search.searchAllInEditor(editor.get()), count);
        QCOMPARE(describe(editor->selections), highlights);
    }

    void findAllOutput_data()
    {
        QTest::addColumn<QString>("find");
        QTest::addColumn<int>("options");
        QTest::addColumn<bool>("append");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("highlights");
        QTest::addColumn<QString>("tagged");

        const int output = Search::OutputResults;
        // The editor starts with a highlight at 1+1. A find-all that finds nothing still removes
        // it and still writes its summary.
        QTest::newRow("none found clears")
            << "zz" << output << false << QStringList {"selections  find", " found 0 occurrences"} << ""
            << "";
        QTest::newRow("none found, appended")
            << "zz" << output << true << QStringList {"selections  find", " found 0 occurrences"} << "1+1"
            << "";
        // Tag changes the verb of the summary and marks the lines of the matches, 0 and 1, in
        // addition to highlighting them.
        QTest::newRow("tagged") << "b" << output + Search::Tag << false
                                << QStringList {"selections 1+1 5+1 find", " tagged 2 occurrences"} << "1+1 5+1"
                                << "0 1";
        // The log names only the two new ranges, while the editor holds them merged with the
        // earlier 1+1 in order of position.
        QTest::newRow("appended, sorted")
            << "a" << output << true << QStringList {"selections 0+1 4+1 find", " found 2 occurrences"} << "0+1 1+1 4+1"
            << "";
        // Leaving out OutputResults silences the log only. The highlights are still replaced by
        // the new matches.
        QTest::newRow("no output") << "b" << 0 << false << QStringList() << "1+1 5+1"
                                   << "";
    }

    void findAllOutput()
    {
        QFETCH(QString, find);
        QFETCH(int, options);
        QFETCH(bool, append);
        QFETCH(QStringList, lines);
        QFETCH(QString, highlights);
        QFETCH(QString, tagged);

        std::unique_ptr<Editor> editor(makeEditor(QStringLiteral("abc\nabc\nc")));
        editor->setSelections({{1, 1}}, false);
        Search search;
        search.findFormat().setBackground(Qt::green);
        search.setFindText(find);
        search.setOptions(options);
        OutputLog log(search);
        search.searchAllInEditor(editor.get(), false, append);
        QCOMPARE(log.lines, lines);
        QCOMPARE(describe(editor->selections), highlights);
        // Expected in every row, so the find colour is set even when nothing is found or nothing
        // is written.
        QCOMPARE(editor->selectionColor, QColor(Qt::green));
        QCOMPARE(taggedLines(editor.get()), tagged);
    }

    // Replacing several occurrences is one edit: highlights of an earlier run between them move
    // with the text instead of collapsing.
    void replaceAllAppendedKeepsEarlierHighlights()
    {
        std::unique_ptr<Editor> editor(makeEditor(QStringLiteral("<A> <B> <A> <B>")));
        Search search;
        search.replaceFormat().setBackground(Qt::red);
        search.setOptions(Search::Replace);
        search.setFindText(QStringLiteral("<A>"));
        search.setReplaceText(QStringLiteral("1"));
        QCOMPARE(search.searchAllInEditor(editor.get(), false, true), 2);
        search.setFindText(QStringLiteral("<B>"));
        search.setReplaceText(QStringLiteral("22"));
        // The first run leaves highlights at 0 and 6. Replacing the <B> between them by two
        // characters shortens the text by one, so the second highlight has to move from 6 to 5.
        QCOMPARE(search.searchAllInEditor(editor.get(), false, true), 2);
        QCOMPARE(editor->document()->toPlainText(), QStringLiteral("1 22 1 22"));
        QCOMPARE(describe(editor->selections), QStringLiteral("0+1 2+2 5+1 7+2"));
        // A tag that is not there leaves the highlights and their colour.
        search.setFindText(QStringLiteral("<C>"));
        // Appending nothing is the counterpart to a plain find-all, which would have removed the
        // highlights.
        QCOMPARE(search.searchAllInEditor(editor.get(), false, true), 0);
        QCOMPARE(describe(editor->selections), QStringLiteral("0+1 2+2 5+1 7+2"));
        QCOMPARE(editor->selectionColor, QColor(Qt::red));
    }

    void silent()
    {
        std::unique_ptr<Editor> editor(makeEditor(QStringLiteral("ab ab")));
        editor->setSelections({{0, 1}}, false);
        Search search;
        search.setFindText(QStringLiteral("ab"));
        search.setReplaceText(QStringLiteral("~nothing~"));
        search.setOptions(Search::Tag | Search::OutputResults | Search::RegularExpression);
        OutputLog log(search);
        // The second argument asks for a silent run: it returns the count but writes no lines,
        // sets no highlights and tags no lines, although Tag and OutputResults are set.
        QCOMPARE(search.searchAllInEditor(editor.get(), true, false), 2);
        search.setOptions(search.options() | Search::Replace);
        // The script names an unknown variable and fails for both matches, so nothing is replaced.
        // In a silent run the error can be read from the engine but is not written to the log.
        QCOMPARE(search.searchAllInEditor(editor.get(), true, false), 0);
        QCOMPARE(search.failedReplacements(), 2);
        QVERIFY(!search.replacementError().isEmpty());
        QCOMPARE(editor->document()->text(), QStringLiteral("ab ab"));
        QCOMPARE(log.lines, QStringList());
        QCOMPARE(describe(editor->selections), QStringLiteral("0+1"));
        QCOMPARE(taggedLines(editor.get()), QString());
    }

    void readOnly_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("result");

        QTest::newRow("No") << int(QMessageBox::No) << 0 << "ab ab";
        QTest::newRow("Yes") << int(QMessageBox::Yes) << 2 << "x x";
    }

    void readOnly()
    {
        QFETCH(int, answer);
        QFETCH(int, count);
        QFETCH(QString, result);

        std::unique_ptr<Editor> editor(makeEditor(QStringLiteral("ab ab")));
        editor->setReadOnly(true);
        Search search;
        search.setFindText(QStringLiteral("ab"));
        search.setReplaceText(QStringLiteral("x"));
        search.setOptions(Search::Replace | Search::OutputResults);
        OutputLog log(search);
        ModalAnswerer answerer;
        // The answer has to be prepared beforehand, because the message box runs inside the search
        // call and blocks it until a button is pressed.
        answerer.press(QMessageBox::StandardButton(answer));
        QCOMPARE(search.searchAllInEditor(editor.get()), count);
        QVERIFY_ANSWERED(answerer);
        const ModalAnswerer::Box box = answerer.boxes().at(0);
        QCOMPARE(box.title, QCoreApplication::applicationName() + QStringLiteral(" - Search"));
        QCOMPARE(box.text,
                 QStringLiteral("This file is currently set to read-only and cannot be modified:\n'deck1.dat'\n\n"
                                "Do you want to unset the read-only state and continue replacing?"));
        // With No as the default, pressing Enter by reflex keeps the file unchanged.
        QCOMPARE(box.defaultButton, QStringLiteral("No"));
        QCOMPARE(editor->document()->text(), result);
        // Yes clears the read-only state for good, not just for this call. No leaves it set,
        // returns 0 and writes nothing.
        QCOMPARE(editor->isReadOnly(), count == 0);
        QCOMPARE(log.lines.isEmpty(), count == 0);
    }

    // A failing replacement script leaves its match and is reported once.
    void failingScript()
    {
        const QString text = QStringLiteral("3 7 4 9");
        Search search;
        search.setFindText(QStringLiteral("(\\d)"));
        // For 3 and 4 the script gives 6 and 8. For 7 and 9 it reaches the unknown name and fails,
        // so the text becomes "6 7 8 9" with two replacements and two failures.
        search.setReplaceText(QStringLiteral("~\\1 > 5 ? nothing : \\1 * 2~"));
        search.setOptions(Search::Replace | Search::RegularExpression);
        OutputLog log(search);
        const QString error
            = QStringLiteral("  ERROR: replacement script failed - ReferenceError: Can't find variable: "
                             "nothing");

        std::unique_ptr<Editor> editor(makeEditor(text));
        QCOMPARE(search.searchAllInEditor(editor.get()), 2);
        QCOMPARE(editor->document()->text(), QStringLiteral("6 7 8 9"));
        QCOMPARE(describe(editor->selections), QStringLiteral("0+1 4+1"));
        QCOMPARE(search.failedReplacements(), 2);
        // Two failures give one error line, and it is written although OutputResults is not set.
        QCOMPARE(log.lines, QStringList {error});

        QSharedPointer<DFile> file = fileWith(text);
        QCOMPARE(search.replaceAllInText(file, false), 2);
        QCOMPARE(file->text(false), QStringLiteral("6 7 8 9"));
        QCOMPARE(search.failedReplacements(), 2);
        // replaceAllInText writes nothing itself: its failures are read through
        // failedReplacements, and the log keeps the one line from the editor run.
        QCOMPARE(log.lines.size(), 1);

        // Replace-next leaves the failing match selected and goes on.
        std::unique_ptr<Editor> next(makeEditor(QStringLiteral("7 4")));
        QVERIFY(search.searchNextInEditor(next.get()));
        // The first call only finds and selects the 7. A replacement is tried when the next call
        // starts on a match that is still selected.
        QCOMPARE(search.failedReplacements(), 0);
        QVERIFY(search.searchNextInEditor(next.get()));
        QCOMPARE(search.failedReplacements(), 1);
        QCOMPARE(search.replacementError(), QStringLiteral("ReferenceError: Can't find variable: nothing"));
        QCOMPARE(next->document()->text(), QStringLiteral("7 4"));
        QCOMPARE(next->textCursor().selectedText(), QStringLiteral("4"));
        // This call does replace the 4 by 8, then finds no further match and so returns false. The
        // result tells whether another match was found, not whether something was replaced.
        QVERIFY(!search.searchNextInEditor(next.get()));
        QCOMPARE(search.failedReplacements(), 0);
        QCOMPARE(next->document()->text(), QStringLiteral("7 8"));
        QCOMPARE(log.lines, QStringList({error, error}));

        // A call without failures forgets them.
        search.setReplaceText(QStringLiteral("x"));
        // The file holds "6 7 8 9" from the run above, so four digits match, and the plain
        // replacement runs no script that could fail.
        QCOMPARE(search.replaceAllInText(file, false), 4);
        QCOMPARE(search.failedReplacements(), 0);
        QCOMPARE(search.replacementError(), QString());
    }

    // Find-next sequences: each step is a call or a cursor change.
    void searchNext_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("start");
        QTest::addColumn<QStringList>("steps"); // "next", or "move N"
        QTest::addColumn<QString>("results"); // the result of every "next"
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("tagged");

        const int output = Search::OutputResults;
        const QStringList twice {"next", "next"};
        const QStringList thrice {"next", "next", "next"};
        // The first call selects 0-2. The second replaces that match and selects the next at 2-4,
        // and the third does the same and selects 4-6, so three calls make two replacements.
        QTest::newRow("find then replace") << "ab ab ab" << Search::Replace + output << 0 << thrice << "111"
                                           << "x x ab"
                                           << "4-6" << QStringList {"cursor 0-1 replace", "cursor 2-3 replace"} << "";
        // After the move the selection is no longer the found match, so the second call only finds
        // the one at 6-8. The third replaces it, finds nothing more and returns 0, with the new
        // text left selected.
        QTest::newRow("moved cursor only finds")
            << "ab ab ab" << Search::Replace + output << 0 << QStringList {"next", "move 4", "next", "next"} << "110"
            << "ab ab x"
            << "6-7" << QStringList {"cursor 6-7 replace"} << "";
        // The file line is written once, before the first match, and not again for the second in
        // the same file.
        QTest::newRow("find with output")
            << "ab ab" << output << 0 << twice << "11"
            << "ab ab"
            << "3-5" << QStringList {"file file: 'deck1.dat'", "cursor 0-2 find", "cursor 3-5 find"} << "";
        QTest::newRow("tag next carries the replace colour")
            << "ab\nab\nab" << Search::Tag + output << 0 << twice << "11"
            << "ab\nab\nab"
            << "3-5"
            << QStringList {"file file: 'deck1.dat'", "cursor 0-2 find", "cursor 0-2 replace", "cursor 3-5 find"}
            << "0";
        QTest::newRow("wrap to beginning")
            << "ab cd" << Search::WrapSearch + output << 4 << QStringList {"next"} << "1"
            << "ab cd"
            << "0-2" << QStringList {" (wrapped to beginning of file)", "file file: 'deck1.dat'", "cursor 0-2 find"}
            << "";
        QTest::newRow("wrap to end") << "cd ab" << Search::WrapSearch + Search::ReverseDirection + output << 1
                                     << QStringList {"next"} << "1"
                                     << "cd ab"
                                     << "3-5"
                                     << QStringList {" (wrapped to end of file)", "file file: 'deck1.dat'",
                                                     "cursor 3-5 find"}
                                     << "";
        // From position 0 a wrapped search would cover the same text again, so no wrapping message
        // is expected.
        QTest::newRow("wrap at the very start searches once")
            << "xx cd" << Search::WrapSearch + output << 0 << QStringList {"next"} << "0"
            << "xx cd"
            << "0-0" << QStringList() << "";
        // Wrapping would drag the selection back over text already passed, so it is left out
        // although WrapSearch is set, and the cursor stays at 4.
        QTest::newRow("no wrap while extending")
            << "ab cd" << Search::WrapSearch + Search::ExtendSelection << 4 << QStringList {"next"} << "0"
            << "ab cd"
            << "4-4" << QStringList() << "";
        // The anchor stays at 0 while the position moves to the end of each match, first 2 and
        // then 8.
        QTest::newRow("extend forward") << "ab cd ab" << int(Search::ExtendSelection) << 0 << twice << "11"
                                        << "ab cd ab"
                                        << "0-8" << QStringList() << "";
        // Also when searching backwards the anchor is at the start of the match and the position
        // at its end, hence 0-2 and not 2-0.
        QTest::newRow("reverse") << "ab cd ab" << int(Search::ReverseDirection) << 8 << twice << "11"
                                 << "ab cd ab"
                                 << "0-2" << QStringList() << "";
    }

    void searchNext()
    {
        QFETCH(QString, text);
        QFETCH(int, options);
        QFETCH(int, start);
        QFETCH(QStringList, steps);
        QFETCH(QString, results);
        QFETCH(QString, result);
        QFETCH(QString, selection);
        QFETCH(QStringList, lines);
        QFETCH(QString, tagged);

        std::unique_ptr<Editor> editor(makeEditor(text));
        select(editor.get(), start, start);
        Search search;
        search.findFormat().setBackground(Qt::green);
        search.replaceFormat().setBackground(Qt::red);
        search.setFindText(QStringLiteral("ab"));
        search.setReplaceText(QStringLiteral("x"));
        search.setOptions(options);
        OutputLog log(search);
        QString found;
        for (const QString &step : qAsConst(steps)) {
            if (step.startsWith(QLatin1String("move "))) {
                // Skips the five characters of "move " and reads the rest as a document position.
                const int position = step.mid(5).toInt();
                select(editor.get(), position, position);
            } else {
                found += search.searchNextInEditor(editor.get()) ? QLatin1Char('1') : QLatin1Char('0');
            }
        }
        QCOMPARE(found, results);
        QCOMPARE(editor->document()->text(), result);
        const QTextCursor cursor = editor->textCursor();
        // Uses anchor and position instead of the ordered start and end, so a selection made in
        // the wrong direction fails the test.
        QCOMPARE(QStringLiteral("%1-%2").arg(cursor.anchor()).arg(cursor.position()), selection);
        QCOMPARE(log.lines, lines);
        QCOMPARE(taggedLines(editor.get()), tagged);
        // Every row ends with a "next", so the last digit of the results is the outcome that the
        // engine should remember.
        QCOMPARE(search.lastFound(), results.endsWith(QLatin1Char('1')));
        QCOMPARE(search.lastCursor().isNull(), !search.lastFound());
    }

    void readOnlyReplaceNext()
    {
        std::unique_ptr<Editor> editor(makeEditor(QStringLiteral("ab ab")));
        Search search;
        search.setFindText(QStringLiteral("ab"));
        search.setReplaceText(QStringLiteral("x"));
        search.setOptions(Search::Replace | Search::OutputResults);
        // This find has to come first and while the editor is writable: only a selected match
        // makes the following call attempt a replacement and raise the question.
        QVERIFY(search.searchNextInEditor(editor.get()));
        editor->setReadOnly(true);
        OutputLog log(search);
        ModalAnswerer answerer;
        answerer.press(QMessageBox::No);
        QVERIFY(!search.searchNextInEditor(editor.get()));
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(editor->document()->text(), QStringLiteral("ab ab"));
        QCOMPARE(log.lines, QStringList());
        // The refused call returns false but does not overwrite the outcome of the find before it.
        QVERIFY(search.lastFound());
    }

    // Headers with changesOnly repeat only what changed since the last find-next.
    void outputHeader_data()
    {
        QTest::addColumn<Step>("change");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("changesOnly");
        QTest::addColumn<QStringList>("lines");

        const QString full = QStringLiteral("START: T\n find what: ab\n options: regular expression");
        QTest::newRow("same title, no change") << Step() << "T" << true << QStringList();
        // These three flags alone do not count as a change worth a new header. The row "expression
        // option" shows that they are listed once the options line is written for another reason.
        QTest::newRow("direction, wrap and extend") << Step([](Search &s, Editor *) {
            s.setOptions(s.options() | Search::ReverseDirection | Search::WrapSearch | Search::ExtendSelection);
        }) << "T" << true << QStringList();
        // A line break within the text is shown as a pilcrow, so that each entry of the header
        // stays on one line.
        QTest::newRow("find text") << Step([](Search &s, Editor *) { s.setFindText(QStringLiteral("a\nb")); }) << "T"
                                   << true << QStringList {" find what: a\u00B6b"};
        QTest::newRow("equal find text") << Step([](Search &s, Editor *) { s.setFindText(QStringLiteral("ab")); })
                                         << "T" << true << QStringList();
        QTest::newRow("expression option")
            << Step([](Search &s, Editor *) {
                   s.setOptions(Search::RegularExpression | Search::MatchCase | Search::MatchWholeWords
                                | Search::IgnoreComments | Search::ReverseDirection | Search::WrapSearch
                                | Search::ExtendSelection);
               })
            << "T" << true
            << QStringList {" options: match case; match whole word; ignore comments; regular expression; reverse "
                            "direction; wrap search; extend selection"};
        QTest::newRow("replacement") << Step([](Search &s, Editor *) {
            s.setOptions(s.options() | Search::Replace);
            s.setReplaceText(QStringLiteral("x"));
        }) << "T" << true << QStringList {" replace with: x"};
        // The replacement text is left out as long as Replace is not set, so changing it writes
        // nothing.
        QTest::newRow("replacement without Replace")
            << Step([](Search &s, Editor *) { s.setReplaceText(QStringLiteral("x")); }) << "T" << true << QStringList();
        // A different title writes the complete header, even though only changes were asked for
        // and nothing else differs.
        QTest::newRow("other title") << Step() << "U" << true
                                     << QStringList {"START: U\n find what: ab\n options: regular expression"};
        // Replace does not appear among the options. It shows only through the "replace with"
        // line, so the options read [none].
        QTest::newRow("all lines") << Step([](Search &s, Editor *) {
            s.setOptions(Search::Replace);
            s.setReplaceText(QStringLiteral("x\ny"));
        }) << "T" << false << QStringList {"START: T\n find what: ab\n options: [none]\n replace with: x\u00B6y"};
        QTest::newRow("output results") << Step([](Search &s, Editor *) { s.setOptions(Search::OutputResults); }) << "T"
                                        << false << QStringList {"START: T\n find what: ab\n options: output results"};
        // The header is written twice with the same change: neither writing it nor a find-all
        // makes the new find text the state to compare with. Only a find-next does.
        QTest::newRow("changed, not yet searched") << Step([](Search &s, Editor *e) {
            s.setFindText(QStringLiteral("b"));
            s.outputHeader(QStringLiteral("T"), true);
            s.searchAllInEditor(e);
        }) << "T" << true << QStringList {" find what: b", " find what: b"};
    }

    void outputHeader()
    {
        QFETCH(Step, change);
        QFETCH(QString, title);
        QFETCH(bool, changesOnly);
        QFETCH(QStringList, lines);

        std::unique_ptr<Editor> editor(makeEditor(QStringLiteral("ab ab")));
        Search search;
        search.setFindText(QStringLiteral("ab"));
        search.setOptions(Search::RegularExpression);
        QSignalSpy spy(&search, &Search::outputText);
        QVERIFY(search.outputHeader(QStringLiteral("T"), false));
        // Taking the first entry also removes it, so the spy afterwards holds only the lines
        // caused by the change and the second header.
        QCOMPARE(spy.takeFirst().at(0).toString(),
                 QStringLiteral("START: T\n find what: ab\n options: regular expression"));
        // Sets the state that later headers are compared with. Without this call the first header
        // would not count as a starting point.
        search.searchNextInEditor(editor.get());
        // A default-made Step has no target, and calling it would throw, so the rows without a
        // change are skipped here.
        if (change)
            change(search, editor.get());
        // Returns true even in the rows that expect no line at all, so the result does not tell
        // whether anything was written.
        QVERIFY(search.outputHeader(title, changesOnly));
        QStringList written;
        for (const QList<QVariant> &arguments : qAsConst(spy))
            written << arguments.at(0).toString();
        QCOMPARE(written, lines);
    }

    // Stale flags: equal inputs change nothing; only expression flags rebuild the expression.
    void rebuilds()
    {
        Search search;
        search.setFindText(QStringLiteral("a.b"));
        // Taken as a copy, so that it still holds the old pattern when the options change below.
        const DRegularExpression first = search.expression();
        QCOMPARE(first.sourcePattern, QStringLiteral("a\\.b"));
        QCOMPARE(first.patternOptions(),
                 QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
        // Output and tag flags do not affect matching, so the pattern must stay as it was.
        search.setOptions(Search::OutputResults | Search::Tag);
        QCOMPARE(search.expression().sourcePattern, first.sourcePattern);
        search.setOptions(search.options() | Search::RegularExpression | Search::MatchCase);
        QCOMPARE(search.options(),
                 int(Search::OutputResults | Search::Tag | Search::RegularExpression | Search::MatchCase));
        // The same find text is now read as an expression: the dot loses its escape, and with
        // MatchCase the case-insensitive option goes as well.
        QCOMPARE(search.expression().sourcePattern, QStringLiteral("a.b"));
        QCOMPARE(search.expression().patternOptions(), QRegularExpression::MultilineOption);
        // The template belongs to the new expression.
        search.setFindText(QStringLiteral("(a)(.)b"));
        search.setReplaceText(QStringLiteral("\\2"));
        // The template refers to group 2, which exists only in the new expression. A replacer
        // still built on a.b would have no such group.
        QCOMPARE(search.replacer().expression.sourcePattern, QStringLiteral("(a)(.)b"));
        search.setOptions(search.options() & ~Search::RegularExpression);
        // Without RegularExpression the replacement is literal text, so the replacer must not keep
        // an expression from before.
        QCOMPARE(search.replacer().expression.sourcePattern, QString());
        QCOMPARE(search.notFoundText(), QStringLiteral("Not Found!"));
    }

private:
    // Goes through the disk, so the engine reads the text as it would any file. The counter gives
    // each file a new name, and no test sees the text of another.
    QSharedPointer<DFile> fileWith(const QString &text)
    {
        return DFileFactory::getFile(folder.write(QStringLiteral("text%1.dat").arg(++files), text.toUtf8()), false);
    }

    // The editor has no parent and belongs to the caller, who puts it into a unique_ptr.
    Editor *makeEditor(const QString &text)
    {
        // Every editor's file is named alike, in a folder of its own.
        const QString name = QStringLiteral("%1/deck1.dat").arg(++files);
        auto *editor = new Editor(DFileFactory::getFile(folder.write(name, text.toUtf8()), false));
        editor->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
        editor->changeFontSize(10);
        return editor;
    }

    // For the tests that depend on visual columns. These match places on the screen only in a font
    // of fixed width, hence the check before the editor is shown.
    Editor *shownEditor(const QString &text)
    {
        Editor *editor = makeEditor(text);
        // QVERIFY contains a bare return, which does not compile in a function that returns a
        // pointer. Calling qVerify directly records the failure, but the function goes on and
        // still returns the editor.
        QTest::qVerify(QFontInfo(editor->font()).fixedPitch(), "fixedPitch", "the editor font is not monospace",
                       __FILE__, __LINE__);
        editor->resize(700, 300);
        editor->show();
        // An editor that does not appear in time gives a warning only. The test continues, and its
        // own checks decide.
        if (!QTest::qWaitForWindowExposed(editor))
            qWarning("editor not exposed");
        return editor;
    }

    static QString taggedLines(Editor *editor)
    {
        QStringList lines;
        for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
            // A block without a state has -1, in which every bit is set. The absolute value turns
            // that into 1, so an untouched line does not count as tagged, and bit 8 is still found
            // in a negative state.
            if (qAbs(block.userState()) & 8)
                lines << QString::number(block.blockNumber());
        }
        return lines.join(QLatin1Char(' '));
    }

    ScratchFolder folder;
    // Shared by both file helpers and never reset, so a number is used once in the whole run.
    int files = 0;
};

// Supplies a main with a widget application, which the editors and message boxes need. The moc
// file is included below because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_MAIN(TestSearch)
#include "tst_search.moc"
