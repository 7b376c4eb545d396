// The process dialog: the commands it starts for a scope, checked on a real argument-recording
// child, its batch document, its report and the behaviour of its form.
#include "filetoolsfixture.h"
#include "processfixture.h"

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "filetools/processdialog.h"
#include "tests/support/modalanswerer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

// Names that break a command line when quoting is incomplete: blanks, both kinds of quotes, a
// command substitution, a semicolon and non-ASCII letters. If a shell ran the text inside two of
// them, files called HACKED or HACKED2 would appear. The order matters, because terminal() takes a
// slice of the list by position.
const QStringList hostileNames {"plain.dat",
                                "with blank.dat",
                                "it's.dat",
                                "say\"hi\".dat",
                                "$(touch HACKED).dat",
                                "x;touch HACKED2;.dat",
                                QString::fromUtf8("\xc3\xbcn\xc3\xaf.dat")};

using Setup = std::function<void(ProcessDialog &)>;

// Looks a widget up by object name and type, at any depth below the dialog. A missing name or a
// wrong type ends the whole test program with the name in the message, so callers may use the
// result without a null check.
template<typename T> T *child(const ProcessDialog &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(name);
    if (!widget)
        qFatal("no %s", name);
    return widget;
}

// What one run is given.
struct Run
{
    ScopeBox::Scope scope = ScopeBox::ActiveFile;
    QString executable;
    // One string as typed into the field; the dialog splits it into words itself, so -v "two
    // words" has to reach the child as two arguments.
    QString arguments;
    bool batch = true;
    QString folder; // the folder scope's folder, with the filter "*.dat"
    // Runs after the other fields are filled and just before Ok is clicked, so it can override
    // anything set from this struct. It may be left empty.
    Setup setup;
};

// Shows the dialog, fills it as the run says and clicks Ok.
void run(ProcessDialog &dialog, const Run &r)
{
    // The answer has to be registered before exec(), which blocks until the dialog closes. The
    // lambda does its work while exec() is running, and its references to dialog and r stay valid
    // because both outlive that call.
    ModalAnswerer answerer;
    answerer.answer("ProcessDialog", [&dialog, &r](QWidget *) {
        auto *scopeBox = child<ScopeBox>(dialog, "scopeBox");
        scopeBox->setCurrentScope(r.scope);
        // The folder fields are filled for the folder scope only, so a folder given together with
        // another scope has no effect.
        if (r.scope == ScopeBox::FolderFiles) {
            child<QComboBox>(dialog, "comboFolder")->setCurrentText(r.folder);
            child<QComboBox>(dialog, "comboFileFilter")->setCurrentText("*.dat");
        }
        child<QComboBox>(dialog, "comboExePath")->setCurrentText(r.executable);
        child<QComboBox>(dialog, "comboArgs")->setCurrentText(r.arguments);
        // Set on every run, because the choice is stored in the settings and a dialog may be run
        // several times. Checking one button of the pair unchecks the other.
        child<QRadioButton>(dialog, r.batch ? "rbBatch" : "rbRun")->setChecked(true);
        if (r.setup)
            r.setup(dialog);
        child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
}

// The files in the order a folder walk yields them, as the folder scope takes them.
// The files of one folder in the order a folder scope walks them: by name, case aside first.
QStringList walked(const QString &folder)
{
    QStringList paths;
    // No subfolder flag is passed, so only files directly in the folder are listed. QDirIterator
    // promises no order, hence the sort below.
    QDirIterator it(folder, {"*.dat"}, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext())
        paths << it.next();
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        // The case-sensitive comparison only breaks ties. "A.dat" and "a.dat" are equal when
        // folded, and "A.dat" then comes first because 'A' sorts before 'a'. Two different paths
        // thus never count as equal, and the order is the same on every call.
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return paths;
}

QString lastSubWindowText(const MdiArea &area)
{
    // Relies on the list being in order of creation, so that the last window is the one a batch
    // run has just opened. The area must hold at least one window, since last() on an empty list
    // is undefined.
    return area.subWindowList().last()->file()->document()->toPlainText();
}

} // namespace

// Tests of the dialog from the outside: widgets are found by object name, filled while exec() is
// running and judged by what comes out. That is the report lines, the documents opened in the
// MdiArea, the settings, or the arguments a started child wrote down. Children run on their own
// after the dialog has closed, so their results are polled with the QTRY macros, while the
// dialog's own results are compared at once. Functions ending in _data supply the rows for the
// test of the same name.
class TestProcessDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void activeFileRunsWithItsArguments();
    void runWithoutTerminalLogsItsOutput();
    void folderRunsEachFileThroughTheBatchFile();
    void terminal_data();
    void terminal();
    void failuresStartNothing_data();
    void failuresStartNothing();
    void batchDocument_data();
    void batchDocument();
    void reportLines_data();
    void reportLines();
    void form();
    void checkBoxesFollowTheRadioButtons();
    void folderFieldsGetTheirRoom();
    void executableColour_data();
    void executableColour();
    void browse();
    void browseListsExecutablesFirst();
    void returnMovesTheFocus_data();
    void returnMovesTheFocus();
    void histories_data();
    void histories();
    void settingsRestored();
    void cancelWritesNothing();
    void modelScopeOnRequest();
};

