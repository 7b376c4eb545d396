// The consolidate dialog: the text of a model or of files between marker lines, its report, its
// output to a new window or a file, and its refusals.
#include "filetoolsfixture.h"

#include "core/card/cardlibrary.h"
#include "core/card/dfilecard.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "filetools/consolidatedialog.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/scratchfolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTextStream>
#include <QtTest>

#include <functional>

// Checks how the consolidate dialog joins a model with its INCLUDE files, or a list of files, into
// one text. Some tests call the joining methods directly with a string stream and compare text and
// report lines. Others drive the whole dialog: they queue an answer with run(), start exec(), and
// then look at the output file, the new window or the recorded report. The queueing has to come
// first, because exec() does not return until a handler has closed the dialog. Each row starts
// with its own scratch folder and with known settings, so rows don't depend on one another.
Q_DECLARE_METATYPE(ScopeBox::Scope)

namespace {

using Setup = std::function<void(ConsolidateDialog &)>;

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each data row and a
// slot ending in _data supplying the rows for its namesake. Helpers such as run() and dir() must
// therefore stay outside the slots section, or they would count as slots too.
class TestConsolidateDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void model_data();
    void model();
    void modelWalkHoldsOnlyTheTextsItNeeds();
    void statementMovedByAnEdit();
    void statementMovedOnDisk();
    void files_data();
    void files();
    void folderLeavesOutTheOutputFile();
    void fileWrittenWhenTheRunEnds();
    void outputOpenInATab_data();
    void outputOpenInATab();
    void failedWriteKeepsTheOldBytes();
    void undecodableSourceAsks_data();
    void undecodableSourceAsks();
    void outputThatIsAnInputIsRefused_data();
    void outputThatIsAnInputIsRefused();
    void lineEndings_data();
    void lineEndings();
    void longModelKeepsItsBytes_data();
    void longModelKeepsItsBytes();
    void headers_data();
    void headers();
    void newWindow();
    void cancelDuringTheModelWalk_data();
    void cancelDuringTheModelWalk();
    void cancelBetweenFilesKeepsTheOutput_data();
    void cancelBetweenFilesKeepsTheOutput();
    void pathField();
    void modelScopeOnRequest();
    void exampleModelKeepsItsCards();

private:
    // Shows the dialog, chooses the scope and output, runs setup, clicks Ok.
    void run(ConsolidateDialog &dialog, ModalAnswerer &answerer, ScopeBox::Scope scope, const QString &file,
             const Setup &setup = Setup());
    QString dir() const { return folder->path(); }

    // Owned by the fixture: created in init(), deleted in cleanup(), and null between rows. Paths
    // taken from it are valid only within one row.
    ScratchFolder *folder = nullptr;
};

void TestConsolidateDialog::init()
{
    folder = new ScratchFolder;
    DSettings settings;
    // The dialog stores its last choices in this group, such as consolidate/saveToFile and
    // consolidate/addTags. Without the removal, a row would start with the choices of the row
    // before it, and the tests that rely on tags being on by default could fail.
    settings.remove("consolidate");
    settings.remove("file/lineEndings");
    // The marker lines are this value followed by _start:, _end: or _ERROR:, which gives the
    // "$#cv_start: " seen in the expected texts. Two tests remove the key again to see what an
    // absent tag does.
    settings.setValue("rezave/tagStr", "$#cv");
}

void TestConsolidateDialog::cleanup()
{
    delete folder;
    folder = nullptr;
}

