/*
 * Tests the parse engine without the dialog, from the column names in the patterns to the rows in
 * a document, a device or an SQLite table. Patterns are given as chains: named groups become
 * columns, and the unnamed groups of one pattern are the ranges in which the next pattern of the
 * chain is matched. Most tests compare with rows written out by hand. The long texts are compared
 * with another path through the same engine instead, the database with the document output and the
 * threaded match with a direct call of matchToStream().
 */
#include "core/settings/dsettings.h"
#include "parse/parsetable.h"

#include <QBuffer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using Chains = QList<QStringList>;
// QtTest keeps the values of a data column by their meta type, so the type has to be declared for
// addColumn and QFETCH. The macro must stand outside any namespace, hence its place before the
// helpers.
Q_DECLARE_METATYPE(Chains)

namespace {

ParseTable makeTable(const Chains &chains, QChar delimiter = QLatin1Char(','), bool header = false)
{
    ParseTable table;
    table.name = QStringLiteral("t");
    table.delimiter = delimiter;
    table.includeHeader = header;
    // The outer list holds the chains, an inner list the levels of one chain from the outermost
    // pattern inwards. Each call of readPatternFields() adds one chain to the table.
    for (const QStringList &patterns : chains) {
        QList<QRegularExpression> expressions;
        for (const QString &pattern : patterns)
            expressions.append(QRegularExpression(pattern, QRegularExpression::MultilineOption));
        table.readPatternFields(expressions);
    }
    return table;
}

// Accepts the first limit bytes, then fails every write.
class FailingDevice : public QIODevice
{
public:
    // The device opens itself, so a test can hand it straight to the engine.
    explicit FailingDevice(qint64 limit) : limit(limit) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        // A block that would pass the limit is refused whole, and the count stays as it was; there
        // are no partial writes.
        if (written + size > limit)
            return -1;
        written += size;
        return size;
    }

private:
    qint64 limit;
    qint64 written = 0;
};

// An in-memory SQLite database of its own connection, removed with the object.
class MemoryDatabase
{
public:
    // The local handle goes at the end of the constructor, and the connection stays open under its
    // name. A failed open is not reported here, which is why most tests check isOpen() first.
    explicit MemoryDatabase(const QString &connection) : connection(connection)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(":memory:");
        db.open();
    }
    // No query or handle of the connection may be alive at this point. The tests therefore keep
    // their queries in an inner block or declare them after this object, so that they are
    // destroyed first.
    ~MemoryDatabase() { QSqlDatabase::removeDatabase(connection); }
    QSqlDatabase database() const { return QSqlDatabase::database(connection); }

private:
    QString connection;
};

} // namespace

class TestParseTable : public QObject
{
    Q_OBJECT

private slots:
    void groupNames_data();
    void groupNames();
    void escapeSqlIdentifier_data();
    void escapeSqlIdentifier();
    void columnDefinitions();
    void driverQuotesIdentifiers_data();
    void driverQuotesIdentifiers();
    void matchToStream_data();
    void matchToStream();
    void parseToDatabaseBindsNullForGroupsWithoutPart();
    void parseToDatabaseStopsAtFailingInsert();
    void parseToDatabaseBindsTypedColumns();
    void parseToDatabaseKeepsRowOrder_data();
    void parseToDatabaseKeepsRowOrder();
    void parseToDatabaseStopsOnProgress();
    void parseToFileReportsWriteFailure();
    void parseToFileLineEndings_data();
    void parseToFileLineEndings();
    void progressStopsLongText();
    void longTextGivesTheSequentialRows_data();
    void longTextGivesTheSequentialRows();
    void matchLimit_data();
    void matchLimit();
};

void TestParseTable::groupNames_data()
{
    QTest::addColumn<QString>("groupName");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("type");
    QTest::newRow("int") << "x__int"
                         << "x" << int(IntegerColumn);
    QTest::newRow("R") << "x__R"
                       << "x" << int(RealColumn);
    QTest::newRow("char") << "x__char"
                          << "x" << int(CharacterColumn);
    QTest::newRow("Character") << "x__Character"
                               << "x" << int(CharacterColumn);
    QTest::newRow("double") << "x__double"
                            << "x" << int(UntypedColumn);
    // An empty suffix after the separator counts as an integer column, unlike a name without a
    // separator, which is untyped.
    QTest::newRow("empty suffix") << "x__"
                                  << "x" << int(IntegerColumn);
    // Nothing stands before the underscores, so they do not part a name from a type, and the whole
    // group name is the column.
    QTest::newRow("leading underscores") << "__x"
                                         << "__x" << int(UntypedColumn);
    // The name is split at the first separator. What follows, b__integer, is not a type, although
    // it ends in one.
    QTest::newRow("two separators") << "a__b__integer"
                                    << "a" << int(UntypedColumn);
    QTest::newRow("I") << "x__I"
                       << "x" << int(IntegerColumn);
    QTest::newRow("INTEGER") << "x__INTEGER"
                             << "x" << int(IntegerColumn);
    QTest::newRow("integers") << "x__integers"
                              << "x" << int(UntypedColumn);
    QTest::newRow("no suffix") << "plain"
                               << "plain" << int(UntypedColumn);
}

