/*
 * Runs ModelTree's export from the outside: a test sets the option bits or checks menu actions,
 * triggers the export, and compares what reaches the clipboard, a new window, a file or the status
 * bar with text written out by hand. Exports finish asynchronously, so the tests wait on
 * isExporting() while events are processed. Tests about a running export first occupy the global
 * WorkPool, which keeps that export queued while they act on it. Modal dialogs are answered by a
 * ModalAnswerer that has to be prepared before the trigger. The stored settings, the clipboard and
 * the pool outlive a single test, so they are reset, cleared or restored around their use.
 */
#include "cardtablefixture.h"
#include "core/run/workpool.h"
#include "modeltreefixture.h"
#include "tests/support/poolhold.h"

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "editor/progresswidget.h"
#include "modeltree/dmodel.h"
#include "modeltree/dmodelview.h"
#include "modeltree/dproxymodel.h"
#include "modeltree/exportmenu.h"
#include "modeltree/modeltree.h"
#include "tests/support/modalanswerer.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTreeView>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>
#include <thread>

namespace {

using Lines = QList<QStringList>;

// Ends every line with a newline, the last one too, as the exported text does; an empty list gives
// an empty string. Fields are joined as they are, without quoting.
QString joined(const Lines &lines, const QString &d)
{
    QString text;
    for (const QStringList &fields : lines)
        text += fields.join(d) + QLatin1Char('\n');
    return text;
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<none>");
}

// Keeps the global pool's only thread busy until released, so that an export stays queued.
class PoolBlocker
{
public:
    // The width is read here, before the body changes it, so that the destructor can put it back.
    PoolBlocker() : threads(WorkPool::global().width())
    {
        // The width must be one before the hold is taken: with a second thread the export could
        // run past the held one.
        WorkPool::global().setWidth(1);
        hold = std::make_unique<PoolHold>(WorkPool::global());
    }
    ~PoolBlocker()
    {
        // The hold goes first, so the pool is no longer held when it gets its former width back.
        hold.reset();
        WorkPool::global().setWidth(threads);
    }
    // Lets the queued work run while the pool stays at one thread; the width comes back with the
    // destructor.
    void release() { hold->release(); }
    // Released from another thread while the GUI thread waits.
    void releaseLater(int ms)
    {
        // The thread is detached and uses this object, so the blocker must live until the delay is
        // over and the release has been made. A caller gets that by waiting for an export that
        // can't finish earlier.
        std::thread([this, ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            hold->release();
        }).detach();
    }

private:
    const int threads;
    std::unique_ptr<PoolHold> hold;
};

} // namespace

// Test functions keep no objects in the class: each builds its own ModelTree, and most of them a
// fixture of model files beside it.
class TestModelTreeExport : public QObject
{
    Q_OBJECT

    static QAction *action(ModelTree &tree, const QString &name)
    {
        // Stops the whole run at a wrong name, because callers use the returned pointer without a
        // check.
        auto *found = tree.findChild<QAction *>(name);
        if (!found)
            qFatal("no action %s", qPrintable(name));
        return found;
    }

    // Runs Export now and waits for its delivery.
    static bool exportNow(ModelTree &tree)
    {
        // The wait handles events, which the delivery to the GUI thread needs. It gives false
        // after 20 seconds, and true at once when the trigger started no export, so a true result
        // alone does not prove that anything was delivered.
        action(tree, "actionExportNow")->trigger();
        return QTest::qWaitFor([&tree] { return !tree.isExporting(); }, 20000);
    }

    // The fixture's model shown, a tree-line export of the entire model set to go to the destination,
    // and run once, so that the whole tree is read and later walks need no pool thread.
    static bool showForRunningExports(ModelTree &tree, const ModelTreeFixture &fixture, int destination)
    {
        tree.setModelFile(fixture.model());
        tree.setExportOptions(options(ModelTree::ExportTreeView, ModelTree::ExportAllItems, destination,
                                      ModelTree::ExportDelimiterTab, false));
        // This first run delivers to the destination as well. Callers therefore create their
        // signal spy, or clear the clipboard, after this call.
        return exportNow(tree);
    }

    static QString status(ModelTree &tree) { return tree.findChild<QStatusBar *>("statusBar")->currentMessage(); }

