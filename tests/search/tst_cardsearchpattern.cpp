/*
 * Checks how a card search given as fields, types and values is turned into a regular expression
 * and a replacement text, and that both do their work in the search engine. Two tables compare the
 * generated strings, or the refusal messages, character by character. The other two feed the
 * strings to a Search over small decks and compare the number of matches and the whole resulting
 * text. Fields are 8 characters wide and counted from 1, the card name being field 1; a line holds
 * ten, so field 12 is the second on the next line.
 */
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "search/cardsearchpattern.h"
#include "search/search.h"
#include "tests/support/scratchfolder.h"

#include <QtTest>

using Input = CardSearchPattern::Input;

// addColumn and QFETCH keep the input in a QVariant, which needs the type registered. The alias
// Input names the same type and is covered too.
Q_DECLARE_METATYPE(CardSearchPattern::Input)

namespace {

// Builds one input in a single expression, so that a test row fits in a line or two. Rows that
// just search leave out the last three arguments and get an empty "as is" replacement in field 2.
Input input(const QStringList &names, int findField, int findType, const QString &findText, int replaceField = 2,
            int replaceType = CardSearchPattern::ReplaceAsIs, const QString &replaceText = QString())
{
    Input in;
    in.cardNames = names;
    in.findField = findField;
    in.findType = findType;
    in.findText = findText;
    in.replaceField = replaceField;
    in.replaceType = replaceType;
    in.replaceText = replaceText;
    return in;
}

// A small-field card line: every field padded to 8 characters, trailing blanks dropped.
QString card(const QStringList &fields)
{
    // For example {"GRID", "2", "5"} gives "GRID", 4 blanks, "2", 7 blanks, "5". The last field
    // may thus be shorter than 8 characters, which is why the patterns accept 1 to 8 there. A text
    // longer than 8 is not cut and would shift the fields after it.
    QString line;
    for (const QString &field : fields)
        line += field.leftJustified(8, QLatin1Char(' '));
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return line;
}

const QStringList grid {"GRID"};

} // namespace

