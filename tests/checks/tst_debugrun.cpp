/*
 * Drives the debug dialog end to end: small model files go into a scratch folder, the dialog is
 * filled in and accepted through its own widgets, and the written report is compared line by line.
 * A test builds its dialogs and recorder first, then run() queues a callback that sets the scope,
 * applies a Setup and clicks Ok once exec() has opened the form. Setups are closures that can be
 * nested, so a test states just the controls it cares about. The card library and the saved
 * settings are shared by the tests, and init() puts both back to a known state before each one.
 */
#include "checks/crossreferencedialog.h"
#include "checks/debugdialog.h"
#include "checksfixture.h"
#include "core/card/cardlibrary.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "editor/mdiarea.h"
#include "modeltree/dmodel.h"
#include "outputrecorder.h"
#include "search/toolprogressdialog.h"
#include "tests/support/modalanswerer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <optional>

// The lines of a run, from the first model's header on, and whatever the cross-reference dialog
// writes (nothing in a debug run).
class Recorder : public OutputRecorder
{
public:
    // Both dialogs feed one list, so a stray line from the cross-reference dialog would break the
    // exact comparisons instead of going unnoticed.
    Recorder(ToolDialog *dialog, ToolDialog *crossReference) : OutputRecorder(true)
    {
        listen(dialog);
        listen(crossReference);
    }
    // Drops the options block in front of the first model. Without such a header the loop stops at
    // the end and the result is empty, so a run that debugged nothing fails its comparison. Tests
    // of the report's head read lines directly.
    QStringList models() const
    {
        int from = 0;
        while (from < lines.size() && !lines.at(from).startsWith(" Debugging model"))
            ++from;
        return lines.mid(from);
    }
};

using Setup = std::function<void(DebugDialog &)>;

class TestDebugRun : public QObject
{
    Q_OBJECT

    ScratchFolder library;
    // Replaced in init() before each test, so names such as main.dat can be used again without one
    // test seeing another's files.
    QScopedPointer<ScratchFolder> dir;

    // The path is put together the same way as the one a run reports. sharedIncludeFile() depends
    // on getting the very object the run worked on, since it looks at that object's index and
    // table.
    QSharedPointer<DFile> file(const QString &name) { return DFileFactory::getFile(dir->path() + "/" + name); }

    // Index 0 goes on through cross-referencing, 1 stops after the syntax check and 2 checks the
    // INCLUDE tree alone. Level index 1 is "1 level", as headers() shows. The numbers are captured
    // by value because the closure runs later, once the dialog is open.
    static Setup steps(int index, int levels = 0)
    {
        return [index, levels](DebugDialog &d) {
            d.findChild<QComboBox *>("comboSteps")->setCurrentIndex(index);
            d.findChild<QComboBox *>("comboIncludeLevels")->setCurrentIndex(levels);
        };
    }

    // The filter keeps files with other endings from being debugged as models of their own: in
    // sharedIncludeFile() shared.inc is read through m1.dat and m2.dat but is not a third model.
    static Setup folder(const QString &path, const Setup &then = Setup())
    {
        return [path, then](DebugDialog &d) {
            d.findChild<QComboBox *>("comboFolder")->setCurrentText(path);
            // Calling an empty std::function throws, so the optional follow-up is tested first. It
            // runs last and can therefore override what was set here.
            d.findChild<QComboBox *>("comboFileFilter")->setCurrentText("*.dat");
            if (then)
                then(d);
        };
    }

