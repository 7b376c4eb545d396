// The template dialog run as a user runs it: files made from a table, its questions and refusals,
// the report, the table window, the preview and the histories.
#include "filetoolsfixture.h"

#include "core/file/dfile.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "filetools/mytableview.h"
#include "filetools/previewpane.h"
#include "filetools/templatedialog.h"
#include "search/toolprogressdialog.h"
#include "tests/support/modalanswerer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

using Setup = std::function<void(TemplateDialog &)>;

// What the user puts into the form before pressing Ok.
struct Form
{
    // The paths in csv and folder use '/' as the scratch folder gives them; fill turns them into
    // native separators when it types them, so tests can compare the same strings with the stored
    // histories and links.
    QString csv;
    QString folder;
    bool matchCase = false;
    bool regex = false;
    // Runs once the fields are filled and before Ok is pressed, so it can read or change the table
    // already loaded from the CSV path. It may be left empty.
    Setup setup;
};

// The tests build paths with '/', while the dialog's fields, boxes and report lines carry the
// platform's separators, so text expected from those goes through here first.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// findChild returns null for a name it doesn't find, and the callers use the result unchecked, so
// the names passed here must match the object names set in the dialog.
QComboBox *combo(const TemplateDialog &dialog, const char *name)
{
    return dialog.findChild<QComboBox *>(name);
}

QString statusText(const TemplateDialog &dialog)
{
    return dialog.findChild<QLabel *>("lbStatus")->text();
}

QPushButton *okButton(const TemplateDialog &dialog)
{
    return dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
}

// Double-clicks a header section as the user does to edit it.
void doubleClickSection(QHeaderView *header, int section)
{
    // The position is relative to the viewport, so it already allows for scrolling. A section that
    // starts at 100 and is 60 wide is clicked at 130, away from the edges where a header takes the
    // mouse for resizing.
    const int middle = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    const QPoint point = header->orientation() == Qt::Horizontal ? QPoint(middle, header->height() / 2)
                                                                 : QPoint(header->width() / 2, middle);
    // A header is a scroll area, and its mouse events arrive at the viewport, so the click has to
    // be sent there.
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

} // namespace

// Every test builds its own MdiArea and then the TemplateDialog on it, in that order, so that the
// dialog is destroyed before the area it points to. Only the scratch folder is shared, through
// init and cleanup, which Qt Test runs around each data row.
class TestTemplateDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void createsFiles_data();
    void createsFiles();
    void questions_data();
    void questions();
    void refusals_data();
    void refusals();
    void reportLines_data();
    void reportLines();
    void failedSaveIsSkipped();
    void outputOpenInATab_data();
    void outputOpenInATab();
    void undecodableTemplateAsks_data();
    void undecodableTemplateAsks();
    void cancelAfterTheFirstRow();
    void tableWindowAndEdits();
    void preview();
    void toolWindowsStayOnTheScreen_data();
    void toolWindowsStayOnTheScreen();
    void toolWindowsCloseOnTheirKeys_data();
    void toolWindowsCloseOnTheirKeys();
    void histories();

private:
    // Answers the dialog: fills the form, runs the setup, presses Ok; closes the dialog when it
    // stays open.
    static void fill(ModalAnswerer &answerer, TemplateDialog &dialog, const Form &form);
    // Opens the template in the area; returns its path.
    QString openTemplate(MdiArea &area, const QByteArray &text, const QString &name = "out/template.bdf");
    // Valid only between init and cleanup, since it reads through the folder pointer.
    QString out() const { return folder->filePath("out"); }

    // Owned by the test object: created in init, deleted in cleanup. No row sees files left by an
    // earlier one.
    ScratchFolder *folder = nullptr;
};

void TestTemplateDialog::init()
{
    folder = new ScratchFolder;
    // The dialog refuses a missing output folder, so it has to exist before any test that expects
    // a run to succeed.
    QVERIFY(QDir().mkpath(out()));
    DSettings settings;
    // Settings outlive a test. Removing the whole group drops the stored histories and check box
    // states, and refusals relies on that when it checks that no CSV history exists.
    settings.remove("templates");
    // histories sets this limit to 2, which would otherwise carry over into later tests.
    settings.remove("search/historyCount");
}

// Qt Test calls this after a failed test too, so the folder is released even when a check returned
// early.
void TestTemplateDialog::cleanup()
{
    delete folder;
    folder = nullptr;
}

// Only queues the work: exec blocks, so this must be called before it. The dialog is the first
// thing the answerer meets, which makes it box 0; answers queued after this call go to the boxes
// that Ok raises, from box 1 on.
void TestTemplateDialog::fill(ModalAnswerer &answerer, TemplateDialog &dialog, const Form &form)
{
    // The form is copied and the dialog is taken by reference, because the function runs later,
    // inside exec, when the dialog is still alive.
    answerer.answer("TemplateDialog", [&dialog, form](QWidget *) {
        // Both boxes are set on every run, to false as well, so a state kept from an earlier run
        // or from the settings can't leak into this one.
        dialog.findChild<QCheckBox *>("cbMatchCase")->setChecked(form.matchCase);
        dialog.findChild<QCheckBox *>("cbRegularExpression")->setChecked(form.regex);
        // Setting the text loads the table at once, with no further action by the user, so the
        // setup below finds a filled table model.
        combo(dialog, "comboCsvPath")->setCurrentText(native(form.csv));
        combo(dialog, "comboFolderPath")->setCurrentText(native(form.folder));
        if (form.setup)
            form.setup(dialog);
        // The whole run happens inside this click, questions and progress included. An accepted
        // run has hidden the dialog by the time it returns.
        okButton(dialog)->click();
        // The boxes of a refusal are answered within the click: a dialog still open refused the run.
        if (dialog.isVisible())
            dialog.reject();
    });
}

// By default the template goes into the output folder itself, which is what lets a table name
// collide with it in the refusals. The opened file becomes the current window, the one the dialog
// takes as its template.
QString TestTemplateDialog::openTemplate(MdiArea &area, const QByteArray &text, const QString &name)
{
    const QString path = folder->write(name, text);
    // QVERIFY can't be used here, as it returns without a value from a function that must return a
    // path.
    if (!area.addFile(path))
        qFatal("cannot open the template");
    return path;
}

