/*
 * Qt Test cases for TableWidget's CSV import, CSV export and menu of recent imports, driven by
 * direct calls and by toolbar and menu actions. A case builds a TableWidgetFixture, queues answers
 * in a ModalAnswerer before the step that opens a modal box, then compares rows, box texts, file
 * bytes or stored settings. The cases share one temporary folder, while the settings file is
 * deleted before each of them. The disk-full case starts this same executable again as a child
 * process, since the limit it needs holds for a whole process.
 */
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/settings/dsettings.h"
#include "parse/tablewidget.h"
#include "tablewidgetfixture.h"
#include "tests/support/modalanswerer.h"

#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Three headers mean three columns, and the expected rows below are padded or cut to that width
// unless the import may add columns.
const QStringList parseHeaders = {"Description:", "Name:", "Pattern:"};

// Built at each call and not kept as a constant: namespace constants are initialised before
// QTEST_MAIN creates the application object.
QString title(const char *suffix)
{
    return QCoreApplication::applicationName() + " - " + suffix;
}

// Carries the export path from the parent process to the child. Where it is unset, the child's
// test slot skips itself.
const char *const diskFullChildVariable = "CORVALE_EXPORT_DISK_FULL_TARGET";

} // namespace

// Qt Test finds the private slots by name: init() runs before each test and again before each data
// row, and a slot ending in _data fills the table for the slot without that ending.
class TestTableWidgetCsv : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void import_data();
    void import();
    void importKeepsColumnsInView();
    void importIntoFilledTable_data();
    void importIntoFilledTable();
    void exportThenImport();
    void exportToMissingFolder();
    void exportOverAnOutsideChange_data();
    void exportOverAnOutsideChange();
    void exportDiskFullKeepsOldFile();
    void exportDiskFullChild();
    void recentImports_data();
    void recentImports();
    void recentImportMenuMovesPathToTop();
    void failedRecentImportKeepsList();
    void missingHistoryCount_data();
    void missingHistoryCount();
    void clearRecentImports_data();
    void clearRecentImports();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    static QByteArray readFile(const QString &path);
    QStringList storedHistory() const;

    // Lives as long as the test object and is removed with its contents. Files written by one case
    // are still there for the next, so a case that lists a directory needs a subfolder of its own.
    QTemporaryDir folder;
};

void TestTableWidgetCsv::init()
{
    // Without this, a history count stored by an earlier case would still be there for the cases
    // that need the key to be missing. The result is ignored because there may be no file yet.
    QFile::remove(DSettings::settingsFilePath());
}

// Replaces the contents of an existing file of that name and closes it on return, so the bytes are
// on hand for the code under test. An empty path reports a failed open or a short write.
QString TestTableWidgetCsv::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// The marker text keeps a file that cannot be opened apart from an empty one, so a comparison
// fails with a telling value.
QByteArray TestTableWidgetCsv::readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Reads the stored list through a fresh DSettings rather than from the menu, so it checks what was
// saved. A missing key gives an empty list.
QStringList TestTableWidgetCsv::storedHistory() const
{
    return DSettings().value("parse/recentImportList").toStringList();
}

