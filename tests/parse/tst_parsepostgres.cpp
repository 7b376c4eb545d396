/*
 * Runs the parse dialog against a PostgreSQL server and reads the tables back over a separate
 * connection. A small result file, opened once in an editor area, is the input of most tests, and
 * the tests that go through the dialog make databases of their own, so their tables do not mix. A
 * setup function fills in the dialog, DatabaseRun::run() carries out the run, and the answerer
 * presses the given buttons in the message boxes in order. The last test leaves out the dialog and
 * binds typed values through ParseTable directly.
 */
#include "core/settings/dsettings.h"
#include "editor/mdiarea.h"
#include "parse/parsedialog.h"
#include "parse/parsetable.h"
#include "tests/parse/databaserun.h"
#include "tests/parse/postgresserver.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/scratchfolder.h"

#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// A table of one chain, as the parse tool builds it.
ParseTable makeTable(const QString &name, const QStringList &patterns)
{
    ParseTable table;
    table.name = name;
    // The patterns go into one list, so they become the levels of a single chain and not separate
    // chains.
    QList<QRegularExpression> chain;
    for (const QString &pattern : patterns)
        chain.append(QRegularExpression(pattern, QRegularExpression::MultilineOption));
    table.readPatternFields(chain);
    return table;
}

// Node rows with blank and Nastran-real captures, a text row and a row of two IDs.
const QByteArray results = "N 1 0.5\nN 2 \nN  1.5-3\nT abc\nA 1 2\n";
// Three of the five lines match: ID 1 with 0.5, ID 2 with an empty X, and an empty ID with 1.5-3.
// The row counts expected below, 3 for one run and 6 for two, come from this.
const QString nodePattern = QStringLiteral(R"(^N (?<ID__int>\d*) (?<X__r>[^\n]*)$)");

} // namespace

// The database output on a real PostgreSQL server, one throw-away cluster for the whole program.
class TestParsePostgres : public QObject
{
    Q_OBJECT

    PostgresServer server;
    // Both objects are made in initTestCase() and deleted in cleanupTestCase(). They start as
    // null, so deleting them does no harm if the setup ended before they were made.
    ScratchFolder *dir = nullptr;
    MdiArea *area = nullptr;

