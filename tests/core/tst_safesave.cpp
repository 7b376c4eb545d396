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
const uid_t Nobody = 65534;
const gid_t SharedGroup = 65534;

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A child that saves once, as another user or under a file-size limit, and prints the outcome:
// --save-child MODE TARGET SOURCE USER LIMIT (USER and LIMIT 0 for none).
int runChild(char *argv[])
{
    const auto mode = SafeSave::Mode(atoi(argv[2]));
    const QString target = QFile::decodeName(argv[3]);
    const QByteArray bytes = readBytes(QFile::decodeName(argv[4]));
    const uid_t user = uid_t(atoi(argv[5]));
    const rlim_t limit = rlim_t(atoll(argv[6]));
    if (user != 0) {
        const gid_t groups[] = {SharedGroup};
        if (setgroups(1, groups) != 0 || setgid(SharedGroup) != 0 || setuid(user) != 0)
            return 3;
    }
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

    static bool isRoot() { return geteuid() == 0; }

    Outcome saveInChild(SafeSave::Mode mode, const QString &target, const QByteArray &bytes, uid_t user = 0,
                        rlim_t limit = 0)
    {
        const QString source = sources->write(QStringLiteral("new"), bytes);
        QProcess child;
        child.start(
            QCoreApplication::applicationFilePath(),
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
        return runChild(argv);
    if (argc == 6 && qstrcmp(argv[1], loopArgument) == 0)
        return runLoop(argv);
    QCoreApplication application(argc, argv);
    TestSafeSave test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_safesave.moc"
