// The process tool's commands: the batch document's lines, the argument lists of a run, and runs
// of a real argument-recording child, directly, through the batch file and in a fake terminal.
#include "filetools/commandinterpreter.h"
#include "filetools/processcommandbuilder.h"
#include "processfixture.h"

#include <QtTest>

namespace {

// The second to sixth names hold characters a shell acts on; the last holds letters outside ASCII,
// which need no quotes. The order counts: terminal() takes its names from the second on, and the
// last row of batchText_data() spells out one line for each name in this order.
const QStringList hostileNames {"plain.dat",
                                "with blank.dat",
                                "it's.dat",
                                "say\"hi\".dat",
                                "$(touch HACKED).dat",
                                "x;touch HACKED2;.dat",
                                QString::fromUtf8("\xc3\xbcn\xc3\xaf.dat")};

using Request = ProcessCommandBuilder::Request;

Request request(const QString &executable, const QString &arguments, const QStringList &paths,
                ProcessCommandBuilder::Mode mode, bool separators = false, bool namesOnly = false)
{
    Request r;
    r.executable = executable;
    r.arguments = arguments;
    r.paths = paths;
    r.mode = mode;
    r.alternateSeparators = separators;
    r.fileNamesOnly = namesOnly;
    return r;
}

} // namespace

class TestCommandInterpreter : public QObject
{
    Q_OBJECT

private slots:
    void batchText_data();
    void batchText();
    void commands_data();
    void commands();
    void script();
    void oneFileRunsDirectly();
    void severalFilesRunThroughTheBatchFile();
    void terminal_data();
    void terminal();
    void noTerminalRunsWithoutAWindow();
    void noTerminalLogsTheOutput_data();
    void noTerminalLogsTheOutput();
    void terminalRunHasNoLog();
    void failuresStartNothing_data();
    void failuresStartNothing();
};

// Each path gives one line made of the executable, the path and the arguments, in that order, so a
// run without paths has an empty text.
void TestCommandInterpreter::batchText_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<bool>("separators");
    QTest::addColumn<bool>("namesOnly");
    QTest::addColumn<QString>("expected");

    const QStringList one {"/d/plain.dat"};
    // An executable with a blank is put in double quotes, while a path that needs quoting gets
    // single ones, as the last row shows.
    QTest::newRow("executable with a blank") << "/opt/my solver/nast"
                                             << "" << one << false << false << "\"/opt/my solver/nast\" /d/plain.dat\n";
    QTest::newRow("executable without a blank")
        << "/opt/nast"
        << "scr=yes mem=4gb" << QStringList {"/d/a.dat", "b.dat"} << false << false
        << "/opt/nast /d/a.dat scr=yes mem=4gb\n/opt/nast b.dat scr=yes mem=4gb\n";
    // Quotes the user typed are kept as they are, with no second pair around them.
    QTest::newRow("typed in double quotes") << "\"/opt/my solver/nast\""
                                            << "" << one << false << false << "\"/opt/my solver/nast\" /d/plain.dat\n";
    QTest::newRow("typed in single quotes") << "'/opt/my solver/nast'"
                                            << "" << one << false << false << "'/opt/my solver/nast' /d/plain.dat\n";
    // A shell still expands $v inside double quotes, so this one takes single quotes.
    QTest::newRow("executable a shell would read") << "/opt/$v/nast"
                                                   << "" << one << false << false << "'/opt/$v/nast' /d/plain.dat\n";
    // The arguments are copied unread, so the shell that runs the batch file is the one to expand
    // $HOME and take the quotes off. In commands_data() the same kind of text is split into words
    // instead.
    QTest::newRow("arguments as typed") << "nast"
                                        << "a=\"x y\" $HOME" << one << false << false
                                        << "nast /d/plain.dat a=\"x y\" $HOME\n";
    QTest::newRow("file names only") << "/opt/nast"
                                     << "" << QStringList {"/d/sub/a.dat"} << false << true << "/opt/nast a.dat\n";
    // Only the executable's slashes are turned, not those of the path. A shell reads a bare
    // backslash as an escape, hence the quotes around the result.
    QTest::newRow("alternate separators") << "/opt/nast"
                                          << "" << one << true << false << "'\\opt\\nast' /d/plain.dat\n";
    QTest::newRow("no files") << "/opt/nast"
                              << "x" << QStringList() << false << false << "";
    QStringList paths;
    for (const QString &name : hostileNames)
        paths << "/d/" + name;
    // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
    // is added and the quoting is opened again: it's.dat becomes 'it'\''s.dat'.
    QTest::newRow("names a shell would read")
        << "nast"
        << "" << paths << false << false
        << QString::fromUtf8("nast /d/plain.dat\nnast '/d/with blank.dat'\nnast '/d/it'\\''s.dat'\n"
                             "nast '/d/say\"hi\".dat'\nnast '/d/$(touch HACKED).dat'\n"
                             "nast '/d/x;touch HACKED2;.dat'\nnast /d/\xc3\xbcn\xc3\xaf.dat\n");
}