    // Builds the option value by or-ing one choice from each group, so passing two choices of the
    // same group would mix them. With cards left at 0 the card bits become original, fixed and
    // small; a nonzero value replaces all three and must bring its own form, format and size.
    static int options(int kind, int scope, int destination, int delimiter, bool header, int cards = 0)
    {
        return kind | scope | destination | delimiter | (header ? ModelTree::ExportIncludeHeader : 0)
            | (cards ? cards
                     : ModelTree::ExportCardsOriginal | ModelTree::ExportCardsFixed | ModelTree::ExportCardsSmall);
    }

private slots:
    // These settings are for the whole process. The name appears in the dialog titles compared
    // below, the registered type lets a QSignalSpy keep the file passed by newFileGenerated, and
    // the fixed locale makes grouped sizes the same on every machine.
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Corvale"));
        qRegisterMetaType<QSharedPointer<DFile>>();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // QtTest calls this before every test function and every data row, so options or an export
    // folder stored by one don't become the starting state of the next.
    void init() { DSettings().remove(QStringLiteral("modelTree")); }

    // Each row is either a table, given as header and lines, or a complete card text. exports()
    // adds the delimiter, the header and the file details, so the rows hold only what stays the
    // same in all its rounds.
    void exports_data()
    {
        QTest::addColumn<bool>("cardMode");
        QTest::addColumn<QString>("nameFilter");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("cards");
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<Lines>("lines"); // fields of each line; File data sizes in plain digits
        QTest::addColumn<QString>("text"); // formatted cards: the whole text

        // The first field is the depth: more.dat has 2 because it hangs under nodes.dat, which has
        // 1 under main.dat. The "$" and the "[MISSING]" belong to the names shown in the tree; the
        // file data below has the bare names.
        const Lines tree {{"0", "main.dat"},  {"1", "nodes.dat"}, {"2", "more.dat"},
                          {"1", "props.dat"}, {"1", "$old.dat"},  {"1", "missing.dat [MISSING]"}};
        // The nesting follows the references between cards: CBAR 20 names property 2 and nodes 1
        // and 2, and PBAR 2 names material 1, which puts MAT1 at level 2.
        const Lines cardTree {{"0", "CBAR", "20", "Element", "main.dat"},
                              {"1", "PBAR", "2", "Property", "props.dat"},
                              {"2", "MAT1", "1", "Material", "props.dat"},
                              {"1", "GRID", "1", "Node", "nodes.dat"},
                              {"1", "GRID", "2", "Node", "nodes.dat"}};
        // Only the names are fixed. Folder, size, extension and date depend on the scratch folder
        // and are appended in exports().
        const Lines fileData {{"main.dat"}, {"nodes.dat"}, {"more.dat"}, {"props.dat"}, {"old.dat"}, {"missing.dat"}};
        // ENDDATA is no card of the table: no line for it.
        const Lines cardData {{"CQUAD4", "10", "1", "1", "2", "3", "4"},
                              {"CQUAD4", "11", "1", "1", "2", "3", "99"},
                              {"CBAR", "20", "2", "1", "2"},
                              {"FORCE", "100", "1", "5"},
                              {"GRID", "1", "", "0", "0", "0"},
                              {"GRID", "2", "", "1", "0", "0"},
                              {"GRID", "3", "", "1", "1", "0"},
                              {"GRID", "4", "2", "0", "1", "0"},
                              {"CORD2R", "2"},
                              {"SPOINT", "7", "8"},
                              {"SPOINT", "7", "8"},
                              {"PSHELL", "1", "1"},
                              {"PBAR", "2", "1"},
                              {"MAT1", "1", "210000"}};
        // The cards as they stand in the files, unlike the card data above, where values are
        // normalized: "5." is listed there as 5, and 2.1+5, which is 2.1 times ten to the fifth,
        // as 210000. SPOINT is written once here but has two lines there.
        const QString original = "CQUAD4,10,1,1,2,3,4\nCQUAD4,11,1,1,2,3,99\nCBAR,20,2,1,2\nFORCE,100,1,5.\n"
                                 "GRID,1,,0.,0.,0.\nGRID,2,,1.,0.,0.\nGRID,3,,1.,1.,0.\nGRID,4,2,0.,1.,0.\n"
                                 "CORD2R,2\nSPOINT,7,8\nPSHELL,1,1\nPBAR,2,1\nMAT1    1       2.1+5\n";

        QTest::newRow("tree view, tree mode")
            << false << "" << int(ModelTree::ExportTreeView) << 0 << QStringList({"Level", "Name"}) << tree << "";
        // The filter picks the top-level card by name, yet the cards below it are expected
        // although their names don't match.
        QTest::newRow("tree view, card mode") << true << "CBAR" << int(ModelTree::ExportTreeView) << 0
                                              << QStringList({"Level", "Name", "ID", "Type", "File"}) << cardTree << "";
        QTest::newRow("file data") << false << "" << int(ModelTree::ExportFileData) << 0
                                   << QStringList({"Name", "Folder", "Size (bytes)", "Extension", "Date Modified"})
                                   << fileData << "";
        QTest::newRow("card data") << true << "" << int(ModelTree::ExportCardData) << 0
                                   << QStringList({"Name", "Fields -->"}) << cardData << "";
        // Formatted cards have no header and no fields, so the columns for these stay empty and
        // the last one is compared as it is.
        QTest::newRow("cards, original") << true << "" << int(ModelTree::ExportCards)
                                         << int(ModelTree::ExportCardsOriginal | ModelTree::ExportCardsFixed
                                                | ModelTree::ExportCardsSmall)
                                         << QStringList() << Lines() << original;
        // Fixed small: the cards in another form are rewritten, MAT1 stays as written.
        QTest::newRow("cards, convert if different")
            << true << "" << int(ModelTree::ExportCards)
            << int(ModelTree::ExportCardsConvertDifferent | ModelTree::ExportCardsFixed | ModelTree::ExportCardsSmall)
            << QStringList() << Lines()
            << QString("CQUAD4  10      1       1       2       3       4       \n"
                       "CQUAD4  11      1       1       2       3       99      \n"
                       "CBAR    20      2       1       2       \n"
                       "FORCE   100     1        5.     \n"
                       "GRID    1                0.      0.      0.     \n"
                       "GRID    2                1.      0.      0.     \n"
                       "GRID    3                1.      1.      0.     \n"
                       "GRID    4       2        0.      1.      0.     \n"
                       "CORD2R  2       \n"
                       "SPOINT  7       8       \n"
                       "PSHELL  1       1       \n"
                       "PBAR    2       1       \n"
                       "MAT1    1       2.1+5\n");
        // Fixed large: every card rewritten.
        QTest::newRow("cards, force convert")
            << true << "" << int(ModelTree::ExportCards)
            << int(ModelTree::ExportCardsConvertAll | ModelTree::ExportCardsFixed | ModelTree::ExportCardsLarge)
            << QStringList() << Lines()
            << QString("CQUAD4* 10              1               1               2               *\n"
                       "*       3               4               \n"
                       "CQUAD4* 11              1               1               2               *\n"
                       "*       3               99              \n"
                       "CBAR*   20              2               1               2               \n"
                       "FORCE*  100             1                5.             \n"
                       "GRID*   1                                0.              0.             *\n"
                       "*        0.             \n"
                       "GRID*   2                                1.              0.             *\n"
                       "*        0.             \n"
                       "GRID*   3                                1.              1.             *\n"
                       "*        0.             \n"
                       "GRID*   4               2                0.              1.             *\n"
                       "*        0.             \n"
                       "CORD2R* 2               \n"
                       "SPOINT* 7               8               \n"
                       "PSHELL* 1               1               \n"
                       "PBAR*   2               1               \n"
                       "MAT1*   1                210000.        \n");
    }

