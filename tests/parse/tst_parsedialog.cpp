/*
 * Drives the parse dialog through its widgets and checks what it leaves behind: report lines,
 * result windows, saved files, message boxes and settings. Most tests write small texts to a
 * shared scratch folder, open them in an MdiArea, attach a Recorder to the dialog and call run(),
 * which queues the answers to the modal boxes before it enters exec(). The setup function fills in
 * parsers and mask while the dialog is shown, then Ok starts the parsing. The order matters: a
 * Recorder has to be connected before the run, and the answers have to be queued before the boxes
 * they belong to appear.
 */
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "parse/checkableheaderview.h"
#include "parse/parsedialog.h"
#include "parse/tablewidget.h"
#include "search/toolprogressdialog.h"
#include "tests/parse/databaserun.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/scratchfolder.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Rows "N <id> <x>" of a small result text, and element rows "E <id>".
const QString nodePattern = QStringLiteral(R"(^N (?<ID__int>\d+) (?<X__real>\S+)$)");
// The part of a group name before the two underscores becomes the column header: the tests expect
// "ID,X" from nodePattern and "EID" from this one. Values are copied as they stand in the text, so
// "2.0" stays "2.0".
const QString elementPattern = QStringLiteral(R"(^E (?<EID__int>\d+)$)");
// Gives three rows with nodePattern and one with elementPattern. Each "N" line is 8 characters
// long with its line end, and reportLines() relies on that for its selection, so a change here
// shifts positions and row counts in many tests.
const QByteArray nodes = "N 1 2.0\nN 2 3.5\nE 7\nN 3 4.0\n";

// A parser row: Name and patterns.
using ParserRows = QList<QStringList>;

// The lines a run wrote, a linked line marked with " [file]" or " [cursor]".
class Recorder : public QObject
{
public:
    // The recorder is the context object of the connections, so they end with it; it is declared
    // after the dialog and is therefore destroyed first. Lines written before it is constructed
    // are not caught.
    explicit Recorder(ParseDialog *dialog)
    {
        connect(dialog->toolReport(), &ToolReport::textWritten, this, [this](const QString &text) { lines << text; });
        connect(dialog->toolReport(), &ToolReport::fileWritten, this,
                [this](const QString &, const QString &text) { lines << text + " [file]"; });
        connect(dialog->toolReport(), &ToolReport::cursorWritten, this,
                [this](const QString &, const QTextCursor &, const QString &text) { lines << text + " [cursor]"; });
        // The file name is shortened to its last part, so an expected line such as " [pages.f06 at
        // 64+49]" does not depend on where the scratch folder lies. The two numbers are the start
        // and the length of the linked text in the file.
        connect(dialog->toolReport(), &ToolReport::filePositionWritten, this,
                [this](const QString &path, const QString &text, int position, int length) {
                    const QString at = QStringLiteral(" [%1 at %2+%3]").arg(QFileInfo(path).fileName());
                    lines << text + at.arg(position).arg(length);
                });
    }
    QStringList lines;
};

using Setup = std::function<void(ParseDialog &)>;

// The file is opened without text translation, so "\r\n" stays visible to the comparisons. A file
// that cannot be opened gives a marker text, which tells it apart from an empty file.
QString readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromLatin1(file.readAll());
}

} // namespace

// Qt Test calls the private slots as tests and runs a slot once for each row of its "_data"
// partner. A failed QVERIFY or QCOMPARE returns from the slot at once, so cleanup has to hang on
// destructors rather than on later lines.
class TestParseDialog : public QObject
{
    Q_OBJECT

    ScratchFolder *dir = nullptr;

    // The model stays owned by the dialog's table. A model of another class would give a null
    // pointer here, as the cast is checked at run time.
    static QStandardItemModel *parserModel(ParseDialog &dialog)
    {
        return qobject_cast<QStandardItemModel *>(dialog.findChild<TableWidget *>("tableParse")->tableView()->model());
    }

    // Fills the parser table: every row checked unless listed in unchecked.
    static void setParsers(ParseDialog &dialog, const ParserRows &rows, const QList<int> &unchecked = {})
    {
        DatabaseRun::setParsers(dialog, rows, unchecked);
    }

    // The radio button switches the output from new windows to files. The star in the mask is
    // replaced by the table Name, so "*.csv" with table "n" writes "n.csv".
    static void setMask(ParseDialog &dialog, const QString &mask)
    {
        dialog.findChild<QRadioButton *>("rbSaveFiles")->setChecked(true);
        dialog.findChild<QComboBox *>("comboFileMask")->setEditText(mask);
    }

