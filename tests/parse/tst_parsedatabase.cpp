/*
 * Runs the dialog's database output against SQLite files in a scratch folder and checks both the
 * dialog boxes and the resulting files. A test builds a setup function with sqlite(), hands it to
 * DatabaseRun::run with the answers for the boxes, then reopens the file through SqliteFile to
 * compare tables, rows and indexes. In the recorded boxes entry 0 comes before the listed answers,
 * so the first listed answer belongs to entry 1, the second to entry 2. Tests share one scratch
 * folder, one area holding the small result file, and a counter that keeps database paths apart.
 * Settings also outlive a test, so init() clears the parse group before each one.
 */
#include "core/settings/dsettings.h"
#include "editor/mdiarea.h"
#include "parse/parsedialog.h"
#include "search/scopebox.h"
#include "search/toolprogressdialog.h"
#include "tests/parse/databaserun.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/scratchfolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QToolButton>
#include <QtTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using Answer = DatabaseRun::Answer;
using Parsers = DatabaseRun::Parsers;
// QList<Answer> is a test data column in overwriteRefused_data, and Qt can provide the metatype of
// the list only when its element type is declared.
Q_DECLARE_METATYPE(DatabaseRun::Answer)

namespace {

// Element rows "E <id> <pid> <grid> <x>", node rows "N <id> <x>".
const QByteArray results = "E 11 1 G7 1.5-3\nE 12 2 G8 2.0\nN 1 0.5\nN 2 \n";
// The group name gives the column name, and a suffix after the double underscore gives its type:
// ElementID__int and pid__i become INT columns, X__real becomes REAL, and Grid without a suffix
// becomes VARCHAR(255).
const QString elementPattern
    = QStringLiteral(R"(^E (?<ElementID__int>\d+) (?<pid__i>\d+) (?<Grid>\S+) (?<X__real>\S+)$)");
// X accepts an empty text, so the line "N 2 " still matches and yields a row whose X is NULL; a
// pattern asking for at least one character would lose that row.
const QString nodePattern = QStringLiteral(R"(^N (?<ID__int>\d+) (?<X__r>[^\n]*)$)");

// A file that cannot be opened gives a marker text instead of empty bytes, so a comparison tells a
// missing file from an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// The database output on SQLite files, run through the dialog as a user would.
class TestParseDatabase : public QObject
{
    Q_OBJECT

    ScratchFolder *dir = nullptr;
    // Shared by most tests as the source of the parsed text. Tests that need other input build
    // their own area, so the two element rows and two node rows here stay what the expected values
    // are based on.
    MdiArea *area = nullptr;
    // Counts up over the whole run and is not reset in init(), so tests and data rows do not meet
    // each other's files in the shared folder. overwriteRefused() takes its text file numbers from
    // it too.
    int fileNumber = 0;

    // A path for a new database file of this test.
    QString newDatabasePath() { return dir->filePath(QStringLiteral("db%1.db").arg(++fileNumber)); }

    // An SQLite file made with the statements.
    QString databaseWith(const QStringList &statements)
    {
        // The path is new, so the statements start from an empty database.
        const QString path = newDatabasePath();
        // The connection is a local object and ends with this function, so a test gets a finished
        // file and not one still held open by the fixture.
        SqliteFile file(path, QStringLiteral("fixture"));
        for (const QString &statement : statements) {
            // A failed statement aborts the whole program: QVERIFY cannot be used here, because it
            // returns without a value and this function returns a path. Going on would test
            // against a wrong fixture.
            if (!file.exec(statement))
                qFatal("fixture statement failed: %s", qPrintable(statement));
        }
        return path;
    }

    // Gives a function that fills in the dialog later, when the run calls it. The extra step comes
    // last, so it can change what the connection and the parsers have set.
    static DatabaseRun::Setup sqlite(const QString &path, const Parsers &parsers,
                                     const std::function<void(ParseDialog &)> &more = {})
    {
        // Captured by value, because the function is called after the arguments of sqlite(), often
        // temporaries, may be gone.
        return [path, parsers, more](ParseDialog &dialog) {
            DatabaseRun::Connection connection;
            connection.database = path;
            DatabaseRun::setConnection(dialog, connection);
            DatabaseRun::setParsers(dialog, parsers);
            if (more)
                more(dialog);
        };
    }

    // Tables are made but no indexes. With the first flag true an existing table brings up the
    // drop question, as dropQuestion() shows; with it false, as in appendAddsMissingColumns(),
    // rows are appended without that question.
    static void noIndexes(ParseDialog &dialog) { DatabaseRun::setChecks(dialog, true, false, false); }

private slots:
    // Runs once before the first test. The type is registered so that a signal carrying a text
    // cursor can pass through a queued connection.
    void initTestCase()
    {
        qRegisterMetaType<QTextCursor>();
        dir = new ScratchFolder;
        area = new MdiArea;
        QVERIFY(area->addFile(dir->write(QStringLiteral("results.f06"), results)));
    }

    // The area goes first, since it has a file of the scratch folder added. Both pointers start as
    // null, so this also works when the setup stopped early.
    void cleanupTestCase()
    {
        delete area;
        delete dir;
    }

    // Qt Test calls this before each test function and again before each data row. Without the
    // removal, the connection history and options left by one run would fill the dialog of the
    // next; driversAndFields() for instance expects the defaults of an empty history.
    void init()
    {
        DSettings settings;
        settings.remove(QStringLiteral("parse"));
        settings.setValue(QStringLiteral("search/historyCount"), 20);
    }