void TestParseTable::groupNames()
{
    QFETCH(QString, groupName);
    QFETCH(QString, column);
    QFETCH(int, type);
    // The pattern has one named and one unnamed group, so the test also sees that the two kinds
    // are listed apart. Groups are numbered from 1, as 0 is the whole match.
    const ParseTable table = makeTable({{QStringLiteral("(?<%1>.)(.)").arg(groupName)}});
    const ParsePattern &pattern = table.chains.at(0).at(0);
    QCOMPARE(pattern.columnNames, QStringList {column});
    QCOMPARE(int(pattern.columnTypes.value(0)), type);
    QCOMPARE(pattern.namedGroups, QList<int> {1});
    QCOMPARE(pattern.unnamedGroups, QList<int> {2});
}

void TestParseTable::escapeSqlIdentifier_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("escaped");
    const QStringList identifiers = {"a b", "a\"b", "a`b", "a]b", "a'b", "1ab"};
    // The closing quote of the mode is doubled inside the name, so a]b becomes [a]]b] in mode 3
    // but stays as it is between other quotes. The lists follow the order of the identifiers
    // above.
    const QHash<int, QStringList> expected = {
        {0, {"\"a b\"", "\"a\"\"b\"", "\"a`b\"", "\"a]b\"", "\"a'b\"", "\"1ab\""}},
        {1, {"\"a b\"", "\"a\"\"b\"", "\"a`b\"", "\"a]b\"", "\"a'b\"", "\"1ab\""}},
        {2, {"`a b`", "`a\"b`", "`a``b`", "`a]b`", "`a'b`", "`1ab`"}},
        {3, {"[a b]", "[a\"b]", "[a`b]", "[a]]b]", "[a'b]", "[1ab]"}},
        {4, {"'a b'", "'a\"b'", "'a`b'", "'a]b'", "'a''b'", "'1ab'"}},
        {7, {"\"a b\"", "\"a\"\"b\"", "\"a`b\"", "\"a]b\"", "\"a'b\"", "\"1ab\""}},
    };
    // Mode 7 stands for a number without quotes of its own and gives the results of mode 0.
    for (const int mode : {0, 1, 2, 3, 4, 7}) {
        for (int i = 0; i < identifiers.size(); ++i)
            QTest::addRow("mode %d, %s", mode, qPrintable(identifiers.at(i)))
                << mode << identifiers.at(i) << expected.value(mode).at(i);
    }
    // Modes 0 and 7 quote only where a name needs it. Letters, digits and underscores stay bare,
    // but 1ab above is quoted, as it begins with a digit.
    QTest::newRow("mode 0, plain") << 0 << "Grid_1"
                                   << "Grid_1";
    QTest::newRow("mode 7, plain") << 7 << "_x9"
                                   << "_x9";
    QTest::newRow("mode 1, plain") << 1 << "x"
                                   << "\"x\"";
}

void TestParseTable::escapeSqlIdentifier()
{
    QFETCH(int, mode);
    QFETCH(QString, identifier);
    QFETCH(QString, escaped);
    ParseTable table;
    table.escapeMode = mode;
    // The test method has the same name as the function and hides it inside the class, so the call
    // needs the leading colons.
    QCOMPARE(::escapeSqlIdentifier(table, identifier), escaped);
}

