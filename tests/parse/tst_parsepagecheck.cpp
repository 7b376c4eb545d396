/*
 * Builds small result pages as text and tests that a titled page which a table's patterns did not
 * read whole is reported once, at its title line. A two-level table, a page builder and a helper
 * that parses with the check attached serve the tests. The page check is made from the table and
 * the text before the parse, is told the position of rows through the table's callback during it,
 * and gives its findings after it. The title that marks a page is taken from the pattern itself,
 * which is tested separately on pattern strings.
 */
#include "parse/parsepagecheck.h"
#include "parse/parsetable.h"
#include "parse/patterntitle.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// A displacement table that reads a subcase line with nothing after the number, and rows of type G
// with one value: the pattern of the pages below.
const QString headerPattern
    = QStringLiteral(R"(^0.*SUBCASE +(?<S__int>\d+) *\n *\n +D I S P L A C E M E N T   V E C T O R *\n)"
                     R"(((?:(?!1)[^\n]*\n)*+))");
// The pattern needs a value after the G and accepts no other type letter. A line such as "4
// G" or "3      S     3.0" therefore gives no row, and the tests below use this to make pages with
// rows missing.
const QString rowPattern = QStringLiteral(R"(^ +(?<ID__int>\d+) +G +(?<X__real>\S+) *$)");

ParseTable displacementTable()
{
    ParseTable table;
    table.name = QStringLiteral("disp");
    // Both patterns form one chain. The header's unnamed group takes the lines after the title up
    // to the next line that starts with 1, which is the first line of the next page, and the row
    // pattern is matched in that block.
    table.readPatternFields({QRegularExpression(headerPattern, QRegularExpression::MultilineOption),
                             QRegularExpression(rowPattern, QRegularExpression::MultilineOption)});
    return table;
}

QString page(int number, const QString &subcaseLine, const QStringList &rows)
{
    return QStringLiteral("1    BRACKET                                  PAGE %1\n").arg(number) + subcaseLine
        + QStringLiteral("\n \n        D I S P L A C E M E N T   V E C T O R\n \n     POINT ID.   TYPE      T1\n")
        + rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

const QString subcase1 = QStringLiteral("0                                   SUBCASE 1");

// Parses the text into the table, the check counting the rows.
QVector<ParsePageCheck::Finding> check(ParseTable &table, const QString &text, int *rows = nullptr)
{
    ParsePageCheck pages(table, text);
    // The callback refers to the local check, so it is valid just for the parse below. A later
    // parse of the same table needs a new callback first.
    table.rowSeen = [&pages](int position) { pages.rowRead(position); };
    QString output;
    const int parsed = table.parseToDocument(text, &output);
    if (rows)
        *rows = parsed;
    // The findings are read after the parse, because the rows are counted while it runs.
    return pages.findings();
}

} // namespace