class TestCardSearchPattern : public QObject
{
    Q_OBJECT

private slots:
    // Where "ok" is false, "pattern" holds the message that is returned in place of an expression.
    void findPattern_data()
    {
        QTest::addColumn<Input>("in");
        QTest::addColumn<bool>("replaceLayout");
        QTest::addColumn<QString>("pattern"); // or the refusal
        QTest::addColumn<bool>("ok");

        using P = CardSearchPattern;
        // The group x takes up to 8 characters. The text between the tildes is a script that
        // decides on the captured value, so 5 is found by its number, wherever it stands in the
        // field.
        const QString five = QStringLiteral("(?<x>~get_int('x')==5~.{1,8})");
        // The other field of a replacement, which is captured without any condition.
        const QString any = QStringLiteral("(.{1,8})");
        // Runs to the end of a line and over the first field of the next: one character that has
        // to be a blank or "+", then 7 more. A line starting with anything else is no
        // continuation, and the match fails there.
        const QString lineSkip = QStringLiteral(".*\\n[ +].{7}");
        const QString continuation = QStringLiteral("Field %1 is a continuation field and cannot be used");

        // Names are padded to 8 characters so that they match as whole fields. Field 3 is one
        // field past the name, hence a skip of 8. \K then drops everything before the field from
        // the match, so a replacement touches the field alone.
        QTest::newRow("names in selection order, field 3")
            << input({"GRID", "CBAR"}, 3, P::FindInteger, "5") << false
            << "^(?:GRID    |CBAR    )(?:.{8})\\K(?<x>~get_int('x')==5~.{1,8})" << true;
        QTest::newRow("field 2 adds no skip")
            << input(grid, 2, P::FindInteger, "5") << false << "^(?:GRID    )(?:)\\K" + five << true;
        // The skip is (field - 2) * 8: 56 for field 9 and 64 for field 10, the last on the first
        // line.
        QTest::newRow("field 9") << input(grid, 9, P::FindInteger, "5") << false << "^(?:GRID    )(?:.{56})\\K" + five
                                 << true;
        QTest::newRow("field 10") << input(grid, 10, P::FindInteger, "5") << false << "^(?:GRID    )(?:.{64})\\K" + five
                                  << true;
        // Field 12 comes right after the first field of the next line, so nothing is left to skip
        // there.
        QTest::newRow("field 12") << input(grid, 12, P::FindInteger, "5") << false
                                  << "^(?:GRID    )(?:" + lineSkip + ".{0})\\K" + five << true;
        // Field 25 is on the third line: two line changes, then (25 - 22) * 8 = 24 characters.
        QTest::newRow("field 25") << input(grid, 25, P::FindInteger, "5") << false
                                  << "^(?:GRID    )(?:" + lineSkip + lineSkip + ".{24})\\K" + five << true;
        // One "[ALL]" overrides the other names. The pattern asks for a letter in the first
        // column, which leaves out comment and continuation lines.
        QTest::newRow("[ALL] among names") << input({"GRID", "[ALL]", "CBAR"}, 3, P::FindInteger, "5") << false
                                           << "^(?:[A-Za-z].{7})(?:.{8})\\K" + five << true;
        // A name of 10 characters is neither cut nor padded, while "X" is padded to 8.
        QTest::newRow("long name whole") << input({"ABCDEFGHIJ", "X"}, 2, P::FindInteger, "5") << false
                                         << "^(?:ABCDEFGHIJ|X       )(?:)\\K" + five << true;
        // Fields 11, 21 and 31 are the first of their lines, which hold the continuation mark
        // rather than data.
        QTest::newRow("field 11 refused")
            << input(grid, 11, P::FindInteger, "5") << false << continuation.arg(11) << false;
        QTest::newRow("field 31 refused")
            << input(grid, 31, P::FindInteger, "5") << false << continuation.arg(31) << false;

        // The find values.
        QTest::newRow("As is 4 characters")
            << input(grid, 2, P::FindAsIs, "GRID") << false << "'As Is' option requires exactly 8 characters" << false;
        // The text goes into the pattern unescaped, so ".*" keeps its meaning as a regular
        // expression. The length rule counts the characters typed, not those matched.
        QTest::newRow("As is 8 characters")
            << input(grid, 2, P::FindAsIs, "1.*     ") << false << "^(?:GRID    )(?:)\\K(1.*     )" << true;
        QTest::newRow("Char letters escaped") << input(grid, 2, P::FindChar, "x") << false
                                              << "^(?:GRID    )(?:)\\K(?<x>~get_char('x')=='\\u0078'~.{1,8})" << true;
        QTest::newRow("Char trimmed") << input(grid, 2, P::FindChar, "  1A2     ") << false
                                      << "^(?:GRID    )(?:)\\K(?<x>~get_char('x')=='1\\u00412'~.{1,8})" << true;
        // The limit of 8 is applied after trimming; the 10 characters typed here count as 8.
        QTest::newRow("Char eight after trimming")
            << input(grid, 2, P::FindChar, " 12345678 ") << false
            << "^(?:GRID    )(?:)\\K(?<x>~get_char('x')=='12345678'~.{1,8})" << true;
        // Quotes and backslashes each get a backslash in front, since the value stands inside a
        // quoted string of the script.
        QTest::newRow("Char quotes and backslash")
            << input(grid, 2, P::FindChar, "'\"\\1") << false
            << "^(?:GRID    )(?:)\\K(?<x>~get_char('x')=='\\'\\\"\\\\1'~.{1,8})" << true;
        QTest::newRow("Char 9 characters") << input(grid, 2, P::FindChar, "123456789") << false
                                           << "'Char' option requires no more than 8 characters" << false;
        // A tilde would end the script early, so it is refused instead of escaped.
        QTest::newRow("Char tilde") << input(grid, 2, P::FindChar, "1~2") << false
                                    << "'Char' option does not accept the character '~'" << false;
        QTest::newRow("Integer 1.5") << input(grid, 2, P::FindInteger, "1.5") << false
                                     << "Unable to convert '1.5' to integer" << false;
        QTest::newRow("Integer with blanks") << input(grid, 2, P::FindInteger, " -42 ") << false
                                             << "^(?:GRID    )(?:)\\K(?<x>~get_int('x')==-42~.{1,8})" << true;
        // The number is written with as few digits as give the same value back; 1e-3 in the next
        // row becomes 0.001.
        QTest::newRow("Real shortest exact") << input(grid, 2, P::FindReal, "1.2345678") << false
                                             << "^(?:GRID    )(?:)\\K(?<x>~get_real('x')==1.2345678~.{1,8})" << true;
        QTest::newRow("Real exponent") << input(grid, 2, P::FindReal, "1e-3") << false
                                       << "^(?:GRID    )(?:)\\K(?<x>~get_real('x')==0.001~.{1,8})" << true;
        QTest::newRow("Real refused") << input(grid, 2, P::FindReal, "1.5-3") << false
                                      << "Unable to convert '1.5-3' to real number" << false;
        // The second argument limits the comparison to 3 significant digits, so 1.251 and 1.2549
        // also count as 1.25. The search on the deck further down shows this.
        QTest::newRow("Fuzzy 1.25") << input(grid, 2, P::FindFuzzy, "1.25") << false
                                    << "^(?:GRID    )(?:)\\K(?<x>~get_real('x',3)==1.25~.{1,8})" << true;
        QTest::newRow("Fuzzy refused") << input(grid, 2, P::FindFuzzy, "x") << false
                                       << "Unable to convert 'x' to real number" << false;
        // The list is passed on as typed. 1:10:2 means 1 to 10 in steps of 2, that is 1, 3, 5, 7
        // and 9.
        QTest::newRow("ID list") << input(grid, 2, P::FindIdList, "1:10:2, 20") << false
                                 << "^(?:GRID    )(?:)\\K(?<x>~check_id('x', '1:10:2, 20')~.{1,8})" << true;
        QTest::newRow("ID list refused") << input(grid, 2, P::FindIdList, "1:x") << false
                                         << "Error processing the ID list" << false;
        QTest::newRow("ID list with tilde")
            << input(grid, 2, P::FindIdList, "1 ~ 2") << false << "Error processing the ID list" << false;
        // 6 is the number of no find type, and it is answered with a message rather than a
        // pattern.
        QTest::newRow("unknown type") << input(grid, 2, 6, "5") << false << "Unknown option" << false;

        // The replace layout: groups 1 first field, 2 gap, 3 second field.
        QTest::newRow("3 and 5") << input(grid, 3, P::FindInteger, "5", 5) << true
                                 << "^(?:GRID    )(?:.{8})\\K" + five + "(.{8})" + any << true;
        // The field further left comes first whatever its role, so the searched field can be group
        // 3 and the replaced one group 1.
        QTest::newRow("5 and 3") << input(grid, 5, P::FindInteger, "5", 3) << true
                                 << "^(?:GRID    )(?:.{8})\\K" + any + "(.{8})" + five << true;
        // Neighbouring fields have an empty gap. Its group is kept all the same, so the second
        // field remains group 3 and the replacement text can count on that.
        QTest::newRow("4 and 5") << input(grid, 4, P::FindInteger, "5", 5) << true
                                 << "^(?:GRID    )(?:.{16})\\K" + five + "()" + any << true;
        // When both are the same field there is one group, with no gap and no second field.
        QTest::newRow("3 and 3") << input(grid, 3, P::FindInteger, "5", 3) << true << "^(?:GRID    )(?:.{8})\\K" + five
                                 << true;
        // On one line the gap is the number of fields in between times 8: 10 - 3 - 1 = 6 fields,
        // so 48.
        QTest::newRow("3 and 10, one line") << input(grid, 3, P::FindInteger, "5", 10) << true
                                            << "^(?:GRID    )(?:.{8})\\K" + five + "(.{48})" + any << true;
        // Here the gap holds the line break and the start of the next line. As it is captured, the
        // replacement can put it back unchanged.
        QTest::newRow("5 and 12, next line")
            << input(grid, 5, P::FindInteger, "5", 12) << true
            << "^(?:GRID    )(?:.{24})\\K" + five + "(" + lineSkip + ".{0})" + any << true;
        QTest::newRow("25 and 3, two lines")
            << input(grid, 25, P::FindInteger, "5", 3) << true
            << "^(?:GRID    )(?:.{8})\\K" + any + "(" + lineSkip + lineSkip + ".{24})" + five << true;
        // Both fields are on the second line, so the line change belongs to the skip before \K and
        // the gap is a plain 16.
        QTest::newRow("12 and 15, continuation line")
            << input(grid, 12, P::FindInteger, "5", 15) << true
            << "^(?:GRID    )(?:" + lineSkip + ".{0})\\K" + five + "(.{16})" + any << true;
        QTest::newRow("replace field 21 refused in the layout")
            << input(grid, 3, P::FindInteger, "5", 21) << true << continuation.arg(21) << false;
        // Without the replace layout the replace field plays no part, so a value that would be
        // refused there does no harm.
        QTest::newRow("replace field 21 ignored without it")
            << input(grid, 3, P::FindInteger, "5", 21) << false << "^(?:GRID    )(?:.{8})\\K" + five << true;
    }

