// The modify dialog run as a user runs it: options, scopes, confirmations and report lines.
#include "filetoolsfixture.h"

#include "core/card/cardlibrary.h"
#include "core/card/dfilecard.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "core/text/dutilities.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "filetools/modifydialog.h"
#include "search/toolprogressdialog.h"
#include "tests/support/modalanswerer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

#include <functional>

namespace {

// The values are bits, so one int carries any mix of options: Newline | Trim is 9, and run() tests
// each bit to set its check box.
enum Option { Newline = 1, Tabs = 2, Cards = 4, Trim = 8 };

using Setup = std::function<void(ModifyDialog &)>;

// The settings of one pass through the dialog. With the defaults a run ensures the final newline
// in the active file, so a test names just what differs from that.
struct Run
{
    // Held as int because an or of two enumerators is no longer an Option.
    int options = Newline;
    ScopeBox::Scope scope = ScopeBox::ActiveFile;
    bool inFiles = false;
    // An index into comboIncludeLevels, not a checked depth. With index 1 modelLevelLimit sees
    // model.dat and a.dat changed and sub/b.dat, one include further down, left alone.
    int levels = 0;
    QString folder;
    bool subfolders = false;
    // Called after the other widgets are set, so it can replace what run() chose, such as the
    // "Convert to" index, or reach widgets that have no member here.
    Setup setup;
};

} // namespace

// The tests share one shape: write files to the scratch folder, attach a Recorder, queue the
// answers in the order the windows will appear, call exec(), then compare report lines, disk bytes
// and open documents. The answers must be queued first, because exec() blocks until the dialog
// closes.
class TestModifyDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void reportLines_data();
    void reportLines();
    void okNeedsAnOption();
    void modelLevelLimit();
    void inFilesUpdatesOpenFiles_data();
    void inFilesUpdatesOpenFiles();
    void withoutInFilesOpensChangedFiles();
    void withoutInFilesTakesAnOpenTabsUnsavedText();
    void modelWalkKeepsItsTabInFront();
    void folderWithSubfolder();
    void linkOutOfTheFolderIsNotWritten();
    void inFilesBoxListsFilesOutsideTheModelFolder();
    void failedSaveKeepsTheOldBytes();
    void cancelDuringAllOpenFiles();
    void progressWindowFrame();
    void cancelInASaveQuestionEndsTheRun();
    void refusalsKeepTheDialogOpen_data();
    void refusalsKeepTheDialogOpen();
    void examplesToLargeFieldAndBack();
    void conversionWarnings_data();
    void conversionWarnings();
    void labelKeptThroughEveryForm();
    void folderSavesAsTheEditor_data();
    void folderSavesAsTheEditor();
    void largeFileKeepsTheWindowLive_data();
    void largeFileKeepsTheWindowLive();
    void cursorAndTagsStayWithTheirCards();

private:
    // Shows the dialog, sets the options and scope, clicks Ok; the answers follow for the boxes.
    void run(ModifyDialog &dialog, const Run &run, ModalAnswerer &answerer);
    // Trims the model of the file at path, without "In files", and returns the report's lines.
    QStringList trimModel(MdiArea &area, const QString &path);
    // Writes three nested model files and returns the path of the topmost one.
    QString model();
    // The library beside the program, for cards as the solver has them.
    static void loadShippedLibrary();

    // Set up once for the whole program. The tests that switch to the shipped library load this
    // one again when they end, since the loaded library is shared with the tests after them.
    ScratchFolder *library = nullptr;
    // Replaced for each test function and each data row, so files of one row are not met by the
    // folder walk of the next.
    ScratchFolder *folder = nullptr;
};

void TestModifyDialog::initTestCase()
{
    // A queued connection stores its arguments by metatype, so the type has to be registered
    // before a queued signal can carry a cursor.
    qRegisterMetaType<QTextCursor>();
    library = new ScratchFolder;
    FileToolsFixture::loadLibrary(*library);
}

// Qt Test calls this before each test function and, for tests with data, before each row.
void TestModifyDialog::init()
{
    folder = new ScratchFolder;
    DSettings settings;
    // Clears the options that an earlier run stored. okNeedsAnOption relies on a dialog that opens
    // with nothing chosen, and refusalsKeepTheDialogOpen checks that no option key was written.
    settings.remove("modify");
    settings.setValue("rezave/tagStr", "$#cv");
}

void TestModifyDialog::cleanup()
{
    delete folder;
    folder = nullptr;
}