    // Shows the dialog, chooses the scope, lets the setup change the form and clicks Ok.
    static void run(DebugDialog &dialog, ScopeBox::Scope scope, const Setup &setup = Setup(),
                    ModalAnswerer *answerer = nullptr)
    {
        // Only one answerer may be alive: the one made last takes every box.
        std::optional<ModalAnswerer> own;
        // emplace() is reached only when the caller passed no answerer; otherwise the optional
        // stays empty and no second one is made.
        ModalAnswerer &answers = answerer ? *answerer : own.emplace();
        // Has to be registered before exec(), which blocks until the dialog closes. The dialog is
        // captured by reference, so it must outlive that call; the setup is copied.
        answers.answer("DebugDialog", [&dialog, scope, setup](QWidget *) {
            dialog.findChild<ScopeBox *>("scopeBox")->setCurrentScope(scope);
            if (setup)
                setup(dialog);
            dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        // With the caller's answerer the dialog is only prepared. The caller adds the answers for
        // the boxes that follow, calls exec() and checks the outcome, as withoutLibrary() does.
        if (answerer)
            return;
        dialog.exec();
        // An answering problem is printed here and the test goes on to its own comparisons, which
        // decide the result.
        if (!answers.finish())
            qWarning("%s", qPrintable(answers.failure()));
    }

    // Builds the closing line of a completed run. finished(1, 0) ends in "no issues found.", while
    // finished(2, 2) gives " Finished checking 2 model file(s); issues found in 2 files(s).". The
    // odd "files(s)" is part of the compared text.
    static QString finished(int checked, int issues)
    {
        return QStringLiteral(" Finished checking %1 model file(s); %2")
            .arg(checked)
            .arg(issues ? QStringLiteral("issues found in %1 files(s).").arg(issues)
                        : QStringLiteral("no issues found."));
    }

private slots:
    void initTestCase() { ChecksFixture::loadLibrary(library); }

    void init()
    {
        dir.reset(new ScratchFolder);
        // withoutLibrary() reloads the library in its last statement, which a failed check would
        // skip. Loading here keeps such a failure from spreading to the tests after it.
        if (!CardLibrary::isLoaded())
            ChecksFixture::loadLibrary(library);
        // A run saves its form, for example debug/steps, and syntaxOverflow() sets
        // crossref/buffer. Without the removal those values would be the starting choices of the
        // next test's dialogs.
        DSettings settings;
        settings.remove("debug");
        settings.remove("crossref");
    }

    void includeTree_data()
    {
        // The name ends at the first '='; each '|' in the rest becomes a line break. The model is
        // main.dat in each row, and "%1" in an expected line stands for the scratch folder.
        QTest::addColumn<QStringList>("files"); // "name=line|line"
        QTest::addColumn<int>("steps");
        QTest::addColumn<QStringList>("expected"); // after the header and the tree line
        const QString skipped = "  Syntax checking and cross-referencing skipped due to INCLUDE file tree errors.";
        // The step index is 2 here, so a clean tree ends the work and neither a loading line nor a
        // skip line follows.
        QTest::newRow("step 1 only, clean") << QStringList {"main.dat=INCLUDE 'a.dat'", "a.dat=GRID,1"} << 2
                                            << QStringList {"   No issues found.", finished(1, 0)};
        // '$' starts a Nastran comment, so the missing file must not be looked for.
        QTest::newRow("commented-out missing file") << QStringList {"main.dat=$INCLUDE 'gone.dat'|GRID,1"} << 2
                                                    << QStringList {"   No issues found.", finished(1, 0)};
        // The index is 0, asking for all steps, so that the skip line proves the later ones were
        // dropped because of the tree error.
        QTest::newRow("missing file")
            << QStringList {"main.dat=GRID,1|INCLUDE 'gone.dat'"} << 0
            << QStringList {"   ERROR: File specified in INCLUDE line cannot be found (missing):",
                            "    INCLUDE 'gone.dat' in file: '%1/main.dat' [main.dat:INCLUDE 'gone.dat']", skipped,
                            finished(1, 1)};
        // The first mention of a.dat, in main.dat, is accepted; the second, inside b.dat, is the
        // one reported.
        QTest::newRow("included twice")
            << QStringList {"main.dat=INCLUDE 'a.dat'|INCLUDE 'b.dat'", "a.dat=GRID,1", "b.dat=INCLUDE 'a.dat'"} << 0
            << QStringList {
                   "   ERROR: File specified in INCLUDE line has already been specified elsewhere (duplicate):",
                   "    INCLUDE 'a.dat' in file: '%1/b.dat') [b.dat:INCLUDE 'a.dat']", skipped, finished(1, 1)};
        // The model itself counts as already specified, so the way back from b.dat is reported as
        // a duplicate and the walk ends there.
        QTest::newRow("cycle through a second file")
            << QStringList {"main.dat=INCLUDE 'b.dat'", "b.dat=INCLUDE 'main.dat'"} << 0
            << QStringList {
                   "   ERROR: File specified in INCLUDE line has already been specified elsewhere (duplicate):",
                   "    INCLUDE 'main.dat' in file: '%1/b.dat') [b.dat:INCLUDE 'main.dat']", skipped, finished(1, 1)};
        QTest::newRow("includes itself")
            << QStringList {"main.dat=GRID,1|INCLUDE 'main.dat'"} << 0
            << QStringList {
                   "   ERROR: File specified in INCLUDE line has already been specified elsewhere (duplicate):",
                   "    INCLUDE 'main.dat' in file: '%1/main.dat') [main.dat:INCLUDE 'main.dat']", skipped,
                   finished(1, 1)};
    }

    void includeTree()
    {
        QFETCH(QStringList, files);
        QFETCH(int, steps);
        QFETCH(QStringList, expected);
        // section('=', 1) takes everything after the first '=', so further equals signs in the
        // content survive.
        for (const QString &entry : files)
            dir->write(entry.section('=', 0, 0), entry.section('=', 1).replace('|', '\n').toLatin1() + '\n');
        const QSharedPointer<DFile> model = file("main.dat");
        CrossReferenceDialog crossReference;
        DebugDialog dialog(nullptr, &crossReference);
        dialog.setModelFile(model);
        Recorder recorder(&dialog, &crossReference);
        // The class name is needed because the fetched local variable steps hides the helper
        // function.
        run(dialog, ScopeBox::ModelFiles, TestDebugRun::steps(steps));
        QStringList lines {" Debugging model contained in file: '" + model->path() + "' [main.dat]",
                           "  Checking INCLUDE file tree (using default root directory)..."};
        // replace() leaves lines without "%1" as they are, whereas arg() would print a warning for
        // each of them.
        for (const QString &line : expected)
            lines << QString(line).replace("%1", dir->path());
        lines << "~~~~~~~~";
        QCOMPARE(recorder.models(), lines);
    }

    // Two models of a folder share an INCLUDE file with a warning: the second names it once, and
    // the file's card index is built once in the run.
    void sharedIncludeFile()
    {
        dir->write("m1.dat", "BEGIN BULK\nGRID,1\nINCLUDE 'shared.inc'\n");
        dir->write("m2.dat", "BEGIN BULK\nGRID,2\nINCLUDE 'shared.inc'\n");
        // Neither card name is known to the library, which gives the two warnings counted below.
        dir->write("shared.inc", "XYZABC,1\nXYZDEF,2\n");
        // Held for the whole run, so the index is sampled on one and the same file object.
        const QSharedPointer<DFile> shared = file("shared.inc");
        CrossReferenceDialog crossReference;
        DebugDialog dialog(nullptr, &crossReference);
        Recorder recorder(&dialog, &crossReference);
        // Only addresses are kept. A stored strong reference would itself keep the index alive
        // between the models and the test would prove nothing.
        QVector<const void *> indexes;
        // Samples the index as each warning with a file position is written: twice, both while the
        // first model is reported.
        connect(dialog.toolReport(), &ToolReport::filePositionWritten, &dialog,
                [&](const QString &, const QString &) { indexes << shared->cardIndex.toStrongRef().data(); });
        // The second model's summary line arrives through another signal and adds the third
        // sample.
        connect(dialog.toolReport(), &ToolReport::fileWritten, &dialog, [&](const QString &, const QString &text) {
            if (text.contains("(reported previously)"))
                indexes << shared->cardIndex.toStrongRef().data();
        });
        run(dialog, ScopeBox::FolderFiles, folder(dir->path(), steps(1)));
        const QStringList lines = recorder.models();
        int second = 1;
        while (second < lines.size() && !lines.at(second).startsWith(" Debugging model"))
            ++second;
        QVERIFY(second < lines.size());
        // Skips the second model's header and its INCLUDE tree line. Both models count as having
        // issues, hence finished(2, 2), although the warnings are spelled out only once.
        QCOMPARE(lines.mid(second + 2),
                 QStringList({"   No issues found.", "  Loading model files and checking card syntax...",
                              "   Warning: Syntax warnings (reported previously) exist in model file: shared.inc "
                              "[shared.inc]",
                              finished(2, 2), "~~~~~~~~"}));
        QCOMPARE(lines.mid(0, second).filter("   Warning: ").size(), 2);
        // Two positions in m1.dat plus one summary in m2.dat. The first must not be null, or the
        // equality of the first and last could hold for two nulls.
        QCOMPARE(indexes.size(), 3);
        QVERIFY(indexes.at(0));
        QCOMPARE(indexes.at(2), indexes.at(0));
        // Each table was cleared after its turn.
        QVERIFY(!file("m1.dat")->fileTree()->cardModel->isLoaded());
        QVERIFY(!file("m2.dat")->fileTree()->cardModel->isLoaded());
    }

    // N + 1 warnings with buffer N: N lines and the overflow line; the errors follow.
    void syntaxOverflow()
    {
        // Set before the dialogs are made. Three unknown cards against a buffer of 2 cause the
        // overflow.
        DSettings().setValue("crossref/buffer", 2);
        // The faulty GRID stands before XYZ3, yet its error is expected after the overflow line:
        // warnings and errors are reported as separate groups, not in file order.
        dir->write("main.dat", "BEGIN BULK\nXYZ1,1\nXYZ2,2\nGRID,x\nXYZ3,3\n");
        CrossReferenceDialog crossReference;
        DebugDialog dialog(nullptr, &crossReference);
        dialog.setModelFile(file("main.dat"));
        Recorder recorder(&dialog, &crossReference);
        run(dialog, ScopeBox::ModelFiles, steps(1));
        // Passes over the header, the tree line, its "No issues found." and the loading line. Six
        // remain: two warnings, the overflow line, the error, the closing line and the tildes.
        const QStringList lines = recorder.models().mid(4);
        QCOMPARE(lines.size(), 6);
        QVERIFY2(lines.at(0).startsWith("   Warning: ")
                     && lines.at(0).endsWith("[in model file: main.dat] [main.dat:XYZ1,1]"),
                 qPrintable(lines.join('\n')));
        QVERIFY(lines.at(1).endsWith("[main.dat:XYZ2,2]"));
        QCOMPARE(lines.at(2), QString("   *** OVERFLOW - only the first 2 syntax warnings have been reported. ***"));
        QVERIFY(lines.at(3).startsWith("   ERROR: ")
                && lines.at(3).endsWith("[in model file: main.dat] [main.dat:GRID,x]"));
        QCOMPARE(lines.at(4), finished(1, 1));
    }

    // Ignored warnings: no syntax lines, yet the model counts as having issues.
    void ignoredWarningsStillCount()
    {
        dir->write("main.dat", "BEGIN BULK\nGRID,1\nXYZ1,1\n");
        CrossReferenceDialog crossReference;
        DebugDialog dialog(nullptr, &crossReference);
        dialog.setModelFile(file("main.dat"));
        Recorder recorder(&dialog, &crossReference);
        run(dialog, ScopeBox::ModelFiles, [](DebugDialog &d) {
            // steps(1) only makes the closure; the second pair of parentheses applies it to this
            // dialog.
            steps(1)(d);
            d.findChild<QCheckBox *>("cbIgnoreSyntaxWarnings")->setChecked(true);
        });
        // Nothing stands between the loading line and the closing line, but the closing line still
        // says one file has issues.
        QCOMPARE(recorder.models().mid(3),
                 QStringList({"  Loading model files and checking card syntax...", finished(1, 1), "~~~~~~~~"}));
        // Accepting the form also stores it, so the saved values must match what was chosen above.
        QCOMPARE(DSettings().value("debug/ignoreWarnings").toBool(), true);
        QCOMPARE(DSettings().value("debug/steps").toInt(), 1);
    }

    void withoutLibrary()
    {
        dir->write("a.dat", "BEGIN BULK\nGRID,1\n");
        dir->write("b.dat", "BEGIN BULK\nGRID,1\n");
        // A library name that does not exist makes load() fail and leaves the program without a
        // library until the reload at the end.
        DSettings().setValue("rezave/nastranVersion", "No Such Library");
        QVERIFY(!CardLibrary::load());
        CrossReferenceDialog crossReference;
        DebugDialog dialog(nullptr, &crossReference);
        Recorder recorder(&dialog, &crossReference);
        // Two windows need answering, the dialog and then the message box it raises, so the test
        // owns the answerer and queues both before exec().
        ModalAnswerer answerer;
        run(dialog, ScopeBox::FolderFiles, folder(dir->path()), &answerer);
        answerer.press(QMessageBox::Ok);
        dialog.exec();
        QVERIFY_ANSWERED(answerer);
        // Entry 0 is the debug dialog itself; the message box is entry 1.
        QCOMPARE(answerer.boxes().at(1).text,
                 QString("A Nastran library is not loaded and therefore this tool can only complete the first step.\n")
                         .append(CardLibrary::errorString())
                     + "\nGo to 'Tools->Options->General' to specify a library.");
        QVERIFY(
            CardLibrary::errorString().startsWith("The card library 'No Such Library' is not in the library folder"));
        // The report's header says it once, before the models.
        QCOMPARE(recorder.lines.filter(CardLibrary::errorString()),
                 QStringList {"   ERROR: " + CardLibrary::errorString()});
        // value(0) gives an empty string instead of asserting if no model was reported.
        QVERIFY(recorder.lines.indexOf("   ERROR: " + CardLibrary::errorString())
                < recorder.lines.indexOf(recorder.models().value(0)));
        const QString skipped = "  No Nastran library loaded, so syntax checking and cross-referencing skipped.";
        QCOMPARE(recorder.models().filter(skipped).size(), 2);
        // Four lines for each of two models (header, tree line, "No issues found.", skip line)
        // plus the closing line and the tildes: 2 * 4 + 2 = 10.
        QCOMPARE(recorder.models().size(), 10);
        ChecksFixture::loadLibrary(library);
    }

    void headers_data()
    {
        QTest::addColumn<int>("windows");
        QTest::addColumn<QString>("header");
        // The rows differ in the count so that both "files" and "file" are covered.
        QTest::newRow("three") << 3 << "Actions: Run model debug checks for all open files (3 files)";
        QTest::newRow("one") << 1 << "Actions: Run model debug checks for all open files (1 file)";
    }

    void headers()
    {
        QFETCH(int, windows);
        QFETCH(QString, header);
        MdiArea area;
        // write() returns the path of the new file, which is opened in a window; the "all open
        // files" scope takes its models from those windows.
        for (int i = 0; i < windows; ++i)
            QVERIFY(area.addFile(dir->write(QStringLiteral("m%1.dat").arg(i), "BEGIN BULK\nGRID,1\n")));
        CrossReferenceDialog crossReference;
        DebugDialog dialog(&area, &crossReference);
        Recorder recorder(&dialog, &crossReference);
        run(dialog, ScopeBox::AllFiles, steps(2, 1));
        // The report's head comes before the first model, so lines is read here and not models().
        QCOMPARE(recorder.lines.value(0), header);
        QCOMPARE(recorder.lines.mid(1, 4),
                 QStringList({" Options:", "  Check: Step 1 only; with INCLUDES's: 1 level",
                              "  Change root directory: NO", "  Ignore syntax warnings: NO"}));
        // One action line and four option lines come first, so the cross-reference summary starts
        // at index 5. It is written even though only step 1 was chosen.
        QCOMPARE(recorder.lines.mid(5, 4), crossReference.chosenChecks().optionsSummary("  ").split('\n'));
        QCOMPARE(recorder.models().filter(" Debugging model").size(), windows);
    }

    // The cross reference's checks are those its form had when the run was made: a change of the
    // form while the run goes on does not reach the run.
    void crossReferenceFormTakenAtStart()
    {
        // The CQUAD4 names property 99, which no card defines, so each of the two models has
        // exactly one such missing id to report.
        const QByteArray findings = "BEGIN BULK\nGRID,1\nCQUAD4,1,99,1,1,1,1\n";
        dir->write("m0.dat", findings);
        dir->write("m1.dat", findings);
        CrossReferenceDialog crossReference;
        DebugDialog dialog(nullptr, &crossReference);
        Recorder recorder(&dialog, &crossReference);
        // Switches the check off as soon as a model's header is written, before either model is
        // cross-referenced. A run that read the form as it went would report no missing id at all.
        connect(dialog.toolReport(), &ToolReport::fileWritten, &dialog, [&](const QString &, const QString &text) {
            if (text.startsWith(" Debugging model"))
                crossReference.findChild<QGroupBox *>("gbMissing")->setChecked(false);
        });
        run(dialog, ScopeBox::FolderFiles, folder(dir->path()));
        // One finding in each model shows that the checks chosen at the start were used to the
        // end.
        QCOMPARE(recorder.models().filter(QRegularExpression("^   MISSING id: '99' ")).size(), 2);
        QCOMPARE(recorder.models().filter(QRegularExpression("^ Debugging model")).size(), 2);
    }

    // The issues a model has found count before the cancel is asked: a model cancelled after its
    // findings is one with issues, though not one checked.
    void cancelCounts_data()
    {
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<QString>("cancelAt"); // the cancel at the n-th such line: "n:line"
        QTest::addColumn<QString>("closing");
        const QString findings = "BEGIN BULK\nGRID,1\nCQUAD4,1,99,1,1,1,1\n";
        // The first model is finished and counted. The second is cancelled in its last step, so
        // its findings count but it is not a checked file: 1 checked, 2 with issues. The third is
        // not started.
        QTest::newRow("during the second model's cross reference")
            << QStringList {findings, findings, findings} << "2:  Cross-referencing model..."
            << " *** CANCELED BY USER (1 model file(s) checked; issues found in 2 files(s)) ***";
        // The unknown card was already reported in step 2, so the file has issues although none
        // was fully checked.
        QTest::newRow("after the syntax findings of one model")
            << QStringList {"BEGIN BULK\nGRID,1\nXYZ1,1\n"} << "1:  Cross-referencing model..."
            << " *** CANCELED BY USER (0 model file(s) checked; issues found in 1 files(s)) ***";
        // The cancel comes before the missing property could be found, so nothing counts.
        QTest::newRow("during the INCLUDE tree of one model")
            << QStringList {findings} << "1:  Checking INCLUDE file tree (using default root directory)..."
            << " *** CANCELED BY USER (0 model file(s) checked; no issues found) ***";
    }

    void cancelCounts()
    {
        QFETCH(QStringList, models);
        QFETCH(QString, cancelAt);
        QFETCH(QString, closing);
        for (int i = 0; i < models.size(); ++i)
            dir->write(QStringLiteral("m%1.dat").arg(i), models.at(i).toLatin1());
        CrossReferenceDialog crossReference;
        DebugDialog dialog(nullptr, &crossReference);
        Recorder recorder(&dialog, &crossReference);
        const int at = cancelAt.section(':', 0, 0).toInt();
        // Takes all that follows the first colon, so a colon within the line itself would be kept.
        const QString line = cancelAt.section(':', 1);
        int seen = 0;
        connect(dialog.toolReport(), &ToolReport::textWritten, &dialog, [&](const QString &text) {
            // seen grows only on matching lines because && stops at the first false operand. With
            // "2:" the first match is passed over and the second clicks. The progress dialog is
            // looked up at that moment, while the run is going on.
            if (text == line && ++seen == at)
                dialog.findChild<ToolProgressDialog *>()->findChild<QPushButton *>()->click();
        });
        run(dialog, ScopeBox::FolderFiles, folder(dir->path()));
        const QStringList lines = recorder.models();
        // Only started models have a header: two of three in the first row, the single one in the
        // others.
        QCOMPARE(lines.filter(" Debugging model").size(), models.size() == 1 ? 1 : at);
        QCOMPARE(lines.mid(lines.size() - 2), QStringList({closing, "~~~~~~~~"}));
    }

    // Replication lines stand for cards that neither the table nor the cross reference reads:
    // step 2 names each, as Check Syntax does, before step 3 reports the points they define as
    // missing; ignoring the warnings drops the cards' warnings, not these.
    void replicationLines_data()
    {
        QTest::addColumn<bool>("ignoreWarnings");
        // "%1" occurs twice, as the quoted line and as the text of the position, and one arg()
        // call fills both.
        const QString replication = "   Warning: Replication line '%1' not expanded: the cards it stands for are not "
                                    "checked [in model file: mesh.bdf] [mesh.bdf:%1]";
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("named in step 2")
            << false
            << QStringList {replication.arg("=,*1,,*1.,=="), replication.arg("=2"),
                            "   Warning: 'XBAR' card reference not found in library [in model file: mesh.bdf] "
                            "[mesh.bdf:XBAR    301]"};
        // Same as above without the XBAR warning, since unknown cards are what the option
        // silences.
        QTest::newRow("named with Ignore syntax warnings")
            << true << QStringList {replication.arg("=,*1,,*1.,=="), replication.arg("=2")};
    }

    void replicationLines()
    {
        QFETCH(bool, ignoreWarnings);
        QFETCH(QStringList, warnings);
        // Replaces the library the other tests share. The guard below puts it back even when a
        // comparison fails and returns early.
        ChecksFixture::loadShippedLibrary();
        const auto restore = qScopeGuard([this] { ChecksFixture::loadLibrary(library); });
        dir->write("main.dat",
                   "SOL 101\nCEND\nBEGIN BULK\nINCLUDE 'mesh.bdf'\nPROD    100     1000    .01\n"
                   "MAT1    1000    2.1+5           .3\nENDDATA\n");
        // Expanded, the two replication lines would define GRID 2, 3 and 4. They are not, so only
        // GRID 1 exists, and the CROD from point 1 to point 4 leads to exactly one missing id.
        dir->write("mesh.bdf",
                   "GRID    1               0.      0.      0.\n=,*1,,*1.,==\n=2\n"
                   "CROD    10      100     1       4\nXBAR    301\n");
        CrossReferenceDialog crossReference;
        DebugDialog dialog(nullptr, &crossReference);
        dialog.setModelFile(file("main.dat"));
        Recorder recorder(&dialog, &crossReference);
        run(dialog, ScopeBox::ModelFiles, [ignoreWarnings](DebugDialog &d) {
            steps(0)(d);
            d.findChild<QCheckBox *>("cbIgnoreSyntaxWarnings")->setChecked(ignoreWarnings);
        });
        // Warnings follow the order of the lines in mesh.bdf. The missing id comes after them
        // because it belongs to step 3.
        QCOMPARE(recorder.models().mid(3),
                 QStringList({"  Loading model files and checking card syntax..."}) + warnings
                     + QStringList({"  Cross-referencing model...",
                                    "   MISSING id: '4' in card: 'CROD    10 ...' from model file: 'mesh.bdf' "
                                    "[mesh.bdf:CROD    10      100     1       4]",
                                    finished(1, 1), "~~~~~~~~"}));
    }

    // A file of the folder that is not text gets the frame's skip line and is not debugged.
    void folderSkipsFilesThatAreNotText()
    {
        // The explicit length is needed: the first byte is zero, and without it the array would be
        // taken as an empty C string.
        const QString binary = dir->write("a.dat", QByteArray("\x00\x01\x02\xff\xfe", 5));
        dir->write("b.dat", "BEGIN BULK\nGRID,1\n");
        CrossReferenceDialog crossReference;
        DebugDialog dialog(nullptr, &crossReference);
        Recorder recorder(&dialog, &crossReference);
        run(dialog, ScopeBox::FolderFiles, folder(dir->path(), steps(2)));
        const QString skipped = " Checking file: " + binary + ", skipped - not a text file. [a.dat]";
        // Looked up in all recorded lines, because models() starts at the first debugged model and
        // a skip line before it would be cut off.
        QVERIFY2(recorder.lines.contains(skipped), qPrintable(recorder.lines.join('\n')));
        QCOMPARE(recorder.lines.filter(" Debugging model").size(), 1);
        // The skipped file is neither checked nor an issue: one file, none with issues. The
        // closing line is the last but one, before the tildes.
        QCOMPARE(recorder.lines.value(recorder.lines.size() - 2), finished(1, 0));
    }

    // A single model keeps its table; one loaded with all levels is loaded again for "1 level".
    void tables()
    {
        dir->write("main.dat", "BEGIN BULK\nGRID,1\nINCLUDE 'a.dat'\n");
        dir->write("a.dat", "INCLUDE 'b.dat'\n");
        // Repeats GRID 1 of main.dat two INCLUDE levels down, so a duplicate would show up exactly
        // if the table still held all levels.
        dir->write("b.dat", "GRID,1\n");
        const QSharedPointer<DFile> model = file("main.dat");
        // Loads the table before the run, so the dialog finds one that is already filled, but with
        // other levels than it is asked for.
        QVERIFY(ChecksFixture::loadModel(model, 0));
        CrossReferenceDialog crossReference;
        DebugDialog dialog(nullptr, &crossReference);
        dialog.setModelFile(model);
        Recorder recorder(&dialog, &crossReference);
        run(dialog, ScopeBox::ModelFiles, steps(0, 1));
        DModel *table = model->fileTree()->cardModel;
        // In contrast to the folder run in sharedIncludeFile(), the table is still loaded after
        // the run.
        QVERIFY(table->isLoaded());
        QCOMPARE(table->loadedLevels(), 1);
        // b.dat is not read at one level: no duplicate GRID 1.
        QVERIFY2(recorder.models().filter("DUPLICATE").isEmpty(), qPrintable(recorder.models().join('\n')));
        // Nothing refers to GRID 1, so it is reported as orphaned, which is why the closing line
        // counts one file with issues.
        QCOMPARE(recorder.models().filter("ORPHANED id: '1'").size(), 1);
        QCOMPARE(recorder.models().value(recorder.models().size() - 2), finished(1, 1));
    }

    // Started from the model tree, the tree's root folder survives exec(); without "Change root
    // directory" the line names the folder the tree uses.
    void rootFolderFromTheModelTree()
    {
        dir->write("main.dat", "BEGIN BULK\nGRID,1\nINCLUDE 'a.dat'\n");
        // a.dat exists only under lib, not beside main.dat, so "No issues found." below proves
        // that the tree's root folder was used to find it.
        const QString root = QFileInfo(dir->write("lib/a.dat", "GRID,2\n")).absolutePath();
        const QSharedPointer<DFile> model = file("main.dat");
        model->fileTree()->setRootPath(root);
        CrossReferenceDialog crossReference;
        DebugDialog dialog(nullptr, &crossReference);
        dialog.setModelFile(model);
        dialog.activateModelScope();
        Recorder recorder(&dialog, &crossReference);
        // The form is inspected inside the callback, after exec() has shown it, and judged
        // afterwards: QVERIFY in a lambda would only leave the lambda, not the test.
        bool rootShown = false;
        run(dialog, ScopeBox::ModelFiles, [&](DebugDialog &d) {
            rootShown = d.findChild<QCheckBox *>("cbRootDir")->isChecked()
                && d.findChild<QLineEdit *>("leRootDir")->text() == root;
            steps(2)(d);
        });
        QVERIFY(rootShown);
        QCOMPARE(recorder.models().value(1), "  Checking INCLUDE file tree (using root directory '" + root + "')...");
        QCOMPARE(recorder.models().value(2), QString("   No issues found."));

        // Turns the option off for the next opening of the same dialog. The tree keeps its root,
        // so the report must still name that folder and not the default.
        DSettings().setValue("debug/changeRoot", false);
        // A fresh recorder starts with an empty list, so index 1 is again the tree line of this
        // run.
        Recorder again(&dialog, &crossReference);
        run(dialog, ScopeBox::ModelFiles);
        QCOMPARE(again.models().value(1), "  Checking INCLUDE file tree (using root directory '" + root + "')...");
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("rootDir");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("text");
        // An empty root counts as not existing; the message then ends right after its line break.
        QTest::newRow("empty root") << ""
                                    << ""
                                    << "'Change root directory' option is selected but specified root folder does not "
                                       "exist:\n";
        QTest::newRow("missing root") << "/no/such/root"
                                      << ""
                                      << "'Change root directory' option is selected but specified root folder does "
                                         "not exist:\n/no/such/root";
        // "." exists, so the root check passes and the folder is what gets refused. A filled
        // folder column also switches the scope below.
        QTest::newRow("missing folder") << "."
                                        << "/no/such/folder"
                                        << "Specified folder does not exist:\n/no/such/folder";
    }

    void refusals()
    {
        QFETCH(QString, rootDir);
        QFETCH(QString, folder);
        QFETCH(QString, text);
        dir->write("main.dat", "BEGIN BULK\nGRID,1\n");
        CrossReferenceDialog crossReference;
        DebugDialog dialog(nullptr, &crossReference);
        dialog.setModelFile(file("main.dat"));
        Recorder recorder(&dialog, &crossReference);
        ModalAnswerer answerer;
        bool stayedOpen = false;
        // run() is not used here because the form has to be looked at after the click and then
        // closed by hand.
        answerer.answer("DebugDialog", [&](QWidget *) {
            dialog.findChild<QCheckBox *>("cbRootDir")->setChecked(true);
            dialog.findChild<QLineEdit *>("leRootDir")->setText(rootDir);
            if (!folder.isEmpty()) {
                dialog.findChild<ScopeBox *>("scopeBox")->setCurrentScope(ScopeBox::FolderFiles);
                dialog.findChild<QComboBox *>("comboFolder")->setCurrentText(folder);
            } else {
                dialog.findChild<ScopeBox *>("scopeBox")->setCurrentScope(ScopeBox::ModelFiles);
            }
            // The message box is modal, so click() returns only after the press queued below has
            // closed it.
            dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
            // Still visible means the refusal did not accept the dialog. reject() is then needed,
            // or exec() would not return.
            stayedOpen = dialog.isVisible();
            dialog.reject();
        });
        answerer.press(QMessageBox::Ok);
        dialog.exec();
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().at(1).text, text);
        QCOMPARE(answerer.boxes().at(1).title, QString("Debug Model Files"));
        QVERIFY(stayedOpen);
        // A refused form must not write even the report's head.
        QVERIFY(recorder.lines.isEmpty());
    }

    void form()
    {
        CrossReferenceDialog crossReference;
        DebugDialog dialog(nullptr, &crossReference);
        QSignalSpy requested(&dialog, &DebugDialog::crossRefDlgRequested);
        auto *label = dialog.findChild<QLabel *>("label");
        // Emitting the label's signal stands in for a click on the link. A link other than
        // "#crossref" must not request the dialog.
        emit label->linkActivated("#other");
        QCOMPARE(requested.count(), 0);
        emit label->linkActivated("#crossref");
        QCOMPARE(requested.count(), 1);

        auto *root = dialog.findChild<QLineEdit *>("leRootDir");
        QVERIFY(!root->isEnabled());
        dialog.findChild<QCheckBox *>("cbRootDir")->setChecked(true);
        QVERIFY(root->isEnabled());
        // A folder that does not exist turns the text red while it is typed; an existing one
        // brings back the application's normal colour.
        root->setText("/no/such/folder");
        QCOMPARE(root->palette().color(QPalette::Text), QColor(Qt::red));
        root->setText(dir->path());
        QCOMPARE(root->palette().color(QPalette::Text), QApplication::palette().color(QPalette::Text));
        auto *steps = dialog.findChild<QComboBox *>("comboSteps");
        // With step 1 only there is no syntax check whose warnings could be ignored, so the box is
        // disabled; index 1 includes that check and enables it.
        steps->setCurrentIndex(2);
        QVERIFY(!dialog.findChild<QCheckBox *>("cbIgnoreSyntaxWarnings")->isEnabled());
        steps->setCurrentIndex(1);
        QVERIFY(dialog.findChild<QCheckBox *>("cbIgnoreSyntaxWarnings")->isEnabled());
        QVERIFY(dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Cancel)->isDefault());
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below, after the definition.
QTEST_MAIN(TestDebugRun)
#include "tst_debugrun.moc"