void TestTableWidgetCsv::import_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("addColumns");
    // With -1 a record is dropped only if all its fields are empty, so ",b,c" stays and ",," goes.
    // With 0 or more, a record is dropped when its field in that column is empty.
    QTest::addColumn<int>("keyColumn");
    QTest::addColumn<TableRows>("rows");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("message"); // of the critical box, empty when none

    QTest::newRow("quotes, commas, line feed")
        << QByteArray("\"a,1\",\"say \"\"hi\"\"\",\"two\nlines\"\n") << false << -1
        << TableRows {{"a,1", "say \"hi\"", "two\nlines"}} << parseHeaders << true << QString();
    QTest::newRow("short record padded") << QByteArray("x\n") << false << -1 << TableRows {{"x", "", ""}}
                                         << parseHeaders << true << QString();
    // The last record has no line feed and still counts. The fourth fields, d and h, are lost
    // because this row does not allow new columns.
    QTest::newRow("long record cut") << QByteArray("a,b,c,d\ne,f,g,h") << false << -1
                                     << TableRows {{"a", "b", "c"}, {"e", "f", "g"}} << parseHeaders << true
                                     << QString();
    // The fourth field d adds one column, whose header is numbered after the last one: "Pattern:"
    // gives "Pattern 2:". The later record "e,f" is then padded to four fields, not three.
    QTest::newRow("long record adds a column")
        << QByteArray("a,b,c,d\ne,f\n") << true << -1 << TableRows {{"a", "b", "c", "d"}, {"e", "f", "", ""}}
        << (parseHeaders + QStringList {"Pattern 2:"}) << true << QString();
    QTest::newRow("empty first field, no key column")
        << QByteArray(",b,c\n") << false << -1 << TableRows {{"", "b", "c"}} << parseHeaders << true << QString();
    QTest::newRow("empty first field, key column 0")
        << QByteArray(",b,c\nd,e\n") << false << 0 << TableRows {{"d", "e", ""}} << parseHeaders << true << QString();
    // "a,,c" goes because field 1 is empty, and "d" goes because it has no field 1 at all. Only
    // "e,f" is left, padded to three.
    QTest::newRow("empty key field, key column 1") << QByteArray("a,,c\nd\ne,f\n") << false << 1
                                                   << TableRows {{"e", "f", ""}} << parseHeaders << true << QString();
    QTest::newRow("empty lines and empty fields, no key column")
        << QByteArray("a,b,c\n\n,,\nd,e,f\n") << false << -1 << TableRows {{"a", "b", "c"}, {"d", "e", "f"}}
        << parseHeaders << true << QString();
    QTest::newRow("empty line, key column 0")
        << QByteArray("a,b,c\n\nd,e,f\n") << false << 0 << TableRows {{"a", "b", "c"}, {"d", "e", "f"}} << parseHeaders
        << true << QString();
    // A CR LF inside quotes also becomes a single line feed, so the second record's first field is
    // d, line feed, e.
    QTest::newRow("CR LF") << QByteArray("a,b,c\r\n\"d\r\ne\",f\r\n") << false << -1
                           << TableRows {{"a", "b", "c"}, {"d\ne", "f", ""}} << parseHeaders << true << QString();
    // The three bytes of the mark must not end up in the first field, and the two-byte sequences
    // must be decoded as UTF-8.
    QTest::newRow("UTF-8 with byte-order mark")
        << QByteArray("\xef\xbb\xbf\xc3\xa9t\xc3\xa9,b,c\n") << false << -1
        << TableRows {{QString::fromUtf8("\xc3\xa9t\xc3\xa9"), "b", "c"}} << parseHeaders << true << QString();
    // A failed import is not rolled back: the two records before the open quote stay in the table,
    // and the unfinished third adds no row.
    QTest::newRow("unclosed quote after two records")
        << QByteArray("a,b,c\nd,e,f\n\"g,h\n") << false << -1 << TableRows {{"a", "b", "c"}, {"d", "e", "f"}}
        << parseHeaders << false << "Error reading CSV file:\nEnd-of-file found while inside quotes.";
    // The null byte array, unlike an empty one, tells import() to write no file and pass a path
    // that does not exist.
    QTest::newRow("missing file") << QByteArray() << false << -1 << TableRows() << parseHeaders << false
                                  << "Error opening CSV file:\n";
}