// Nothing is shown here: the call queues the first answer and returns, and the lambda runs once
// the dialog comes up inside exec(). Answers for later boxes are queued after this call. The
// dialog thereby takes place 0 in boxes(), and the first message box is at(1). The settings are
// captured by copy, the dialog by reference, so the dialog must live until exec() is over.
void TestModifyDialog::run(ModifyDialog &dialog, const Run &run, ModalAnswerer &answerer)
{
    answerer.answer("ModifyDialog", [&dialog, run](QWidget *) {
        dialog.findChild<QCheckBox *>("cbEnsureNewlineAtEnd")->setChecked(run.options & Newline);
        dialog.findChild<QCheckBox *>("cbConvertTabs")->setChecked(run.options & Tabs);
        dialog.findChild<QCheckBox *>("cbConvertCards")->setChecked(run.options & Cards);
        dialog.findChild<QCheckBox *>("cbCleanWhitespace")->setChecked(run.options & Trim);
        // Index 2 is large field, 1 free field and 0 small field. Tests that need another target
        // set it in their setup.
        dialog.findChild<QComboBox *>("comboConvertTo")->setCurrentIndex(2);
        auto *scopeBox = dialog.findChild<ScopeBox *>("scopeBox");
        scopeBox->setCurrentScope(run.scope);
        scopeBox->findChild<QCheckBox *>("cbInFiles")->setChecked(run.inFiles);
        scopeBox->findChild<QComboBox *>("comboIncludeLevels")->setCurrentIndex(run.levels);
        scopeBox->findChild<QComboBox *>("comboFolder")->setCurrentText(run.folder);
        // Lets the folder scope take names of any kind, f.txt in reportLines among them.
        scopeBox->findChild<QComboBox *>("comboFileFilter")->setCurrentText("*");
        scopeBox->findChild<QCheckBox *>("cbIncludeSubfolders")->setChecked(run.subfolders);
        // Comes after the standard values, so that it overrides them, and before updateUi(), so
        // that the dialog's state takes its changes into account.
        if (run.setup)
            run.setup(dialog);
        // A disabled button ignores click(), so the enabled states are brought up to date before
        // Ok is pressed.
        dialog.updateUi();
        dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
}

// model.dat includes a.dat, which includes sub/b.dat; each has a trailing blank.
QStringList TestModifyDialog::trimModel(MdiArea &area, const QString &path)
{
    ModifyDialog dialog(&area);
    dialog.setModelFile(DFileFactory::getFile(path, false));
    Recorder recorder(&dialog);
    ModalAnswerer answerer;
    Run settings;
    settings.options = Trim;
    settings.scope = ScopeBox::ModelFiles;
    run(dialog, settings, answerer);
    dialog.exec();
    // QVERIFY cannot be used in a function that returns a value, as it leaves with a plain return.
    // The failure text is handed back as the one report line instead, and the caller's comparison
    // then prints it.
    if (!answerer.finish())
        return {answerer.failure()};
    return recorder.lines;
}

// The nesting gives three levels: the model itself, a.dat one include down and sub/b.dat two down,
// in a folder of its own. A full trim therefore reports three changed files with one blank each,
// and a run limited to one level reports two.
QString TestModifyDialog::model()
{
    folder->write("sub/b.dat", "$ b \n");
    folder->write("a.dat", "$ a \nINCLUDE 'sub/b.dat'\n");
    return folder->write("model.dat", "$ model \nINCLUDE 'a.dat'\n");
}

// Each row gives the complete report, from the "Actions" header to the closing line, so an extra
// or a missing line fails as well as a wrong one.
void TestModifyDialog::reportLines_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<int>("options");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("lines");

    const QString end = "~~~~~~~~";
    // Two blanks follow the a and the text ends without a newline, so both options find work.
    // Their results share one "Changed" line, in the order newline, then blanks.
    QTest::newRow("header with two options, changed")
        << int(ScopeBox::ActiveFile) << int(Newline | Trim) << false << QByteArray("a  \nb")
        << QStringList {"Actions: 'Ensure newline at end of file' & 'Trim trailing spaces'",
                        "Changed: 'f.txt' (new line added at end, 2 whitespace characters removed) [file]", end};
    QTest::newRow("skipped") << int(ScopeBox::ActiveFile) << int(Tabs) << false << QByteArray("a\n")
                             << QStringList {"Actions: 'Expand tabs to spaces'", "Skipped: 'f.txt' [file]", end};
    QTest::newRow("read-only editor") << int(ScopeBox::ActiveFile) << int(Newline) << true << QByteArray("a")
                                      << QStringList {"Actions: 'Ensure newline at end of file'",
                                                      "ERROR: 'Read-only mode is active' (f.txt) [file]", end};
    // The size is passed because the bytes include a zero, where a plain C string would end. The E
    // is written as \x45 since a letter E right after \x7f would be read as another hex digit of
    // that escape.
    QTest::newRow("folder, binary file")
        << int(ScopeBox::FolderFiles) << int(Newline) << false << QByteArray("\x7f\x45LF\0\1\2\3", 8)
        << QStringList {"Actions: 'Ensure newline at end of file'",
                        "ERROR: 'File is a non-text file and current setting does not allow for it.' (f.txt) [file]",
                        end};
    // One card of each kind: GRID can be converted and DEQATN is left as written. The report
    // therefore has a "Changed" line counting 1 card and a warning counting 1 card.
    const QByteArray equation = "BEGIN BULK\nDEQATN  7       G(X,Y)=X*Y\nGRID    1\n";
    const QString kept = "   Warning: 1 cards left as written, read by the solver in small field only (DEQATN) [file]";
    QTest::newRow("card read in small field only, open file")
        << int(ScopeBox::ActiveFile) << int(Cards) << false << equation
        << QStringList {"Actions: 'Convert Nastran card format'", "Changed: 'f.txt' (1 cards converted) [file]", kept,
                        end};
    // The same content and the same lines as the row before: a file on disk is reported as an open
    // one is.
    QTest::newRow("card read in small field only, folder")
        << int(ScopeBox::FolderFiles) << int(Cards) << false << equation
        << QStringList {"Actions: 'Convert Nastran card format'", "Changed: 'f.txt' (1 cards converted) [file]", kept,
                        end};
    // In the model scope the name of a skipped file stands without quotes, unlike the 'f.txt' of
    // the active file scope.
    QTest::newRow("model, check found nothing")
        << int(ScopeBox::ModelFiles) << int(Trim) << false << QByteArray("a\n")
        << QStringList {"Actions: 'Trim trailing spaces'", "Skipped: f.txt [file]", end};
    // The model file itself has nothing to trim, but its include is a binary file. The report
    // holds both results, and the error names the included file rather than the one that includes
    // it.
    QTest::newRow("model, check failed")
        << int(ScopeBox::ModelFiles) << int(Trim) << false << QByteArray("INCLUDE 'bin.dat'\n")
        << QStringList {"Actions: 'Trim trailing spaces'", "Skipped: f.txt [file]",
                        "ERROR: File is a non-text file and current setting does not allow for it. (bin.dat) [file]",
                        end};
}

void TestModifyDialog::reportLines()
{
    QFETCH(int, scope);
    QFETCH(int, options);
    QFETCH(bool, readOnly);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, lines);

    // Written for every row though one row includes it. The folder rows do not meet it, because
    // they run on the "only" folder.
    folder->write("bin.dat", QByteArray("\x7f\x45LF\0\1\2\3", 8));
    const QString path = folder->write(scope == ScopeBox::FolderFiles ? "only/f.txt" : "f.txt", content);
    MdiArea area;
    ModifyDialog dialog(&area);
    if (scope == ScopeBox::ActiveFile) {
        QVERIFY(area.addFile(path));
        // Set after the file is open, since it is the editor, not the file on disk, that the row
        // makes read-only.
        area.currentSubWindow()->editor->setReadOnly(readOnly);
    }
    if (scope == ScopeBox::ModelFiles)
        dialog.setModelFile(DFileFactory::getFile(path, false));
    Recorder recorder(&dialog);
    ModalAnswerer answerer;
    Run settings;
    settings.scope = ScopeBox::Scope(scope);
    settings.options = options;
    settings.folder = QFileInfo(path).absolutePath();
    run(dialog, settings, answerer);
    // The folder scope asks for confirmation before it writes. The active file and the model
    // without "In files" ask nothing, so an answer queued for them would be left over.
    if (scope == ScopeBox::FolderFiles)
        answerer.press(QMessageBox::Ok);
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    QCOMPARE(recorder.lines, lines);
}

// Opens the dialog with no stored option and expects Ok and the conversion frame to be disabled
// until a box is ticked.
void TestModifyDialog::okNeedsAnOption()
{
    MdiArea area;
    QVERIFY(area.addFile(folder->write("f.txt", "a")));
    ModifyDialog dialog(&area);
    // Both start as true, so the checks after exec() also fail when the lambda did not get to run.
    bool okEnabled = true;
    bool frameEnabled = true;
    ModalAnswerer answerer;
    answerer.answer("ModifyDialog", [&](QWidget *) {
        QPushButton *ok = dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
        okEnabled = ok->isEnabled();
        frameEnabled = dialog.findChild<QWidget *>("frameConvert")->isEnabled();
        // A real click, so the state has to follow from the dialog's own signal handling. No
        // updateUi() call helps here, unlike in run().
        dialog.findChild<QCheckBox *>("cbConvertCards")->click();
        QVERIFY(ok->isEnabled());
        QVERIFY(dialog.findChild<QWidget *>("frameConvert")->isEnabled());
        // Ends exec() without starting a run.
        dialog.reject();
    });
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    QVERIFY(!okEnabled);
    QVERIFY(!frameEnabled);
}