    // Exports each row four times, with tab and comma and with and without a header. Formatted
    // cards must come out the same in all four rounds, since delimiter and header don't apply to
    // them.
    void exports()
    {
        QFETCH(bool, cardMode);
        QFETCH(QString, nameFilter);
        QFETCH(int, kind);
        QFETCH(int, cards);
        QFETCH(QStringList, header);
        QFETCH(Lines, lines);
        QFETCH(QString, text);

        ModelTreeFixture fixture;
        ModelTree tree;
        tree.setModelFile(fixture.model());
        if (cardMode) {
            QVERIFY(ModelTreeFixture::showCards(tree));
            // An empty filter is the row's way of asking for no filter at all.
            if (!nameFilter.isEmpty())
                tree.currentModelFile()->fileTree()->proxyModel->setFilterPattern(DModel::NameColumn, nameFilter);
        }
        // Completes the expected lines from the files on disk. For a file that doesn't exist
        // QFileInfo gives size 0 and an invalid date, whose text is empty.
        if (kind == ModelTree::ExportFileData) {
            for (QStringList &fields : lines) {
                const QFileInfo info(fixture.path(fields.first()));
                fields << QDir::toNativeSeparators(fixture.folder.path()) << QString::number(info.size())
                       << info.suffix() << info.lastModified().toString(Qt::TextDate);
            }
        }

        for (const int delimiter : {int(ModelTree::ExportDelimiterTab), int(ModelTree::ExportDelimiterComma)}) {
            for (const bool withHeader : {true, false}) {
                const QString d = delimiter == ModelTree::ExportDelimiterTab ? "\t" : ",";
                tree.setExportOptions(options(kind, ModelTree::ExportAllItems, ModelTree::ExportToClipboard, delimiter,
                                              withHeader, cards));
                // Without this, an export that delivers nothing could pass on the text left by the
                // round before.
                QApplication::clipboard()->clear();
                QVERIFY(exportNow(tree));
                QString expected = text;
                if (kind != ModelTree::ExportCards) {
                    // A fresh copy for each round, because the sizes may be rewritten below and
                    // must start again from plain digits; a grouped number such as "1,234" would
                    // not convert back.
                    Lines shown = lines;
                    // Tab-separated sizes are grouped for reading, 1234 becoming "1,234".
                    // Comma-separated ones stay plain digits, as the grouping sign would be the
                    // delimiter itself.
                    if (kind == ModelTree::ExportFileData && d == "\t") {
                        for (QStringList &fields : shown)
                            fields[2] = QLocale().toString(fields.at(2).toLongLong());
                    }
                    expected = joined(shown, d);
                    // Both lines are prepended, so the one added last ends up on top: the root
                    // folder line comes first and the column names second. Only the file tree has
                    // the folder line.
                    if (withHeader) {
                        expected.prepend(header.join(d) + "\n");
                        if (!cardMode && kind == ModelTree::ExportTreeView)
                            expected.prepend("Root folder:" + d + "\n");
                    }
                }
                QCOMPARE(QApplication::clipboard()->text(), expected);
                QCOMPARE(status(tree), QString("Success! - exported to clipboard."));
            }
        }
    }

