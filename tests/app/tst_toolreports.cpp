// The whole report of every tool, one row a tool and scope or option, compared with a golden copy
// in tests/app/data/toolreports/<row>.txt: the text of the dock the tool writes to with the link of
// each line, the status-bar messages of the run, and every file and window the run wrote or changed.
//
// A deliberate change of a report regenerates the golden copies: run the test with
// CORVALE_WRITE_TOOL_REPORTS=1, which writes them into the source tree instead of comparing, and
// read the diff before committing it.

#include "core/file/dfile.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "editor/output.h"
#include "editor/outputblockdata.h"
#include "modeltree/modeltree.h"
#include "parse/tablewidget.h"
#include "search/tooldialog.h"
#include "tests/app/mainwindowfixture.h"
#include "tests/app/tooldialogfill.h"
#include "tests/support/modalanswerer.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The deck: the main file with three INCLUDE files in small, large and free field; the mesh holds
// an orphan, a duplicate, a syntax error, a missing reference, a card the library does not know,
// a tab and trailing blanks; the loads file has no line break at its end.
const QByteArray modelDeck = R"($ The test deck: a strip of three plates with a stiffener bar
SOL 101
CEND
TITLE = TOOL REPORTS
SPC = 1
SUBCASE 1
  LOAD = 100
BEGIN BULK
PARAM   POST    -1
INCLUDE 'mesh.bdf'
INCLUDE 'props.bdf'
INCLUDE 'loads.bdf'
ENDDATA
)";

// Escaped strings keep the tab and the trailing blanks visible in the source. The selection rows
// in reportRows() address these lines by number, counted from 0, so adding or removing a line here
// shifts what they select as well as the golden copies.
const QByteArray meshDeck = "$ Mesh, small field: six grid points, three plates and a stiffener bar\n"
                            "GRID           1              0.      0.      0.\n"
                            "GRID           2            100.      0.      0.\n"
                            "GRID           3            200.      0.      0.\n"
                            "GRID           4              0.    100.      0.\n"
                            "GRID           5            100.    100.      0.\n"
                            "GRID           6            200.    100.      0.\n"
                            "$ No element uses this point (an orphan)\n"
                            "GRID          20            300.    300.      0.\n"
                            "$ Grid point 6 again (a duplicate)\n"
                            "GRID           6            200.    150.      0.\n"
                            "$ X2 is no number (an error)\n"
                            "GRID           7            100.   1.0.0      0.\n"
                            "$\tPlates; the last names grid point 9, which is not defined (a missing reference)\n"
                            "CQUAD4       101       1       1       2       5       4\n"
                            "CQUAD4       102       1       2       3       6       5\n"
                            "CQUAD4       103       1       3       9       6       5   \n"
                            "CBAR         201       2       1       2      0.      0.      1.\n"
                            "$ A card the library does not know (a warning)\n"
                            "XBAR         301       2       1       2\n";

// The identifiers fit the mesh: the plates name property 1 (PSHELL), the bar names property 2
// (PBAR), and both properties name material 1 (MAT1).
const QByteArray propsDeck = "$ Properties and material, large field\n"
                             "PSHELL*                1               1             5.0               1\n"
                             "*                                      1\n"
                             "PBAR*                  2               1           200.0      1.6667E+04\n"
                             "*             1.6667E+03         5.0E+03             0.0\n"
                             "*                   10.0             5.0           -10.0             5.0\n"
                             "*                  -10.0            -5.0            10.0            -5.0\n"
                             "MAT1*                  1         2.1E+05                             0.3\n"
                             "*               7.85E-09         1.2E-05            20.0\n";

// Constraint set 1 and load set 100 are the ones that modelDeck selects with SPC = 1 and LOAD =
// 100. The missing line break at the end is intended, so keep the last string without one.
const QByteArray loadsDeck = "$ Constraint and loads, free field\n"
                             "SPC1,1,123456,1,4\n"
                             "FORCE,100,3,,500.,0.,0.,-1.\n"
                             "FORCE,100,6,,500.,0.,0.,-1.";

// A new tool needs an entry in command(), at least one row in reportRows() and a line in
// kinds_data(), where it travels as an int.
enum class Tool { BatchSearch, Syntax, CrossReference, Debug, Modify, Consolidate, Template, Process, Parse };

struct ToolCommand
{
    // The object name by which runTool() looks up the action it triggers.
    const char *action;
    // The class name under which runTool() registers its handler for the tool's dialog.
    const char *dialogClass;
    bool searchResults; // the report goes to "Search Results" instead of "Tool Output"
};

ToolCommand command(Tool tool)
{
    switch (tool) {
    case Tool::BatchSearch:
        return {"actionToolsBatchSearch", "BatchSearch", true};
    case Tool::Syntax:
        return {"actionToolsCheckSyntax", "SyntaxDialog", false};
    case Tool::CrossReference:
        return {"actionToolsCrossreference", "CrossReferenceDialog", false};
    case Tool::Debug:
        return {"actionToolsDebug", "DebugDialog", false};
    case Tool::Modify:
        return {"actionToolsModifyFiles", "ModifyDialog", false};
    case Tool::Consolidate:
        return {"actionToolsConsolidateFiles", "ConsolidateDialog", false};
    case Tool::Template:
        return {"actionToolsTemplate", "TemplateDialog", false};
    case Tool::Process:
        return {"actionToolsProcess", "ProcessDialog", false};
    case Tool::Parse:
        // The switch has no default, so a compiler can warn about an enumerator that is left out.
        // The parse command is returned after the switch, so that each path returns a value.
        break;
    }
    return {"actionToolsParse", "ParseDialog", false};
}

// The tool's options, set after the scope; folder is the scratch folder.
using Fill = std::function<void(QDialog *dialog, const QString &folder)>;