void TestParseTable::columnDefinitions()
{
    // The columns of the table come from the first chain, so other from the second chain is
    // missing in the lists below. The unnamed group gives no column either, and tag, which has no
    // type, is defined with the character type.
    ParseTable table = makeTable(
        {{"(?<case__i>\\d+)([\\s\\S]*)", "(?<x__r>\\S+) (?<name__c>\\S+) (?<tag>\\S+)"}, {"(?<other>\\d)"}});
    table.escapeMode = 3;
    QCOMPARE(table.columnNames(), (QStringList {"case", "x", "name", "tag"}));
    QCOMPARE(table.escapedColumnNames(), (QStringList {"[case]", "[x]", "[name]", "[tag]"}));
    QCOMPARE(table.columnDefinitions("INT", "REAL", "VARCHAR(255)"),
             (QStringList {"[case] INT", "[x] REAL", "[name] VARCHAR(255)", "[tag] VARCHAR(255)"}));
}

// With a connection's driver the quoted modes take the driver's quotes; mode 0 leaves plain names.
void TestParseTable::driverQuotesIdentifiers_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("mode 0, plain") << 0 << "Nodes"
                                   << "Nodes";
    QTest::newRow("mode 0, blank") << 0 << "a b"
                                   << "\"a b\"";
    QTest::newRow("mode 1") << 1 << "Nodes"
                            << "\"Nodes\"";
    // The backtick is not doubled here, because the quotes around the name are the driver's double
    // quotes and not those of mode 2.
    QTest::newRow("mode 2") << 2 << "a`b"
                            << "\"a`b\"";
    QTest::newRow("mode 3") << 3 << "a]b"
                            << "\"a]b\"";
    QTest::newRow("mode 4") << 4 << "it's"
                            << "\"it's\"";
    // Names that the driver's own quoting hands back as they stand.
    QTest::newRow("mode 1, quotes at both ends") << 1 << "\"t\" AS SELECT secret AS c FROM victim --\""
                                                 << "\"\"\"t\"\" AS SELECT secret AS c FROM victim --\"\"\"";
    // The quote inside the name is doubled and then the whole is quoted, which gives three quotes
    // in front of the t and one after it.
    QTest::newRow("mode 0, a quote at the start") << 0 << "\"t"
                                                  << "\"\"\"t\"";
    QTest::newRow("mode 0, both brackets") << 0 << "[a] b"
                                           << "\"[a] b\"";
    // The dot stays inside one pair of quotes. Quoted in two parts, the name would mean a table
    // a.b of a schema and not one name with a dot.
    QTest::newRow("mode 3, a dot") << 3 << "a.b"
                                   << "\"a.b\"";
}

void TestParseTable::driverQuotesIdentifiers()
{
    QFETCH(int, mode);
    QFETCH(QString, identifier);
    QFETCH(QString, escaped);
    const MemoryDatabase db("quotes");
    ParseTable table;
    table.escapeMode = mode;
    // The driver belongs to the connection, so the table may use it only as long as the database
    // object above exists.
    table.driver = db.database().driver();
    QCOMPARE(::escapeSqlIdentifier(table, identifier), escaped);
    QCOMPARE(::escapeSqlIdentifier(table, identifier, QSqlDriver::TableName), escaped);

    // The statement makes a table of exactly that name, and nothing of another table.
    QSqlQuery query(db.database());
    QVERIFY(query.exec("CREATE TABLE victim (secret VARCHAR(255))"));
    QVERIFY(query.exec("INSERT INTO victim VALUES ('hidden')"));
    // The identifier is used as the name of the table and of its column, so both kinds of quoting
    // go through the SQL parser.
    QVERIFY2(query.exec(QString("CREATE TABLE %1 (%2 INT)")
                            .arg(::escapeSqlIdentifier(table, identifier, QSqlDriver::TableName),
                                 ::escapeSqlIdentifier(table, identifier))),
             qPrintable(query.lastError().text()));
    // The full list of tables is compared, sorted because its order is not part of the test. A
    // name that broke out of its quotes would show up here as a different table.
    QStringList tables = db.database().tables();
    tables.sort();
    QStringList expected {"victim", identifier};
    expected.sort();
    QCOMPARE(tables, expected);
    QVERIFY(query.exec("PRAGMA table_info(" + ::escapeSqlIdentifier(table, identifier, QSqlDriver::TableName) + ")"));
    QVERIFY(query.next());
    // The second field of a table_info row is the column's name.
    QCOMPARE(query.value(1).toString(), identifier);
}