void TestTemplateDialog::createsFiles_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("regex");
    // Only the first '=' separates name from content, so the content may hold more of them but a
    // file name may not.
    QTest::addColumn<QStringList>("files"); // name=content, relative to the output folder

    // Columns are replaced one after the other over the whole text. For a.dat, <A> first gives
    // "A=x<B>y B=<B>", then <B> becomes 2 in both places: "A=x2y B=2". The inserted value is not
    // protected from later columns.
    QTest::newRow("column order, a value holding a later tag")
        << "A=<A> B=<B>\n"
        << "file,<A>,<B>\na.dat,x<B>y,2\nb.dat,3,4\n"
        << false << false << QStringList {"a.dat=A=x2y B=2\n", "b.dat=A=3 B=4\n"};
    // With matchCase off, the one tag <T> also takes the <t> in the template; the next row turns
    // it on and <t> stays.
    QTest::newRow("any case") << "<T> <t>\n"
                              << "file,<T>\na.dat,1\n"
                              << false << false << QStringList {"a.dat=1 1\n"};
    QTest::newRow("match case") << "<T> <t>\n"
                                << "file,<T>\na.dat,1\n"
                                << true << false << QStringList {"a.dat=1 <t>\n"};
    // \1 in the value stands for what the tag's group caught: P1 becomes Q1 and P22 becomes Q22.
    // The literal "P(\d+)" in the template stays, because its P is followed by a bracket and not a
    // digit, and the leading $ is left alone.
    QTest::newRow("regex with a capture in the value") << "$ P1 P22 P(\\d+)\n"
                                                       << "file,P(\\d+)\na.dat,Q\\1\n"
                                                       << false << true << QStringList {"a.dat=$ Q1 Q22 P(\\d+)\n"};
    // The same tag is now plain text, so P1 no longer matches while the literal "P(\d+)" does, and
    // the \1 of the value goes into the file as two characters.
    QTest::newRow("plain mode takes an expression literally") << "$ P1 P(\\d+)\n"
                                                              << "file,P(\\d+)\na.dat,Q\\1\n"
                                                              << false << false << QStringList {"a.dat=$ P1 Q\\1\n"};
    // A value written between tildes is copied as text and not evaluated: the file holds the
    // expression, not 2. The next row checks the same for regex mode.
    QTest::newRow("script value, plain") << "V=<V>\n"
                                         << "file,<V>\na.dat,~put_int(1+1)~\n"
                                         << false << false << QStringList {"a.dat=V=~put_int(1+1)~\n"};
    QTest::newRow("script value, regex") << "V=<V>\n"
                                         << "file,<V>\na.dat,~put_int(1+1)~\n"
                                         << false << true << QStringList {"a.dat=V=~put_int(1+1)~\n"};
    // Here the tildes are part of the tag, which has to match as text although its condition is
    // false. It holds no special regex characters, so both modes give the same file.
    QTest::newRow("tag with a condition, plain") << "X~1==2~ Y\n"
                                                 << "file,X~1==2~\na.dat,Z\n"
                                                 << false << false << QStringList {"a.dat=Z Y\n"};
    QTest::newRow("tag with a condition, regex") << "X~1==2~ Y\n"
                                                 << "file,X~1==2~\na.dat,Z\n"
                                                 << false << true << QStringList {"a.dat=Z Y\n"};
    // Neither sub nor sub/deeper exists beforehand, and no question is asked about making them.
    QTest::newRow("subfolders are made") << "V=<V>\n"
                                         << "file,<V>\nsub/deeper/a.dat,1\n"
                                         << false << false << QStringList {"sub/deeper/a.dat=V=1\n"};
}

void TestTemplateDialog::createsFiles()
{
    QFETCH(QString, templateText);
    QFETCH(QString, csv);
    QFETCH(bool, matchCase);
    QFETCH(bool, regex);
    QFETCH(QStringList, files);

    MdiArea area;
    const QString templatePath = openTemplate(area, templateText.toUtf8());
    TemplateDialog dialog(&area);
    Recorder recorder(&dialog);
    ModalAnswerer answerer;
    Form form;
    // The table lies beside the output folder and not in it, so it can't collide with a made file.
    form.csv = folder->write("table.csv", csv.toUtf8());
    form.folder = out();
    form.matchCase = matchCase;
    form.regex = regex;
    fill(answerer, dialog, form);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY_ANSWERED(answerer);
    for (const QString &file : qAsConst(files)) {
        // "a.dat=A=x2y B=2" is cut at index 5: the name is "a.dat" and the expected content "A=x2y
        // B=2".
        const int cut = file.indexOf('=');
        QCOMPARE(QString::fromUtf8(readAll(out() + '/' + file.left(cut))), file.mid(cut + 1));
    }
    // The row of twenty tildes closes the report, so its presence as the last line shows the run
    // reached its end. On failure the whole report is printed.
    QVERIFY2(recorder.lines.last() == QString(20, '~'), qPrintable(recorder.lines.join('\n')));
    // The replacements work on a copy of the text; the template on disk must read as it was
    // written.
    QCOMPARE(QString::fromUtf8(readAll(templatePath)), templateText);
}

void TestTemplateDialog::questions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("text");
    // Where the file ends up once ".." is resolved: "../x.dat" seen from out is x.dat in the
    // scratch folder.
    QTest::addColumn<QString>("written"); // relative to the scratch folder

    const QString overwrite = "One or more files already exist.\nDo you want to overwrite these files?";
    const QString outside = "One or more files lie outside the output folder.\nDo you want to create them there?";
    QTest::newRow("overwrite, No") << "old.dat" << false << overwrite << "out/old.dat";
    QTest::newRow("overwrite, Yes") << "old.dat" << true << overwrite << "out/old.dat";
    QTest::newRow("outside, No") << "../x.dat" << false << outside << "x.dat";
    QTest::newRow("outside, Yes") << "../x.dat" << true << outside << "x.dat";
}