void TestConsolidateDialog::run(ConsolidateDialog &dialog, ModalAnswerer &answerer, ScopeBox::Scope scope,
                                const QString &file, const Setup &setup)
{
    // This only registers the handler; it runs once the caller's exec() shows the dialog. Scope,
    // file and setup are captured by value because run() has returned by then, while the dialog is
    // captured by reference and must outlive exec(). Answers for later message boxes are queued
    // after this call, in the order in which the boxes appear.
    answerer.answer("ConsolidateDialog", [&dialog, scope, file, setup](QWidget *) {
        dialog.findChild<ScopeBox *>("scopeBox")->setCurrentScope(scope);
        // An empty path selects output to a new window, so no test can use run() to try an empty
        // file name.
        if (file.isEmpty()) {
            dialog.findChild<QRadioButton *>("rbNewWindow")->setChecked(true);
        } else {
            dialog.findChild<QRadioButton *>("rbSaveFile")->setChecked(true);
            dialog.findChild<QLineEdit *>("leFilePath")->setText(file);
        }
        // Setup comes after the scope and output are chosen and before Ok, so it can refine or
        // override them. The check is needed because calling an empty std::function throws.
        if (setup)
            setup(dialog);
        dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
}

void TestConsolidateDialog::model_data()
{
    // The list alternates name and content, so its size must be even. Every file in it is written
    // to the scratch folder, but only the first is passed to the walk; the others are reached
    // through INCLUDE statements, if at all.
    QTest::addColumn<QStringList>("files"); // name, content, ...; the first is the model
    // 0 means no limit, as in the "All levels" header; 1 expands only the statements in the model
    // itself.
    QTest::addColumn<int>("levels");
    QTest::addColumn<bool>("tags");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("lines"); // %d stands for the folder

    const QStringList twoLevels {"m.dat", "A\nINCLUDE 'a.dat'\nB\n", "a.dat", "X\nINCLUDE 'b.dat'\nY\n", "b.dat",
                                 "Z\n"};
    QTest::newRow("no INCLUDE") << QStringList {"m.dat", "A\nB"} << 0 << true << "A\nB"
                                << QStringList {"Consolidated: m.dat [file]"};
    // With tags, a statement becomes the start line, the file's text, a line break and the end
    // line. As b.dat already ends in a line break, "Z\n" plus the added one leaves an empty line
    // before its end marker. The marker repeats the statement as written, and the pairs nest like
    // the files do.
    QTest::newRow("two levels") << twoLevels << 0 << true
                                << "A\n$#cv_start: INCLUDE 'a.dat'\nX\n$#cv_start: INCLUDE 'b.dat'\nZ\n\n"
                                   "$#cv_end: INCLUDE 'b.dat'\nY\n\n$#cv_end: INCLUDE 'a.dat'\nB\n"
                                << QStringList {"Consolidated: m.dat [file]", "Consolidated: a.dat [file]",
                                                "Consolidated: b.dat [file]"};
    // The model's statement is level 1, so a.dat is expanded, while the statement for b.dat inside
    // it is level 2 and stays as text. b.dat is missing from the report too, since it was not
    // consolidated.
    QTest::newRow("level limit 1") << twoLevels << 1 << false << "A\nX\nINCLUDE 'b.dat'\nY\n\nB\n"
                                   << QStringList {"Consolidated: m.dat [file]", "Consolidated: a.dat [file]"};
    // Without tags the text simply takes the statement's place and the line break after the
    // statement stays. "X\n" thus leaves an empty line before M, while "Z", with no line break of
    // its own, leaves none before B. The report names the second file by its path below the
    // model's folder.
    QTest::newRow("two siblings")
        << QStringList {"m.dat", "A\nINCLUDE 'a.dat'\nM\nINCLUDE 'sub/b.dat'\nB\n", "a.dat", "X\n", "sub/b.dat", "Z"}
        << 0 << false << "A\nX\n\nM\nZ\nB\n"
        << QStringList {"Consolidated: m.dat [file]", "Consolidated: a.dat [file]", "Consolidated: sub/b.dat [file]"};
    // The dollar sign starts a Nastran comment, so this is no statement. a.dat exists here, which
    // rules out a missing file as the reason why the line is kept.
    QTest::newRow("$INCLUDE kept") << QStringList {"m.dat", "A\n$INCLUDE 'a.dat'\n", "a.dat", "X\n"} << 0 << true
                                   << "A\n$INCLUDE 'a.dat'\n"
                                   << QStringList {"Consolidated: m.dat [file]"};
    // What follows the closing quote moves to a line of its own after the end marker. Left on the
    // same line, the note would become part of the marker.
    QTest::newRow("text after the quote")
        << QStringList {"m.dat", "INCLUDE 'a.dat' $ note\nB\n", "a.dat", "X\n"} << 0 << true
        << "$#cv_start: INCLUDE 'a.dat'\nX\n\n$#cv_end: INCLUDE 'a.dat'\n$ note\nB\n"
        << QStringList {"Consolidated: m.dat [file]", "Consolidated: a.dat [file]"};
    // A statement that cannot be expanded stays in the text without markers, even with tags on,
    // and the walk goes on to the next line. The literal is split in two because \x7f would
    // otherwise take the E that follows as a further hexadecimal digit.
    QTest::newRow("missing and binary file kept")
        << QStringList {"m.dat", "INCLUDE 'gone.dat'\nINCLUDE 'bin.dat'\nB\n", "bin.dat",
                        QString("\x7f"
                                "ELF\1")}
        << 0 << true << "INCLUDE 'gone.dat'\nINCLUDE 'bin.dat'\nB\n"
        << QStringList {"Consolidated: m.dat [file]", "ERROR: File not found! (%d/gone.dat)",
                        "ERROR: not a text file (%d/bin.dat)"};
    // The chain is m, a, b, and the second a.dat is refused because it is already being expanded.
    // The three line breaks at the end come from b.dat's last line, from the statement for b.dat
    // in a.dat and from the statement for a.dat in the model.
    QTest::newRow("cycle a, b, a") << QStringList {"m.dat", "INCLUDE 'a.dat'\n",   "a.dat", "X\nINCLUDE 'b.dat'\n",
                                                   "b.dat", "Y\nINCLUDE 'a.dat'\n"}
                                   << 0 << false << "X\nY\nINCLUDE 'a.dat'\n\n\n"
                                   << QStringList {"Consolidated: m.dat [file]", "Consolidated: a.dat [file]",
                                                   "Consolidated: b.dat [file]",
                                                   "ERROR: INCLUDE cycle, not expanded (%d/a.dat)"};
    // The model counts as part of the chain from the start, so a statement naming it is a cycle at
    // the first level already.
    QTest::newRow("file including itself")
        << QStringList {"m.dat", "A\nINCLUDE 'm.dat'\n"} << 0 << true << "A\nINCLUDE 'm.dat'\n"
        << QStringList {"Consolidated: m.dat [file]", "ERROR: INCLUDE cycle, not expanded (%d/m.dat)"};
    // An absent tag acts as an empty one: the marker lines are still written and begin with the
    // underscore.
    QTest::newRow("tag setting missing") << QStringList {"m.dat", "INCLUDE 'a.dat'\n", "a.dat", "X"} << 0 << true
                                         << "_start: INCLUDE 'a.dat'\nX\n_end: INCLUDE 'a.dat'\n"
                                         << QStringList {"Consolidated: m.dat [file]", "Consolidated: a.dat [file]"};
}

void TestConsolidateDialog::model()
{
    QFETCH(QStringList, files);
    QFETCH(int, levels);
    QFETCH(bool, tags);
    QFETCH(QString, expected);
    QFETCH(QStringList, lines);

    // The removal has to happen here and not in model_data(), because init() sets the tag again
    // before each row.
    if (QString(QTest::currentDataTag()) == "tag setting missing")
        DSettings().remove("rezave/tagStr");
    // All files must be on disk before the walk starts, as it looks up the INCLUDE files by path.
    // Steps of two keep each name with its content.
    for (int i = 0; i < files.size(); i += 2)
        folder->write(files.at(i), files.at(i + 1).toLatin1());
    QSharedPointer<DFile> model = DFileFactory::getFile(folder->filePath(files.first()), false);
    ConsolidateDialog dialog(nullptr);
    // The recorder has to exist before the walk, since it collects the report lines as they are
    // emitted. Called directly like this, consolidateModel() reports the files and errors but
    // neither the header nor the closing line of a full run.
    Recorder recorder(&dialog);
    QString text;
    QTextStream out(&text);
    dialog.consolidateModel(model, out, levels, tags);
    QCOMPARE(text, expected);
    // The report shows paths with the platform's separators, so the placeholder is replaced with
    // the native form of the folder.
    QCOMPARE(recorder.lines.join('\n'), lines.join('\n').replace("%d", QDir::toNativeSeparators(dir())));
}

// A text the walk read itself goes once it is written; a text that was in memory before stays, and
// so does one set and not saved, which is the one written.
void TestConsolidateDialog::modelWalkHoldsOnlyTheTextsItNeeds()
{
    folder->write("a.dat", "X\n");
    folder->write("b.dat", "Y\n");
    folder->write("c.dat", "on disk\n");
    // Three cases are set up: a.dat is left untouched until the walk, b.dat is read here
    // beforehand, and c.dat gets a text in memory that differs from the one on disk.
    QSharedPointer<DFile> b = DFileFactory::getFile(folder->filePath("b.dat"), false);
    QVERIFY(b->stream());
    QSharedPointer<DFile> c = DFileFactory::getFile(folder->filePath("c.dat"), false);
    c->setText("set\n");
    QSharedPointer<DFile> model = DFileFactory::getFile(
        folder->write("m.dat", "M\nINCLUDE 'a.dat'\nINCLUDE 'b.dat'\nINCLUDE 'c.dat'\n"), false);
    ConsolidateDialog dialog(nullptr);
    QString text;
    QTextStream out(&text);
    dialog.consolidateModel(model, out, 0, false);
    // The word "set" shows that the text in memory won over "on disk". The empty lines come from
    // each file's own line break plus the one after its statement.
    QCOMPARE(text, QString("M\nX\n\nY\n\nset\n\n"));
    QVERIFY(!DFileFactory::getFile(folder->filePath("a.dat"), false)->streamLoaded);
    QVERIFY(b->streamLoaded);
    QCOMPARE(c->text(true), QString("set\n"));
    // The model's own text is still held after the walk, unlike that of a.dat.
    QVERIFY(model->streamLoaded);
}

// An edit just above a statement is seen although the tree refreshes its positions only later.
void TestConsolidateDialog::statementMovedByAnEdit()
{
    folder->write("a.dat", "X\n");
    const QString path = folder->write("m.dat", "A\nINCLUDE 'a.dat'\nB\n");
    MdiArea area;
    QVERIFY(area.addFile(path));
    QSharedPointer<DFile> model = area.currentSubWindow()->file();
    // Asking for the files here builds the tree from the old text, so that it holds a position for
    // the statement which the edit then makes stale. The two files are the model and a.dat.
    QCOMPARE(model->fileTree()->allFiles(0).size(), 2);
    QTextCursor cursor(model->document());
    // A new cursor stands at position 0. The nine characters inserted there move the statement
    // from position 2 to 11, and nothing runs the event loop before the walk, so a delayed refresh
    // has had no chance to happen.
    cursor.insertText("NEW LINE\n");
    ConsolidateDialog dialog(&area);
    QString text;
    QTextStream out(&text);
    dialog.consolidateModel(model, out, 0, false);
    QCOMPARE(text, QString("NEW LINE\nA\nX\n\nB\n"));
}

// A model rewritten on disk (by a tool, or by another program) and reloaded into its open window:
// the tree follows the reloaded text before the walk.
void TestConsolidateDialog::statementMovedOnDisk()
{
    folder->write("a.dat", "X\n");
    const QString path = folder->write("m.dat", "A\nINCLUDE 'a.dat'\nB\n");
    MdiArea area;
    QVERIFY(area.addFile(path));
    MdiSubWindow *window = area.currentSubWindow();
    QSharedPointer<DFile> model = window->file();
    // The tree is built before the rewrite, so the walk after revert() has an outdated one to
    // overcome. Text cut at the old position 2 would hit the middle of the new first line.
    QCOMPARE(model->fileTree()->allFiles(0).size(), 2);
    folder->write("m.dat", "NEW LINE\nA\nINCLUDE 'a.dat'\nB\n");
    QVERIFY(window->revert());
    ConsolidateDialog dialog(&area);
    Recorder recorder(&dialog);
    QString text;
    QTextStream out(&text);
    dialog.consolidateModel(model, out, 0, false);
    QCOMPARE(text, QString("NEW LINE\nA\nX\n\nB\n"));
    // The text alone would not show a statement that was looked up twice or wrongly reported, so
    // the report is also checked for errors.
    QCOMPARE(recorder.lines.filter("ERROR"), QStringList());

    // Changed on disk again, its notification not delivered yet: the walk reads it anew.
    folder->write("m.dat", "A\nINCLUDE 'a.dat'\nB\n");
    folder->write("a.dat", "X\nY\n");
    // The shared pointer keeps the model alive after its window is gone. Both files have changed
    // by now: the statement is back at position 2 and a.dat has a second line, so text kept from
    // the first walk would show in the result.
    area.closeAllSubWindows();
    QString again;
    QTextStream second(&again);
    dialog.consolidateModel(model, second, 0, false);
    QCOMPARE(again, QString("A\nX\nY\n\nB\n"));
}

void TestConsolidateDialog::files_data()
{
    // Selects the call: the area's list of open files when true, a list of paths when false. The
    // two differ in where the text comes from and in how the report names the file.
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("lines");

    // A path that cannot be opened still gets its pair of markers, with an error line between
    // them, so the output itself shows the gap. In a model, by contrast, the statement is simply
    // left in place.
    QTest::newRow("paths, one missing")
        << false
        << "$#cv_start: %d/a.txt\nA\n\n$#cv_end: %d/a.txt\n$#cv_start: %d/gone.txt\n$#cv_ERROR: cannot open "
           "file!\n$#cv_end: %d/gone.txt\n"
        << QStringList {"Consolidated: a.txt [file]", "ERROR: cannot open file! (%d/gone.txt)"};
    QTest::newRow("open files, unsaved edits") << true << "$#cv_start: %d/a.txt\nEDIT A\n\n$#cv_end: %d/a.txt\n"
                                               << QStringList {"Consolidated: %d/a.txt [file]"};
}

void TestConsolidateDialog::files()
{
    QFETCH(bool, open);
    QFETCH(QString, expected);
    QFETCH(QStringList, lines);

    const QString a = folder->write("a.txt", "A\n");
    MdiArea area;
    ConsolidateDialog dialog(&area);
    // The report names files from the path list relative to this folder, hence "a.txt". Open files
    // are reported with their full path even though the folder is set for that row too.
    dialog.findChild<QComboBox *>("comboFolder")->setCurrentText(dir());
    Recorder recorder(&dialog);
    QString text;
    QTextStream out(&text);
    if (open) {
        QVERIFY(area.addFile(a));
        // The edit goes in at the start of the document and is not saved, so "EDIT A" can only
        // come from memory; the file on disk still holds "A".
        QTextCursor(area.currentSubWindow()->file()->document()).insertText("EDIT ");
        dialog.consolidateFiles(area.fileList, out, true);
    } else {
        dialog.consolidateFiles(QStringList {a, folder->filePath("gone.txt")}, out, true);
    }
    const QString native = QDir::toNativeSeparators(dir());
    // Markers for the path list repeat the paths as they were passed, with forward slashes, while
    // those for open files use native separators. On a platform whose native separator is a slash
    // the two are the same.
    QCOMPARE(text, QString(expected).replace("%d", open ? native : dir()));
    QCOMPARE(recorder.lines.join('\n'), lines.join('\n').replace("%d", native));
}

void TestConsolidateDialog::folderLeavesOutTheOutputFile()
{
    folder->write("f/a.txt", "A\n");
    // The output lies in the folder being consolidated and the filter * matches it. If it were not
    // left out, its old text would end up in the result.
    const QString output = folder->write("f/all.txt", "old\n");
    MdiArea area;
    ConsolidateDialog dialog(&area);
    Recorder recorder(&dialog);
    ModalAnswerer answerer;
    run(dialog, answerer, ScopeBox::FolderFiles, output, [this](ConsolidateDialog &d) {
        d.findChild<QComboBox *>("comboFolder")->setCurrentText(folder->filePath("f"));
        d.findChild<QComboBox *>("comboFileFilter")->setCurrentText("*");
        d.findChild<QCheckBox *>("cbAddTags")->setChecked(false);
    });
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    QCOMPARE(readAll(output), QByteArray("A\n\n"));
    // The record of a complete run is a header with the scope's options and the target, one line
    // per file, and a closing line of tildes.
    QCOMPARE(recorder.lines,
             (QStringList {QString("Actions: Consolidate folder of files (path=%1; filter=*; subfolders=False) to new "
                                   "file (%2)")
                               .arg(folder->filePath("f"), output),
                           "Consolidated: a.txt [file]", "~~~~~~~~"}));
}

void TestConsolidateDialog::fileWrittenWhenTheRunEnds()
{
    folder->write("a.dat", "X\n");
    const QString model = folder->write("m.dat", "INCLUDE 'a.dat'\n");
    const QString output = folder->write("out.dat", "old\n");
    MdiArea area;
    ConsolidateDialog dialog(&area);
    dialog.setModelFile(DFileFactory::getFile(model, false));
    QStringList seen;
    // Each report line for a file takes a snapshot of the output while the run is still going. The
    // connection must be made before exec(), and the dialog as context ends it along with the
    // dialog.
    connect(dialog.toolReport(), &ToolReport::fileWritten, &dialog,
            [&seen, output]() { seen << QString::fromLatin1(readAll(output)); });
    ModalAnswerer answerer;
    run(dialog, answerer, ScopeBox::ModelFiles, output,
        [](ConsolidateDialog &d) { d.findChild<QCheckBox *>("cbAddTags")->setChecked(false); });
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    // There is one snapshot for m.dat and one for a.dat, and both show the old content: the output
    // is replaced only after the last input has been read.
    QCOMPARE(seen, (QStringList {"old\n", "old\n"}));
    QCOMPARE(readAll(output), QByteArray("X\n\n"));
    // The run also stores its choices, from which a later dialog can start.
    QCOMPARE(DSettings().value("consolidate/saveToFile").toBool(), true);
    QCOMPARE(DSettings().value("consolidate/saveFilePath").toString(), output);
}

void TestConsolidateDialog::outputOpenInATab_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::newRow("clean tab") << false;
    QTest::newRow("unsaved changes") << true;
}

// The output file open in the tab in front: a clean tab shows the written text without a
// question; one with unsaved changes keeps them and is asked about the tool's write after the run.
void TestConsolidateDialog::outputOpenInATab()
{
    QFETCH(bool, unsaved);
    folder->write("a.dat", "X\n");
    const QString model = folder->write("m.dat", "INCLUDE 'a.dat'\n");
    const QString output = folder->write("out.dat", "old\n");
    MdiArea area;
    // For the unsaved row the helper leaves an edit in the tab, the "$ mine" line compared below;
    // the file on disk still holds "old".
    MdiSubWindow *window = FileToolsFixture::openInFront(area, output, unsaved);
    QVERIFY(window);
    ConsolidateDialog dialog(&area);
    dialog.setModelFile(DFileFactory::getFile(model, false));
    ModalAnswerer answerer;
    run(dialog, answerer, ScopeBox::ModelFiles, output,
        [](ConsolidateDialog &d) { d.findChild<QCheckBox *>("cbAddTags")->setChecked(false); });
    // Queued behind the dialog's own answer, because this question comes after the run. Answering
    // No keeps the text in the tab while the file on disk already has the new content.
    if (unsaved)
        answerer.press(QMessageBox::No);
    dialog.exec();
    // The tab learns of the write through a notification that needs a running event loop, and
    // exec() has already returned. Comparing at once would still find the old text in the clean
    // tab.
    QTest::qWait(800);
    QVERIFY_ANSWERED(answerer);
    QCOMPARE(readAll(output), QByteArray("X\n\n"));
    QCOMPARE(window->editor->document()->toPlainText(), unsaved ? QString("$ mine\nold\n") : QString("X\n\n"));
    QCOMPARE(window->file()->isDocumentModified(), unsaved);
    if (unsaved)
        QVERIFY(answerer.boxes().last().text.startsWith("Consolidate Files changed this file on disk"));
}

void TestConsolidateDialog::failedWriteKeepsTheOldBytes()
{
    // The included text alone is 200 bytes, so the output cannot fit under the limit of 100 set
    // below, whatever the markers add.
    folder->write("a.dat", QByteArray(200, 'x'));
    const QString model = folder->write("m.dat", "INCLUDE 'a.dat'\n");
    const QString output = folder->write("out.dat", "old\n");
    MdiArea area;
    ConsolidateDialog dialog(&area);
    dialog.setModelFile(DFileFactory::getFile(model, false));
    Recorder recorder(&dialog);
    ModalAnswerer answerer;
    run(dialog, answerer, ScopeBox::ModelFiles, output);
    {
        // The block confines the limit to the run. It is set after the input files have been
        // written and lifted before the results are checked.
        FileSizeLimit limit(100);
        dialog.exec();
    }
    QVERIFY_ANSWERED(answerer);
    QCOMPARE(readAll(output), QByteArray("old\n"));
    // The five lines are the header, m.dat, a.dat, the error and the closing line. The write fails
    // only after both files have been read, which is why they are reported first.
    QCOMPARE(recorder.lines.size(), 5);
    // Only the start and the path at the end are compared, because the text between them gives the
    // reason for the failure.
    QVERIFY2(recorder.lines.at(3).startsWith("ERROR: ")
                 && recorder.lines.at(3).endsWith(" (" + QDir::toNativeSeparators(output) + ")"),
             qPrintable(recorder.lines.at(3)));
    QCOMPARE(recorder.lines.at(4), QString("~~~~~~~~"));
}

void TestConsolidateDialog::undecodableSourceAsks_data()
{
    // The enum can be a column type because it is declared as a metatype at the top of the file.
    QTest::addColumn<ScopeBox::Scope>("scope");
    QTest::addColumn<QString>("answer");
    QTest::newRow("folder, No") << ScopeBox::FolderFiles << "No";
    QTest::newRow("folder, Yes") << ScopeBox::FolderFiles << "Yes";
    QTest::newRow("model, No") << ScopeBox::ModelFiles << "No";
}

// A file whose read replaced a byte that is not UTF-8 would reach the output with the replacement:
// the output's save asks first, and No leaves the output as it was with an ERROR line.
void TestConsolidateDialog::undecodableSourceAsks()
{
    QFETCH(ScopeBox::Scope, scope);
    QFETCH(QString, answer);
    // In UTF-8 the byte E9 opens a sequence of three bytes, but a line break follows, so it cannot
    // be decoded.
    const QString source = folder->write("f/a.dat", "A \xE9\n");
    const QString model = folder->write("f/m.dat", "INCLUDE 'a.dat'\n");
    const QString output = folder->write("out.dat", "old\n");
    MdiArea area;
    ConsolidateDialog dialog(&area);
    dialog.setModelFile(DFileFactory::getFile(model, false));
    Recorder recorder(&dialog);
    ModalAnswerer answerer;
    // One setup serves both scopes: the folder fields matter to the folder rows, the model file
    // set above to the model row. The filter admits only a.dat, so m.dat is not joined in the
    // folder rows.
    run(dialog, answerer, scope, output, [this](ConsolidateDialog &d) {
        d.findChild<QComboBox *>("comboFolder")->setCurrentText(folder->filePath("f"));
        d.findChild<QComboBox *>("comboFileFilter")->setCurrentText("a.dat");
        d.findChild<QCheckBox *>("cbAddTags")->setChecked(false);
    });
    answerer.press(answer);
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    // Entry 0 is the dialog itself, so the question is entry 1. It names the source with the bad
    // byte first and the output second.
    QCOMPARE(answerer.boxes().at(1).text,
             QString("'%1' holds bytes that are not valid UTF-8, which will be replaced in '%2'. Save anyway?")
                 .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(output)));
    if (answer == "Yes") {
        // The byte has become EF BF BD, the UTF-8 form of the replacement character U+FFFD. The
        // second line break is the one added after each file.
        QCOMPARE(readAll(output), QByteArray("A \xEF\xBF\xBD\n\n"));
        return;
    }
    QCOMPARE(readAll(output), QByteArray("old\n"));
    QVERIFY(recorder.lines.contains(QString("ERROR: '%1' holds bytes that are not valid UTF-8, which the save would "
                                            "replace. (%2)")
                                        .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(output))));
}

