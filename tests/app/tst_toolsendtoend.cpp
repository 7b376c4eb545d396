/*
 * Drives the application's Tools commands through the real main window and checks the report text,
 * the help topic and the files left on disk. A table of named scenarios supplies the test rows;
 * for each row a new window and folder are set up, the example model is opened, and one scenario
 * method is called. That method describes its tool as a record of data and callbacks and hands it
 * to one shared routine, which triggers the action, fills the dialog, checks the report and
 * finally calls the file check. Scenarios that must leave the folder's file list unchanged pass
 * through a wrapper that supplies this check. The window and folder live in a shared fixture, so
 * the helpers work only between a row's setup and its cleanup.
 */
#include "app/help.h"
#include "app/helpbrowser.h"
#include "core/file/dfile.h"
#include "core/text/ddocument.h"
#include "editor/output.h"
#include "modeltree/modeltree.h"
#include "parse/tablewidget.h"
#include "search/batchsearch.h"
#include "tests/app/mainwindowfixture.h"
#include "tests/app/tooldialogfill.h"
#include "tests/support/modalanswerer.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <functional>

namespace {

// A file that cannot be opened yields a text naming its path instead of an empty string. A failed
// comparison then shows which file was absent, and a polling comparison can keep calling this
// until the file appears.
QString readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing %1>").arg(path);
    return QString::fromUtf8(file.readAll());
}

// Copies the examples folder into the scratch folder.
void copyExamples(const QString &target)
{
    // CORVALE_SOURCE_DIR has to be a string literal, as it is joined to "/examples" by literal
    // concatenation at compile time.
    const QDir source(QStringLiteral(CORVALE_SOURCE_DIR "/examples"));
    // Only files directly in the folder are taken, not subfolders. QFile::copy does not overwrite,
    // so a name already present in the target keeps its content.
    for (const QString &name : source.entryList(QDir::Files))
        QFile::copy(source.filePath(name), QDir(target).filePath(name));
}

} // namespace

// Every tool from its Tools command over a fresh scratch copy of the examples in a fresh main
// window, one row a run, as a user runs them: the dialog filled, its help asked for, Ok pressed
// and its questions answered; then its report and the files it wrote.
class TestToolsEndToEnd : public QObject, private ToolDialogFill
{
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> fixture;

    // One tool: the Tools action, its dialog with the help topic F1 shows, how the dialog is filled
    // before Ok (and how it is pressed), the answers to the tool's own questions, and the report.
    struct ToolRun
    {
        // The scenarios fill this struct by position, so the order of the fields is part of its
        // use: a new or moved field means changing each initializer list.
        QString action;
        QString dialogClass;
        QString helpTitle;
        // Has to press the dialog's button itself as its last step, since run() does nothing more
        // with the dialog after calling it.
        std::function<void(QDialog *)> fill;
        // One entry for each message box the tool is expected to raise, queued in this order;
        // empty when it should ask nothing.
        QList<QMessageBox::StandardButton> answers;
        bool searchResults; // the report goes to "Search Results"
        QString header; // the report's first line begins so
        // Compared as a whole line, unlike the header, which need only match the beginning.
        QString closingRow; // its last line
        // Called without a test for empty, and calling an empty std::function throws. A scenario
        // may leave it as {} only when it goes through runOnModel(), which sets it.
        std::function<void()> checkFiles;
    };

    using Scenario = void (TestToolsEndToEnd::*)();
    // Pairs a row name with a member function pointer, so that adding a scenario takes one method
    // and one line in the table.
    struct NamedScenario
    {
        const char *name;
        Scenario scenario;
    };
    static const QVector<NamedScenario> &scenarios()
    {
        // Built once, on the first call. everyTool_data() and everyTool() both index this list, so
        // position 3, for example, means "process, run" in both.
        static const QVector<NamedScenario> all {
            {"modify", &TestToolsEndToEnd::modify},
            {"consolidate", &TestToolsEndToEnd::consolidate},
            {"files from a template", &TestToolsEndToEnd::filesFromTemplate},
            {"process, run", &TestToolsEndToEnd::processRun},
            {"process, batch", &TestToolsEndToEnd::processBatch},
            {"parse to files", &TestToolsEndToEnd::parseToFiles},
            {"parse to a database", &TestToolsEndToEnd::parseToDatabase},
            {"check syntax", &TestToolsEndToEnd::checkSyntax},
            {"cross reference", &TestToolsEndToEnd::crossReference},
            {"debug run", &TestToolsEndToEnd::debugRun},
            {"batch search", &TestToolsEndToEnd::batchSearch},
        };
        return all;
    }

