/*
 * Starts real processes of the built program and checks how a later start hands its files to the
 * running primary, what happens when that primary is stopped, and how a killed one is replaced.
 * init() copies the program to a temporary folder and works out the block name, from which the
 * helpers derive the paths of the shared block and the socket. The tests watch the instances from
 * outside: through exit codes, stderr, the socket, the block and the settings file. cleanup() ends
 * the processes before it removes what they used.
 */
#include "app/filehandover.h"
#include "app/sharedblock.h"
#include "app/singleapplication.h"
#include "app/singleapplicationprivate.h"

#include <QDataStream>
#include <QDirIterator>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/types.h>

// Starts of the built program in a folder of its own: the copy forms a group of its own, and its
// "Corvale.ini" records in "recentFileList" what the instances opened.
class TestInstances : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        folder.reset(new QTemporaryDir);
        QVERIFY(folder->isValid());
        program = folder->filePath("corvale");
        QVERIFY(copyInstallation(folder->path()));
        // Has to match the name the started program works out for itself, or the helpers look at
        // the wrong block and socket. It is made after the copy because canonicalFilePath() is
        // empty for a file that does not exist.
        blockName = SingleApplicationPrivate::composeBlockName(
            SingleApplication::User, "corvale", QString(), QString(), QStringList(), QString(),
            QFileInfo(program).canonicalFilePath().toUtf8(), SingleApplication::currentUserName());
        QVERIFY(QDir(folder->path()).mkdir("work"));
        work = folder->filePath("work");
        QVERIFY(writeDeck(work + "/a.bdf") && writeDeck(work + "/b.bdf"));
    }

    void cleanup()
    {
        for (const auto &process : processes) {
            // A test that fails between SIGSTOP and SIGCONT leaves its primary stopped, so it is
            // resumed before it is killed.
            if (process->state() != QProcess::NotRunning) {
                ::kill(pid_t(process->processId()), SIGCONT);
                process->kill();
                process->waitForFinished(5000);
            }
        }
        processes.clear();
        // Killed instances leave their block and socket behind.
        QFile::remove(SingleApplicationPrivate::blockPath(blockName));
        QLocalServer::removeServer(SingleApplicationPrivate::serverPath(blockName));
        folder.reset();
    }

    void handOver()
    {
        QProcess &primary = start({});
        QVERIFY(primaryAnswers());
        // The names are relative and the primary runs in another folder, where they do not exist.
        // The files open only if the names are resolved against the second start's working folder.
        QProcess &second = start({"a.bdf", "b.bdf"}, work);
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!second.readAllStandardError().contains(FileHandOver::failureText()));
        // The newest file stands first, so b.bdf, opened last, precedes a.bdf. The list is polled
        // because the second process may exit before the primary has written it.
        QTRY_COMPARE_WITH_TIMEOUT(recentFiles().mid(0, 2), QStringList({work + "/b.bdf", work + "/a.bdf"}), 120000);
        QCOMPARE(primary.state(), QProcess::Running);
    }

    // A living primary that does not answer is not joined by a second window writing the same
    // settings file: the second start says so on stderr and in a box, which waits for the user
    // (its answer and the exit code: the single-instance test), the file unopened.
    void failedHandOver()
    {
        QProcess &primary = start({});
        QVERIFY(primaryAnswers());
        // A stopped process still holds its block and its listening socket, so a connection can
        // succeed while no answer comes.
        QCOMPARE(::kill(pid_t(primary.processId()), SIGSTOP), 0);
        QProcess &second = start({work + "/a.bdf"});
        QByteArray errors;
        // Reading drains the channel, so the pieces are gathered in "errors"; the text may arrive
        // split over several polls.
        QTRY_VERIFY_WITH_TIMEOUT(
            (errors += second.readAllStandardError()).contains("did not take the files; they were not opened."), 60000);
        ::kill(pid_t(primary.processId()), SIGCONT);
        QVERIFY(!errors.contains(FileHandOver::failureText()));
        // Running into this timeout is the expected outcome: the open box keeps the process alive.
        QVERIFY(!second.waitForFinished(1000));
        QVERIFY(!recentFiles().contains(work + "/a.bdf"));
    }

    void deadPrimaryIsReplaced()
    {
        QProcess &primary = start({});
        QVERIFY(primaryAnswers());
        start({});
        // The primary may be killed only once the other instance is counted, so that the block it
        // leaves behind still records a secondary.
        QTRY_COMPARE_WITH_TIMEOUT(secondaryCount(), 1u, 120000);
        primary.kill();
        QVERIFY(primary.waitForFinished(5000));

        QProcess &replacement = start({work + "/a.bdf"});
        QVERIFY(primaryAnswers());
        QTRY_VERIFY_WITH_TIMEOUT(recentFiles().contains(work + "/a.bdf"), 120000);
        // Shows that the replacement is a full primary: it takes files from a further start, which
        // then exits with 0.
        QProcess &last = start({work + "/b.bdf"});
        QVERIFY(last.waitForFinished(60000));
        QCOMPARE(last.exitCode(), 0);
        QVERIFY(!last.readAllStandardError().contains(FileHandOver::failureText()));
        QTRY_COMPARE_WITH_TIMEOUT(recentFiles().value(0), work + "/b.bdf", 120000);
        QCOMPARE(replacement.state(), QProcess::Running);
    }