    // The folder name holds a comma and a double quote and the included file a comma, which covers
    // both reasons for quoting in comma-separated output.
    void commaFieldsAreQuoted()
    {
        ScratchFolder folder;
        const QString path = folder.write("we,\"ird/top.dat", "INCLUDE 'a,b.dat'\n");
        folder.write("we,\"ird/a,b.dat", "GRID,1\n");
        const QSharedPointer<DFile> model = DFileFactory::getFile(path, false);
        model->setIsNastranModel(true);
        ModelTree tree;
        tree.setModelFile(model);
        const QString native = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
        // A quoted field is enclosed in double quotes and each quote inside is doubled: we,"ird
        // becomes we,""ird between the outer quotes.
        const QString quoted = "\"" + QString(native).replace("\"", "\"\"") + "\"";

        tree.setExportOptions(options(ModelTree::ExportFileData, ModelTree::ExportAllItems,
                                      ModelTree::ExportToClipboard, ModelTree::ExportDelimiterComma, false));
        QVERIFY(exportNow(tree));
        QStringList lines = QApplication::clipboard()->text().split("\n");
        // Compares only the start of the line, since the size and date after it vary. The name
        // top.dat needs no quotes and must not get them.
        QVERIFY2(lines.at(0).startsWith("top.dat," + quoted + ","), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).startsWith("\"a,b.dat\"," + quoted + ","), qPrintable(lines.at(1)));

        // The same rule holds for tree lines: the level and the plain name stay bare, and only the
        // name with the comma is quoted.
        tree.setExportOptions(options(ModelTree::ExportTreeView, ModelTree::ExportAllItems,
                                      ModelTree::ExportToClipboard, ModelTree::ExportDelimiterComma, false));
        QVERIFY(exportNow(tree));
        QCOMPARE(QApplication::clipboard()->text(), QString("0,top.dat\n1,\"a,b.dat\"\n"));

