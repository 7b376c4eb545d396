#include "core/save/copyrestore.h"
#include "core/save/filewriter.h"
#include "core/save/previouscontents.h"
#include "core/save/workingfile.h"
#include "tests/support/keptcopy.h"
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

const char childArgument[] = "--save-child";
const char loopArgument[] = "--save-loop";
const char killArgument[] = "--kill-child";
const char listArgument[] = "--list-copies";
const uid_t Nobody = 65534;
const gid_t SharedGroup = 65534;
// A further group of the saver besides its own.
const gid_t ExtraGroup = 4242;

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool becomeUser(uid_t user)
{
    const gid_t groups[] = {SharedGroup, ExtraGroup};
    return user == 0 || (setgroups(2, groups) == 0 && setgid(SharedGroup) == 0 && setuid(user) == 0);
}

// The target that the step hook makes immutable, to fail the write in place that follows.
int immutableTarget = -1;

void makeImmutable(FileWriter::Step step)
{
    int flags = 0;
    if (step == FileWriter::ChangingTarget && ::ioctl(immutableTarget, FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_IMMUTABLE_FL;
        ::ioctl(immutableTarget, FS_IOC_SETFLAGS, &flags);
    }
}

bool setImmutable(int descriptor, bool on)
{
    int flags = 0;
    if (::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) != 0)
        return false;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    return ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
}

// A file of the size given that holds only "head" at its start and "tail" at its end.
bool writeSparse(const QString &path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("head") == 4 && file.resize(size) && file.seek(size - 4)
        && file.write("tail") == 4;
}

QByteArray bytesAt(const QString &path, qint64 offset, int length)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.seek(offset) ? file.read(length) : QByteArray();
}

bool hasAttributes(const QString &folder)
{
    const QByteArray probe = QFile::encodeName(folder + "/attribute-probe");
    QFile(QFile::decodeName(probe)).open(QIODevice::WriteOnly);
    const bool supported = ::setxattr(probe.constData(), "user.probe", "1", 1, 0) == 0;
    ::unlink(probe.constData());
    return supported;
}

// A child that saves once, as another user or under a file-size limit, and prints the outcome:
// --save-child MODE TARGET SOURCE USER LIMIT (USER and LIMIT 0 for none).
int runChild(int argc, char *argv[])
{
    QCoreApplication application(argc, argv); // the settings folder, where a copy may go
    const auto mode = FileWriter::Mode(atoi(argv[2]));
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
    const FileWriter::Result result = FileWriter::write(target, bytes, mode, &error);
    std::printf("%d\n%s\n", int(result), error.toLocal8Bit().constData());
    return 0;
}

// Saves two contents by turns until killed: --save-loop MODE TARGET FIRST SECOND.
int runLoop(char *argv[])
{
    const auto mode = FileWriter::Mode(atoi(argv[2]));
    const QString target = QFile::decodeName(argv[3]);
    const QByteArray contents[] = {readBytes(QFile::decodeName(argv[4])), readBytes(QFile::decodeName(argv[5]))};
    std::printf("ready\n");
    std::fflush(stdout);
    for (int turn = 0;; turn ^= 1)
        FileWriter::write(target, contents[turn], mode, nullptr);
}

int killStep = -1;

void killAtStep(FileWriter::Step step)
{
    if (int(step) == killStep)
        ::kill(::getpid(), SIGKILL);
}

// Writes SECOND over TARGET and kills itself at STEP, or with STEP -1 writes FIRST and SECOND by
// turns until killed: --kill-child MODE TARGET FIRST SECOND USER STEP.
int runKillChild(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const auto mode = FileWriter::Mode(atoi(argv[2]));
    const QString target = QFile::decodeName(argv[3]);
    const QByteArray contents[] = {readBytes(QFile::decodeName(argv[4])), readBytes(QFile::decodeName(argv[5]))};
    if (!becomeUser(uid_t(atoi(argv[6]))))
        return 3;
    killStep = atoi(argv[7]);
    FileWriter::setStepHook(killAtStep);
    if (qEnvironmentVariableIsSet("CORVALE_TEST_NAMED_COPIES"))
        WorkingFile::setUnnamedFiles(false);
    if (qEnvironmentVariableIsSet("CORVALE_TEST_NO_ATTRIBUTES"))
        PreviousContents::setAttributes(false);
    if (killStep >= 0)
        return FileWriter::write(target, contents[1], mode, nullptr) == FileWriter::Saved ? 0 : 4;
    std::printf("ready\n");
    std::fflush(stdout);
    for (int turn = 0;; turn ^= 1)
        FileWriter::write(target, contents[turn], mode, nullptr);
}

// As USER, prints the copies that interrupted saves left for a file, each with its relation after a
// tab, or with a COPY restores it and prints the outcome: --list-copies TARGET USER [COPY].
int runListChild(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (!becomeUser(uid_t(atoi(argv[3]))))
        return 3;
    const QString target = QFile::decodeName(argv[2]);
    if (argc == 5) {
        QString error;
        std::printf("%d\n%s\n", int(CopyRestore::restore(QFile::decodeName(argv[4]), target, &error)),
                    error.toLocal8Bit().constData());
        return 0;
    }
    for (const PreviousContents::Copy &copy : PreviousContents::leftFor(target))
        std::printf("%s\t%d\n", QFile::encodeName(copy.path).constData(), int(copy.relation));
    return 0;
}

struct Outcome
{
    int result = -1;
    QString error;
};

} // namespace