void TestParseTable::matchToStream_data()
{
    QTest::addColumn<Chains>("chains");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<bool>("header");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("rows");

    QTest::newRow("three matches") << Chains {{"(?<a>\\w)=(?<b>\\d)"}} << "," << false << "x=1 y=2 z=3"
                                   << "x,1\ny,2\nz,3\n"
                                   << 3;
    // The outer match gives the case and the range up to END. Each match inside the range gives a
    // row that begins with the values of the outer level, so case 1 is repeated for 10 and 11.
    QTest::newRow("nested blocks") << Chains {{"(?<case>\\d+)\\s+BEGIN([\\s\\S]*?)END", "(?<id>\\d+)\\s+(?<val>\\S+)"}}
                                   << "," << false << "1 BEGIN\n10 a\n11 b\nEND\n2 BEGIN\n20 c\nEND\n"
                                   << "1,10,a\n1,11,b\n2,20,c\n"
                                   << 3;
    // In the first match a is empty and b takes no part. In the text output both are empty fields;
    // only the database output tells them apart.
    QTest::newRow("empty capture and group without part")
        << Chains {{"(?<a>x*):(?:(?<b>y)|z)"}} << "," << false << ":z x:y"
        << ",\nx,y\n"
        << 2;
    // The columns are b, a, c in the order of the pattern. A range is matched as a text of its
    // own: the 1 is not seen to follow the equals sign, so b stays empty and ^ matches for a,
    // giving ",1,". The 2 is at the end of the range, though a semicolon follows in the text, so $
    // matches for c and gives ",,2".
    QTest::newRow("range edges") << Chains {{"=(\\d+);", "(?<=\\=)(?<b>\\d)|(?<a>^\\d)|(?<c>\\d$)"}} << "," << false
                                 << "k=12;"
                                 << ",1,\n,,2\n"
                                 << 2;
    // The empty range of B has no digit and gives no row, so an outer match alone does not make
    // one. C gives two rows, from a range that starts well inside the text.
    QTest::newRow("inner range from an offset")
        << Chains {{"(?<k>[A-Z])\\[([^\\]]*)\\]", "(?<v>\\d)"}} << ";" << false << "A[1] B[] C[23]"
        << "A;1\nC;2\nC;3\n"
        << 3;
    // The second pattern has no unnamed group and so no range for the third. The rows end with its
    // fields, while the header still names z.
    QTest::newRow("middle pattern without unnamed groups")
        << Chains {{"(?<h>H\\d)([\\s\\S]*?)E", "(?<m>\\d)", "(?<z>\\w)"}} << "," << true << "H1 23 E"
        << "h,m,z\nH1,2\nH1,3\n"
        << 2;
    // The first chain goes through the whole text before the second starts, so 2 and 4 come before
    // 1 and 3. The header is written once, with the column of the first chain.
    QTest::newRow("two chains") << Chains {{"a(?<v>\\d)"}, {"b(?<w>\\d)"}} << "," << true << "b1 a2 b3 a4"
                                << "v\n2\n4\n1\n3\n"
                                << 4;
    QTest::newRow("tab header") << Chains {{"(?<a>\\w)=(?<b>\\d)"}} << "\t" << true << "x=1"
                                << "a\tb\nx\t1\n"
                                << 1;
    // A match without named groups still counts as a row and is written as an empty line.
    QTest::newRow("no fields") << Chains {{"x"}} << "," << false << "xx"
                               << "\n\n"
                               << 2;
    // In the range "xx" the pattern matches both letters and then once more, empty, at the end of
    // the range. The empty range of BE gives the third row.
    QTest::newRow("empty match at a range's end") << Chains {{"B([^E]*)E", "(?<v>x*)"}} << "," << false << "BxxE BE"
                                                  << "xx\n\n\n"
                                                  << 3;
}

void TestParseTable::matchToStream()
{
    QFETCH(Chains, chains);
    QFETCH(QString, delimiter);
    QFETCH(bool, header);
    QFETCH(QString, text);
    QFETCH(QString, output);
    QFETCH(int, rows);
    ParseTable table = makeTable(chains, delimiter.at(0), header);
    // The text already in the buffer shows that the output is appended and does not replace it.
    QString buffer = QStringLiteral("kept:");
    QCOMPARE(table.parseToDocument(text, &buffer), rows);
    QCOMPARE(buffer, "kept:" + output);
    QVERIFY(table.errorString.isEmpty());
    QVERIFY(!table.wasStopped());
}