void TestConsolidateDialog::outputThatIsAnInputIsRefused_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason"); // the box's informative text

    // The placeholder is filled with the native path of the output when the test compares the box.
    const QString clash = "The output file is one of the files to consolidate:\n%1";
    QTest::newRow("an included file") << int(ScopeBox::ModelFiles) << "a.dat" << clash << "";
    QTest::newRow("the model file") << int(ScopeBox::ModelFiles) << "m.dat" << clash << "";
    // m.dat counts as an input here because it is open in the area, not because it is the model.
    QTest::newRow("an open file") << int(ScopeBox::AllFiles) << "m.dat" << clash << "";
    QTest::newRow("a folder") << int(ScopeBox::ModelFiles) << "sub"
                              << "Cannot write to file:\n%1"
                              << "It is a folder.";
    QTest::newRow("a missing folder") << int(ScopeBox::ModelFiles) << "nowhere/out.dat"
                                      << "Cannot write to file:\n%1"
                                      << "Its folder does not exist.";
}

void TestConsolidateDialog::outputThatIsAnInputIsRefused()
{
    QFETCH(int, scope);
    QFETCH(QString, output);
    QFETCH(QString, text);
    QFETCH(QString, reason);

    folder->write("sub/b.dat", "Z\n");
    folder->write("a.dat", "X\n");
    const QString model = folder->write("m.dat", "INCLUDE 'a.dat'\n");
    const QString path = folder->filePath(output);
    MdiArea area;
    QVERIFY(area.addFile(model));
    ConsolidateDialog dialog(&area);
    dialog.setModelFile(DFileFactory::getFile(model, false));
    Recorder recorder(&dialog);
    ModalAnswerer answerer;
    run(dialog, answerer, ScopeBox::Scope(scope), path);
    bool stillOpen = false;
    // The dialog is meant to stay open after the refusal, so something must still close it. The
    // delay lets the box close and the click on Ok finish before the visibility is read; without
    // reject(), exec() would not return. Capturing by reference works because exec() keeps these
    // locals alive.
    answerer.answer("QMessageBox", [&](QWidget *widget) {
        static_cast<QMessageBox *>(widget)->button(QMessageBox::Ok)->click();
        QTimer::singleShot(200, &dialog, [&]() {
            stillOpen = dialog.isVisible();
            dialog.reject();
        });
    });
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    QCOMPARE(answerer.boxes().at(1).title, QString("Consolidate Files"));
    QCOMPARE(answerer.boxes().at(1).text, text.arg(QDir::toNativeSeparators(path)));
    QCOMPARE(answerer.boxes().at(1).informativeText, reason);
    QVERIFY(stillOpen);
    // The refusal comes before the header is reported, and the input files compared below keep
    // their bytes.
    QVERIFY(recorder.lines.isEmpty());
    QCOMPARE(readAll(folder->filePath("a.dat")), QByteArray("X\n"));
    QCOMPARE(readAll(model), QByteArray("INCLUDE 'a.dat'\n"));
}