    // The closing row expected from some of the tools; others end with the shorter row below. Both
    // are compared exactly, so the length matters.
    const QString twenty = QString(20, QLatin1Char('~'));
    const QString eight = QString(8, QLatin1Char('~'));

    QString path(const QString &name) const { return fixture->folder.filePath(name); }

    // Makes the window holding the named file current, matching on the file name without its
    // folder. The final comparison catches a name that no window has. As with any QtTest macro, a
    // failure there returns from this helper only, not from its caller.
    void activate(const QString &name)
    {
        MdiArea *area = fixture->window->mdiArea;
        for (MdiSubWindow *window : area->subWindowList()) {
            if (window->file()->fileInfo.fileName() == name)
                area->setActiveSubWindow(window);
        }
        QCOMPARE(area->currentSubWindow()->file()->fileInfo.fileName(), name);
    }

    // Runs one tool from its menu action to its file check. The order matters: outputs are
    // cleared, answers are queued, the action is triggered, and only then are the help title, the
    // report and the files examined.
    void run(const ToolRun &tool)
    {
        MainWindow &window = *fixture->window;
        Output *output = tool.searchResults ? window.searchResults : window.toolOutput;
        // Both outputs are emptied whichever one the tool uses, so the text read below comes from
        // this run and the later check for an empty "Search Results" means something.
        window.toolOutput->clear();
        window.searchResults->clear();
        ModalAnswerer answerer;
        // Registered before the action is triggered, because the dialog is answered while
        // trigger() is still running. Capturing the tool by reference is fine, as it outlives this
        // call.
        answerer.answer(tool.dialogClass, [&tool](QWidget *widget) {
            auto *dialog = qobject_cast<QDialog *>(widget);
            // F1 has to come before the fill callback, which ends by pressing a button of the
            // dialog.
            QTest::keyClick(dialog, Qt::Key_F1);
            tool.fill(dialog);
        });
        for (QMessageBox::StandardButton answer : tool.answers)
            answerer.press(answer);
        fixture->action(tool.action)->trigger();
        QVERIFY_ANSWERED(answerer);

        // Polls instead of comparing once, so the help page may finish loading after the dialog
        // has gone.
        QTRY_COMPARE(window.help->findChild<HelpBrowser *>()->documentTitle(), tool.helpTitle);
        const QString report = output->toPlainText();
        // Blank lines are dropped, so neither a leading nor a trailing newline can become the
        // first or last line compared below.
        const QStringList lines = report.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The emptiness test comes first because first() must not be called on an empty list. If
        // it fails the function returns, so last() below is also protected.
        QVERIFY2(!lines.isEmpty() && lines.first().startsWith(tool.header), qPrintable(report));
        QVERIFY2(lines.last() == tool.closingRow, qPrintable(report));
        // The search is case-sensitive: a line with "ERROR" fails the run, while one with "error"
        // does not.
        for (const QString &line : lines)
            QVERIFY2(!line.contains(QLatin1String("ERROR")), qPrintable(report));
        // A tool that reports to the tool output must leave the other pane untouched.
        if (!tool.searchResults)
            QVERIFY(window.searchResults->toPlainText().isEmpty());
        tool.checkFiles();
    }

    // The examples in the scratch folder, the model opened in the model tree and its results beside it.
    void openExamples()
    {
        // The copy comes first so that the model and the files beside it are in the folder before
        // the window opens them.
        copyExamples(fixture->folder.path());
        MainWindow &window = fixture->show();
        {
            // The answerer lives in its own block, so it is gone before the window is used
            // further.
            ModalAnswerer answerer;
            answerer.acceptFile(path("plate.dat"));
            fixture->action("actionFileOpenModel")->trigger();
            QVERIFY_ANSWERED(answerer);
        }
        // Checks the pointer before the next line dereferences it.
        QVERIFY(window.modelTree->currentModelFile());
        QCOMPARE(window.modelTree->currentModelFile()->path(), path("plate.dat"));
        // Adding the results file must not change which model is current, hence the same path
        // comparison again afterwards.
        window.addFiles({path("plate.f06")});
        QCOMPARE(window.modelTree->currentModelFile()->path(), path("plate.dat"));
    }