void TestProcessDialog::init()
{
    // Qt Test calls this before each test function and again before each data row. Dialogs store
    // their state under "process" and histories() changes or removes the history count, so without
    // this reset the outcome of a test would depend on those run before it.
    DSettings settings;
    settings.remove("process");
    settings.setValue("search/historyCount", 5);
}

// One file is started directly with exactly its words; the batch-only options do not apply.
void TestProcessDialog::activeFileRunsWithItsArguments()
{
    ProcessFixture fixture;
    const QString path = fixture.folder.write("with blank.dat", "A\n");
    MdiArea area;
    QVERIFY(area.addFile(path));
    ProcessDialog dialog(&area);
    Recorder recorder(&dialog);
    Run r;
    r.executable = fixture.recorder;
    r.arguments = "-v \"two words\"";
    r.batch = false;
    r.setup = [](ProcessDialog &d) {
        // By now the run button is checked and both boxes are disabled, but setChecked() works on
        // a disabled box too. The full path expected below shows that the checked "cbRelative" is
        // ignored in a direct run.
        child<QCheckBox>(d, "cbSeparator")->setChecked(true);
        child<QCheckBox>(d, "cbRelative")->setChecked(true);
    };
    run(dialog, r);
    // One record with three arguments: the file comes first, then the typed words, with the quoted
    // pair kept as one. The child may still be starting when the dialog has closed, so the records
    // are polled.
    QTRY_COMPARE(fixture.records(), (QList<QStringList> {{path, "-v", "two words"}}));
    QCOMPARE(fixture.logFiles().size(), 1);
    // The report ends with a line of tildes, so the outcome is the line before it: of four lines,
    // the one at index 2. value() gives an empty string for an index out of range, so a report
    // that is too short fails the comparison instead of crashing.
    QCOMPARE(recorder.lines.value(recorder.lines.size() - 2),
             QString("    Submitted to run - no terminal found, see log file '%1' for progress [file]")
                 .arg(fixture.folder.filePath("tmp/" + fixture.logFiles().first())));
    // The area still holds just the file itself: no batch document was opened, and a single file
    // needed no batch file either.
    QCOMPARE(area.subWindowList().size(), 1);
    QVERIFY(fixture.batchFiles().isEmpty());
}

// Without a terminal the report names the log that holds the run's output, and links to it.
void TestProcessDialog::runWithoutTerminalLogsItsOutput()
{
    ProcessFixture fixture;
    const QString path = fixture.folder.write("a.dat", "A\n");
    MdiArea area;
    QVERIFY(area.addFile(path));
    ProcessDialog dialog(&area);
    QString linked;
    connect(dialog.toolReport(), &ToolReport::fileWritten, &dialog,
            [&linked](const QString &file, const QString &text) {
                // Keeps only the link whose text mentions the log file; a link to some other file
                // would otherwise overwrite the path.
                if (text.contains("log file"))
                    linked = file;
            });
    Run r;
    r.executable = fixture.talker;
    r.batch = false;
    run(dialog, r);
    QVERIFY(!linked.isEmpty());
    QCOMPARE(QStringList {QFileInfo(linked).fileName()}, fixture.logFiles());
    // Standard output and standard error end up in the same log, in the order they were written.
    // The arguments were left empty, so the path is all the child has to print. The log exists
    // before the child is done, hence the polling of its content.
    QTRY_COMPARE(readAll(linked), ("out " + path + "\nerr " + path + "\n").toUtf8());
}

void TestProcessDialog::folderRunsEachFileThroughTheBatchFile()
{
    ProcessFixture fixture;
    for (const QString &name : hostileNames)
        fixture.folder.write("files/" + name, "A\n");
    const QString folder = fixture.folder.filePath("files");
    // One inner list per started child: every file gets a process of its own, with its path as the
    // only argument.
    QList<QStringList> expected;
    for (const QString &path : walked(folder))
        expected << QStringList {path};
    // Makes sure that all the names were really created and match the filter. Otherwise a shorter
    // or empty list of expectations could be met without the difficult names being tried.
    QCOMPARE(expected.size(), hostileNames.size());

    // The folder scope reads its files from disk, so the dialog works without an editor area.
    ProcessDialog dialog(nullptr);
    Run r;
    r.scope = ScopeBox::FolderFiles;
    r.folder = folder;
    r.executable = fixture.recorder;
    r.batch = false;
    run(dialog, r);
    // The records must also come in the order of walked(), which shows that the files are
    // processed one after another in that sequence.
    QTRY_COMPARE(fixture.records(), expected);
    // The batch file has to vanish without help from the test. That can happen a little after the
    // last record is written, so it is waited for too.
    QTRY_COMPARE(fixture.batchFiles(), QStringList());
    // A name run as a command would leave its file in the working directory of the shell, so both
    // the scratch folder and the folder with the data files are searched.
    QVERIFY(!fixture.exists("HACKED"));
    QVERIFY(!fixture.exists("HACKED2"));
    QVERIFY(!fixture.exists("files/HACKED") && !fixture.exists("files/HACKED2"));
}