void TestConsolidateDialog::lineEndings_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<int>("lineEndings");
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QByteArray>("expected");

    // For a folder the setting decides: 1 gives CR LF and 0 gives LF. The input "A\n" gains one
    // line break after the file, and both are written in the chosen form, hence "A\r\n\r\n" for 1.
    QTest::newRow("odd file/lineEndings")
        << int(ScopeBox::FolderFiles) << 1 << QByteArray("A\n") << QByteArray("A\r\n\r\n");
    QTest::newRow("even file/lineEndings")
        << int(ScopeBox::FolderFiles) << 0 << QByteArray("A\n") << QByteArray("A\n\n");
    // For a model its own line ends win: the setting is 0, yet the output has CR LF. There is no
    // INCLUDE in it, so no line break is added.
    QTest::newRow("CR LF model") << int(ScopeBox::ModelFiles) << 0 << QByteArray("A\r\nB\r\n")
                                 << QByteArray("A\r\nB\r\n");
}

void TestConsolidateDialog::lineEndings()
{
    QFETCH(int, scope);
    QFETCH(int, lineEndings);
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, expected);

    DSettings().setValue("file/lineEndings", lineEndings);
    const QString path = folder->write("in/m.dat", model);
    // The output is kept outside the folder "in", so it is not among the files that the filter *
    // finds.
    const QString output = folder->filePath("out.dat");
    MdiArea area;
    ConsolidateDialog dialog(&area);
    dialog.setModelFile(DFileFactory::getFile(path, false));
    ModalAnswerer answerer;
    run(dialog, answerer, ScopeBox::Scope(scope), output, [this](ConsolidateDialog &d) {
        d.findChild<QComboBox *>("comboFolder")->setCurrentText(folder->filePath("in"));
        d.findChild<QComboBox *>("comboFileFilter")->setCurrentText("*");
        d.findChild<QCheckBox *>("cbAddTags")->setChecked(false);
    });
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    QCOMPARE(readAll(output), expected);
}