    // Opens the dialog on the scope; the setup sees it shown, then Ok is clicked and the further
    // boxes are answered in order. A refused run (refused set) is closed after its last box.
    static bool run(ParseDialog &dialog, ScopeBox::Scope scope, const Setup &setup,
                    const QList<QMessageBox::StandardButton> &answers = {}, ModalAnswerer *boxes = nullptr,
                    bool refused = false)
    {
        // Only one answerer may be alive: the one made last takes every box.
        std::optional<ModalAnswerer> own;
        // A caller passes its own answerer when it wants to read the boxes after the run;
        // otherwise a local one is made, which ends with this call. A caller that passes none must
        // not have another one alive.
        ModalAnswerer &answerer = boxes ? *boxes : own.emplace();
        // Queued before exec(), since exec() returns only when the dialog closes. The dialog
        // itself counts as the first box, so the first message box of a run is boxes().at(1).
        answerer.answer("ParseDialog", [&dialog, scope, setup](QWidget *) {
            dialog.findChild<ScopeBox *>("scopeBox")->setCurrentScope(scope);
            if (setup)
                setup(dialog);
            // The click comes last, after the setup has filled the table and the mask, because it
            // starts the checks and the parsing with whatever the widgets hold then.
            dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        for (int i = 0; i < answers.size(); ++i) {
            const QMessageBox::StandardButton answer = answers.at(i);
            // Just the last answer of a refused run needs the special handling below. With {Yes,
            // Cancel}, for example, Yes is a plain press and Cancel is the one that must also
            // close the dialog.
            if (!refused || i < answers.size() - 1) {
                answerer.press(answer);
                continue;
            }
            answerer.answer("QMessageBox", [&dialog, answer](QWidget *box) {
                static_cast<QMessageBox *>(box)->button(answer)->click();
                // After a refusal the dialog is still open, and exec() would not return without
                // this. The zero timer puts the reject off until the event loop runs again, so
                // that the handler of the message box can finish first.
                QTimer::singleShot(0, &dialog, [&dialog]() { dialog.reject(); });
            });
        }
        dialog.exec();
        // False when the boxes did not come as queued. The caller's QVERIFY would show no more
        // than a false value, so the reason and the boxes seen are printed here.
        const bool answered = answerer.finish();
        if (!answered) {
            qWarning("%s", qPrintable(answerer.failure()));
            for (const ModalAnswerer::Box &box : answerer.boxes())
                qWarning("box seen: %s \"%s\"", qPrintable(box.className), qPrintable(box.text));
        }
        return answered;
    }

    // The window of a parsed table has the bare table Name as its path, while an opened file has
    // its full path. The result keeps the order of subWindowList(), which tablesOfTheCheckedRows()
    // compares as a whole.
    static QStringList windowNames(const MdiArea &area)
    {
        QStringList names;
        for (MdiSubWindow *window : area.subWindowList())
            names << window->file()->path();
        return names;
    }

    // The marker for a window that does not exist differs from an empty text on purpose of the
    // comparison: cancelKeepQuestion() expects the window "e" to exist and to be empty. The first
    // window with the name wins.
    static QString windowText(const MdiArea &area, const QString &name)
    {
        for (MdiSubWindow *window : area.subWindowList()) {
            if (window->file()->path() == name)
                return window->file()->text(true);
        }
        return QStringLiteral("<none>");
    }

    // Cancels from inside the report signal, at the first line that begins with the given text, so
    // the run stops at a known place without any timing. The progress dialog is looked up when the
    // line arrives and must exist by then, as the pointer is not checked.
    static void cancelOn(ParseDialog &dialog, const QString &start)
    {
        connect(dialog.toolReport(), &ToolReport::textWritten, &dialog, [&dialog, start](const QString &text) {
            if (text.startsWith(start))
                dialog.findChild<ToolProgressDialog *>()->cancel();
        });
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QTextCursor>();
        // One folder serves the whole test program, and files written by one test are still there
        // for the next. A new test therefore needs file names or a subfolder of its own.
        dir = new ScratchFolder;
    }

    void cleanupTestCase() { delete dir; }

    // Called before each test and before each data row, so a setting written by one row, such as
    // "file/lineEndings", does not reach the next. Removing a group name takes the keys below it
    // along. maskHistory() needs this, as it first checks that no history is stored.
    void init()
    {
        DSettings settings;
        settings.remove("parse");
        settings.remove("file");
    }

    // "%1" in the text and message columns stands for the scratch folder and is filled in by the
    // test. Rows with mask set to false go to isLegalFileName(), the others to checkFileMask().
    void nameAndMaskRules_data()
    {
        QTest::addColumn<bool>("mask");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        const QString oneStar = "ERROR: Specified file name mask should contain one star '*' character:\n";
        QTest::newRow("CON") << false << "CON" << false << "";
        QTest::newRow("con") << false << "con" << false << "";
        QTest::newRow("COM1") << false << "COM1" << false << "";
        QTest::newRow("LPT1data") << false << "LPT1data" << false << "";
        // Device names are refused as a prefix too, not just as the whole name, and the rows below
        // show how case counts: "CONTACTS" and "console" are refused, while the mixed spelling
        // "Console" is accepted.
        QTest::newRow("CONTACTS") << false << "CONTACTS" << false << "";
        QTest::newRow("console") << false << "console" << false << "";
        QTest::newRow("Console") << false << "Console" << true << "";
        // The two length rows pin the limit from both sides: 254 characters pass and 255 do not.
        QTest::newRow("254 characters") << false << QString(254, 'a') << true << "";
        QTest::newRow("255 characters") << false << QString(255, 'a') << false << "";
        QTest::newRow("leading blank") << false << " nodes" << false << "";
        QTest::newRow("leading dot") << false << ".nodes" << false << "";
        QTest::newRow("star in a Name") << false << "no*des" << false << "";
        // An accepted mask also writes a message, the folder and the file mask it was split into.
        // The messages about the star and about an illegal mask show the file part alone, without
        // the folder.
        QTest::newRow("one star") << true << "%1/*.csv" << true << "Current Folder: '%1'\nFile Mask:'*.csv'";
        QTest::newRow("two stars") << true << "%1/*_*.csv" << false << oneStar + "'*_*.csv'";
        QTest::newRow("no star") << true << "%1/nodes.csv" << false << oneStar + "'nodes.csv'";
        QTest::newRow("illegal mask") << true << "%1/con*.csv" << false
                                      << "ERROR: Specified file name mask is illegal:\n'con*.csv'";
        QTest::newRow("missing folder") << true << "%1/missing/*.csv" << false
                                        << "ERROR: Specified mask directory does not exist:\n'%1/missing'";
        QTest::newRow("empty") << true << "" << false << "ERROR: File name mask is empty!";
    }

    void nameAndMaskRules()
    {
        QFETCH(bool, mask);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        if (!mask) {
            QCOMPARE(ParseDialog::isLegalFileName(text, false), accepted);
            return;
        }
        // The text already in the string shows that checkFileMask() appends its message and keeps
        // what the caller had written before.
        QString written = "start\n";
        QCOMPARE(ParseDialog::checkFileMask(QString(text).replace("%1", dir->path()), &written), accepted);
        QCOMPARE(written, "start\n" + QString(message).replace("%1", dir->path()));
    }

    // Names differing in case are two tables; rows sharing a Name feed one table, chain after chain.
    void tablesOfTheCheckedRows()
    {
        MdiArea area;
        QVERIFY(area.addFile(dir->write("tables.f06", nodes)));
        ParseDialog dialog(&area);
        Recorder recorder(&dialog);
        QVERIFY(run(dialog, ScopeBox::ActiveFile, [](ParseDialog &d) {
            // The list of unchecked rows counts from 0, so {2} switches off "skipped". The fourth
            // row shares the Name "Nodes" with the first and adds its row to that table after the
            // three of the first.
            setParsers(d,
                       {{"Nodes", nodePattern},
                        {"nodes", elementPattern},
                        {"skipped", nodePattern},
                        {"Nodes", elementPattern}},
                       {2});
        }));
        QCOMPARE(windowNames(area), QStringList({dir->path() + "/tables.f06", "Nodes", "nodes"}));
        // The header comes from the first pattern of the table alone. The element row "7" follows
        // under "ID,X" with one value, since the second pattern has one column.
        QCOMPARE(windowText(area, "Nodes"), QString("ID,X\n1,2.0\n2,3.5\n3,4.0\n7\n"));
        QCOMPARE(windowText(area, "nodes"), QString("EID\n7\n"));
        QCOMPARE(recorder.lines.mid(2, 2),
                 QStringList({"  4 rows parsed to table 'Nodes'", "  1 rows parsed to table 'nodes'"}));
    }

    void refusedParsers_data()
    {
        QTest::addColumn<ParserRows>("rows");
        QTest::addColumn<QList<int>>("unchecked");
        QTest::addColumn<QString>("message");
        QTest::newRow("no checked row") << ParserRows {{"a", nodePattern}} << QList<int> {0}
                                        << "No selected rows in table!";
        // The pattern has 8 characters and lacks its closing parenthesis, so the error is found at
        // its end, position 8. This message gives the first pattern after the Name the number 2,
        // while the line about empty tables in emptyTableNamesItsPattern() calls it pattern 1.
        QTest::newRow("pattern error in row 3")
            << ParserRows {{"a", nodePattern}, {"b", nodePattern}, {"c", "(?<x>\\d+"}} << QList<int>()
            << "Syntax error in regular expression at row 3, pattern 2, position 8:\n\n'missing closing parenthesis'";
        QTest::newRow("illegal Name") << ParserRows {{"a", nodePattern}, {"b/c", nodePattern}} << QList<int>()
                                      << "Name in row 2 is an illegal file name";
    }

    // A refused run shows its box and leaves the dialog open, with nothing written.
    void refusedParsers()
    {
        QFETCH(ParserRows, rows);
        QFETCH(QList<int>, unchecked);
        QFETCH(QString, message);
        MdiArea area;
        QVERIFY(area.addFile(dir->write("refused.f06", nodes)));
        ParseDialog dialog(&area);
        Recorder recorder(&dialog);
        ModalAnswerer answerer;
        QVERIFY(run(
            dialog, ScopeBox::ActiveFile, [rows, unchecked](ParseDialog &d) { setParsers(d, rows, unchecked); },
            {QMessageBox::Ok}, &answerer, true));
        // Box 0 is the dialog itself, so the refusal is box 1. The count of two further down makes
        // sure that no second message follows it.
        QCOMPARE(answerer.boxes().at(1).text, message);
        QCOMPARE(answerer.boxes().at(1).title, QString("Parse Files"));
        QCOMPARE(answerer.boxes().size(), 2);
        QVERIFY(recorder.lines.isEmpty());
        // The one window left is the input file; a refused run opens no table window.
        QCOMPARE(area.subWindowList().size(), 1);
    }

    // The report of each scope, line by line.
    void reportLines_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QStringList>("lines");
        const QString path = "%1/report/b.f06";
        // One row, because the test selects just the second line of b.f06. A selection is linked
        // by a text cursor and a whole file by its path, hence the different marks at the line
        // ends.
        QTest::newRow("selection") << int(ScopeBox::CurrentSelection)
                                   << QStringList {"Actions: Parse current selection to new windows",
                                                   " Parsing selection in file: " + path + " [cursor]",
                                                   "  1 rows parsed to table 'n'", "TOTAL rows parsed = 1",
                                                   "~~~~~~~~~~~~~~~~~~~~"};
        QTest::newRow("active file") << int(ScopeBox::ActiveFile)
                                     << QStringList {"Actions: Parse active file to new windows",
                                                     " Parsing file: " + path + " [file]",
                                                     "  3 rows parsed to table 'n'", "TOTAL rows parsed = 3",
                                                     "~~~~~~~~~~~~~~~~~~~~"};
        // The total is the sum over the files, 3 + 3 = 6, while each file reports its own count.
        QTest::newRow("all open files") << int(ScopeBox::AllFiles)
                                        << QStringList {"Actions: Parse all open files to new windows",
                                                        " Parsing file: %1/report/a.f06 [file]",
                                                        "  3 rows parsed to table 'n'",
                                                        " Parsing file: " + path + " [file]",
                                                        "  3 rows parsed to table 'n'",
                                                        "TOTAL rows parsed = 6",
                                                        "~~~~~~~~~~~~~~~~~~~~"};
        QTest::newRow("model") << int(ScopeBox::ModelFiles)
                               << QStringList {"Actions: Parse current model to new windows",
                                               " Parsing file: %1/report/a.f06 [file]", "  3 rows parsed to table 'n'",
                                               "TOTAL rows parsed = 3", "~~~~~~~~~~~~~~~~~~~~"};
        QTest::newRow("folder") << int(ScopeBox::FolderFiles)
                                << QStringList {"Actions: Parse folder of files to new windows",
                                                "        (path=%1/report; filter=a.f06; subfolders=False)",
                                                " Parsing file: %1/report/a.f06 [file]",
                                                "  3 rows parsed to table 'n'",
                                                "TOTAL rows parsed = 3",
                                                "~~~~~~~~~~~~~~~~~~~~"};
    }

    void reportLines()
    {
        QFETCH(int, scope);
        QFETCH(QStringList, lines);
        const QString a = dir->write("report/a.f06", nodes);
        const QString b = dir->write("report/b.f06", nodes);
        MdiArea area;
        QVERIFY(area.addFile(a));
        QVERIFY(area.addFile(b));
        // The file added last is the current one, so the selection and the active file scope work
        // on b.f06, while the model and the folder filter point to a.f06. One setup can therefore
        // serve all five scopes, and a mixed-up scope shows in the path.
        MdiSubWindow *window = area.currentSubWindow();
        QTextCursor selection(window->file()->document());
        // Positions 8 to 16 hold exactly "N 2 3.5\n", the second line of the sample text, which
        // gives the single row of the selection case.
        selection.setPosition(8);
        selection.setPosition(16, QTextCursor::KeepAnchor);
        window->editor->setTextCursor(selection);
        ParseDialog dialog(&area);
        dialog.setModelFile(DFileFactory::getFile(a));
        Recorder recorder(&dialog);
        QVERIFY(run(dialog, ScopeBox::Scope(scope), [this](ParseDialog &d) {
            setParsers(d, {{"n", nodePattern}});
            d.findChild<QComboBox *>("comboFolder")->setCurrentText(dir->path() + "/report");
            d.findChild<QComboBox *>("comboFileFilter")->setCurrentText("a.f06");
        }));
        // The expected lines hold "%1" in place of the scratch folder, which is put in here before
        // the comparison.
        for (QString &line : lines)
            line.replace("%1", dir->path());
        QCOMPARE(recorder.lines, lines);
    }

    // Only the first parsed text brings the header row; a file that is not text does not count.
    void headerOnce_data()
    {
        QTest::addColumn<int>("scope");
        QTest::newRow("all open files") << int(ScopeBox::AllFiles);
        QTest::newRow("model whose first file is not text") << int(ScopeBox::ModelFiles);
    }

    void headerOnce()
    {
        QFETCH(int, scope);
        dir->write("header/included.f06", nodes);
        // The model file holds a row of its own, "N 9 1.0". If the file were read in spite of its
        // flag, that row would turn up in the table.
        const QString model = dir->write("header/model.dat", "INCLUDE 'included.f06'\nN 9 1.0\n");
        MdiArea area;
        QVERIFY(area.addFile(dir->write("header/one.f06", nodes)));
        QVERIFY(area.addFile(dir->write("header/two.f06", "N 5 6.0\n")));
        ParseDialog dialog(&area);
        QSharedPointer<DFile> modelFile = DFileFactory::getFile(model);
        // Makes sure that the INCLUDE line was followed. Without the second file the model scope
        // would have nothing to parse, and the test of the header would say nothing.
        QCOMPARE(modelFile->fileTree()->allFiles(0).size(), 2);
        // Set by hand after the file tree is read, so the first file of the scope is skipped while
        // the file it includes is still parsed.
        modelFile->isText = false;
        dialog.setModelFile(modelFile);
        Recorder recorder(&dialog);
        QVERIFY(run(dialog, ScopeBox::Scope(scope), [](ParseDialog &d) { setParsers(d, {{"n", nodePattern}}); }));
        if (scope == ScopeBox::AllFiles) {
            // The row of two.f06 follows directly after those of one.f06, with no second "ID,X"
            // between them.
            QCOMPARE(windowText(area, "n"), QString("ID,X\n1,2.0\n2,3.5\n3,4.0\n5,6.0\n"));
            return;
        }
        QCOMPARE(recorder.lines.at(1),
                 " Parsing file: " + modelFile->displayPath() + ", skipped - not a text file. [file]");
        QCOMPARE(windowText(area, "n"), QString("ID,X\n1,2.0\n2,3.5\n3,4.0\n"));
    }

    // Cancelled after the first file: No opens no window, Yes opens the rows so far.
    void cancelKeepQuestion_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }

