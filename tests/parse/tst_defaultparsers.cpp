/*
 * Checks the parser files beside the program against result files whose rows are known or can be
 * counted. parserTable() turns the CSV records of one Name into a ParseTable, exampleText() and
 * pageText() supply the text, and parseToDocument() gives the row count and the output the tests
 * compare. Where no rows are written down, scannedRows() counts them independently with a simple
 * line scan, and ParsePageCheck is told of each row read so that it can report pages not read
 * whole. The last test loads the same files through the table widget instead.
 */
#include "core/text/dutilities.h"
#include "parse/parsepagecheck.h"
#include "parse/parsetable.h"
#include "tests/parse/tablewidgetfixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QtTest>

namespace {

QString parserPath(const QString &file)
{
    // The parsers are read from beside the test program, not from the source tree, whereas the
    // result files come from CORVALE_SOURCE_DIR.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/parsers/") + file;
}

// The records of a parser file: description, Name, patterns.
QList<QStringList> parserRows(const QString &file)
{
    QList<QStringList> rows;
    QFile csv(parserPath(file));
    // A file that cannot be opened gives no rows; the table then has no chains, which examples()
    // notices at its chain count.
    if (!csv.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    QTextStream stream(&csv);
    QStringList fields;
    while (!stream.atEnd() && DUtilities::readCsvRecord(stream, fields))
        rows.append(fields);
    return rows;
}

// A result file of the repository: examples/ or the tests' own data.
QString exampleText(const QString &path)
{
    QFile file(QStringLiteral(CORVALE_SOURCE_DIR "/") + path);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    // Latin-1 maps each byte to one character, so no byte of a result file is lost or merged in
    // decoding.
    return QString::fromLatin1(file.readAll());
}

// The table of a parser file with the Name, its patterns compiled as the parse tool compiles them.
ParseTable parserTable(const QString &file, const QString &name)
{
    ParseTable table;
    table.name = name;
    for (const QStringList &row : parserRows(file)) {
        // value() returns an empty text for a record that is too short, where at() would stop the
        // program.
        if (row.value(1) != name)
            continue;
        QList<QRegularExpression> chain;
        // Columns 0 and 1 are description and Name, so the chain starts at column 2 and ends at
        // the first empty field. A record d, n, p1, p2 and an empty field gives a chain of two
        // patterns. With the multiline option ^ and $ match at each line of the text and not just
        // at its ends.
        for (int column = 2; column < row.size() && !row.at(column).isEmpty(); ++column)
            chain.append(QRegularExpression(row.at(column), QRegularExpression::MultilineOption));
        // Records that share the Name each add their patterns to the same table.
        table.readPatternFields(chain);
    }
    return table;
}

// The shipped tables with the file they are in and the title of their pages.
struct ShippedTable
{
    QString file;
    QString name;
    // The letter spacing has to be exactly as printed, since the title is searched for as plain
    // text.
    QString title;
};

// The order matters: lastRowWithoutLineEnd_data() pairs its list of files with this one by index,
// so a table added or moved here needs the same change there.
const QList<ShippedTable> shippedTables {
    {"Displacements.csv", "displacements", "D I S P L A C E M E N T   V E C T O R"},
    {"Forces.csv", "spc_forces", "F O R C E S   O F   S I N G L E - P O I N T   C O N S T R A I N T"},
    {"Forces.csv", "bar_forces", "F O R C E S   I N   B A R   E L E M E N T S"},
    {"Stresses.csv", "quad4_stresses",
     "S T R E S S E S   I N   Q U A D R I L A T E R A L   E L E M E N T S   ( Q U A D 4 )"},
    {"Stresses.csv", "bar_stresses", "S T R E S S E S   I N   B A R   E L E M E N T S"},
    {"Eigenvalues.csv", "eigenvalues", "R E A L   E I G E N V A L U E S"},
};

// Result pages of both solver families: subcase lines with labels and comments, none at all, a
// blank in the first column of bar force rows, two tables on one page.
const QStringList pageFiles {"first_statics.f06", "first_buckling.f06",   "first_nosubcase.f06", "second_statics.f06",
                             "second_modes.f06",  "second_nosubcase.f06", "fixture_a.f06",       "fixture_b.f06"};

QString pageText(const QString &file)
{
    return exampleText(QStringLiteral("tests/parse/data/pages/") + file);
}

// The rows a plain line scan counts under a title: from the title line to the next page, the next
// header (a line of "0" and blanks or with SUBCASE) or the next letter-spaced title, every line
// whose first field after column 1 is an ID.
int scannedRows(const QString &text, const QString &title)
{
    // "1" in column 1 starts a page. "0" ends the table when nothing but blanks follows or when
    // SUBCASE is on the line, so a row that carries a "0" in column 1 does not end it. The last
    // part catches other titles by three spaced capitals, such as "F O R ".
    static const QRegularExpression header(QStringLiteral("^(1|0 *$|0.*SUBCASE| *[A-Z] [A-Z] [A-Z] )"));
    // The first character is skipped as column 1, then a whole number followed by a blank is
    // needed. "0     13  1.18" counts, but a continuation line starting with "2.500000E+00" does
    // not, because a point follows the 2.
    static const QRegularExpression row(QStringLiteral("^. *\\d+ "));
    int rows = 0;
    bool under = false;
    // The title is tested before the header, as a letter-spaced title matches the header pattern
    // too and would otherwise switch the count off. A title repeated on a later page switches it
    // on again, so the sum covers the whole text.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(title))
            under = true;
        else if (header.match(line).hasMatch())
            under = false;
        else if (under && row.match(line).hasMatch())
            ++rows;
    }
    return rows;
}

} // namespace