void TestConsolidateDialog::longModelKeepsItsBytes_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<bool>("mark");
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << false << false;
    QTest::newRow("UTF-8, CR LF") << QByteArray("UTF-8") << true << false;
    QTest::newRow("UTF-8 with its mark") << QByteArray("UTF-8") << false << true;
    QTest::newRow("UTF-16LE with its mark") << QByteArray("UTF-16LE") << false << true;
}

// A model whose texts span many of the pieces in which the output is encoded gives the bytes that
// one encoding of the whole text gives: the tags and texts in their order, a character of two
// halves where a piece ends, the model's encoding, mark and line ends.
void TestConsolidateDialog::longModelKeepsItsBytes()
{
    QFETCH(QByteArray, codec);
    QFETCH(bool, crlf);
    QFETCH(bool, mark);
    QString part;
    // Each line carries the length of the text before it, so no two lines are alike, and a piece
    // that was lost, repeated or swapped would show in the comparison. The accented letter makes
    // the byte count differ from the character count.
    while (part.size() < 200000)
        part += QStringLiteral("GRID    %1       0.5     \u00e9\n").arg(part.size());
    // The two halves of a character beyond the first plane at the end of the first piece.
    part.insert(65535, QString::fromUcs4(U"\U0001D11E"));
    // Builds both the input files and the expected output, so they share codec, mark and line
    // ends. The text is taken by value because replace() changes it in place.
    const auto encode = [&codec, crlf, mark](QString text) {
        QByteArray bytes;
        QTextStream stream(&bytes);
        stream.setCodec(codec.constData());
        stream.setGenerateByteOrderMark(mark);
        stream << (crlf ? text.replace(QLatin1Char('\n'), QLatin1String("\r\n")) : text);
        // The stream buffers what it is given, and its destructor would write the rest only after
        // bytes has been taken as the return value.
        stream.flush();
        return bytes;
    };
    folder->write("a.dat", encode(part));
    // The model has a long text of its own after the statement, so pieces end both inside the
    // included file and inside the model.
    const QString model = folder->write("m.dat", encode("A\nINCLUDE 'a.dat'\nB\n" + part.left(70000)));
    // Joined with plain line breaks and encoded once at the end, so the expected bytes hold a
    // single mark at the start, although a.dat begins with one as well. The markers appear because
    // tags are on by default.
    const QString expected
        = "A\n$#cv_start: INCLUDE 'a.dat'\n" + part + "\n$#cv_end: INCLUDE 'a.dat'\nB\n" + part.left(70000);
    const QString output = folder->filePath("out.dat");
    MdiArea area;
    ConsolidateDialog dialog(&area);
    dialog.setModelFile(DFileFactory::getFile(model, false));
    ModalAnswerer answerer;
    run(dialog, answerer, ScopeBox::ModelFiles, output);
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    QVERIFY(readAll(output) == encode(expected));
}