class TestFileWriter : public QObject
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

    Outcome saveInChild(FileWriter::Mode mode, const QString &target, const QByteArray &bytes, uid_t user = 0,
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
            ::chown(name.constData(), 2, ExtraGroup);
            ::chmod(name.constData(), 0660);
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
        return mode == FileWriter::NeverSafe || (mode == FileWriter::PreferSafe && setup != "plain");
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
                for (int step = FileWriter::CopyKept; step <= FileWriter::TargetWritten; ++step)
                    QTest::addRow("mode %d, %s, %s", mode, setup, stepNames[step]) << mode << QString(setup) << step;
            }
        }
    }

    // The copies that the next open of the target finds, asked of the saver's own program (its
    // settings folder is where a copy goes when the file's folder takes none).
    // The saver's restore of a copy, in a child that runs as the saver.
    int restoreAsSaver(const Target &target, const QString &copy)
    {
        QProcess child;
        child.start(childProgram(target.saver), {listArgument, target.path, QString::number(target.saver), copy});
        if (!child.waitForFinished(30000) || child.exitCode() != 0)
            return -1;
        return QString::fromLocal8Bit(child.readAllStandardOutput()).section('\n', 0, 0).toInt();
    }

    // A save by this test's own user of bytes over target, killed at step; true when the kill came.
    // With namedCopies the saver makes copies as without unnamed files, and while attributesOff as
    // without user attributes.
    bool killedSave(const QString &target, const QByteArray &bytes, int step, bool namedCopies = false,
                    int mode = FileWriter::NeverSafe)
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (namedCopies)
            environment.insert("CORVALE_TEST_NAMED_COPIES", "1");
        if (attributesOff)
            environment.insert("CORVALE_TEST_NO_ATTRIBUTES", "1");
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {killArgument, QString::number(mode), target, sources->write("x", "x"),
                     sources->write("new", bytes), "0", QString::number(step)});
        return child.waitForFinished(30000) && child.exitStatus() == QProcess::CrashExit;
    }

    // The copies that the next open of the target finds, with their relations, asked of the saver's
    // own program (its settings folder is where a copy goes when the file's folder takes none).
    QVector<QPair<QString, int>> copiesAndRelations(const Target &target)
    {
        QProcess child;
        child.start(childProgram(target.saver), {listArgument, target.path, QString::number(target.saver)});
        if (!child.waitForFinished(10000))
            return {{"<no answer>", -1}};
        QVector<QPair<QString, int>> copies;
        for (const QString &line :
             QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            copies.append({line.section('\t', 0, 0), line.section('\t', 1).toInt()});
        return copies;
    }

    QStringList copiesLeft(const Target &target)
    {
        QStringList paths;
        for (const auto &copy : copiesAndRelations(target))
            paths << copy.first;
        return paths;
    }

    // A folder on a file system without user attributes: a ramfs where this process may mount one,
    // else a plain folder in which this process and its savers make and read copies as without them.
    QString noAttributeFolder()
    {
        const QString path = folder->filePath("ramfs");
        QDir().mkpath(path);
        if (::mount("ramfs", QFile::encodeName(path).constData(), "ramfs", 0, "mode=0777") == 0) {
            mountPoint = path;
        } else {
            qInfo("no ramfs could be mounted (%s): copies are made as without user attributes",
                  qPrintable(qt_error_string(errno)));
            attributesOff = true;
            PreviousContents::setAttributes(false);
        }
        return path;
    }

    bool attributesOff = false;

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
        attributesOff = false;
        PreviousContents::setAttributes(true);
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
            const int full = mode == 2 ? FileWriter::ReserveFailed : FileWriter::CommitFailed;
            QTest::addRow("disk full, mode %d", mode) << "full" << mode << full << false;
            const bool direct = mode != 0;
            QTest::addRow("read-only folder, mode %d", mode)
                << "read-only folder" << mode << int(direct ? FileWriter::Saved : FileWriter::OpenFailed) << direct;
            QTest::addRow("shared file, mode %d", mode) << "shared" << mode << int(FileWriter::Saved) << true;
            QTest::addRow("hard link, mode %d", mode) << "hard link" << mode << int(FileWriter::Saved) << true;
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

        const Outcome outcome = saveInChild(FileWriter::Mode(mode), target, newBytes, saver, limit);
        ::chmod(QFile::encodeName(where).constData(), 0777);

        QCOMPARE(outcome.result, result);
        QCOMPARE(outcome.error.isEmpty(), result == FileWriter::Saved);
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
            QVERIFY(child.waitForReadyRead(60000));
            QThread::msleep(1 + QRandomGenerator::global()->bounded(60));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(5000));
            const QByteArray left = readBytes(target);
            QVERIFY2(left == first || left == second, qPrintable(QString::number(left.size())));
            // A kill between naming the finished temporary file and its rename leaves that file,
            // which the next save removes.
            const QStringList files = QDir(folder->path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
            QVERIFY(files.contains("model.dat") && files.size() <= 2);
            for (const QString &name : files)
                QVERIFY2(name == "model.dat" || name.startsWith(".model.dat.corvale-saving-"), qPrintable(name));
        }
    }

    void killedBeforeRename_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("unnamed"); // the file system makes unnamed files (O_TMPFILE)
        for (int mode : {FileWriter::AlwaysSafe, FileWriter::PreferSafe}) {
            QTest::addRow("mode %d, unnamed files", mode) << mode << true;
            QTest::addRow("mode %d, no unnamed files (FUSE, NFS)", mode) << mode << false;
        }
    }

    // A save by rename killed before its rename leaves the target as it was and at most its own
    // temporary file, which the next save of that file removes: only that one, not another user's
    // file under such a name, one that a running save holds, or a user's file of a like name.
    void killedBeforeRename()
    {
        QFETCH(int, mode);
        QFETCH(bool, unnamed);
        const QByteArray oldBytes(3 << 20, 'a');
        const QByteArray newBytes(2 << 20, 'b');
        const QString target = folder->write("model.dat", oldBytes);
        const auto files
            = [this] { return QDir(folder->path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name); };
        QVERIFY(killedSave(target, newBytes, FileWriter::ChangingTarget, !unnamed, mode));
        QCOMPARE(readBytes(target), oldBytes);
        const QString left = folder->filePath(".model.dat.corvale-saving-1");
        const QStringList afterKill
            = unnamed ? QStringList {"model.dat"} : QStringList {".model.dat.corvale-saving-1", "model.dat"};
        QCOMPARE(files(), afterKill);
        if (!unnamed)
            QCOMPARE(readBytes(left), newBytes);

        QStringList kept {"model.dat", "model.dat.a1b2c3"};
        folder->write("model.dat.a1b2c3", "the user's own\n");
        const QString held = folder->write(".model.dat.corvale-saving-3", "a running save's\n");
        const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY);
        QVERIFY(holder >= 0 && ::flock(holder, LOCK_EX) == 0);
        kept << ".model.dat.corvale-saving-3";
        if (isRoot()) {
            const QString foreign = folder->write(".model.dat.corvale-saving-2", "another user's\n");
            QCOMPARE(::chown(QFile::encodeName(foreign).constData(), Nobody, SharedGroup), 0);
            kept << ".model.dat.corvale-saving-2";
        }
        kept.sort();
        WorkingFile::setUnnamedFiles(unnamed);
        const auto guard = qScopeGuard([] { WorkingFile::setUnnamedFiles(true); });
        QString error;
        QCOMPARE(FileWriter::write(target, newBytes, FileWriter::Mode(mode), &error), FileWriter::Saved);
        QCOMPARE(readBytes(target), newBytes);
        QCOMPARE(files(), kept);
        // Once its save has ended, the held one is a dead save's as well.
        ::close(holder);
        QCOMPARE(FileWriter::write(target, oldBytes, FileWriter::Mode(mode), &error), FileWriter::Saved);
        kept.removeOne(".model.dat.corvale-saving-3");
        QCOMPARE(files(), kept);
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
        const bool refused = mode == FileWriter::AlwaysSafe && setup == "read-only folder";
        const bool reached = !refused && (inPlace || step != FileWriter::CopyKept);
        QCOMPARE(child.exitStatus() == QProcess::CrashExit, reached);

        const QByteArray left = readBytes(target.path);
        const QVector<QPair<QString, int>> found = copiesAndRelations(target);
        QStringList copies;
        for (const auto &copy : found)
            copies << copy.first;
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(target.path).constData(), &after), 0);
        ::chmod(QFile::encodeName(folder->path()).constData(), 0777);
        if (!inPlace) {
            // Where the stop point is never reached the save runs to its end.
            QCOMPARE(left, step != FileWriter::ChangingTarget && !refused ? newBytes : oldBytes);
            QVERIFY(copies.isEmpty());
            return;
        }
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
        if (step == FileWriter::CopyKept)
            QCOMPARE(left, oldBytes);
        else if (step == FileWriter::TargetWritten)
            QCOMPARE(left, newBytes);
        else
            QVERIFY(left != oldBytes && left != newBytes);
        // The copy beside the file or beside the saver's settings file, and it restores the old bytes.
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readBytes(copies.at(0)), oldBytes);
        // It says how the file stands: as the copy, torn, or holding the whole new bytes.
        const int relations[] = {PreviousContents::Unchanged, PreviousContents::Changed, PreviousContents::SavedSince};
        QCOMPARE(found.at(0).second, relations[step]);
        const bool besideFile = QFileInfo(copies.at(0)).absolutePath() == QFileInfo(target.path).absolutePath();
        QCOMPARE(besideFile, setup != "read-only folder");
        // The saver's, of the file's group, never more open than the file and written by nobody else.
        struct stat copy;
        QCOMPARE(::stat(QFile::encodeName(copies.at(0)).constData(), &copy), 0);
        QCOMPARE(copy.st_uid, target.saver);
        QCOMPARE(copy.st_gid, before.st_gid);
        QCOMPARE(copy.st_nlink, nlink_t(1));
        QCOMPARE(copy.st_mode & 0077 & ~(before.st_mode & 0044), mode_t(0));
        QCOMPARE(restoreAsSaver(target, copies.at(0)), int(FileWriter::Saved));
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
            QStringList copies;
            for (const auto &copy : copiesAndRelations(target)) {
                copies << copy.first;
                const QByteArray kept = readBytes(copy.first);
                QVERIFY2(kept == first || kept == second, qPrintable(QString::number(kept.size())));
                // A file left whole beside a copy is never offered as one that may be incomplete.
                if (left == first || left == second)
                    QVERIFY2(copy.second != PreviousContents::Changed, qPrintable(QString::number(left.size())));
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

    void killSequences_data()
    {
        QTest::addColumn<QString>("fileSystem");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("setup");
        // Writes in turn: each a byte and a size in KiB, and the step the save is killed at, or
        // saved (a save run to its end), changed (a write in place by another program) or lost (the
        // records of the copies left go, as a member of the folder's group may remove them, or as
        // an earlier version left copies without them).
        QTest::addColumn<QList<QVector<int>>>("writes");
        QTest::addColumn<QVector<int>>("kept"); // what the copy that the next open offers holds
        QTest::addColumn<int>("relation"); // and how it stands to the file
        QTest::addColumn<int>("copies");
        const int saved = -1;
        const int changed = -2;
        const int lost = -3;
        const QList<QVector<int>> interruptedThenWhole {{'x', 2048, FileWriter::ChangingTarget},
                                                        {'b', 2560, saved},
                                                        {'c', 3584, saved},
                                                        {'d', 1536, FileWriter::ChangingTarget}};
        const QList<QVector<int>> writtenThenTorn {{'b', 2560, FileWriter::TargetWritten},
                                                   {'c', 3584, FileWriter::ChangingTarget}};
        const QList<QVector<int>> writtenChangedThenTorn {
            {'b', 2560, FileWriter::TargetWritten}, {'y', 3072, changed}, {'c', 3584, FileWriter::ChangingTarget}};
        const QList<QVector<int>> writtenChangedThenWhole {
            {'b', 2560, FileWriter::TargetWritten}, {'y', 3072, changed}, {'c', 3584, saved}};
        const QList<QVector<int>> tornRecordLostThenTorn {
            {'b', 2560, FileWriter::ChangingTarget}, {0, 0, lost}, {'c', 3584, FileWriter::ChangingTarget}};
        const QList<QVector<int>> tornRecordLostThenWhole {
            {'b', 2560, FileWriter::ChangingTarget}, {0, 0, lost}, {'c', 3584, saved}};
        const int torn = PreviousContents::Changed;
        for (const char *fileSystem : {"with user attributes", "without user attributes"}) {
            for (const auto &[mode, setup] : {std::pair<int, const char *> {FileWriter::NeverSafe, "plain"},
                                              std::pair<int, const char *> {FileWriter::PreferSafe, "hard link"}}) {
                QTest::addRow("%s, mode %d, %s: interrupted, saved whole twice, killed while it changes the file",
                              fileSystem, mode, setup)
                    << QString(fileSystem) << mode << QString(setup) << interruptedThenWhole << QVector<int> {'c', 3584}
                    << torn << 1;
                QTest::addRow("%s, mode %d, %s: killed with the new bytes written, then while it changes the file",
                              fileSystem, mode, setup)
                    << QString(fileSystem) << mode << QString(setup) << writtenThenTorn << QVector<int> {'b', 2560}
                    << torn << 1;
                // The earlier copy stays: that the other program's bytes were whole is not known.
                QTest::addRow("%s, mode %d, %s: killed with the new bytes written, changed in place by another "
                              "program, killed while it changes the file",
                              fileSystem, mode, setup)
                    << QString(fileSystem) << mode << QString(setup) << writtenChangedThenTorn
                    << QVector<int> {'y', 3072} << torn << 2;
                // Saved whole, that earlier copy says so.
                QTest::addRow("%s, mode %d, %s: killed with the new bytes written, changed in place by another "
                              "program, saved whole",
                              fileSystem, mode, setup)
                    << QString(fileSystem) << mode << QString(setup) << writtenChangedThenWhole
                    << QVector<int> {'a', 3072} << int(PreviousContents::SavedSince) << 1;
                // The copy of the torn file comes after the one of the last whole bytes.
                QTest::addRow("%s, mode %d, %s: killed while it changes the file, the record lost, killed again "
                              "while it changes the file",
                              fileSystem, mode, setup)
                    << QString(fileSystem) << mode << QString(setup) << tornRecordLostThenTorn
                    << QVector<int> {'a', 3072} << torn << 2;
                QTest::addRow("%s, mode %d, %s: killed while it changes the file, the record lost, saved whole",
                              fileSystem, mode, setup)
                    << QString(fileSystem) << mode << QString(setup) << tornRecordLostThenWhole
                    << QVector<int> {'a', 3072} << int(PreviousContents::SavedSince) << 1;
            }
        }
    }

    // Whatever interrupted saves came before, the copy that the next open offers first holds what
    // the file last held whole, or it holds the whole of a later save and says so.
    void killSequences()
    {
        QFETCH(QString, fileSystem);
        QFETCH(int, mode);
        QFETCH(QString, setup);
        QFETCH(QList<QVector<int>>, writes);
        QFETCH(QVector<int>, kept);
        QFETCH(int, relation);
        QFETCH(int, copies);
        const QString where = fileSystem == "with user attributes" ? folder->path() : noAttributeFolder();
        if (fileSystem != "with user attributes")
            QVERIFY(attributesOff || !hasAttributes(where));
        const QString target = where + "/model.dat";
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(3 << 20, 'a')) == 3 << 20);
        }
        const QString otherName = where + "/other.dat";
        if (setup == "hard link")
            QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(otherName).constData()), 0);
        const auto bytesOf = [](const QVector<int> &write) { return QByteArray(write.at(1) << 10, char(write.at(0))); };
        for (const QVector<int> &write : qAsConst(writes)) {
            const QByteArray bytes = bytesOf(write);
            if (write.at(2) == -1) {
                QString error;
                QCOMPARE(FileWriter::write(target, bytes, FileWriter::Mode(mode), &error), FileWriter::Saved);
            } else if (write.at(2) == -2) {
                QFile file(target);
                QVERIFY(file.open(QIODevice::ReadWrite) && file.write(bytes) == bytes.size()
                        && file.resize(bytes.size()));
            } else if (write.at(2) == -3) {
                for (const PreviousContents::Copy &copy : PreviousContents::leftFor(target))
                    QVERIFY(QFile::remove(copy.path + ".record"));
            } else {
                QVERIFY(killedSave(target, bytes, write.at(2), false, mode));
            }
            if (write.at(2) == FileWriter::TargetWritten) {
                QCOMPARE(readBytes(target), bytes);
                const QVector<PreviousContents::Copy> left = PreviousContents::leftFor(target);
                QCOMPARE(left.size(), 1);
                QCOMPARE(left.at(0).relation, PreviousContents::SavedSince);
            }
        }
        QVector<PreviousContents::Copy> left = PreviousContents::leftFor(target);
        QCOMPARE(left.size(), copies);
        QCOMPARE(int(left.at(0).relation), relation);
        QCOMPARE(readBytes(left.at(0).path), bytesOf(kept));
        QString error;
        QCOMPARE(CopyRestore::restore(left.at(0).path, target, &error), FileWriter::Saved);
        QCOMPARE(readBytes(target), bytesOf(kept));
        if (setup == "hard link")
            QCOMPARE(readBytes(otherName), bytesOf(kept));
        left = PreviousContents::leftFor(target);
        QCOMPARE(left.size(), copies - 1);
        for (const PreviousContents::Copy &copy : qAsConst(left))
            QVERIFY(PreviousContents::remove(copy.path, &error));
        // Neither a copy nor its record is left.
        const QStringList files
            = setup == "hard link" ? QStringList {"model.dat", "other.dat"} : QStringList {"model.dat"};
        QCOMPARE(QDir(where).entryList(QDir::Files | QDir::Hidden | QDir::System), files);
    }

    void copyOwnership_data()
    {
        QTest::addColumn<uint>("owner");
        QTest::addColumn<uint>("group");
        QTest::addColumn<uint>("mode");
        QTest::addColumn<uint>("copyGroup");
        QTest::addColumn<uint>("copyMode");
        QTest::newRow("another owner's file, a group of the saver")
            << 2u << uint(ExtraGroup) << 0660u << uint(ExtraGroup) << 0640u;
        QTest::newRow("readable by all") << 2u << uint(ExtraGroup) << 0664u << uint(ExtraGroup) << 0644u;
        // The saver cannot give the copy that group: its own group reads only what all may read.
        QTest::newRow("a group the saver is not in, written by all")
            << 2u << uint(ExtraGroup + 1) << 0666u << uint(SharedGroup) << 0644u;
        QTest::newRow("the saver's own file of a group it is not in")
            << uint(Nobody) << uint(ExtraGroup + 1) << 0640u << uint(SharedGroup) << 0600u;
        QTest::newRow("the saver's own file")
            << uint(Nobody) << uint(SharedGroup) << 0600u << uint(SharedGroup) << 0600u;
    }

    // The copy of a file that another user's save keeps belongs to the saver, has the file's group
    // where the saver may give it, and is never more open than the file.
    void copyOwnership()
    {
        QFETCH(uint, owner);
        QFETCH(uint, group);
        QFETCH(uint, mode);
        QFETCH(uint, copyGroup);
        QFETCH(uint, copyMode);
        if (!isRoot())
            QSKIP("saving as another user needs root");
        const Target target {folder->write("model.dat", QByteArray(3 << 20, 'a')), Nobody, QString()};
        const QByteArray name = QFile::encodeName(target.path);
        QCOMPARE(::chown(name.constData(), owner, group), 0);
        QCOMPARE(::chmod(name.constData(), mode), 0);
        QProcess child;
        child.start(childProgram(Nobody),
                    {killArgument, QString::number(FileWriter::NeverSafe), target.path, sources->write("first", "a"),
                     sources->write("second", QByteArray(2 << 20, 'b')), QString::number(Nobody),
                     QString::number(FileWriter::CopyKept)});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        const QStringList copies = copiesLeft(target);
        QCOMPARE(copies.size(), 1);
        struct stat copy;
        QCOMPARE(::stat(QFile::encodeName(copies.at(0)).constData(), &copy), 0);
        QCOMPARE(uint(copy.st_uid), uint(Nobody));
        QCOMPARE(uint(copy.st_gid), copyGroup);
        QCOMPARE(uint(copy.st_mode & 07777), copyMode);
    }

    void plantedCopies_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("offered");
        QTest::newRow("the user's own copy") << "own" << true;
        QTest::newRow("another user's file") << "other user" << false;
        QTest::newRow("symbolic link to the user's file") << "symbolic link" << false;
        QTest::newRow("hard link to the user's file") << "hard link" << false;
        // A file system that caches the link count (FUSE) shows a copy just published with two.
        QTest::newRow("the user's own copy, shown with a second link") << "own, second link" << true;
        QTest::newRow("the user's own copy, shown with a second link, without user attributes")
            << "own, second link, no attributes" << true;
        QTest::newRow("named pipe") << "pipe" << false;
        QTest::newRow("folder") << "folder" << false;
    }

    // Under a copy's name in a shared folder, only a copy that this user made is offered and
    // restored; anything planted there stays out of the file.
    void plantedCopies()
    {
        QFETCH(QString, kind);
        QFETCH(bool, offered);
        if (kind == "other user" && !isRoot())
            QSKIP("a file of another user needs root to make");
        const QString target = folder->write("deck.dat", "GRID    1\n");
        const QString secret = folder->write("secret.dat", "password\n");
        QCOMPARE(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
        if (kind.endsWith("no attributes"))
            PreviousContents::setAttributes(false);
        const QString copy = KeptCopy::keep(target);
        QVERIFY(!copy.isEmpty());
        const QByteArray name = QFile::encodeName(copy);
        if (kind.startsWith("own, second link"))
            QCOMPARE(::link(name.constData(), QFile::encodeName(folder->filePath("second link")).constData()), 0);
        else if (kind != "own")
            QVERIFY(QFile::remove(copy));
        if (kind == "other user") {
            folder->write(QFileInfo(copy).fileName(), "INCLUDE '/home/attacker/evil.bdf'\n");
            QCOMPARE(::chown(name.constData(), Nobody, SharedGroup), 0);
        } else if (kind == "symbolic link") {
            QCOMPARE(::symlink(QFile::encodeName(secret).constData(), name.constData()), 0);
        } else if (kind == "hard link") {
            QCOMPARE(::link(QFile::encodeName(secret).constData(), name.constData()), 0);
        } else if (kind == "pipe") {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkdir(copy));
        }
        folder->write("deck.dat", "torn\n");

        const QVector<PreviousContents::Copy> copies = PreviousContents::leftFor(target);
        QCOMPARE(copies.size(), offered ? 1 : 0);
        QString error;
        QCOMPARE(CopyRestore::restore(copy, target, &error), offered ? FileWriter::Saved : FileWriter::OpenFailed);
        QCOMPARE(readBytes(target), QByteArray(offered ? "GRID    1\n" : "torn\n"));
        QCOMPARE(QFileInfo::exists(copy) || QFileInfo(copy).isSymLink(), !offered);
        if (kind == "other user" || kind == "symbolic link" || kind == "hard link")
            QCOMPARE(error, QString("'%1' is not a copy that this user made.").arg(QDir::toNativeSeparators(copy)));
        QCOMPARE(readBytes(secret), QByteArray("password\n"));
    }

    void copyRelation_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("afterwards");
        QTest::addColumn<int>("relation");
        QTest::newRow("killed before the first change")
            << int(FileWriter::CopyKept) << QString() << int(PreviousContents::Unchanged);
        QTest::newRow("killed after the first change")
            << int(FileWriter::ChangingTarget) << QString() << int(PreviousContents::Changed);
        QTest::newRow("file made anew at the path")
            << int(FileWriter::ChangingTarget) << "made anew" << int(PreviousContents::EarlierFile);
        QTest::newRow("file replaced by a safe save")
            << int(FileWriter::ChangingTarget) << "replaced" << int(PreviousContents::EarlierFile);
        QTest::newRow("copy of another file put under its copy's name")
            << int(FileWriter::ChangingTarget) << "another file's copy" << int(PreviousContents::OtherFile);
    }

    // A copy says how it stands to the file now at its path, a different file included.
    void copyRelation()
    {
        QFETCH(int, step);
        QFETCH(QString, afterwards);
        QFETCH(int, relation);
        const Target target {folder->write("model.dat", QByteArray(3 << 20, 'a')), 0, QString()};
        QVERIFY(killedSave(target.path, QByteArray(2 << 20, 'b'), step));
        if (afterwards == "made anew") {
            QVERIFY(QFile::remove(target.path));
            folder->write("model.dat", QByteArray(3 << 20, 'a'));
        } else if (afterwards == "replaced") {
            QCOMPARE(FileWriter::write(target.path, "other", FileWriter::AlwaysSafe, nullptr), FileWriter::Saved);
        } else if (afterwards == "another file's copy") {
            // Renamed, with its record, by someone else.
            const QString other = folder->write("other.dat", QByteArray(3 << 20, 'a'));
            QVERIFY(killedSave(other, QByteArray(2 << 20, 'b'), step));
            const QString own = PreviousContents::leftFor(target.path).value(0).path;
            const QString foreign = PreviousContents::leftFor(other).value(0).path;
            QVERIFY(PreviousContents::remove(own, nullptr));
            QVERIFY(QFile::rename(foreign, own) && QFile::rename(foreign + ".record", own + ".record"));
        }
        const QVector<PreviousContents::Copy> copies = PreviousContents::leftFor(target.path);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(int(copies.at(0).relation), relation);
        QCOMPARE(copies.at(0).size, qint64(3 << 20));
        QVERIFY(qAbs(copies.at(0).made.secsTo(QDateTime::currentDateTime())) < 60);
    }

    // Interrupted saves of one file keep one copy, with the bytes last saved whole: no save is
    // refused for earlier copies, and a whole save in between makes its bytes the ones kept next.
    void oneCopyPerFile()
    {
        const QByteArray first(3 << 20, 'a');
        const QByteArray second(2 << 20, 'b');
        const QByteArray third(1 << 21, 'c');
        const Target target {folder->write("model.dat", first), 0, QString()};
        for (int round = 0; round < 12; ++round)
            QVERIFY2(killedSave(target.path, second, FileWriter::ChangingTarget), qPrintable(QString::number(round)));
        QVector<PreviousContents::Copy> copies = PreviousContents::leftFor(target.path);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readBytes(copies.at(0).path), first);

        QString error;
        QCOMPARE(FileWriter::write(target.path, second, FileWriter::NeverSafe, &error), FileWriter::Saved);
        copies = PreviousContents::leftFor(target.path);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readBytes(copies.at(0).path), first);
        QCOMPARE(copies.at(0).relation, PreviousContents::SavedSince);
        QVERIFY(killedSave(target.path, third, FileWriter::ChangingTarget));
        copies = PreviousContents::leftFor(target.path);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readBytes(copies.at(0).path), second);
    }

    void largeFilesWhole_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("restore of a copy") << true;
        QTest::newRow("copy of a file") << false;
    }

    // Past 2 GiB nothing is read whole: a copy is restored and a file copied a piece at a time.
    void largeFilesWhole()
    {
        QFETCH(bool, restore);
        const qint64 size = (qint64(1) << 31) + 4096;
        const QString big = folder->filePath("big.dat");
        QVERIFY(writeSparse(big, size));
        QString target = folder->filePath("target.dat");
        QString error;
        if (restore) {
            target = big;
            const QString copy = KeptCopy::keep(big);
            QVERIFY(!copy.isEmpty());
            QCOMPARE(QFileInfo(copy).size(), size);
            folder->write("big.dat", "torn\n");
            QCOMPARE(CopyRestore::restore(copy, big, &error), FileWriter::Saved);
            QVERIFY(!QFileInfo::exists(copy));
        } else {
            folder->write("target.dat", "old\n");
            QFile source(big);
            QVERIFY(source.open(QIODevice::ReadOnly));
            QCOMPARE(FileWriter::writeFrom(target, source.handle(), FileWriter::AlwaysSafe, &error), FileWriter::Saved);
        }
        QCOMPARE(QFileInfo(target).size(), size);
        QCOMPARE(bytesAt(target, 0, 4), QByteArray("head"));
        QCOMPARE(bytesAt(target, size - 4, 4), QByteArray("tail"));
        QCOMPARE(bytesAt(target, size / 2, 4), QByteArray(4, '\0'));
    }

    // No folder takes the copy: the full disk beside the file is the reason given, not the
    // settings folder that this user may not write.
    void copyRefusedForFullDisk()
    {
        if (!isRoot())
            QSKIP("mounting a small disk and saving as another user need root");
        const QString disk = smallDisk();
        if (mountPoint.isEmpty())
            QSKIP("no small disk could be mounted");
        QCOMPARE(::chmod(QFile::encodeName(disk).constData(), 0777), 0);
        const QString target = disk + "/model.dat";
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(40000, 'o')) == 40000);
        }
        QCOMPARE(::chown(QFile::encodeName(target).constData(), Nobody, SharedGroup), 0);
        const QString program = childProgram(Nobody);
        const QByteArray settings = QFile::encodeName(QFileInfo(program).absolutePath());
        QCOMPARE(::chmod(settings.constData(), 0555), 0);
        const Outcome outcome = saveInChild(FileWriter::NeverSafe, target, QByteArray(10, 'n'), Nobody);
        ::chmod(settings.constData(), 0755);
        QCOMPARE(outcome.result, int(FileWriter::ReserveFailed));
        QVERIFY2(outcome.error.contains(qt_error_string(ENOSPC)), qPrintable(outcome.error));
        QVERIFY2(outcome.error.startsWith("No copy of the previous contents could be kept (beside the file: "
                                          + qt_error_string(ENOSPC)),
                 qPrintable(outcome.error));
        QCOMPARE(readBytes(target), QByteArray(40000, 'o'));
    }

    void copyRefusedWithItsReason_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("result");
        QTest::newRow("the copy's record finds the disk full") << "record" << int(FileWriter::ReserveFailed);
        QTest::newRow("another user holds every name for a copy") << "names" << int(FileWriter::OpenFailed);
    }

    // No folder takes the copy with its record (the settings folder is not writable either): the
    // save changes nothing and says why beside the file, naming a name taken and by whom.
    void copyRefusedWithItsReason()
    {
        QFETCH(QString, cause);
        QFETCH(int, result);
        if (!isRoot())
            QSKIP("saving as another user needs root");
        QString where = folder->path();
        if (cause == "record") {
            where = smallDisk();
            if (mountPoint.isEmpty())
                QSKIP("no small disk could be mounted");
        }
        QCOMPARE(::chmod(QFile::encodeName(where).constData(), 0777), 0);
        const QByteArray oldBytes(16384, 'o');
        const QString target = where + "/model.dat";
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(oldBytes) == oldBytes.size());
        }
        QCOMPARE(::chown(QFile::encodeName(target).constData(), Nobody, SharedGroup), 0);
        QString expected;
        if (cause == "record") {
            // Room for the copy, none for its record.
            struct statvfs disk;
            QCOMPARE(::statvfs(QFile::encodeName(where).constData(), &disk), 0);
            const qint64 spare = qint64(disk.f_bavail) * qint64(disk.f_frsize) - oldBytes.size();
            QVERIFY(spare >= 0);
            QFile filler(where + "/filler");
            QVERIFY(filler.open(QIODevice::WriteOnly) && filler.write(QByteArray(int(spare), 'f')) == spare);
            expected = "beside the file: the record of the copy could not be written: " + qt_error_string(ENOSPC);
        } else {
            const QString first = KeptCopy::keep(target);
            QVERIFY(!first.isEmpty() && PreviousContents::remove(first, nullptr));
            for (int number = 0; number < 10; ++number) {
                const QString name = number == 0 ? first : first + "-" + QString::number(number);
                QVERIFY(!folder->write(QFileInfo(name).fileName(), "").isEmpty());
                QCOMPARE(::chown(QFile::encodeName(name).constData(), 2, SharedGroup), 0);
            }
            const struct passwd *user = getpwuid(2);
            const QString owner = user ? QString::fromLocal8Bit(user->pw_name) + " (user 2)" : QString("user 2");
            expected = QString("beside the file: every name for a copy is taken ('%1' is held by %2)")
                           .arg(QDir::toNativeSeparators(first), owner);
        }
        const QStringList filesBefore = QDir(where).entryList(QDir::Files | QDir::Hidden | QDir::System);
        const QString program = childProgram(Nobody);
        const QByteArray settings = QFile::encodeName(QFileInfo(program).absolutePath());
        QCOMPARE(::chmod(settings.constData(), 0555), 0);
        const Outcome outcome = saveInChild(FileWriter::NeverSafe, target, QByteArray(10, 'n'), Nobody);
        ::chmod(settings.constData(), 0755);
        QCOMPARE(outcome.result, result);
        QVERIFY2(outcome.error.startsWith("No copy of the previous contents could be kept (" + expected + "; "),
                 qPrintable(outcome.error));
        QCOMPARE(readBytes(target), oldBytes);
        QCOMPARE(QDir(where).entryList(QDir::Files | QDir::Hidden | QDir::System), filesBefore);
    }

    // Partial copies that killed writes left (file systems without unnamed files) are removed
    // when the file is next looked at, unless a running write holds them.
    void partialCopiesRemoved()
    {
        const QString target = folder->write("deck.dat", "GRID    1\n");
        const QString copy = KeptCopy::keep(target);
        QVERIFY(!copy.isEmpty() && QFile::remove(copy));
        const QString dead = copy + ".partial-1";
        const QString running = copy + ".partial-2";
        folder->write(QFileInfo(dead).fileName(), "GRID");
        folder->write(QFileInfo(running).fileName(), "GRID");
        const int held = ::open(QFile::encodeName(running).constData(), O_RDONLY);
        QVERIFY(held >= 0 && ::flock(held, LOCK_EX) == 0);
        QVERIFY(PreviousContents::leftFor(target).isEmpty());
        QVERIFY(!QFileInfo::exists(dead));
        QVERIFY(QFileInfo::exists(running));
        ::close(held);
        PreviousContents::leftFor(target);
        QVERIFY(!QFileInfo::exists(running));
    }

    // Where the file system has no unnamed files, copies are made under partial names: a save
    // leaves none of them, a kill leaves its published copy alone, and the partial copy of a
    // killed save is gone at the next look for copies.
    void namedPartialCopies()
    {
        WorkingFile::setUnnamedFiles(false);
        const auto guard = qScopeGuard([] { WorkingFile::setUnnamedFiles(true); });
        const QString target = folder->write("model.dat", QByteArray(3 << 20, 'a'));
        const auto entries = [this] { return QDir(folder->path()).entryList(QDir::Files | QDir::Hidden); };
        QString error;
        QCOMPARE(FileWriter::write(target, QByteArray(2 << 20, 'b'), FileWriter::NeverSafe, &error), FileWriter::Saved);
        QCOMPARE(entries(), QStringList {"model.dat"});

        const QByteArray later(1 << 21, 'c');
        QVERIFY(killedSave(target, later, FileWriter::CopyKept, true));
        QStringList files = entries();
        QCOMPARE(files.size(), 3);
        QVERIFY2(files.at(0).endsWith(".corvale-previous"), qPrintable(files.join(", ")));
        QCOMPARE(files.at(1), files.at(0) + ".record");
        // With that copy there, the next killed save's own copy is a partial one.
        QVERIFY(killedSave(target, later, FileWriter::ChangingTarget, true));
        QCOMPARE(entries().size(), 4);
        QCOMPARE(PreviousContents::leftFor(target).size(), 1);
        QCOMPARE(entries(), files);
        QCOMPARE(readBytes(QDir(folder->path()).filePath(files.at(0))), QByteArray(2 << 20, 'b'));
    }

    // A write in place that the file system refuses midway says why, not that the disk is full.
    void failedWriteGivesItsReason()
    {
        if (!isRoot())
            QSKIP("making a file immutable needs root");
        {
            // Only where the flag stops writes through descriptors already open (ext4, xfs, btrfs).
            const QString probe = folder->write("probe.dat", "x");
            const int open = ::open(QFile::encodeName(probe).constData(), O_RDWR);
            const bool flagged = setImmutable(open, true);
            const bool stopped = flagged && ::pwrite(open, "y", 1, 0) < 0;
            setImmutable(open, false);
            ::close(open);
            QFile::remove(probe);
            if (!stopped)
                QSKIP("the file system's immutable flag does not stop an open file's writes");
        }
        const QString path = folder->write("deck.dat", QByteArray(3 << 20, 'a'));
        immutableTarget = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        QVERIFY(immutableTarget >= 0);
        const QSharedPointer<DFile> file = DFileFactory::getFile(path, false);
        QVERIFY(file->stream());
        file->setText(QString(3 << 20, 'b'), false);
        FileWriter::setStepHook(makeImmutable);
        const bool saved = file->save(false, FileWriter::NeverSafe);
        FileWriter::setStepHook(nullptr);
        setImmutable(immutableTarget, false);
        ::close(immutableTarget);
        immutableTarget = -1;
        QVERIFY(!saved);
        QCOMPARE(file->errorString, QString("Cannot write to disk (%1).").arg(qt_error_string(EPERM)));
        for (const PreviousContents::Copy &copy : PreviousContents::leftFor(path))
            QFile::remove(copy.path);
    }

    // The process ignores SIGXFSZ only while it saves.
    void fileSizeSignalRestored()
    {
        struct sigaction before;
        sigaction(SIGXFSZ, nullptr, &before);
        QString error;
        QCOMPARE(FileWriter::write(folder->filePath("a.dat"), "text", FileWriter::NeverSafe, &error),
                 FileWriter::Saved);
        struct sigaction after;
        sigaction(SIGXFSZ, nullptr, &after);
        QVERIFY(after.sa_handler == before.sa_handler);
    }
};

int main(int argc, char *argv[])
{
    if (argc == 7 && qstrcmp(argv[1], childArgument) == 0)
        return runChild(argc, argv);
    if ((argc == 4 || argc == 5) && qstrcmp(argv[1], listArgument) == 0)
        return runListChild(argc, argv);
    if (argc == 8 && qstrcmp(argv[1], killArgument) == 0)
        return runKillChild(argc, argv);
    if (argc == 6 && qstrcmp(argv[1], loopArgument) == 0)
        return runLoop(argv);
    QCoreApplication application(argc, argv);
    TestFileWriter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filewriter.moc"
