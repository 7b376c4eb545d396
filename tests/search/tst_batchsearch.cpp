/*
 * Drives the batch search dialog without a user and checks its report lines, the files on disk and
 * the open editors. Each test builds a Fixture, which joins a scratch folder, a window area, a
 * Search and the dialog, and gathers the search's output signals into one list. A test then writes
 * files, picks a scope, fills the expression table and clicks a button or calls exec(). Answers to
 * expected message boxes have to be queued first, because a modal box blocks the code behind it.
 * The click returns when the run is over, so the gathered lines can be compared at once.
 */
#include "core/text/ddocument.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "parse/tablewidget.h"
#include "search/batchsearch.h"
#include "search/comboitemdelegate.h"
#include "search/scopebox.h"
#include "search/search.h"
#include "search/toolprogressdialog.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/scratchfolder.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <memory>

using Rows = QVector<QPair<QString, QString>>;
// addColumn and QFETCH carry the rows in a QVariant, which needs this registration. The alias is
// needed too: the comma inside QPair<QString, QString> would split the macro's argument in two.
Q_DECLARE_METATYPE(Rows)

// Batch search over scratch files and a scratch model: root.bdf includes a.bdf and b.bdf.
class TestBatchSearch : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // The dialog gets no Qt parent, so the unique_ptr is its sole owner. Both output signals
        // append to the same list, which keeps file lines and plain lines in the order they were
        // emitted.
        Fixture()
        {
            area.resize(800, 600);
            area.show();
            dialog = std::make_unique<BatchSearch>(&area, &search, nullptr);
            connect(&search, &Search::outputText, dialog.get(), [this](const QString &t) { lines << t; });
            connect(&search, &Search::outputFile, dialog.get(),
                    [this](const QString &, const QString &t) { lines << t; });
        }
        // Column 0 holds the text to find and column 1 its replacement. The rows go straight into
        // the dialog's model, after any rows already there.
        void rows(const Rows &rows)
        {
            for (const auto &row : rows)
                dialog->expressions->appendRow({new QStandardItem(row.first), new QStandardItem(row.second)});
        }
        // Returns the window that is current after the file was added, so it relies on the area
        // activating the window of the added file.
        MdiSubWindow *open(const QString &name)
        {
            area.addFile(folder.filePath(name));
            return area.currentSubWindow();
        }
        ScopeBox *scopeBox() const { return dialog->findChild<ScopeBox *>("scopeBox"); }
        // Enables the scope before selecting it, so a test can pick a scope without first going
        // through exec().
        void scope(ScopeBox::Scope scope)
        {
            scopeBox()->setScopesEnabled(scope, true);
            scopeBox()->setCurrentScope(scope);
        }
        // With the filters exec() gives the box: all files first.
        void folderScope(const QString &name)
        {
            // Loaded before the scope and the folder are set, so that stored values can't take the
            // place of the ones the test chooses.
            scopeBox()->loadSettings(QStringLiteral("batchSearch/"));
            scope(ScopeBox::FolderFiles);
            dialog->findChild<QComboBox *>("comboFolder")->setCurrentText(folder.filePath(name));
        }
        // "AAA" stands once in root.bdf, twice in a.bdf and not at all in b.bdf, so a run for it
        // over the files on disk totals 3. The tests below take their expected counts from this.
        void model(bool inFiles)
        {
            folder.write("root.bdf", "INCLUDE 'a.bdf'\nINCLUDE 'b.bdf'\nAAA     1\n");
            folder.write("a.bdf", "AAA     2\nAAA     3\n");
            folder.write("b.bdf", "BBB     4\n");
            dialog->setModelFile(DFileFactory::getFile(folder.filePath("root.bdf"), false));
            scope(ScopeBox::ModelFiles);
            dialog->findChild<QCheckBox *>("cbInFiles")->setChecked(inFiles);
        }
        void run(bool replace) { (replace ? dialog->replaceAllButton : dialog->findAllButton)->click(); }
        QStringList windows() const
        {
            QStringList names;
            for (MdiSubWindow *window : area.subWindowList())
                names << window->file()->fileInfo.fileName();
            return names;
        }
        // Reads the bytes from disk rather than from an open document, so a test can tell a saved
        // change from one that exists in an editor alone. A file that can't be opened reads as
        // empty.
        QByteArray disk(const QString &name) const
        {
            QFile file(folder.filePath(name));
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }
        // The lines from the file's line up to and including its total line.
        QStringList block(const QString &first) const
        {
            // The whole line has to match, so a file reported as skipped or without occurrences on
            // its one line is not found here, and the result is an empty list.
            const int start = lines.indexOf(first);
            if (start < 0)
                return {};
            int end = start + 1;
            // The loop looks at the line before "end", so it stops just past the total line. With
            // the file's line at 1, one expression line at 2 and the total at 3, "end" goes 2, 3,
            // 4 and three lines are returned. Without a total line everything up to the end of the
            // list is returned.
            while (end < lines.size() && !lines.at(end - 1).startsWith("  file "))
                ++end;
            return lines.mid(start, end - start);
        }

        Search search;
        ScratchFolder folder;
        MdiArea area;
        // Declared after the search and the area, whose addresses it was given, so it is destroyed
        // before them.
        std::unique_ptr<BatchSearch> dialog;
        QStringList lines;
    };