void TestTemplateDialog::questions()
{
    QFETCH(QString, name);
    QFETCH(bool, yes);
    QFETCH(QString, text);
    QFETCH(QString, written);

    // Present in every row, but only the two overwrite rows name it. The outside rows name a file
    // that doesn't exist yet, so a single question comes up in each case.
    folder->write("out/old.dat", "old");
    MdiArea area;
    openTemplate(area, "V=<V>\n");
    TemplateDialog dialog(&area);
    Recorder recorder(&dialog);
    ModalAnswerer answerer;
    Form form;
    form.csv = folder->write("table.csv", ("file,<V>\n" + name + ",1\n").toUtf8());
    form.folder = out();
    fill(answerer, dialog, form);
    // Second in the queue, after the dialog itself, so it answers the question raised by Ok.
    answerer.press(yes ? QMessageBox::Yes : QMessageBox::No);
    // No does not close the dialog; it stays open and fill rejects it, which gives Rejected.
    QCOMPARE(dialog.exec(), int(yes ? QDialog::Accepted : QDialog::Rejected));
    QVERIFY_ANSWERED(answerer);

    // Box 0 is the template dialog, box 1 the question.
    const ModalAnswerer::Box &box = answerer.boxes().at(1);
    QCOMPARE(box.title, QString("Files from Template"));
    QCOMPARE(box.text, text);
    // The details must show the resolved path, without the ".." typed in the table, so the user
    // sees where the file would really go.
    QCOMPARE(box.detailedText, native(QDir::cleanPath(folder->filePath(written))));
    QCOMPARE(box.standardButtons, QMessageBox::Yes | QMessageBox::No);
    // The button text may carry a '&' for its shortcut key, which is removed before comparing. No
    // is the default, so pressing Enter by habit overwrites nothing.
    QCOMPARE(QString(box.defaultButton).remove('&'), QString("No"));
    const QString path = folder->filePath(written);
    if (yes) {
        QCOMPARE(readAll(path), QByteArray("V=1\n"));
    } else {
        // After No, the old file keeps its content. For the outside row nothing may exist, and
        // readAll then gives its "<unreadable>" marker.
        QCOMPARE(readAll(path), name == "old.dat" ? QByteArray("old") : QByteArray("<unreadable>"));
        // The question comes before any work, so a declined run leaves no lines in the report, not
        // even the opening ones.
        QVERIFY(recorder.lines.isEmpty());
    }
}

void TestTemplateDialog::refusals_data()
{
    QTest::addColumn<bool>("templateOpen");
    QTest::addColumn<QString>("csv"); // empty: the path names no file
    QTest::addColumn<QString>("outputFolder"); // relative to the scratch folder
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("details");

    const QString table = "file,<V>\na.dat,1\n";
    const QString correct = "\nPlease correct the error and try again.";
    const QString names = "One or more file names in the table are invalid.\nPlease check the file names in the "
                          "table and try again.";
    QTest::newRow("no template") << false << table << "out"
                                 << "There is no active (template) file.\nPlease close this dialog, open a template "
                                    "file and try again."
                                 << "";
    QTest::newRow("no CSV file") << true << ""
                                 << "out"
                                 << "Error: The CSV file path is invalid." + correct << "";
    // The first column holds file names, so a header with that column alone has no tags.
    QTest::newRow("no tag columns") << true << "file\na.dat\n"
                                    << "out"
                                    << "Error: There are no columns (tag names) specified in the table." + correct
                                    << "";
    QTest::newRow("unclosed quote") << true << "file,<V>\na.dat,\"1\n"
                                    << "out"
                                    << "Error: End-of-file found while inside quotes. (record starting on line 2)"
            + correct << "";
    QTest::newRow("no output folder") << true << table << "missing"
                                      << "The output folder is invalid.\nPlease specify a valid output folder and "
                                         "try again."
                                      << "";
    QTest::newRow("empty output folder") << true << table << ""
                                         << "The output folder is invalid.\nPlease specify a valid output folder and "
                                            "try again."
                                         << "";
    // Rows are counted from 1 without the header, and the blank line counts as row 3 with an empty
    // name. "model" has no extension and ".dat" nothing before it; template.bdf is the open
    // template, which lies in the output folder. sub/ok.dat in row 5 is valid and is not listed.
    // All bad names come in one box.
    QTest::newRow("invalid names") << true << "file,<V>\nmodel,1\n.dat,2\n\ntemplate.bdf,3\nsub/ok.dat,4\n"
                                   << "out" << names
                                   << "Invalid file name: model (row 1)\nInvalid file name: .dat (row 2)\n"
                                      "Invalid file name:  (row 3)\n"
                                      "Invalid file name: template.bdf (row 4: the template itself)";
    // Names are compared by the file they lead to, not by their spelling, so "./a.dat" equals
    // "a.dat". The message quotes both as typed, with their rows.
    QTest::newRow("duplicates") << true << "file,<V>\na.dat,1\nb.dat,2\n./a.dat,3\n"
                                << "out"
                                << "One or more file names result in duplicate files.\nPlease check the file names in "
                                   "the table and try again."
                                << "File names 'a.dat' and './a.dat' are duplicates (rows 1 and 3).";
}