// A test slot runs once for each row its partner with the suffix _data adds, and QFETCH picks up
// the columns by name.
class TestDefaultParsers : public QObject
{
    Q_OBJECT

private slots:
    // Each table of the default parsers over the example it is made for: page breaks and
    // subcases are followed, and the first and last rows come out exactly.
    void examples_data()
    {
        // The values streamed into a row below have to come in the order and type of these
        // columns. "rows" counts the data rows without the header line.
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("example");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // One output row joins both fibres of an element: three ID columns, then eight values
        // ending in 1 and eight ending in 2, which makes 19.
        const QString quad4Header
            = "SUBCASE_ID,ELEMENT_ID,GRID_ID,Z1,NORMAL_X1,NORMAL_Y1,SHEAR_XY1,ANGLE1,MAJOR1,MINOR1,"
              "VON_MISES1,Z2,NORMAL_X2,NORMAL_Y2,SHEAR_XY2,ANGLE2,MAJOR2,MINOR2,VON_MISES2";

        // The expected rows run from subcase 1 to subcase 2, so the test also shows that the
        // subcase number moves on with the pages.
        QTest::newRow("displacements") << "Displacements.csv"
                                       << "displacements"
                                       << "examples/plate.f06" << 30 << "SUBCASE_ID,GRID_ID,TYPE,T1,T2,T3,R1,R2,R3"
                                       << "1,1,G,0.0,0.0,0.0,0.0,0.0,0.0"
                                       << "2,15,G,0.0,0.0,-1.320000E-01,8.250000E-06,4.950000E-04,0.0";
        // The empty field after the element number is GRID_ID, because this output has values at
        // the centre only. The two fibre distances, -2.5 and 2.5, stand in the same row as Z1 and
        // Z2.
        QTest::newRow("quad4 stresses")
            << "Stresses.csv"
            << "quad4_stresses"
            << "examples/plate.f06" << 16 << quad4Header
            << "1,101,,-2.500000E+00,-1.050000E+02,-3.150000E+01,-4.000000E+00,-86.8941,-3.128295E+01,"
               "-1.052170E+02,9.358285E+01,2.500000E+00,1.050000E+02,3.150000E+01,4.000000E+00,3.1059,"
               "1.052170E+02,3.128295E+01,9.358285E+01"
            << "2,108,,-2.500000E+00,-8.250000E+00,-2.475000E+00,2.200000E+00,71.3480,-1.732396E+00,"
               "-8.992604E+00,8.263739E+00,2.500000E+00,8.250000E+00,2.475000E+00,-2.200000E+00,-18.6520,"
               "8.992604E+00,1.732396E+00,8.263739E+00";
        // Corner output: the centre and each grid point of an element, each with both fibres.
        QTest::newRow("quad4 corner stresses")
            << "Stresses.csv"
            << "quad4_stresses"
            << "tests/parse/data/quad4_corner.f06" << 15 << quad4Header
            << "1,101,CEN/4,-2.500000E+00,-1.000000E+02,-3.000000E+01,-4.000000E+00,-86.8941,-2.900000E+01,"
               "-1.002000E+02,8.900000E+01,2.500000E+00,1.000000E+02,3.000000E+01,4.000000E+00,3.1059,1.002000E+02,"
               "2.900000E+01,8.900000E+01"
            << "2,101,6,-2.500000E+00,-9.000000E+01,-2.700000E+01,-4.000000E+00,-86.8941,-2.610000E+01,"
               "-9.018000E+01,8.010000E+01,2.500000E+00,9.000000E+01,2.700000E+01,4.000000E+00,3.1059,9.018000E+01,"
               "2.610000E+01,8.010000E+01";
        // Buckling and eigenvalue results name the eigenvalue (and the cycles) between the subcase
        // line and the title.
        QTest::newRow("quad4 buckling stresses")
            << "Stresses.csv"
            << "quad4_stresses"
            << "tests/parse/data/quad4_buckling.f06" << 4 << quad4Header
            << "2,101,,-2.500000E+00,-1.050000E+02,-3.150000E+01,-4.000000E+00,-86.8941,-3.128295E+01,"
               "-1.052170E+02,9.358285E+01,2.500000E+00,1.050000E+02,3.150000E+01,4.000000E+00,3.1059,"
               "1.052170E+02,3.128295E+01,9.358285E+01"
            << "2,102,,-2.500000E+00,-1.500000E+01,-4.500000E+00,-4.000000E+00,-71.3480,-3.149811E+00,"
               "-1.635019E+01,1.502498E+01,2.500000E+00,1.500000E+01,4.500000E+00,4.000000E+00,18.6520,"
               "1.635019E+01,3.149811E+00,1.502498E+01";
        // A single row is expected, so first and last are the same text. The comma at its end
        // belongs to the expected value: it stands before the empty MS_C field.
        QTest::newRow("bar buckling stresses")
            << "Stresses.csv"
            << "bar_stresses"
            << "tests/parse/data/quad4_buckling.f06" << 1
            << "SUBCASE_ID,ELEMENT_ID,SA1,SA2,SA3,SA4,AXIAL,SA_MAX,SA_MIN,MS_T,SB1,SB2,SB3,SB4,SB_MAX,SB_MIN,MS_C"
            << "2,201,9.500000E+01,9.500000E+01,-9.500000E+01,-9.500000E+01,0.000000E+00,9.500000E+01,"
               "-9.500000E+01,,7.125000E+01,7.125000E+01,-7.125000E+01,-7.125000E+01,7.125000E+01,-7.125000E+01,"
            << "2,201,9.500000E+01,9.500000E+01,-9.500000E+01,-9.500000E+01,0.000000E+00,9.500000E+01,"
               "-9.500000E+01,,7.125000E+01,7.125000E+01,-7.125000E+01,-7.125000E+01,7.125000E+01,-7.125000E+01,";
        // The margins of safety are not printed: their fields are empty.
        QTest::newRow("bar stresses")
            << "Stresses.csv"
            << "bar_stresses"
            << "examples/plate.f06" << 16
            << "SUBCASE_ID,ELEMENT_ID,SA1,SA2,SA3,SA4,AXIAL,SA_MAX,SA_MIN,MS_T,SB1,SB2,SB3,SB4,SB_MAX,SB_MIN,MS_C"
            << "1,201,9.500000E+01,9.500000E+01,-9.500000E+01,-9.500000E+01,0.000000E+00,9.500000E+01,"
               "-9.500000E+01,,7.125000E+01,7.125000E+01,-7.125000E+01,-7.125000E+01,7.125000E+01,-7.125000E+01,"
            << "2,208,1.306250E+01,1.306250E+01,-1.306250E+01,-1.306250E+01,0.000000E+00,1.306250E+01,"
               "-1.306250E+01,,0.000000E+00,0.000000E+00,-0.000000E+00,-0.000000E+00,0.000000E+00,-0.000000E+00,";
        // Forces at constraints have the same columns as displacements but come from another file
        // and title, so this case shows that the two tables are told apart in one result file.
        QTest::newRow("spc forces") << "Forces.csv"
                                    << "spc_forces"
                                    << "examples/plate.f06" << 6 << "SUBCASE_ID,GRID_ID,TYPE,T1,T2,T3,R1,R2,R3"
                                    << "1,1,G,0.0,0.0,5.000000E+02,0.0,-2.000000E+05,0.0"
                                    << "2,11,G,0.0,0.0,2.000000E+02,0.0,-4.000000E+04,0.0";
        // Subcase 1 runs over two pages.
        QTest::newRow("bar forces") << "Forces.csv"
                                    << "bar_forces"
                                    << "examples/plate.f06" << 16
                                    << "SUBCASE_ID,ELEMENT_ID,BM_A1,BM_A2,BM_B1,BM_B2,SHEAR1,SHEAR2,AXIAL,TORQUE"
                                    << "1,201,3.166667E+04,0.0,2.375000E+04,0.0,7.916667E+01,0.0,0.0,0.0"
                                    << "2,208,4.354167E+03,0.0,0.0,0.0,4.354167E+01,0.0,0.0,0.0";
        // Two rows are the whole result, so the first and last comparison covers it completely.
        // Both carry subcase 2.
        QTest::newRow("bar buckling forces")
            << "Forces.csv"
            << "bar_forces"
            << "tests/parse/data/quad4_buckling.f06" << 2
            << "SUBCASE_ID,ELEMENT_ID,BM_A1,BM_A2,BM_B1,BM_B2,SHEAR1,SHEAR2,AXIAL,TORQUE"
            << "2,201,3.166667E+04,0.0,2.375000E+04,0.0,7.916667E+01,0.0,0.0,0.0"
            << "2,202,2.375000E+04,0.0,1.583333E+04,0.0,7.916667E+01,0.0,0.0,0.0";
        // This table has no subcase column: the row begins with the mode number, and mode and
        // order run from 1,1 to 10,10.
        QTest::newRow("eigenvalues") << "Eigenvalues.csv"
                                     << "eigenvalues"
                                     << "examples/plate_modes.f06" << 10
                                     << "MODE,ORDER,EIGENVALUE,RADIANS,CYCLES,GENERALIZED_MASS,GENERALIZED_STIFFNESS"
                                     << "1,1,6.168503E+03,7.853982E+01,1.250000E+01,1.000000E+00,6.168503E+03"
                                     << "10,10,2.412441E+06,1.553203E+03,2.472000E+02,1.000000E+00,2.412441E+06";
    }