    void findPattern()
    {
        QFETCH(Input, in);
        QFETCH(bool, replaceLayout);
        QFETCH(QString, pattern);
        QFETCH(bool, ok);

        // Starts as the opposite of the expected answer, so a call that never sets the flag fails
        // the test.
        bool accepted = !ok;
        QCOMPARE(CardSearchPattern::findPattern(in, replaceLayout, &accepted), pattern);
        QCOMPARE(accepted, ok);
        // A refusal text is no pattern, so just the accepted ones are compiled. The multiline
        // option lets "^" match at the start of each line, as the patterns expect.
        if (ok) {
            const DRegularExpression expression(pattern, QRegularExpression::MultilineOption);
            QVERIFY2(expression.isValid(), qPrintable(expression.errorString()));
        }
    }

    void replaceTemplate_data()
    {
        QTest::addColumn<Input>("in");
        QTest::addColumn<QString>("result"); // or the refusal
        QTest::addColumn<bool>("ok");

        using P = CardSearchPattern;
        // An empty value is the exception to the rule of exactly 8 characters: it blanks out the
        // field.
        QTest::newRow("As is empty is eight blanks")
            << input(grid, 3, P::FindInteger, "5", 3, P::ReplaceAsIs, "") << "        " << true;
        QTest::newRow("As is 8 characters")
            << input(grid, 3, P::FindInteger, "5", 3, P::ReplaceAsIs, "1.0     ") << "1.0     " << true;
        QTest::newRow("As is refused") << input(grid, 3, P::FindInteger, "5", 3, P::ReplaceAsIs, "12")
                                       << "'As Is' option requires exactly 8 characters" << false;
        // Groups 1 and 2, the searched field and the gap, are put back before the new value. In
        // the next row the replaced field comes first, so groups 2 and 3 follow the value.
        QTest::newRow("second field") << input(grid, 3, P::FindInteger, "5", 5, P::ReplaceInteger, " 7")
                                      << "\\1\\2~put_int(7,true)~" << true;
        QTest::newRow("first field") << input(grid, 5, P::FindInteger, "5", 3, P::ReplaceInteger, "7")
                                     << "~put_int(7,true)~\\2\\3" << true;
        QTest::newRow("Integer refused") << input(grid, 3, P::FindInteger, "5", 3, P::ReplaceInteger, "7.5")
                                         << "Unable to convert '7.5' to integer" << false;
        QTest::newRow("Real shortest exact")
            << input(grid, 3, P::FindInteger, "5", 3, P::ReplaceReal, "0.1") << "~put_real(0.1)~" << true;
        QTest::newRow("Real refused") << input(grid, 3, P::FindInteger, "5", 3, P::ReplaceReal, "a")
                                      << "Unable to convert 'a' to real number" << false;
        // The expression is placed in the script as typed; unlike the plain number types, it is
        // not converted first.
        QTest::newRow("IntEq as typed") << input(grid, 3, P::FindInteger, "5", 3, P::ReplaceIntEq, "x+1")
                                        << "~put_int(x+1,true)~" << true;
        QTest::newRow("RealEq as typed") << input(grid, 3, P::FindInteger, "5", 3, P::ReplaceRealEq, "x*2")
                                         << "~put_real(x*2)~" << true;
        QTest::newRow("Char x") << input(grid, 3, P::FindInteger, "5", 3, P::ReplaceChar, "x")
                                << "~put_char('\\\\u0078')~" << true;
        // After trimming, the quote has two backslashes in front of it and the typed backslash has
        // become four, double what the find pattern uses.
        QTest::newRow("Char trimmed, quote and backslash")
            << input(grid, 3, P::FindInteger, "5", 3, P::ReplaceChar, " 1'\\ ") << "~put_char('1\\\\'\\\\\\\\')~"
            << true;
        QTest::newRow("Char tilde") << input(grid, 3, P::FindInteger, "5", 3, P::ReplaceChar, "~")
                                    << "'Char' option does not accept the character '~'" << false;
        QTest::newRow("Char 9 characters") << input(grid, 3, P::FindInteger, "5", 3, P::ReplaceChar, "123456789")
                                           << "'Char' option requires no more than 8 characters" << false;
        QTest::newRow("unknown type") << input(grid, 3, P::FindInteger, "5", 3, 6, "1") << "Unknown option" << false;
        // The typed value has two groups of its own. They sit inside group 1 and take numbers 2
        // and 3, so the gap moves from group 2 to group 4.
        QTest::newRow("As is find value with groups")
            << input(grid, 3, P::FindAsIs, "(1)(2)  ", 5, P::ReplaceAsIs, "") << "\\1\\{4}        " << true;
        // Here the searched field is the later one. Its inner groups are numbered after 3, so the
        // gap and the field keep their usual numbers.
        QTest::newRow("As is find value with groups, first field")
            << input(grid, 5, P::FindAsIs, "(1)(2)  ", 3, P::ReplaceAsIs, "") << "        \\2\\3" << true;
        QTest::newRow("replace field 21") << input(grid, 3, P::FindInteger, "5", 21, P::ReplaceAsIs, "")
                                          << "Field 21 is a continuation field and cannot be used" << false;
    }