void TestTableWidgetCsv::import()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, addColumns);
    QFETCH(int, keyColumn);
    QFETCH(TableRows, rows);
    QFETCH(QStringList, headers);
    QFETCH(bool, result);
    QFETCH(QString, message);
    const QString path = bytes.isNull() ? folder.filePath("missing.csv") : writeFile("import.csv", bytes);
    QVERIFY(!path.isEmpty());
    TableWidgetFixture table(parseHeaders, {},
                             addColumns ? TableWidget::ToolBarModes(121) : TableWidget::ToolBarModes(63));
    table.widget.setImportKeyColumn(keyColumn);
    // Created after the fixture is filled and the key column set, so it counts only the signals
    // sent by the import.
    QSignalSpy changed(&table.widget, &TableWidget::tableChanged);

    ModalAnswerer answerer;
    // The answer has to be queued first, because the modal box holds up importCsv() until it is
    // closed. Rows without a message queue nothing and so expect no box.
    if (!message.isEmpty())
        answerer.press(QMessageBox::Ok);

    QCOMPARE(table.widget.importCsv(path), result);

    QVERIFY_ANSWERED(answerer);
    if (!message.isEmpty()) {
        const ModalAnswerer::Box &box = answerer.boxes().at(0);
        QCOMPARE(box.title, title("Import CSV file"));
        // Only the start is compared, as the text for a file that cannot be opened goes on after
        // the line break with a reason this test does not fix.
        QVERIFY2(box.text.startsWith(message), qPrintable(box.text));
        QCOMPARE(box.standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    QCOMPARE(table.rows(), rows);
    QCOMPARE(table.headers(), headers);
    // One signal for each row added: two for the unclosed quote, although that import fails, and
    // none for the missing file.
    QCOMPARE(changed.count(), rows.size());
    if (result)
        QCOMPARE(table.widget.currentRow(), rows.size() - 1);
    // Export depends on the table having rows and not on the import's result, so it is enabled
    // after the unclosed quote too.
    QCOMPARE(table.action("actionExport")->isEnabled(), !rows.isEmpty());
}

// A long description in the first column does not push the name and the pattern out of view.
void TestTableWidgetCsv::importKeepsColumnsInView()
{
    // 300 characters are far wider than the 480 pixels given to the widget, so a first column
    // sized to its contents would fill the whole view.
    const QByteArray description(300, 'd');
    const QString path = writeFile("wide.csv", description + ",Nodes,^GRID\\s+(\\d+)\n");
    TableWidgetFixture table(parseHeaders, {}, TableWidget::ToolBarModes(121));
    table.widget.resize(480, 300);
    table.widget.show();
    // Column positions and the viewport width are settled only once the window is shown and laid
    // out.
    QVERIFY(QTest::qWaitForWindowExposed(&table.widget));
    QVERIFY(table.widget.importCsv(path));
    const QTableView *view = table.widget.tableView();
    // The third column has to begin inside the viewport. The second must in addition be at least
    // as wide as its header asks and end inside.
    QVERIFY(view->columnViewportPosition(2) < view->viewport()->width());
    QVERIFY(view->columnWidth(1) >= view->horizontalHeader()->sectionSizeHint(1));
    QVERIFY(view->columnViewportPosition(1) + view->columnWidth(1) <= view->viewport()->width());
}

void TestTableWidgetCsv::importIntoFilledTable_data()
{
    // The button is kept as an int, a type QFETCH handles without registration, and cast back
    // where it is pressed.
    QTest::addColumn<int>("answer");
    QTest::addColumn<TableRows>("rows");
    QTest::newRow("Yes clears") << int(QMessageBox::Yes) << TableRows {{"new", "", ""}};
    QTest::newRow("No appends") << int(QMessageBox::No) << TableRows {{"old", "o", "p"}, {"new", "", ""}};
}

void TestTableWidgetCsv::importIntoFilledTable()
{
    QFETCH(int, answer);
    QFETCH(TableRows, rows);
    const QString path = writeFile("new.csv", "new\n");
    // The row already in the table is what brings up the question. With No it stays in front and
    // the imported row follows it.
    TableWidgetFixture table(parseHeaders, {{"old", "o", "p"}});
    ModalAnswerer answerer;
    answerer.press(QMessageBox::StandardButton(answer));

    QVERIFY(table.widget.importCsv(path));

    QVERIFY_ANSWERED(answerer);
    const ModalAnswerer::Box &box = answerer.boxes().at(0);
    QCOMPARE(box.title, title("Import CSV file"));
    QCOMPARE(box.text,
             QString("Table currently contains items.\n Do you want to clear the table before importing? "
                     "(click 'No' to append)."));
    QCOMPARE(box.standardButtons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(table.rows(), rows);
}

void TestTableWidgetCsv::exportThenImport()
{
    const TableRows rows = {{"say \"hi\"", "", "a,b"}, {"", "two\nlines", "\"\""}, {"x", "y", "z"}};
    TableWidgetFixture table(parseHeaders, rows);
    // Takes the place of the "z" cell. It must be exported as an empty quoted field and come back
    // as an empty string.
    table.model.setItem(2, 2, nullptr); // a cell without an item
    const QString path = folder.filePath("export.csv");
    ModalAnswerer answerer;
    answerer.acceptFile(path);

    table.action("actionExport")->trigger();

    QVERIFY_ANSWERED(answerer);
    QCOMPARE(answerer.boxes().at(0).title, title("Export CSV file"));
    QCOMPARE(answerer.boxes().at(0).nameFilters, (QStringList {"CSV files (*.csv)", "All files (*)"}));
    // Each field is quoted, even an empty one, and inner quotes are doubled. The cell holding two
    // quotes thus becomes six: four for the doubled pair and two around them.
    QCOMPARE(readFile(path),
             QByteArray("\"say \"\"hi\"\"\",\"\",\"a,b\"\n"
                        "\"\",\"two\nlines\",\"\"\"\"\"\"\n"
                        "\"x\",\"y\",\"\"\n"));

    // Emptied first, or the import would ask whether to clear the table, a question with no queued
    // answer.
    table.model.setRowCount(0);
    QVERIFY(table.widget.importCsv(path));
    QCOMPARE(table.rows(), (TableRows {rows.at(0), rows.at(1), {"x", "y", ""}}));
}

void TestTableWidgetCsv::exportToMissingFolder()
{
    TableWidgetFixture table(parseHeaders, {{"a", "b", "c"}});
    const QString path = folder.filePath("missing/export.csv");
    ModalAnswerer answerer;
    answerer.answer("QFileDialog", [path](QWidget *dialog) {
        // Types the path straight into the line edit of Qt's own, non-native dialog, which is
        // found by its object name.
        static_cast<QFileDialog *>(dialog)->findChild<QLineEdit *>("fileNameEdit")->setText(path);
        // accept() is protected in QFileDialog but public in QDialog, and being virtual it still
        // runs the file dialog's version.
        static_cast<QDialog *>(dialog)->accept();
    });
    answerer.press(QMessageBox::Ok);

    table.action("actionExport")->trigger();

    QVERIFY_ANSWERED(answerer);
    QCOMPARE(answerer.boxes().size(), 2);
    QCOMPARE(answerer.boxes().at(1).title, title("Export CSV file"));
    QVERIFY2(answerer.boxes().at(1).text.startsWith("Error saving CSV file:\n"),
             qPrintable(answerer.boxes().at(1).text));
    // A failed export must not leave the missing folder behind.
    QVERIFY(!QFileInfo::exists(folder.filePath("missing")));
}

// A file whose object knows of an outside change is not exported over unasked, as a save asks.
void TestTableWidgetCsv::exportOverAnOutsideChange_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("yes") << int(QMessageBox::Yes) << QByteArray("\"a\",\"b\",\"c\"\n");
    QTest::newRow("no") << int(QMessageBox::No) << QByteArray("outside");
}

void TestTableWidgetCsv::exportOverAnOutsideChange()
{
    QFETCH(int, answer);
    QFETCH(QByteArray, bytes);
    // The data tag in the name gives each row its own file, so the second does not start from the
    // state left by the first.
    const QString path = writeFile(QString("changed-%1.csv").arg(QTest::currentDataTag()), "first");
    const QSharedPointer<DFile> file = DFileFactory::getFile(path, false);
    // Reads the first contents through the file object before the bytes on disk are replaced
    // behind its back.
    QCOMPARE(file->text(false), QString("first"));
    writeFile(QString("changed-%1.csv").arg(QTest::currentDataTag()), "outside");
    // Reports the change by a direct call, so the test need not wait for a file system
    // notification.
    file->externalFileChanged();
    QVERIFY(file->isExternallyChanged);

    TableWidgetFixture table(parseHeaders, {{"a", "b", "c"}});
    ModalAnswerer answerer;
    answerer.acceptFile(path);
    answerer.press(QMessageBox::Yes); // the file dialog's "replace it?"
    // Third answer in the queue, after the file dialog and its own replace question. With No the
    // bytes written from outside must remain.
    answerer.press(QMessageBox::StandardButton(answer));
    table.action("actionExport")->trigger();

    QVERIFY_ANSWERED(answerer);
    QCOMPARE(answerer.boxes().size(), 3);
    QCOMPARE(answerer.boxes().at(2).text,
             "This file has been changed externally.\n" + QDir::toNativeSeparators(path)
                 + "\n\nSaving will overwrite those changes. Save anyway?");
    QCOMPARE(readFile(path), bytes);
}

void TestTableWidgetCsv::exportDiskFullKeepsOldFile()
{
    const QByteArray old("\"old\",\"contents\"\n");
    // A separate folder lets the final directory listing show exactly what the export left there.
    QVERIFY(QDir(folder.path()).mkpath("full"));
    const QString path = writeFile("full/full.csv", old);
    QProcess child;
    // Starts from the inherited environment, so the child keeps settings such as the Qt platform
    // plugin, and only adds the target path.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(diskFullChildVariable, path);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // A slot name as argument makes Qt Test run just that slot.
    child.start(QCoreApplication::applicationFilePath(), {"exportDiskFullChild"});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    // A skipped test also exits with 0, so only the PASS line proves that the child really ran the
    // export.
    QVERIFY2(output.contains("PASS   : TestTableWidgetCsv::exportDiskFullChild()"), output.constData());

    QCOMPARE(readFile(path), old);
    // Hidden files are listed too, so a leftover temporary file would be noticed.
    QCOMPARE(QDir(folder.filePath("full")).entryList(QDir::Files | QDir::Hidden), QStringList {"full.csv"});
}

// The child half of exportDiskFullKeepsOldFile: exports a table larger than the file size limit
// over the target named by the environment.
void TestTableWidgetCsv::exportDiskFullChild()
{
    const QString path = qEnvironmentVariable(diskFullChildVariable);
    if (path.isEmpty())
        QSKIP("runs only in the child process of exportDiskFullKeepsOldFile");
    // The limit is 16384 bytes. A row takes three cells of 102 bytes with quotes, two commas and a
    // line feed, 309 bytes, so 500 rows need 154500 bytes and the write must fail.
    const rlim_t limit = 16 * 1024;
    const rlimit fileSize = {limit, limit};
    // The hard limit is lowered as well, and an unprivileged process cannot raise it again. In the
    // parent it would stay in force for the later cases.
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &fileSize), 0);
    // By default this signal ends the process. Once ignored, the write past the limit returns an
    // error that the export can report.
    signal(SIGXFSZ, SIG_IGN);

    TableWidgetFixture table(parseHeaders, {});
    const QString cell(100, QLatin1Char('x'));
    for (int row = 0; row < 500; ++row)
        table.model.appendRow({new QStandardItem(cell), new QStandardItem(cell), new QStandardItem(cell)});
    ModalAnswerer answerer;
    // Replacing the existing file without the dialog's own question.
    answerer.answer("QFileDialog", [path](QWidget *dialog) {
        static_cast<QFileDialog *>(dialog)->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->findChild<QLineEdit *>("fileNameEdit")->setText(path);
        static_cast<QDialog *>(dialog)->accept();
    });
    answerer.press(QMessageBox::Ok);

    table.action("actionExport")->trigger();

    QVERIFY2(answerer.finish(20000), qPrintable(answerer.failure()));
    // Two boxes, the file dialog and the error, because the replace question is switched off
    // above.
    QCOMPARE(answerer.boxes().size(), 2);
    QCOMPARE(answerer.boxes().at(1).title, title("Export CSV file"));
    QCOMPARE(answerer.boxes().at(1).text, QString("Error writing CSV file to disk - disk full?"));
}