// With include levels at index 1 the walk takes the model and the files it includes directly. The
// file at the second level keeps its trailing blank on disk.
void TestModifyDialog::modelLevelLimit()
{
    const QString path = model();
    MdiArea area;
    ModifyDialog dialog(&area);
    dialog.setModelFile(DFileFactory::getFile(path, false));
    Recorder recorder(&dialog);
    ModalAnswerer answerer;
    Run settings;
    settings.options = Trim;
    settings.scope = ScopeBox::ModelFiles;
    settings.inFiles = true;
    settings.levels = 1;
    run(dialog, settings, answerer);
    answerer.press(QMessageBox::Ok);
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    QCOMPARE(recorder.lines,
             (QStringList {"Actions: 'Trim trailing spaces'",
                           "Changed: 'model.dat' (1 whitespace characters removed) [file]",
                           "Changed: 'a.dat' (1 whitespace characters removed) [file]", "~~~~~~~~"}));
    QCOMPARE(readAll(path), QByteArray("$ model\nINCLUDE 'a.dat'\n"));
    QCOMPARE(readAll(folder->filePath("a.dat")), QByteArray("$ a\nINCLUDE 'sub/b.dat'\n"));
    QCOMPARE(readAll(folder->filePath("sub/b.dat")), QByteArray("$ b \n"));
    // "In files" changes the disk directly, so no tab is opened for the files it wrote.
    QCOMPARE(area.subWindowList().size(), 0);
}

void TestModifyDialog::inFilesUpdatesOpenFiles_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<bool>("unsaved");
    QTest::newRow("model, clean tab") << int(ScopeBox::ModelFiles) << false;
    QTest::newRow("folder, clean tab") << int(ScopeBox::FolderFiles) << false;
    QTest::newRow("model, unsaved changes") << int(ScopeBox::ModelFiles) << true;
}

// The run goes to its end with the model file open and in front: a clean tab shows the new text
// as saved, with no question; a tab with unsaved changes keeps them, and after the run its
// window asks whether to reload what the tool wrote.
void TestModifyDialog::inFilesUpdatesOpenFiles()
{
    QFETCH(int, scope);
    QFETCH(bool, unsaved);
    const QString path = model();
    MdiArea area;
    // For the unsaved rows the tab holds an extra first line, "$ mine", that the disk does not
    // have, as the comparison below shows.
    MdiSubWindow *window = FileToolsFixture::openInFront(area, path, unsaved);
    QVERIFY(window);
    QSharedPointer<DFile> file = window->file();
    ModifyDialog dialog(&area);
    dialog.setModelFile(file);
    Recorder recorder(&dialog);
    ModalAnswerer answerer;
    Run settings;
    settings.options = Trim;
    settings.scope = ScopeBox::Scope(scope);
    settings.inFiles = true;
    settings.folder = folder->path();
    // Needed by the folder row: sub/b.dat is in a subfolder, and without it that row would report
    // two changed files instead of the three of the model rows.
    settings.subfolders = true;
    run(dialog, settings, answerer);
    answerer.press(QMessageBox::Ok);
    // Stays at -1 when the question does not come, which no line count can equal.
    int linesAtQuestion = -1;
    if (unsaved) {
        answerer.answer("QMessageBox", [&](QWidget *box) {
            // Taken at the moment the question appears. If it came in the middle of the run, later
            // report lines would make the final count larger than this one.
            linesAtQuestion = recorder.lines.size();
            static_cast<QMessageBox *>(box)->button(QMessageBox::No)->click();
        });
    }
    dialog.exec();
    // Keeps the event loop going after the dialog has closed. The reload question comes after the
    // run, and the checks must wait until it has been asked and answered.
    QTest::qWait(800);
    QVERIFY_ANSWERED(answerer);
    QCOMPARE(recorder.lines.filter("Changed: ").size(), 3);
    QCOMPARE(readAll(path), QByteArray("$ model\nINCLUDE 'a.dat'\n"));
    QCOMPARE(readAll(folder->filePath("sub/b.dat")), QByteArray("$ b\n"));
    QCOMPARE(area.subWindowList().size(), 1);
    if (unsaved) {
        // The tab still has the blank after "$ model" although the disk copy has lost it: the
        // tool's text was not merged into the unsaved one.
        QCOMPARE(window->editor->document()->toPlainText(), QString("$ mine\n$ model \nINCLUDE 'a.dat'\n"));
        QVERIFY(file->isDocumentModified());
        // Compares the first line of the question and leaves the rest of its wording free.
        QCOMPARE(answerer.boxes().last().text.section('\n', 0, 0),
                 QString("Modify Files changed this file on disk while it holds unsaved changes here."));
        QCOMPARE(linesAtQuestion, recorder.lines.size()); // asked when the run was over
    } else {
        QCOMPARE(window->editor->document()->toPlainText(), QString("$ model\nINCLUDE 'a.dat'\n"));
        QVERIFY(!file->isDocumentModified());
        // The tool's own write must not leave a clean tab marked as changed by some other program.
        QVERIFY(!file->isExternallyChanged);
        QCOMPARE(file->text(false), QString("$ model\nINCLUDE 'a.dat'\n"));
    }
}

// Without "In files" a file that needs a change is opened in a tab and changed there, unsaved. A
// file with nothing to change is checked but gets no tab.
void TestModifyDialog::withoutInFilesOpensChangedFiles()
{
    const QString path = model();
    folder->write("a.dat", "$ a\nINCLUDE 'sub/b.dat'\n"); // nothing to trim
    MdiArea area;
    QCOMPARE(trimModel(area, path),
             (QStringList {"Actions: 'Trim trailing spaces'",
                           "Changed: 'model.dat' (1 whitespace characters removed) [file]", "Skipped: a.dat [file]",
                           "Changed: 'b.dat' (1 whitespace characters removed) [file]", "~~~~~~~~"}));
    // The tabs of model.dat and b.dat. The skipped a.dat was read on the way to b.dat without
    // being opened.
    QCOMPARE(area.subWindowList().size(), 2);
    QSharedPointer<DFile> b = DFileFactory::getFile(folder->filePath("sub/b.dat"), false);
    QCOMPARE(b->type, DFile::NastranModel);
    QCOMPARE(b->document()->toPlainText(), QString("$ b\n"));
    // The change is in the document alone: it is marked as modified, and the disk still has the
    // blank.
    QVERIFY(b->isDocumentModified());
    QCOMPARE(readAll(b->path()), QByteArray("$ b \n"));
}