private slots:
    // QtTest calls this before each test function and each data row. Without the clearing, scopes,
    // options and histories saved by one run would change how the next dialog starts. It also
    // removes the history length, which is therefore set again.
    void init()
    {
        DSettings settings;
        settings.clear();
        settings.setValue(QStringLiteral("search/historyCount"), 20);
    }

    // An empty "refusal" means the run goes ahead. A refusal ending in "Error: " is compared as a
    // beginning, since the parser's own message follows it. "selected" counts rows from 0 while
    // the messages count from 1: row 3 in the text is 2 here.
    void validateExpressions_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<bool>("regular");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("selected");

        QTest::newRow("empty table") << Rows() << false << "No search expressions in table!" << -1;
        QTest::newRow("row 3 empty") << Rows({{"A", "B"}, {"B", "C"}, {"", "D"}}) << false
                                     << "'Find what:' entry in row 3 is empty!" << 2;
        // With regular expressions off the parenthesis is plain text and is accepted. The next
        // data row has the same text with them on, where it is an unclosed group.
        QTest::newRow("literal parenthesis") << Rows({{"(", ""}}) << false << "" << -1;
        QTest::newRow("invalid expression")
            << Rows({{"A", ""}, {"(", ""}}) << true
            << "'Find what:' regular expression in row 2 is invalid!\n\nError: missing closing parenthesis\nPosition: 1"
            << 1;
        // The regular expression around the script is well formed; what fails is the script
        // between the tildes, whose comparison has no right side.
        QTest::newRow("condition script") << Rows({{"(?<x>\\d+)~get_int('x')==~", ""}}) << true
                                          << "'Find what:' script in row 1 does not parse!\n\nError: " << 0;
        QTest::newRow("replacement script") << Rows({{"A", "B"}, {"(\\d)", "~put_int(~"}}) << true
                                            << "'Replace with:' script in row 2 does not parse!\n\nError: " << 1;
    }

    void validateExpressions()
    {
        QFETCH(Rows, rows);
        QFETCH(bool, regular);
        QFETCH(QString, refusal);
        QFETCH(int, selected);
        Fixture f;
        f.folder.write("deck.bdf", "(a) (b)\n");
        f.open("deck.bdf");
        f.scope(ScopeBox::ActiveFile);
        f.rows(rows);
        f.dialog->findChild<QCheckBox *>("cbRegularExpression")->setChecked(regular);
        ModalAnswerer answerer;
        // Queued for refused rows alone. An accepted row must run without any box, which is
        // checked after the run.
        if (!refusal.isEmpty())
            answerer.press(QMessageBox::Ok);
        f.run(false);
        QVERIFY_ANSWERED(answerer);
        if (refusal.isEmpty()) {
            QVERIFY(answerer.boxes().isEmpty());
            // mid(1) drops the START line. The three lines left are the whole report: a run on the
            // active file ends with the file's own total and adds no TOTAL line, unlike runs over
            // a folder, a model or all open files.
            QCOMPARE(f.lines.mid(1),
                     QStringList({" batch searching file: 'deck.bdf'", "  exp. #1 found 2 occurrences",
                                  "  file found 2 total"}));
            return;
        }
        const ModalAnswerer::Box box = answerer.boxes().at(0);
        QCOMPARE(box.title, QString("Batch Search"));
        // The size check makes sure that some error text really follows the fixed beginning.
        if (refusal.endsWith("Error: "))
            QVERIFY2(box.text.startsWith(refusal) && box.text.size() > refusal.size(), qPrintable(box.text));
        else
            QCOMPARE(box.text, refusal);
        // A refusal moves the table to the faulty row, so the user lands on the entry to correct.
        QCOMPARE(f.dialog->findChild<TableWidget *>()->currentRow(), selected);
        // The expressions are checked before the run announces itself, so a refused run leaves not
        // even a START line.
        QVERIFY(f.lines.isEmpty());
    }

    // Rows A to B then B to C; a binary file is skipped.
    void folderReplace()
    {
        Fixture f;
        f.folder.write("data/one.txt", "A x A\n");
        f.folder.write("data/two.txt", "x\n");
        // The length is given because the text holds zero bytes, at which a plain string
        // conversion would stop. The 8 bytes are the seven written out plus the literal's closing
        // zero.
        f.folder.write("data/three.bin", QByteArray("A\0A\0\0\0\0", 8));
        f.folderScope("data");
        f.rows({{"A", "B"}, {"B", "C"}});
        ModalAnswerer answerer;
        // Replacing in a folder writes to disk, so the run asks first; without this answer the
        // click would wait on the box.
        answerer.press(QMessageBox::Ok);
        f.run(true);
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(f.disk("data/one.txt"), QByteArray("C x C\n"));
        QCOMPARE(f.disk("data/two.txt"), QByteArray("x\n"));
        QCOMPARE(f.lines.first(),
                 QString("START: batch search in folder: %1\n file filters: All Files (*);  search subfolders: no")
                     .arg(QDir::toNativeSeparators(f.folder.filePath("data"))));
        // The expressions work one after the other on the same text: "A x A" becomes "B x B", then
        // "C x C". Both count 2, so the total is 4 although just two places in the file changed.
        QCOMPARE(f.block(" batch searching file: 'one.txt'"),
                 QStringList({" batch searching file: 'one.txt'", "  exp. #1 replaced 2 occurrences",
                              "  exp. #2 replaced 2 occurrences", "  file replaced 4 total"}));
        QCOMPARE(f.block(" batch searching file: 'two.txt'"),
                 QStringList({" batch searching file: 'two.txt'", "  exp. #1 replaced 0 occurrences",
                              "  exp. #2 replaced 0 occurrences", "  file replaced 0 total"}));
        QVERIFY(f.lines.contains(" batch searching file: 'three.bin', skipped - not a text file."));
        QCOMPARE(f.lines.last(), QString("TOTAL Replaced = 4"));
        QVERIFY(!f.dialog->isVisible());
    }

    // The new text is larger than the process may write: the save fails and the file stays as it was.
    void folderWriteFails()
    {
        Fixture f;
        // The file has 50,000 lines of 2 bytes, 100,000 in all. With "LONGER" in each line it
        // would need 350,000 bytes, far beyond the limit of 101,000 set below, while small.txt
        // needs 7.
        const QByteArray big = QByteArray("A\n").repeated(50000);
        f.folder.write("data/big.txt", big);
        f.folder.write("data/small.txt", "A\n");
        f.folderScope("data");
        f.rows({{"A", "LONGER"}});
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        {
            // The inner block ends the limit right after the run, so the checks and later tests
            // work without it.
            const FileSizeLimit limit(big.size() + 1000);
            f.run(true);
        }
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(f.disk("data/big.txt"), big);
        QCOMPARE(f.disk("data/small.txt"), QByteArray("LONGER\n"));
        const QStringList block = f.block(" batch searching file: 'big.txt'");
        // The number of replacements made in memory is reported even though the save then fails;
        // the error line comes directly after it.
        QCOMPARE(block.last(), QString("  file replaced 50,000 total"));
        const int error = f.lines.indexOf(block.last()) + 1;
        // value() gives an empty string when the error line is absent, so the check fails with the
        // whole report instead of stopping on a bad index.
        QVERIFY2(f.lines.value(error).startsWith("   ERROR: can't save file - "), qPrintable(f.lines.join('\n')));
        // The 50,000 replacements that never reached the disk are left out of the grand total,
        // which counts small.txt alone.
        QCOMPARE(f.lines.last(), QString("TOTAL Replaced = 1"));
    }

    void modelReplaceOpensMatchingFiles_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::newRow("closed") << false;
        QTest::newRow("document loaded, no window") << true;
    }

    void modelReplaceOpensMatchingFiles()
    {
        QFETCH(bool, loaded);
        Fixture f;
        f.model(false);
        f.open("root.bdf");
        // The test keeps its own pointer to the file. The same object is used to load the document
        // before the run and to find the window after it.
        QSharedPointer<DFile> a = DFileFactory::getFile(f.folder.filePath("a.bdf"), false);
        if (loaded)
            QVERIFY(a->load());
        // Makes sure the row starts from the state it names, above all that getting the file has
        // not loaded it already.
        QCOMPARE(a->loadedDocument != nullptr, loaded);
        f.rows({{"AAA", "CCC"}});
        f.run(true);
        // b.bdf has no match, so no window is opened for it. It must not matter to a.bdf whether
        // its document was loaded before.
        QCOMPARE(f.windows(), QStringList({"root.bdf", "a.bdf"}));
        QCOMPARE(f.lines,
                 QStringList({"START: batch search in active model [root.bdf]", " batch searching file: 'root.bdf'",
                              "  exp. #1 replaced 1 occurrences", "  file replaced 1 total",
                              " batch searching file: 'a.bdf'", "  exp. #1 replaced 2 occurrences",
                              "  file replaced 2 total", " batch searching file: 'b.bdf', No occurrences found",
                              "TOTAL Replaced = 3"}));
        Editor *editor = f.area.subWindowForFile(a)->editor;
        // The replacement lives in the editor, where it can be undone. The files on disk keep
        // their old text until the user saves.
        QCOMPARE(editor->toPlainText(), QString("CCC     2\nCCC     3\n"));
        QVERIFY(editor->document()->isUndoAvailable());
        QCOMPARE(f.disk("a.bdf"), QByteArray("AAA     2\nAAA     3\n"));
        QCOMPARE(f.disk("root.bdf"), QByteArray("INCLUDE 'a.bdf'\nINCLUDE 'b.bdf'\nAAA     1\n"));
    }

    // Each file includes the next one twice, over 17 levels, so the INCLUDE tree is cut: the run
    // walks up to the cut and its report says so before the total.
    void modelReportsACutTree()
    {
        Fixture f;
        // Doubling over 17 levels would give 1 + 2 + 4 + ... + 131,072 = 262,143 items, well above
        // the 100,000 at which the tree is cut.
        const int levels = 17;
        f.dialog->setModelFile(DFileFactory::getFile(f.folder.writeDoublingChain(levels, ".bdf"), false));
        f.scope(ScopeBox::ModelFiles);
        f.rows({{"NOTHERE", ""}});
        f.run(false);
        const QString report = DFileTree::cutReport();
        QVERIFY(report.startsWith("The INCLUDE tree holds more than 100000 items"));
        QCOMPARE(f.lines.filter(report).size(), 1);
        QCOMPARE(f.lines.mid(f.lines.size() - 2), QStringList({" " + report, "TOTAL Found = 0"}));
        // The 18 files stand in the tree many times over, yet the report names each one once.
        QCOMPARE(f.lines.filter(" batch searching file: ").size(), levels + 1);
    }

    // Find counts the unsaved edit of an open file and opens nothing.
    void modelFindCountsOpenDocuments()
    {
        Fixture f;
        f.model(false);
        Editor *editor = f.open("b.bdf")->editor;
        editor->moveCursor(QTextCursor::End);
        // b.bdf has no "AAA" on disk, so a count of 1 for it can come from the unsaved text alone.
        // The total of 4 is 1 in root.bdf, 2 in a.bdf and this one.
        editor->insertPlainText("AAA     5\n");
        f.rows({{"AAA", ""}});
        f.run(false);
        QCOMPARE(f.windows(), QStringList({"b.bdf"}));
        QCOMPARE(
            f.block(" batch searching file: 'b.bdf'"),
            QStringList({" batch searching file: 'b.bdf'", "  exp. #1 found 1 occurrences", "  file found 1 total"}));
        QCOMPARE(f.lines.last(), QString("TOTAL Found = 4"));
    }

    // 'In files' leaves an open file with unsaved edits alone, on disk too.
    void modelInFilesSkipsUnsavedFiles()
    {
        Fixture f;
        f.model(true);
        Editor *editor = f.open("a.bdf")->editor;
        editor->moveCursor(QTextCursor::End);
        // The added line has no "AAA"; it serves just to leave the document modified.
        editor->insertPlainText("BBB     6\n");
        f.rows({{"AAA", "CCC"}});
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        f.run(true);
        QVERIFY_ANSWERED(answerer);
        // Replacing directly in the files brings up this notice first, and the run goes on once it
        // is confirmed.
        QVERIFY(answerer.boxes().at(0).text.startsWith("With the 'In files' option set"));
        QVERIFY(f.lines.contains(" batch searching file: 'a.bdf', skipped - open with unsaved changes"));
        QCOMPARE(f.disk("a.bdf"), QByteArray("AAA     2\nAAA     3\n"));
        QCOMPARE(f.disk("root.bdf"), QByteArray("INCLUDE 'a.bdf'\nINCLUDE 'b.bdf'\nCCC     1\n"));
        // The single replacement is the one in root.bdf. The two matches in a.bdf are skipped and
        // b.bdf has none. No window was opened for root.bdf either, as its change went straight to
        // disk.
        QCOMPARE(f.lines.last(), QString("TOTAL Replaced = 1"));
        QCOMPARE(f.windows(), QStringList({"a.bdf"}));
    }

    // Cancel while the second file is announced: it and the third get the cancel line and 0.
    void allFilesCancel()
    {
        Fixture f;
        for (const char *name : {"one.bdf", "two.bdf", "three.bdf"}) {
            f.folder.write(name, "AAA\nAAA\n");
            f.open(name);
        }
        f.scope(ScopeBox::AllFiles);
        f.rows({{"AAA", ""}, {"BBB", ""}});
        int shown = 0;
        // Runs inside the run, at the moment a line is emitted. The fixture's connection was made
        // first, so the line is already in the list when the cancel arrives, and two.bdf is
        // stopped between its announcement and its first count.
        connect(&f.search, &Search::outputFile, f.dialog.get(), [&f, &shown](const QString &, const QString &text) {
            if (text == " batch searching file: 'two.bdf'")
                f.dialog->findChild<ToolProgressDialog *>()->cancel();
            // Adds 1 for each file line emitted while the progress dialog is visible. The dialog
            // exists during the run even when hidden, which is why it can be found and canceled.
            shown += f.dialog->findChild<ToolProgressDialog *>()->isVisible();
        });
        f.run(false);
        QCOMPARE(f.lines,
                 QStringList({"START: batch search in all open files [3 files]", " batch searching file: 'one.bdf'",
                              "  exp. #1 found 2 occurrences", "  exp. #2 found 0 occurrences", "  file found 2 total",
                              " batch searching file: 'two.bdf'", "  *** CANCELED BY USER ***", "  file found 0 total",
                              " batch searching file: 'three.bdf'", "  *** CANCELED BY USER ***",
                              "  file found 0 total", "TOTAL Found = 2"}));
        // A run under 4 s shows no progress dialog.
        QCOMPARE(shown, 0);
    }

    // Cancel on a model file without matches: the run says so, and names each file left with the
    // cancel line and 0, as the open files do.
    void modelCancel_data()
    {
        QTest::addColumn<QString>("cancelAt");
        QTest::addColumn<QStringList>("expected");
        const QString start = "START: batch search in active model [root.bdf]";
        // The canceled file has its full report in one line, so the cancel shows in the files
        // after it: a.bdf and b.bdf get three lines each.
        QTest::newRow("files left") << " batch searching file: 'root.bdf', No occurrences found"
                                    << QStringList {start,
                                                    " batch searching file: 'root.bdf', No occurrences found",
                                                    " batch searching file: 'a.bdf'",
                                                    "  *** CANCELED BY USER ***",
                                                    "  file found 0 total",
                                                    " batch searching file: 'b.bdf'",
                                                    "  *** CANCELED BY USER ***",
                                                    "  file found 0 total",
                                                    "TOTAL Found = 0"};
        // With no file left to name, a single cancel line stands before the total; without it the
        // report would look like a complete run.
        QTest::newRow("the last file") << " batch searching file: 'b.bdf', No occurrences found"
                                       << QStringList {start,
                                                       " batch searching file: 'root.bdf', No occurrences found",
                                                       " batch searching file: 'a.bdf', No occurrences found",
                                                       " batch searching file: 'b.bdf', No occurrences found",
                                                       "  *** CANCELED BY USER ***",
                                                       "TOTAL Found = 0"};
    }

    void modelCancel()
    {
        QFETCH(QString, cancelAt);
        QFETCH(QStringList, expected);
        Fixture f;
        f.model(false);
        // No file of the model holds "CCC", so each one gives the one-line report that the cancel
        // waits for.
        f.rows({{"CCC", ""}});
        connect(&f.search, &Search::outputFile, f.dialog.get(), [&f, cancelAt](const QString &, const QString &text) {
            if (text == cancelAt)
                f.dialog->findChild<ToolProgressDialog *>()->cancel();
        });
        f.run(false);
        QCOMPARE(f.lines, expected);
    }

    // The expected order of preference: the active file when one is open, even next to a model,
    // then the model, and the folder when there is neither. The scope is kept as an int, so the
    // column needs no registered type.
    void firstUseStartsOnAUsableScope_data()
    {
        QTest::addColumn<bool>("fileOpen");
        QTest::addColumn<bool>("model");
        QTest::addColumn<int>("scope");
        QTest::newRow("nothing open") << false << false << int(ScopeBox::FolderFiles);
        QTest::newRow("a file open") << true << false << int(ScopeBox::ActiveFile);
        QTest::newRow("a file and a model") << true << true << int(ScopeBox::ActiveFile);
        QTest::newRow("only a model") << false << true << int(ScopeBox::ModelFiles);
    }

    // The first opening does not start on the empty folder scope when files or a model are there.
    void firstUseStartsOnAUsableScope()
    {
        QFETCH(bool, fileOpen);
        QFETCH(bool, model);
        QFETCH(int, scope);
        Fixture f;
        f.folder.write("root.bdf", "GRID    1\n");
        if (fileOpen)
            QVERIFY(f.open("root.bdf"));
        if (model)
            f.dialog->setModelFile(DFileFactory::getFile(f.folder.filePath("root.bdf"), false));
        // Stays None if the handler never runs, which matches no expected value.
        ScopeBox::Scope shown = ScopeBox::None;
        ModalAnswerer answerer;
        // exec() blocks until the dialog closes, so the handler reads the scope while the dialog
        // is up and then rejects it to let exec() return.
        answerer.answer("BatchSearch", [&](QWidget *dialog) {
            shown = f.scopeBox()->currentScope();
            static_cast<QDialog *>(dialog)->reject();
        });
        f.dialog->exec();
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(int(shown), scope);
    }

    // Cancel on the folder question: nothing written, the dialog open, the settings saved.
    void refusalSavesTheSettings()
    {
        Fixture f;
        f.folder.write("data/one.txt", "A\n");
        // Shown before the run, or the later check that the refusal leaves the dialog open would
        // mean nothing.
        f.dialog->show();
        f.folderScope("data");
        f.dialog->findChild<QCheckBox *>("cbMatchCase")->setChecked(true);
        f.rows({{"A", "B"}});
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Cancel);
        f.run(true);
        QVERIFY_ANSWERED(answerer);
        // Cancel is the default button, so pressing Enter by habit doesn't start writing to the
        // folder.
        QCOMPARE(answerer.boxes().at(0).defaultButton, QString("Cancel"));
        QCOMPARE(f.disk("data/one.txt"), QByteArray("A\n"));
        QVERIFY(f.lines.isEmpty());
        QVERIFY(f.dialog->isVisible());
        // A new settings object, to read what the refused run stored. The folder is kept as a
        // list, with the one just used first.
        const DSettings settings;
        QCOMPARE(settings.value("batchSearch/optMatchCase").toBool(), true);
        QCOMPARE(settings.value("batchSearch/scopeFolder").toStringList().value(0), f.folder.filePath("data"));
    }

    // Export through the table widget, then import the file again.
    void csvRoundTrip()
    {
        Fixture f;
        // Together the rows hold what CSV has to protect: quotes, a comma, a line break within a
        // field, an empty field and a script.
        const Rows rows {{"say \"hi\"", "a,b"}, {"first\nsecond", ""}, {"(?<x>\\d+)~get_int('x')>1~", "x"}};
        f.rows(rows);
        auto *table = f.dialog->findChild<TableWidget *>();
        const QString path = f.folder.filePath("rows.csv");
        ModalAnswerer answerer;
        answerer.acceptFile(path);
        table->findChild<QAction *>("actionExport")->trigger();
        QVERIFY_ANSWERED(answerer);
        // Every field is quoted, even an empty one; inner quotes are doubled and the line break in
        // "first\nsecond" is written as it is. A row can thus span two lines of the file.
        QCOMPARE(f.disk("rows.csv"),
                 QByteArray("\"say \"\"hi\"\"\",\"a,b\"\n\"first\nsecond\",\"\"\n"
                            "\"(?<x>\\d+)~get_int('x')>1~\",\"x\"\n"));

        answerer.press(QMessageBox::Yes);
        QVERIFY(table->importCsv(path));
        QVERIFY_ANSWERED(answerer);
        // Three rows, not six: once the question is answered with Yes, the import replaces the
        // table instead of adding to it.
        QCOMPARE(f.dialog->expressions->rowCount(), rows.size());
        for (int row = 0; row < rows.size(); ++row) {
            QCOMPARE(f.dialog->expressions->item(row, 0)->text(), rows.at(row).first);
            QCOMPARE(f.dialog->expressions->item(row, 1)->text(), rows.at(row).second);
        }

        // A file ending inside quotes keeps the rows read before it.
        f.folder.write("broken.csv", "\"A\",\"B\"\n\"C\",\"unfinished\n");
        // Two boxes come in turn: the question about replacing the table, then the error message.
        answerer.press(QMessageBox::Yes);
        answerer.press(QMessageBox::Ok);
        QVERIFY(!table->importCsv(f.folder.filePath("broken.csv")));
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().last().text,
                 QString("Error reading CSV file:\nEnd-of-file found while inside quotes."));
        // The one row left is "A", "B", the last complete one in the file. The three rows from
        // before are gone, and the half-read "C" row is not added.
        QCOMPARE(f.dialog->expressions->rowCount(), 1);
        QCOMPARE(f.dialog->expressions->item(0, 1)->text(), QString("B"));
    }

    // The find column offers the search dialog's favourites, a separator, then its history.
    void delegatesOfferFavouritesAndHistory()
    {
        {
            // The inner block destroys this object before the dialog is built, so the values are
            // written by the time the dialog can read them.
            DSettings settings;
            settings.setValue("search/favorites/find", QStringList({"FAV1", "FAV2"}));
            settings.setValue("search/history/find", QStringList({"HIST1"}));
            settings.setValue("search/favorites/replace", QStringList({"RFAV"}));
        }
        Fixture f;
        f.rows({{"", ""}});
        QStringList findItems;
        QStringList replaceItems;
        ModalAnswerer answerer;
        answerer.answer("BatchSearch", [&](QWidget *widget) {
            auto *dialog = static_cast<BatchSearch *>(widget);
            QTableView *view = dialog->findChild<TableWidget *>()->tableView();
            for (int column = 0; column < 2; ++column) {
                // Asks the column's delegate for its editor directly, without starting an edit in
                // the view. The view therefore doesn't own the widget, and the test deletes it.
                QWidget *editor = view->itemDelegateForColumn(column)->createEditor(
                    view->viewport(), QStyleOptionViewItem(), dialog->expressions->index(0, column));
                auto *combo = qobject_cast<QComboBox *>(editor);
                for (int i = 0; combo && i < combo->count(); ++i) {
                    // QComboBox marks a separator through this role. It is shown as "_" in the
                    // compared list, since its own text is empty.
                    const bool separator
                        = combo->itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
                    (column == 0 ? findItems : replaceItems) << (separator ? "_" : combo->itemText(i));
                }
                QVERIFY(combo && combo->isEditable());
                delete editor;
            }
            dialog->reject();
        });
        f.dialog->exec();
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(findItems, QStringList({"FAV1", "FAV2", "_", "HIST1"}));
        // No replace history was stored, yet the separator still follows the favourites.
        QCOMPARE(replaceItems, QStringList({"RFAV", "_"}));
    }
};

// Supplies main() with an application object and runs the private slots. The class is declared in
// a .cpp file, so the generated moc code has to be included after it.
QTEST_MAIN(TestBatchSearch)
#include "tst_batchsearch.moc"