void TestTableWidgetCsv::recentImports_data()
{
    QTest::addColumn<int>("historyCount"); // -1: the key is missing
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("imports");
    QTest::addColumn<QStringList>("stored");
    // Imports through the file dialog do not remove an earlier entry for the same path, so "a" is
    // listed twice. The newest comes first.
    QTest::newRow("same file twice") << 5 << "parse/recentImportList" << QStringList {"a", "b", "a"}
                                     << QStringList {"a", "b", "a"};
    // Five imports with a count of 3 keep the last three, newest first: e, d, c.
    QTest::newRow("bound by the history count")
        << 3 << "parse/recentImportList" << QStringList {"a", "b", "c", "d", "e"} << QStringList {"e", "d", "c"};
    QTest::newRow("empty history key") << 5 << "" << QStringList {"a"} << QStringList();
    // Without a stored count the list is cut at 20, so the 21st import pushes out the oldest
    // entry.
    QTest::newRow("missing count: bound 20")
        << -1 << "parse/recentImportList" << QStringList(QVector<QString>(21, "a").toList())
        << QStringList(QVector<QString>(20, "a").toList());
}

void TestTableWidgetCsv::recentImports()
{
    QFETCH(int, historyCount);
    QFETCH(QString, key);
    QFETCH(QStringList, imports);
    QFETCH(QStringList, stored);
    // For -1 nothing is written, and the key stays missing because init() removed the settings
    // file.
    if (historyCount >= 0)
        DSettings().setValue("search/historyCount", historyCount);
    TableWidgetFixture table(parseHeaders, {});
    table.widget.setImportHistorySetting(key);

    for (const QString &name : qAsConst(imports)) {
        table.model.setRowCount(0);
        ModalAnswerer answerer;
        // The file's only field is its own name, so the row shows which file was imported.
        answerer.acceptFile(writeFile(name + ".csv", name.toLatin1()));
        table.action("actionImport")->trigger();
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().at(0).title, title("Import CSV file"));
        QCOMPARE(table.rows(), (TableRows {{name, "", ""}}));
    }

    QStringList expected;
    for (const QString &name : qAsConst(stored))
        expected.append(folder.filePath(name + ".csv"));
    QCOMPARE(storedHistory(), expected);
    const QList<QAction *> entries = table.importButton()->menu()->actions();
    // The menu has one action per history place, used or not, plus the separator and the clear
    // action. A count of 5 gives 7 actions, and a missing one gives 2.
    QCOMPARE(entries.size(), qMax(historyCount, 0) + 2);
    if (!key.isEmpty() && historyCount > 0)
        QCOMPARE(entries.at(0)->text(), "1: " + stored.first() + ".csv");
}

