/*
 * Runs the file and database outputs of the parser through the same cycle of prepare, write and
 * finish, then checks what is left on disk. Both tests feed one small node table and a four-line
 * text, and answer every question through callbacks that also log the wording. The data slots give
 * each row its ending and expected result, and the row's tag names a separate folder, so rows do
 * not meet each other's files. Old content is put in place first, because the checks concern what
 * happens to it before and after the run ends.
 */
#include "core/settings/dsettings.h"
#include "parse/databaseoutput.h"
#include "parse/filesoutput.h"
#include "parse/parsetable.h"
#include "tests/parse/databaserun.h"
#include "tests/support/scratchfolder.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// Lets the enum travel through addColumn and QFETCH, which pass values as QVariant; it has to
// stand at global scope, before the first use.
Q_DECLARE_METATYPE(ParseOutput::Ending)

namespace {

// Needs MultilineOption, so that ^ and $ match at each line. In the text below, "E 7" fails the
// leading N, which leaves three rows out of four lines.
const QString nodePattern = QStringLiteral(R"(^N (?<ID__int>\d+) (?<X__real>\S+)$)");
const QString nodes = QStringLiteral("N 1 2.0\nN 2 3.5\nE 7\nN 3 4.0\n");

QList<ParseTable> nodeTables()
{
    ParseTable table;
    table.name = QStringLiteral("n");
    table.readPatternFields({QRegularExpression(nodePattern, QRegularExpression::MultilineOption)});
    return {table};
}

QByteArray readFile(const QString &path)
{
    // The marker makes a file that cannot be opened differ from an empty one in a comparison.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Answers every box Yes and keeps its text, and the report lines.
struct Answers
{
    QStringList texts;

    ParseOutput::Callbacks callbacks()
    {
        ParseOutput::Callbacks callbacks;
        // The lambdas capture this, so an Answers object must outlive the output that holds its
        // callbacks; the tests declare it first, so it is destroyed last.
        callbacks.ask = [this](const ParseQuestion &question) {
            texts << question.text;
            return ParseQuestion::Yes;
        };
        callbacks.report = [this](const QString &line) { texts << line; };
        return callbacks;
    }
};

} // namespace

// The outputs of the parse tool on their own, their questions answered by callbacks.
class TestParseOutputs : public QObject
{
    Q_OBJECT

    ScratchFolder dir;

private slots:
    void init()
    {
        // Drops the save mode stored by an earlier row, so that no test depends on the order of
        // the run.
        DSettings settings;
        settings.remove("file");
    }

    // The files are written as every save writes: a file with another name keeps it in the modes
    // that write in place, and no temporary file stays.
    void filesKeepTheirLinks_data()
    {
        QTest::addColumn<int>("saveMode");
        QTest::addColumn<ParseOutput::Ending>("ending");
        QTest::addColumn<bool>("linkKept");
        QTest::newRow("mode 0, kept") << 0 << ParseOutput::Kept << false;
        QTest::newRow("mode 1, kept") << 1 << ParseOutput::Kept << true;
        QTest::newRow("mode 2, completed") << 2 << ParseOutput::Completed << true;
        QTest::newRow("mode 2, discarded") << 2 << ParseOutput::Discarded << true;
    }

    void filesKeepTheirLinks()
    {
        QFETCH(int, saveMode);
        QFETCH(ParseOutput::Ending, ending);
        QFETCH(bool, linkKept);
        const QString folder = dir.path() + "/links" + QTest::currentDataTag();
        const QString target = dir.write(QString("links%1/n.csv").arg(QTest::currentDataTag()), "old");
        // A hard link shows how the file was saved: writing in place changes both names, while
        // replacing n.csv leaves other.csv with the old content.
        QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(folder + "/other.csv").constData()),
                 0);
        DSettings().setValue("file/saveMode", saveMode);

        Answers answers;
        QList<ParseTable> tables = nodeTables();
        FilesOutput output(folder + "/*.csv", {}, answers.callbacks());
        QVERIFY(output.prepare(tables));
        QCOMPARE(answers.texts,
                 QStringList {"Specified output file already exists:\n'" + target
                              + "'\n\nDo you want to overwrite this file?"});
        QCOMPARE(output.write(nodes, 0), 3);
        // The three rows are already parsed, yet the existing file must stay untouched until
        // finish decides.
        QCOMPARE(readFile(target), QByteArray("old"));
        output.finish(ending);

        const QByteArray rows = ending == ParseOutput::Discarded ? "old" : "1,2.0\n2,3.5\n3,4.0\n";
        QCOMPARE(readFile(target), rows);
        QCOMPARE(readFile(folder + "/other.csv"), linkKept ? rows : QByteArray("old"));
        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &status), 0);
        // Two names on one inode mean the link survived. In mode 0 the count for n.csv is no
        // longer 2; a discarded run keeps it at 2 because nothing was replaced.
        QCOMPARE(status.st_nlink == 2, linkKept);
        // Hidden files are listed too, so a leftover temporary file with a leading dot would also
        // fail the check.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"n.csv", "other.csv"}));
    }

    // An SQLite file to be overwritten takes the new database only when the run is kept; a session
    // that ends without finishing (its dialog gone) rolls back and leaves nothing behind.
    void sqliteOverwrite_data()
    {
        QTest::addColumn<int>("ending"); // -1: the session ends unfinished
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("report");
        QTest::newRow("kept") << int(ParseOutput::Kept) << QStringList {"1|2", "2|3.5", "3|4"}
                              << QStringList {"  Data parsed so far kept in the database."};
        QTest::newRow("discarded") << int(ParseOutput::Discarded) << QStringList {"8|8"}
                                   << QStringList {"  Database changes rolled back."};
        QTest::newRow("unfinished") << -1 << QStringList {"8|8"} << QStringList();
    }

    void sqliteOverwrite()
    {
        QFETCH(int, ending);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, report);
        const QString folder = dir.path() + "/sqlite" + QTest::currentDataTag();
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/old.db";
        {
            SqliteFile old(path);
            QVERIFY(old.exec("CREATE TABLE n (ID INT, X REAL)"));
            QVERIFY(old.exec("INSERT INTO n VALUES (8, 8.0)"));
        }
        const QByteArray before = readFile(path);

        Answers answers;
        QList<ParseTable> tables = nodeTables();
        DatabaseOutput::Connection connection;
        connection.driver = "QSQLITE";
        connection.driverText = "SQLite";
        connection.databaseName = path;
        DatabaseOutput::Options options;
        options.createIndexes = false;
        {
            DatabaseOutput output(connection, options, answers.callbacks());
            QVERIFY(output.prepare(tables));
            QCOMPARE(output.write(nodes, 0), 3);
            QCOMPARE(readFile(path), before);
            if (ending >= 0)
                output.finish(ParseOutput::Ending(ending));
        }
        QVERIFY(!QSqlDatabase::contains("cvParser"));
        // The new database is built apart: its table does not exist yet and is made without a question.
        QCOMPARE(answers.texts.value(0).left(39), QString("Specified database path already exists:"));
        // Skips the overwrite question. Any further question would be logged here as well and
        // break the match with the expected report.
        QCOMPARE(answers.texts.mid(1), report);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList {"old.db"});
        if (ending < 0)
            QCOMPARE(readFile(path), before);
        SqliteFile after(path);
        // The values come back as numbers, not as the parsed text: "2.0" reads as 2, whereas the
        // CSV test expects 2.0 unchanged.
        QCOMPARE(after.rows("SELECT ID, X FROM n ORDER BY ID"), rows);
    }
};

QTEST_MAIN(TestParseOutputs)
#include "tst_parseoutputs.moc"