// One run: the tool, its scope (None: the tool has no scope box), the files opened after the
// model (the last one is active, none: the model), the lines selected in the active file, the
// options, the button that starts the run and the answers to the tool's questions.
struct ToolCase
{
    Tool tool;
    ScopeBox::Scope scope;
    // The default values from here on let a row list only the members it needs. A row that needs a
    // later one fills the gap with {} or nullptr, as the selection rows do to reach the line
    // numbers.
    QStringList open {};
    Fill fill {};
    QList<QMessageBox::StandardButton> answers {};
    const char *button = nullptr; // the object name of the button pressed; null: Ok
    // Both numbers count text blocks from 0 and are inclusive. With -1 here nothing is selected
    // and lastLine is not read.
    int firstLine = -1;
    int lastLine = -1;
};

// Sets an environment variable for its lifetime; it is set again as it was, or unset.
class EnvironmentChange
{
public:
    // The old state is taken in the initializer list, before the body overwrites the variable.
    // Only the pointer to the name is kept, so the name must outlive the object; a string literal
    // does.
    EnvironmentChange(const char *name, const QString &value)
        : name(name), wasSet(qEnvironmentVariableIsSet(name)), old(qgetenv(name))
    {
        qputenv(name, value.toLocal8Bit());
    }
    ~EnvironmentChange()
    {
        // qgetenv() gives an empty array both for an unset variable and for an empty one, so the
        // flag decides which of the two is put back.
        if (wasSet)
            qputenv(name, old);
        else
            qunsetenv(name);
    }
    // A copy would restore the variable a second time, and the first of the two to be destroyed
    // would end the change too early.
    EnvironmentChange(const EnvironmentChange &) = delete;
    EnvironmentChange &operator=(const EnvironmentChange &) = delete;

private:
    const char *name;
    bool wasSet;
    QByteArray old;
};

} // namespace

// Lets a ToolCase travel through QTest::addColumn() and QFETCH. The macro has to stand at global
// scope, hence after the unnamed namespace has closed.
Q_DECLARE_METATYPE(ToolCase)

class TestToolReports : public QObject, private ToolDialogFill
{
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> fixture;

    // Valid only between init() and cleanup(), since the fixture is null outside of them.
    QString path(const QString &name) const { return fixture->folder.filePath(name); }

    // The files of the scratch folder by their relative paths.
    QMap<QString, QByteArray> folderFiles() const
    {
        // The map sorts by path, so the report lists files in the same order whatever order the
        // iterator returns them in.
        QMap<QString, QByteArray> files;
        const QDir root(fixture->folder.path());
        // Only files are listed, so an empty folder does not show in a report. The link bin/rm is
        // listed and read through to its target, but it drops out of the report because it is the
        // same before and after the run.
        for (QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                files.insert(root.relativeFilePath(file.fileName()), file.readAll());
        }
        return files;
    }

    // Needs a fresh fixture and has to run before openFiles(), which opens these files from the
    // scratch folder.
    void writeFixture() const
    {
        const ScratchFolder &folder = fixture->folder;
        folder.write("model.dat", modelDeck);
        folder.write("mesh.bdf", meshDeck);
        folder.write("props.bdf", propsDeck);
        folder.write("loads.bdf", loadsDeck);
        // The source folder is compiled in as a string literal, so the example is found from any
        // working directory.
        QFile::copy(QStringLiteral(CORVALE_SOURCE_DIR "/examples/plate.f06"), path("results.f06"));
        // THICK in the template is also the name of a CSV column, whose two rows pair thin.bdf
        // with 1.0 and thick.bdf with 5.0.
        folder.write("template.txt", "PSHELL,1,1,THICK\n");
        folder.write("thicknesses.csv", "name,THICK\nthin.bdf,1.0\nthick.bdf,5.0\n");
        // The process tool's program: it appends its arguments and "end" to record.log.
        const QString recorder
            = folder.write("record.sh",
                           "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + path("record.log").toUtf8()
                               + "'; done\nprintf 'end\\n' >> '" + path("record.log").toUtf8() + "'\n");
        // The process rows name this script as the program to run, so its owner needs the execute
        // permission.
        QFile::setPermissions(recorder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // A PATH without a terminal that still finds rm, with which a batch file removes itself.
        QDir(folder.path()).mkpath("bin");
        // findExecutable() searches the current PATH, so the link must be made before runTool()
        // narrows PATH to this folder. PATH is restored when the run ends, so the next row finds
        // rm again.
        QFile::link(QStandardPaths::findExecutable("rm"), path("bin/rm"));
        // "tmp" becomes TMPDIR for the process tool, "parsed" takes the parser's CSV files and
        // "generated" the template's output.
        for (const char *name : {"tmp", "parsed", "generated"})
            QDir(folder.path()).mkpath(name);
    }

    // The model file alone, anchored in the model tree; then the other files; the last one active.
    void openFiles(const ToolCase &row)
    {
        MainWindow &window = fixture->show();
        window.addFiles({path("model.dat")});
        // Guards the dereference on the next line. A failed check here returns from this helper
        // only, so runRow() asks QTest::currentTestFailed() before it goes on.
        QVERIFY(window.modelTree->currentModelFile());
        QCOMPARE(window.modelTree->currentModelFile()->path(), path("model.dat"));
        // Anchored so that the model stays current while other files are opened; the check after
        // the loop confirms it.
        window.modelTree->findChild<QAction *>("actionAnchorModel")->trigger();
        for (const QString &name : row.open)
            window.addFiles({path(name)});
        QCOMPARE(window.modelTree->currentModelFile()->path(), path("model.dat"));
        const QString active = row.open.isEmpty() ? QStringLiteral("model.dat") : row.open.last();
        // The tools with an active-file or selection scope work on this window, so a wrong one
        // would give a report about another file.
        QCOMPARE(window.mdiArea->currentSubWindow()->file()->fileInfo.fileName(), active);
        if (row.firstLine >= 0) {
            const QTextDocument *document = fixture->editor()->document();
            const QTextBlock last = document->findBlockByNumber(row.lastLine);
            // A block's length includes its separator, so one is taken off to end the selection
            // after the line's last character. A block at position 10 with 4 characters has length
            // 5, and the selection ends at 14.
            MainWindowFixture::select(fixture->editor(), document->findBlockByNumber(row.firstLine).position(),
                                      last.position() + last.length() - 1);
        }
    }

    static QString linkText(const QTextBlock &block)
    {
        // A dynamic_cast of a null pointer gives null, so a line without user data and a line with
        // data of another type both end up without a link.
        const auto *link = dynamic_cast<const OutputBlockData *>(block.userData());
        if (!link)
            return QString();
        // The path goes in as stored; masked() replaces the scratch folder in it once the whole
        // report is put together.
        return QStringLiteral("    -> %1 line %2 [%3, %4]")
            .arg(link->filePath)
            .arg(link->line)
            .arg(link->start)
            .arg(link->end);
    }

    static QString dockText(const Output *output)
    {
        QString text;
        // Goes block by block because the links hang on the blocks and plain text would lose them.
        // A text document has at least one block, so an empty dock gives one empty line.
        for (QTextBlock block = output->document()->begin(); block.isValid(); block = block.next())
            text += block.text() + linkText(block) + QLatin1Char('\n');
        return text;
    }

    // The tables and indexes of an SQLite file with their rows.
    static QString databaseText(const QString &file)
    {
        QString text;
        {
            // The inner scope destroys the database handle and the query before removeDatabase()
            // runs, since Qt warns about a connection that is still in use when it is removed.
            QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "toolreports");
            database.setDatabaseName(file);
            if (!database.open())
                return QStringLiteral("<cannot open: %1>\n").arg(database.lastError().text());
            QSqlQuery query(database);
            // Descending by type puts "table" ahead of "index"; within a type the names sort
            // upwards, so the text does not depend on the order of creation.
            query.exec("SELECT type, name, sql FROM sqlite_master ORDER BY type DESC, name");
            // The names are collected first because the same query object is used again for the
            // rows, and a new exec() discards the result being walked.
            QStringList tables;
            while (query.next()) {
                // An index that SQLite creates itself has a NULL sql value and gives an empty
                // line.
                text += query.value(2).toString() + QLatin1Char('\n');
                if (query.value(0).toString() == QLatin1String("table"))
                    tables << query.value(1).toString();
            }
            for (const QString &table : qAsConst(tables)) {
                text += QStringLiteral("rows of %1:\n").arg(table);
                // The explicit order keeps the rows comparable from run to run. The quotes allow
                // table names that are not plain identifiers.
                query.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
                while (query.next()) {
                    QStringList values;
                    // A NULL value becomes an empty text, so the dump does not tell it from an
                    // empty string.
                    for (int i = 0; i < query.record().count(); ++i)
                        values << query.value(i).toString();
                    text += values.join(QLatin1Char(',')) + QLatin1Char('\n');
                }
            }
            // Releases the last statement before the connection beneath it is closed.
            query.finish();
            database.close();
        }
        QSqlDatabase::removeDatabase("toolreports");
        return text;
    }