    void examples()
    {
        QFETCH(QString, parser);
        QFETCH(QString, name);
        QFETCH(QString, example);
        QFETCH(int, rows);
        QFETCH(QString, header);
        QFETCH(QString, first);
        QFETCH(QString, last);

        ParseTable table = parserTable(parser, name);
        // The column names become the first output line, which is why one line more than the row
        // count is expected below.
        table.includeHeader = true;
        // One chain is expected per Name. A missing file or a misspelt Name gives 0 and a repeated
        // record gives 2; the test ends here then, before first() is called on an empty list.
        QCOMPARE(table.chains.size(), 1);
        // An invalid expression matches nothing, so checking it here names the syntax error
        // instead of leaving a row count of 0 to be explained.
        for (const ParsePattern &pattern : qAsConst(table.chains.first()))
            QVERIFY2(pattern.expression.isValid(), qPrintable(pattern.expression.errorString()));

        QString output;
        QCOMPARE(table.parseToDocument(exampleText(example), &output), rows);
        // The output ends with a line end, which would leave an empty last part. Skipping empty
        // parts makes lines.last() the last row.
        const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // This also keeps at(1) within the list, since the cases expect at least one row.
        QCOMPARE(lines.size(), rows + 1);
        QCOMPARE(lines.first(), header);
        QCOMPARE(lines.at(1), first);
        QCOMPARE(lines.last(), last);
    }