void TestProcessDialog::terminal_data()
{
    QTest::addColumn<bool>("autoClose");
    QTest::addColumn<bool>("severalFiles");
    QTest::newRow("auto close, one file") << true << false;
    QTest::newRow("keep open, one file") << false << false;
    QTest::newRow("auto close, several files") << true << true;
    QTest::newRow("keep open, several files") << false << true;
}

// With a terminal on PATH the run is shown in it, and the child still gets exactly the names.
void TestProcessDialog::terminal()
{
    QFETCH(bool, autoClose);
    QFETCH(bool, severalFiles);
    ProcessFixture fixture;
    fixture.setTerminalOnPath(true);
    // Skips the plain name at index 0. One file means "with blank.dat"; several means that name
    // and the two with quotes, mid(1, 3).
    for (const QString &name : hostileNames.mid(1, severalFiles ? 3 : 1))
        fixture.folder.write("files/" + name, "A\n");
    const QString folder = fixture.folder.filePath("files");
    QList<QStringList> expected;
    // The quoted argument "a b" must arrive as one word behind every path, even though the command
    // passes through the terminal on its way to the child.
    for (const QString &path : walked(folder))
        expected << QStringList {path, "a b"};

    ProcessDialog dialog(nullptr);
    Recorder recorder(&dialog);
    Run r;
    r.scope = ScopeBox::FolderFiles;
    r.folder = folder;
    r.executable = fixture.recorder;
    r.arguments = "\"a b\"";
    r.batch = false;
    r.setup = [autoClose](ProcessDialog &d) { child<QCheckBox>(d, "cbAutoClose")->setChecked(autoClose); };
    run(dialog, r);
    QCOMPARE(recorder.lines.value(recorder.lines.size() - 2),
             QString("    Submitted to run - see 'x-terminal-emulator' window for progress"));
    QTRY_COMPARE(fixture.records(), expected);
    // One terminal serves the whole run: with three files there are three records of the child but
    // still one of the terminal, whose first argument has to be "-e".
    QTRY_COMPARE(fixture.terminalRecords().size(), 1);
    QCOMPARE(fixture.terminalRecords().first().value(0), QString("-e"));
    QTRY_COMPARE(fixture.batchFiles(), QStringList());
    QVERIFY(!fixture.exists("HACKED") && !fixture.exists("HACKED2"));
}

void TestProcessDialog::failuresStartNothing_data()
{
    QTest::addColumn<QString>("executable"); // %r the recorder, %d the scratch folder
    QTest::addColumn<bool>("severalFiles");
    QTest::addColumn<bool>("missingTmpDir");
    QTest::addColumn<QString>("error");
    // The same error is tried with one file and with several, because several files go through a
    // batch file while a single one is started directly. The last row uses a working executable
    // and several files, so that creating the batch file is the step that fails.
    QTest::newRow("missing executable") << "%d/gone" << false << false
                                        << "    ERROR: executable not found or not executable: %d/gone";
    QTest::newRow("bare name not on PATH")
        << "gone" << true << false << "    ERROR: executable not found or not executable: gone";
    QTest::newRow("TMPDIR missing") << "%r" << true << true
                                    << "    ERROR: cannot create the batch file in %d/none: No such file or directory";
}

void TestProcessDialog::failuresStartNothing()
{
    QFETCH(QString, executable);
    QFETCH(bool, severalFiles);
    QFETCH(bool, missingTmpDir);
    QFETCH(QString, error);
    ProcessFixture fixture;
    const QString dir = fixture.folder.path();
    fixture.folder.write("files/a.dat", "A\n");
    if (severalFiles)
        fixture.folder.write("files/b.dat", "B\n");
    // The folder is named but not created, so opening a file in it fails with "No such file or
    // directory". The last check of the test confirms that the dialog does not create it either.
    if (missingTmpDir)
        qputenv("TMPDIR", (dir + "/none").toLocal8Bit());

    ProcessDialog dialog(nullptr);
    Recorder recorder(&dialog);
    Run r;
    r.scope = ScopeBox::FolderFiles;
    r.folder = fixture.folder.filePath("files");
    // replace() changes the fetched copy in place and returns it, which allows the chain.
    // "%d/gone" becomes a path in the scratch folder, while the bare "gone" has no placeholder and
    // is left to the search on PATH.
    r.executable = executable.replace("%r", fixture.recorder).replace("%d", dir);
    r.batch = false;
    run(dialog, r);
    QCOMPARE(recorder.lines.value(recorder.lines.size() - 2), error.replace("%d", dir));
    // The error must stand alone: no line may claim a start, and no record, batch file or log may
    // be left behind.
    QVERIFY(!recorder.lines.join('\n').contains("Submitted"));
    QVERIFY(fixture.records().isEmpty());
    QVERIFY(fixture.batchFiles().isEmpty());
    QVERIFY(fixture.logFiles().isEmpty());
    QVERIFY(!QFileInfo::exists(dir + "/none"));
}

