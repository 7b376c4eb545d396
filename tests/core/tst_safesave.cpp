#include "core/previouscontents.h"
#include "core/safesave.h"
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char childArgument[] = "--save-child";
const char loopArgument[] = "--save-loop";
const char killArgument[] = "--kill-child";
const char listArgument[] = "--list-copies";
const uid_t Nobody = 65534;
const gid_t SharedGroup = 65534;

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool becomeUser(uid_t user)
{
    const gid_t groups[] = {SharedGroup};
    return user == 0 || (setgroups(1, groups) == 0 && setgid(SharedGroup) == 0 && setuid(user) == 0);
}

// A child that saves once, as another user or under a file-size limit, and prints the outcome:
// --save-child MODE TARGET SOURCE USER LIMIT (USER and LIMIT 0 for none).
int runChild(int argc, char *argv[])
{
    QCoreApplication application(argc, argv); // the settings folder, where a copy may go
    const auto mode = SafeSave::Mode(atoi(argv[2]));
    const QString target = QFile::decodeName(argv[3]);
    const QByteArray bytes = readBytes(QFile::decodeName(argv[4]));
    const uid_t user = uid_t(atoi(argv[5]));
    const rlim_t limit = rlim_t(atoll(argv[6]));
    if (!becomeUser(user))
        return 3;
    if (limit) {
        rlimit size;
        getrlimit(RLIMIT_FSIZE, &size);
        size.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &size);
    }
    QString error;
    const SafeSave::Result result = SafeSave::write(target, bytes, mode, &error);
    std::printf("%d\n%s\n", int(result), error.toLocal8Bit().constData());
    return 0;
}

// Saves two contents by turns until killed: --save-loop MODE TARGET FIRST SECOND.
int runLoop(char *argv[])
{
    const auto mode = SafeSave::Mode(atoi(argv[2]));
    const QString target = QFile::decodeName(argv[3]);
    const QByteArray contents[] = {readBytes(QFile::decodeName(argv[4])), readBytes(QFile::decodeName(argv[5]))};
    std::printf("ready\n");
    std::fflush(stdout);
    for (int turn = 0;; turn ^= 1)
        SafeSave::write(target, contents[turn], mode, nullptr);
}

int killStep = -1;

void killAtStep(SafeSave::Step step)
{
    if (int(step) == killStep)
        ::kill(::getpid(), SIGKILL);
}

// Writes SECOND over TARGET and kills itself at STEP, or with STEP -1 writes FIRST and SECOND by
// turns until killed: --kill-child MODE TARGET FIRST SECOND USER STEP.
int runKillChild(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const auto mode = SafeSave::Mode(atoi(argv[2]));
    const QString target = QFile::decodeName(argv[3]);
    const QByteArray contents[] = {readBytes(QFile::decodeName(argv[4])), readBytes(QFile::decodeName(argv[5]))};
    if (!becomeUser(uid_t(atoi(argv[6]))))
        return 3;
    killStep = atoi(argv[7]);
    SafeSave::setStepHook(killAtStep);
    if (killStep >= 0)
        return SafeSave::write(target, contents[1], mode, nullptr) == SafeSave::Saved ? 0 : 4;
    std::printf("ready\n");
    std::fflush(stdout);
    for (int turn = 0;; turn ^= 1)
        SafeSave::write(target, contents[turn], mode, nullptr);
}

// Prints the copies that interrupted saves left for a file: --list-copies TARGET.
int runListChild(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    for (const QString &copy : PreviousContents::leftFor(QFile::decodeName(argv[2])))
        std::printf("%s\n", QFile::encodeName(copy).constData());
    return 0;
}

struct Outcome
{
    int result = -1;
    QString error;
};

} // namespace

class TestSafeSave : public QObject
{
    Q_OBJECT

    QScopedPointer<ScratchFolder> folder;
    QScopedPointer<ScratchFolder> sources;
    QString mountPoint;

    QScopedPointer<ScratchFolder> helperHome;

    static bool isRoot() { return geteuid() == 0; }

    // The program of a child that saves as user: this test itself, or for another user a copy of it
    // in a folder of that user's, so that the settings folder beside it takes that user's files.
    QString childProgram(uid_t user)
    {
        if (user == 0)
            return QCoreApplication::applicationFilePath();
        if (!helperHome) {
            helperHome.reset(new ScratchFolder);
            const QString copy = helperHome->filePath("saver");
            if (!QFile::copy(QCoreApplication::applicationFilePath(), copy))
                return QString();
            ::chown(QFile::encodeName(helperHome->path()).constData(), user, SharedGroup);
            ::chmod(QFile::encodeName(copy).constData(), 0755);
        }
        return helperHome->filePath("saver");
    }