void TestTableWidgetCsv::recentImportMenuMovesPathToTop()
{
    DSettings().setValue("search/historyCount", 4);
    const QString first = writeFile("first.csv", "a\n");
    const QString second = writeFile("second.csv", "b\n");
    // The repeated path shows that choosing a menu entry removes all its copies from the list,
    // unlike an import through the file dialog.
    DSettings().setValue("parse/recentImportList", QStringList {first, second, first});
    TableWidgetFixture table(parseHeaders, {});
    table.widget.setImportHistorySetting("parse/recentImportList");
    const QList<QAction *> entries = table.importButton()->menu()->actions();
    QCOMPARE(entries.size(), 4 + 2);
    QCOMPARE(entries.at(1)->text(), QString("2: second.csv"));
    // The entry's text has just the file name, so the tool tip is where the full path can be read.
    QCOMPARE(entries.at(1)->toolTip(), second);
    QVERIFY(entries.at(2)->isVisible());
    // Three paths for four places leave the last action in the menu but hidden.
    QVERIFY(!entries.at(3)->isVisible());

    entries.at(1)->trigger();
    QCOMPARE(storedHistory(), (QStringList {second, first, first}));
    QCOMPARE(table.rows(), (TableRows {{"b", "", ""}}));
    table.model.setRowCount(0);
    // The same action now stands for first.csv, as entries are relabelled in place. Both copies of
    // that path are taken out and one is put in front, which leaves two paths and hides the third
    // entry.
    entries.at(1)->trigger();
    QCOMPARE(storedHistory(), (QStringList {first, second}));
    QCOMPARE(entries.at(0)->text(), QString("1: first.csv"));
    QVERIFY(!entries.at(2)->isVisible());
}