        // With tabs neither a comma nor a quote is special, so the same fields must come out
        // unchanged.
        tree.setExportOptions(options(ModelTree::ExportFileData, ModelTree::ExportAllItems,
                                      ModelTree::ExportToClipboard, ModelTree::ExportDelimiterTab, false));
        QVERIFY(exportNow(tree));
        lines = QApplication::clipboard()->text().split("\n");
        QVERIFY2(lines.at(1).startsWith("a,b.dat\t" + native + "\t"), qPrintable(lines.at(1)));
    }

    // The current view means from the row at the top of the viewport to the end of the tree, so
    // the rows scrolled out above must be missing from the text.
    void currentViewStartsAtTheTopRow()
    {
        ModelTreeFixture fixture;
        ModelTree tree;
        // Small enough that the expanded tree doesn't fit, which gives the view something to
        // scroll.
        tree.resize(240, 150);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        ModelTreeFixture::showExpanded(tree, fixture.model());
        QTreeView *view = tree.treeView();
        // The scroll range is known only after the layout. With a maximum of 0 the next line would
        // leave main.dat on top and the test would have nothing to tell apart.
        QTRY_VERIFY(view->verticalScrollBar()->maximum() > 0);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        const QString top = view->indexAt(QPoint(0, 0)).data().toString();
        QVERIFY(top != "main.dat");
        tree.setExportOptions(options(ModelTree::ExportTreeView, ModelTree::ExportCurrentView,
                                      ModelTree::ExportToClipboard, ModelTree::ExportDelimiterTab, false));
        QVERIFY(exportNow(tree));
        const QString text = QApplication::clipboard()->text();
        // Dropping everything up to the first tab removes the level of the first line, which
        // depends on the row that happens to be on top; what is left begins with its name.
        QVERIFY2(text.section("\t", 1).startsWith(top + "\n"), qPrintable(text));
        QVERIFY2(text.endsWith("\tmissing.dat [MISSING]\n"), qPrintable(text));
    }

    void destinations_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("destination");
        QTest::addColumn<QString>("expected");
        // What the PBAR filter set in destinations() leaves: the property at level 0 and the
        // material it names at level 1.
        const QString lines = "0\tPBAR\t2\tProperty\tprops.dat\n1\tMAT1\t1\tMaterial\tprops.dat\n";
        QTest::newRow("clipboard") << int(ModelTree::ExportTreeView) << int(ModelTree::ExportToClipboard) << lines;
        QTest::newRow("window, tree lines")
            << int(ModelTree::ExportTreeView) << int(ModelTree::ExportToWindow) << lines;
        // The filter is set for this row too, but formatted cards are not narrowed by it: all
        // thirteen are expected.
        QTest::newRow("window, cards") << int(ModelTree::ExportCards) << int(ModelTree::ExportToWindow)
                                       << "CQUAD4,10,1,1,2,3,4\nCQUAD4,11,1,1,2,3,99\nCBAR,20,2,1,2\nFORCE,100,1,5.\n"
                                          "GRID,1,,0.,0.,0.\nGRID,2,,1.,0.,0.\nGRID,3,,1.,1.,0.\n"
                                          "GRID,4,2,0.,1.,0.\nCORD2R,2\nSPOINT,7,8\nPSHELL,1,1\nPBAR,2,1\n"
                                          "MAT1    1       2.1+5\n";
        QTest::newRow("file") << int(ModelTree::ExportTreeView) << int(ModelTree::ExportToFile) << lines;
    }

    // Sends one export to each destination and checks both the delivered text and what must stay
    // untouched, such as a window that isn't wanted or a document that is open on the target file.
    void destinations()
    {
        QFETCH(int, kind);
        QFETCH(int, destination);
        QFETCH(QString, expected);
        ModelTreeFixture fixture;
        ModelTree tree;
        tree.setModelFile(fixture.model());
        QVERIFY(ModelTreeFixture::showCards(tree));
        tree.currentModelFile()->fileTree()->proxyModel->setFilterPattern(DModel::NameColumn, "PBAR");
        tree.setExportOptions(
            options(kind, ModelTree::ExportAllItems, destination, ModelTree::ExportDelimiterTab, false) & ~0x1);
        QSignalSpy windows(&tree, &ModelTree::newFileGenerated);

        // The export file is open in an editor with changes of its own.
        const QString target = fixture.folder.write("export.txt", "old\n");
        // Gives three different texts to tell apart afterwards: "old" on disk, "edited" in the
        // open document, and the exported lines.
        const QSharedPointer<DFile> targetFile = DFileFactory::getFile(target, false);
        DDocument *document = targetFile->document();
        document->setPlainText("edited\n");
        ModalAnswerer answerer;
        // The answers are queued before the trigger, because a modal dialog keeps control until it
        // is closed. The file dialog comes first and the question about replacing the existing
        // file second.
        if (destination == ModelTree::ExportToFile) {
            answerer.acceptFile(target);
            answerer.press(QMessageBox::Yes); // the file exists
        }
        QVERIFY(exportNow(tree));
        QVERIFY_ANSWERED(answerer);

        if (destination == ModelTree::ExportToClipboard) {
            QCOMPARE(QApplication::clipboard()->text(), expected);
        } else if (destination == ModelTree::ExportToWindow) {
            QCOMPARE(windows.count(), 1);
            const auto file = windows.first().first().value<QSharedPointer<DFile>>();
            QVERIFY(file->isNew);
            QCOMPARE(file->document()->toPlainText(), expected);
            // Formatted cards open as a model file; tree lines are plain text.
            QCOMPARE(file->type, kind == ModelTree::ExportCards ? DFile::NastranModel : DFile::PlainText);
            QCOMPARE(status(tree), QString("Success! - exported to new window."));
        } else {
            // The export replaces the file on disk but leaves the unsaved text in the editor
            // alone. The document's file is only marked as changed from outside, and that may come
            // later, hence the retrying check.
            QCOMPARE(readAll(target), expected);
            QCOMPARE(document->toPlainText(), QString("edited\n"));
            QTRY_VERIFY(targetFile->isExternallyChanged);
            QCOMPARE(status(tree), QString("Success! - exported to file (%1).").arg(targetFile->displayPath()));
            QCOMPARE(answerer.boxes().first().title, QString("Corvale - export to file"));
            // The folder of the chosen file is stored, not the file itself.
            QCOMPARE(DSettings().value("modelTree/exportFolder").toString(), QFileInfo(target).absolutePath());
        }
        // Checked for all destinations: a window opens for its own destination and for no other.
        QCOMPARE(windows.count(), destination == ModelTree::ExportToWindow ? 1 : 0);
    }

    // Run in a child process under a file-size limit: the write fails and the old file stays.
    void failedWriteKeepsTheOldFile()
    {
        // The same function is both sides of the test. The variable is unset in the parent, which
        // starts this program again with it set; the child then does the export and returns before
        // it could start a child of its own.
        const QString target = qEnvironmentVariable("CORVALE_EXPORT_TARGET");
        if (!target.isEmpty()) {
            ModelTreeFixture fixture;
            ModelTree tree;
            tree.setModelFile(fixture.model());
            rlimit limit;
            // In bytes. The header line alone takes 49 and the first file's line passes 64, so the
            // write must fail. The limit holds for the whole process and the hard limit is lowered
            // with it, which is why this runs in a child, and it is set after the fixture has
            // written its files.
            limit.rlim_cur = limit.rlim_max = 64;
            // Writing beyond the limit raises SIGXFSZ, which ends the process by default. Ignored,
            // it turns into a write error that the export can report.
            std::signal(SIGXFSZ, SIG_IGN);
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
            tree.setExportOptions(options(ModelTree::ExportFileData, ModelTree::ExportAllItems, ModelTree::ExportToFile,
                                          ModelTree::ExportDelimiterTab, true));
            ModalAnswerer answerer;
            // Three answers in the order of the dialogs: the file, the question about replacing
            // it, and the error message. The last is therefore the box at index 2 below.
            answerer.acceptFile(target);
            answerer.press(QMessageBox::Yes);
            answerer.press(QMessageBox::Ok);
            QVERIFY(exportNow(tree));
            QVERIFY_ANSWERED(answerer);
            QVERIFY(answerer.boxes().at(2).text.startsWith("Error! - cannot save export file ("
                                                           + QDir::toNativeSeparators(target) + "):\n"));
            QCOMPARE(answerer.boxes().at(2).title, QString("Corvale - export to file"));
            return;
        }
        ScratchFolder folder;
        // Forty bytes of a letter, so a cut or partly replaced file can't be taken for the old
        // one.
        const QByteArray old(40, 'o');
        const QString path = folder.write("export.txt", old);
        QProcess child;
        // Starts from the parent's environment, so the child keeps its other settings, such as the
        // display platform.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("CORVALE_EXPORT_TARGET", path);
        child.setProcessEnvironment(environment);
        // Shows the child's own failure messages in this test's output; otherwise only its exit
        // code would be known.
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // A function name as argument makes QtTest run that function alone.
        child.start(QCoreApplication::applicationFilePath(), {"failedWriteKeepsTheOldFile"});
        QVERIFY(child.waitForFinished(60000));
        // A QtTest program returns the number of failed tests, so 0 means the checks in the child
        // passed.
        QCOMPARE(child.exitCode(), 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
        // The failed export must not leave a temporary file beside the old one.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList({"export.txt"}));
    }

    // Shares its name with the static helper above. Without arguments it is this test, with
    // arguments the helper, so the two are told apart by overloading.
    void options()
    {
        ModelTree tree;
        // init() has removed the stored options, so a new tree must start with the defaults.
        QCOMPARE(tree.exportOptions(), int(ModelTree::defaultExportOptions));
        QStringList checked;
        for (QAction *entry : tree.findChildren<QAction *>()) {
            if (entry->isChecked())
                checked << entry->text();
        }
        // Sorted, so the comparison doesn't depend on the order in which the actions were created.
        checked.sort();
        QCOMPARE(checked,
                 QStringList({"Current view", "Fixed", "Include header", "Original", "Small", "Tab delimiter",
                              "To new window", "Tree view"}));
        // The card format and size have no effect while cards are exported as written, so these
        // entries are disabled although "Fixed" and "Small" stay checked.
        QVERIFY(!action(tree, "actionExportCardsFixed")->isEnabled());
        QVERIFY(!action(tree, "actionExportCardsLarge")->isEnabled());
        QVERIFY(action(tree, "actionExportCardsPrecision")->isEnabled());
        QVERIFY(action(tree, "actionExportDelimiterTab")->isEnabled());

        // The dots announce that a file dialog will follow, and go away with a destination that
        // needs none.
        action(tree, "actionExportToFile")->setChecked(true);
        QCOMPARE(action(tree, "actionExportNow")->text(), QString("Export now..."));
        action(tree, "actionExportToClipboard")->setChecked(true);
        QCOMPARE(action(tree, "actionExportNow")->text(), QString("Export now"));

        // Formatted cards are whole text, without delimiter or header; card data is a table again
        // and brings the header entry back.
        action(tree, "actionExportCards")->setChecked(true);
        QVERIFY(!action(tree, "actionExportDelimiterComma")->isEnabled());
        QVERIFY(!action(tree, "actionExportIncludeHeader")->isEnabled());
        action(tree, "actionExportCardData")->setChecked(true);
        QVERIFY(action(tree, "actionExportIncludeHeader")->isEnabled());
        // Emitted by hand because the menu is never opened. No cards are shown in this tree, so
        // card data is no longer available and the choice falls back to the tree view.
        emit tree.exportMenu()->aboutToShow();
        QVERIFY(action(tree, "actionExportTreeView")->isChecked());
        QVERIFY(!action(tree, "actionExportCardData")->isEnabled());
        QVERIFY(action(tree, "actionExportFileData")->isEnabled());
    }

    // An export started while another is still waiting takes its place: one window must open, not
    // two.
    void secondExportDelivers()
    {
        ModelTreeFixture fixture;
        ModelTree tree;
        QVERIFY(showForRunningExports(tree, fixture, ModelTree::ExportToWindow));
        QSignalSpy windows(&tree, &ModelTree::newFileGenerated);
        {
            // In a block of its own, so that the pool has its former width again before the final
            // check.
            PoolBlocker blocker;
            action(tree, "actionExportNow")->trigger();
            QVERIFY(tree.isExporting());
            // The release has to come from another thread, as this one will be waiting in
            // exportNow(). The delay leaves time to trigger the second export while the first is
            // still queued.
            blocker.releaseLater(300);
            QVERIFY(exportNow(tree));
        }
        // Gives a late delivery of the first export the chance to arrive and be counted.
        QCoreApplication::processEvents();
        QCOMPARE(windows.count(), 1);
    }

    // Starts an export to the clipboard, then asks for one to a file and cancels the dialog. The
    // first must go on and deliver to the clipboard, the destination it was started with.
    void cancelledFileDialogLeavesTheRunningExport()
    {
        ModelTreeFixture fixture;
        ModelTree tree;
        QVERIFY(showForRunningExports(tree, fixture, ModelTree::ExportToClipboard));
        // The preparing run has already put the same tree there, which would satisfy the check at
        // the end.
        QApplication::clipboard()->clear();
        // Declared after the tree, so it is destroyed before it, also when a check fails and
        // returns early.
        PoolBlocker blocker;
        action(tree, "actionExportNow")->trigger();
        action(tree, "actionExportToFile")->setChecked(true);
        ModalAnswerer answerer;
        answerer.rejectDialog();
        action(tree, "actionExportNow")->trigger();
        QVERIFY_ANSWERED(answerer);
        QVERIFY(tree.isExporting());
        // The model can't be refreshed while an export is running, and can again once it has
        // ended.
        QVERIFY(!action(tree, "actionRefreshModel")->isEnabled());
        // The new destination stays chosen; cancelling the dialog gives up the export, not the
        // option.
        QVERIFY(DSettings().value("modelTree/exportOptions").toInt() & ModelTree::ExportToFile);
        blocker.release();
        QTRY_VERIFY(!tree.isExporting());
        // Eleven characters are just the first line: the level, a tab, the eight of main.dat and
        // the newline.
        QTRY_COMPARE(QApplication::clipboard()->text().left(11), QString("0\tmain.dat\n"));
        QVERIFY(action(tree, "actionRefreshModel")->isEnabled());
    }

    void abortOfTheStrip()
    {
        ModelTreeFixture fixture;
        ModelTree tree;
        QVERIFY(showForRunningExports(tree, fixture, ModelTree::ExportToWindow));
        QSignalSpy windows(&tree, &ModelTree::newFileGenerated);
        PoolBlocker blocker;
        action(tree, "actionExportNow")->trigger();
        // The strip is found by its place among the tree's progress widgets, so another one
        // created before it would shift the index. value() gives null when there are fewer than
        // three.
        ProgressWidget *strip = tree.findChildren<ProgressWidget *>().value(2);
        QVERIFY(strip);
        // Aborted while the export is still queued; the release afterwards lets it come to its
        // end, which must deliver no window.
        strip->abort();
        blocker.release();
        QTRY_VERIFY(!tree.isExporting());
        QTRY_COMPARE(status(tree), QString("Error! - export canceled by user."));
        QCOMPARE(windows.count(), 0);
    }

    // Formatted cards are taken from the files as they were read, so an edit made since then must
    // stop the export with a message.
    void dirtyModelRefusesFormattedCards()
    {
        ModelTreeFixture fixture;
        ModelTree tree;
        tree.setModelFile(fixture.model());
        QVERIFY(ModelTreeFixture::showCards(tree));
        tree.setExportOptions(options(ModelTree::ExportCards, ModelTree::ExportAllItems, ModelTree::ExportToWindow,
                                      ModelTree::ExportDelimiterTab, false));
        // Changes only the open document, not the file on disk; that is enough to count as a
        // change.
        fixture.file("props.dat")->document()->setPlainText("PSHELL,1,1\n");
        QSignalSpy windows(&tree, &ModelTree::newFileGenerated);
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        // Triggered directly rather than through exportNow(): the export is to be refused, so
        // there is no delivery to wait for.
        action(tree, "actionExportNow")->trigger();
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().first().text,
                 QString("The model files changed since the cards were read.\n"
                         "Refresh the card view before exporting formatted cards."));
        QVERIFY(!tree.isExporting());
        QCOMPARE(windows.count(), 0);
    }
};

// The macro makes the QApplication that widgets and the clipboard need. The moc output is included
// below because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestModelTreeExport)
#include "tst_modeltreeexport.moc"