void TestTemplateDialog::refusals()
{
    QFETCH(bool, templateOpen);
    QFETCH(QString, csv);
    QFETCH(QString, outputFolder);
    QFETCH(QString, text);
    QFETCH(QString, details);

    MdiArea area;
    if (templateOpen)
        openTemplate(area, "V=<V>\n");
    TemplateDialog dialog(&area);
    Recorder recorder(&dialog);
    ModalAnswerer answerer;
    Form form;
    // none.csv is never written, so the path is well formed but names no file.
    form.csv = csv.isEmpty() ? folder->filePath("none.csv") : folder->write("table.csv", csv.toUtf8());
    // An empty folder is passed on as empty text; joining it to the scratch folder would test a
    // different case.
    form.folder = outputFolder.isEmpty() ? QString() : folder->filePath(outputFolder);
    fill(answerer, dialog, form);
    answerer.press(QMessageBox::Ok);
    // The refusal leaves the dialog open for a correction, and fill then closes it.
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY_ANSWERED(answerer);
    const ModalAnswerer::Box &box = answerer.boxes().at(1);
    QCOMPARE(box.title, QString("Files from Template"));
    QCOMPARE(box.text, text);
    QCOMPARE(box.detailedText, details);
    QVERIFY(recorder.lines.isEmpty());
    // Nothing was made: the output folder holds only the template, or nothing when none was
    // opened. The check covers the table with one valid name among the bad ones too, so a run is
    // refused as a whole.
    QCOMPARE(QDir(out()).entryList(QDir::Files), templateOpen ? QStringList {"template.bdf"} : QStringList());
    // A refused run must not put its paths into the history. init cleared the group, so an entry
    // here could only come from this run.
    QVERIFY(!DSettings().contains("templates/csvHistory"));
}

void TestTemplateDialog::reportLines_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QString>("usingLine");
    // Expected content of a.dat. b.dat is the same in both rows, since only the first cell is
    // edited.
    QTest::addColumn<QString>("a");

    QTest::newRow("as read") << false << "         using table from CSV: "
                             << "A=1 B=2 1\n";
    QTest::newRow("cell edited") << true << "         using [modified] table from CSV: "
                                 << "A=9 B=2 9\n";
}

void TestTemplateDialog::reportLines()
{
    QFETCH(bool, edited);
    QFETCH(QString, usingLine);
    QFETCH(QString, a);

    // A template path far wider than the dialog: the label shows it elided, the report in full.
    const QString deep = QString("a-rather-long-folder-name/").repeated(8);
    MdiArea area;
    // The folder name of 26 characters is repeated eight times, so the path grows by 208
    // characters.
    const QString templatePath = openTemplate(area, "A=<A> B=<B> <A>\n", deep + "template.bdf");
    TemplateDialog dialog(&area);
    Recorder recorder(&dialog);
    QStringList links;
    // The signal also fires for the template and the CSV lines, not just for the made files, so
    // the list collects every path the report mentions, in order.
    connect(dialog.toolReport(), &ToolReport::fileWritten, &dialog, [&links](const QString &path) { links << path; });
    ModalAnswerer answerer;
    Form form;
    form.csv = folder->write("table.csv", "file,<A>,<B>\na.dat,1,2\nb.dat,3<B>,4\n");
    form.folder = out();
    QString shownName;
    // shownName is taken by reference and is filled inside exec; it is declared in this function,
    // so it outlives the call.
    form.setup = [&shownName, edited](TemplateDialog &d) {
        shownName = d.findChild<QLabel *>("lbTemplateFile")->text();
        if (edited)
            d.tableModel()->item(0, 0)->setText("9");
    };
    fill(answerer, dialog, form);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY_ANSWERED(answerer);
    QVERIFY2(shownName != native(templatePath), qPrintable(shownName));

    const QString a_dat = native(out() + "/a.dat");
    const QString b_dat = native(out() + "/b.dat");
    // The counts are replacements made, not tags in the template. a.dat has <A> twice and <B>
    // once: 3. In b.dat the two <A> each bring in "3<B>", so <B> is then replaced three times: 2 +
    // 3 = 5.
    QCOMPARE(recorder.lines.join('\n'),
             QStringList({"Actions: Create files from template: " + native(templatePath) + " [file]",
                          usingLine + native(form.csv) + " [file]", "         containing 2 tag names and 2 file names",
                          "  Created (3 tags replaced): " + a_dat + " [file]",
                          "  Created (5 tags replaced): " + b_dat + " [file]", " TOTAL created 2 files from template",
                          QString(20, '~')})
                 .join('\n'));
    // The paths sent with the signal keep '/' separators, while the text of the lines is native.
    QCOMPARE(links, QStringList({templatePath, form.csv, out() + "/a.dat", out() + "/b.dat"}));
    QCOMPARE(QString::fromUtf8(readAll(out() + "/a.dat")), a);
    // "3<B>" with <B> as 4 gives 34 in both places of <A>.
    QCOMPARE(readAll(out() + "/b.dat"), QByteArray("A=34 B=4 34\n"));
}

void TestTemplateDialog::failedSaveIsSkipped()
{
    MdiArea area;
    openTemplate(area, "V=<V>\n");
    TemplateDialog dialog(&area);
    Recorder recorder(&dialog);
    ModalAnswerer answerer;
    Form form;
    // The second row's file outgrows the limit.
    form.csv = folder->write("table.csv", "file,<V>\nsmall.dat,1\nbig.dat," + QByteArray(4000, 'x') + "\n");
    form.folder = out();
    fill(answerer, dialog, form);
    {
        // The limit covers only the run: the CSV, itself over 3000 bytes, was written before it,
        // and the block ends it before the checks. big.dat would need 4003 bytes, small.dat needs
        // 4.
        FileSizeLimit limit(3000);
        // One failed row does not fail the run: the dialog is accepted and the report tells what
        // was skipped.
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    }
    QVERIFY_ANSWERED(answerer);
    // Three opening lines, one created, one skipped, the total and the closing tildes.
    QCOMPARE(recorder.lines.size(), 7);
    QCOMPARE(recorder.lines.at(3), "  Created (1 tags replaced): " + native(out() + "/small.dat") + " [file]");
    const QString skipped = recorder.lines.at(4);
    // The reason in the middle comes from the system and differs between platforms, so only its
    // presence is checked. The fixed start has 40 characters and the end 8, so a length over 50
    // needs at least three for the reason.
    QVERIFY2(skipped.startsWith("  Skipped: Error saving file 'big.dat': ") && skipped.endsWith(" (row 2)")
                 && skipped.size() > 50,
             qPrintable(skipped));
    QCOMPARE(recorder.lines.at(5), QString(" TOTAL created 1 files from template"));
    QCOMPARE(readAll(out() + "/small.dat"), QByteArray("V=1\n"));
    // A failed save must leave nothing behind, not even the part that fitted within the limit.
    QVERIFY(!QFile::exists(out() + "/big.dat"));
}