    // Registers a connection without opening it; the caller opens it and later removes it by its
    // name. An empty database name means the server's default one. The name of this method hides
    // QObject::connect, so signal connections in this class have to be written with QObject:: in
    // front.
    QSqlDatabase connect(const QString &name, const QString &database = QString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(server.host());
        db.setPort(server.port());
        db.setDatabaseName(database.isEmpty() ? server.database() : database);
        db.setUserName(server.user());
        db.setPassword(server.password());
        return db;
    }

private slots:
    // The rows a query gives on a database of the server.
    QStringList rows(const QString &database, const QString &statement)
    {
        // This helper and the ones after it take parameters, so QtTest does not run them as tests
        // although they are private slots. The query opens its own connection and therefore sees
        // what the dialog's run has committed, not what it has merely written.
        QStringList result;
        {
            // The handle lives in an inner block, because it has to be gone before
            // removeDatabase() below.
            QSqlDatabase db = connect(QStringLiteral("check"), database);
            // A failed open comes back as a row of text, so a comparison in a test fails with the
            // server's message in view, and makeDatabase() returns false.
            if (!db.open())
                return {QStringLiteral("error: ") + db.lastError().text()};
            result = DatabaseRun::rows(db, statement);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return result;
    }

    // A new database of the server made with the statements.
    bool makeDatabase(const QString &name, const QStringList &statements)
    {
        if (!server.createDatabase(name))
            return false;
        for (const QString &statement : statements) {
            // CREATE and INSERT return no rows, so a text that does come back, such as the one for
            // a failed open, counts as a failure.
            if (!rows(name, statement).isEmpty())
                return false;
        }
        return true;
    }

    // The default escape mode 1 puts names in double quotes, so the server keeps their capitals
    // and the queries of the tests must quote them as well. Mode 0 leaves plain names bare, and
    // the server folds them to lower case.
    DatabaseRun::Connection connection(const QString &database, int escapeMode = 1) const
    {
        DatabaseRun::Connection c;
        c.driverText = QStringLiteral("PostgreSQL");
        c.database = database;
        c.user = server.user();
        c.password = server.password();
        c.host = server.host();
        c.port = server.port();
        c.escapeMode = escapeMode;
        return c;
    }

    DatabaseRun::Setup setup(const DatabaseRun::Connection &c, const DatabaseRun::Parsers &parsers,
                             bool createTables = true, bool createIndexes = false) const
    {
        // The connection and the parsers are captured by value, because the callers pass
        // temporaries that may be gone when the dialog is filled in.
        return [c, parsers, createTables, createIndexes](ParseDialog &dialog) {
            DatabaseRun::setConnection(dialog, c);
            DatabaseRun::setParsers(dialog, parsers);
            DatabaseRun::setChecks(dialog, createTables, createIndexes, false);
        };
    }

private slots:
    void initTestCase()
    {
        // This stands first, as the rest of the program needs the server.
        CORVALE_REQUIRE_POSTGRES(server);
        // A queued signal can carry a QTextCursor only if the type is registered.
        qRegisterMetaType<QTextCursor>();
        dir = new ScratchFolder;
        area = new MdiArea;
        QVERIFY(area->addFile(dir->write(QStringLiteral("results.f06"), results)));
    }

    void cleanupTestCase()
    {
        // The area goes before the folder, because its open file lies in that folder.
        delete area;
        delete dir;
        server.stop();
    }

    // QtTest calls this before each test function and each data row. It removes the stored parse
    // settings, so a connection or parser saved by one run does not fill in the dialog of the
    // next.
    void init() { DSettings().remove(QStringLiteral("parse")); }

    // A wrong password fails to open, the right one connects; the settings never hold it.
    void connectionTest()
    {
        QVERIFY(makeDatabase("conn", {}));
        ParseDialog dialog(area);
        ModalAnswerer answerer;
        const DatabaseRun::Connection right = connection("conn");
        QVERIFY(DatabaseRun::run(
            dialog,
            [&](ParseDialog &d) {
                // Text put in front of the right password makes a wrong one whatever the password
                // is. The wrong one also contains the right one, so the search of the settings
                // below would find either.
                DatabaseRun::Connection wrong = right;
                wrong.password = "not" + right.password;
                DatabaseRun::setConnection(d, wrong);
                // The button is named before the click, because a modal box holds up click() until
                // it is closed.
                answerer.press(QMessageBox::Abort);
                d.findChild<QPushButton *>("pbTest")->click();
                DatabaseRun::setConnection(d, right);
                answerer.press(QMessageBox::Ok);
                d.findChild<QPushButton *>("pbTest")->click();
                DatabaseRun::setParsers(d, {{"Nodes", nodePattern}});
            },
            {}, answerer));
        QVERIFY2(answerer.boxes().at(1).text.startsWith("Error opening database:\n"),
                 qPrintable(answerer.boxes().at(1).text));
        // Box 0 is one that the test gives no answer for; the two connection tests follow as boxes
        // 1 and 2. The other tests here count in the same way, with their first given answer going
        // to box 1.
        QCOMPARE(answerer.boxes().at(2).text, QString("Successfully connected!"));
        QCOMPARE(answerer.boxes().size(), 3);
        QCOMPARE(rows("conn", "SELECT count(*) FROM \"Nodes\""), QStringList {"3"});
        const DSettings settings;
        // This shows that the connection was stored at all. Otherwise the loop below could pass
        // just because there was nothing to find.
        QVERIFY(settings.contains("parse/connectionHistory"));
        for (const QString &key : settings.allKeys()) {
            for (const QString &text : DatabaseRun::storedTexts(settings.value(key)))
                QVERIFY2(!text.contains(server.password()), qPrintable(key));
        }
    }

    void letterCase_data()
    {
        QTest::addColumn<int>("escapeMode");
        QTest::addColumn<QString>("table");
        // The table is called Nodes in both rows. Unquoted it becomes nodes on the server, quoted
        // it stays Nodes.
        QTest::newRow("plain") << 0 << "nodes";
        QTest::newRow("double quotes") << 1 << "Nodes";
    }

    // The second run finds the table the first made, as the server folded its name or kept it.
    void letterCase()
    {
        QFETCH(int, escapeMode);
        QFETCH(QString, table);
        // Each mode gets its own database, so the table of one is not found by the other.
        const QString database = QStringLiteral("case%1").arg(escapeMode);
        QVERIFY(makeDatabase(database, {}));
        for (int run = 0; run < 2; ++run) {
            ParseDialog dialog(area);
            ModalAnswerer answerer;
            QList<DatabaseRun::Answer> answers;
            // The first run makes the table and is asked nothing about it. The second finds it,
            // and No appends to it.
            if (run == 1)
                answers.append(QMessageBox::No);
            QVERIFY(DatabaseRun::run(dialog, setup(connection(database, escapeMode), {{"Nodes", nodePattern}}), answers,
                                     answerer));
            if (run == 1)
                QCOMPARE(answerer.boxes().at(1).text,
                         QString("Table 'Nodes' already exists in the database.\nDo you want to drop it (click 'No' "
                                 "to append)?"));
        }
        // A second table here would mean that the second run missed the first one's table. The 6
        // rows below are the 3 rows of each run.
        QCOMPARE(rows(database, "SELECT tablename FROM pg_tables WHERE schemaname = 'public'"), QStringList {table});
        QCOMPARE(rows(database, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)), QStringList {"6"});
    }