    void cancelKeepQuestion()
    {
        QFETCH(bool, keep);
        MdiArea area;
        QVERIFY(area.addFile(dir->write("cancel/one.f06", nodes)));
        QVERIFY(area.addFile(dir->write("cancel/two.f06", nodes)));
        ParseDialog dialog(&area);
        Recorder recorder(&dialog);
        // The cancel falls after table "n" of the first file and before table "e", so "n" has
        // three rows and "e" has none when the question comes.
        cancelOn(dialog, "  3 rows parsed to table 'n'");
        ModalAnswerer answerer;
        QVERIFY(run(
            dialog, ScopeBox::AllFiles,
            [](ParseDialog &d) {
                setParsers(d, {{"n", nodePattern}, {"e", elementPattern}});
            },
            {keep ? QMessageBox::Yes : QMessageBox::No}, &answerer));
        QCOMPARE(answerer.boxes().at(1).text,
                 QString("Do you want to keep the data parsed so far?\nClick 'No' to "
                         "cleanup files or rollback database changes."));
        QCOMPARE(recorder.lines.mid(2),
                 QStringList({"  3 rows parsed to table 'n'", "  *** CANCELED BY USER ***", "TOTAL rows parsed = 3",
                              "~~~~~~~~~~~~~~~~~~~~"}));
        // Two input windows, and with Yes one more for each of the two tables, also for "e", which
        // got no row. Its window is empty, without even a header line.
        QCOMPARE(area.subWindowList().size(), keep ? 4 : 2);
        if (keep)
            QCOMPARE(windowText(area, "e"), QString());
    }