void TestCommandInterpreter::batchText()
{
    QFETCH(QString, executable);
    QFETCH(QString, arguments);
    QFETCH(QStringList, paths);
    QFETCH(bool, separators);
    QFETCH(bool, namesOnly);
    QFETCH(QString, expected);
    const ProcessCommandBuilder builder(
        request(executable, arguments, paths, ProcessCommandBuilder::Batch, separators, namesOnly));
    QCOMPARE(builder.batchText(), expected);
}

// The expected list is the command for the first of the two paths that commands() passes in,
// /d/sub/a.dat; the second path is checked there.
void TestCommandInterpreter::commands_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QStringList>("expected");

    // Double quotes hold words together and are then dropped, so -v "two words" makes two
    // arguments and not three.
    QTest::newRow("words") << "/opt/nast"
                           << "-v \"two words\"" << QStringList {"/opt/nast", "/d/sub/a.dat", "-v", "two words"};
    QTest::newRow("no arguments") << "/opt/nast"
                                  << "" << QStringList {"/opt/nast", "/d/sub/a.dat"};
    // The quotes come off here, unlike in the batch text, because this list names the program
    // itself and no shell will read it.
    QTest::newRow("quoted executable") << "\"/opt/my solver/nast\""
                                       << "" << QStringList {"/opt/my solver/nast", "/d/sub/a.dat"};
    // Blanks part the words and nothing else has a meaning: $HOME is not expanded, and > and ;
    // reach the program as plain text.
    QTest::newRow("shell syntax is not read")
        << "nast"
        << "$HOME > out;x" << QStringList {"nast", "/d/sub/a.dat", "$HOME", ">", "out;x"};
}

// Run mode: full paths and the executable as typed, whatever the batch-only options say.
void TestCommandInterpreter::commands()
{
    QFETCH(QString, executable);
    QFETCH(QString, arguments);
    QFETCH(QStringList, expected);
    // The two trailing flags turn on both batch-only options. Were they heeded, the first row
    // would give \opt\nast and a.dat in place of /opt/nast and /d/sub/a.dat.
    const ProcessCommandBuilder builder(
        request(executable, arguments, {"/d/sub/a.dat", "/d/b.dat"}, ProcessCommandBuilder::Run, true, true));
    const QList<QStringList> commands = builder.commands();
    // The size is checked first because first() and last() must not be called on an empty list.
    QCOMPARE(commands.size(), 2);
    QCOMPARE(commands.first(), expected);
    QCOMPARE(commands.last().at(1), QString("/d/b.dat"));
}

void TestCommandInterpreter::script()
{
    // Words are quoted only where a shell would misread them. The script's last line deletes the
    // script itself, $0 being its own path, and the -- keeps a path that begins with a dash from
    // being taken for an option.
    QCOMPARE(CommandInterpreter::script({{"/opt/nast", "it's.dat", "-v"}, {"/opt/nast", "a b"}}, false),
             QString("/opt/nast 'it'\\''s.dat' -v\n/opt/nast 'a b'\nrm -f -- \"$0\"\n"));
    QCOMPARE(CommandInterpreter::script({}, false), QString("rm -f -- \"$0\"\n"));
    // When the window is held open the delete comes before the read, so closing the window at the
    // prompt leaves no batch file behind.
    const QString held = CommandInterpreter::script({}, true);
    QVERIFY2(held.startsWith("rm -f -- \"$0\"\n") && held.contains("read "), qPrintable(held));
}

void TestCommandInterpreter::oneFileRunsDirectly()
{
    ProcessFixture fixture;
    // The file need not exist, as the recorder only logs the arguments it is given.
    const QString path = fixture.folder.filePath("with blank.dat");
    const CommandInterpreter::Result result
        = CommandInterpreter::run({{fixture.recorder, path, "-v", "two words"}}, false);
    QVERIFY2(result.started, qPrintable(result.error));
    // run() may return before the child has written its log, so the log is polled. The program is
    // missing from the record because "$@" holds only what follows it.
    QTRY_COMPARE(fixture.records(), (QList<QStringList> {{path, "-v", "two words"}}));
    QVERIFY(fixture.batchFiles().isEmpty());
}