    void replaceTemplate()
    {
        QFETCH(Input, in);
        QFETCH(QString, result);
        QFETCH(bool, ok);

        bool accepted = !ok;
        QCOMPARE(CardSearchPattern::replaceTemplate(in, &accepted), result);
        QCOMPARE(accepted, ok);
    }

    // Whole searches through the engine on a six-card deck, compared byte for byte.
    void endToEnd_data()
    {
        QTest::addColumn<Input>("in");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("result");

        using P = CardSearchPattern;
        // The call needs "this->" because the local variable of the same name hides the method.
        const QStringList deck = this->deck();
        // Builds the expected text: a copy of the deck in which the given lines, counted from 0,
        // are exchanged. With no lines given it is the deck itself.
        const auto with = [&](QVector<QPair<int, QString>> lines) {
            QStringList changed = deck;
            for (const auto &line : lines)
                changed[line.first] = line.second;
            return changed.join(QLatin1Char('\n')) + QLatin1Char('\n');
        };
        const QString unchanged = with({});

        QTest::newRow("Integer 5 in field 3, found") << input(grid, 3, P::FindInteger, "5") << false << 2 << unchanged;
        // The cards 2 and 3 have a 5 in field 3. The new integer is set to the right of its field,
        // 7 blanks and "0", so the fields after it keep their columns.
        QTest::newRow("Integer 5 in field 3, replaced")
            << input(grid, 3, P::FindInteger, "5", 3, P::ReplaceInteger, "0") << true << 2
            << with({{1, card({"GRID", "2", "       0", "1.25", "0.", "0."})},
                     {2, card({"GRID", "3", "       0", "1.251", "0.", "0."})}});
        QTest::newRow("Fuzzy 1.25 in field 4")
            << input(grid, 4, P::FindFuzzy, "1.25", 4, P::ReplaceAsIs, "1.25E+0 ") << true << 3
            << with({{1, card({"GRID", "2", "5", "1.25E+0", "0.", "0."})},
                     {2, card({"GRID", "3", "5", "1.25E+0", "0.", "0."})},
                     {4, card({"GRID", "7", "0", "1.25E+0", "0.", "0."})}});
        // The ids 1, 3 and 7 are in the list and 2 is not. The text is written 8 characters wide
        // at the end of the line, so the 4 blanks that card() drops have to be added again.
        QTest::newRow("ID list 1:10:2 in field 2, Char into field 6")
            << input(grid, 2, P::FindIdList, "1:10:2", 6, P::ReplaceChar, "id'x") << true << 3
            << with({{0, card({"GRID", "1", "", "0.", "0.", "id'x"}) + "    "},
                     {2, card({"GRID", "3", "5", "1.251", "0.", "id'x"}) + "    "},
                     {4, card({"GRID", "7", "0", "1.2549", "0.", "id'x"}) + "    "}});
        // Field 3 is the key and field 5 the target: the 5 in field 3 comes back unchanged from
        // its group.
        QTest::newRow("field 5 keyed by field 3")
            << input(grid, 3, P::FindInteger, "5", 5, P::ReplaceReal, "2.5") << true << 2
            << with({{1, card({"GRID", "2", "5", "1.25", " 2.5", "0."})},
                     {2, card({"GRID", "3", "5", "1.251", " 2.5", "0."})}});
        QTest::newRow("continuation field 12 keyed by field 3")
            << input({"CQUAD4"}, 3, P::FindInteger, "1", 12, P::ReplaceInteger, "9") << true << 1
            << with({{6, card({"+", "       9", "0."})}});
        // CBAR is among the names too, but the line after it is a GRID card and no continuation,
        // so it can't match and the count is 1.
        QTest::newRow("field 5 keyed by continuation field 12")
            << input({"CQUAD4", "CBAR"}, 12, P::FindInteger, "5", 5, P::ReplaceInteger, "8") << true << 1
            << with({{5, card({"CQUAD4", "20", "1", "1", "       8", "3", "7", "", "", "+"})}});
    }