    // A new file gets typed tables, the rows (Nastran reals read, blanks NULL) and the ID indexes.
    void makeTablesWithIndexes()
    {
        // The path is only reserved: no file exists yet, so the run creates the database and the
        // answer list stays empty.
        const QString path = newDatabasePath();
        ParseDialog dialog(area);
        ModalAnswerer answerer;
        QVERIFY(DatabaseRun::run(dialog, sqlite(path, {{"Elements", elementPattern}, {"Nodes", nodePattern}}), {},
                                 answerer));
        SqliteFile file(path);
        // The column order follows the order of the groups in the pattern, and the types follow
        // their suffixes.
        QCOMPARE(file.rows("SELECT name, type FROM pragma_table_info('Elements')"),
                 QStringList({"ElementID|INT", "pid|INT", "Grid|VARCHAR(255)", "X|REAL"}));
        // The text "1.5-3" is the Nastran short form of 1.5e-3, hence 0.0015. The second value
        // prints as 2, so typeof is queried as well to show that it is stored as a real and not as
        // an integer or text.
        QCOMPARE(file.rows("SELECT ElementID, pid, Grid, X, typeof(X) FROM Elements"),
                 QStringList({"11|1|G7|0.0015|real", "12|2|G8|2|real"}));
        // "N 2 " has a blank X, which must arrive as NULL and not as 0 or an empty text.
        QCOMPARE(file.rows("SELECT ID, X FROM Nodes"), QStringList({"1|0.5", "2|NULL"}));
        // Every name ending in "id" in any letter case is an ID column, Grid too; X is not.
        QCOMPARE(
            file.rows("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' ORDER BY name"),
            QStringList({"cvI_Elements_ElementID|Elements", "cvI_Elements_Grid|Elements", "cvI_Elements_pid|Elements",
                         "cvI_Nodes_ID|Nodes", "cvK_Elements_ElementID_pid_Grid|Elements", "cvK_Nodes_ID|Nodes"}));
        // One unique key spans the ID columns together, in column order. Single columns may
        // repeat, as long as the combination of ElementID, pid and Grid does not.
        QCOMPARE(file.rows("SELECT sql FROM sqlite_master WHERE name = 'cvK_Elements_ElementID_pid_Grid'"),
                 QStringList({R"(CREATE UNIQUE INDEX "cvK_Elements_ElementID_pid_Grid" ON "Elements" )"
                              R"(("ElementID","pid","Grid"))"}));
        // The named connection must be gone after the run; a leftover one would stay in Qt's
        // global list of connections and reach into the next run.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("cvParser")));
    }

    // Every default parser over the example result file: each table takes the rows the report
    // counts, with the numbers of the printed layout as numbers.
    void defaultParsersOnTheExample()
    {
        MdiArea example;
        QVERIFY(example.addFile(QStringLiteral(CORVALE_SOURCE_DIR "/examples/plate.f06")));
        const QString path = newDatabasePath();
        ParseDialog dialog(&example);
        QStringList lines;
        // The report lines are collected as they are written, and the row counts are later read
        // out of them. The connection has to be made before the run starts.
        connect(dialog.toolReport(), &ToolReport::textWritten, this, [&lines](const QString &text) { lines << text; });
        ModalAnswerer answerer;
        const Parsers parsers = DatabaseRun::defaultParsers();
        QVERIFY(parsers.size() >= 4);
        // The default options: each table's ID columns, the subcase among them, make a unique key.
        QVERIFY(DatabaseRun::run(
            dialog, sqlite(path, parsers, [](ParseDialog &d) { DatabaseRun::setChecks(d, true, true, true); }), {},
            answerer));
        const QMap<QString, int> reported = DatabaseRun::reportedRows(lines);
        // Guards the loop below, which would pass without checking anything if no counts were
        // found in the report.
        QVERIFY(reported.size() >= 4);
        QCOMPARE(reported.value("displacements"), 30);
        SqliteFile file(path);
        // Compares what the report claims with what the table holds, so a row that is counted but
        // not stored, or stored twice, shows up here.
        for (auto it = reported.begin(); it != reported.end(); ++it)
            QCOMPARE(file.rows(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(it.key())),
                     QStringList {QString::number(it.value())});
        // One row picked by its key proves the conversion: the IDs are integers, TYPE stays text,
        // and T3 is a real with the value -0.132. A number left as text would show in typeof even
        // though it prints the same.
        QCOMPARE(
            file.rows("SELECT typeof(SUBCASE_ID), typeof(GRID_ID), typeof(TYPE), typeof(T3), T3 FROM displacements "
                      "WHERE SUBCASE_ID = 2 AND GRID_ID = 15"),
            QStringList {"integer|integer|text|real|-0.132"});
        // The key name lists its ID columns, here SUBCASE_ID and GRID_ID. The subcase has to be
        // part of it, because the same grid can come back in another subcase.
        QCOMPARE(file.rows("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'displacements' "
                           "ORDER BY name"),
                 QStringList({"cvI_displacements_GRID_ID", "cvI_displacements_SUBCASE_ID",
                              "cvK_displacements_SUBCASE_ID_GRID_ID"}));
    }

    // Rows whose IDs repeat (result files of several runs in one table) get no unique key: after
    // Ignore the report says so, with the database's error, and the rows stay.
    void uniqueKeyOfRepeatedIds()
    {
        MdiArea twice;
        // Both rows have ID 1 within one file. The run therefore tries to make the key and the
        // database refuses it, unlike in uniqueKeyOfOneFileOnly(), where the rows come from two
        // files and no attempt is made.
        QVERIFY(twice.addFile(dir->write(QStringLiteral("twice.f06"), "N 1 0.5\nN 1 0.7\n")));
        const QString path = newDatabasePath();
        ParseDialog dialog(&twice);
        QStringList lines;
        connect(dialog.toolReport(), &ToolReport::textWritten, this, [&lines](const QString &text) { lines << text; });
        ModalAnswerer answerer;
        QVERIFY(DatabaseRun::run(dialog, sqlite(path, {{"Nodes", nodePattern}}), {QMessageBox::Ignore}, answerer));
        // Entry 1 is the first box here: the database file is new, so no overwrite question comes
        // before it.
        QVERIFY2(answerer.boxes().at(1).text.startsWith("Error adding unique key to table 'Nodes'"),
                 qPrintable(answerer.boxes().at(1).text));
        // The box says what to do: Retry cannot help.
        QVERIFY2(answerer.boxes().at(1).text.endsWith(
                     "\n\nRows of the table share their IDs, so no unique key can be made of them: Retry fails the "
                     "same way. Ignore keeps the rows without the key; uncheck 'Unique' to make none."),
                 qPrintable(answerer.boxes().at(1).text));
        // Exactly one line is expected, which shows that the skipped key is reported once and for
        // this table.
        const QStringList warnings = lines.filter("  Warning: no unique key on the ID fields (ID) of table 'Nodes': ");
        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings.first().size() > 60);
        // Ignore gives up the key but not the data, so both rows with ID 1 are still there.
        QCOMPARE(SqliteFile(path).rows("SELECT count(*) FROM Nodes"), QStringList {"2"});
    }