void TestConsolidateDialog::headers_data()
{
    // Each scope uses only some columns: count for the open files, levels for the model,
    // subfolders for the folder. The others hold 0 or false and leave no trace in the line.
    QTest::addColumn<int>("scope");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("levels");
    QTest::addColumn<bool>("subfolders");
    QTest::addColumn<QString>("line");

    QTest::newRow("1 open file") << int(ScopeBox::AllFiles) << 1 << 0 << false
                                 << "Actions: Consolidate all open files (1 file) to new window";
    QTest::newRow("3 open files") << int(ScopeBox::AllFiles) << 3 << 0 << false
                                  << "Actions: Consolidate all open files (3 files) to new window";
    QTest::newRow("all levels") << int(ScopeBox::ModelFiles) << 0 << 0 << false
                                << "Actions: Consolidate active model with INCLUDE's (All levels) to new window";
    QTest::newRow("1 level") << int(ScopeBox::ModelFiles) << 0 << 1 << false
                             << "Actions: Consolidate active model with INCLUDE's (1 level) to new window";
    QTest::newRow("2 levels") << int(ScopeBox::ModelFiles) << 0 << 2 << false
                              << "Actions: Consolidate active model with INCLUDE's (2 levels) to new window";
    QTest::newRow("folder, subfolders")
        << int(ScopeBox::FolderFiles) << 0 << 0 << true
        << "Actions: Consolidate folder of files (path=/data; filter=*.dat; subfolders=True) to new window";
    QTest::newRow("folder, no subfolders")
        << int(ScopeBox::FolderFiles) << 0 << 0 << false
        << "Actions: Consolidate folder of files (path=/data; filter=*.dat; subfolders=False) to new window";
}

