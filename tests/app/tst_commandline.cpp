/*
 * Starts the built program in a child process with one option and checks exit code, output and
 * side effects. The first test compares the printed text; the second runs a copy in an empty
 * folder and looks for a settings file there. Both take their rows from options_data(), so a new
 * option there is covered twice.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the built executable as a user would.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void options_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("-v") << "-v" << "Corvale version 1.2.1 (portable) ";
        QTest::newRow("--version") << "--version" << "Corvale version 1.2.1 (portable) ";
        QTest::newRow("-h") << "-h" << "";
        QTest::newRow("--help") << "--help" << "";
    }

    void options()
    {
        QFETCH(QString, option);
        QFETCH(QString, firstLine);
        QProcess process;
        process.start(CORVALE_BINARY_DIR "/corvale", {option});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QStringList lines = out.split('\n');
        QCOMPARE(lines.first(), firstLine);
        // The version output is this single line and nothing more; the checks below are for the
        // help text, whose first line is empty.
        if (option.startsWith("-v") || option == "--version") {
            QCOMPARE(out, firstLine + "\n");
            return;
        }
        QCOMPARE(lines.size(), 16); // 14 lines, the extra line feed, and the empty rest
        QVERIFY(out.endsWith("Outputs application version\n\n"));
        // The frame around the title has a fixed width, so a changed text inside needs its padding
        // adjusted to stay at 53 characters.
        for (int i = 1; i <= 7; ++i)
            QCOMPARE(lines.at(i).size(), 53);
        QCOMPARE(lines.at(3), "**    Corvale - a text editor for Nastran files    **");
        QVERIFY(lines.at(5).startsWith("**    Go to '"));
        QCOMPARE(lines.at(12), "  -h, --help                    Shows this help");
    }

    // An answered option builds no window, so nothing writes the settings file beside the program.
    void optionsWriteNoSettings_data() { options_data(); }

    void optionsWriteNoSettings()
    {
        QFETCH(QString, option);
        QTemporaryDir folder;
        // A fresh folder rules out a Corvale.ini left by an earlier run; QFile::copy also copies
        // the permissions, so the copy can be started.
        const QString program = folder.filePath("corvale");
        QVERIFY(QFile::copy(CORVALE_BINARY_DIR "/corvale", program));
        QProcess process;
        process.start(program, {option});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(!QFile::exists(folder.filePath("Corvale.ini")));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