void TestTemplateDialog::outputOpenInATab_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::newRow("clean tab") << false;
    QTest::newRow("unsaved changes") << true;
}

// A made file open in a tab behind the template's: a clean tab takes the new text (one undo step
// back to the old) and asks nothing when it comes to the front; one with unsaved changes keeps them
// and, in front, is asked about the tool's write, naming the tool.
void TestTemplateDialog::outputOpenInATab()
{
    QFETCH(bool, unsaved);
    const QString made = folder->write("out/a.dat", "old\n");
    MdiArea area;
    // Opened before the template, so that opening the template puts this tab behind it. With
    // unsaved set, the document has "$ mine" as a new first line that is not on disk.
    MdiSubWindow *window = FileToolsFixture::openInFront(area, made, unsaved);
    QVERIFY(window);
    openTemplate(area, "T=<T>\n");
    QVERIFY(area.currentSubWindow() != window);
    TemplateDialog dialog(&area);
    ModalAnswerer answerer;
    Form form;
    form.csv = folder->write("table.csv", "file,<T>\na.dat,1\n");
    form.folder = out();
    fill(answerer, dialog, form);
    answerer.press(QMessageBox::Yes); // the files exist: overwrite
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // Queued before the tab is activated, because the question about the changed file comes up
    // only once the tab is in front.
    if (unsaved)
        answerer.press(QMessageBox::No);
    area.setActiveSubWindow(window);
    // A fixed wait, since the clean tab is expected to raise no question and so offers nothing to
    // wait for.
    QTest::qWait(800);
    QVERIFY_ANSWERED(answerer);
    QCOMPARE(readAll(made), QByteArray("T=1\n"));
    // The disk holds the tool's text in both rows. The tab with unsaved changes still shows its
    // own, so the two differ on purpose after No.
    QCOMPARE(window->editor->document()->toPlainText(), unsaved ? QString("$ mine\nold\n") : QString("T=1\n"));
    QCOMPARE(window->file()->isDocumentModified(), unsaved);
    // The dialog, the overwrite question and, with unsaved changes, the tool's write.
    QCOMPARE(answerer.boxes().size(), unsaved ? 3 : 2);
    if (unsaved) {
        QVERIFY2(answerer.boxes().last().text.startsWith("Files from Template changed this file on disk"),
                 qPrintable(answerer.boxes().last().text));
    } else {
        // One step back must restore the whole old text, which shows that the new text went in as
        // a single edit on the existing undo history.
        window->editor->document()->undo();
        QCOMPARE(window->editor->document()->toPlainText(), QString("old\n"));
    }
}

void TestTemplateDialog::undecodableTemplateAsks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("created");
    QTest::newRow("Yes to All") << "Yes to All" << 2;
    QTest::newRow("No") << "No" << 0;
    QTest::newRow("Cancel") << "Cancel" << 0;
}

// The template's read replaced a byte that is not UTF-8: the files made from it would hold the
// replacement, so the first save asks, as the editor's save of the template would. Cancel ends the
// run there, as the progress window's Cancel does: no later row is asked about or made.
void TestTemplateDialog::undecodableTemplateAsks()
{
    QFETCH(QString, answer);
    QFETCH(int, created);
    MdiArea area;
    // \xE9 announces a longer UTF-8 sequence, but a line break follows, so the byte can't be
    // decoded.
    const QString templatePath = openTemplate(area, "V=<V> \xE9\n");
    TemplateDialog dialog(&area);
    Recorder recorder(&dialog);
    ModalAnswerer answerer;
    Form form;
    form.csv = folder->write("table.csv", "file,<V>\na.dat,1\nb.dat,2\n");
    form.folder = out();
    fill(answerer, dialog, form);
    // Pressed by its text, to tell "Yes to All" from a plain Yes. This one answer covers both
    // rows, and Cancel needs no second one either; No speaks for one file only, so the second row
    // asks again.
    answerer.press(answer);
    if (answer == "No")
        answerer.press(QMessageBox::No);
    // Accepted even after No or Cancel: the questions come up during the run, when the dialog has
    // already taken the form, unlike the overwrite question, which is asked before it starts.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY_ANSWERED(answerer);
    // The question names the template as the source and the first row's file as the target.
    QCOMPARE(answerer.boxes().at(1).text,
             QString("'%1' holds bytes that are not valid UTF-8, which will be replaced in '%2'. Save anyway?")
                 .arg(native(templatePath), native(out() + "/a.dat")));
    QCOMPARE(recorder.lines.filter("  Created").size(), created);
    QCOMPARE(QFile::exists(out() + "/a.dat"), created > 0);
    // \xEF\xBF\xBD is the replacement character U+FFFD in UTF-8, which takes the place of the bad
    // byte. When nothing is made, the reason is reported once for each row asked about: two rows
    // after No, one after Cancel.
    if (created)
        QCOMPARE(readAll(out() + "/b.dat"), QByteArray("V=2 \xEF\xBF\xBD\n"));
    else
        QCOMPARE(recorder.lines.filter("holds bytes that are not valid UTF-8").size(), answer == "No" ? 2 : 1);
    QCOMPARE(recorder.lines.filter("CANCELED BY USER").size(), answer == "Cancel" ? 1 : 0);
    QVERIFY(!QFile::exists(out() + "/b.dat") || created);
}