void TestConsolidateDialog::headers()
{
    QFETCH(int, scope);
    QFETCH(int, count);
    QFETCH(int, levels);
    QFETCH(bool, subfolders);
    QFETCH(QString, line);

    ConsolidateDialog dialog(nullptr);
    // The folder, the filter and the subfolder choice are read from the dialog's widgets, while
    // count and levels come as arguments. The header only quotes the folder, so it need not exist.
    dialog.findChild<QComboBox *>("comboFolder")->setCurrentText("/data");
    dialog.findChild<QComboBox *>("comboFileFilter")->setCurrentText("*.dat");
    dialog.findChild<QCheckBox *>("cbIncludeSubfolders")->setChecked(subfolders);
    QCOMPARE(dialog.headerLine(ScopeBox::Scope(scope), "new window", count, levels), line);
}

void TestConsolidateDialog::newWindow()
{
    folder->write("a.dat", "X\n");
    const QString path = folder->write("m.dat", "INCLUDE 'a.dat'\n");
    QSharedPointer<DFile> model = DFileFactory::getFile(path, false);
    // The type and encoding are set on the object in memory, not found from the file, so finding
    // them in the new window shows that they were taken over from the model.
    model->setIsNastranModel(true);
    model->encoding = 4; // ISO 8859-1
    MdiArea area;
    ConsolidateDialog dialog(&area);
    dialog.setModelFile(model);
    ModalAnswerer answerer;
    run(dialog, answerer, ScopeBox::ModelFiles, QString(),
        [](ConsolidateDialog &d) { d.findChild<QCheckBox *>("cbAddTags")->setChecked(false); });
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    QCOMPARE(area.subWindowList().size(), 1);
    QSharedPointer<DFile> file = area.currentSubWindow()->file();
    QCOMPARE(file->fileInfo.fileName(), QString("consolidated"));
    // The new text has a name but no file behind it yet; it exists only in the window until it is
    // saved.
    QVERIFY(file->isNew);
    QCOMPARE(file->type, DFile::NastranModel);
    QCOMPARE(file->encoding, 4);
    QCOMPARE(file->document()->toPlainText(), QString("X\n\n"));
}

void TestConsolidateDialog::cancelDuringTheModelWalk_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::newRow("to a new window") << false;
    QTest::newRow("to a file") << true;
}

// A cancel between the INCLUDE files of a model leaves a part of it, no consolidated model: as
// between the files of a folder, the output keeps what it held and the report says how far it got.
void TestConsolidateDialog::cancelDuringTheModelWalk()
{
    QFETCH(bool, toFile);
    // b.dat is nested in a.dat and c.dat follows at the model's level, so a cancel right after
    // a.dat leaves work both further down and further along.
    folder->write("a.dat", "X\nINCLUDE 'b.dat'\nY\n");
    folder->write("b.dat", "Z\n");
    folder->write("c.dat", "C\n");
    const QString path = folder->write("m.dat", "INCLUDE 'a.dat'\nINCLUDE 'c.dat'\n");
    const QString output = folder->write("out.dat", "OLD CONTENTS\n");
    MdiArea area;
    ConsolidateDialog dialog(&area);
    dialog.setModelFile(DFileFactory::getFile(path, false));
    Recorder recorder(&dialog);
    // Cancels from within the run, as soon as a.dat is reported. The signal's text lacks the "
    // [file]" that the recorded lines end with, so the comparison must not include it.
    connect(dialog.toolReport(), &ToolReport::fileWritten, &dialog, [&dialog](const QString &, const QString &text) {
        if (text == "Consolidated: a.dat")
            dialog.findChild<QProgressDialog *>()->cancel();
    });
    ModalAnswerer answerer;
    run(dialog, answerer, ScopeBox::ModelFiles, toFile ? output : QString());
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    // Both results are checked in both rows: no window may open and the old file must keep its
    // bytes, whichever output was chosen.
    QCOMPARE(area.subWindowList().size(), 0);
    QCOMPARE(readAll(output), QByteArray("OLD CONTENTS\n"));
    // The header is skipped because it names the output and so differs between the rows. The count
    // in the cancel line is 1: a.dat is counted, the model is not, and neither b.dat nor c.dat was
    // reached.
    QCOMPARE(recorder.lines.mid(1),
             QStringList({"Consolidated: m.dat [file]", "Consolidated: a.dat [file]",
                          "  *** CANCELED BY USER *** (1 INCLUDE file(s) expanded; nothing written)", "~~~~~~~~"}));
    // The group was removed in init(), so the value was stored by this run: the choices are kept
    // even when the run is canceled.
    QCOMPARE(DSettings().value("consolidate/addTags").toBool(), true);
}

void TestConsolidateDialog::cancelBetweenFilesKeepsTheOutput_data()
{
    QTest::addColumn<ScopeBox::Scope>("scope");
    QTest::addColumn<bool>("toFile");
    QTest::newRow("folder to a file") << ScopeBox::FolderFiles << true;
    QTest::newRow("folder to a new window") << ScopeBox::FolderFiles << false;
    QTest::newRow("open files to a file") << ScopeBox::AllFiles << true;
}

// A cancel between the files of a folder or of the open files leaves a part of them, no
// consolidated text: the output file keeps its old bytes, no window opens, and the report says so.
void TestConsolidateDialog::cancelBetweenFilesKeepsTheOutput()
{
    QFETCH(ScopeBox::Scope, scope);
    QFETCH(bool, toFile);
    const QStringList inputs
        = {folder->write("f/a.txt", "A\n"), folder->write("f/b.txt", "B\n"), folder->write("f/c.txt", "C\n")};
    const QString output = folder->write("out.txt", "OLD CONTENTS\n");
    MdiArea area;
    if (scope == ScopeBox::AllFiles)
        QCOMPARE(area.addFiles(inputs), inputs);
    // Counted after the inputs were opened, so the open files row expects its windows to stay as
    // they are, with none added for the result.
    const int windows = area.subWindowList().size();
    ConsolidateDialog dialog(&area);
    Recorder recorder(&dialog);
    connect(dialog.toolReport(), &ToolReport::fileWritten, &dialog, [&dialog](const QString &, const QString &text) {
        // Cancels at the first file, whichever it is. The order of the files is left open, which
        // is why the check below compares only the start of the line.
        if (text.startsWith("Consolidated: "))
            dialog.findChild<QProgressDialog *>()->cancel();
    });
    ModalAnswerer answerer;
    run(dialog, answerer, scope, toFile ? output : QString(), [this](ConsolidateDialog &d) {
        d.findChild<QComboBox *>("comboFolder")->setCurrentText(folder->filePath("f"));
        d.findChild<QComboBox *>("comboFileFilter")->setCurrentText("*");
    });
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    QCOMPARE(readAll(output), QByteArray("OLD CONTENTS\n"));
    QCOMPARE(area.subWindowList().size(), windows);
    // The lines are the header, one file, the cancel line and the closing line. Unlike the model
    // walk, this cancel line gives no count of files.
    QCOMPARE(recorder.lines.size(), 4);
    QVERIFY2(recorder.lines.at(1).startsWith("Consolidated: "), qPrintable(recorder.lines.at(1)));
    QCOMPARE(recorder.lines.at(2), QString("  *** CANCELED BY USER ***"));
    QCOMPARE(recorder.lines.at(3), QString("~~~~~~~~"));
}