    // A long text is stopped inside its matching; the run ends as after a cancel.
    void cancelInsideALongText()
    {
        // The matching has to last well beyond a tenth of a second for the cancel to fall inside
        // it. With a much shorter text it would be over before the first poll that counts, and the
        // test would fail.
        const int lines = 1000000;
        QByteArray text;
        for (int i = 0; i < lines; ++i)
            text += "N " + QByteArray::number(i) + " 1.5\n";
        MdiArea area;
        ParseDialog dialog(&area);
        dialog.setModelFile(DFileFactory::getFile(dir->write("long/long.f06", text)));
        Recorder recorder(&dialog);
        // The table's step of the progress is made just before its matching, which polls for a cancel
        // only a tenth of a second after it begins: the first poll as late as that is the matching's.
        QPointer<ToolProgressDialog> bar;
        // Started by the first step of the progress bar after the file line, and by that one
        // alone: later steps find it valid and leave it running. It is the clock the poll below
        // measures its 100 ms on.
        QElapsedTimer sinceStep;
        connect(dialog.toolReport(), &ToolReport::fileWritten, &dialog, [&dialog, &bar, &sinceStep]() {
            bar = dialog.findChild<ToolProgressDialog *>();
            connect(bar->findChild<QProgressBar *>(), &QProgressBar::valueChanged, &dialog, [&sinceStep]() {
                if (!sinceStep.isValid())
                    sinceStep.start();
            });
        });
        QTimer poll;
        connect(&poll, &QTimer::timeout, &dialog, [&bar, &sinceStep]() {
            if (bar && sinceStep.isValid() && sinceStep.elapsed() >= 100)
                bar->cancel();
        });
        // A timer of zero milliseconds fires each time the event loop is served, here whenever the
        // run lets events through. The cancel therefore comes from inside the matching and not
        // from a report line as in cancelOn().
        poll.start(0);
        setParsers(dialog, {{"n", nodePattern}});
        dialog.activateModelScope();
        // Run without the modal loop: the long read must not look like a stuck dialog.
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Yes);
        // Starts the run directly, in this call, in place of the click on Ok, so the scope and the
        // parsers have to be set beforehand. The answer to the keep question is queued above,
        // since the box opens before the call returns.
        dialog.done(QDialog::Accepted);
        QVERIFY_ANSWERED(answerer);
        const QRegularExpression rows("^  ([\\d,]+) rows parsed to table 'n'$");
        // value() gives an empty text when the line is missing, so the check below fails with the
        // whole report printed instead of stopping on a bad index.
        const QRegularExpressionMatch match = rows.match(recorder.lines.value(2));
        QVERIFY2(match.hasMatch(), qPrintable(recorder.lines.join('\n')));
        // The count is written with commas between groups of three digits, as in "12,345", and
        // toInt() would not accept those.
        const int parsed = match.captured(1).remove(',').toInt();
        QVERIFY(parsed < lines);
        QCOMPARE(recorder.lines.at(3), QString("  *** CANCELED BY USER ***"));
        QCOMPARE(windowText(area, "n").count(QLatin1Char('\n')), parsed);
    }

    // A pattern whose matching stops at the backtracking limit of the regular-expression library
    // fails its table with the report as other errors do: no count of rows, the keep question.
    void matchLimit()
    {
        // The nested repeat makes the library try the ways of splitting the run of "a" characters
        // into groups. Forty of them followed by "b" can never match at the end of the line, and
        // there are 2^39 ways to split forty characters, far beyond the limit.
        const QString pattern = nodePattern + QStringLiteral("|(a+)+$");
        MdiArea area;
        QVERIFY(area.addFile(dir->write("limit/limit.f06", nodes + QByteArray(40, 'a') + "b\nN 9 1.0\n")));
        ParseDialog dialog(&area);
        Recorder recorder(&dialog);
        ModalAnswerer answerer;
        // Two boxes follow the dialog: the error, closed with Ok, and the keep question, answered
        // No. Because of that No, just the input window is left at the end.
        QVERIFY(run(
            dialog, ScopeBox::ActiveFile,
            [&pattern](ParseDialog &d) {
                setParsers(d, {{"n", pattern}});
            },
            {QMessageBox::Ok, QMessageBox::No}, &answerer));
        const QString report = QStringLiteral("ERROR: the expression '%1' could not be matched to the end of "
                                              "'limit.f06' (line 5): it backtracks too much")
                                   .arg(pattern);
        QVERIFY2(recorder.lines.contains("  ERROR parsing rows to table 'n'\n   " + report),
                 qPrintable(recorder.lines.join('\n')));
        QVERIFY(recorder.lines.filter("rows parsed to table").isEmpty());
        QVERIFY(answerer.boxes().at(1).text.contains(report));
        // Disk space has nothing to do with it.
        QVERIFY(!answerer.boxes().at(1).text.contains("file space"));
        QCOMPARE(area.subWindowList().size(), 1);
    }

    // A table that gets no rows says which pattern of its parser matched nothing.
    void emptyTableNamesItsPattern_data()
    {
        QTest::addColumn<QStringList>("parser");
        QTest::addColumn<QString>("line");
        QTest::newRow("first pattern") << QStringList {"n", "^Q (?<ID__int>\\d+)"}
                                       << "  0 rows parsed to table 'n' (pattern 1 matched nothing)";
        // Patterns work as a chain: the second one searches in the parts that the first one
        // captured. Here the first finds the three "N" lines and none of them holds an "X"
        // followed by digits, hence "3 part(s)".
        QTest::newRow("second pattern")
            << QStringList {"n", "^(N [^\\n]*)$", "(?<ID__int>X\\d+)"}
            << "  0 rows parsed to table 'n' (pattern 2 matched nothing in the 3 part(s) that pattern 1 found)";
    }

    void emptyTableNamesItsPattern()
    {
        QFETCH(QStringList, parser);
        QFETCH(QString, line);
        MdiArea area;
        QVERIFY(area.addFile(dir->write("empty.f06", nodes)));
        ParseDialog dialog(&area);
        Recorder recorder(&dialog);
        QVERIFY(run(dialog, ScopeBox::ActiveFile, [&parser](ParseDialog &d) { setParsers(d, {parser}); }));
        QVERIFY2(recorder.lines.contains(line), qPrintable(recorder.lines.join('\n')));
    }

    // A page whose title a table names but that the table did not read whole is named in a warning
    // line linked to its title line, after the table's row count; the line of a selection is the
    // file's.
    void pagesNotReadWhole_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QStringList>("lines");
        const QString title = "          T A B L E   O F   N O D E S";
        // The title line of the second page, after "1 P1", the first title and its two rows, "1 P2".
        const int second = 5 + title.size() + 1 + 16 + 5;
        const QString at = QStringLiteral(" [pages.f06 at %1+%2]").arg(second).arg(title.size() + 12);
        QTest::newRow("active file") << int(ScopeBox::ActiveFile)
                                     << QStringList {"  2 rows parsed to table 'n'",
                                                     "   Warning: page at line 6 of 'pages.f06' has the title of table "
                                                     "'n' but its header was not read"
                                                         + at};
        // The selection begins at "1 P2", so the pattern finds nothing in it. Line number and
        // position are still those of the whole file, equal to the case above.
        QTest::newRow("selection") << int(ScopeBox::CurrentSelection)
                                   << QStringList {"  0 rows parsed to table 'n' (pattern 1 matched nothing)",
                                                   "   Warning: page at line 6 of 'pages.f06' has the title of table "
                                                   "'n' but its header was not read"
                                                       + at};
    }

    void pagesNotReadWhole()
    {
        QFETCH(int, scope);
        QFETCH(QStringList, lines);
        const QString title = "          T A B L E   O F   N O D E S";
        const QString text = "1 P1\n" + title + "\nN 1 2.0\nN 2 3.5\n1 P2\n" + title + " (CONTINUED)\nN 3 4.0\n";
        MdiArea area;
        QVERIFY(area.addFile(dir->write("pages.f06", text.toLatin1())));
        MdiSubWindow *window = area.currentSubWindow();
        QTextCursor selection(window->file()->document());
        // The selection runs from the first character of the second page to the end of the
        // document and leaves out the page that can be read.
        selection.setPosition(text.indexOf("1 P2"));
        selection.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        window->editor->setTextCursor(selection);
        ParseDialog dialog(&area);
        Recorder recorder(&dialog);
        // The title must be followed directly by the line end. The first page matches; the second
        // has " (CONTINUED)" after the title, so its row "N 3 4.0" is not read and the warning
        // appears.
        const QString pattern = "^ +T A B L E   O F   N O D E S\\n((?:N [^\\n]*\\n)*)";
        QVERIFY(run(dialog, ScopeBox::Scope(scope), [&pattern](ParseDialog &d) {
            setParsers(d, {{"n", pattern, nodePattern}});
        }));
        QCOMPARE(recorder.lines.mid(2, 2), lines);
    }

    // Past a hundred pages of one table and file the rest are counted in one line.
    void manyPagesNotReadWhole()
    {
        QString text;
        for (int page = 0; page < 103; ++page)
            text += "1 P\n   T A B L E   O F   N O D E S (CONTINUED)\nN 1 2.0\n";
        MdiArea area;
        QVERIFY(area.addFile(dir->write("many.f06", text.toLatin1())));
        ParseDialog dialog(&area);
        Recorder recorder(&dialog);
        const QString pattern = "^ +T A B L E   O F   N O D E S\\n((?:N [^\\n]*\\n)*)";
        QVERIFY(run(dialog, ScopeBox::ActiveFile, [&pattern](ParseDialog &d) {
            setParsers(d, {{"n", pattern, nodePattern}});
        }));
        QCOMPARE(recorder.lines.filter(QRegularExpression("^   Warning: page at line [0-9,]+ of 'many.f06'")).size(),
                 100);
        QCOMPARE(recorder.lines.filter("Warning: page at line 299 of").size(), 1);
        QVERIFY(recorder.lines.filter("Warning: page at line 302 of").isEmpty());
        QVERIFY(recorder.lines.contains(
            "   Warning: 3 more page(s) of 'many.f06' with the title of table 'n' were not read whole"));
    }

    // A file that cannot be read is reported with its error and skipped.
    void unreadableFileLine()
    {
        const QString path = dir->write("unreadable/gone.f06", nodes);
        // The file object is made while the file still exists, so it is known as text. The file is
        // removed after that, and the run then fails at reading it and not at the text check that
        // headerOnce() covers.
        QSharedPointer<DFile> model = DFileFactory::getFile(path);
        QVERIFY(model->isText);
        QVERIFY(QFile::remove(path));
        // The model scope works without an MDI area here, as no open files are needed and no table
        // gets a row.
        ParseDialog dialog(nullptr);
        dialog.setModelFile(model);
        Recorder recorder(&dialog);
        QVERIFY(run(dialog, ScopeBox::ModelFiles, [](ParseDialog &d) { setParsers(d, {{"n", nodePattern}}); }));
        QVERIFY(!model->errorString.isEmpty());
        QCOMPARE(recorder.lines.at(1),
                 " Parsing file: " + model->displayPath() + ", skipped - " + model->errorString + " [file]");
        // The total follows directly after the skipped file: no row count is written for a table
        // of a file that was not read.
        QCOMPARE(recorder.lines.at(2), QString("TOTAL rows parsed = 0"));
    }

    // Cancel at the second table's overwrite question: nothing is written, the old files stay.
    void overwriteQuestionCancel()
    {
        const QString first = dir->write("cancelsave/a.csv", "old a");
        const QString second = dir->write("cancelsave/b.csv", "old b");
        MdiArea area;
        QVERIFY(area.addFile(dir->write("cancelsave.f06", nodes)));
        ParseDialog dialog(&area);
        Recorder recorder(&dialog);
        ModalAnswerer answerer;
        // Yes allows the overwriting of a.csv, then Cancel at b.csv ends the attempt. It counts as
        // a refused run, because the dialog stays open after the Cancel and run() has to close it.
        QVERIFY(run(
            dialog, ScopeBox::ActiveFile,
            [this](ParseDialog &d) {
                setParsers(d, {{"a", nodePattern}, {"b", nodePattern}});
                setMask(d, dir->path() + "/cancelsave/*.csv");
            },
            {QMessageBox::Yes, QMessageBox::Cancel}, &answerer, true));
        QCOMPARE(answerer.boxes().at(2).text,
                 "Specified output file already exists:\n'" + second + "'\n\nDo you want to overwrite this file?");
        QCOMPARE(readFile(first), QString("old a"));
        QCOMPARE(readFile(second), QString("old b"));
        // Two files and no more: the run that was called off left no further output in the folder,
        // and the Yes given for the first file had no effect on it.
        QCOMPARE(QDir(dir->path() + "/cancelsave").entryList(QDir::Files).size(), 2);
        QVERIFY(recorder.lines.isEmpty());
    }

    // A failed table output is reported; discarding keeps the old file, keeping writes the rows.
    void keepOrDiscardSavedFiles_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::addColumn<bool>("keep");
        QTest::newRow("cancel, discard") << false << false;
        QTest::newRow("cancel, keep") << false << true;
        // The failing case makes the table large and limits the size of files; the other two
        // cancel after the first table line.
        QTest::newRow("write error, discard") << true << false;
    }

    void keepOrDiscardSavedFiles()
    {
        QFETCH(bool, fail);
        QFETCH(bool, keep);
        const QString folder = dir->path() + "/keep" + QTest::currentDataTag();
        const QString old = dir->write(QString("keep%1/n.csv").arg(QTest::currentDataTag()), "old");
        MdiArea area;
        QByteArray text = nodes;
        // The 100000 characters are replaced in groups of 8, which gives 12500 further rows. At 7
        // bytes for each "1,2.0\r\n" the output comes to more than 87000 bytes, far over the limit
        // of 4096 set below.
        if (fail)
            text += QByteArray(100000, 'N').replace("NNNNNNNN", "N 1 2.0\n");
        QVERIFY(area.addFile(dir->write(QString("keep%1.f06").arg(QTest::currentDataTag()), text)));
        QVERIFY(area.addFile(dir->write(QString("keep%1b.f06").arg(QTest::currentDataTag()), nodes)));
        {
            DSettings settings;
            // With this value the kept table is expected with "\r\n" line ends. The other file
            // tests run with the setting removed by init() and expect "\n".
            settings.setValue("file/lineEndings", 1);
        }
        ParseDialog dialog(&area);
        Recorder recorder(&dialog);
        ModalAnswerer answerer;
        if (!fail)
            cancelOn(dialog, "  3 rows parsed to table 'n'");
        // Files may not grow beyond a few kilobytes while the run writes.
        std::unique_ptr<FileSizeLimit> limit;
        QVERIFY(run(
            dialog, ScopeBox::AllFiles,
            [folder, fail, &limit](ParseDialog &d) {
                setParsers(d, {{"n", nodePattern}});
                setMask(d, folder + "/*.csv");
                // Set as late as possible, after the large input file has been written and just
                // before Ok is clicked; earlier it would hit the test's own files.
                if (fail)
                    limit.reset(new FileSizeLimit(4096));
            },
            fail ? QList<QMessageBox::StandardButton> {QMessageBox::Yes, QMessageBox::Ok,
                                                       keep ? QMessageBox::Yes : QMessageBox::No}
                 : QList<QMessageBox::StandardButton> {QMessageBox::Yes, keep ? QMessageBox::Yes : QMessageBox::No},
            &answerer));
        limit.reset();
        // The keep case holds the three rows of the first file alone, as the cancel came before
        // the second one. Discarding leaves "old" in place although the overwrite question was
        // answered Yes.
        QCOMPARE(readFile(old), keep ? QString("ID,X\r\n1,2.0\r\n2,3.5\r\n3,4.0\r\n") : QString("old"));
        // Also checks that no other file than the table is left in the folder, whether the data
        // was kept or discarded.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList {"n.csv"});
        if (fail) {
            QCOMPARE(recorder.lines.at(2), QString("  ERROR parsing rows to table 'n'\n   Error writing to stream."));
            // An output that could not be written: the advice fits.
            QVERIFY(answerer.boxes().at(2).text.endsWith("\n\nPerhaps check for any file space issues and try again."));
            // The error line is number 2, with two lines before it and two after it. Parsing the
            // second file would add at least its own "Parsing file" line.
            QCOMPARE(recorder.lines.size(), 5); // the second file is not parsed
        }
    }

    // Outputs written inside the scanned folder are not read back as inputs.
    void maskInsideTheScannedFolder()
    {
        const QString folder = dir->path() + "/scanned";
        dir->write("scanned/input.csv", nodes);
        // Matches the filter "*.csv" and is at the same time the output of table "n". Read as an
        // input it would add the row "8,8.0" to the table and a file line to the report.
        dir->write("scanned/n.csv", "N 8 8.0\n");
        ParseDialog dialog(nullptr);
        Recorder recorder(&dialog);
        QVERIFY(run(dialog, ScopeBox::FolderFiles,
                    [folder](ParseDialog &d) {
                        setParsers(d, {{"n", nodePattern}});
                        setMask(d, folder + "/*.csv");
                        d.findChild<QComboBox *>("comboFolder")->setCurrentText(folder);
                        d.findChild<QComboBox *>("comboFileFilter")->setCurrentText("*.csv");
                    },
                    {QMessageBox::Yes}));
        QCOMPARE(recorder.lines.mid(2),
                 QStringList({" Parsing file: " + folder + "/input.csv [file]", "  3 rows parsed to table 'n'",
                              "TOTAL rows parsed = 3", "~~~~~~~~~~~~~~~~~~~~"}));
        QCOMPARE(readFile(folder + "/n.csv"), QString("ID,X\n1,2.0\n2,3.5\n3,4.0\n"));
    }

    // A mask that would replace a file of the scope is refused before anything is written.
    void maskNamingAnOpenFile()
    {
        // The table Name "n" and the mask "*.f06" together give exactly this path, the file that
        // is open and to be parsed. The refusal comes in place of the overwrite question, which
        // would otherwise be the box for an existing file.
        const QString open = dir->write("openmask/n.f06", nodes);
        MdiArea area;
        QVERIFY(area.addFile(open));
        ParseDialog dialog(&area);
        Recorder recorder(&dialog);
        ModalAnswerer answerer;
        QVERIFY(run(
            dialog, ScopeBox::AllFiles,
            [this](ParseDialog &d) {
                setParsers(d, {{"n", nodePattern}});
                setMask(d, dir->path() + "/openmask/*.f06");
            },
            {QMessageBox::Ok}, &answerer, true));
        QCOMPARE(answerer.boxes().at(1).text, "Specified output file is one of the files to parse:\n'" + open + "'");
        QCOMPARE(readFile(open), QString::fromLatin1(nodes));
        QVERIFY(recorder.lines.isEmpty());
    }

    // The mask history is written by a run, not by Cancel; the mask's tool tip and colour follow its check.
    void maskHistory()
    {
        MdiArea area;
        QVERIFY(area.addFile(dir->write("history.f06", nodes)));
        ParseDialog dialog(&area);
        const QString mask = dir->path() + "/*.txt";
        {
            ModalAnswerer answerer;
            answerer.answer("ParseDialog", [&dialog, mask](QWidget *) {
                setParsers(dialog, {{"n", nodePattern}});
                setMask(dialog, mask);
                dialog.reject();
            });
            dialog.exec();
            QVERIFY_ANSWERED(answerer);
        }
        QVERIFY(!DSettings().contains("parse/maskHistory"));

        // The same dialog is shown a second time and the setup sets just the mask. The parser row
        // entered before the reject is still in the table, which is why n.txt gets its rows.
        QVERIFY(run(dialog, ScopeBox::ActiveFile, [mask](ParseDialog &d) { setMask(d, mask); }));
        QCOMPARE(DSettings().value("parse/maskHistory").toStringList(), QStringList {mask});
        QCOMPARE(DSettings().value("parse/saveFiles").toBool(), true);
        QCOMPARE(DSettings().value("parse/toDatabase").toBool(), false);
        QCOMPARE(readFile(dir->path() + "/n.txt"), QString("ID,X\n1,2.0\n2,3.5\n3,4.0\n"));

        auto *combo = dialog.findChild<QComboBox *>("comboFileMask");
        // The check follows the edited text at once, with no click on Ok: the folder does not
        // exist, so the tool tip ends with the error and the text turns red. The valid mask set
        // afterwards brings back the normal tip and colour.
        combo->setEditText(dir->path() + "/missing/*.txt");
        QVERIFY(combo->toolTip().endsWith("ERROR: Specified mask directory does not exist:\n'" + dir->path()
                                          + "/missing'"));
        QCOMPARE(combo->palette().color(QPalette::Inactive, QPalette::Text), QColor(Qt::red));
        combo->setEditText(mask);
        QVERIFY(combo->toolTip().startsWith("Enter a mask to save files to e.g. 'C:\\*.csv'."));
        QVERIFY(combo->palette().color(QPalette::Active, QPalette::Text) != QColor(Qt::red));
    }

    // Return in the mask field moves to the next control; elsewhere it presses Cancel, the default.
    void returnInTheMaskField()
    {
        ParseDialog dialog(nullptr);
        dialog.show();
        dialog.activateWindow();
        // Keyboard focus is given to a widget only in an active window, so the test has to wait
        // here before it uses setFocus() and hasFocus().
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto *mask = dialog.findChild<QComboBox *>("comboFileMask");
        // A disabled field takes no focus, so it is enabled directly, without going through the
        // choice of saving to files.
        mask->setEnabled(true);
        mask->lineEdit()->setFocus();
        QTest::keyClick(mask->lineEdit(), Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QVERIFY(!mask->lineEdit()->hasFocus());
        dialog.findChild<QComboBox *>("comboDelimiter")->setFocus();
        // The key goes to whichever widget of the dialog has the focus. The combo box leaves
        // Return to the dialog, which then presses its default button, so the dialog closes as
        // rejected.
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // Choosing a default parser fills the table; an edit shows "< select... >" again, which itself
    // leaves the table alone.
    void defaultParserChoice()
    {
        ParseDialog dialog(nullptr);
        auto *combo = dialog.findChild<QComboBox *>("comboParsers");
        QCOMPARE(combo->itemText(0), QString("< select... >"));
        const int index = combo->findText("Displacements");
        // Rules out both a missing entry, for which findText() gives -1, and the "< select... >"
        // entry at 0.
        QVERIFY(index > 0);
        combo->setCurrentIndex(index);
        QStandardItemModel *model = parserModel(dialog);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 1).data().toString(), QString("displacements"));
        QCOMPARE(combo->currentIndex(), index);
        // An edit of any cell content means the table no longer equals the chosen default, so the
        // combo box goes back to entry 0. The row count afterwards shows that this change of entry
        // did not refill or clear the table.
        model->item(0, 0)->setText("edited");
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->columnCount(), 4);
        // Choosing a default parser is not recorded in the list of recent imports; init() removed
        // the setting, so an entry here could come from this test alone.
        QVERIFY(DSettings().value("parse/recentImportList").toStringList().isEmpty());
    }
};

QTEST_MAIN(TestParseDialog)
#include "tst_parsedialog.moc"