void TestTableWidgetCsv::failedRecentImportKeepsList()
{
    DSettings().setValue("search/historyCount", 2);
    const QString gone = folder.filePath("gone.csv");
    // The missing file is second, so moving it to the top or dropping it would show as a changed
    // list.
    DSettings().setValue("parse/recentImportList", QStringList {"/elsewhere/first.csv", gone});
    TableWidgetFixture table(parseHeaders, {});
    table.widget.setImportHistorySetting("parse/recentImportList");
    ModalAnswerer answerer;
    answerer.press(QMessageBox::Ok);

    table.importButton()->menu()->actions().at(1)->trigger();

    QVERIFY_ANSWERED(answerer);
    QVERIFY(answerer.boxes().at(0).text.startsWith("Error opening CSV file:\n"));
    QCOMPARE(storedHistory(), (QStringList {"/elsewhere/first.csv", gone}));
}

void TestTableWidgetCsv::missingHistoryCount_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("empty list") << QStringList();
    QTest::newRow("one entry") << QStringList {"/tmp/one.csv"};
}

void TestTableWidgetCsv::missingHistoryCount()
{
    QFETCH(QStringList, stored);
    DSettings().setValue("parse/recentImportList", stored);
    TableWidgetFixture table(parseHeaders, {});
    table.widget.setImportHistorySetting("parse/recentImportList");
    table.widget.updateRecentImports();

    const QList<QAction *> entries = table.importButton()->menu()->actions();
    // Without a history count the menu has no places for paths, even when one is stored, but the
    // clear action still follows whether the stored list is empty.
    QCOMPARE(entries.size(), 2);
    QVERIFY(entries.at(0)->isSeparator());
    QCOMPARE(entries.at(1), table.action("actionClearImportHistory"));
    QCOMPARE(entries.at(1)->isEnabled(), !stored.isEmpty());
}