    // Every default parser over the example result file, typed columns and all.
    void defaultParsersOnTheExample()
    {
        QVERIFY(makeDatabase("example", {}));
        // This test reads the example file and not the small result file, so it has an area of its
        // own.
        MdiArea example;
        QVERIFY(example.addFile(QStringLiteral(CORVALE_SOURCE_DIR "/examples/plate.f06")));
        ParseDialog dialog(&example);
        QStringList lines;
        // The reported row counts are taken from the text of the tool report, so the connection
        // must be made before the run starts.
        QObject::connect(dialog.toolReport(), &ToolReport::textWritten, this,
                         [&lines](const QString &text) { lines << text; });
        ModalAnswerer answerer;
        QVERIFY(DatabaseRun::run(dialog, setup(connection("example"), DatabaseRun::defaultParsers(), true, true), {},
                                 answerer));
        const QMap<QString, int> reported = DatabaseRun::reportedRows(lines);
        // A fixed count for one table comes first, since the loop below would check nothing if no
        // counts had been reported.
        QCOMPARE(reported.value("displacements"), 30);
        for (auto it = reported.begin(); it != reported.end(); ++it)
            QCOMPARE(rows("example", QStringLiteral("SELECT count(*) FROM \"%1\"").arg(it.key())),
                     QStringList {QString::number(it.value())});
        // T3 and the ID columns have capitals and need the quotes, while displacements is lower
        // case and is found without them.
        QCOMPARE(rows("example", "SELECT \"T3\" FROM displacements WHERE \"SUBCASE_ID\" = 2 AND \"GRID_ID\" = 15"),
                 QStringList {"-0.132"});
    }

    // A blank capture is NULL and a Nastran real a number in typed columns.
    void typedColumnsThroughTheDialog()
    {
        QVERIFY(makeDatabase("typed2", {}));
        ParseDialog dialog(area);
        ModalAnswerer answerer;
        QVERIFY(DatabaseRun::run(dialog, setup(connection("typed2"), {{"Nodes", nodePattern}}), {}, answerer));
        // The three rows come from "N 1 0.5", "N 2 " and "N  1.5-3". The last has no ID, and its
        // 1.5-3 is a Nastran real for 1.5E-3, which is 0.0015.
        QCOMPARE(rows("typed2", "SELECT \"ID\", \"X\" FROM \"Nodes\" ORDER BY \"ID\" NULLS LAST"),
                 QStringList({"1|0.5", "2|NULL", "NULL|0.0015"}));
    }

    void failedInsert_data()
    {
        QTest::addColumn<int>("keep");
        QTest::addColumn<QStringList>("tables");
        // The table t is there before the run and stays in both cases. The run makes fresh, which
        // therefore remains only if the data is kept.
        QTest::newRow("rolled back") << int(QMessageBox::No) << QStringList {"t"};
        QTest::newRow("kept") << int(QMessageBox::Yes) << QStringList {"fresh", "t"};
    }

    // A refused insert ends the run: the box names the table, then the keep question; No leaves
    // nothing of the run, Yes keeps the rows written before the error.
    void failedInsert()
    {
        QFETCH(int, keep);
        QFETCH(QStringList, tables);
        const QString database = QStringLiteral("failing%1").arg(keep);
        // The INT column is what makes the run fail: the second parser reads abc from the line "T
        // abc", and the server refuses it as a number.
        QVERIFY(makeDatabase(database, {"CREATE TABLE t (a INT)", "INSERT INTO t VALUES (1)"}));
        ParseDialog dialog(area);
        ModalAnswerer answerer;
        // The parser for fresh comes first, so its rows are written before t fails. The answers
        // are No to append to the existing t, Ok to close the error, and then the answer on
        // keeping the data.
        QVERIFY(DatabaseRun::run(
            dialog, setup(connection(database), {{"fresh", nodePattern}, {"t", QStringLiteral(R"(^T (?<a>\w+))")}}),
            {QMessageBox::No, QMessageBox::Ok, QMessageBox::StandardButton(keep)}, answerer));
        QCOMPARE(answerer.boxes().size(), 4);
        const QString error = answerer.boxes().at(2).text;
        QVERIFY2(error.startsWith("There was an error parsing the data to Database Output:\nTable 't': "),
                 qPrintable(error));
        QVERIFY(answerer.boxes().at(3).text.startsWith("Do you want to keep the data parsed so far?"));
        QCOMPARE(rows(database, "SELECT tablename FROM pg_tables WHERE schemaname = 'public' ORDER BY tablename"),
                 tables);
        // In both cases t has just the row it had before the run.
        QCOMPARE(rows(database, "SELECT a FROM t"), QStringList {"1"});
        if (keep == QMessageBox::Yes)
            QVERIFY(rows(database, "SELECT count(*) FROM fresh") != QStringList {"0"});
    }