    void uniqueKeyOfOneFileOnly_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QStringList>("indexes");
        QTest::addColumn<int>("warnings");
        // Both files give rows with IDs 1 and 2, so only the plain index is expected, along with
        // one warning.
        QTest::newRow("rows of two files") << QByteArray("N 1 0.6\nN 2 0.8\n") << QStringList {"cvI_Nodes_ID"} << 1;
        // The second file is in scope but has no matching line. What counts is the number of files
        // that gave rows, here 1, so the unique key is made and no warning is written.
        QTest::newRow("rows of one of the two")
            << QByteArray("no rows\n") << QStringList {"cvI_Nodes_ID", "cvK_Nodes_ID"} << 0;
    }

    // The rows of several files share their IDs (the table has no column of their file): no unique
    // key is made of them, without a box; the report says so and the other indexes are built.
    void uniqueKeyOfOneFileOnly()
    {
        QFETCH(QByteArray, second);
        QFETCH(QStringList, indexes);
        MdiArea files;
        QVERIFY(files.addFile(dir->write(QStringLiteral("first.f06"), "N 1 0.5\nN 2 0.7\n")));
        QVERIFY(files.addFile(dir->write(QStringLiteral("second.f06"), second)));
        const QString path = newDatabasePath();
        ParseDialog dialog(&files);
        QStringList lines;
        connect(dialog.toolReport(), &ToolReport::textWritten, this, [&lines](const QString &text) { lines << text; });
        ModalAnswerer answerer;
        QVERIFY(DatabaseRun::run(
            dialog,
            sqlite(path, {{"Nodes", nodePattern}},
                   [](ParseDialog &d) {
                       // The unique key is requested explicitly, so its absence in the first data
                       // row comes from the rule on several files and not from an unchecked
                       // option.
                       DatabaseRun::setChecks(d, true, true, true);
                       // Without this scope the second file might not be parsed, and both data
                       // rows would then look like a run over one file.
                       d.findChild<ScopeBox *>(QStringLiteral("scopeBox"))->setCurrentScope(ScopeBox::AllFiles);
                   }),
            {}, answerer));
        // QTEST takes the expected value from the data column named here, which is why there is no
        // QFETCH for it. The filter matches the full sentence including the count of 2 files.
        QTEST(int(lines
                      .filter("  Warning: no unique key on the ID fields (ID) of table 'Nodes': its rows come from 2 "
                              "files, whose IDs may repeat (a unique key is made for the rows of one file)")
                      .size()),
              "warnings");
        SqliteFile file(path);
        QCOMPARE(file.rows("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name"), indexes);
    }

    // Appending: one question lists both missing columns; they are added in column order.
    void appendAddsMissingColumns()
    {
        // The table has pid before ElementID, the reverse of the pattern, so the test fails if
        // values are inserted by position instead of by column name.
        const QString path
            = databaseWith({"CREATE TABLE Elements (pid INT, ElementID INT)", "INSERT INTO Elements VALUES (9, 99)"});
        ParseDialog dialog(area);
        ModalAnswerer answerer;
        // The parser is named "elements" while the table is "Elements": the existing table must be
        // found regardless of case. The answers are No to overwriting, which means append, then
        // Yes to adding the columns.
        QVERIFY(DatabaseRun::run(dialog,
                                 sqlite(path, {{"elements", elementPattern}},
                                        [](ParseDialog &d) { DatabaseRun::setChecks(d, false, false, false); }),
                                 {QMessageBox::No, QMessageBox::Yes}, answerer));
        QCOMPARE(answerer.boxes().at(2).text,
                 QString("The following fields are missing from table 'elements':\nGrid; X\n\nDo you want to create "
                         "the missing fields?\nOtherwise, you can adjust the patterns to remove the named capture "
                         "groups."));
        SqliteFile file(path);
        // No second table is made, and the new columns go to the end in the order of the pattern,
        // after the two that existed.
        QCOMPARE(file.rows("SELECT name FROM pragma_table_info('Elements')"),
                 QStringList({"pid", "ElementID", "Grid", "X"}));
        // The old row gets NULL in the added columns. The line "E 11 1 G7 1.5-3" lands as
        // 1|11|G7|0.0015, with pid 1 and ElementID 11 each in its own column.
        QCOMPARE(file.rows("SELECT * FROM Elements"), QStringList({"9|99|NULL|NULL", "1|11|G7|0.0015", "2|12|G8|2"}));
    }

    void dropQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("rows");
        // Each table keeps its old row in front: 100 and then 11, 12 in a; 200 and then 1, 2 in b.
        QTest::newRow("No to All appends to both")
            << int(QMessageBox::NoToAll) << QStringList({"100", "11", "12", "200", "1", "2"});
        // The old rows 100 and 200 are gone, since both tables were dropped and made anew.
        QTest::newRow("Yes to All recreates both") << int(QMessageBox::YesToAll) << QStringList({"11", "12", "1", "2"});
    }

    // The first answer holds for the second table: one question only.
    void dropQuestion()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, rows);
        const QString path = databaseWith({"CREATE TABLE a (ID INT)", "INSERT INTO a VALUES (100)",
                                           "CREATE TABLE b (ID INT)", "INSERT INTO b VALUES (200)"});
        ParseDialog dialog(area);
        ModalAnswerer answerer;
        QVERIFY(DatabaseRun::run(
            dialog, sqlite(path, {{"a", R"(^E (?<ID__int>\d+))"}, {"b", R"(^N (?<ID__int>\d+))"}}, noIndexes),
            {QMessageBox::No, QMessageBox::StandardButton(answer)}, answerer));
        // Entry 0, the overwrite question and one drop question make 3. A fourth entry would mean
        // that table b was asked about separately.
        QCOMPARE(answerer.boxes().size(), 3);
        QCOMPARE(answerer.boxes().at(2).text,
                 QString("Table 'a' already exists in the database.\nDo you want to drop it (click 'No' to append)?"));
        SqliteFile file(path);
        QCOMPARE(file.rows("SELECT ID FROM a") + file.rows("SELECT ID FROM b"), rows);
    }

    // Cancelled and answered No: the run's tables and rows are rolled back.
    void cancelAnsweredNoRollsBack()
    {
        const QString path = databaseWith({"CREATE TABLE Nodes (ID INT, X REAL)", "INSERT INTO Nodes VALUES (5, 1)"});
        ParseDialog dialog(area);
        // The run is cancelled at the report line that ends the first table, so at that point
        // Elements exists with two rows that have not been kept.
        DatabaseRun::cancelOn(dialog, "  2 rows parsed to table 'Elements'");
        ModalAnswerer answerer;
        // The three answers are append to the file, do not drop Nodes, and do not keep the data.
        // The keep question is therefore entry 3.
        QVERIFY(DatabaseRun::run(dialog,
                                 sqlite(path, {{"Elements", elementPattern}, {"Nodes", nodePattern}}, noIndexes),
                                 {QMessageBox::No, QMessageBox::No, QMessageBox::No}, answerer));
        QCOMPARE(
            answerer.boxes().at(3).text,
            QString("Do you want to keep the data parsed so far?\nClick 'No' to cleanup files or rollback database "
                    "changes."));
        SqliteFile file(path);
        // The query has no filter on the type, so it covers indexes as well as tables: the
        // Elements table must be rolled back too, not just its rows.
        QCOMPARE(file.rows("SELECT name FROM sqlite_master"), QStringList({"Nodes"}));
        QCOMPARE(file.rows("SELECT * FROM Nodes"), QStringList({"5|1"}));
    }

    void insertErrorOnAppend_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("kept") << true;
        QTest::newRow("rolled back") << false;
    }

    // The second row collides with the table's unique key: the error box, then the keep question,
    // with the progress dialog never over a box; the report says what became of the rows.
    void insertErrorOnAppend()
    {
        QFETCH(bool, keep);
        // The table already has ID 2 under a unique key. Of the parsed rows, ID 1 goes in and ID 2
        // collides, so the error arises with one new row already inserted.
        const QString path
            = databaseWith({"CREATE TABLE Nodes (ID INT, X VARCHAR(255))", "CREATE UNIQUE INDEX k ON Nodes (ID)",
                            "INSERT INTO Nodes VALUES (2, 'old')"});
        ParseDialog dialog(area);
        QStringList lines;
        connect(dialog.toolReport(), &ToolReport::textWritten, this, [&lines](const QString &text) { lines << text; });
        // Gets one entry for each box that runs look, so its length also proves that both boxes
        // were reached.
        QList<bool> progressShown;
        // The progress dialog's own timer fires while the box is open: it stays hidden.
        const auto look = [&dialog, &progressShown]() {
            // The progress dialog may not exist at this moment; that counts as not shown.
            auto *bar = dialog.findChild<ToolProgressDialog *>();
            // Called by name through the meta object, which reaches a slot whatever its access. It
            // does at once what the timer would do at some later time.
            if (bar)
                QMetaObject::invokeMethod(bar, "forceShow");
            progressShown << (bar && bar->isVisible());
        };
        ModalAnswerer answerer;
        // The first answer chooses append. The next two belong to the error box and to the keep
        // question, and each looks at the progress dialog while its box is open.
        QVERIFY(DatabaseRun::run(
            dialog,
            sqlite(path, {{"Nodes", nodePattern}},
                   [](ParseDialog &d) { DatabaseRun::setChecks(d, false, false, false); }),
            {QMessageBox::No, Answer(QMessageBox::Ok, look), Answer(keep ? QMessageBox::Yes : QMessageBox::No, look)},
            answerer));
        QVERIFY2(answerer.boxes().at(2).text.startsWith(
                     "There was an error parsing the data to Database Output:\nTable 'Nodes': "),
                 qPrintable(answerer.boxes().at(2).text));
        // A broken constraint is no matter of disk space; the box says what to do.
        QVERIFY(!answerer.boxes().at(2).text.contains("file space"));
        QVERIFY2(answerer.boxes().at(2).text.contains(
                     "\n\nA unique key of the table (made by an earlier run with 'Unique') holds rows with the same "
                     "IDs already. To keep the rows of this run, check 'Make tables' to drop the table and make it "
                     "anew, or give the parser row another Name."),
                 qPrintable(answerer.boxes().at(2).text));
        QCOMPARE(answerer.boxes().at(3).text,
                 QString("Do you want to keep the data parsed so far?\nClick 'No' to cleanup files or rollback "
                         "database changes."));
        // Two entries, both false: one for the error box and one for the keep question.
        QCOMPARE(progressShown, QList<bool>({false, false}));
        // The run ended through an error, so the report must not put it down to the user.
        QVERIFY(!lines.contains("  *** CANCELED BY USER ***"));
        QVERIFY(
            lines.contains(keep ? "  Data parsed so far kept in the database." : "  Database changes rolled back."));
        SqliteFile file(path);
        // When kept, ID 1 is the new row and ID 2 is the old one. When rolled back, only the old
        // row remains.
        QCOMPARE(file.rows("SELECT ID FROM Nodes ORDER BY ID"), keep ? QStringList({"1", "2"}) : QStringList({"2"}));
    }

    void overwriteKeepsTheFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("mode 0664") << "mode";
        QTest::newRow("symbolic link") << "symbolic link";
        QTest::newRow("hard link") << "hard link";
        QTest::newRow("read-only folder") << "read-only folder";
    }

    // The kept new database takes the old file's place as a save would: its mode, the file a link
    // points to, its other names; in a folder that takes no file the box says what failed.
    void overwriteKeepsTheFile()
    {
        QFETCH(QString, kind);
        // init() clears only the parse group, so this setting would stay for later tests. The
        // guard below removes it on every way out, including a failed check.
        DSettings().setValue("file/saveMode", 1);
        const auto restoreMode = qScopeGuard([] { DSettings().remove("file/saveMode"); });
        const QString folder = dir->filePath(kind);
        // Each kind gets its own folder, so the count of files at the end sees nothing from other
        // tests.
        QDir().mkpath(folder);
        const QString real = folder + "/real.db";
        // The fixture is made in the shared folder and then moved here under a fixed name.
        QVERIFY(QFile::rename(databaseWith({"CREATE TABLE old (x INT)"}), real));
        QString path = real;
        const QString other = folder + "/other.db";
        QString mountPoint;
        // Runs on every return, so a failed check leaves neither a mount nor a locked folder
        // behind. The mount point is captured by reference because it is set later. Unmounting
        // comes first: a mode cannot be changed on a read-only mount.
        const auto unmount = qScopeGuard([&mountPoint, folder] {
            if (!mountPoint.isEmpty())
                ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
            ::chmod(QFile::encodeName(folder).constData(), 0755);
        });
        if (kind == "mode") {
            // A file newly made under the common umask 022 would have mode 0644, so 0664 shows
            // whether the old mode was carried over.
            QVERIFY(::chmod(QFile::encodeName(real).constData(), 0664) == 0);
        } else if (kind == "symbolic link") {
            // The dialog is given the link, while the checks below look at the file it points to.
            // For the hard link the path stays the real file, and the second name is checked.
            path = other;
            QVERIFY(QFile::link(real, other));
        } else if (kind == "hard link") {
            QVERIFY(::link(QFile::encodeName(real).constData(), QFile::encodeName(other).constData()) == 0);
        } else if (geteuid() == 0) {
            // Root writes in any folder: the folder is made read-only by a mount.
            const QByteArray name = QFile::encodeName(folder);
            // Two steps are needed, since Linux does not apply the read-only flag in the call that
            // makes the bind mount; the remount sets it.
            if (::mount(name.constData(), name.constData(), nullptr, MS_BIND, nullptr) != 0)
                QSKIP("no bind mount here");
            // Set before the remount, so the guard also undoes the bind mount when the remount
            // fails.
            mountPoint = folder;
            QVERIFY(::mount(nullptr, name.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0);
        } else {
            // Mode 0555 blocks new entries in the folder but leaves the file itself writable, so
            // for an ordinary user the run is expected to succeed with the data written into the
            // existing file.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        }
        // True just for the mounted folder, where the file itself cannot be written either.
        const bool refused = !mountPoint.isEmpty();
        const QByteArray before = fileBytes(real);
        ParseDialog dialog(area);
        ModalAnswerer answerer;
        // Yes accepts the overwriting. The mounted folder needs a second answer for the error box.
        QList<Answer> answers {QMessageBox::Yes};
        if (refused)
            answers << QMessageBox::Abort;
        QVERIFY(DatabaseRun::run(dialog, sqlite(path, {{"Nodes", nodePattern}}, noIndexes), answers, answerer));
        if (refused) {
            // Entry 2 follows the overwrite question. The message is checked at both ends only,
            // because the reason in the middle comes from the system.
            const QString text = answerer.boxes().at(2).text;
            QVERIFY2(text.startsWith(QString("Error writing the new database to '%1':\n").arg(path))
                         && text.endsWith("\n\nThe old database is kept."),
                     qPrintable(text));
            // A failed replacement must leave the old database byte for byte as it was, which the
            // box also promises.
            QCOMPARE(fileBytes(real), before);
            return;
        }
        // Proves that the content was replaced, so that the checks on mode and links below do not
        // pass on an untouched file.
        QVERIFY(fileBytes(real) != before);
        struct stat status;
        // The real path is queried, so mode and link count are those of the database file and not
        // of a link to it.
        QCOMPARE(::stat(QFile::encodeName(real).constData(), &status), 0);
        if (kind == "mode")
            QCOMPARE(status.st_mode & 0777, mode_t(0664));
        if (kind == "symbolic link")
            QVERIFY(QFileInfo(other).isSymLink());
        if (kind == "hard link") {
            // Putting a new file in place by renaming would leave a link count of 1 and the old
            // content under the other name. Both must still lead to the same new content.
            QCOMPARE(status.st_nlink, nlink_t(2));
            QCOMPARE(fileBytes(other), fileBytes(real));
        }
        SqliteFile file(real);
        QCOMPARE(file.rows("SELECT name FROM sqlite_master WHERE type = 'table'"), QStringList({"Nodes"}));
        // Nothing of the build or of a kept copy is left beside it.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
                 kind == "mode" || kind == "read-only folder" ? 1 : 2);
    }

    // Cancel at the overwrite question stops with the file untouched; Yes on a file that is not an
    // SQLite database is refused.
    void overwriteRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QString>("message");
        // Empty content stands for a real SQLite file, which the test then builds itself. An empty
        // message means that no second box is expected.
        QTest::newRow("Cancel") << QByteArray() << QList<Answer>({QMessageBox::Cancel}) << QString();
        QTest::newRow("Yes on a text file")
            << QByteArray("not a database\n") << QList<Answer>({QMessageBox::Yes, QMessageBox::Ok})
            << "'%1' is not an SQLite database and is not overwritten.";
    }

    void overwriteRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QList<Answer>, answers);
        QFETCH(QString, message);
        // The Cancel row needs a valid database, to show that it is the answer and not the kind of
        // file that stops the run.
        const QString path = content.isEmpty() ? databaseWith({"CREATE TABLE old (x INT)"})
                                               : dir->write(QStringLiteral("text%1.db").arg(++fileNumber), content);
        const QByteArray before = fileBytes(path);
        ParseDialog dialog(area);
        ModalAnswerer answerer;
        QVERIFY(DatabaseRun::run(dialog, sqlite(path, {{"Nodes", nodePattern}}), answers, answerer, true));
        // The question comes up for any existing path: the text file gets it as well, and is
        // refused only after Yes.
        QCOMPARE(answerer.boxes().at(1).text,
                 QString("Specified database path already exists:\n'%1'\n\nDo you want to overwrite this database "
                         "(click 'No' to append)?")
                     .arg(path));
        // With Cancel as the default, a hasty Return neither overwrites nor appends.
        QCOMPARE(answerer.boxes().at(1).defaultButton, QString("Cancel"));
        if (!message.isEmpty())
            QCOMPARE(answerer.boxes().at(2).text, message.arg(path));
        QCOMPARE(fileBytes(path), before);
        // The pattern takes the database name plus a further suffix, such as "db7.db.*", and so
        // finds working files left beside it.
        QCOMPARE(QDir(dir->path()).entryList({QFileInfo(path).fileName() + ".*"}, QDir::Files), QStringList());
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("cvParser")));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void overwrite_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("kept") << true;
        QTest::newRow("cancelled and discarded") << false;
    }

    // Yes builds the new database beside the old file, which stays as it was until the data are kept.
    void overwrite()
    {
        QFETCH(bool, keep);
        const QString path = databaseWith({"CREATE TABLE old (x INT)", "INSERT INTO old VALUES (1)"});
        const QByteArray before = fileBytes(path);
        ParseDialog dialog(area);
        // In both data rows the run is cancelled after the first table, so the kept case covers
        // data of a cancelled run.
        DatabaseRun::cancelOn(dialog, "  2 rows parsed to table 'Elements'");
        // Starts as false, so the check below also fails if the keep question never appears and
        // the comparison never runs.
        bool unchanged = false;
        ModalAnswerer answerer;
        QVERIFY(DatabaseRun::run(
            dialog, sqlite(path, {{"Elements", elementPattern}, {"Nodes", nodePattern}}),
            {QMessageBox::Yes,
             Answer(keep ? QMessageBox::Yes : QMessageBox::No, [&]() { unchanged = fileBytes(path) == before; })},
            answerer));
        QVERIFY(unchanged);
        // Holds for both answers: the new database has either taken the old file's place or been
        // removed.
        QCOMPARE(QDir(dir->path()).entryList({QFileInfo(path).fileName() + ".*"}, QDir::Files), QStringList());
        if (!keep) {
            QCOMPARE(fileBytes(path), before);
            return;
        }
        SqliteFile file(path);
        // The old table is gone, as this is a new database and not an appended one. Nodes is
        // present although the run was cancelled after Elements.
        QCOMPARE(file.rows("SELECT name FROM sqlite_master WHERE type = 'table'"), QStringList({"Elements", "Nodes"}));
        QCOMPARE(file.rows("SELECT ElementID FROM Elements"), QStringList({"11", "12"}));
    }

    // The test on a missing file creates nothing; the run then creates the database without a question.
    void testOnMissingFile()
    {
        const QString path = newDatabasePath();
        ParseDialog dialog(area);
        ModalAnswerer answerer;
        QVERIFY(DatabaseRun::run(dialog,
                                 sqlite(path, {{"Nodes", nodePattern}},
                                        [&answerer, path](ParseDialog &d) {
                                            // Queued before the click, because the click opens a
                                            // modal box and returns only after that box is closed.
                                            answerer.press(QMessageBox::Ok);
                                            d.findChild<QPushButton *>("pbTest")->click();
                                            // Checked right after the test button and before the
                                            // run, which does create the file. A failure returns
                                            // from this function only, but it still marks the test
                                            // as failed.
                                            QVERIFY(!QFileInfo::exists(path));
                                        }),
                                 {}, answerer));
        QCOMPARE(answerer.boxes().at(1).text,
                 QString("Specified database path does not exist:\n'%1'\n\nA new database will be created on dialog "
                         "execution.")
                     .arg(path));
        // Entry 0 and the box of the test button. The run itself adds none, as there was no file
        // to ask about.
        QCOMPARE(answerer.boxes().size(), 2);
        SqliteFile file(path);
        QCOMPARE(file.rows("SELECT ID FROM Nodes"), QStringList({"1", "2"}));
    }

    // The settings keep eight fields per record, never a password, not even in an ODBC string; the
    // typed password stays with the record while the program runs.
    void storedRecords()
    {
        {
            DSettings settings;
            // The first record has just five of the eight fields and a stored password. The second
            // has a password in two places, inside the connection string and in its own field.
            settings.setValue("parse/connectionHistory",
                              QVariantList {QStringList {"mine", "SQLite", "old.db", "", "stored"},
                                            QStringList {"Access", "ODBC", "Driver={x};PWD=secret;Dbq=y.mdb;", "u",
                                                         "pw", "", "-1", "3"}});
        }
        const QString path = newDatabasePath();
        ParseDialog dialog(area);
        {
            ModalAnswerer answerer;
            QString storedPassword;
            QVERIFY(DatabaseRun::run(
                dialog,
                [&](ParseDialog &d) {
                    storedPassword = d.findChild<QLineEdit *>("lePwd")->text();
                    d.findChild<QLineEdit *>("leDbName")->setText(path);
                    d.findChild<QLineEdit *>("lePwd")->setText("typed");
                    DatabaseRun::setParsers(d, {{"Nodes", nodePattern}});
                },
                {}, answerer));
            // A password already in the settings is still loaded into the dialog; it is the
            // writing back that drops it.
            QCOMPARE(storedPassword, QString("stored"));
            const QVariantList records = DSettings().value("parse/connectionHistory").toList();
            QCOMPARE(records.size(), 2);
            // The record is changed in place, with the new path, and filled up to eight fields:
            // empty password and host, port -1 and a last field of 1.
            QCOMPARE(records.at(0).toStringList(), QStringList({"mine", "SQLite", path, "", "", "", "-1", "1"}));
            // This record was not used in the run and is cleaned all the same: "PWD=secret;" is
            // cut out of the string, the password field is emptied, and the rest stays.
            QCOMPARE(records.at(1).toStringList(),
                     QStringList({"Access", "ODBC", "Driver={x};Dbq=y.mdb;", "u", "", "", "-1", "3"}));
            const DSettings settings;
            // Searches the whole settings and not just the history, in case a password is written
            // under some other key.
            for (const QString &key : settings.allKeys()) {
                for (const QString &text : DatabaseRun::storedTexts(settings.value(key)))
                    QVERIFY2(!text.contains("typed") && !text.contains("secret") && !text.contains("stored"),
                             qPrintable(key));
            }
        }

        // Opens the same dialog a second time. The settings were just shown to hold no password,
        // so the typed one can only come from memory.
        ModalAnswerer again;
        again.answer("ParseDialog", [&dialog](QWidget *) {
            // Closed afterwards, also when a check below fails.
            QTimer::singleShot(0, &dialog, [&dialog]() { dialog.reject(); });
            QCOMPARE(dialog.findChild<QLineEdit *>("lePwd")->text(), QString("typed"));
        });
        dialog.exec();
        QVERIFY_ANSWERED(again);
    }

    void odbcPasswordRemoved_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("stored");
        // The entry is removed together with its semicolon, so the remaining string keeps its
        // form.
        QTest::newRow("PWD last") << "DSN=x;PWD=secret;"
                                  << "DSN=x;";
        // The key is matched in any case and with blanks around the equals sign.
        QTest::newRow("Password first, any case") << "password = s;DSN=x"
                                                  << "DSN=x";
        // A braced ODBC value may contain semicolons. Cutting at the first one would leave "b}" of
        // the password in the stored string.
        QTest::newRow("braced value with ;") << "DSN=x;Pwd={a;b};UID=u"
                                             << "DSN=x;UID=u";
        // "pwd" occurs here only inside a value, so the string must come through unchanged.
        QTest::newRow("no password") << "DSN=x;UID=pwdless"
                                     << "DSN=x;UID=pwdless";
    }

    void odbcPasswordRemoved()
    {
        QFETCH(QString, connection);
        QFETCH(QString, stored);
        // Index 2 is the database field of a record, which for ODBC holds the connection string.
        QCOMPARE(ParseDialog::storedRecord({"n", "ODBC", connection}).at(2), stored);
    }

    // A short record takes the fallbacks; a driver that is not installed leaves the driver choice.
    void choosingRecords()
    {
        // The test depends on MySQL not being offered; with the driver installed, the second
        // record would switch the driver choice.
        if (QSqlDatabase::isDriverAvailable("QMYSQL"))
            QSKIP("the MySQL driver is installed");
        {
            DSettings settings;
            // The full record has a host, a port and a last field that differ from the fallbacks,
            // so values left over from it would be noticed after the switch to the short one.
            settings.setValue("parse/connectionHistory",
                              QVariantList {QStringList {"full", "SQLite", "a.db", "u", "", "h", "5432", "3"},
                                            QStringList {"short", "MySQL", "b", "v", "w"}});
        }
        ParseDialog dialog(area);
        ModalAnswerer answerer;
        answerer.answer("ParseDialog", [&dialog](QWidget *) {
            // Closed afterwards, also when a check below fails.
            QTimer::singleShot(0, &dialog, [&dialog]() { dialog.reject(); });
            auto *connection = dialog.findChild<QComboBox *>("comboConnection");
            // The first record is the one shown on opening, before anything is chosen.
            QCOMPARE(dialog.findChild<QLineEdit *>("leHost")->text(), QString("h"));
            connection->setCurrentIndex(1);
            // MySQL is not in the list, so the choice stays at SQLite while the other fields of
            // the record are still taken over.
            QCOMPARE(dialog.findChild<QComboBox *>("comboDbDrivers")->currentText(), QString("SQLite"));
            QCOMPARE(dialog.findChild<QLineEdit *>("leDbName")->text(), QString("b"));
            QCOMPARE(dialog.findChild<QLineEdit *>("leUser")->text(), QString("v"));
            QCOMPARE(dialog.findChild<QLineEdit *>("lePwd")->text(), QString("w"));
            // From here on the fields are missing in the short record: the host goes from "h" to
            // empty, the port from 5432 to -1, which is displayed as "Default", and the escape
            // choice from the full record's value to index 1.
            QCOMPARE(dialog.findChild<QLineEdit *>("leHost")->text(), QString());
            QCOMPARE(dialog.findChild<QSpinBox *>("sbPort")->value(), -1);
            QCOMPARE(dialog.findChild<QSpinBox *>("sbPort")->text(), QString("Default"));
            QCOMPARE(dialog.findChild<QComboBox *>("comboDbEscape")->currentIndex(), 1);
        });
        dialog.exec();
        QVERIFY_ANSWERED(answerer);
    }

    // The installed drivers of the four, in their order; SQLite disables the server fields.
    void driversAndFields()
    {
        QStringList expected;
        const QStringList installed = QSqlDatabase::drivers();
        // The order of this list is the order expected in the dialog; Qt's own list of drivers may
        // be sorted differently.
        const QList<QPair<QString, QString>> four {
            {"QSQLITE", "SQLite"}, {"QODBC", "ODBC"}, {"QMYSQL", "MySQL"}, {"QPSQL", "PostgreSQL"}};
        for (const auto &driver : four) {
            if (installed.contains(driver.first))
                expected << driver.second;
        }
        ParseDialog dialog(area);
        ModalAnswerer answerer;
        answerer.answer("ParseDialog", [&dialog, expected](QWidget *) {
            // Closed afterwards, also when a check below fails.
            QTimer::singleShot(0, &dialog, [&dialog]() { dialog.reject(); });
            auto *drivers = dialog.findChild<QComboBox *>("comboDbDrivers");
            QStringList offered;
            for (int i = 0; i < drivers->count(); ++i)
                offered << drivers->itemText(i);
            QCOMPARE(offered, expected);
            QCOMPARE(dialog.findChild<QComboBox *>("comboConnection")->currentText(), QString("Default"));
            QCOMPARE(dialog.findChild<QLineEdit *>("leDbName")->text(), QString("mydatabase.db"));
            // A widget on a hidden tab page does not count as visible, so the page is brought to
            // the front before the visibility of the browse button is checked.
            dialog.findChild<QTabWidget *>("tabWidget")->setCurrentWidget(dialog.findChild<QWidget *>("tabDatabase"));
            QCOMPARE(dialog.findChild<QLabel *>("labelDbName")->text(), QString("&Path:"));
            QVERIFY(!dialog.findChild<QLineEdit *>("lePwd")->isEnabled());
            QVERIFY(dialog.findChild<QToolButton *>("pbBrowseDb")->isVisible());
            auto *indexes = dialog.findChild<QCheckBox *>("cbCreateIndexes");
            // A unique key is one of the indexes, so its option is disabled when indexes are off.
            indexes->setChecked(false);
            QVERIFY(!dialog.findChild<QCheckBox *>("cbUniqueIndex")->isEnabled());
            // Gives -1 when the PostgreSQL driver is not installed; the checks for a server
            // database are then left out.
            const int server = drivers->findText("PostgreSQL");
            if (server >= 0) {
                drivers->setCurrentIndex(server);
                QCOMPARE(dialog.findChild<QLabel *>("labelDbName")->text(), QString("&Name:"));
                QVERIFY(dialog.findChild<QLineEdit *>("lePwd")->isEnabled());
                QVERIFY(!dialog.findChild<QToolButton *>("pbBrowseDb")->isVisible());
            }
        });
        dialog.exec();
        QVERIFY_ANSWERED(answerer);
    }

    void returnMovesFocus_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("connection") << "comboConnection";
        QTest::newRow("port") << "sbPort";
        QTest::newRow("database name") << "leDbName";
    }

    // Return in a connection field moves to the next control instead of pressing Cancel.
    void returnMovesFocus()
    {
        QFETCH(QString, field);
        // Made without an area and shown with show() instead of exec(), so the test keeps control
        // and can send the key itself.
        ParseDialog dialog(nullptr);
        dialog.findChild<QTabWidget *>("tabWidget")->setCurrentWidget(dialog.findChild<QWidget *>("tabDatabase"));
        dialog.show();
        dialog.activateWindow();
        // Keyboard focus is dependable only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto *widget = dialog.findChild<QWidget *>(field);
        // The port is disabled while SQLite is chosen, and a disabled widget cannot take the
        // focus.
        widget->setEnabled(true);
        widget->setFocus();
        QWidget *focused = dialog.focusWidget();
        // The focus may be in a child, such as the editor inside a combo box, so both cases are
        // accepted, and the key goes to the widget that really has it.
        QVERIFY(focused == widget || focused->parentWidget() == widget);
        QTest::keyClick(focused, Qt::Key_Return);
        // If Return pressed Cancel, the dialog would be closed by now.
        QVERIFY(dialog.isVisible());
        QVERIFY(!widget->hasFocus());
        QVERIFY(dialog.focusWidget() != focused);
    }

    void stageOneRefusals_data()
    {
        QTest::addColumn<Parsers>("parsers");
        QTest::addColumn<QString>("message");
        const QString rule = "Name in row 2 cannot be a database table name: use letters, digits, blanks, '_' and '-' "
                             "only";
        // In these three cases the bad name is in row 2 after a good row, so the row number in the
        // message is tested as well.
        QTest::newRow("dot") << Parsers {{"ok", nodePattern}, {"a.b", nodePattern}} << rule;
        QTest::newRow("brackets") << Parsers {{"ok", nodePattern}, {"x[y]", nodePattern}} << rule;
        QTest::newRow("quote") << Parsers {{"ok", nodePattern}, {"it's", nodePattern}} << rule;
        // Rows 1 and 3 name the same table with different columns, and an unrelated row lies
        // between them. The message must therefore name the two rows in conflict, and lists the
        // column names without their type suffixes.
        QTest::newRow("other columns")
            << Parsers {{"Nodes", nodePattern}, {"x", nodePattern}, {"Nodes", elementPattern}}
            << "Row 3 gives the columns (ElementID, pid, Grid, X), but table 'Nodes' has the columns (ID, X) of row 1.";
    }

    // Refused before any connection: no file, no connection.
    void stageOneRefusals()
    {
        QFETCH(Parsers, parsers);
        QFETCH(QString, message);
        const QString path = newDatabasePath();
        ParseDialog dialog(area);
        ModalAnswerer answerer;
        // One answer is enough: the refusal is the first box after entry 0.
        QVERIFY(DatabaseRun::run(dialog, sqlite(path, parsers), {QMessageBox::Ok}, answerer, true));
        QCOMPARE(answerer.boxes().at(1).text, message);
        // A name is checked before the database is opened, because opening a missing SQLite file
        // for writing would create it.
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("cvParser")));
    }
};

// Makes the application object that widgets need, then runs each private slot as a test, pairing a
// slot with the one of the same name ending in _data. The include after it is needed because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestParseDatabase)
#include "tst_parsedatabase.moc"