void TestTableWidgetCsv::clearRecentImports_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("OK") << int(QMessageBox::Ok) << QStringList();
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << QStringList {"/one.csv"};
}

void TestTableWidgetCsv::clearRecentImports()
{
    QFETCH(int, answer);
    QFETCH(QStringList, stored);
    // A count above zero gives the menu a first place, which shows "[Empty]" and is disabled once
    // the list is cleared.
    DSettings().setValue("search/historyCount", 3);
    DSettings().setValue("parse/recentImportList", QStringList {"/one.csv"});
    TableWidgetFixture table(parseHeaders, {});
    table.widget.setImportHistorySetting("parse/recentImportList");
    ModalAnswerer answerer;
    answerer.press(QMessageBox::StandardButton(answer));

    table.action("actionClearImportHistory")->trigger();

    QVERIFY_ANSWERED(answerer);
    QCOMPARE(answerer.boxes().at(0).title, title("Import History"));
    QCOMPARE(answerer.boxes().at(0).text, QString("OK to clear the recent import list?"));
    QCOMPARE(answerer.boxes().at(0).standardButtons, QMessageBox::Ok | QMessageBox::Cancel);
    // Cancel must leave the stored path, the first entry and the clear action as they were.
    QCOMPARE(storedHistory(), stored);
    const QAction *first = table.importButton()->menu()->actions().at(0);
    QCOMPARE(first->text(), stored.isEmpty() ? QString("[Empty]") : QString("1: one.csv"));
    QCOMPARE(first->isEnabled(), !stored.isEmpty());
    QCOMPARE(table.action("actionClearImportHistory")->isEnabled(), !stored.isEmpty());
}

QTEST_MAIN(TestTableWidgetCsv)
#include "tst_tablewidgetcsv.moc"