// Without "In files" a model file open in a tab is changed there from its unsaved text, not from
// the text on disk: the tab's new trailing blank goes, the disk, which has none, stays as it is.
void TestModifyDialog::withoutInFilesTakesAnOpenTabsUnsavedText()
{
    folder->write("a.dat", "$ a\n");
    const QString path = folder->write("model.dat", "$ model\nINCLUDE 'a.dat'\n");
    MdiArea area;
    QVERIFY(area.addFile(folder->filePath("a.dat")));
    MdiSubWindow *tab = area.currentSubWindow();
    // A cursor of its own on the document, so the edit leaves the tab with unsaved text as typing
    // would.
    QTextCursor cursor(tab->editor->document());
    cursor.movePosition(QTextCursor::End);
    // This blank exists in the tab and nowhere on disk. A tool that read the file from disk would
    // report a.dat as skipped.
    cursor.insertText("GRID    1 \n");
    QCOMPARE(trimModel(area, path),
             (QStringList {"Actions: 'Trim trailing spaces'", "Skipped: model.dat [file]",
                           "Changed: 'a.dat' (1 whitespace characters removed) [file]", "~~~~~~~~"}));
    QCOMPARE(tab->editor->document()->toPlainText(), QString("$ a\nGRID    1\n"));
    QCOMPARE(readAll(folder->filePath("a.dat")), QByteArray("$ a\n"));
}

// The files a model walk opens come to the front one by one; the model's tab comes back after the
// run, so that the model tree and the tools go on with the model the user asked about.
void TestModifyDialog::modelWalkKeepsItsTabInFront()
{
    const QString path = model();
    MdiArea area;
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QVERIFY(area.addFile(path));
    const QSharedPointer<DFile> modelFile = DFileFactory::getFile(path, false);
    ModifyDialog dialog(&area);
    dialog.setModelFile(modelFile);
    ModalAnswerer answerer;
    Run settings;
    settings.options = Trim;
    settings.scope = ScopeBox::ModelFiles;
    run(dialog, settings, answerer);
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    // Makes sure the walk did open other tabs. With a single tab the check below would hold
    // without showing anything.
    QVERIFY(area.subWindowList().size() > 1);
    QCOMPARE(area.currentSubWindow()->file()->path(), modelFile->path());
}

// Tabs are expanded to stops eight columns apart, not to a fixed number of blanks. In "a\tb" the
// tab starts at column 1 and becomes 7 blanks, while the tab at the start of a line becomes 8.
void TestModifyDialog::folderWithSubfolder()
{
    const QString a = folder->write("f/a.dat", "a\tb\n");
    const QString b = folder->write("f/sub/b.dat", "\t\n");
    MdiArea area;
    ModifyDialog dialog(&area);
    Recorder recorder(&dialog);
    ModalAnswerer answerer;
    Run settings;
    settings.options = Tabs;
    settings.scope = ScopeBox::FolderFiles;
    settings.folder = folder->filePath("f");
    settings.subfolders = true;
    run(dialog, settings, answerer);
    answerer.press(QMessageBox::Ok);
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    // Box 0 is the modify dialog, so the confirmation is box 1.
    QCOMPARE(answerer.boxes().at(1).text,
             QString("Modifications will be made directly to the files within the "
                     "folder\nTHIS CANNOT BE UNDONE!\n\nOK to continue?"));
    QCOMPARE(readAll(a), QByteArray("a       b\n"));
    QCOMPARE(readAll(b), QByteArray("        \n"));
    // The header, one line for each of the two files and the closing line.
    QCOMPARE(recorder.lines.size(), 4);
    QVERIFY(recorder.lines.contains("Changed: 'b.dat' (1 tabs converted to spaces) [file]"));
    // Only the two files: no temporary file of a save was met as a third.
    QCOMPARE(QDir(folder->filePath("f")).entryList(QDir::Files).size(), 1);
}

// The walk with subfolders reaches o.dat through the link, sees that the real file lies outside
// the chosen folder, and reports it as an error in place of writing it. The run goes on with the
// file inside.
void TestModifyDialog::linkOutOfTheFolderIsNotWritten()
{
    const QString outside = folder->write("outside/o.dat", "o \n");
    const QString inside = folder->write("f/i.dat", "i \n");
    // The link points to a folder, so it is the subfolder option that leads the walk through it.
    QVERIFY(QFile::link(folder->filePath("outside"), folder->filePath("f/link")));
    MdiArea area;
    ModifyDialog dialog(&area);
    Recorder recorder(&dialog);
    ModalAnswerer answerer;
    Run settings;
    settings.options = Trim;
    settings.scope = ScopeBox::FolderFiles;
    settings.folder = folder->filePath("f");
    settings.subfolders = true;
    run(dialog, settings, answerer);
    answerer.press(QMessageBox::Ok);
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    QCOMPARE(
        recorder.lines,
        (QStringList {"Actions: 'Trim trailing spaces'", "ERROR: 'outside the folder (symbolic link)' (o.dat) [file]",
                      "Changed: 'i.dat' (1 whitespace characters removed) [file]", "~~~~~~~~"}));
    QCOMPARE(readAll(outside), QByteArray("o \n"));
    QCOMPARE(readAll(inside), QByteArray("i\n"));
}

// The confirmation for a model lists the files that lie outside the model's own folder, since
// these may be ones the user did not expect to change. It is asked before the files are looked at
// for changes: here there is nothing to trim.
void TestModifyDialog::inFilesBoxListsFilesOutsideTheModelFolder()
{
    const QString outside = folder->write("other/o.dat", "o\n");
    const QString path = folder->write("m/model.dat", "INCLUDE '../other/o.dat'\n");
    MdiArea area;
    ModifyDialog dialog(&area);
    dialog.setModelFile(DFileFactory::getFile(path, false));
    ModalAnswerer answerer;
    Run settings;
    settings.options = Trim;
    settings.scope = ScopeBox::ModelFiles;
    settings.inFiles = true;
    run(dialog, settings, answerer);
    answerer.press(QMessageBox::Ok);
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    const ModalAnswerer::Box &box = answerer.boxes().at(1);
    QCOMPARE(box.text,
             QString("With the 'In files' option set, modifications will be made directly to the model "
                     "files\nTHIS CANNOT BE UNDONE!\n\nOK to continue?"));
    // One path alone: model.dat lies in the model folder and is not listed.
    QCOMPARE(box.detailedText, QDir::toNativeSeparators(outside));
    // Pressing Enter without reading must not start changes that cannot be undone.
    QCOMPARE(box.defaultButton, QString("Cancel"));
}

