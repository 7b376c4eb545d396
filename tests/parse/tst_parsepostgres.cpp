#include "parse/parsetable.h"
#include "tests/parse/postgresserver.h"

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
    QList<QRegularExpression> chain;
    for (const QString &pattern : patterns)
        chain.append(QRegularExpression(pattern, QRegularExpression::MultilineOption));
    table.readPatternFields(chain);
    return table;
}

} // namespace

// The database output on a real PostgreSQL server, one throw-away cluster for the whole program.
class TestParsePostgres : public QObject
{
    Q_OBJECT

    PostgresServer server;

    QSqlDatabase connect(const QString &name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(server.host());
        db.setPort(server.port());
        db.setDatabaseName(server.database());
        db.setUserName(server.user());
        db.setPassword(server.password());
        return db;
    }

private slots:
    void initTestCase() { CORVALE_REQUIRE_POSTGRES(server); }

    void cleanupTestCase() { server.stop(); }

    // PostgreSQL refuses '' and "1.5-3" as text in INT and REAL columns: blank captures bind NULL
    // and Nastran reals bind as numbers.
    void typedColumnsBindNumbers()
    {
        {
            QSqlDatabase db = connect(QStringLiteral("typed"));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE typed (a INT, b REAL, c VARCHAR(255))")));
            ParseTable table = makeTable(QStringLiteral("typed"),
                                         {QStringLiteral(R"(^(?<a__int>[^,]*),(?<b__real>[^,]*),(?<c__char>.*)$)")});
            table.driver = db.driver();
            QVERIFY(query.prepare(QStringLiteral("INSERT INTO typed (a,b,c) VALUES (?, ?, ?)")));
            QCOMPARE(table.parseToDatabase(QStringLiteral(",1.5-3,x\n7, ,\n-2,2.5E+1,y z\n"), &query), 3);
            QVERIFY2(table.errorString.isEmpty(), qPrintable(table.errorString));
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
        QSqlDatabase::removeDatabase(QStringLiteral("typed"));
    }
};

QTEST_MAIN(TestParsePostgres)
#include "tst_parsepostgres.moc"