    Outcome saveInChild(SafeSave::Mode mode, const QString &target, const QByteArray &bytes, uid_t user = 0,
                        rlim_t limit = 0)
    {
        const QString source = sources->write(QStringLiteral("new"), bytes);
        QProcess child;
        child.start(
            childProgram(user),
            {childArgument, QString::number(mode), target, source, QString::number(user), QString::number(limit)});
        Outcome outcome;
        if (!child.waitForFinished(10000) || child.exitCode() != 0)
            return outcome;
        const QStringList lines = QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n');
        outcome.result = lines.value(0).toInt();
        outcome.error = lines.value(1);
        return outcome;
    }

    // A folder the saver can write: a 64 KiB tmpfs when one can be mounted, else a plain folder.
    QString smallDisk()
    {
        const QString path = folder->filePath("disk");
        QDir().mkpath(path);
        if (isRoot() && ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, "size=64k") == 0)
            mountPoint = path;
        return path;
    }

    // A target as the kill table needs it; the saver is the user the child runs as.
    struct Target
    {
        QString path;
        uid_t saver = 0;
        QString skip; // why this machine cannot make the case
    };

    Target makeTarget(const QString &setup, const QByteArray &bytes)
    {
        Target made;
        made.path = folder->write("model.dat", bytes);
        const QByteArray name = QFile::encodeName(made.path);
        if (setup == "hard link") {
            ::link(name.constData(), QFile::encodeName(folder->filePath("other name.dat")).constData());
        } else if (setup == "other owner") {
            if (!isRoot()) {
                made.skip = "saving as another user needs root";
                return made;
            }
            made.saver = Nobody;
            ::chown(name.constData(), 2, SharedGroup);
            ::chmod(name.constData(), 0664);
        } else if (setup == "read-only folder") {
            if (isRoot()) {
                made.saver = Nobody;
                ::chown(name.constData(), Nobody, SharedGroup);
                ::chmod(QFile::encodeName(folder->path()).constData(), 0755);
            } else {
                ::chmod(QFile::encodeName(folder->path()).constData(), 0555);
            }
        }
        return made;
    }

    // Whether the mode writes this target in place (else by rename, or not at all).
    static bool writesInPlace(int mode, const QString &setup)
    {
        return mode == SafeSave::NeverSafe || (mode == SafeSave::PreferSafe && setup != "plain");
    }

    static void addKillRows(bool steps)
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("step");
        const char *const stepNames[] = {"copy kept", "first change", "target written"};
        for (int mode = 0; mode < 3; ++mode) {
            for (const char *setup : {"plain", "hard link", "other owner", "read-only folder"}) {
                if (!steps) {
                    QTest::addRow("mode %d, %s", mode, setup) << mode << QString(setup) << -1;
                    continue;
                }
                for (int step = SafeSave::CopyKept; step <= SafeSave::TargetWritten; ++step)
                    QTest::addRow("mode %d, %s, %s", mode, setup, stepNames[step]) << mode << QString(setup) << step;
            }
        }
    }

    // The copies that the next open of the target finds, asked of the saver's own program (its
    // settings folder is where a copy goes when the file's folder takes none).
    QStringList copiesLeft(const Target &target)
    {
        QProcess child;
        child.start(childProgram(target.saver), {listArgument, target.path});
        if (!child.waitForFinished(10000))
            return {"<no answer>"};
        return QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    void init()
    {
        folder.reset(new ScratchFolder);
        sources.reset(new ScratchFolder);
        QVERIFY(folder->isValid() && sources->isValid());
        ::chmod(QFile::encodeName(folder->path()).constData(), 0777);
    }

    void cleanup()
    {
        if (!mountPoint.isEmpty())
            ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
        mountPoint.clear();
        if (folder)
            ::chmod(QFile::encodeName(folder->path()).constData(), 0777);
        folder.reset();
        sources.reset();
    }

    void faults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("saved"); // the file holds the new bytes, else the old ones

        for (int mode = 0; mode < 3; ++mode) {
            const int full = mode == 2 ? SafeSave::ReserveFailed : SafeSave::CommitFailed;
            QTest::addRow("disk full, mode %d", mode) << "full" << mode << full << false;
            const bool direct = mode != 0;
            QTest::addRow("read-only folder, mode %d", mode)
                << "read-only folder" << mode << int(direct ? SafeSave::Saved : SafeSave::OpenFailed) << direct;
            QTest::addRow("shared file, mode %d", mode) << "shared" << mode << int(SafeSave::Saved) << true;
            QTest::addRow("hard link, mode %d", mode) << "hard link" << mode << int(SafeSave::Saved) << true;
        }
    }

    // The saving process meets a full disk, a folder it cannot write, a file of another owner that
    // its group may write, or a file of several names.
    void faults()
    {
        QFETCH(QString, fault);
        QFETCH(int, mode);
        QFETCH(int, result);
        QFETCH(bool, saved);
        const QByteArray oldBytes(1000, 'o');
        QByteArray newBytes(2000, 'n');

        QString where = folder->path();
        uid_t saver = 0;
        rlim_t limit = 0;
        if (fault == "full") {
            where = smallDisk();
            newBytes = QByteArray(200000, 'n');
            if (mountPoint.isEmpty())
                limit = 50000;
        }
        const QString target = where + "/model.dat";
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(oldBytes) == oldBytes.size());
        }
        const QByteArray targetName = QFile::encodeName(target);
        const QString link = folder->filePath("other name.dat");
        struct stat before;
        QCOMPARE(::stat(targetName.constData(), &before), 0);

        if (fault == "read-only folder") {
            if (isRoot()) {
                saver = Nobody;
                QCOMPARE(::chown(targetName.constData(), Nobody, SharedGroup), 0);
                QCOMPARE(::chmod(QFile::encodeName(where).constData(), 0755), 0);
            } else {
                QCOMPARE(::chmod(QFile::encodeName(where).constData(), 0555), 0);
            }
        } else if (fault == "shared") {
            if (!isRoot())
                QSKIP("saving as another user needs root");
            saver = Nobody;
            QCOMPARE(::chown(targetName.constData(), 2, SharedGroup), 0);
            QCOMPARE(::chmod(targetName.constData(), 0664), 0);
            QCOMPARE(::stat(targetName.constData(), &before), 0);
        } else if (fault == "hard link") {
            QCOMPARE(::link(targetName.constData(), QFile::encodeName(link).constData()), 0);
        }
        const QStringList filesBefore = QDir(where).entryList(QDir::Files | QDir::Hidden | QDir::System);

        const Outcome outcome = saveInChild(SafeSave::Mode(mode), target, newBytes, saver, limit);
        ::chmod(QFile::encodeName(where).constData(), 0777);

        QCOMPARE(outcome.result, result);
        QCOMPARE(outcome.error.isEmpty(), result == SafeSave::Saved);
        QCOMPARE(readBytes(target), saved ? newBytes : oldBytes);
        QCOMPARE(QDir(where).entryList(QDir::Files | QDir::Hidden | QDir::System), filesBefore);

        struct stat after;
        QCOMPARE(::stat(targetName.constData(), &after), 0);
        const bool inPlace = mode == 2 || (mode == 1 && fault != "full");
        if (fault == "shared") {
            // In place the owner keeps the file; a strict safe save makes it the saver's.
            QCOMPARE(after.st_uid, inPlace ? before.st_uid : Nobody);
            QCOMPARE(after.st_gid, before.st_gid);
            QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
        }
        if (fault == "hard link") {
            // In place every name sees the new text; a strict safe save splits the names.
            QCOMPARE(after.st_ino == before.st_ino, inPlace);
            QCOMPARE(readBytes(link), inPlace ? newBytes : oldBytes);
        }
    }

    void killedSave_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("always safe") << 0;
        QTest::newRow("prefer safe") << 1;
    }

    // Killed at any moment, a safe save leaves the old file or the new one, whole.
    void killedSave()
    {
        QFETCH(int, mode);
        const QByteArray first(300000, 'a');
        const QByteArray second(200000, 'b');
        const QString target = folder->write("model.dat", first);
        const QString firstSource = sources->write("first", first);
        const QString secondSource = sources->write("second", second);
        for (int round = 0; round < 10; ++round) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {loopArgument, QString::number(mode), target, firstSource, secondSource});
            QVERIFY(child.waitForReadyRead(5000));
            QThread::msleep(1 + QRandomGenerator::global()->bounded(60));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(5000));
            const QByteArray left = readBytes(target);
            QVERIFY2(left == first || left == second, qPrintable(QString::number(left.size())));
            // A kill between naming the finished temporary file and its rename leaves that file.
            const QStringList files = QDir(folder->path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
            QVERIFY(files.contains("model.dat") && files.size() <= 1 + round + 1);
            for (const QString &name : files)
                QVERIFY2(name == "model.dat" || (name.startsWith("model.dat.") && name.size() == 16), qPrintable(name));
        }
    }

    void killedAtStep_data() { addKillRows(true); }

    // A save killed at a given point leaves the old bytes or the new ones in the target, or the old
    // bytes in a copy that the next open finds and can restore.
    void killedAtStep()
    {
        QFETCH(int, mode);
        QFETCH(QString, setup);
        QFETCH(int, step);
        const QByteArray oldBytes(3 << 20, 'a');
        const QByteArray newBytes(2 << 20, 'b');
        const Target target = makeTarget(setup, oldBytes);
        if (!target.skip.isEmpty())
            QSKIP(qPrintable(target.skip));
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(target.path).constData(), &before), 0);

        QProcess child;
        child.start(childProgram(target.saver),
                    {killArgument, QString::number(mode), target.path, sources->write("first", oldBytes),
                     sources->write("second", newBytes), QString::number(target.saver), QString::number(step)});
        QVERIFY(child.waitForFinished(30000));
        const bool inPlace = writesInPlace(mode, setup);
        const bool refused = mode == SafeSave::AlwaysSafe && setup == "read-only folder";
        const bool reached = !refused && (inPlace || step != SafeSave::CopyKept);
        QCOMPARE(child.exitStatus() == QProcess::CrashExit, reached);

        const QByteArray left = readBytes(target.path);
        const QStringList copies = copiesLeft(target);
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(target.path).constData(), &after), 0);
        ::chmod(QFile::encodeName(folder->path()).constData(), 0777);
        if (!inPlace) {
            // Where the stop point is never reached the save runs to its end.
            QCOMPARE(left, step != SafeSave::ChangingTarget && !refused ? newBytes : oldBytes);
            QVERIFY(copies.isEmpty());
            return;
        }
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
        if (step == SafeSave::CopyKept)
            QCOMPARE(left, oldBytes);
        else if (step == SafeSave::TargetWritten)
            QCOMPARE(left, newBytes);
        else
            QVERIFY(left != oldBytes && left != newBytes);
        // The copy beside the file or beside the saver's settings file, and it restores the old bytes.
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readBytes(copies.at(0)), oldBytes);
        const bool besideFile = QFileInfo(copies.at(0)).absolutePath() == QFileInfo(target.path).absolutePath();
        QCOMPARE(besideFile, setup != "read-only folder");
        QString error;
        QCOMPARE(SafeSave::restoreCopy(copies.at(0), target.path, &error), SafeSave::Saved);
        QCOMPARE(readBytes(target.path), oldBytes);
        QVERIFY(copiesLeft(target).isEmpty());
    }

    void killedAnywhere_data() { addKillRows(false); }

    // Killed at random moments while it saves two contents by turns, the saver leaves one of them
    // whole in the target, or one of them whole in a copy.
    void killedAnywhere()
    {
        QFETCH(int, mode);
        QFETCH(QString, setup);
        const QByteArray first(3 << 20, 'a');
        const QByteArray second(2 << 20, 'b');
        const Target target = makeTarget(setup, first);
        if (!target.skip.isEmpty())
            QSKIP(qPrintable(target.skip));
        const QString firstSource = sources->write("first", first);
        const QString secondSource = sources->write("second", second);
        int torn = 0;
        for (int round = 0; round < 6; ++round) {
            QProcess child;
            child.start(childProgram(target.saver),
                        {killArgument, QString::number(mode), target.path, firstSource, secondSource,
                         QString::number(target.saver), "-1"});
            QVERIFY(child.waitForReadyRead(30000));
            QThread::msleep(1 + QRandomGenerator::global()->bounded(80)); // a random point, not a wait
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(5000));
            const QByteArray left = readBytes(target.path);
            const QStringList copies = copiesLeft(target);
            for (const QString &copy : copies) {
                const QByteArray kept = readBytes(copy);
                QVERIFY2(kept == first || kept == second, qPrintable(QString::number(kept.size())));
            }
            if (left != first && left != second) {
                ++torn;
                QVERIFY2(!copies.isEmpty(), qPrintable(QString::number(left.size())));
                // Put back in place, so that the next round starts from a whole file of the same kind.
                QFile file(target.path);
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(readBytes(copies.last()));
            }
            for (const QString &copy : copies)
                QFile::remove(copy);
        }
        QVERIFY(torn == 0 || writesInPlace(mode, setup));
    }

    // The process ignores SIGXFSZ only while it saves.
    void fileSizeSignalRestored()
    {
        struct sigaction before;
        sigaction(SIGXFSZ, nullptr, &before);
        QString error;
        QCOMPARE(SafeSave::write(folder->filePath("a.dat"), "text", SafeSave::NeverSafe, &error), SafeSave::Saved);
        struct sigaction after;
        sigaction(SIGXFSZ, nullptr, &after);
        QVERIFY(after.sa_handler == before.sa_handler);
    }
};

int main(int argc, char *argv[])
{
    if (argc == 7 && qstrcmp(argv[1], childArgument) == 0)
        return runChild(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], listArgument) == 0)
        return runListChild(argc, argv);
    if (argc == 8 && qstrcmp(argv[1], killArgument) == 0)
        return runKillChild(argc, argv);
    if (argc == 6 && qstrcmp(argv[1], loopArgument) == 0)
        return runLoop(argv);
    QCoreApplication application(argc, argv);
    TestSafeSave test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_safesave.moc"