void TestModifyDialog::failedSaveKeepsTheOldBytes()
{
    // 100 bytes with a tab at column 10. The tab expands to 6 blanks, up to column 16, so the new
    // text has 99 + 6 = 105 bytes.
    QByteArray old(100, 'a');
    old.replace(10, 1, "\t");
    const QString path = folder->write("f/long.dat", old);
    MdiArea area;
    ModifyDialog dialog(&area);
    Recorder recorder(&dialog);
    ModalAnswerer answerer;
    Run settings;
    settings.options = Tabs;
    settings.scope = ScopeBox::FolderFiles;
    settings.folder = folder->filePath("f");
    run(dialog, settings, answerer);
    answerer.press(QMessageBox::Ok);
    {
        // Allows 102 bytes: enough for the old text, too few for the new 105, so the write fails
        // part way. The block ends the limit before the checks run.
        FileSizeLimit limit(old.size() + 2);
        dialog.exec();
    }
    QVERIFY_ANSWERED(answerer);
    QCOMPARE(recorder.lines.size(), 3);
    // The reason in the middle comes from the failed write and may differ between systems, so the
    // test pins the start and the file name at the end.
    QVERIFY2(recorder.lines.at(1).startsWith("ERROR: '") && recorder.lines.at(1).endsWith("' (long.dat) [file]"),
             qPrintable(recorder.lines.at(1)));
    QCOMPARE(readAll(path), old);
    QSharedPointer<DFile> file = DFileFactory::getFile(path, false);
    // After the failed save the file object must not be left marked as holding a change.
    QVERIFY(!file->isStreamModified);
}

// Cancels from within the run, when the first file has been reported as written. That file keeps
// its change and its report line, the files after it are not touched, and the report still gets
// its closing line.
void TestModifyDialog::cancelDuringAllOpenFiles()
{
    MdiArea area;
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        QVERIFY(area.addFile(folder->write(name, "x")));
    ModifyDialog dialog(&area);
    Recorder recorder(&dialog);
    connect(dialog.toolReport(), &ToolReport::fileWritten, &dialog,
            [&dialog]() { dialog.findChild<ToolProgressDialog *>()->cancel(); });
    ModalAnswerer answerer;
    Run settings;
    settings.scope = ScopeBox::AllFiles;
    run(dialog, settings, answerer);
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    QCOMPARE(
        recorder.lines,
        (QStringList {"Actions: 'Ensure newline at end of file'", "Changed: 'a.txt' (new line added at end) [file]",
                      "  *** CANCELED BY USER ***", "~~~~~~~~"}));
    // The options are stored although the run was canceled. A refused confirmation, in contrast,
    // stores nothing.
    QCOMPARE(DSettings().value("modify/optNewline").toBool(), true);
    // The second tab, b.txt, still lacks the newline.
    QCOMPARE(area.subWindowList().at(1)->editor->document()->toPlainText(), QString("x"));
}

// The progress window has a title and a close button (its cancel), and no minimize or maximize
// button: maximized, it covered the screen with one line of text.
void TestModifyDialog::progressWindowFrame()
{
    MdiArea area;
    QVERIFY(area.addFile(folder->write("a.txt", "x")));
    ModifyDialog dialog(&area);
    // Starts with no flag set, so the first three checks fail if no file was written and the flags
    // were not read.
    Qt::WindowFlags frame;
    // The flags are read from within the run, when the progress window is sure to exist.
    connect(dialog.toolReport(), &ToolReport::fileWritten, &dialog,
            [&dialog, &frame]() { frame = dialog.findChild<ToolProgressDialog *>()->windowFlags(); });
    ModalAnswerer answerer;
    Run settings;
    run(dialog, settings, answerer);
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    // Qt honours the title and button hints one by one when this flag is set, which is what allows
    // a close button without the other two.
    QVERIFY(frame.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(frame.testFlag(Qt::WindowTitleHint));
    QVERIFY(frame.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!frame.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!frame.testFlag(Qt::WindowMaximizeButtonHint));
}

// Cancel in a save question ends the run as the progress window's Cancel does: the file asked
// about is left as it is, no other file is asked about or changed.
void TestModifyDialog::cancelInASaveQuestionEndsTheRun()
{
    // The byte E9 opens a three-byte sequence in UTF-8, and a blank cannot continue it, so the
    // text cannot be decoded. The blank before the newline gives Trim something to change, without
    // which no save would be needed.
    const QByteArray undecodable = "a \xE9 \n";
    folder->write("f/a.dat", undecodable);
    folder->write("f/b.dat", undecodable);
    MdiArea area;
    ModifyDialog dialog(&area);
    Recorder recorder(&dialog);
    ModalAnswerer answerer;
    Run settings;
    settings.options = Trim;
    settings.scope = ScopeBox::FolderFiles;
    settings.folder = folder->filePath("f");
    run(dialog, settings, answerer);
    answerer.press(QMessageBox::Ok);
    answerer.press("Cancel");
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    // The dialog, the folder confirmation and one save question. A fourth box would mean the
    // second file was asked about after the cancel.
    QCOMPARE(answerer.boxes().size(), 3);
    QCOMPARE(readAll(folder->filePath("f/a.dat")), undecodable);
    QCOMPARE(readAll(folder->filePath("f/b.dat")), undecodable);
    QCOMPARE(recorder.lines.filter("CANCELED BY USER").size(), 1);
    QCOMPARE(recorder.lines.filter("Changed:").size(), 0);
    QCOMPARE(recorder.lines.last(), QString("~~~~~~~~"));
}

void TestModifyDialog::refusalsKeepTheDialogOpen_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<bool>("missingFolder");
    QTest::addColumn<QString>("text");

    QTest::newRow("in files, cancelled") << int(ScopeBox::ModelFiles) << false
                                         << "With the 'In files' option set, modifications will be made directly to "
                                            "the model files\nTHIS CANNOT BE UNDONE!\n\nOK to continue?";
    QTest::newRow("folder, cancelled") << int(ScopeBox::FolderFiles) << false
                                       << "Modifications will be made directly to the files within the "
                                          "folder\nTHIS CANNOT BE UNDONE!\n\nOK to continue?";
    // The place marker is filled with the folder's path in the test, as the scratch folder is not
    // known when the rows are built.
    QTest::newRow("folder missing") << int(ScopeBox::FolderFiles) << true << "Specified folder does not exist!\n'%1'";
}