void TestCommandInterpreter::severalFilesRunThroughTheBatchFile()
{
    ProcessFixture fixture;
    QList<QStringList> commands, expected;
    for (const QString &name : hostileNames) {
        commands << QStringList {fixture.recorder, fixture.folder.filePath(name)};
        expected << QStringList {fixture.folder.filePath(name)};
    }
    const CommandInterpreter::Result result = CommandInterpreter::run(commands, false);
    QVERIFY2(result.started, qPrintable(result.error));
    // PATH holds only the folder with rm at this point, so no terminal is found and its name stays
    // empty.
    QCOMPARE(result.terminal, QString());
    // Records are compared in order, so the commands have to run one after the other. A name the
    // shell had acted on would arrive changed or split and fail here too.
    QTRY_COMPARE(fixture.records(), expected);
    // The batch file removes itself only after its last command, so it may still be there for a
    // moment once the records are complete.
    QTRY_COMPARE(fixture.batchFiles(), QStringList());
    QVERIFY(!fixture.exists("HACKED"));
    QVERIFY(!fixture.exists("HACKED2"));
}

void TestCommandInterpreter::terminal_data()
{
    QTest::addColumn<bool>("keepOpen");
    QTest::addColumn<int>("files");
    QTest::newRow("auto close, one file") << false << 1;
    QTest::newRow("keep open, one file") << true << 1;
    QTest::newRow("auto close, several files") << false << 3;
    QTest::newRow("keep open, several files") << true << 3;
}

void TestCommandInterpreter::terminal()
{
    QFETCH(bool, keepOpen);
    QFETCH(int, files);
    ProcessFixture fixture;
    // This must come before run(), which finds the terminal by way of PATH.
    fixture.setTerminalOnPath(true);
    QList<QStringList> commands, expected;
    // Starting at index 1 skips plain.dat: one file gives "with blank.dat", three add it's.dat and
    // say"hi".dat.
    for (const QString &name : hostileNames.mid(1, files)) {
        commands << QStringList {fixture.recorder, fixture.folder.filePath(name), "a b"};
        expected << QStringList {fixture.folder.filePath(name), "a b"};
    }
    const CommandInterpreter::Result result = CommandInterpreter::run(commands, keepOpen);
    QVERIFY2(result.started, qPrintable(result.error));
    QCOMPARE(result.terminal, QString("x-terminal-emulator"));
    QTRY_COMPARE(fixture.records(), expected);
    // One terminal serves the whole run, however many files there are.
    QTRY_COMPARE(fixture.terminalRecords().size(), 1);
    const QStringList arguments = fixture.terminalRecords().first();
    QCOMPARE(arguments.value(0), QString("-e"));
    if (files == 1) {
        // The command ends the terminal's arguments as three separate words, the recorder, the
        // path and "a b", so no quoting is needed on this way. A -c shows up only when the window
        // is to stay open.
        QCOMPARE(arguments.mid(arguments.size() - 3), commands.first());
        QCOMPARE(arguments.contains("-c"), keepOpen);
    } else {
        // Several files go through the batch file, so the terminal gets just -e, /bin/sh and that
        // file. Keeping the window open changes the script and not these arguments, so the count
        // is 3 for both rows.
        QCOMPARE(arguments.mid(1, 1), QStringList {"/bin/sh"});
        QCOMPARE(arguments.size(), 3);
    }
    QTRY_COMPARE(fixture.batchFiles(), QStringList());
    QVERIFY(!fixture.exists("HACKED") && !fixture.exists("HACKED2"));
}

void TestCommandInterpreter::noTerminalRunsWithoutAWindow()
{
    ProcessFixture fixture;
    // Keeping the window open is asked for although there is none; both commands must run all the
    // same.
    const CommandInterpreter::Result result
        = CommandInterpreter::run({{fixture.recorder, "a.dat"}, {fixture.recorder, "b.dat"}}, true);
    QVERIFY2(result.started, qPrintable(result.error));
    QCOMPARE(result.terminal, QString());
    QTRY_COMPARE(fixture.records(), (QList<QStringList> {{"a.dat"}, {"b.dat"}}));
    QVERIFY(fixture.terminalRecords().isEmpty());
}

void TestCommandInterpreter::noTerminalLogsTheOutput_data()
{
    QTest::addColumn<int>("files");
    QTest::newRow("one file") << 1;
    QTest::newRow("several files") << 2;
}