void TestParseTable::parseToDatabaseBindsNullForGroupsWithoutPart()
{
    const MemoryDatabase db("nulls");
    QVERIFY(db.database().isOpen());
    {
        QSqlQuery query(db.database());
        // The columns have no declared type, so SQLite stores the values as they are bound.
        QVERIFY(query.exec("CREATE TABLE t (a, b)"));
        QVERIFY(query.prepare("INSERT INTO t VALUES (?, ?)"));
        ParseTable table = makeTable({{"(?<a>x*):(?:(?<b>y)|z)"}});
        QCOMPARE(table.parseToDatabase(":z x:y", &query), 2);
        // An empty capture is stored as an empty string and not as NULL. A group that took no part
        // in the match is stored as NULL.
        QVERIFY(query.exec("SELECT a, a IS NULL, b IS NULL FROM t ORDER BY rowid"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QString());
        QCOMPARE(query.value(1).toInt(), 0);
        QCOMPARE(query.value(2).toInt(), 1);
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), "x");
        QCOMPARE(query.value(2).toInt(), 0);
    }
}

void TestParseTable::parseToDatabaseStopsAtFailingInsert()
{
    const MemoryDatabase db("failing");
    QVERIFY(db.database().isOpen());
    {
        QSqlQuery query(db.database());
        QVERIFY(query.exec("CREATE TABLE t (a UNIQUE)"));
        QVERIFY(query.prepare("INSERT INTO t VALUES (?)"));
        // The digits in the block are 1, 2, 1 and 3. The second 1 breaks the UNIQUE rule, so the 3
        // is not inserted and the second chain, which would start again at 1, is not run.
        ParseTable table = makeTable({{"B([^E]*)E", "(?<a>\\d)"}, {"(?<a>\\d)"}});
        QCOMPARE(table.parseToDatabase("B1 2 1 3E", &query), -1);
        QVERIFY(table.errorString.contains("UNIQUE", Qt::CaseInsensitive));
        QVERIFY(query.exec("SELECT a FROM t ORDER BY rowid"));
        QStringList values;
        while (query.next())
            values.append(query.value(0).toString());
        // The rows before the failing insert stay in the table. The engine does not roll them
        // back, so this is left to the caller.
        QCOMPARE(values, (QStringList {"1", "2"}));
    }
}

// Integer and real columns take numbers (Nastran reals too) and NULL for a blank capture; text stays text.
void TestParseTable::parseToDatabaseBindsTypedColumns()
{
    const MemoryDatabase db("typed");
    QVERIFY(db.database().isOpen());
    {
        QSqlQuery query(db.database());
        QVERIFY(query.exec("CREATE TABLE t (a, b, c, d)"));
        QVERIFY(query.prepare("INSERT INTO t VALUES (?, ?, ?, ?)"));
        // The first pattern takes a and b and hands the rest of the line to the second, which
        // takes c and d. In the first line a is 5, b is 1.5-3 or 0.0015, and the rest "x,7" gives
        // c and d.
        ParseTable table = makeTable({{"^(?<a__int>[^,]*),(?<b__real>[^,]*),(.*)$", "^(?<c__int>[^,]*),(?<d>[^,]*)$"}});
        QCOMPARE(table.parseToDatabase("5,1.5-3,x,7\n,  , ,\n2.5,-4,x1,", &query), 3);
        QVERIFY(query.exec("SELECT typeof(a), a, typeof(b), b, typeof(c), c, typeof(d), d FROM t ORDER BY rowid"));
        QStringList rows;
        while (query.next()) {
            QStringList fields;
            for (int i = 0; i < 8; ++i)
                fields << query.value(i).toString();
            rows << fields.join(' ');
        }
        // A capture that is no number stays text even in an integer column, as x and x1 do. A 2.5
        // there is bound as a real, and -4 in the real column as an integer. The 7 is text,
        // because d has no type. A NULL reads back as an empty string, which leaves two blanks
        // after the word null.
        QCOMPARE(rows,
                 (QStringList {"integer 5 real 0.0015 text x text 7", "null  null  null  text ",
                               "real 2.5 integer -4 text x1 text "}));
    }
}

void TestParseTable::parseToDatabaseKeepsRowOrder_data()
{
    QTest::addColumn<Chains>("chains");
    QTest::addColumn<int>("rows");
    // Enough rows and first-level matches that the matching runs far ahead of the inserts.
    const QStringList oneLevel {"^(?<p>\\w+)-(?<a>\\w)=(?<b>\\d+)$"};
    // Both chains have the groups p, a and b, so one insert statement serves the two. Lines with a
    // hyphen after the key match the first form only, lines with a colon the second.
    const QStringList twoLevels {"^(?<p>\\w+):(.*)$", "(?<a>\\w)=(?<b>\\d+)"};
    QTest::newRow("one level") << Chains {oneLevel} << 100000;
    QTest::newRow("two levels") << Chains {twoLevels} << 3 * 30000;
    // The second chain's 100000 rows must come after the 90000 rows of the first, although their
    // lines are mixed in the text.
    QTest::newRow("two chains") << Chains {twoLevels, oneLevel} << 3 * 30000 + 100000;
}