// A refused confirmation or a missing folder returns the user to the dialog with the input kept.
// Nothing is reported, stored or written.
void TestModifyDialog::refusalsKeepTheDialogOpen()
{
    QFETCH(int, scope);
    QFETCH(bool, missingFolder);
    QFETCH(QString, text);

    const QString path = model();
    MdiArea area;
    ModifyDialog dialog(&area);
    dialog.setModelFile(DFileFactory::getFile(path, false));
    Recorder recorder(&dialog);
    ModalAnswerer answerer;
    Run settings;
    settings.options = Trim;
    settings.scope = ScopeBox::Scope(scope);
    settings.inFiles = true;
    settings.folder = missingFolder ? folder->filePath("nowhere") : folder->path();
    run(dialog, settings, answerer);
    bool stillOpen = false;
    answerer.answer("QMessageBox", [&](QWidget *widget) {
        auto *box = static_cast<QMessageBox *>(widget);
        // The missing folder is a plain message with Ok. The two confirmations are refused with
        // Cancel.
        box->button(missingFolder ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        // Looks at the dialog a little later, when the message box has closed and the dialog has
        // handled its result. If the dialog closed by itself, exec() returns earlier and stillOpen
        // remains false. The reject() is what ends exec() in the good case.
        QTimer::singleShot(200, &dialog, [&]() {
            stillOpen = dialog.isVisible();
            dialog.reject();
        });
    });
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    QCOMPARE(answerer.boxes().at(1).text, text.contains("%1") ? text.arg(settings.folder) : text);
    QVERIFY(stillOpen);
    // Not even the "Actions" header: the report starts after the last confirmation.
    QVERIFY(recorder.lines.isEmpty());
    QVERIFY(!DSettings().contains("modify/optTrimSpaces"));
    QCOMPARE(readAll(path), QByteArray("$ model \nINCLUDE 'a.dat'\n"));
}

// The example decks converted to large field and back with the folder scope keep every card's
// values and problems, as the card writer's small-field text of each card shows.
void TestModifyDialog::examplesToLargeFieldAndBack()
{
    {
        DSettings settings;
        settings.setValue("rezave/libraryPath", "./libraries");
        settings.setValue("rezave/nastranVersion", "NX Nastran 10");
    }
    CardLibrary::rescanFolder();
    QVERIFY(CardLibrary::load());
    const QDir examples(QStringLiteral(CORVALE_SOURCE_DIR "/examples"));
    const QStringList names = examples.entryList({"*.dat", "*.bdf"}, QDir::Files);
    // The counts of changed files further down, 3 and 4, hold for exactly these decks. A deck
    // added to the examples is noticed here first.
    QCOMPARE(names.size(), 4);
    // Reads a deck card by card and writes each card in small field, with a mark for an error or a
    // warning. The form on disk drops out, so lists taken before and after the conversions differ
    // only if a value, a problem or the number of cards changed.
    const auto cardTexts = [this](const QString &name) {
        QStringList texts;
        QFile file(folder->filePath("f/" + name));
        if (!file.open(QIODevice::ReadOnly))
            return texts;
        const QSharedPointer<QVector<DFileCard>> records = DFileCard::index(QString::fromUtf8(file.readAll()), nullptr);
        for (const DFileCard &record : qAsConst(*records))
            texts << record.card.toText(0) + (record.hasError ? " error" : record.hasWarning ? " warning" : "");
        return texts;
    };
    QHash<QString, QStringList> before;
    for (const QString &name : names) {
        QFile source(examples.filePath(name));
        QVERIFY(source.open(QIODevice::ReadOnly));
        // The run works on copies in the scratch folder, so the example files in the source tree
        // stay as they are.
        folder->write("f/" + name, source.readAll());
        before.insert(name, cardTexts(name));
        // An unreadable file gives an empty list, and two empty lists would compare as equal in
        // the end.
        QVERIFY(!before.value(name).isEmpty());
    }

    MdiArea area;
    ModifyDialog dialog(&area);
    // To large field first and then to small, each pass starting from what the one before wrote.
    for (int format : {2, 0}) {
        Recorder recorder(&dialog);
        ModalAnswerer answerer;
        Run settings;
        settings.options = Cards;
        settings.scope = ScopeBox::FolderFiles;
        settings.folder = folder->filePath("f");
        settings.setup
            = [format](ModifyDialog &d) { d.findChild<QComboBox *>("comboConvertTo")->setCurrentIndex(format); };
        run(dialog, settings, answerer);
        answerer.press(QMessageBox::Ok);
        dialog.exec();
        QVERIFY_ANSWERED(answerer);
        // plate_props.bdf is in large field already.
        QVERIFY2(recorder.lines.filter("Changed: ").size() == (format == 2 ? 3 : 4),
                 qPrintable(recorder.lines.join("\n")));
        // Shows that the first pass did write large field. Without it a conversion that did
        // nothing would pass the final comparison.
        if (format == 2)
            QVERIFY(QString::fromUtf8(readAll(folder->filePath("f/plate_mesh.bdf"))).contains("GRID*"));
    }
    for (const QString &name : names)
        QCOMPARE(cardTexts(name), before.value(name));
    FileToolsFixture::loadLibrary(*library);
}

// Leaves the shipped library loaded for whatever runs next, so a caller has to load the fixture's
// library again when it is done.
void TestModifyDialog::loadShippedLibrary()
{
    {
        DSettings settings;
        settings.setValue("rezave/libraryPath", "./libraries");
        settings.setValue("rezave/nastranVersion", "NX Nastran 10");
    }
    CardLibrary::rescanFolder();
    QVERIFY(CardLibrary::load());
}

// Each row is run on an open document and on a folder, so its lines must hold for both.
void TestModifyDialog::conversionWarnings_data()
{
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<int>("target"); // the index of "Convert to"
    QTest::addColumn<bool>("forced");
    QTest::addColumn<QStringList>("lines");

    const QString header = "Actions: 'Convert Nastran card format'";
    const QString end = "~~~~~~~~";
    const QByteArray equation = "DEQATN  7       G(X,Y)=X*Y\n";
    // The card is in small field already, so the target asks nothing of it and no warning is due.
    QTest::newRow("small field only, forced to small: nothing left undone")
        << equation << 0 << true << QStringList {header, "Skipped: 'f.dat' [file]", end};
    // Skipped and a warning together: the file did not change, yet a card was meant to be
    // converted and could not be.
    QTest::newRow("small field only, to free")
        << equation << 1 << false
        << QStringList {header, "Skipped: 'f.dat' [file]",
                        "   Warning: 1 cards left as written, read by the solver in small field only (DEQATN) [file]",
                        end};
    QTest::newRow("label over several fields, to large")
        << readAll(CORVALE_SOURCE_DIR "/tests/core/data/monpnt1-label.bdf") << 2 << false
        << QStringList {header, "Changed: 'f.dat' (1 cards converted) [file]",
                        "   Warning: 1 cards left as written, a text of theirs runs over several fields (MONPNT1) "
                        "[file]",
                        end};
    // Forced to large every card is rewritten; to free one is named, which the counts leave out.
    const QByteArray unfree = "EIGRL   1\n+       A=1,2\nEIGRL   2\n+       A=1,2\nGRID    1\n";
    QTest::newRow("text with a comma, forced to large")
        << unfree << 2 << true << QStringList {header, "Changed: 'f.dat' (3 cards converted) [file]", end};
    // In free field the comma separates fields, so the value "A=1,2" would be read back as two.
    // Both EIGRL cards stay and are named, and GRID is the 1 card converted. Large field has no
    // such limit, hence 3 in the row before.
    QTest::newRow("text with a comma, forced to free")
        << unfree << 1 << true
        << QStringList {header, "Changed: 'f.dat' (1 cards converted) [file]",
                        "   Warning: 2 cards left as written, a value does not fit free field (EIGRL) [file]", end};
    const QByteArray largeReals = "GRID*   1                               -1.20583-6      1.5\n*       0.\n"
                                  "GRID*   2                               3.14159265      2.\n*       0.\n";
    // -1.20583-6 and 3.14159265 take 10 characters each, which fit a 16-column field but not the 8
    // of a small one. That is one rounded value per card, 2 in all; 1.5, 2. and 0. fit as they
    // are.
    QTest::newRow("large-field reals, to small")
        << largeReals << 0 << false
        << QStringList {header, "Changed: 'f.dat' (2 cards converted) [file]",
                        "   Warning: 2 values rounded to fit small field [file]", end};
    // The numbers are the same as for small field: a value in free field is held to eight
    // characters too.
    QTest::newRow("large-field reals, to free")
        << largeReals << 1 << false
        << QStringList {header, "Changed: 'f.dat' (2 cards converted) [file]",
                        "   Warning: 2 values rounded to fit free field [file]", end};
}

// The report of a card conversion names what it left as written and counts the values it rounded,
// in the open document and in a folder's file alike.
void TestModifyDialog::conversionWarnings()
{
    QFETCH(QByteArray, card);
    QFETCH(int, target);
    QFETCH(bool, forced);
    QFETCH(QStringList, lines);
    loadShippedLibrary();
    // The guard runs on every way out, a failed QVERIFY included, so the tests that follow find
    // the fixture's library loaded.
    const auto restore = qScopeGuard([this] { FileToolsFixture::loadLibrary(*library); });
    // The order matters little to the result, but each pass builds its own area, dialog and
    // recorder, so no line or tab carries over.
    for (const ScopeBox::Scope scope : {ScopeBox::ActiveFile, ScopeBox::FolderFiles}) {
        // The folder pass has a folder of its own, as the file of the first pass would otherwise
        // be met too. Rows that begin with BEGIN BULK are written as they are, and the others get
        // the line put in front.
        const QString path = folder->write(scope == ScopeBox::FolderFiles ? "only/f.dat" : "f.dat",
                                           card.startsWith("BEGIN BULK") ? card : "BEGIN BULK\n" + card);
        MdiArea area;
        ModifyDialog dialog(&area);
        if (scope == ScopeBox::ActiveFile)
            QVERIFY(area.addFile(path));
        Recorder recorder(&dialog);
        ModalAnswerer answerer;
        Run settings;
        settings.scope = scope;
        settings.options = Cards;
        settings.folder = QFileInfo(path).absolutePath();
        settings.setup = [target, forced](ModifyDialog &d) {
            d.findChild<QComboBox *>("comboConvertTo")->setCurrentIndex(target);
            d.findChild<QCheckBox *>("cbConvertHard")->setChecked(forced);
        };
        run(dialog, settings, answerer);
        if (scope == ScopeBox::FolderFiles)
            answerer.press(QMessageBox::Ok);
        dialog.exec();
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(recorder.lines, lines);
    }
}

// The label of monpnt1-label.bdf (one text over fields 3 to 9, with a blank at column 41) comes
// back byte for byte from small to large, free and small field again.
void TestModifyDialog::labelKeptThroughEveryForm()
{
    loadShippedLibrary();
    const auto restore = qScopeGuard([this] { FileToolsFixture::loadLibrary(*library); });
    const QByteArray deck = readAll(CORVALE_SOURCE_DIR "/tests/core/data/monpnt1-label.bdf");
    // Column 41 is the first of field 6, columns 41 to 48. A conversion that trimmed the fields
    // one by one would lose that blank and join "Outboard" and "FX".
    const QByteArray card = "MONPNT1 WGAROB1 Right Wing Aero Outboard FX\n"
                            "        1       WGAROB          114.834 149.201 2.31613\n";
    // Checks the input first: if the deck were changed, the comparison in the loop would blame the
    // conversion.
    QVERIFY(deck.contains(card));
    const QString path = folder->write("f.dat", deck);
    MdiArea area;
    QVERIFY(area.addFile(path));
    ModifyDialog dialog(&area);
    // The three passes work on the same open document, so each starts from the text the last one
    // left, and a loss in one form would show in those after it.
    for (const int target : {2, 1, 0}) {
        // New for each pass, so that the counts below are those of one run.
        Recorder recorder(&dialog);
        ModalAnswerer answerer;
        Run settings;
        settings.options = Cards;
        settings.setup
            = [target](ModifyDialog &d) { d.findChild<QComboBox *>("comboConvertTo")->setCurrentIndex(target); };
        run(dialog, settings, answerer);
        dialog.exec();
        QVERIFY_ANSWERED(answerer);
        const QString text = area.currentSubWindow()->editor->document()->toPlainText();
        QVERIFY2(text.contains(QString::fromLatin1(card)), qPrintable(text));
        // The GRID beside it is rewritten each time.
        QVERIFY2(recorder.lines.contains("Changed: 'f.dat' (1 cards converted) [file]"),
                 qPrintable(recorder.lines.join('\n')));
        // To large and to free the label is left as written and named in a warning. To small it
        // already has the wanted form, so there is nothing to warn about.
        QCOMPARE(recorder.lines.filter("(MONPNT1)").size(), target == 0 ? 0 : 1);
    }
}

void TestModifyDialog::folderSavesAsTheEditor_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("line");
    const QByteArray undecodable = "a \xE9 \n";
    // "No" refuses this one file. Its bytes stay, trailing blank included, and the report gives
    // the reason as an error.
    QTest::newRow("undecodable bytes, No")
        << undecodable << "No" << false << undecodable
        << "ERROR: 'The file holds bytes that are not valid UTF-8, which the save would replace.' (f.dat) [file]";
    // "Yes" accepts the loss: E9 becomes the replacement character U+FFFD, whose UTF-8 bytes are
    // EF BF BD, and the blank after it is trimmed.
    QTest::newRow("undecodable bytes, Yes") << undecodable << "Yes" << false << QByteArray("a \xEF\xBF\xBD\n")
                                            << "Changed: 'f.dat' (1 whitespace characters removed) [file]";
    QTest::newRow("hard link") << QByteArray("a  \n") << QString() << true << QByteArray("a\n")
                               << "Changed: 'f.dat' (2 whitespace characters removed) [file]";
}