    // The files of the scratch folder, sorted.
    QStringList files() const
    {
        // Gives full paths, subfolders included. Sorting makes two lists comparable, since
        // QDirIterator promises no order.
        QStringList list;
        for (QDirIterator it(fixture->folder.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            list << it.next();
        list.sort();
        return list;
    }

    // The checks and the search run on the active model and write no file.
    void runOnModel(ToolRun tool)
    {
        // Takes the tool by value because it replaces checkFiles in its own copy. The model's
        // window is made current first, and the model tree must agree with it.
        activate("plate.dat");
        QCOMPARE(fixture->window->modelTree->currentModelFile()->path(), path("plate.dat"));
        // Taken before the run and captured by value, so the check compares the folder before and
        // after. It compares paths only: a new or removed file shows up, changed content does not.
        const QStringList written = files();
        tool.checkFiles = [this, written]() { QCOMPARE(files(), written); };
        run(tool);
    }

    // Modify, in the model's files: the free-field loads become small field.
    void modify()
    {
        // Both texts are read before the tool changes anything. The check captures them by
        // reference, which works because run() calls it before this method returns.
        const QString loads = readFile(path("plate_loads.bdf"));
        const QString mesh = readFile(path("plate_mesh.bdf"));
        run({"actionToolsModifyFiles",
             "ModifyDialog",
             "Modify Files",
             [](QDialog *d) {
                 setChecked(d, "cbConvertCards", true);
                 child<QComboBox>(d, "comboConvertTo")->setCurrentIndex(0);
                 chooseScope(d, ScopeBox::ModelFiles);
                 setChecked(d, "cbInFiles", true);
                 clickOk(d);
             },
             {QMessageBox::Ok},
             false,
             "Actions: ",
             eight,
             [&]() {
                 const QString converted = readFile(path("plate_loads.bdf"));
                 // The leading newline ties the card to the start of a line. Fields are eight
                 // columns wide: FORCE starts at column 1, 100 at 9 and 5 at 17, and the next
                 // field is blank. A positive number leaves its sign column empty, so 500. starts
                 // at column 34 in the field from 33, while -1. starts at 57.
                 QVERIFY2(converted.contains("\nFORCE   100     5                500.    0.      0.     -1."),
                          qPrintable(converted));
                 // The comma form must be gone altogether, not merely joined by a converted copy.
                 QVERIFY(!converted.contains("FORCE,"));
                 QVERIFY(converted != loads);
                 // The mesh file is in the same scope, so this shows that the conversion leaves a
                 // file alone when it has nothing to change there.
                 QCOMPARE(readFile(path("plate_mesh.bdf")), mesh);
             }});
    }

    // Consolidate the model into one file, with the marker lines.
    void consolidate()
    {
        run({"actionToolsConsolidateFiles",
             "ConsolidateDialog",
             "Consolidate Files",
             [this](QDialog *d) {
                 chooseScope(d, ScopeBox::ModelFiles);
                 setChecked(d, "rbSaveFile", true);
                 child<QLineEdit>(d, "leFilePath")->setText(path("consolidated.dat"));
                 setChecked(d, "cbAddTags", true);
                 clickOk(d);
             },
             {},
             false,
             "Actions: Consolidate active model",
             eight,
             [this]() {
                 const QString text = readFile(path("consolidated.dat"));
                 // Both markers are needed, as a start without an end would not delimit a section.
                 QVERIFY2(text.contains("$#cv_start: ") && text.contains("$#cv_end: "), qPrintable(text));
                 QVERIFY(text.contains("GRID           1"));
                 QVERIFY(text.contains("MAT1*"));
                 // MultilineOption lets ^ match at the start of each line; without it only the
                 // very beginning of the text would be tested. No INCLUDE line may remain, since
                 // the included content now stands in the file itself.
                 QVERIFY(!text.contains(QRegularExpression("^INCLUDE", QRegularExpression::MultilineOption)));
             }});
    }

    // Files from a template: the active file is the template, the CSV names the files.
    void filesFromTemplate()
    {
        // Added last, so it is the active file when the tool starts. THICK is the word to be
        // replaced.
        fixture->window->addFiles({fixture->folder.write("template.txt", "PSHELL,1,1,THICK\n")});
        // The name column gives the output file and the THICK column the replacement. The row
        // "thin.bdf,1.0" turns "PSHELL,1,1,THICK" into "PSHELL,1,1,1.0" in generated/thin.bdf.
        const QString csv = fixture->folder.write("thicknesses.csv", "name,THICK\nthin.bdf,1.0\nthick.bdf,5.0\n");
        QDir(fixture->folder.path()).mkpath("generated");
        run({"actionToolsTemplate",
             "TemplateDialog",
             "Files from a Template",
             [this, csv](QDialog *d) {
                 child<QComboBox>(d, "comboCsvPath")->setCurrentText(csv);
                 child<QComboBox>(d, "comboFolderPath")->setCurrentText(path("generated"));
                 clickOk(d);
             },
             {},
             false,
             "Actions: Create files from template: ",
             twenty,
             [this]() {
                 QCOMPARE(readFile(path("generated/thin.bdf")), QString("PSHELL,1,1,1.0\n"));
                 QCOMPARE(readFile(path("generated/thick.bdf")), QString("PSHELL,1,1,5.0\n"));
             }});
    }

    // Process, run mode: a script records the arguments of each call, without a terminal on the
    // path, so it runs without a window.
    void processRun()
    {
        // The script appends each argument on a line of its own, so the log shows both their order
        // and where one ends and the next begins. It names its shell by full path and needs
        // nothing from PATH but printf, which common shells have built in.
        const QString recorder = fixture->folder.write("record.sh",
                                                       "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
                                                           + path("record.log").toUtf8() + "'; done\n");
        // A newly written file has no execute permission, and the tool has to start this one
        // directly.
        QFile::setPermissions(recorder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir(fixture->folder.path()).mkpath("emptybin");
        const QByteArray oldPath = qgetenv("PATH");
        // The environment belongs to the whole process, so a changed PATH would reach the later
        // rows. The guard is set up before the change and also acts on an early return.
        const auto restorePath = qScopeGuard([oldPath]() { qputenv("PATH", oldPath); });
        qputenv("PATH", path("emptybin").toLocal8Bit());
        run({"actionToolsProcess",
             "ProcessDialog",
             "Process Files",
             [recorder](QDialog *d) {
                 child<QComboBox>(d, "comboExePath")->setCurrentText(recorder);
                 child<QComboBox>(d, "comboArgs")->setCurrentText("-v");
                 setChecked(d, "rbRun", true);
                 chooseScope(d, ScopeBox::ModelFiles);
                 clickOk(d);
             },
             {},
             false,
             "Actions: Process current model file [exe path=" + recorder + "; args=-v]",
             twenty,
             [this]() { QTRY_COMPARE(readFile(path("record.log")), path("plate.dat") + "\n-v\n"); }});
    }

    // Process the model's INCLUDE files into a batch document, which is not saved.
    void processBatch()
    {
        run({"actionToolsProcess",
             "ProcessDialog",
             "Process Files",
             [this](QDialog *d) {
                 // This path is only expected back as text in the batch lines.
                 child<QComboBox>(d, "comboExePath")->setCurrentText("/opt/solver/nastran");
                 child<QComboBox>(d, "comboArgs")->setCurrentText("scr=yes");
                 chooseScope(d, ScopeBox::FolderFiles);
                 child<QComboBox>(d, "comboFolder")->setCurrentText(fixture->folder.path());
                 // Matches the loads, mesh and props files but not plate.dat, which lacks the
                 // underscore, so three lines are expected.
                 child<QComboBox>(d, "comboFileFilter")->setCurrentText("plate_*.bdf");
                 setChecked(d, "rbBatch", true);
                 clickOk(d);
             },
             {},
             false,
             "Actions: Process folder of files",
             twenty,
             [this]() {
                 // The tool leaves its new document as the current window, which is where the
                 // check picks it up.
                 const QSharedPointer<DFile> batch = fixture->window->mdiArea->currentSubWindow()->file();
                 QCOMPARE(batch->fileInfo.fileName(), QString("batch"));
                 QStringList lines = batch->document()->toPlainText().split('\n', Qt::SkipEmptyParts);
                 // Sorted so that the check does not depend on the order in which the folder is
                 // read.
                 lines.sort();
                 QCOMPARE(lines,
                          (QStringList {"/opt/solver/nastran " + path("plate_loads.bdf") + " scr=yes",
                                        "/opt/solver/nastran " + path("plate_mesh.bdf") + " scr=yes",
                                        "/opt/solver/nastran " + path("plate_props.bdf") + " scr=yes"}));
                 // The document exists in the editor only; nothing by that name may be on disk.
                 QVERIFY(!QFileInfo::exists(path("batch")));
             }});
    }

    // Parse the displacements of the results into CSV files.
    void parseToFiles()
    {
        // The scope is the active file, so the results must be current before the dialog opens.
        activate("plate.f06");
        QDir(fixture->folder.path()).mkpath("parsed");
        run({"actionToolsParse",
             "ParseDialog",
             "Parse Data from Files",
             [this](QDialog *d) {
                 auto *parsers = child<QComboBox>(d, "comboParsers");
                 // Chosen by text, so the position in the list does not matter. If the text is
                 // absent, findText() gives -1 and nothing is selected.
                 parsers->setCurrentIndex(parsers->findText("Displacements"));
                 chooseScope(d, ScopeBox::ActiveFile);
                 setChecked(d, "rbSaveFiles", true);
                 child<QComboBox>(d, "comboFileMask")->setEditText(path("parsed/*.csv"));
                 clickOk(d);
             },
             {},
             false,
             "Actions: Parse active file to saved files",
             twenty,
             [this]() {
                 const QString text = readFile(path("parsed/displacements.csv"));
                 const QStringList rows = text.split('\n', Qt::SkipEmptyParts);
                 // One header line and 30 data rows, the same 30 that parseToDatabase() counts in
                 // its table.
                 QVERIFY2(rows.size() == 31, qPrintable(text));
                 QVERIFY2(rows.first().contains("GRID"), qPrintable(text));
             }});
    }

    // The same tables into a new SQLite file; the tool asks before it creates the table.
    void parseToDatabase()
    {
        activate("plate.f06");
        run({"actionToolsParse",
             "ParseDialog",
             "Parse Data from Files",
             [this](QDialog *d) {
                 auto *parsers = child<QComboBox>(d, "comboParsers");
                 parsers->setCurrentIndex(parsers->findText("Displacements"));
                 chooseScope(d, ScopeBox::ActiveFile);
                 // The database settings are on another tab, which is brought to the front before
                 // they are filled.
                 child<QTabWidget>(d, "tabWidget")->setCurrentWidget(child<QWidget>(d, "tabDatabase"));
                 auto *drivers = child<QComboBox>(d, "comboDbDrivers");
                 drivers->setCurrentIndex(drivers->findText("SQLite"));
                 child<QLineEdit>(d, "leDbName")->setText(path("parsed.db"));
                 // Left off on purpose: this is what makes the tool ask before creating the table,
                 // and the Yes below is the answer to that question.
                 setChecked(d, "cbCreateTables", false);
                 setChecked(d, "cbCreateIndexes", true);
                 setChecked(d, "cbUniqueIndex", true);
                 clickOk(d);
             },
             {QMessageBox::Yes},
             false,
             "Actions: Parse active file to database",
             twenty,
             [this]() {
                 // A named connection of its own, so the check does not replace the default
                 // connection.
                 QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "endtoend");
                 database.setDatabaseName(path("parsed.db"));
                 QVERIFY(database.open());
                 QSqlQuery query(database);
                 QVERIFY(query.exec("SELECT COUNT(*), MIN(GRID_ID), MAX(GRID_ID) FROM displacements"));
                 QVERIFY(query.next());
                 // 30 rows with grid numbers from 1 to 15 mean that numbers repeat. The combined
                 // index covers subcase and grid together, so the same grid may occur once in each
                 // subcase.
                 QCOMPARE(query.value(0).toInt(), 30);
                 QCOMPARE(query.value(1).toInt(), 1);
                 QCOMPARE(query.value(2).toInt(), 15);
                 QVERIFY(query.exec("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name"));
                 QStringList indexes;
                 while (query.next())
                     indexes << query.value(0).toString();
                 // One index for each of the two columns and one over the pair. The list follows
                 // the query's order by name, in which cvI comes before cvK.
                 QCOMPARE(indexes,
                          QStringList({"cvI_displacements_GRID_ID", "cvI_displacements_SUBCASE_ID",
                                       "cvK_displacements_SUBCASE_ID_GRID_ID"}));
                 // Ends the active statement before the connection is closed.
                 query.finish();
                 database.close();
             }});
        // Has to stay outside the callback: Qt wants no QSqlDatabase or QSqlQuery object left on a
        // connection when it is removed, and those two are destroyed when the callback returns.
        QSqlDatabase::removeDatabase("endtoend");
    }

    void checkSyntax()
    {
        // The final {} is the empty file check that runOnModel() fills in, here and in the three
        // scenarios below.
        runOnModel({"actionToolsCheckSyntax",
                    "SyntaxDialog",
                    "Check Syntax",
                    [](QDialog *d) {
                        chooseScope(d, ScopeBox::ModelFiles);
                        clickOk(d);
                    },
                    {},
                    false,
                    "Actions: Check card syntax in current model",
                    twenty,
                    {}});
    }

    void crossReference()
    {
        // This dialog needs no settings, so clickOk itself serves as the fill callback.
        runOnModel({"actionToolsCrossreference",
                    "CrossReferenceDialog",
                    "Cross-reference Model",
                    clickOk,
                    {},
                    false,
                    "Actions: Cross-reference current model '" + path("plate.dat") + "'",
                    twenty,
                    {}});
    }

    void debugRun()
    {
        runOnModel({"actionToolsDebug",
                    "DebugDialog",
                    "Debug Model Files",
                    [](QDialog *d) {
                        // Sets the step explicitly instead of relying on whatever the dialog
                        // starts with.
                        child<QComboBox>(d, "comboSteps")->setCurrentIndex(0);
                        chooseScope(d, ScopeBox::ModelFiles);
                        clickOk(d);
                    },
                    {},
                    false,
                    "Actions: Run model debug checks for Active Model",
                    eight,
                    {}});
    }

    // Batch search finds in the model's files; its report is in "Search Results".
    void batchSearch()
    {
        runOnModel({"actionToolsBatchSearch",
                    "BatchSearch",
                    "Batch Search",
                    [](QDialog *d) {
                        auto *table = child<TableWidget>(d, "tableBatch");
                        auto *model = qobject_cast<QStandardItemModel *>(table->tableView()->model());
                        // Rows go straight into the table's model: the first column holds the text
                        // to find, the second an empty item. The model takes ownership of the
                        // items.
                        model->appendRow({new QStandardItem("GRID"), new QStandardItem()});
                        model->appendRow({new QStandardItem("FORCE"), new QStandardItem()});
                        chooseScope(d, ScopeBox::ModelFiles);
                        // The search starts from its own button instead of Ok. The cast is
                        // unchecked and relies on the dialog having been matched by the class name
                        // "BatchSearch" above.
                        static_cast<BatchSearch *>(d)->findAllButton->click();
                    },
                    {},
                    true,
                    "START: batch search in active model [plate.dat]",
                    "TOTAL Found = 25",
                    {}});
    }

private slots:
    void initTestCase()
    {
        // Qt can pass a QTextCursor through a queued signal only once its type is registered.
        qRegisterMetaType<QTextCursor>();
        MainWindowFixture::nameApplication();
    }

    // Each run starts from the settings of a first start.
    void init()
    {
        // Done before the window is created, so it does not start from settings that the previous
        // row's dialogs stored.
        MainWindowFixture::resetSettings();
        fixture = std::make_unique<MainWindowFixture>();
    }

    void cleanup()
    {
        // QtTest calls this after a failed row too, so the window is closed and the fixture
        // released before the next init().
        fixture->close();
        fixture.reset();
    }

    void everyTool_data()
    {
        // The row carries an index, since an int can be a test column without registering a type
        // for member pointers.
        QTest::addColumn<int>("scenario");
        for (int i = 0; i < scenarios().size(); ++i)
            QTest::newRow(scenarios().at(i).name) << i;
    }

    void everyTool()
    {
        QFETCH(int, scenario);
        openExamples();
        // A failed check inside openExamples() returns only from that method. Without this test
        // the scenario would run on a model that did not open.
        if (QTest::currentTestFailed())
            return;
        (this->*scenarios().at(scenario).scenario)();
    }
};

// Creates the QApplication that widgets need. The moc output is included below because the
// Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestToolsEndToEnd)
#include "tst_toolsendtoend.moc"