void TestProcessDialog::batchDocument_data()
{
    // The scope travels as an int, a type Qt's meta system already knows, and is cast back to the
    // enum in the test.
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<bool>("namesOnly");
    QTest::addColumn<QString>("expected"); // %d the scratch folder

    QTest::newRow("model file only") << int(ScopeBox::ModelFiles) << "mem=4gb" << false
                                     << "/opt/nast %d/model.dat mem=4gb\n";
    // An unsaved document has no folder, so it is listed by its bare name even when full paths are
    // asked for; compare the saved model.dat in the same row.
    QTest::newRow("open files, the new one by its name")
        << int(ScopeBox::AllFiles) << "" << false << "/opt/nast %d/model.dat\n/opt/nast new.dat\n";
    QTest::newRow("file names only") << int(ScopeBox::AllFiles) << "" << true
                                     << "/opt/nast model.dat\n/opt/nast new.dat\n";
    // Without a matching file there is no line at all, not even one with the argument "x", yet the
    // document is still opened and is empty.
    QTest::newRow("folder with no match") << int(ScopeBox::FolderFiles) << "x" << false << "";
}

// Batch mode opens a new unsaved "batch" document holding the lines; nothing is run.
void TestProcessDialog::batchDocument()
{
    QFETCH(int, scope);
    QFETCH(QString, arguments);
    QFETCH(bool, namesOnly);
    QFETCH(QString, expected);
    ScratchFolder folder;
    folder.write("sub/a.dat", "A\n");
    // The model includes a second file, but the expected lines name model.dat only: the model
    // scope passes the main file and leaves the INCLUDE to the program that reads it.
    const QString model = folder.write("model.dat", "INCLUDE 'sub/a.dat'\n");
    MdiArea area;
    QVERIFY(area.addFile(model));
    QVERIFY(area.addFile(DFileFactory::getFile("new.dat", true)));
    ProcessDialog dialog(&area);
    dialog.setModelFile(area.subWindowList().first()->file());
    Run r;
    r.scope = ScopeBox::Scope(scope);
    r.folder = folder.filePath("sub/none");
    // The folder has to exist for the folder scope to be accepted, and has to be empty so that
    // nothing matches "*.dat". The file a.dat lies one level higher and must not be picked up.
    QDir(folder.path()).mkpath("sub/none");
    // The path is only copied into the lines. Batch mode does not demand that the program exists,
    // unlike a real run, which reports an error then.
    r.executable = "/opt/nast";
    r.arguments = arguments;
    r.setup = [namesOnly](ProcessDialog &d) { child<QCheckBox>(d, "cbRelative")->setChecked(namesOnly); };
    run(dialog, r);
    // The model, the unsaved new.dat and the batch document just opened.
    QCOMPARE(area.subWindowList().size(), 3);
    const QSharedPointer<DFile> batch = area.subWindowList().last()->file();
    QCOMPARE(batch->fileInfo.fileName(), QString("batch"));
    QVERIFY(batch->isNew);
    // Neither the scratch folder nor the working directory may hold the file: it exists in the
    // editor alone until the user saves it.
    QVERIFY(!QFileInfo::exists(folder.filePath("batch")) && !QFileInfo::exists("batch"));
    QCOMPARE(lastSubWindowText(area), expected.replace("%d", folder.path()));
}

void TestProcessDialog::reportLines_data()
{
    // In the expected lines, %l stands for the log file, whose name is known only after the run.
    // It occurs in the "run" row alone, as batch rows write no log.
    QTest::addColumn<int>("scope");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QStringList>("lines"); // %d the scratch folder, %e the executable

    const QString details = " [exe path=%e; args=-v \"a b\"]";
    const QString tildes(20, '~');
    const QString batchLine = "    Output to new 'batch' file - see editor";
    QTest::newRow("active file") << int(ScopeBox::ActiveFile) << true
                                 << QStringList {"Actions: Process active file" + details, "Processed: %d/b.dat [file]",
                                                 batchLine, tildes};
    QTest::newRow("all open files") << int(ScopeBox::AllFiles) << true
                                    << QStringList {"Actions: Process all open files" + details,
                                                    "Processed: %d/a.dat [file]", "Processed: %d/b.dat [file]",
                                                    batchLine, tildes};
    QTest::newRow("model") << int(ScopeBox::ModelFiles) << true
                           << QStringList {"Actions: Process current model file" + details,
                                           "Processed: %d/a.dat [file]", batchLine, tildes};
    QTest::newRow("folder") << int(ScopeBox::FolderFiles) << true
                            << QStringList {"Actions: Process folder of files" + details,
                                            "        (path=%d/f; filter=*.dat; subfolders=False)",
                                            "Processed: %d/f/c.dat [file]", batchLine, tildes};
    QTest::newRow("run") << int(ScopeBox::ActiveFile) << false
                         << QStringList {"Actions: Process active file" + details, "Processed: %d/b.dat [file]",
                                         "    Submitted to run - no terminal found, see log file '%l' for progress "
                                         "[file]",
                                         tildes};
}