// A folder run saves each file as the editor's save would: undecodable bytes are asked about, and
// the save mode keeps a file's other names.
void TestModifyDialog::folderSavesAsTheEditor()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, answer);
    QFETCH(bool, linked);
    QFETCH(QByteArray, written);
    QFETCH(QString, line);
    // In this mode a save has to write into the existing file. If it put a new file in its place,
    // the second name would go on showing the old text.
    DSettings().setValue("file/saveMode", 1);
    const auto restoreMode = qScopeGuard([] { DSettings().remove("file/saveMode"); });
    const QString path = folder->write("f/f.dat", content);
    // Outside the folder f, so the run does not meet the same file a second time under its other
    // name.
    const QString link = folder->filePath("other.dat");
    if (linked)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    MdiArea area;
    ModifyDialog dialog(&area);
    Recorder recorder(&dialog);
    ModalAnswerer answerer;
    Run settings;
    settings.options = Trim;
    settings.scope = ScopeBox::FolderFiles;
    settings.folder = folder->filePath("f");
    run(dialog, settings, answerer);
    answerer.press(QMessageBox::Ok);
    // The hard link row has an empty answer, as its text is valid UTF-8 and no question follows
    // the confirmation.
    if (!answer.isEmpty())
        answerer.press(answer);
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    QCOMPARE(readAll(path), written);
    if (linked)
        QCOMPARE(readAll(link), written);
    QVERIFY2(recorder.lines.contains(line), qPrintable(recorder.lines.join('\n')));
}