void TestTemplateDialog::cancelAfterTheFirstRow()
{
    MdiArea area;
    openTemplate(area, "V=<V>\n");
    TemplateDialog dialog(&area);
    Recorder recorder(&dialog);
    // The signal is emitted during the run, while the progress window exists as a child of the
    // dialog, so cancelling here falls between the first and second row. The template and CSV
    // lines come through the same signal; without the test of the text the run would be cancelled
    // before any file was made.
    connect(dialog.toolReport(), &ToolReport::fileWritten, &dialog, [&dialog](const QString &, const QString &text) {
        if (text.startsWith("  Created"))
            dialog.findChild<ToolProgressDialog *>()->cancel();
    });
    ModalAnswerer answerer;
    Form form;
    form.csv = folder->write("table.csv", "file,<V>\na.dat,1\nb.dat,2\nc.dat,3\n");
    form.folder = out();
    // Set to true so that the stored value checked below differs from that of the regex box.
    form.matchCase = true;
    fill(answerer, dialog, form);
    // Cancelling keeps the files already made, so the run counts as accepted and its form is
    // remembered.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY_ANSWERED(answerer);
    // The three opening lines are covered by reportLines. The canceled line stands before the
    // total, which counts only the file made.
    QCOMPARE(recorder.lines.mid(3).join('\n'),
             QStringList({"  Created (1 tags replaced): " + native(out() + "/a.dat") + " [file]",
                          "  *** CANCELED BY USER ***", " TOTAL created 1 files from template", QString(20, '~')})
                 .join('\n'));
    QCOMPARE(readAll(out() + "/a.dat"), QByteArray("V=1\n"));
    QVERIFY(!QFile::exists(out() + "/b.dat"));
    const DSettings settings;
    // Histories store paths with '/' separators, although the fields were filled with native ones.
    QCOMPARE(settings.value("templates/csvHistory").toStringList(), QStringList {form.csv});
    QCOMPARE(settings.value("templates/folderHistory").toStringList(), QStringList {out()});
    QCOMPARE(settings.value("templates/matchCase").toBool(), true);
    QCOMPARE(settings.value("templates/regex").toBool(), false);
}

void TestTemplateDialog::tableWindowAndEdits()
{
    MdiArea area;
    openTemplate(area, "V=<V> W=<W>\n");
    TemplateDialog dialog(&area);
    // Shown and not executed, so the test goes on and can work the widgets directly.
    dialog.show();
    auto *path = combo(dialog, "comboCsvPath");
    auto *view = dialog.findChild<QToolButton *>("pbViewTable");
    // Without a table there is nothing to view; the button follows the CSV path, as the checks on
    // the next path show.
    QVERIFY(!view->isEnabled());
    const QString first = folder->write("first.csv", "file,<V>,<W>\na.dat,1,2\n");
    path->setCurrentText(native(first));
    QCOMPARE(statusText(dialog), QString("OK"));
    QVERIFY(view->isEnabled());

    // The button is checkable and stays down while the window is open, which the close further on
    // relies on.
    view->click();
    auto *table = dialog.findChild<MyTableView *>();
    QVERIFY(table);
    QVERIFY(table->isVisible());
    QCOMPARE(table->windowTitle(), QString("Files from Template"));

    // A cell edit: the note, a greyed path.
    dialog.tableModel()->item(0, 1)->setText("5");
    // The model holds only the values: the tags are its column headers and the file names its row
    // headers, so item(0, 1) is the value of <W> for a.dat.
    QCOMPARE(statusText(dialog),
             QString("OK. Note: Table manually edited; changing CSV file path will overwrite changes"));
    const QColor disabledText = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    QCOMPARE(path->lineEdit()->palette().color(QPalette::Text), disabledText);

    // Header edits through the box, one of them to empty text.
    {
        // The two answers are used in the order queued. A double click blocks in its box until it
        // is answered, so both must be waiting before the first click.
        ModalAnswerer answerer;
        answerer.typeText("");
        answerer.typeText("renamed.dat");
        doubleClickSection(table->horizontalHeader(), 0);
        doubleClickSection(table->verticalHeader(), 0);
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().at(0).title, QString("Edit Header"));
        QCOMPARE(answerer.boxes().at(0).text, QString("Tag text:"));
        QCOMPARE(answerer.boxes().at(0).currentItem, QString("<V>"));
        QCOMPARE(answerer.boxes().at(1).text, QString("Filename text:"));
        QCOMPARE(answerer.boxes().at(1).currentItem, QString("a.dat"));
    }
    // An empty header is kept as an empty tag and the column is not dropped; the refusal comes
    // only when the table is used.
    QCOMPARE(dialog.tags(), QStringList({"", "<W>"}));
    QCOMPARE(dialog.fileNames(), QStringList {"renamed.dat"});

    // The edited table is used as it is, and the empty tag is refused.
    ModalAnswerer warning;
    warning.press(QMessageBox::Ok);
    // The dialog was not opened through the answerer this time, so the warning is its box 0.
    // Column 1 in the message is the first tag column, counted from 1.
    dialog.findChild<QPushButton *>("pbPreview")->click();
    QVERIFY_ANSWERED(warning);
    QCOMPARE(warning.boxes().at(0).text,
             QString("Error: The tag name of column 1 is empty.\nPlease correct the error and try again."));

    // Closing the window unchecks the button.
    table->close();
    // Closing the window by its own means must also release the button, or the next click would
    // only uncheck it and show nothing.
    QVERIFY(!view->isChecked());
    QVERIFY(!table->isVisible());

    // A new path reloads the table and clears the note.
    const QString second = folder->write("second.csv", "file,<W>\nb.dat,7\n");
    path->setCurrentText(native(second));
    QCOMPARE(statusText(dialog), QString("OK"));
    // The edits are dropped without a question, as the note had announced, and the edited state is
    // reset with them.
    QVERIFY(!dialog.isManuallyEdited());
    QCOMPARE(dialog.tags(), QStringList {"<W>"});
    QCOMPARE(dialog.fileNames(), QStringList {"b.dat"});
    QVERIFY(path->lineEdit()->palette().color(QPalette::Text) != disabledText);

    // A path that names no file is shown in red and disables the button.
    path->setCurrentText(native(folder->filePath("none.csv")));
    // Red takes priority over the normal and the greyed colour, and the button goes back to its
    // state before any table was read.
    QCOMPARE(path->lineEdit()->palette().color(QPalette::Text), QColor(Qt::red));
    QVERIFY(!view->isEnabled());
}