class TestParsePageCheck : public QObject
{
    Q_OBJECT

private slots:
    // The title is the longest text that every match holds as written.
    void title_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("title");
        QTest::newRow("letter-spaced title") << headerPattern << "D I S P L A C E M E N T   V E C T O R";
        QTest::newRow("blanks around") << "^ +GRID POINT FORCE BALANCE *\\n"
                                       << "GRID POINT FORCE BALANCE";
        // The plus belongs to the J alone, and a repeated character is left out of the title,
        // which ends at the I.
        QTest::newRow("quantified character") << "ABCDEFGHIJ+"
                                              << "ABCDEFGHI";
        QTest::newRow("escaped brackets") << "S T R E S S\\(ES\\)[^\\n]*"
                                          << "S T R E S S(ES)";
        // Between \Q and \E the brackets and the plus are plain characters. The plus after \E
        // repeats the last quoted character, the G, so the title stops at LON.
        QTest::newRow("quoted") << "\\Q(A+B) LONG\\E+"
                                << "(A+B) LON";
        QTest::newRow("named group") << "(?<T>CAPTURED TITLE) +\\d"
                                     << "CAPTURED TITLE";
        // The class stands for one unknown character and parts the text in two. MORE TEXT HERE
        // with 14 characters wins over TITLE with 5.
        QTest::newRow("class splits") << "TITLE[AB]MORE TEXT HERE"
                                      << "MORE TEXT HERE";
        // The code point of the A is not read as a literal character, so the title begins at the
        // B. Its nine characters are still enough for a title.
        QTest::newRow("code point") << "\\x41BCDEFGHIJ"
                                    << "BCDEFGHIJ";
        // A match may lack the optional group, and SHORT alone is not long enough.
        QTest::newRow("optional group") << "(?:OPTIONAL TITLE)?^ +SHORT"
                                        << "";
        QTest::newRow("optional by count") << "(?:OPTIONAL TITLE){0,1}x"
                                           << "";
        // A match holds one of the two titles, so neither is in every match.
        QTest::newRow("alternatives") << "^ +(?:FIRST TITLE|SECOND TITLE)"
                                      << "";
        QTest::newRow("alternatives of the whole") << "FIRST LONG TITLE|SECOND"
                                                   << "";
        // The text of a negative look-ahead is what a match must not have after it, so it cannot
        // serve as a title.
        QTest::newRow("look-ahead") << "(?!NOT THIS TITLE)^ +X"
                                    << "";
        // With this option a page may write the words in other letter case, and a search for the
        // text as written would miss it.
        QTest::newRow("letter case option") << "(?i)SOME LONG TITLE"
                                            << "";
        // SUBCASE has seven characters, too few to tell a page by.
        QTest::newRow("too short") << "^0.*SUBCASE +\\d+"
                                   << "";
    }

    void title()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, title);
        QCOMPARE(PatternTitle::of(pattern), title);
    }

    // A titled page the table did not read whole is one finding at its title line.
    void findings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("shortfall");
        QTest::addColumn<int>("line"); // 0-based, of the title
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("rowLines");
        const QString first = page(1, subcase1, {"        1      G     1.0", "        2      G     2.0"});
        // The label after the subcase number breaks the header pattern, which allows only blanks
        // up to the line end. The page's one row line is still counted, with 0 rows read.
        QTest::newRow("header not read") << first + page(2, subcase1 + " $ LABEL", {"        3      G     3.0"})
                                         << int(ParsePageCheck::HeaderNotRead) << 11 << 0 << 1;
        // The header is read here, but the type S fails the row pattern. The line still counts as
        // a row line, so row lines are not found by the row pattern alone.
        QTest::newRow("no row read") << first + page(2, subcase1, {"        3      S     3.0"})
                                     << int(ParsePageCheck::NoRowRead) << 11 << 0 << 1;
        // The row of point 4 has no value, so two rows are read from three row lines.
        QTest::newRow("rows missing") << first
                + page(2, subcase1, {"        3      G     3.0", "        4      G", "        5      G     5.0"})
                                      << int(ParsePageCheck::RowsMissing) << 11 << 2 << 3;
        // A page without a row line and without a header read is still passed over.
        QTest::newRow("header of an empty page")
            << first + page(2, subcase1 + " $ LABEL", {}) << int(ParsePageCheck::HeaderNotRead) << 11 << 0 << 0;
    }

    void findings()
    {
        QFETCH(QString, text);
        QFETCH(int, shortfall);
        QFETCH(int, line);
        QFETCH(int, rows);
        QFETCH(int, rowLines);
        ParseTable table = displacementTable();
        const QVector<ParsePageCheck::Finding> found = check(table, text);
        QCOMPARE(found.size(), 1);
        const ParsePageCheck::Finding &finding = found.first();
        QCOMPARE(int(finding.shortfall), shortfall);
        QCOMPARE(finding.line, line);
        // Position and length cover the whole title line with its leading blanks, but not its line
        // feed.
        QCOMPARE(text.mid(finding.position, finding.length),
                 QStringLiteral("        D I S P L A C E M E N T   V E C T O R"));
        QCOMPARE(finding.rows, rows);
        QCOMPARE(finding.rowLines, rowLines);
    }

    // Pages read whole, and texts without the title, give no finding; a pattern without a title
    // checks nothing.
    void noFindings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("titled");
        QTest::newRow("pages read whole")
            << page(1, subcase1, {"        1      G     1.0"}) + page(2, subcase1, {"        2      G     2.0"})
            << true;
        // There is a row line, but no displacement title to count it under.
        QTest::newRow("no titled page") << QStringLiteral("1 PAGE 1\n0   SUBCASE 1\n        1      G     1.0\n")
                                        << false;
        // The next header or letter-spaced title ends the part of a page that a title begins.
        QTest::newRow("header after the rows") << page(1, subcase1, {"        1      G     1.0"})
                + QStringLiteral("0          SUBCASE 2\n \n   GRID POINT FORCE BALANCE\n        5    F-OF-SPC\n")
                                               << true;
        // The line of the load resultant looks like a row. Counted under the displacement title,
        // it would make one row read out of two row lines, a false finding.
        QTest::newRow("title after the rows") << page(1, subcase1, {"        1      G     1.0"})
                + QStringLiteral("   O L O A D    R E S U L T A N T\n        1     FX    1.0\n")
                                              << true;
        // The title in the middle of a line names no page.
        QTest::newRow("title inside a line")
            << QStringLiteral("  SEE D I S P L A C E M E N T   V E C T O R\n        1      G     1.0\n") << false;
    }

    void noFindings()
    {
        QFETCH(QString, text);
        QFETCH(bool, titled);
        ParseTable table = displacementTable();
        // Asked before any parse, isEmpty() tells whether the text has a titled page to check, not
        // whether there are findings.
        QCOMPARE(ParsePageCheck(table, text).isEmpty(), !titled);
        QCOMPARE(check(table, text).size(), 0);
        // The row pattern has no literal text long enough for a title, so this table has nothing
        // to look for, even in a text with titled pages.
        ParseTable untitled;
        untitled.readPatternFields({QRegularExpression(rowPattern, QRegularExpression::MultilineOption)});
        QVERIFY(ParsePageCheck(untitled, text).isEmpty());
    }

    // A long text is matched on several threads: the rows still reach their pages, and so do the
    // rows of the database output.
    void longText_data()
    {
        QTest::addColumn<bool>("database");
        QTest::newRow("text") << false;
        QTest::newRow("database") << true;
    }

    void longText()
    {
        QFETCH(bool, database);
        QString text;
        QStringList rows;
        // The width of 9 puts the IDs in the same columns as in the short pages above.
        for (int id = 1; id <= 40; ++id)
            rows << QStringLiteral("%1      G     1.0").arg(id, 9);
        const QString good = page(1, subcase1, rows);
        int pages = 0;
        int badLine = 0;
        while (text.size() < ParseTable::parallelLength + good.size()) {
            if (pages == 100) {
                // The number of line feeds so far is the 0-based line on which the new page
                // starts, and its title is 3 lines further down. The text must run past 100 pages,
                // or it holds no bad page and the expected finding is missing.
                badLine = text.count(QLatin1Char('\n')) + 3;
                text += page(pages, subcase1 + " $ LABEL", rows);
            } else {
                text += good;
            }
            ++pages;
        }
        QVERIFY(text.size() >= ParseTable::parallelLength);
        ParseTable table = displacementTable();
        ParsePageCheck check(table, text);
        table.rowSeen = [&check](int position) { check.rowRead(position); };
        int parsed = 0;
        if (database) {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "pages");
            db.setDatabaseName(":memory:");
            QVERIFY(db.open());
            {
                QSqlQuery query(db);
                // The columns follow the order of the named groups: S, ID and X.
                QVERIFY(query.exec("CREATE TABLE t (s, id, x)"));
                QVERIFY(query.prepare("INSERT INTO t VALUES (?, ?, ?)"));
                parsed = table.parseToDatabase(text, &query);
            }
            db.close();
            // The query has gone with its block and this drops the last handle, since Qt warns
            // that a connection is still in use if it is removed while a handle to it exists.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase("pages");
        } else {
            QString output;
            parsed = table.parseToDocument(text, &output);
        }
        // The labelled page gives no rows, the others 40 each.
        QCOMPARE(parsed, (pages - 1) * rows.size());
        const QVector<ParsePageCheck::Finding> found = check.findings();
        QCOMPARE(found.size(), 1);
        QCOMPARE(int(found.first().shortfall), int(ParsePageCheck::HeaderNotRead));
        QCOMPARE(found.first().line, badLine);
    }
};

QTEST_MAIN(TestParsePageCheck)
#include "tst_parsepagecheck.moc"