// A large file's conversion runs while the event loop runs: the progress dialog, shown from the
// start, names the file and how far its change has come, in every way a file is changed, and its
// bar says the same share (a folder's bar is a busy indicator).
void TestModifyDialog::largeFileKeepsTheWindowLive_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<bool>("open");
    QTest::newRow("active file") << int(ScopeBox::ActiveFile) << true;
    QTest::newRow("model in files, open without changes") << int(ScopeBox::ModelFiles) << true;
    QTest::newRow("folder") << int(ScopeBox::FolderFiles) << false;
}

void TestModifyDialog::largeFileKeepsTheWindowLive()
{
    QFETCH(int, scope);
    QFETCH(bool, open);
    // Large enough for the conversion to last over several ticks of the watching timer.
    QStringList cards;
    // The number is not padded, so the values after it shift right by up to four columns between 1
    // and 40000. They stay within their eight-column fields, and every card is read alike.
    for (int i = 1; i <= 40000; ++i)
        cards << QStringLiteral("GRID    %1                1.5     0.      0.").arg(i);
    const QByteArray deck = FileToolsFixture::deck(cards);
    const QString path = folder->write("f/big.dat", deck);
    MdiArea area;
    if (open)
        QVERIFY(area.addFile(path));
    ModifyDialog dialog(&area);
    dialog.setModelFile(DFileFactory::getFile(path, false));
    ModalAnswerer answerer;
    Run settings;
    settings.options = Cards;
    settings.scope = ScopeBox::Scope(scope);
    settings.inFiles = true;
    settings.folder = folder->filePath("f");
    run(dialog, settings, answerer);
    if (scope != ScopeBox::ActiveFile)
        answerer.press(QMessageBox::Ok);
    QStringList labels;
    QStringList unlike;
    // Fires on the event loop of the dialog. If the conversion blocked that loop, no tick would
    // come while a share is shown, and the labels checked below would be missing.
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&dialog, &labels, &unlike] {
        auto *progress = dialog.findChild<ToolProgressDialog *>();
        // There is no progress dialog before the run starts, and ticks from that time are passed
        // over.
        if (!progress)
            return;
        labels << progress->labelText();
        const QRegularExpressionMatch share = QRegularExpression("big.dat: (\\d+) %$").match(labels.last());
        if (!share.hasMatch())
            return;
        // The bar's share in whole percent, to compare with the one in the label: value 3 of
        // maximum 8 gives 37. A maximum of 0 is Qt's busy indicator, which has no share, so it
        // gets -1 and is not compared.
        const int bar = progress->maximum() > 0 ? progress->value() * 100 / progress->maximum() : -1;
        // Differences are collected and judged after the run, because a failed QVERIFY in here
        // would leave the lambda and not the test.
        if (!progress->isVisible() || (progress->maximum() > 0 && bar != share.captured(1).toInt()))
            unlike << QStringLiteral("%1 (bar %2, shown %3)").arg(labels.last()).arg(bar).arg(progress->isVisible());
    });
    watch.start(5);
    dialog.exec();
    watch.stop();
    QVERIFY_ANSWERED(answerer);
    QVERIFY2(!labels.filter(QRegularExpression("^Modifying files...\nbig.dat: .+")).isEmpty(),
             qPrintable(labels.join(" | ")));
    QVERIFY2(unlike.isEmpty(), qPrintable(unlike.join(" | ")));
    // An open file is read through its DFile and the folder's file from disk, where the run wrote
    // it.
    const QString converted = open ? DFileFactory::getFile(path, false)->text(true) : QString::fromUtf8(readAll(path));
    // The last card of the deck, so the conversion got to its end.
    QVERIFY(converted.contains("GRID*   40000 "));
}

// The conversion of an open document changes runs of cards in one edit each, but not across the
// card that holds the editor's cursor or a tagged line: the cursor stays where it was in its card,
// the tag on its line, and the text is that of the card by card conversion.
void TestModifyDialog::cursorAndTagsStayWithTheirCards()
{
    // With the cursor in card 150 and the tag on card 200, the edits have to break at two places
    // inside the deck, leaving long runs before, between and after them.
    QStringList cards;
    for (int i = 1; i <= 300; ++i)
        cards << QStringLiteral("GRID    %1                1.5     0.      0.").arg(i);
    const QString path = folder->write("deck.dat", FileToolsFixture::deck(cards));
    MdiArea area;
    QVERIFY(area.addFile(path));
    Editor *editor = area.currentSubWindow()->editor;
    const QString text = editor->document()->toPlainText();
    // Finds the first line with the given start, or an invalid block when there is none.
    const auto lineOf = [editor](const QString &start) {
        for (QTextBlock block = editor->document()->firstBlock(); block.isValid(); block = block.next()) {
            if (block.text().startsWith(start))
                return block;
        }
        return QTextBlock();
    };
    QTextCursor cursor(lineOf("GRID    150 "));
    // Puts the cursor inside the card's name, after "GR", where replacing the line in one piece
    // would move it.
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 2);
    editor->setTextCursor(cursor);
    editor->tagBlocks(QTextCursor(lineOf("GRID    200 ")));
    ModifyDialog dialog(&area);
    ModalAnswerer answerer;
    Run settings;
    settings.options = Cards;
    run(dialog, settings, answerer);
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    QString expected = text;
    // The same conversion on a plain string, with no cursor or tag to mind. Index 2 is the large
    // field that run() chooses by default, so both texts must be equal.
    DUtilities::convertCards(expected, 2, false, false, ConversionOptions::CardsChanged);
    QCOMPARE(editor->document()->toPlainText(), expected);
    QVERIFY2(editor->textCursor().block().text().startsWith("GRID*   150 "),
             qPrintable(editor->textCursor().block().text()));
    QCOMPARE(editor->textCursor().positionInBlock(), 2);
    // A line without a state has userState() -1, in which every bit is set, so testing it directly
    // would find a tag on any such line. qAbs makes it 1, where bit 8 is clear.
    QVERIFY(qAbs(lineOf("GRID*   200 ").userState()) & 8); // the tag bit
}

// The class is declared in a source file and uses Q_OBJECT, so the output of moc has to be
// included after it, as the next line does.
QTEST_MAIN(TestModifyDialog)
#include "tst_modifydialog.moc"