// Without a window the run's output and errors go to a log file that stays after the run.
void TestCommandInterpreter::noTerminalLogsTheOutput()
{
    QFETCH(int, files);
    ProcessFixture fixture;
    QList<QStringList> commands;
    QStringList expected;
    for (int i = 0; i < files; ++i) {
        // With two files the children write four lines in all: out f0.dat, err f0.dat, out f1.dat
        // and err f1.dat.
        commands << QStringList {fixture.talker, QString("f%1.dat").arg(i)};
        expected << QString("out f%1.dat").arg(i) << QString("err f%1.dat").arg(i);
    }
    const CommandInterpreter::Result result = CommandInterpreter::run(commands, true);
    QVERIFY2(result.started, qPrintable(result.error));
    QCOMPARE(QFileInfo(result.logFile).absolutePath(), fixture.folder.filePath("tmp"));
    QVERIFY(result.logFile.endsWith(".log"));
    // A single file has no batch file, so this can pass at once while the child is still writing;
    // the log needs its own wait below.
    QTRY_COMPARE(fixture.batchFiles(), QStringList());
    QStringList logged;
    // The file is read anew on each try, as it may be half written. Both lists are sorted because
    // the test does not depend on the order in which output and error lines reach the log.
    QTRY_VERIFY([&] {
        QFile log(result.logFile);
        logged = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts)
                                               : QStringList();
        logged.sort();
        expected.sort();
        return logged == expected;
    }());
    QCOMPARE(fixture.logFiles(), QStringList {QFileInfo(result.logFile).fileName()});
}

void TestCommandInterpreter::terminalRunHasNoLog()
{
    ProcessFixture fixture;
    fixture.setTerminalOnPath(true);
    const CommandInterpreter::Result result = CommandInterpreter::run({{fixture.recorder, "a.dat"}}, false);
    QVERIFY2(result.started, qPrintable(result.error));
    QCOMPARE(result.logFile, QString());
    // Waiting for the record shows that the child did run, so the check for log files after it
    // does not pass merely by being early.
    QTRY_COMPARE(fixture.records(), (QList<QStringList> {{"a.dat"}}));
    QVERIFY(fixture.logFiles().isEmpty());
}

void TestCommandInterpreter::failuresStartNothing_data()
{
    QTest::addColumn<QString>("executable"); // %r the recorder, %d the folder
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("missingTmpDir");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing executable") << "%d/gone" << 1 << false << "executable not found or not executable: %d/gone";
    QTest::newRow("missing on PATH") << "gone" << 2 << false << "executable not found or not executable: gone";
    // The file exists, written by the test before the run, but it is no program.
    QTest::newRow("not executable") << "%d/record.log" << 1 << false
                                    << "executable not found or not executable: %d/record.log";
    QTest::newRow("empty executable") << "" << 1 << false << "executable not found or not executable: ";
    // With two files the batch file is the first thing to be created in TMPDIR, so its error is
    // the one reported; with one file, in the next row, it is the log file.
    QTest::newRow("TMPDIR missing") << "%r" << 2 << true
                                    << "cannot create the batch file in %d/none: No such file or directory";
    QTest::newRow("TMPDIR missing, one file")
        << "%r" << 1 << true << "cannot create the log file in %d/none: No such file or directory";
}

void TestCommandInterpreter::failuresStartNothing()
{
    QFETCH(QString, executable);
    QFETCH(int, files);
    QFETCH(bool, missingTmpDir);
    QFETCH(QString, error);
    ProcessFixture fixture;
    // An empty log counts as no records, so the file can serve as the target that is not
    // executable without upsetting the check at the end.
    fixture.folder.write("record.log", "");
    const QString dir = fixture.folder.path();
    // This has to follow the fixture's constructor, which sets TMPDIR itself; the fixture's
    // destructor puts the old value back.
    if (missingTmpDir)
        qputenv("TMPDIR", (dir + "/none").toLocal8Bit());
    // QFETCH made a local copy, so the placeholders are filled in place without touching the row.
    executable.replace("%r", fixture.recorder).replace("%d", dir);
    QList<QStringList> commands;
    for (int i = 0; i < files; ++i)
        commands << QStringList {executable, QString("f%1.dat").arg(i)};
    const CommandInterpreter::Result result = CommandInterpreter::run(commands, false);
    QVERIFY(!result.started);
    QCOMPARE(result.error, error.replace("%d", dir));
    // There is no event to wait for when nothing should happen, so a fixed pause gives a child
    // started by mistake time to leave its record.
    QTest::qWait(300);
    QVERIFY(fixture.records().isEmpty());
    QVERIFY(fixture.batchFiles().isEmpty());
    QVERIFY(fixture.logFiles().isEmpty());
    // The missing folder must be reported and not created on the way.
    QVERIFY(!QFileInfo::exists(dir + "/none"));
}

// This main makes a QCoreApplication only, so tests added here cannot use widgets.
QTEST_GUILESS_MAIN(TestCommandInterpreter)
#include "tst_commandinterpreter.moc"