    void endToEnd()
    {
        QFETCH(Input, in);
        QFETCH(bool, replace);
        QFETCH(int, count);
        QFETCH(QString, result);

        bool ok = false;
        const QString pattern = CardSearchPattern::findPattern(in, replace, &ok);
        QVERIFY2(ok, qPrintable(pattern));
        const QString replacement = replace ? CardSearchPattern::replaceTemplate(in, &ok) : QString();
        QVERIFY2(ok, qPrintable(replacement));

        const QString text = deck().join(QLatin1Char('\n')) + QLatin1Char('\n');
        // The counter gives each row a path of its own, so no row starts from text that an earlier
        // one has changed.
        QSharedPointer<DFile> file
            = DFileFactory::getFile(folder.write(QStringLiteral("deck%1.dat").arg(++files), text.toUtf8()), false);
        Search search;
        search.setFindText(pattern);
        search.setReplaceText(replacement);
        search.setOptions(int(Search::RegularExpression | Search::MatchCase) | (replace ? int(Search::Replace) : 0));
        // The same call serves both kinds of row. Without the Replace option it counts the matches
        // and leaves the text as it was, which the next line confirms.
        QCOMPARE(search.replaceAllInText(file, false), count);
        QCOMPARE(file->text(false), result);
        QCOMPARE(search.failedReplacements(), 0);
    }