void TestTemplateDialog::preview()
{
    MdiArea area;
    const QString templateText = "A=<A> B=<B> <A> <B>\n";
    openTemplate(area, templateText.toUtf8());
    {
        // Two colours that can't be confused, set before the dialog exists: the find colour marks
        // tags in the template, the replace colour marks inserted values.
        DSettings settings;
        settings.setValue("search/findColor", QColor(Qt::yellow));
        settings.setValue("search/replaceColor", QColor(Qt::cyan));
    }
    TemplateDialog dialog(&area);
    dialog.show();
    // <C> is in the table but not in the template, which is why the status shows 3 tags in the
    // table and only 2 unique ones found.
    combo(dialog, "comboCsvPath")
        ->setCurrentText(native(folder->write("table.csv", "file,<A>,<B>,<C>\na.dat,1,2,3\nb.dat,x<B>,y,z\n")));
    dialog.findChild<QPushButton *>("pbPreview")->click();
    auto *pane = dialog.findChild<PreviewPane *>();
    QVERIFY(pane);
    QVERIFY(pane->isVisible());
    auto *selector = pane->findChild<QComboBox *>("fileSelector");
    auto *status = pane->findChild<QLabel *>("status");
    auto *editor = pane->findChild<Editor *>();
    QCOMPARE(pane->windowTitle(), QString("Files from Template"));
    // The original template comes first, then one entry for each row, so entry n shows row n.
    QCOMPARE(selector->count(), 3);
    QCOMPARE(selector->itemText(0), QString("[original template]"));
    QCOMPARE(selector->itemText(2), QString("b.dat"));

    struct Step
    {
        int entry;
        QString status;
        QString text;
        QStringList highlighted; // the texts under the highlights; empty: only their count
        int highlights;
        QColor colour;
    };
    // The template has <A> and <B> twice each: 4. For b.dat the value "x<B>" adds two more <B>, so
    // 2 + 4 = 6 replacements, and six highlights for four visible places; their texts are
    // therefore not compared. The last step goes back to the template, to show that nothing of the
    // replaced text or its colour stays.
    const Step steps[] = {
        {0, "Tags in table = 3;  Unique tags found = 2;  Total tags found = 4", templateText,
         QStringList {"<A>", "<B>", "<A>", "<B>"}, 4, Qt::yellow},
        {1, "Tags in table = 3;  Unique tags replaced = 2;  Total tags replaced = 4", "A=1 B=2 1 2\n",
         QStringList {"1", "2", "1", "2"}, 4, Qt::cyan},
        {2, "Tags in table = 3;  Unique tags replaced = 2;  Total tags replaced = 6", "A=xy B=y xy y\n", QStringList(),
         6, Qt::cyan},
        {0, "Tags in table = 3;  Unique tags found = 2;  Total tags found = 4", templateText,
         QStringList {"<A>", "<B>", "<A>", "<B>"}, 4, Qt::yellow},
    };
    for (const Step &step : steps) {
        // The first step is checked as the window opened, without touching the selector, so it
        // also proves that the template is the entry shown first.
        if (step.entry != selector->currentIndex())
            selector->setCurrentIndex(step.entry);
        QCOMPARE(status->text(), step.status);
        const QString shown = editor->document()->toPlainText();
        QCOMPARE(shown, step.text);
        QCOMPARE(editor->selections.size(), step.highlights);
        if (!step.highlighted.isEmpty()) {
            QStringList highlighted;
            for (const Editor::Selection &selection : qAsConst(editor->selections))
                highlighted << shown.mid(selection.start, selection.length);
            QCOMPARE(highlighted, step.highlighted);
        }
        QCOMPARE(editor->selectionColor, step.colour);
    }
    // The template itself is never touched.
    QCOMPARE(area.currentSubWindow()->file()->text(true), templateText);

    // However narrow the window, the counts are shown whole.
    selector->setCurrentIndex(1);
    // The minimum width must leave room for the status text, either on one line or wrapped over
    // several.
    const int narrowest = pane->minimumSizeHint().width();
    pane->resize(narrowest, 300);
    // The window system may apply the new size later, so the width is waited for and pending
    // layout events are handled before measuring.
    QTRY_COMPARE(pane->width(), narrowest);
    QCoreApplication::processEvents();
    // A wrapping label is whole when it is as high as its text needs at its width; one that
    // doesn't wrap, when the text is no wider than its contents area.
    const bool whole = status->wordWrap()
        ? status->height() >= status->heightForWidth(status->width())
        : status->fontMetrics().horizontalAdvance(status->text()) <= status->contentsRect().width();
    QVERIFY2(whole, qPrintable(QString("%1 x %2").arg(status->width()).arg(status->height())));
}

void TestTemplateDialog::toolWindowsStayOnTheScreen_data()
{
    QTest::addColumn<int>("tags");
    QTest::addColumn<bool>("capped"); // wider than the screen allows
    QTest::newRow("two tags") << 2 << false;
    QTest::newRow("sixty tags") << 60 << true;
}