void TestConsolidateDialog::pathField()
{
    folder->write("sub/x.dat", "x");
    // The tag has to be gone before the dialog shows it, so that the label reads "[]" at the end
    // of the test.
    DSettings().remove("rezave/tagStr");
    ConsolidateDialog dialog(nullptr);
    auto *path = dialog.findChild<QLineEdit *>("leFilePath");
    const QColor normal = path->palette().color(QPalette::Text);
    // Sets the text and reads the colour straight afterwards, so the dialog has to recolour the
    // field while the text changes and not later.
    const auto colour = [path](const QString &text) {
        path->setText(text);
        return path->palette().color(QPalette::Text);
    };
    // A new name with a suffix and an existing file keep the normal colour. A new name without a
    // suffix and an existing folder turn red.
    QCOMPARE(colour(folder->filePath("out.dat")), normal);
    QCOMPARE(colour(folder->filePath("out")), QColor(Qt::red));
    QCOMPARE(colour(folder->filePath("sub")), QColor(Qt::red));
    QCOMPARE(colour(folder->filePath("sub/x.dat")), normal);

    // Return in the path field moves on instead of pressing the default button.
    ModalAnswerer answerer;
    bool stillOpen = false;
    QString tag;
    answerer.answer("ConsolidateDialog", [&](QWidget *) {
        tag = dialog.findChild<QLabel *>("labelTag")->text();
        dialog.findChild<QRadioButton *>("rbSaveFile")->setChecked(true);
        path->setFocus();
        QTest::keyClick(path, Qt::Key_Return);
        // Both parts are needed: visible shows that Return did not press Ok, and the lost focus
        // shows that the key was handled at all. They are read before reject(), which hides the
        // dialog.
        stillOpen = dialog.isVisible() && !path->hasFocus();
        dialog.reject();
    });
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    QVERIFY(stillOpen);
    QCOMPARE(tag, QString("[]"));
}

// The model tree's request opens the dialog on the model scope, also on its first use.
void TestConsolidateDialog::modelScopeOnRequest()
{
    MdiArea area;
    // An open file that is not the model gives the dialog another scope it could start with, so
    // the result depends on the request.
    QVERIFY(area.addFile(folder->write("a.dat", "A\n")));
    ConsolidateDialog dialog(&area);
    dialog.setModelFile(DFileFactory::getFile(folder->write("m.dat", "A\n"), false));
    dialog.activateModelScope();
    // Starts with a value that differs from the expected one, so the comparison fails if the
    // handler never runs.
    ScopeBox::Scope shown = ScopeBox::None;
    ModalAnswerer answerer;
    answerer.answer("ConsolidateDialog", [&](QWidget *) {
        shown = dialog.findChild<ScopeBox *>("scopeBox")->currentScope();
        dialog.reject();
    });
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    QCOMPARE(shown, ScopeBox::ModelFiles);
}

// The example model consolidated with tags holds the cards of all its files, and no others.
void TestConsolidateDialog::exampleModelKeepsItsCards()
{
    {
        // The settings must be in place before the library is scanned and loaded below, as they
        // name its path and the Nastran version. The block ends the object before that happens.
        DSettings settings;
        settings.setValue("rezave/libraryPath", "./libraries");
        settings.setValue("rezave/nastranVersion", "NX Nastran 10");
    }
    CardLibrary::rescanFolder();
    QVERIFY(CardLibrary::load());
    const QDir examples(QStringLiteral(CORVALE_SOURCE_DIR "/examples"));
    // The examples are copied next to each other into the scratch folder, so the model's INCLUDE
    // statements find the copies and the originals are not touched.
    for (const QString &name : examples.entryList({"plate*.dat", "plate*.bdf"}, QDir::Files)) {
        QFile source(examples.filePath(name));
        QVERIFY(source.open(QIODevice::ReadOnly));
        folder->write(name, source.readAll());
    }
    // Gives the text of each card in sorted order. Sorting is needed because the consolidated text
    // puts included cards in the middle of the model, while the list of files takes them file by
    // file. Duplicates stay, so a card written twice is noticed as well.
    const auto cardTexts = [](const QString &text) {
        QStringList texts;
        const QSharedPointer<QVector<DFileCard>> records = DFileCard::index(text, nullptr);
        for (const DFileCard &record : qAsConst(*records))
            texts << record.card.toText(0);
        texts.sort();
        return texts;
    };
    QSharedPointer<DFile> model = DFileFactory::getFile(folder->filePath("plate.dat"), false);
    QStringList original;
    for (const QSharedPointer<DFile> &file : model->fileTree()->allFiles(0)) {
        const QString fileText = file->text(true);
        // An included file holds bulk data without the statement that opens this section, so one
        // is put in front before its cards are indexed. The model has its own and is taken as it
        // stands.
        original += cardTexts(file == model ? fileText : "BEGIN BULK\n" + fileText);
    }
    original.sort();
    ConsolidateDialog dialog(nullptr);
    Recorder recorder(&dialog);
    QString text;
    QTextStream out(&text);
    dialog.consolidateModel(model, out, 0, true);
    // One line for each of the four files; an INCLUDE that failed or a file left out would change
    // the count or the cards compared below.
    QCOMPARE(recorder.lines.size(), 4);
    // The multiline option lets ^ match at the start of each line. The marker lines contain the
    // word INCLUDE too, but begin with the tag, so only a statement that was not expanded would
    // match.
    QVERIFY(!text.contains(QRegularExpression("^INCLUDE", QRegularExpression::MultilineOption)));
    // Markers begin with a dollar sign and are comments to Nastran, so they add no cards and both
    // lists must be equal.
    QCOMPARE(cardTexts(text), original);
}

// Creates the application object that widgets need and runs the slots. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestConsolidateDialog)
#include "tst_consolidatedialog.moc"