void TestProcessDialog::reportLines()
{
    QFETCH(int, scope);
    QFETCH(bool, batch);
    QFETCH(QStringList, lines);
    ProcessFixture fixture;
    const QString dir = fixture.folder.path();
    MdiArea area;
    QVERIFY(area.addFile(fixture.folder.write("a.dat", "A\n")));
    QVERIFY(area.addFile(fixture.folder.write("b.dat", "B\n")));
    fixture.folder.write("f/c.dat", "C\n");
    // Must not show up in the report, since the folder scope filters by "*.dat".
    fixture.folder.write("f/c.txt", "C\n");
    ProcessDialog dialog(&area);
    dialog.setModelFile(area.subWindowList().first()->file());
    Recorder recorder(&dialog);
    Run r;
    r.scope = ScopeBox::Scope(scope);
    r.folder = dir + "/f";
    r.executable = fixture.recorder;
    r.arguments = "-v \"a b\"";
    r.batch = batch;
    run(dialog, r);
    // In the batch rows there is no log, and first() on an empty list would be undefined, so the
    // placeholder gets an empty text there.
    const QString log = fixture.logFiles().isEmpty() ? QString() : dir + "/tmp/" + fixture.logFiles().first();
    // Joining the lines compares the whole report at once, so an extra, missing or misplaced line
    // fails too.
    QCOMPARE(recorder.lines.join('\n'),
             lines.join('\n').replace("%e", fixture.recorder).replace("%d", dir).replace("%l", log));
    // The report is complete before the child is. Waiting for its record keeps the fixture and its
    // folder in place until the child has written there.
    if (!batch)
        QTRY_COMPARE(fixture.records().size(), 1);
}

void TestProcessDialog::form()
{
    ProcessDialog dialog(nullptr);
    QCOMPARE(dialog.objectName(), QString("ProcessDialog"));
    QCOMPARE(dialog.windowTitle(), QString("Process Files"));
    // Where '/' separates, backslash paths are not offered; the texts speak of a terminal.
    QVERIFY(child<QCheckBox>(dialog, "cbSeparator")->isHidden());
    QCOMPARE(child<QCheckBox>(dialog, "cbAutoClose")->text(), QString("Auto &close terminal window"));
    QVERIFY(!child<QLabel>(dialog, "label")->text().contains("command prompt"));
    // Only the model file is passed: no INCLUDE depth to choose.
    child<ScopeBox>(dialog, "scopeBox")->setCurrentScope(ScopeBox::ModelFiles);
    // The dialog is not shown in this test, so isVisible() would be false for every widget.
    // isHidden() tells whether a widget was itself hidden, which is what matters here.
    QVERIFY(child<QWidget>(dialog, "wModelFiles")->isHidden());
    // With Cancel as the default button, a stray Return does not start a run.
    QVERIFY(child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->isDefault());
    // The name is passed as the message, so that a failure tells which button of the loop is
    // hidden.
    for (const char *name : {"rbActiveFile", "rbAllFiles", "rbModelFiles", "rbFolderFiles"})
        QVERIFY2(!child<QRadioButton>(dialog, name)->isHidden(), name);
    QVERIFY(child<QRadioButton>(dialog, "rbCurrentSelection")->isHidden());

    // The tab order runs through the form's fields in this order.
    const QStringList order {"comboExePath", "pbBrowseExe", "comboArgs",  "rbBatch",
                             "rbRun",        "cbSeparator", "cbRelative", "cbAutoClose"};
    QStringList seen;
    QWidget *widget = child<QWidget>(dialog, "comboExePath");
    // The focus chain is a ring, so a missing field would make this walk go round forever; the
    // limit of 100 steps ends it. Widgets not in the list are passed over, and a field counts at
    // its first appearance only.
    for (int i = 0; i < 100 && seen.size() < order.size(); ++i, widget = widget->nextInFocusChain()) {
        if (order.contains(widget->objectName()) && !seen.contains(widget->objectName()))
            seen << widget->objectName();
    }
    QCOMPARE(seen, order);
}