    // Integer 2 in field 3 replaced by Integer 99 in field 3: only the fields of a card's first line
    // change, never a continuation line (small, large or free field) or a comment line, for "[ALL]"
    // as for a named card.
    void onlyCardFields_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("deck");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("result");

        const QString all = CardSearchPattern::allCards;
        // The "2" stands in the third column of fields on all three lines: the card, its
        // continuation and a comment. Just the first may become 99.
        const QString smallField = card({"CBAR", "10", "2", "5", "6", "0.", "1.", "0.", "", "+B"}) + "\n"
            + card({"+B", "3", "2"}) + "\n" + card({"$", "1", "2"}) + "\n";
        const QString smallFieldReplaced = card({"CBAR", "10", "      99", "5", "6", "0.", "1.", "0.", "", "+B"}) + "\n"
            + card({"+B", "3", "2"}) + "\n" + card({"$", "1", "2"}) + "\n";
        // The "2" is in columns 17 to 24 of the continuation line, where field 3 of a small-field
        // card would be. On the GRID* line those columns are blank, so "[ALL]" finds nothing
        // there, and "GRID" padded with blanks doesn't match "GRID*".
        const QString largeField = QStringLiteral("GRID*   1               0               0.              0.\n"
                                                  "*       3       2       0.\n");
        // The same columns of the CBAR line hold pieces of several values, not a 2. The lines
        // below it start with a comma and a "+", so neither passes for a card.
        const QString freeField = QStringLiteral("CBAR,10,1,5,6,0.,1.,0.\n,       3       2\n+B,3,2\n");
        // The comment splits the card from its continuation. Neither of the two lines may change.
        const QString commentInside
            = card({"CBAR", "10", "2", "5", "6"}) + "\n" + card({"$", "1", "2"}) + "\n" + card({"+", "3", "2"}) + "\n";
        const QString commentInsideReplaced = card({"CBAR", "10", "      99", "5", "6"}) + "\n" + card({"$", "1", "2"})
            + "\n" + card({"+", "3", "2"}) + "\n";
        const QString fieldsComment = card({"$", "1", "2", "3"}) + "\n" + card({"GRID", "1", "2"}) + "\n";
        const QString fieldsCommentReplaced
            = card({"$", "1", "2", "3"}) + "\n" + card({"GRID", "1", "      99"}) + "\n";