    QString fileText(const QString &name, const QByteArray &bytes) const
    {
        // The bytes passed in are not used for a database: it is opened by its path and written
        // out as text, which a diff can show.
        if (name.endsWith(QLatin1String(".db")))
            return databaseText(path(name));
        QString text = QString::fromUtf8(bytes);
        // The mark goes straight onto the last line, as in "-1.<no line break at the end>", and
        // its own line break keeps the next heading on a line of its own. An empty file gets no
        // mark.
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            text += QStringLiteral("<no line break at the end>\n");
        return text;
    }

    // The files the run added, changed or removed.
    QString filesText(const QMap<QString, QByteArray> &before) const
    {
        // "before" is the map folderFiles() returned ahead of the run. A file rewritten with the
        // same bytes is not reported, since only contents are compared.
        QString text;
        const QMap<QString, QByteArray> after = folderFiles();
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            // value() returns an empty array for an unknown path, so without this test a new empty
            // file would look unchanged.
            const bool added = !before.contains(it.key());
            if (!added && before.value(it.key()) == it.value())
                continue;
            text += QStringLiteral("== file %1 (%2)\n").arg(it.key(), added ? "new" : "changed")
                + fileText(it.key(), it.value());
        }
        // A second pass is needed because removed files are not in the new map; they follow the
        // new and changed ones in the report.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (!after.contains(it.key()))
                text += QStringLiteral("== file %1 (removed)\n").arg(it.key());
        }
        return text;
    }

    // The windows the run opened, with the texts that are not as on disk, and the windows whose
    // text it changed.
    QString windowsText(const QMap<MdiSubWindow *, QString> &before) const
    {
        QString text;
        // Walks the windows that are open now, so a window the run closed is not mentioned.
        for (MdiSubWindow *window : fixture->window->mdiArea->subWindowList()) {
            const QSharedPointer<DFile> file = window->file();
            const QString document = file->document()->toPlainText();
            // The title the window shows, with the file's path when it has one.
            const QString title
                = QStringLiteral("\"%1\" %2")
                      .arg(window->editor->windowTitle(), file->isNew ? QStringLiteral("(new file)") : file->path());
            // A window known from before the run is reported only when its text differs from the
            // text taken then.
            if (before.contains(window)) {
                if (before.value(window) != document)
                    text += QStringLiteral("== window %1 (changed)\n").arg(title) + document + QLatin1Char('\n');
                continue;
            }
            QFile disk(file->path());
            // isNew is tested first, so a new file is not looked up on disk and its text is
            // written out in full.
            const bool asOnDisk
                = !file->isNew && disk.open(QIODevice::ReadOnly) && QString::fromUtf8(disk.readAll()) == document;
            text += QStringLiteral("== window %1 (opened%2)\n").arg(title, asOnDisk ? ", as on disk" : "");
            if (!asOnDisk)
                text += document + QLatin1Char('\n');
        }
        return text;
    }

    // The scratch folder's path, the names of temporary files and the run's processes vary.
    QString masked(QString text) const
    {
        // The temporary folder may be reached through a symbolic link, and a tool may write either
        // form of the path, so both are masked.
        QStringList folders {fixture->folder.path(), QDir(fixture->folder.path()).canonicalPath()};
        // The longer path goes first because it may contain the shorter one. With /private/tmp/x
        // and /tmp/x, replacing the short one first would leave "/private<folder>".
        std::sort(folders.begin(), folders.end(),
                  [](const QString &a, const QString &b) { return a.size() > b.size(); });
        for (const QString &folder : qAsConst(folders))
            text.replace(folder, QStringLiteral("<folder>"));
        // Six characters are expected after the prefix; they are replaced by a fixed "XXXXXX" so
        // that two runs give the same text.
        static const QRegularExpression temporary(QStringLiteral("corvale-process-[A-Za-z0-9]{6}"));
        text.replace(temporary, QStringLiteral("corvale-process-XXXXXX"));
        return text;
    }

    // A detached run has ended when each command has recorded its end and its batch file is gone.
    void awaitProcesses(const QString &report)
    {
        // The line break in the pattern counts the phrase at the start of a line only. Two such
        // lines mean that two "end" lines are awaited in record.log.
        const int commands = report.count(QStringLiteral("\nProcessed: "));
        const auto ended = [this, commands]() {
            QFile log(path("record.log"));
            // The log does not exist until the first command writes to it, and until then the
            // count is 0.
            const int ends = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).count("end\n") : 0;
            // Both conditions matter: the log must be complete before it is reported, and a batch
            // file not yet removed would appear as a new file.
            return ends == commands && QDir(path("tmp")).entryList({"*.sh"}, QDir::Files).isEmpty();
        };
        // Checks again and again while events are processed, for up to 30 seconds. On a timeout
        // the test is marked as failed and only this method returns, so report() and kinds() check
        // for the failure after the run.
        QTRY_VERIFY_WITH_TIMEOUT(ended(), 30000);
    }

    // A unified diff of the lines (two lines of context), its first lines when it is long.
    static QString difference(const QStringList &want, const QStringList &got)
    {
        // Longest common subsequences of the tails; the reports are some dozens of lines.
        const int n = want.size();
        const int m = got.size();
        // common[i][j] is the length of the longest common subsequence of want from i on and got
        // from j on. The extra row and column stay 0 and stand for the empty tails, so the loops
        // need no special case at the ends.
        std::vector<std::vector<int>> common(size_t(n + 1), std::vector<int>(size_t(m + 1), 0));
        // Filled from the end, since each cell reads the cells below and to the right of it. For
        // want A, B, C and got A, C the first cell becomes 2.
        for (int i = n - 1; i >= 0; --i) {
            for (int j = m - 1; j >= 0; --j)
                common[size_t(i)][size_t(j)] = want.at(i) == got.at(j)
                    ? common[size_t(i + 1)][size_t(j + 1)] + 1
                    : qMax(common[size_t(i + 1)][size_t(j)], common[size_t(i)][size_t(j + 1)]);
        }
        struct Step
        {
            QChar kind;
            // Both positions count from 0 and are taken before the step moves on. For an added
            // line, wantLine is the next golden line not yet used.
            int wantLine;
            int gotLine;
            QString text;
        };
        QVector<Step> steps;
        // Walks the table from the front. With want A, B, C and got A, C the steps are " A", "-B",
        // " C": at B, skipping the golden line keeps a common tail of 1, skipping the actual line
        // keeps 0.
        for (int i = 0, j = 0; i < n || j < m;) {
            if (i < n && j < m && want.at(i) == got.at(j)) {
                steps.append({QLatin1Char(' '), i, j, want.at(i)});
                ++i;
                ++j;
            } else if (i < n && (j == m || common[size_t(i + 1)][size_t(j)] >= common[size_t(i)][size_t(j + 1)])) {
                // Equal tails also come here, so a replaced line shows its golden version before
                // the actual one.
                steps.append({QLatin1Char('-'), i, j, want.at(i)});
                ++i;
            } else {
                // An actual line is surely left here: either want is used up and the loop
                // condition vouches for got, or the test above has found j below m.
                steps.append({QLatin1Char('+'), i, j, got.at(j)});
                ++j;
            }
        }
        const int context = 2;
        QStringList lines;
        // Starting at -1 means that a diff beginning with the very first step gets no position
        // heading.
        int lastShown = -1;
        for (int k = 0; k < steps.size(); ++k) {
            bool near = false;
            // A step is shown when a changed one lies within two steps of it, cut off at both ends
            // of the list.
            for (int d = qMax(0, k - context); d <= qMin(steps.size() - 1, k + context) && !near; ++d)
                near = steps.at(d).kind != QLatin1Char(' ');
            if (!near)
                continue;
            // A gap since the last shown step starts a new hunk. If only step 10 changed after
            // equal lines, steps 8 to 12 are shown under "@@ -9 +9 @@".
            if (lastShown != k - 1)
                lines << QStringLiteral("@@ -%1 +%2 @@").arg(steps.at(k).wantLine + 1).arg(steps.at(k).gotLine + 1);
            lines << QString(steps.at(k).kind) + steps.at(k).text;
            lastShown = k;
        }
        const int shown = 60;
        // The limit counts the headings too. The size is read before the assignment, so 75 lines
        // become 60 and "... (15 more lines)".
        if (lines.size() > shown)
            lines = lines.mid(0, shown) << QStringLiteral("... (%1 more lines)").arg(lines.size() - shown);
        return lines.join(QLatin1Char('\n'));
    }

    // The first line where the texts part, in both versions.
    static QString firstDifference(const QStringList &want, const QStringList &got)
    {
        int line = 0;
        // Stops at the end of the shorter text, so a report that merely goes on longer differs at
        // the first extra line.
        while (line < want.size() && line < got.size() && want.at(line) == got.at(line))
            ++line;
        const auto at = [line](const QStringList &lines) {
            // The text that has run out shows a marker instead, and long lines are cut to 300
            // characters to keep the failure message readable.
            return line < lines.size() ? lines.at(line).left(300) : QStringLiteral("<end of report>");
        };
        // The two texts go in with one arg() call, so a "%3" inside a report line is not mistaken
        // for a placeholder.
        return QStringLiteral("line %1\n  golden: %2\n  actual: %3").arg(line + 1).arg(at(want), at(got));
    }

    // The golden copies lie in the source tree, so regenerating them shows up as changes there.
    // The row name is the file name, so it must be unique and valid as one.
    static QString goldenPath(const QString &row)
    {
        return QStringLiteral(CORVALE_SOURCE_DIR "/tests/app/data/toolreports/") + row + QStringLiteral(".txt");
    }

    // Runs the tool from its Tools command; the whole report of the run.
    QString runTool(const ToolCase &row)
    {
        MainWindow &window = *fixture->window;
        const ToolCommand tool = command(row.tool);
        Output *output = tool.searchResults ? window.searchResults : window.toolOutput;
        // Both docks are emptied, whichever one the tool writes to, so that the run starts without
        // earlier output.
        window.toolOutput->clear();
        window.searchResults->clear();

        // Files and window texts are recorded before the tool starts; filesText() and
        // windowsText() compare against them afterwards.
        const QMap<QString, QByteArray> files = folderFiles();
        QMap<MdiSubWindow *, QString> windows;
        for (MdiSubWindow *sub : window.mdiArea->subWindowList())
            windows.insert(sub, sub->file()->document()->toPlainText());
        QStringList messages;
        const QMetaObject::Connection status
            = connect(window.statusBar(), &QStatusBar::messageChanged, this, [&messages](const QString &message) {
                  // The status bar also signals an empty text when a message is cleared, which is
                  // no message of the run.
                  if (!message.isEmpty())
                      messages << message;
              });
        // The slot writes to the local list, so the connection must end before the list does. The
        // guard is declared after the list, so it goes first, on the early return as well.
        const auto disconnectStatus = qScopeGuard([status]() { disconnect(status); });

        // The process tool finds no terminal and writes its temporary files into the folder.
        std::optional<EnvironmentChange> searchPath;
        // Held as optionals outside the if block so that the changes last until the method
        // returns, past the wait for the processes.
        std::optional<EnvironmentChange> temporaryFolder;
        if (row.tool == Tool::Process) {
            searchPath.emplace("PATH", path("bin"));
            temporaryFolder.emplace("TMPDIR", path("tmp"));
        }

        const QString folder = fixture->folder.path();
        ModalAnswerer answerer;
        // Registered before the action is triggered, because a modal dialog holds up trigger()
        // until something answers it.
        answerer.answer(tool.dialogClass, [this, &row, folder](QWidget *widget) {
            auto *dialog = qobject_cast<QDialog *>(widget);
            // Has to come before the button is pressed, since it connects to the report that the
            // run writes.
            recordKinds(qobject_cast<ToolDialog *>(dialog));
            // The scope is chosen before the options because some options are set only if the
            // dialog shows their box.
            if (row.scope != ScopeBox::None)
                chooseScope(dialog, row.scope);
            if (row.fill)
                row.fill(dialog, folder);
            if (row.button)
                child<QAbstractButton>(dialog, row.button)->click();
            else
                clickOk(dialog);
        });
        // Queued ahead of the run, in the order in which the questions are expected.
        for (QMessageBox::StandardButton answer : row.answers)
            answerer.press(answer);
        fixture->action(tool.action)->trigger();
        // When the dialogs were not answered as planned, the reason takes the place of the report,
        // and the comparison then shows it.
        if (!answerer.finish())
            return QStringLiteral("<not answered: %1>").arg(answerer.failure());

        const QString dock = dockText(output);
        // Only a report that says its commands were submitted has processes to wait for. The files
        // are compared after the wait, so record.log is complete by then.
        if (row.tool == Tool::Process && dock.contains(QLatin1String("Submitted to run")))
            awaitProcesses(dock);
        // Masking comes last and covers the whole text, since paths can appear in each section.
        return masked(QStringLiteral("=== %1\n").arg(tool.searchResults ? "Search Results" : "Tool Output") + dock
                      + QStringLiteral("=== status messages\n") + lines(messages) + QStringLiteral("=== questions\n")
                      + questionsText(answerer.boxes()) + QStringLiteral("=== files\n") + filesText(files)
                      + QStringLiteral("=== windows\n") + windowsText(windows));
    }

    // The kinds of line and message that the run's report wrote, and those its tool states.
    ToolReport::Kinds writtenKinds;
    ToolReport::Kinds statedKinds;
    // Kept so that the next recording can cut the connections of the one before.
    QVector<QMetaObject::Connection> kindConnections;

    void recordKinds(ToolDialog *dialog)
    {
        for (const QMetaObject::Connection &connection : qAsConst(kindConnections))
            disconnect(connection);
        kindConnections.clear();
        writtenKinds = {};
        // Read as the dialog opens, before scope and options are set. Without a ToolDialog it
        // stays empty, which kinds() reports as a failure.
        statedKinds = dialog ? dialog->runProperties().outputs : ToolReport::Kinds();
        if (!dialog)
            return;
        const ToolReport *report = dialog->toolReport();
        // Makes a slot for one kind. The slot takes no arguments, which Qt allows for signals that
        // carry some, so one form serves all five signals.
        const auto wrote = [this](ToolReport::Kind kind) { return [this, kind]() { writtenKinds |= kind; }; };
        kindConnections << connect(report, &ToolReport::textWritten, this, wrote(ToolReport::TextLines))
                        << connect(report, &ToolReport::fileWritten, this, wrote(ToolReport::FileLines))
                        << connect(report, &ToolReport::filePositionWritten, this, wrote(ToolReport::FilePositionLines))
                        << connect(report, &ToolReport::cursorWritten, this, wrote(ToolReport::CursorLines))
                        << connect(report, &ToolReport::statusPosted, this, wrote(ToolReport::StatusMessages));
    }

    static QString kindNames(ToolReport::Kinds kinds)
    {
        QStringList names;
        const QPair<ToolReport::Kind, const char *> all[] = {{ToolReport::TextLines, "text"},
                                                             {ToolReport::FileLines, "file"},
                                                             {ToolReport::FilePositionLines, "file position"},
                                                             {ToolReport::CursorLines, "cursor"},
                                                             {ToolReport::StatusMessages, "status"}};
        for (const auto &kind : all) {
            // Names come in the order of the table above, whatever order the kinds were written
            // in.
            if (kinds & kind.first)
                names << QString::fromLatin1(kind.second);
        }
        return names.join(QStringLiteral(", "));
    }

    static QString lines(const QStringList &list)
    {
        QString text;
        for (const QString &line : list)
            text += line + QLatin1Char('\n');
        return text;
    }

    // The boxes the run asked, after the tool's dialog itself; the buttons sorted, since their
    // order is the platform's.
    static QString questionsText(const QVector<ModalAnswerer::Box> &boxes)
    {
        QString text;
        for (int i = 1; i < boxes.size(); ++i) {
            const ModalAnswerer::Box &box = boxes.at(i);
            QStringList buttons = box.buttons;
            buttons.sort();
            text += QStringLiteral("== %1 \"%2\" [%3; default %4]\n")
                        .arg(box.className, box.title, buttons.join(QStringLiteral(", ")), box.defaultButton);
            // Empty parts are skipped, so a box without details leaves no blank lines.
            for (const QString &part : {box.text, box.informativeText, box.detailedText}) {
                if (!part.isEmpty())
                    text += part + QLatin1Char('\n');
            }
        }
        return text;
    }

    static void folderScope(QDialog *dialog, const QString &folder, const QString &filter)
    {
        child<QComboBox>(dialog, "comboFolder")->setCurrentText(folder);
        child<QComboBox>(dialog, "comboFileFilter")->setCurrentText(filter);
        // Set outright instead of relying on the dialog's initial state, so the folders inside the
        // scratch folder stay out of the run.
        setChecked(dialog, "cbIncludeSubfolders", false);
    }

    // Puts the folder scope in front of another filling, as in inFolder("mesh.*",
    // batchRows(finds)). Without a second one the std::function is empty and must not be called,
    // hence the test.
    static Fill inFolder(const QString &filter, const Fill &then = Fill())
    {
        return [filter, then](QDialog *dialog, const QString &folder) {
            folderScope(dialog, folder, filter);
            if (then)
                then(dialog, folder);
        };
    }

    static Fill batchRows(const QList<QPair<QString, QString>> &rows, bool inFiles = false)
    {
        // Captured by value, because the filling runs long after the arguments of this call are
        // gone.
        return [rows, inFiles](QDialog *dialog, const QString &) {
            auto *table = child<TableWidget>(dialog, "tableBatch");
            auto *model = qobject_cast<QStandardItemModel *>(table->tableView()->model());
            // Each pair is a find text and its replacement. The model takes ownership of the new
            // items.
            for (const auto &row : rows)
                model->appendRow({new QStandardItem(row.first), new QStandardItem(row.second)});
            if (child<QWidget>(dialog, "cbInFiles")->isVisible())
                setChecked(dialog, "cbInFiles", inFiles);
        };
    }

    // Modify: the card conversion to the format of the combo box (-1: none) and the other options.
    static Fill modifyOptions(int convertTo, bool whitespace, bool inFiles = false)
    {
        return [convertTo, whitespace, inFiles](QDialog *dialog, const QString &) {
            setChecked(dialog, "cbConvertCards", convertTo >= 0);
            // By the names of the rows, index 0 is small field, 1 free field and 2 large field.
            if (convertTo >= 0)
                child<QComboBox>(dialog, "comboConvertTo")->setCurrentIndex(convertTo);
            // One flag drives three boxes, and they are set in both directions so that no initial
            // state of the dialog leaks into the report.
            setChecked(dialog, "cbEnsureNewlineAtEnd", whitespace);
            setChecked(dialog, "cbConvertTabs", whitespace);
            setChecked(dialog, "cbCleanWhitespace", whitespace);
            if (child<QWidget>(dialog, "cbInFiles")->isVisible())
                setChecked(dialog, "cbInFiles", inFiles);
        };
    }

    // Consolidate to a new window, or to the file given (relative to the folder).
    static Fill consolidateTo(const QString &file, bool tags)
    {
        return [file, tags](QDialog *dialog, const QString &folder) {
            setChecked(dialog, file.isEmpty() ? "rbNewWindow" : "rbSaveFile", true);
            // Placed in the scratch folder, so that filesText() finds the file written there.
            if (!file.isEmpty())
                child<QLineEdit>(dialog, "leFilePath")->setText(QDir(folder).filePath(file));
            setChecked(dialog, "cbAddTags", tags);
        };
    }

    // Process: run the recorder, or write a batch document of "nastran <file> scr=yes".
    static Fill processMode(bool run)
    {
        // The scratch folder is known only once a run has a fixture, so the recorder's path is put
        // together inside the filling.
        return [run](QDialog *dialog, const QString &folder) {
            child<QComboBox>(dialog, "comboExePath")
                ->setCurrentText(run ? QDir(folder).filePath("record.sh") : QStringLiteral("nastran"));
            child<QComboBox>(dialog, "comboArgs")
                ->setCurrentText(run ? QStringLiteral("-v") : QStringLiteral("scr=yes"));
            setChecked(dialog, run ? "rbRun" : "rbBatch", true);
        };
    }

    enum ParseTarget { Windows, Files, Database };

    static Fill parseTo(ParseTarget target)
    {
        return [target](QDialog *dialog, const QString &folder) {
            auto *parsers = child<QComboBox>(dialog, "comboParsers");
            // Chosen by its text, so that the position of the parser in the list does not matter.
            parsers->setCurrentIndex(parsers->findText("Displacements"));
            if (target == Database) {
                child<QTabWidget>(dialog, "tabWidget")->setCurrentWidget(child<QWidget>(dialog, "tabDatabase"));
                auto *drivers = child<QComboBox>(dialog, "comboDbDrivers");
                drivers->setCurrentIndex(drivers->findText("SQLite"));
                // The ".db" ending is what makes fileText() write the database out as text.
                child<QLineEdit>(dialog, "leDbName")->setText(QDir(folder).filePath("parsed.db"));
                setChecked(dialog, "cbCreateTables", false);
                setChecked(dialog, "cbCreateIndexes", true);
                setChecked(dialog, "cbUniqueIndex", true);
                // The choice between windows and files below does not belong to the database
                // target.
                return;
            }
            setChecked(dialog, target == Files ? "rbSaveFiles" : "rbNewWindows", true);
            // The folder "parsed" in this mask is created by writeFixture().
            if (target == Files)
                child<QComboBox>(dialog, "comboFileMask")->setEditText(QDir(folder).filePath("parsed/*.csv"));
        };
    }

    // The report rows: their names (the golden copies' names) and cases.
    using Rows = QVector<QPair<const char *, ToolCase>>;

    // Used by report_data() for the golden copies and by kinds() for the kinds of output. A new
    // row therefore needs a golden copy and also counts in the second check.
    static Rows reportRows()
    {
        Rows rows;
        const auto addRow = [&rows](const char *name, const ToolCase &row) { rows.append({name, row}); };
        const QStringList twoFiles {"mesh.bdf", "loads.bdf"};
        const QList<QPair<QString, QString>> finds {{"GRID", ""}, {"FORCE", ""}};
        // The second pair puts back the very text it finds, a replacement that leaves the text as
        // it was.
        const QList<QPair<QString, QString>> replaces {{"100.", "150."}, {"FORCE", "FORCE"}};
        using S = ScopeBox::Scope;
        using B = QMessageBox;

        addRow("batch-find-selection",
               {Tool::BatchSearch, S::CurrentSelection, {"mesh.bdf"}, batchRows(finds), {}, "pbFindAll", 1, 8});
        addRow("batch-find-active",
               {Tool::BatchSearch, S::ActiveFile, {"loads.bdf"}, batchRows(finds), {}, "pbFindAll"});
        addRow("batch-find-all-files", {Tool::BatchSearch, S::AllFiles, twoFiles, batchRows(finds), {}, "pbFindAll"});
        addRow("batch-find-model",
               {Tool::BatchSearch, S::ModelFiles, {"loads.bdf"}, batchRows(finds), {}, "pbFindAll"});
        addRow("batch-find-folder",
               {Tool::BatchSearch, S::FolderFiles, {}, inFolder("mesh.*", batchRows(finds)), {}, "pbFindAll"});
        addRow("batch-replace-model", {Tool::BatchSearch, S::ModelFiles, {}, batchRows(replaces), {}, "pbReplaceAll"});
        // The replace and modify rows that work on files instead of windows queue an Ok for the
        // box the run asks.
        addRow("batch-replace-model-in-files",
               {Tool::BatchSearch, S::ModelFiles, {}, batchRows(replaces, true), {B::Ok}, "pbReplaceAll"});
        addRow(
            "batch-replace-folder",
            {Tool::BatchSearch, S::FolderFiles, {}, inFolder("mesh.*", batchRows(replaces)), {B::Ok}, "pbReplaceAll"});

        addRow("syntax-selection", {Tool::Syntax, S::CurrentSelection, {"mesh.bdf"}, {}, {}, nullptr, 11, 19});
        addRow("syntax-active", {Tool::Syntax, S::ActiveFile, {"mesh.bdf"}});
        addRow("syntax-all-files", {Tool::Syntax, S::AllFiles, twoFiles});
        addRow("syntax-model", {Tool::Syntax, S::ModelFiles});
        addRow("syntax-folder", {Tool::Syntax, S::FolderFiles, {}, inFolder("mesh.*")});

        addRow("cross-reference", {Tool::CrossReference, S::None});

        addRow("debug-active", {Tool::Debug, S::ActiveFile, {"mesh.bdf"}});
        addRow("debug-all-files", {Tool::Debug, S::AllFiles, twoFiles});
        addRow("debug-model", {Tool::Debug, S::ModelFiles});
        // The pattern matches model.dat alone among the files of the scratch folder.
        addRow("debug-folder", {Tool::Debug, S::FolderFiles, {}, inFolder("mod*.dat")});

        addRow("modify-selection-to-large",
               {Tool::Modify, S::CurrentSelection, {"mesh.bdf"}, modifyOptions(2, false), {}, nullptr, 14, 17});
        addRow("modify-active-whitespace", {Tool::Modify, S::ActiveFile, {"mesh.bdf"}, modifyOptions(-1, true)});
        addRow("modify-all-files-to-free", {Tool::Modify, S::AllFiles, {"props.bdf"}, modifyOptions(1, false)});
        addRow("modify-model-to-small", {Tool::Modify, S::ModelFiles, {}, modifyOptions(0, false)});
        addRow("modify-model-in-files-to-small-whitespace",
               {Tool::Modify, S::ModelFiles, {}, modifyOptions(0, true, true), {B::Ok}});
        // The pattern matches loads.bdf, the file without a line break at its end.
        addRow("modify-folder-to-large",
               {Tool::Modify, S::FolderFiles, {}, inFolder("load*", modifyOptions(2, false)), {B::Ok}});

        addRow("consolidate-all-files-window-tags",
               {Tool::Consolidate, S::AllFiles, {"loads.bdf"}, consolidateTo("", true)});
        addRow("consolidate-model-window", {Tool::Consolidate, S::ModelFiles, {}, consolidateTo("", false)});
        addRow("consolidate-model-file-tags",
               {Tool::Consolidate, S::ModelFiles, {}, consolidateTo("consolidated.dat", true)});
        addRow("consolidate-folder-file",
               {Tool::Consolidate, S::FolderFiles, {}, inFolder("load*", consolidateTo("consolidated.bdf", false))});

        addRow("template",
               {Tool::Template, S::None, {"template.txt"}, [](QDialog *dialog, const QString &folder) {
                    child<QComboBox>(dialog, "comboCsvPath")->setCurrentText(QDir(folder).filePath("thicknesses.csv"));
                    child<QComboBox>(dialog, "comboFolderPath")->setCurrentText(QDir(folder).filePath("generated"));
                }});

        addRow("process-run-model", {Tool::Process, S::ModelFiles, {}, processMode(true)});
        addRow("process-run-all-files", {Tool::Process, S::AllFiles, {"loads.bdf"}, processMode(true)});
        addRow("process-batch-active", {Tool::Process, S::ActiveFile, {"loads.bdf"}, processMode(false)});
        addRow("process-batch-folder", {Tool::Process, S::FolderFiles, {}, inFolder("*.f06", processMode(false))});

        addRow("parse-selection-windows",
               {Tool::Parse, S::CurrentSelection, {"results.f06"}, parseTo(Windows), {}, nullptr, 23, 45});
        addRow("parse-active-windows", {Tool::Parse, S::ActiveFile, {"results.f06"}, parseTo(Windows)});
        addRow("parse-all-files-files", {Tool::Parse, S::AllFiles, {"results.f06"}, parseTo(Files)});
        // The model is made of input decks, and results.f06 is not one of its files, so this row
        // covers a run without a results file.
        addRow("parse-model-windows", {Tool::Parse, S::ModelFiles, {}, parseTo(Windows)});
        addRow("parse-folder-files", {Tool::Parse, S::FolderFiles, {}, inFolder("*.f06", parseTo(Files))});
        addRow("parse-active-database", {Tool::Parse, S::ActiveFile, {"results.f06"}, parseTo(Database), {B::Yes}});
        return rows;
    }

    // The run of one row in a fresh main window; its whole report.
    QString runRow(const ToolCase &row)
    {
        writeFixture();
        openFiles(row);
        // A failed check in openFiles() does not stop this method by itself, and the tool must not
        // run on a setup that is not as expected.
        if (QTest::currentTestFailed())
            return QString();
        return runTool(row);
    }