void TestProcessDialog::checkBoxesFollowTheRadioButtons()
{
    ProcessDialog dialog(nullptr);
    auto *separator = child<QCheckBox>(dialog, "cbSeparator");
    auto *relative = child<QCheckBox>(dialog, "cbRelative");
    auto *autoClose = child<QCheckBox>(dialog, "cbAutoClose");
    // Batch is the choice when no settings are stored, which init() has ensured.
    QVERIFY(child<QRadioButton>(dialog, "rbBatch")->isChecked());
    QVERIFY(separator->isEnabled() && relative->isEnabled() && !autoClose->isEnabled());
    child<QRadioButton>(dialog, "rbRun")->setChecked(true);
    QVERIFY(!separator->isEnabled() && !relative->isEnabled() && autoClose->isEnabled());
    // Switching back checks that the boxes follow the buttons in both directions, not just on the
    // first change.
    child<QRadioButton>(dialog, "rbBatch")->setChecked(true);
    QVERIFY(separator->isEnabled() && relative->isEnabled() && !autoClose->isEnabled());
}

// Choosing the folder scope shows its fields at their full height: the wrapped description above
// does not squeeze the scope box.
void TestProcessDialog::folderFieldsGetTheirRoom()
{
    ProcessDialog dialog(nullptr);
    dialog.show();
    auto *scopeBox = child<ScopeBox>(dialog, "scopeBox");
    scopeBox->setCurrentScope(ScopeBox::FolderFiles);
    // Delivers the pending layout requests caused by the newly shown fields. The check below still
    // polls, as the window may be resized later, and it asks for the minimum afresh each time
    // because that grows with the fields.
    QCoreApplication::sendPostedEvents();
    QTRY_VERIFY2(scopeBox->height() >= scopeBox->minimumSizeHint().height(),
                 qPrintable(QString("%1 < %2").arg(scopeBox->height()).arg(scopeBox->minimumSizeHint().height())));
    auto *folder = child<QComboBox>(dialog, "comboFolder");
    QVERIFY(folder->height() >= folder->minimumSizeHint().height());
}

void TestProcessDialog::executableColour_data()
{
    QTest::addColumn<QString>("text"); // %r the recorder, %d the scratch folder
    QTest::addColumn<bool>("red");
    QTest::newRow("existing program") << "%r" << false;
    // The colour tells whether the path exists, not whether it can be run, so a folder is not red.
    // Quotes around a path are ignored, and a bare name is searched on PATH.
    QTest::newRow("existing folder") << "%d" << false;
    QTest::newRow("missing") << "%d/gone" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("in quotes, with a blank") << "\"%d/my solver\"" << false;
    QTest::newRow("bare name on PATH") << "rm" << false;
    QTest::newRow("bare name not on PATH") << "gone" << true;
}

void TestProcessDialog::executableColour()
{
    QFETCH(QString, text);
    QFETCH(bool, red);
    ProcessFixture fixture;
    fixture.folder.write("my solver", "");
    ProcessDialog dialog(nullptr);
    auto *combo = child<QComboBox>(dialog, "comboExePath");
    // Makes sure the next call really changes the text. In the row with the empty text, the box
    // could already be empty, and without a change no signal would update the colour.
    combo->setCurrentText("x");
    combo->setCurrentText(text.replace("%r", fixture.recorder).replace("%d", fixture.folder.path()));
    QCOMPARE(combo->lineEdit()->palette().color(QPalette::Text) == QColor(Qt::red), red);
}

void TestProcessDialog::browse()
{
    ProcessFixture fixture;
    ProcessDialog dialog(nullptr);
    ModalAnswerer answerer;
    // Registered before the click, because the click does not return until the file chooser has
    // closed.
    answerer.acceptFile(fixture.recorder);
    child<QToolButton>(dialog, "pbBrowseExe")->click();
    QVERIFY_ANSWERED(answerer);
    QCOMPARE(answerer.boxes().first().title, QString("Process Files"));
    QCOMPARE(answerer.boxes().first().nameFilters, QStringList {"All Files (*)"});
    QCOMPARE(answerer.boxes().first().selectedNameFilter, QString("All Files (*)"));
    QCOMPARE(child<QComboBox>(dialog, "comboExePath")->currentText(), QDir::toNativeSeparators(fixture.recorder));
}