        QTest::newRow("[ALL], small-field continuation") << QStringList {all} << smallField << 1 << smallFieldReplaced;
        QTest::newRow("CBAR, small-field continuation")
            << QStringList {"CBAR"} << smallField << 1 << smallFieldReplaced;
        QTest::newRow("[ALL], large-field continuation") << QStringList {all} << largeField << 0 << largeField;
        QTest::newRow("GRID, large-field continuation") << QStringList {"GRID"} << largeField << 0 << largeField;
        QTest::newRow("[ALL], free-field continuation") << QStringList {all} << freeField << 0 << freeField;
        QTest::newRow("CBAR, free-field continuation") << QStringList {"CBAR"} << freeField << 0 << freeField;
        QTest::newRow("[ALL], comment inside the card")
            << QStringList {all} << commentInside << 1 << commentInsideReplaced;
        QTest::newRow("CBAR, comment inside the card")
            << QStringList {"CBAR"} << commentInside << 1 << commentInsideReplaced;
        // The comment comes first and has the same 2 in field 3 as the card. "[ALL]" changes the
        // GRID card alone; CBAR, in the next row, finds no card at all.
        QTest::newRow("[ALL], comment that looks like fields")
            << QStringList {all} << fieldsComment << 1 << fieldsCommentReplaced;
        QTest::newRow("CBAR, comment that looks like fields")
            << QStringList {"CBAR"} << fieldsComment << 0 << fieldsComment;
    }

    void onlyCardFields()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, deck);
        QFETCH(int, count);
        QFETCH(QString, result);

        const Input in
            = input(names, 3, CardSearchPattern::FindInteger, "2", 3, CardSearchPattern::ReplaceInteger, "99");
        bool ok = false;
        // Find and replace use the same field, so the pattern would be the same with the replace
        // layout.
        const QString pattern = CardSearchPattern::findPattern(in, false, &ok);
        QVERIFY2(ok, qPrintable(pattern));
        const QString replacement = CardSearchPattern::replaceTemplate(in, &ok);
        QVERIFY2(ok, qPrintable(replacement));
        QSharedPointer<DFile> file
            = DFileFactory::getFile(folder.write(QStringLiteral("fields%1.bdf").arg(++files), deck.toUtf8()), false);
        Search search;
        search.setFindText(pattern);
        search.setReplaceText(replacement);
        // Counts first without replacing, then replaces. The order matters: after the replacement
        // no 2 would be left in field 3 to count.
        search.setOptions(Search::RegularExpression);
        QCOMPARE(search.replaceAllInText(file, false), count);
        search.setOptions(Search::RegularExpression | Search::Replace);
        QCOMPARE(search.replaceAllInText(file, false), count);
        QCOMPARE(file->text(false), result);
    }

private:
    // Seven lines for six cards: the last one continues CQUAD4 and holds its field 12. The
    // expected results refer to the lines by their index, and the counts depend on the values, so
    // a change here means going through the rows of endToEnd_data.
    QStringList deck() const
    {
        return {card({"GRID", "1", "", "0.", "0.", "0."}),
                card({"GRID", "2", "5", "1.25", "0.", "0."}),
                card({"GRID", "3", "5", "1.251", "0.", "0."}),
                card({"CBAR", "10", "1", "1", "2", "0.", "1.", "0."}),
                card({"GRID", "7", "0", "1.2549", "0.", "0."}),
                card({"CQUAD4", "20", "1", "1", "2", "3", "7", "", "", "+"}),
                card({"+", "5", "0."})};
    }

    ScratchFolder folder;
    // Raised before each use and shared by both tests that write decks, so the file names never
    // repeat within the folder they also share.
    int files = 0;
};

// Provides main(), which runs the private slots and passes each test function its data rows in
// turn. The moc output is included below because the class lives in this source file.
QTEST_MAIN(TestCardSearchPattern)
#include "tst_cardsearchpattern.moc"