// The table window opens at the size of its table and the preview at the template editor's size,
// each within the screen, however large the table or the editor.
void TestTemplateDialog::toolWindowsStayOnTheScreen()
{
    QFETCH(int, tags);
    QFETCH(bool, capped);
    MdiArea area;
    openTemplate(area, "V=<T0>\n");
    // Much larger than a usual screen, so the preview, which takes the editor's size, would not
    // fit if it were not limited.
    area.resize(2400, 1800);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    MdiSubWindow *shown = area.subWindowList().first();
    area.setActiveSubWindow(shown);
    shown->showMaximized();
    // Maximizing takes effect through later events, so the test waits until the editor has really
    // grown; its size is compared with the preview's further on.
    QTRY_VERIFY(shown->editor->height() > 1000);
    QString header = "file";
    QString row = "a.dat";
    // With two tags this gives the header "file,<T0>,<T1>" and the row "a.dat,value0,value1".
    for (int tag = 0; tag < tags; ++tag) {
        header += QString(",<T%1>").arg(tag);
        row += QString(",value%1").arg(tag);
    }
    TemplateDialog dialog(&area);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    combo(dialog, "comboCsvPath")
        ->setCurrentText(native(folder->write("table.csv", (header + "\n" + row + "\n").toUtf8())));
    // The part of the screen that windows may use, without panels or task bars; the limits below
    // are computed from it.
    const QRect free = dialog.screen()->availableGeometry();

    dialog.findChild<QToolButton *>("pbViewTable")->click();
    auto *table = dialog.findChild<MyTableView *>();
    QVERIFY(table && table->isVisible());
    // The frame includes the title bar and borders, so they have to fit on the screen as well.
    QVERIFY(free.contains(table->frameGeometry()));
    if (capped) {
        // At most 90 percent of the available width: with 1920 pixels free, the window is 1728
        // wide.
        QCOMPARE(table->width(), free.width() * 90 / 100);
    } else {
        // A small table is shown in full: the window takes the size of its content, but never less
        // than its minimum hint, and the columns need no sideways scrolling.
        QCOMPARE(table->size(), table->contentSize().expandedTo(table->minimumSizeHint()));
        QVERIFY(table->horizontalHeader()->length() <= table->viewport()->width());
    }
    table->close();

    dialog.findChild<QPushButton *>("pbPreview")->click();
    auto *pane = dialog.findChild<PreviewPane *>();
    QVERIFY(pane && pane->isVisible());
    QVERIFY(free.contains(pane->frameGeometry()));
    const QSize wanted = shown->editor->size();
    // Width and height are limited separately. On a free area of 1920 x 1080 an editor of 2300 x
    // 1700 gives a preview of 1728 x 972.
    QCOMPARE(pane->size(), wanted.boundedTo(QSize(free.width() * 90 / 100, free.height() * 90 / 100)));
    pane->close();
}

void TestTemplateDialog::toolWindowsCloseOnTheirKeys_data()
{
    QTest::addColumn<bool>("table"); // the table window, otherwise the preview
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("preview, Escape") << false << QKeySequence(Qt::Key_Escape);
    // The standard Close keys depend on the platform, so they are taken from Qt and not spelled
    // out.
    QTest::newRow("preview, Close") << false << QKeySequence(QKeySequence::Close);
    QTest::newRow("preview, Ctrl+Q") << false << QKeySequence(Qt::CTRL | Qt::Key_Q);
    QTest::newRow("table, Escape") << true << QKeySequence(Qt::Key_Escape);
    QTest::newRow("table, Close") << true << QKeySequence(QKeySequence::Close);
}

// The windows a tool opens over its dialog close on the keys other windows that only show
// something close on, and the dialog stays.
void TestTemplateDialog::toolWindowsCloseOnTheirKeys()
{
    QFETCH(bool, table);
    QFETCH(QKeySequence, keys);
    MdiArea area;
    openTemplate(area, "V=<V>\n");
    TemplateDialog dialog(&area);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    combo(dialog, "comboCsvPath")->setCurrentText(native(folder->write("table.csv", "file,<V>\na.dat,1\n")));
    QWidget *window = nullptr;
    if (table) {
        dialog.findChild<QToolButton *>("pbViewTable")->click();
        window = dialog.findChild<MyTableView *>();
    } else {
        dialog.findChild<QPushButton *>("pbPreview")->click();
        window = dialog.findChild<PreviewPane *>();
    }
    QVERIFY(window && window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Key sequences work only in the active window, and the dialog was active before, so the test
    // waits for the change before it sends the keys.
    QApplication::setActiveWindow(window);
    window->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), window);
    QTest::keySequence(window, keys);
    QTRY_VERIFY(!window->isVisible());
    // The key must stop at the tool window. If Escape went on to the dialog, it would reject it
    // and the user's form would be gone.
    QVERIFY(dialog.isVisible());
}

void TestTemplateDialog::histories()
{
    DSettings().setValue("search/historyCount", 2);
    MdiArea area;
    openTemplate(area, "V=<V>\n");
    // One dialog serves all four runs, so the history has to be updated by each run and not only
    // when a dialog is created.
    TemplateDialog dialog(&area);
    // With a limit of 2 the CSV history goes: one; two, one; three, two; two, three. The second
    // use of "two" moves its entry to the front and adds no duplicate.
    const QStringList used {"one", "two", "three", "two"};
    QStringList csvPaths;
    for (const QString &name : used) {
        const QString csv = folder->write(name + ".csv", ("file,<V>\n" + name + ".dat,1\n").toUtf8());
        ModalAnswerer answerer;
        Form form;
        form.csv = csv;
        form.folder = out();
        fill(answerer, dialog, form);
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY_ANSWERED(answerer);
        // Without this the second run of "two" would find its file in place and raise the
        // overwrite question, which has no answer queued.
        QVERIFY(QFile::remove(out() + '/' + name + ".dat"));
        csvPaths << csv;
    }
    const QStringList expected {csvPaths.at(3), csvPaths.at(2)};
    QCOMPARE(DSettings().value("templates/csvHistory").toStringList(), expected);
    // The same folder was used four times and is held once.
    QCOMPARE(DSettings().value("templates/folderHistory").toStringList(), QStringList {out()});

    // The next opening shows the stored entries with the last text kept.
    QStringList shown;
    QString current;
    ModalAnswerer answerer;
    // The locals are taken by reference, which holds because exec returns before they go out of
    // scope. The dialog is rejected without pressing Ok, so the lists are read as the opening left
    // them.
    answerer.answer("TemplateDialog", [&](QWidget *) {
        QComboBox *box = combo(dialog, "comboCsvPath");
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
        current = box->currentText();
        dialog.reject();
    });
    dialog.exec();
    QVERIFY_ANSWERED(answerer);
    // Stored with '/', shown with native separators.
    QCOMPARE(shown, QStringList({native(expected.at(0)), native(expected.at(1))}));
    QCOMPARE(current, native(csvPaths.at(3)));
}

// Creates the QApplication that the widgets need and runs the slots. The .moc include after it is
// required because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestTemplateDialog)
#include "tst_templatedialog.moc"