private:
    static bool copyInstallation(const QString &destination)
    {
        const QDir source(CORVALE_BINARY_DIR);
        if (!QFile::copy(source.filePath("corvale"), destination + "/corvale"))
            return false;
        for (const QString &data : QStringList {"libraries", "profiles", "parsers"}) {
            QDirIterator files(source.filePath(data), QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString file = files.next();
                // Keeps the layout below the source folder: "libraries/x.cvl" there becomes
                // "libraries/x.cvl" in the destination.
                const QString target = destination + "/" + source.relativeFilePath(file);
                if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
                    return false;
            }
        }
        return true;
    }

    static bool writeDeck(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly)
            && file.write("BEGIN BULK\nGRID    1               0.      0.      0.\nENDDATA\n") > 0;
    }

    QProcess &start(const QStringList &arguments, const QString &workingFolder = QString())
    {
        // The vector holds pointers, so the references handed out stay valid when later starts
        // make it grow. They end with processes.clear() in cleanup().
        processes.emplace_back(new QProcess);
        QProcess &process = *processes.back();
        process.setWorkingDirectory(workingFolder.isEmpty() ? folder->path() : workingFolder);
        process.start(program, arguments);
        process.waitForStarted(5000);
        return process;
    }

    // Whether some instance serves the group's socket: an announced frame is acknowledged.
    bool primaryAnswers(int msecs = 60000) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < msecs) {
            QLocalSocket probe;
            probe.connectToServer(SingleApplicationPrivate::serverPath(blockName));
            if (probe.waitForConnected(500)) {
                QByteArray header;
                // QDataStream writes eight big-endian bytes that announce a size of 64. The frame
                // itself is not sent, since the single newline in reply is proof enough that the
                // instance runs its event loop.
                QDataStream(&header, QIODevice::WriteOnly) << quint64(64);
                probe.write(header);
                if (probe.waitForReadyRead(1000) && probe.readAll() == "\n")
                    return true;
            }
            QTest::qWait(100);
        }
        return false;
    }

    quint32 secondaryCount() const
    {
        SharedBlock memory(SingleApplicationPrivate::blockPath(blockName), sizeof(InstancesBlock));
        // On success the block stays locked until unlock(), so the count is copied out in between.
        // A block that cannot be attached counts as 0, and a caller polling for 1 simply tries
        // again.
        if (!memory.attachLocked())
            return 0;
        const quint32 count = static_cast<const InstancesBlock *>(memory.data())->secondaryCount;
        memory.unlock();
        return count;
    }

    QStringList recentFiles() const
    {
        // A new QSettings object at each call picks up what the instances have written since. A
        // missing key gives an empty list, which mid() and value(0) accept.
        return QSettings(folder->filePath("Corvale.ini"), QSettings::IniFormat).value("recentFileList").toStringList();
    }

    std::unique_ptr<QTemporaryDir> folder;
    QString program;
    QString blockName;
    QString work;
    std::vector<std::unique_ptr<QProcess>> processes;
};

QTEST_GUILESS_MAIN(TestInstances)
#include "tst_instances.moc"