// The chooser shows every file, the programs first: folders, executables, then the rest.
void TestProcessDialog::browseListsExecutablesFirst()
{
    ProcessFixture fixture;
    // Sorted by name alone, these four would come as a_input.dat, b_notes.txt, y_solver, z_folder.
    // The expected order begins with the last two, so it can only result from sorting by kind
    // first.
    fixture.folder.write("pick/a_input.dat", "A\n");
    fixture.folder.write("pick/b_notes.txt", "B\n");
    QDir(fixture.folder.filePath("pick")).mkdir("z_folder");
    const QString solver = fixture.folder.write("pick/y_solver", "#!/bin/sh\n");
    // The execute permission is what makes y_solver count as a program in the sorting.
    QFile::setPermissions(solver, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    ProcessDialog dialog(nullptr);
    child<QComboBox>(dialog, "comboExePath")->setCurrentText(fixture.folder.filePath("pick"));
    QStringList listed;
    ModalAnswerer answerer;
    answerer.answer("QFileDialog", [&listed, &solver](QWidget *widget) {
        auto *chooser = static_cast<QFileDialog *>(widget);
        QAbstractItemModel *shown = chooser->proxyModel();
        // proxyModel() is null if the chooser has no proxy, so this is checked before the next
        // line uses it. QVERIFY leaves only this lambda, not the test function.
        QVERIFY(shown);
        auto *files = qobject_cast<QFileSystemModel *>(chooser->proxyModel()->sourceModel());
        // The file system model lists a folder from a thread of its own, slow on a busy machine.
        // The proxy's indexes go stale when it sorts again as rows come: the folder's is mapped
        // afresh each time.
        const QString path = QFileInfo(solver).path();
        const QModelIndex source = files->index(path);
        // The model reads a folder on demand. If nothing has asked for this one yet, its rows
        // would not arrive and the wait below would run into its timeout.
        if (files->canFetchMore(source))
            files->fetchMore(source);
        const auto folderIndex
            = [chooser, files, &path] { return chooser->proxyModel()->mapFromSource(files->index(path)); };
        QTRY_COMPARE_WITH_TIMEOUT(shown->rowCount(folderIndex()), 4, 30000);
        const QModelIndex folder = folderIndex();
        // The rows are read through the proxy, not the file system model, so the names come in the
        // order the user sees.
        for (int row = 0; row < shown->rowCount(folder); ++row)
            listed << shown->index(row, 0, folder).data().toString();
        chooser->selectFile(solver);
        // As a user types the name into the focused name field.
        chooser->findChild<QLineEdit *>("fileNameEdit")->setText(QFileInfo(solver).fileName());
        // accept() is protected in QFileDialog but public in QDialog. Called through the base
        // class, it is still the chooser's own version that runs, as the function is virtual.
        static_cast<QDialog *>(chooser)->accept();
    });
    child<QToolButton>(dialog, "pbBrowseExe")->click();
    QVERIFY_ANSWERED(answerer);
    QCOMPARE(listed, (QStringList {"z_folder", "y_solver", "a_input.dat", "b_notes.txt"}));
    QCOMPARE(child<QComboBox>(dialog, "comboExePath")->currentText(), QDir::toNativeSeparators(solver));
}

void TestProcessDialog::returnMovesTheFocus_data()
{
    QTest::addColumn<QString>("combo");
    QTest::newRow("executable") << "comboExePath";
    QTest::newRow("arguments") << "comboArgs";
}

// Return in a combo box moves on instead of pressing the default button.
void TestProcessDialog::returnMovesTheFocus()
{
    QFETCH(QString, combo);
    ProcessDialog dialog(nullptr);
    auto *box = dialog.findChild<QComboBox *>(combo);
    bool stillOpen = false;
    bool hadFocus = false;
    ModalAnswerer answerer;
    answerer.answer("ProcessDialog", [&](QWidget *) {
        box->setFocus();
        // Noted before the key press and checked at the end. If the box had not got the focus in
        // the first place, finding it without focus afterwards would prove nothing.
        hadFocus = box->hasFocus();
        QTest::keyClick(box, Qt::Key_Return);
        // Both halves are needed: the dialog was not closed by its default button, and the focus
        // has moved to another widget.
        stillOpen = dialog.isVisible() && !box->hasFocus();
        dialog.reject();
    });
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    QVERIFY(hadFocus);
    QVERIFY(stillOpen);
    // An editable combo box by default adds its text to the list on Return, so the list must still
    // be empty.
    QCOMPARE(box->count(), 0);
}

void TestProcessDialog::histories_data()
{
    QTest::addColumn<int>("historyCount"); // -1: the key is missing
    QTest::addColumn<QStringList>("used");
    QTest::addColumn<QStringList>("expected");
    // With room for two, the history goes a; b, a; c, b; and the repeated b moves to the front
    // instead of being entered twice, which leaves b, c.
    QTest::newRow("count 2") << 2 << QStringList {"/x/a", "/x/b", "/x/c", "/x/b"} << QStringList {"/x/b", "/x/c"};
    QTest::newRow("count 5, repeated") << 5 << QStringList {"/x/a", "/x/b", "/x/a"} << QStringList {"/x/a", "/x/b"};
    // Without the key a single entry is kept, so b replaces a.
    QTest::newRow("key missing") << -1 << QStringList {"/x/a", "/x/b"} << QStringList {"/x/b"};
}

// Each history keeps at most "search/historyCount" entries, the last used first, and shows it
// first when the dialog opens again.
void TestProcessDialog::histories()
{
    QFETCH(int, historyCount);
    QFETCH(QStringList, used);
    QFETCH(QStringList, expected);
    if (historyCount < 0)
        DSettings().remove("search/historyCount");
    else
        DSettings().setValue("search/historyCount", historyCount);
    ScratchFolder folder;
    MdiArea area;
    QVERIFY(area.addFile(folder.write("a.dat", "A\n")));
    ProcessDialog dialog(&area);
    for (const QString &executable : used) {
        Run r;
        r.executable = executable;
        // Tying the arguments to the executable gives both histories the same order, so one
        // expected list serves for both.
        r.arguments = "args " + executable;
        run(dialog, r);
    }
    QCOMPARE(DSettings().value("process/exeHistory").toStringList(), expected);
    QStringList arguments;
    for (const QString &executable : expected)
        arguments << "args " + executable;
    QCOMPARE(DSettings().value("process/argHistory").toStringList(), arguments);

    QString shownExecutable, shownArguments;
    int count = -1;
    ModalAnswerer answerer;
    answerer.answer("ProcessDialog", [&](QWidget *) {
        shownExecutable = child<QComboBox>(dialog, "comboExePath")->currentText();
        shownArguments = child<QComboBox>(dialog, "comboArgs")->currentText();
        count = child<QComboBox>(dialog, "comboExePath")->count();
        dialog.reject();
    });
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    // Checked while the dialog is open again: the boxes show the last run's values, and the list
    // has as many entries as the stored history.
    QCOMPARE(shownExecutable, QDir::toNativeSeparators(used.last()));
    QCOMPARE(shownArguments, "args " + used.last());
    QCOMPARE(count, expected.size());
}

void TestProcessDialog::settingsRestored()
{
    {
        // The inner block destroys this object, and so writes the values out, before the dialog is
        // built.
        DSettings settings;
        settings.setValue("process/batch", false);
        settings.setValue("process/separator", true);
        settings.setValue("process/relative", true);
        settings.setValue("process/autoclose", true);
    }
    ScratchFolder folder; // a folder scope needs a folder, else the run is refused
    ProcessDialog dialog(nullptr);
    QList<bool> shown;
    ModalAnswerer answerer;
    answerer.answer("ProcessDialog", [&](QWidget *) {
        for (const char *name : {"rbBatch", "rbRun"})
            shown << child<QRadioButton>(dialog, name)->isChecked();
        for (const char *name : {"cbSeparator", "cbRelative", "cbAutoClose"})
            shown << child<QCheckBox>(dialog, name)->isChecked();
        // Only two of the four options are changed here. After Ok the separator and auto close
        // must keep their stored values, although auto close is disabled in batch mode.
        child<QRadioButton>(dialog, "rbBatch")->setChecked(true);
        child<QCheckBox>(dialog, "cbRelative")->setChecked(false);
        child<ScopeBox>(dialog, "scopeBox")->setCurrentScope(ScopeBox::FolderFiles);
        child<QComboBox>(dialog, "comboFolder")->setCurrentText(folder.path());
        child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    // In the order of the two loops: batch off, run on, then the three check boxes, all on.
    QCOMPARE(shown, (QList<bool> {false, true, true, true, true}));
    const DSettings settings;
    QCOMPARE(settings.value("process/batch").toBool(), true);
    QCOMPARE(settings.value("process/separator").toBool(), true);
    QCOMPARE(settings.value("process/relative").toBool(), false);
    QCOMPARE(settings.value("process/autoclose").toBool(), true);
}

void TestProcessDialog::cancelWritesNothing()
{
    ScratchFolder folder;
    MdiArea area;
    QVERIFY(area.addFile(folder.write("a.dat", "A\n")));
    ProcessDialog dialog(&area);
    Recorder recorder(&dialog);
    ModalAnswerer answerer;
    answerer.answer("ProcessDialog", [&](QWidget *) {
        // Gives the dialog something it could store, so that the missing history afterwards is due
        // to Cancel and not to an empty field.
        child<QComboBox>(dialog, "comboExePath")->setCurrentText("/x/a");
        child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
    });
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    QVERIFY(recorder.lines.isEmpty());
    QCOMPARE(area.subWindowList().size(), 1);
    QVERIFY(!DSettings().contains("process/exeHistory"));
    // The absence of the keys means something only because init() removed the whole "process"
    // group beforehand.
    QVERIFY(!DSettings().contains("process/batch"));
}

// The model tree's request opens the dialog on the model scope, also on its first use.
void TestProcessDialog::modelScopeOnRequest()
{
    ScratchFolder folder;
    MdiArea area;
    QVERIFY(area.addFile(folder.write("a.dat", "A\n")));
    ProcessDialog dialog(&area);
    // The model is a different file from the one open in the area, so the active file and the
    // model cannot be confused.
    dialog.setModelFile(DFileFactory::getFile(folder.write("m.dat", "A\n"), false));
    dialog.activateModelScope();
    // Starts with a value that differs from the expected one, so the comparison fails if the
    // dialog was never answered.
    ScopeBox::Scope shown = ScopeBox::None;
    ModalAnswerer answerer;
    answerer.answer("ProcessDialog", [&](QWidget *) {
        shown = child<ScopeBox>(dialog, "scopeBox")->currentScope();
        dialog.reject();
    });
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    QCOMPARE(shown, ScopeBox::ModelFiles);
}

QTEST_MAIN(TestProcessDialog)
#include "tst_processdialog.moc"