private slots:
    void initTestCase()
    {
        // Queued connections need the type registered at run time when a signal carries a
        // QTextCursor.
        qRegisterMetaType<QTextCursor>();
        MainWindowFixture::nameApplication();
    }

    void init()
    {
        // The settings are reset before the fixture is built, so that nothing an earlier run
        // stored can reach it.
        MainWindowFixture::resetSettings();
        fixture = std::make_unique<MainWindowFixture>();
    }

    void cleanup()
    {
        // kinds() also calls this pair of methods itself, between the runs of one tool. After it
        // the fixture is null until init() runs again.
        fixture->close();
        fixture.reset();
    }

    void report_data()
    {
        QTest::addColumn<ToolCase>("row");
        for (const auto &row : reportRows())
            QTest::newRow(row.first) << row.second;
    }

    void report()
    {
        QFETCH(ToolCase, row);
        const QString actual = runRow(row);
        // Also keeps an incomplete report from being written as a golden copy below.
        if (QTest::currentTestFailed())
            return;

        const QString golden = goldenPath(QString::fromLatin1(QTest::currentDataTag()));
        // Only the exact value 1 switches to writing, and the row then passes without a
        // comparison.
        if (qEnvironmentVariable("CORVALE_WRITE_TOOL_REPORTS") == QLatin1String("1")) {
            QDir().mkpath(QFileInfo(golden).absolutePath());
            QFile file(golden);
            QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(golden));
            file.write(actual.toUtf8());
            return;
        }
        QFile file(golden);
        QVERIFY2(file.open(QIODevice::ReadOnly),
                 qPrintable(QStringLiteral("no golden copy %1 (CORVALE_WRITE_TOOL_REPORTS=1 writes it)").arg(golden)));
        const QString expected = QString::fromUtf8(file.readAll());
        if (actual == expected)
            return;
        const QStringList want = expected.split(QLatin1Char('\n'));
        const QStringList got = actual.split(QLatin1Char('\n'));
        // The diff goes to the log without quoting, so its line breaks survive; the failure
        // message itself names just the first line that differs.
        qInfo().noquote() << "the report differs from" << golden << "(- golden, + actual):\n" << difference(want, got);
        QFAIL(qPrintable(QStringLiteral("the report differs from %1 at %2").arg(golden, firstDifference(want, got))));
    }

    // Each tool's report writes only the kinds of line and message that its run properties state,
    // which are all the main window takes from it: over the runs of all its rows above.
    void kinds_data()
    {
        QTest::addColumn<int>("tool");
        const QPair<Tool, const char *> tools[] = {{Tool::BatchSearch, "batch search"},
                                                   {Tool::Syntax, "syntax"},
                                                   {Tool::CrossReference, "cross reference"},
                                                   {Tool::Debug, "debug"},
                                                   {Tool::Modify, "modify"},
                                                   {Tool::Consolidate, "consolidate"},
                                                   {Tool::Template, "template"},
                                                   {Tool::Process, "process"},
                                                   {Tool::Parse, "parse"}};
        // The enumerator is passed as an int, which the test table takes without a metatype
        // declaration for Tool.
        for (const auto &tool : tools)
            QTest::newRow(tool.second) << int(tool.first);
    }

    void kinds()
    {
        QFETCH(int, tool);
        ToolReport::Kinds written;
        int runs = 0;
        for (const auto &row : reportRows()) {
            if (int(row.second.tool) != tool)
                continue;
            // The first run uses the fixture that QtTest set up through init(). Later runs replace
            // it, since each needs an untouched folder and window; QtTest cleans up the last one.
            if (runs++ > 0) {
                cleanup();
                init();
            }
            runRow(row.second);
            if (QTest::currentTestFailed())
                return;
            // Nothing stated means that the handler met no ToolDialog or that the tool states no
            // output, and the next check would then tell little.
            QVERIFY2(statedKinds, row.first);
            // What remains after taking out the stated kinds is undeclared. Written text and
            // status against stated text leaves status, and the check fails.
            QVERIFY2(!(writtenKinds & ~statedKinds),
                     qPrintable(QStringLiteral("%1 writes %2, states %3")
                                    .arg(row.first, kindNames(writtenKinds), kindNames(statedKinds))));
            // Collected over the runs, because a single row need not write text lines.
            written |= writtenKinds;
        }
        // Fails for a tool that has no row in reportRows(), which would otherwise go unchecked.
        QVERIFY(runs > 0);
        // The runs wrote lines at all: the check saw the tool's report.
        QVERIFY(written & ToolReport::TextLines);
    }
};

QTEST_MAIN(TestToolReports)
#include "tst_toolreports.moc"