    // Every shipped table over the result pages of both solver families reads as many rows as a
    // line scan counts under its title, and no page of its title is reported as not read whole.
    void resultPages_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("pages");
        // Six tables over eight files make 48 cases. Pairs where the file does not print the table
        // are kept on purpose: both counts have to be 0 there, which shows that a parser does not
        // pick up rows of another table.
        for (const ShippedTable &table : shippedTables) {
            for (const QString &pages : pageFiles)
                QTest::addRow("%s in %s", qPrintable(table.name), qPrintable(pages))
                    << table.file << table.name << table.title << pages;
        }
    }

    void resultPages()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, pages);
        const QString text = pageText(pages);
        // Without this a file that could not be read would pass, as both counts would be 0.
        QVERIFY(!text.isEmpty());
        ParseTable table = parserTable(file, name);
        ParsePageCheck check(table, text);
        // The check learns through this callback where a row was read, so it has to be set before
        // the parse. The check is captured by reference and lives until the end of the test,
        // longer than the parse that uses it.
        table.rowSeen = [&check](int position) { check.rowRead(position); };
        QString output;
        QCOMPARE(table.parseToDocument(text, &output), scannedRows(text, title));
        // Equal counts could still hide a row missed on one page and one read too many elsewhere;
        // the page check looks at the pages separately.
        QCOMPARE(check.findings().size(), 0);
    }

    // A selection that ends at the end of a row's last line, without its line end, reads that row too.
    void lastRowWithoutLineEnd_data()
    {
        QTest::addColumn<int>("table");
        QTest::addColumn<QString>("pages");
        // One file for each entry of shippedTables, in the same order: displacements are read from
        // fixture_a.f06, both force tables from second_statics.f06, eigenvalues from
        // first_buckling.f06. A list shorter than the tables would stop the program in at().
        const QStringList files {"fixture_a.f06",        "second_statics.f06", "second_statics.f06",
                                 "second_nosubcase.f06", "first_statics.f06",  "first_buckling.f06"};
        for (int table = 0; table < shippedTables.size(); ++table)
            QTest::addRow("%s", qPrintable(shippedTables.at(table).name)) << table << files.at(table);
    }

    void lastRowWithoutLineEnd()
    {
        QFETCH(int, table);
        QFETCH(QString, pages);
        const ShippedTable &shipped = shippedTables.at(table);
        const QString whole = pageText(pages);
        // Up to the end of the line before the page after the table's first title.
        const QString text = whole.left(whole.indexOf(QLatin1String("\n1"), whole.indexOf(shipped.title)));
        // The cut has to end in a line with content, or the case would not test a row without its
        // line end. If no further page follows, indexOf() gives -1 and left() keeps the whole
        // text, which fails here when that text ends with a line end.
        QVERIFY(!text.section(QLatin1Char('\n'), -1).trimmed().isEmpty());
        ParseTable parser = parserTable(shipped.file, shipped.name);
        ParsePageCheck check(parser, text);
        parser.rowSeen = [&check](int position) { check.rowRead(position); };
        QString output;
        // The line scan gets the same shortened text. Splitting at line ends still yields the last
        // line, so the scan counts that row and the parser has to find it as well.
        QCOMPARE(parser.parseToDocument(text, &output), scannedRows(text, shipped.title));
        QCOMPARE(check.findings().size(), 0);
    }

    // The rows of the pages that the parsers passed over, field by field.
    void pageRows_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pages");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("subcase line with a comment")
            << "Displacements.csv"
            << "displacements"
            << "fixture_a.f06"
            << QStringList {"4,100,G,0.0,0.0,-1.159455E-02,0.0,0.0,0.0",
                            "4,101,G,-1.149611E-02,9.347650E-05,0.0,0.0,0.0,-1.369965E-02",
                            "4,102,G,-1.149611E-02,9.347659E-05,0.0,0.0,0.0,-1.369965E-02"};
        // The expected row is complete, from subcase 1 and element 13 to the torque, so a value
        // shifted by the blank in column 1 would show.
        QTest::newRow("bar force row with a blank in column 1")
            << "Forces.csv"
            << "bar_forces"
            << "fixture_b.f06"
            << QStringList {"1,13,1.181360E+00,-6.492776E+01,-1.908931E+00,-6.492795E+01,3.090290E+00,1.804034E-04,"
                            "2.570716E+03,8.099466E-02"};
        // A deck without subcases prints none: the column is left empty.
        QTest::newRow("no subcase line")
            << "Displacements.csv"
            << "displacements"
            << "second_nosubcase.f06"
            << QStringList {",1,G,0.0,-2.959782E-03,8.091445E-03,-9.059155E-03,4.192165E-03,9.708521E-03",
                            ",2,G,0.0,0.0,8.787611E-03,-4.024145E-03,5.157956E-03,0.0",
                            ",3,G,-4.859789E-03,0.0,-6.628457E-03,0.0,0.0,-9.747719E-03"};
        // A second header on a page begins a table of its own subcase.
        QTest::newRow("two subcases on one page")
            << "Displacements.csv"
            << "displacements"
            << "first_statics.f06" << QStringList {"1,1,", "1,2,", "1,3,",  "1,4,", "1,5,", "1,6,", "1,7,",
                                                   "1,8,", "1,9,", "1,10,", "2,1,", "2,2,", "2,3,"};
        // The page prints quad4 stresses too, but the result must hold bar elements alone: 201 and
        // 202 in subcase 1, then 201 to 203 in subcase 2.
        QTest::newRow("quad4 and bar stresses on one page")
            << "Stresses.csv"
            << "bar_stresses"
            << "first_statics.f06" << QStringList {"1,201,", "1,202,", "2,201,", "2,202,", "2,203,"};
    }

    void pageRows()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(QString, pages);
        QFETCH(QStringList, rows);
        ParseTable table = parserTable(file, name);
        QString output;
        // The number of expected entries is also the exact row count, so a case has to list the
        // rows of the file completely, even where it gives only the start of each.
        QCOMPARE(table.parseToDocument(pageText(pages), &output), rows.size());
        const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (int i = 0; i < rows.size(); ++i)
            QVERIFY2(lines.at(i).startsWith(rows.at(i)), qPrintable(lines.at(i)));
    }

    // A page as long as a large model prints is matched to its end: every row of it is parsed.
    void longPage()
    {
        const int rows = 100000;
        // The text copies a real page: "1" in column 1 opens it, the "0" line names subcase 7,
        // then come the title and the column heads. The 7 has to appear at the front of the parsed
        // rows.
        QString text
            = QStringLiteral("1    LONG PAGE                                   PAGE     1\n \n"
                             "0    LOAD CASE                                   SUBCASE 7\n \n"
                             "                                             D I S P L A C E M E N T   V E C T O R\n"
                             " \n      POINT ID.   TYPE          T1             T2             T3             R1"
                             "             R2             R3\n");
        // Room for about 110 characters a row, 11,000,000 in all, so that the text does not have
        // to be moved again and again while it grows.
        text.reserve(text.size() + rows * 110);
        // The grid number is set right-aligned in 14 places, so the rows keep their columns while
        // it grows: 1 gets 13 blanks before it and 100000 gets 8.
        for (int grid = 1; grid <= rows; ++grid)
            text += QStringLiteral("%1      G      1.000000E-03   0.0            0.0            0.0            0.0"
                                   "            0.0\n")
                        .arg(grid, 14);
        // The header of a second page gives the table an end to be matched, after the last row.
        text += QStringLiteral("1    LONG PAGE                                   PAGE     2\n");

        ParseTable table = parserTable("Displacements.csv", "displacements");
        QString output;
        QCOMPARE(table.parseToDocument(text, &output), rows);
        // The row count is compared first; this asks in addition that the parse reported no error
        // on a text of this length.
        QVERIFY2(table.errorString.isEmpty(), qPrintable(table.errorString));
        // The last row has to be complete and carry the subcase from the top of the page, 100000
        // rows earlier.
        QVERIFY(output.endsWith(QStringLiteral("7,100000,G,1.000000E-03,0.0,0.0,0.0,0.0,0.0\n")));
    }

    // Each file fills the parser table: one row per table, a column for every pattern.
    void importIntoParserTable_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("patterns"); // of the longest chain
        QTest::newRow("displacements") << "Displacements.csv" << QStringList {"displacements"} << 2;
        // The Names are listed in the order of the records in the file, as the test compares them
        // row by row. The longest chain of the file has three patterns, so "Pattern 2:" and
        // "Pattern 3:" are expected as added columns.
        QTest::newRow("stresses") << "Stresses.csv" << QStringList {"quad4_stresses", "bar_stresses"} << 3;
        QTest::newRow("forces") << "Forces.csv" << QStringList {"spc_forces", "bar_forces"} << 2;
        QTest::newRow("eigenvalues") << "Eigenvalues.csv" << QStringList {"eigenvalues"} << 2;
    }

    void importIntoParserTable()
    {
        QFETCH(QString, parser);
        QFETCH(QStringList, names);
        QFETCH(int, patterns);
        // The table starts without rows and with a single pattern column, so the further columns
        // have to come from the import.
        TableWidgetFixture fixture({"Description:", "Name:", "Pattern:"}, {}, TableWidget::ToolBarModes(121));
        QVERIFY(fixture.widget.importCsv(parserPath(parser)));
        QStringList headers {"Description:", "Name:", "Pattern:"};
        // The first pattern column has no number, so counting starts at 2. With patterns = 3 the
        // loop adds two headers, which makes five columns in all.
        for (int pattern = 2; pattern <= patterns; ++pattern)
            headers << QStringLiteral("Pattern %1:").arg(pattern);
        QCOMPARE(fixture.headers(), headers);
        const TableRows rows = fixture.rows();
        // Equal sizes are required before the loop, which takes names.at(row) for each row of the
        // table.
        QCOMPARE(rows.size(), names.size());
        for (int row = 0; row < rows.size(); ++row) {
            QCOMPARE(rows.at(row).value(1), names.at(row));
            // Column 0 is the description and column 3 the second pattern. A filled column 3 means
            // that the table's chain has at least two patterns, the fewest a shipped table uses.
            QVERIFY(!rows.at(row).value(0).isEmpty());
            QVERIFY(!rows.at(row).value(3).isEmpty());
        }
    }
};

// The generated main makes the application object before the tests run; the widgets of the fixture
// and applicationDirPath() both depend on it. The moc file is included because the class with
// Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestDefaultParsers)
#include "tst_defaultparsers.moc"