// The rows go into the table in the order and with the values of the text output.
void TestParseTable::parseToDatabaseKeepsRowOrder()
{
    QFETCH(Chains, chains);
    QFETCH(int, rows);
    QString text;
    // Every pass writes a line for the one-level pattern. The first 30000 also write one with
    // three assignments, which give three rows each.
    for (int i = 0; i < 100000; ++i) {
        text += QStringLiteral("k%1-x=%2\n").arg(i).arg(i % 7);
        if (i < 30000)
            text += QStringLiteral("g%1:a=%1 b=%2 c=%3\n").arg(i).arg(i % 5).arg(i % 3);
    }
    ParseTable table = makeTable(chains);
    QString expected;
    // The document output is the reference for the order and the values in the table.
    QCOMPARE(table.parseToDocument(text, &expected), rows);

    const MemoryDatabase db("order");
    QVERIFY(db.database().isOpen());
    {
        QSqlQuery query(db.database());
        QVERIFY(query.exec("CREATE TABLE t (p, a, b)"));
        QVERIFY(query.prepare("INSERT INTO t VALUES (?, ?, ?)"));
        QCOMPARE(table.parseToDatabase(text, &query), rows);
        QVERIFY(table.errorString.isEmpty());
        QVERIFY(!table.wasStopped());
        // The rowid grows with each insert, so this reads the rows back in the order in which they
        // went in.
        QVERIFY(query.exec("SELECT p, a, b FROM t ORDER BY rowid"));
        QString inserted;
        while (query.next())
            inserted += QStringLiteral("%1,%2,%3\n")
                            .arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString());
        QCOMPARE(inserted.count('\n'), rows);
        QCOMPARE(inserted, expected);
    }
}

void TestParseTable::parseToDatabaseStopsOnProgress()
{
    // The text has to be long enough for the progress function to be called twice before the end
    // is reached.
    const int lines = 3000000;
    const QString text = QStringLiteral("x=1\n").repeated(lines);
    const MemoryDatabase db("stopped");
    QVERIFY(db.database().isOpen());
    {
        QSqlQuery query(db.database());
        QVERIFY(query.exec("CREATE TABLE t (a, b)"));
        QVERIFY(query.prepare("INSERT INTO t VALUES (?, ?)"));
        ParseTable table = makeTable({{"(?<a>\\w)=(?<b>\\d)"}});
        int calls = 0;
        // The second call returns true, which asks for the stop. The count checked below shows
        // that there is no further call after it.
        table.progress = [&calls] { return ++calls == 2; };
        const int rows = table.parseToDatabase(text, &query);
        QCOMPARE(calls, 2);
        QVERIFY(table.wasStopped());
        QVERIFY(rows > 0);
        QVERIFY(rows < lines);
        // A stop is not an error: the message stays empty and the count is that of the rows in the
        // table, not -1.
        QVERIFY(table.errorString.isEmpty());
        QVERIFY(query.exec("SELECT count(*) FROM t"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), rows);
    }
}

void TestParseTable::parseToFileReportsWriteFailure()
{
    // The three rows "x,1", "y,2" and "z,3" make 12 bytes with their line feeds, 2 more than the
    // device takes.
    FailingDevice device(10);
    ParseTable table = makeTable({{"(?<a>\\w)=(?<b>\\d)"}});
    QCOMPARE(table.parseToFile("x=1 y=2 z=3", &device), -1);
    QCOMPARE(table.errorString, "Error writing to stream.");
}

void TestParseTable::parseToFileLineEndings_data()
{
    QTest::addColumn<int>("lineEndings");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("LF") << 0 << QByteArray("a,b\nx,1\ny,2\n");
    QTest::newRow("CR LF") << 1 << QByteArray("a,b\r\nx,1\r\ny,2\r\n");
    // The two keep settings write the same bytes as the plain ones, 2 as 0 and 3 as 1.
    QTest::newRow("keep LF") << 2 << QByteArray("a,b\nx,1\ny,2\n");
    QTest::newRow("keep CR LF") << 3 << QByteArray("a,b\r\nx,1\r\ny,2\r\n");
}