    void longNamesRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("indexes");
        QTest::addColumn<QString>("message");
        // At 64 characters of one byte each the name is a single byte over the limit.
        const QString table(64, 't');
        QTest::newRow("table") << table << false
                               << "The table name '" + table + "' is 64 bytes long; PostgreSQL allows 63 at most.";
        // Alike in their first 63 bytes, the index names of two tables would be one name to the server.
        const QString shorter(58, 's');
        // The table name of 58 bytes is itself allowed. The index name adds "cvI_" and "_ID", so
        // it has 4 + 58 + 3 = 65 bytes, and this case is refused only because indexes are asked
        // for.
        QTest::newRow("index") << shorter << true
                               << "The index name 'cvI_" + shorter
                + "_ID' is 65 bytes long; PostgreSQL allows 63 at most.";
    }

    // A name the server would cut is refused in the first stage: nothing is sent to the server.
    void longNamesRefused()
    {
        QFETCH(QString, name);
        QFETCH(bool, indexes);
        QFETCH(QString, message);
        const QString database = QStringLiteral("long%1").arg(indexes);
        QVERIFY(makeDatabase(database, {}));
        ParseDialog dialog(area);
        ModalAnswerer answerer;
        QVERIFY(DatabaseRun::run(dialog, setup(connection(database), {{name, nodePattern}}, true, indexes),
                                 {QMessageBox::Ok}, answerer, true));
        QCOMPARE(answerer.boxes().at(1).text, message);
        QCOMPARE(rows(database, "SELECT tablename FROM pg_tables WHERE schemaname = 'public'"), QStringList());
        // The refusal must not leave the connection of the run registered either.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("cvParser")));
    }

    // A failed index, ignored, leaves the index transaction usable: the next index and the commit succeed.
    void ignoredIndexError()
    {
        // The index on AID is there already under the name the run will use, so its CREATE INDEX
        // fails, while the name for BID is free. The run adds to the existing table, with the
        // creation of tables switched off.
        QVERIFY(makeDatabase(
            "indexes",
            {"CREATE TABLE pairs (\"AID\" INT, \"BID\" INT)", "CREATE INDEX \"cvI_pairs_AID\" ON pairs (\"AID\")"}));
        ParseDialog dialog(area);
        ModalAnswerer answerer;
        QVERIFY(
            DatabaseRun::run(dialog,
                             setup(connection("indexes"),
                                   {{"pairs", QStringLiteral(R"(^A (?<AID__int>\d+) (?<BID__int>\d+))")}}, false, true),
                             {QMessageBox::Ignore}, answerer));
        QCOMPARE(answerer.boxes().size(), 2);
        QVERIFY2(answerer.boxes().at(1).text.startsWith(
                     "Error adding index to table 'pairs', field 'AID' with SQL query:\nCREATE INDEX "
                     "\"cvI_pairs_AID\" ON \"pairs\" (\"AID\")\n\n"),
                 qPrintable(answerer.boxes().at(1).text));
        // PostgreSQL refuses further statements in a transaction after an error until it is rolled
        // back, wholly or to a savepoint. That the BID index exists shows that the ignored error
        // was undone on its own.
        QCOMPARE(rows("indexes", "SELECT indexname FROM pg_indexes WHERE tablename = 'pairs' ORDER BY indexname"),
                 QStringList({"cvI_pairs_AID", "cvI_pairs_BID"}));
        QCOMPARE(rows("indexes", "SELECT * FROM pairs"), QStringList {"1|2"});
    }

    // A refused CREATE leaves the transaction usable: the next table is still made, then the Abort
    // rolls both back.
    void refusedCreateAborted()
    {
        QVERIFY(makeDatabase("refused", {}));
        ParseDialog dialog(area);
        ModalAnswerer answerer;
        // The column is called order, a reserved word of SQL, and mode 0 writes it without quotes,
        // so the server rejects the statement. The second parser is valid and has to be tried all
        // the same.
        QVERIFY(DatabaseRun::run(dialog,
                                 setup(connection("refused", 0),
                                       {{"keyword", QStringLiteral(R"(^N (?<order>\d+))")}, {"fine", nodePattern}}),
                                 {QMessageBox::Abort}, answerer, true));
        QCOMPARE(answerer.boxes().size(), 2);
        QVERIFY2(answerer.boxes().at(1).text.startsWith(
                     "Error creating database table 'keyword' with SQL query:\nCREATE TABLE keyword (order "
                     "VARCHAR(255))\n\n"),
                 qPrintable(answerer.boxes().at(1).text));
        QCOMPARE(rows("refused", "SELECT tablename FROM pg_tables WHERE schemaname = 'public'"), QStringList());
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("cvParser")));
    }

    // A discard rolls back the rows and the schema statements of the run.
    void discardRollsBackSchema()
    {
        // The row 7 is how the test later tells the old table from a new one, since the run
        // replaces a table of the same name.
        QVERIFY(makeDatabase("discard", {"CREATE TABLE old (\"ID\" INT)", "INSERT INTO old VALUES (7)"}));
        ParseDialog dialog(area);
        DatabaseRun::cancelOn(dialog, "  ");
        ModalAnswerer answerer;
        // Yes drops the existing table and No discards the data of the run.
        QVERIFY(DatabaseRun::run(dialog, setup(connection("discard"), {{"old", nodePattern}, {"made", nodePattern}}),
                                 {QMessageBox::Yes, QMessageBox::No}, answerer));
        QCOMPARE(answerer.boxes().size(), 3);
        // In PostgreSQL, DROP TABLE and CREATE TABLE belong to the transaction. The rollback
        // therefore brings back old with its row and removes made.
        QCOMPARE(rows("discard", "SELECT tablename FROM pg_tables WHERE schemaname = 'public'"), QStringList {"old"});
        QCOMPARE(rows("discard", "SELECT * FROM old"), QStringList {"7"});
    }

    // PostgreSQL refuses '' and "1.5-3" as text in INT and REAL columns: blank captures bind NULL
    // and Nastran reals bind as numbers.
    void typedColumnsBindNumbers()
    {
        {
            // No database name is given, so this test works in the server's default database.
            QSqlDatabase db = connect(QStringLiteral("typed"));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE typed (a INT, b REAL, c VARCHAR(255))")));
            ParseTable table = makeTable(QStringLiteral("typed"),
                                         {QStringLiteral(R"(^(?<a__int>[^,]*),(?<b__real>[^,]*),(?<c__char>.*)$)")});
            table.driver = db.driver();
            QVERIFY(query.prepare(QStringLiteral("INSERT INTO typed (a,b,c) VALUES (?, ?, ?)")));
            // The first line has no a and the real 1.5-3. The second has a blank b and an empty c.
            // The third has a signed integer and a real with an exponent, 2.5E+1, which is 25.
            QCOMPARE(table.parseToDatabase(QStringLiteral(",1.5-3,x\n7, ,\n-2,2.5E+1,y z\n"), &query), 3);
            QVERIFY2(table.errorString.isEmpty(), qPrintable(table.errorString));
            // Each typed value is selected together with its IS NULL, because a NULL is read back
            // as 0 and would look like a real zero. Sorting by b with NULL first puts the line
            // with 7 at the top.
            QVERIFY(
                query.exec(QStringLiteral("SELECT a IS NULL, a, b IS NULL, b, c FROM typed ORDER BY b NULLS FIRST")));
            QStringList rows;
            while (query.next())
                rows << QStringLiteral("%1 %2 %3 %4 '%5'")
                            .arg(query.value(0).toBool())
                            .arg(query.value(1).toString())
                            .arg(query.value(2).toBool())
                            .arg(query.value(3).toDouble())
                            .arg(query.value(4).toString());
            QCOMPARE(rows, QStringList({"0 7 1 0 ''", "1 0 0 0.0015 'x'", "0 -2 0 25 'y z'"}));
            db.close();
        }
        // The query and the handle have gone with the block above, as the removal of the
        // connection requires.
        QSqlDatabase::removeDatabase(QStringLiteral("typed"));
    }
};

QTEST_MAIN(TestParsePostgres)
#include "tst_parsepostgres.moc"