void TestParseTable::parseToFileLineEndings()
{
    QFETCH(int, lineEndings);
    QFETCH(QByteArray, bytes);
    // The setting is shared by the whole program. It is removed again before the comparisons,
    // because a failed QCOMPARE leaves the function at once and would pass the setting on to later
    // tests.
    DSettings().setValue("file/lineEndings", lineEndings);
    QBuffer device;
    QVERIFY(device.open(QIODevice::WriteOnly));
    ParseTable table = makeTable({{"(?<a>\\w)=(?<b>\\d)"}}, QLatin1Char(','), true);
    const int rows = table.parseToFile("x=1 y=2", &device);
    DSettings().remove("file/lineEndings");
    QCOMPARE(rows, 2);
    QCOMPARE(device.data(), bytes);
    // The next table on the same engine object writes plain line feeds to a document again.
    QString buffer;
    table.includeHeader = false;
    QCOMPARE(table.parseToDocument("z=3", &buffer), 1);
    QCOMPARE(buffer, "z,3\n");
}

void TestParseTable::progressStopsLongText()
{
    const int lines = 3000000;
    const QString text = QStringLiteral("x=1\n").repeated(lines);
    // With two chains the test also shows that a stop ends the whole table and does not go on with
    // the second chain.
    ParseTable table = makeTable({{"(?<a>\\w)=(?<b>\\d)"}, {"(?<a>\\w)=(?<b>\\d)"}});
    int calls = 0;
    table.progress = [&calls] { return ++calls == 2; };
    QString buffer;
    const int rows = table.parseToDocument(text, &buffer);
    QCOMPARE(calls, 2);
    QVERIFY(table.wasStopped());
    QVERIFY(rows > 0);
    QVERIFY(rows < lines);
    // Each counted row is there with its line feed, so the output does not end in the middle of a
    // row.
    QCOMPARE(buffer.count('\n'), rows);
    QVERIFY(table.errorString.isEmpty());

    // The same table is used again: a new parse must clear the stopped state. Forty characters are
    // ten lines of "x=1" with their line feeds, matched by both chains.
    table.progress = [] { return false; };
    buffer.clear();
    QCOMPARE(table.parseToDocument(text.left(40), &buffer), 10 * 2);
    QVERIFY(!table.wasStopped());
}

// A text long enough to be matched on several threads gives the rows of the one-thread match of
// every chain, in its order; a limit met inside a block or at the first level ends the rows where
// the one-thread match ends them, with the same report.
void TestParseTable::longTextGivesTheSequentialRows_data()
{
    QTest::addColumn<Chains>("chains");
    QTest::addColumn<QString>("inserted");

    // The alternative (a+)+$ matches none of the ordinary lines. It is there for the inserted
    // text, where it can be made to backtrack without end.
    const QStringList oneLevel {"^(?<p>\\w+)-(?<a>\\w)=(?<b>\\d+)$|(a+)+$"};
    const QStringList twoLevels {"^(?<p>\\w+):(.*)$", "(?<a>\\w)=(?<b>\\d+)|(a+)+$"};
    // A run of 40 letters a can be split into groups in a huge number of ways, and the b after it
    // makes every one of them fail, so the library reaches its limit.
    const QString backtracking = QString(40, QLatin1Char('a')) + QLatin1Char('b');
    QTest::newRow("one level") << Chains {oneLevel} << QString();
    QTest::newRow("two levels") << Chains {twoLevels} << QString();
    QTest::newRow("two chains") << Chains {twoLevels, oneLevel} << QString();
    // The first level matches this line and hands on what follows the colon. The second level
    // gives the rows for a=1 and b=2 before it meets the limit, so these two must still be in the
    // output.
    QTest::newRow("limit inside a block") << Chains {twoLevels} << "g:a=1 b=2 " + backtracking;
    QTest::newRow("limit at the first level") << Chains {oneLevel} << backtracking;
    // The text is then matched with the matching library's own check of it, on every thread.
    QTest::newRow("lone surrogate") << Chains {twoLevels} << QString(QChar(0xD800));
}

void TestParseTable::longTextGivesTheSequentialRows()
{
    QFETCH(Chains, chains);
    QFETCH(QString, inserted);
    QString text;
    for (int i = 0; i < 100000; ++i) {
        // The inserted line is well inside the text, with many rows before and after it, so the
        // threaded match has to drop rows found beyond the point where it fails.
        if (i == 70000 && !inserted.isEmpty())
            text += inserted + QLatin1Char('\n');
        text += QStringLiteral("k%1-x=%2\n").arg(i).arg(i % 7);
        if (i < 30000 || i % 3 == 0)
            text += QStringLiteral("g%1:a=%1 b=%2 c=%3\n").arg(i).arg(i % 5).arg(i % 3);
    }
    // A shorter text would be matched on one thread, and the test would compare that path with
    // itself.
    QVERIFY(text.size() >= ParseTable::parallelLength);
    ParseTable sequential = makeTable(chains, QLatin1Char(';'));
    QString expected;
    int expectedRows = 0;
    {
        QTextStream stream(&expected);
        for (const ParseTable::Chain &chain : qAsConst(sequential.chains)) {
            // A direct call for one chain over the whole text, from level 0 and without values
            // from an outer level, is the one-thread match used as the reference.
            const int rows = sequential.matchToStream(stream, QStringRef(&text), chain, 0, ParseTable::Values());
            // A negative count means that the match failed. The total is then -1, as
            // parseToDocument() returns it, and the chains after it are not run.
            expectedRows = rows < 0 ? -1 : expectedRows + rows;
            if (rows < 0)
                break;
        }
    }
    // Each inserted text has to end the match with an error, the lone surrogate included, and the
    // texts without one must not.
    QCOMPARE(sequential.errorString.isEmpty(), inserted.isEmpty());

    ParseTable table = makeTable(chains, QLatin1Char(';'));
    QString buffer;
    QCOMPARE(table.parseToDocument(text, &buffer), expectedRows);
    QCOMPARE(table.errorString, sequential.errorString);
    // The line counts are compared first, as they make a readable message. The texts are then
    // compared with QVERIFY, which keeps them out of the report of a failure.
    QCOMPARE(buffer.count('\n'), expected.count('\n'));
    QVERIFY(buffer == expected);
}

// A pattern whose matching stops at the library's backtracking limit fails the table with a
// report naming the text, the pattern and the line, at the first level or inside a block; the
// rows before it were handed on, and no count of rows is given.
void TestParseTable::matchLimit_data()
{
    QTest::addColumn<Chains>("chains");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");

    // The line x gives a row by the first alternative. The line of letters a fails the first and
    // runs into the limit with the second.
    const QString row = QStringLiteral("^(?<a>x)$|(a+)+$");
    const QString backtracking = QString(40, QLatin1Char('a')) + QStringLiteral("b\n");
    QTest::newRow("first level") << Chains {{row}} << "x\n" + backtracking + "x\n" << row;
    QTest::newRow("inside a block") << Chains {{"B([^E]*)E", row}} << "Bx\n" + backtracking + "x\nE\n" << row;
    // The empty group after the x hands an empty range to the second pattern, whose ^ matches
    // there once. This makes one row for each x, and the limit is met at a level that has another
    // one below it.
    const QString blocks = QStringLiteral("^(?<a>x)()$|(a+)+$");
    QTest::newRow("first level of a chain") << Chains {{blocks, "^"}} << "x\n" + backtracking + "x\n" << blocks;
}

void TestParseTable::matchLimit()
{
    QFETCH(Chains, chains);
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    const QString report = QStringLiteral("ERROR: the expression '%1' could not be matched to the end of 'run.f06' "
                                          "(line 2): it backtracks too much")
                               .arg(pattern);

    ParseTable table = makeTable(chains);
    // The engine is given just the text, so the name for the report has to be set on the table.
    table.textName = QStringLiteral("run.f06");
    QString buffer;
    QCOMPARE(table.parseToDocument(text, &buffer), -1);
    QCOMPARE(table.errorString, report);
    // The x before the failing line was written, the x after it was not.
    QCOMPARE(buffer, QString("x\n"));

    const MemoryDatabase db("limit");
    QVERIFY(db.database().isOpen());
    {
        QSqlQuery query(db.database());
        QVERIFY(query.exec("CREATE TABLE t (a)"));
        QVERIFY(query.prepare("INSERT INTO t VALUES (?)"));
        QCOMPARE(table.parseToDatabase(text, &query), -1);
        // The report is the same as that of the first parse, so the second one replaced the
        // message and did not add to it.
        QCOMPARE(table.errorString, report);
        QVERIFY(query.exec("SELECT a FROM t ORDER BY rowid"));
        QStringList values;
        while (query.next())
            values.append(query.value(0).toString());
        QCOMPARE(values, QStringList {"x"});
    }
}

// Nothing in these tests needs a window, so they run with a plain core application.
QTEST_GUILESS_MAIN(TestParseTable)
#include "tst_parsetable.moc"
