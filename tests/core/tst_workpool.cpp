#include "core/run/workpool.h"
#include "tests/support/addressspace.h"
#include "tests/support/poolhold.h"
#include "tests/support/scratchfolder.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <sched.h>

namespace {

// What the pool gives for one of each kind of work: the result of a run, the items of a map and
// of a mapped, and whether tryStart and start ran their tasks; the threads that did it.
struct Outcome
{
    int result = 0;
    bool mapped = false;
    bool inOrder = false;
    bool tryStarted = false;
    bool started = false;
    QSet<QThread *> threads;
};

Outcome everyKindOfWork(WorkPool &pool)
{
    Outcome outcome;
    QMutex mutex;
    const auto note = [&] {
        QMutexLocker locker(&mutex);
        outcome.threads.insert(QThread::currentThread());
    };
    QFuture<int> run = pool.run([&] {
        note();
        return 42;
    });
    outcome.result = run.result();

    QVector<int> items(500);
    std::iota(items.begin(), items.end(), 0);
    pool.finish(pool.map(items, [&](int &item) {
        note();
        item *= 2;
    }));
    outcome.mapped = true;
    for (int i = 0; i < items.size(); ++i)
        outcome.mapped = outcome.mapped && items.at(i) == 2 * i;

    QFuture<int> squares = pool.mapped(items, [&](int item) {
        note();
        return item * item;
    });
    pool.finish(squares);
    const QList<int> results = squares.results();
    outcome.inOrder = results.size() == items.size() && squares.progressValue() == items.size();
    for (int i = 0; outcome.inOrder && i < items.size(); ++i)
        outcome.inOrder = results.at(i) == items.at(i) * items.at(i);

    std::atomic<bool> tried {false};
    QSemaphore done;
    outcome.tryStarted = pool.tryStart([&] {
        tried = true;
        done.release();
    });
    if (outcome.tryStarted)
        done.acquire();
    outcome.tryStarted = outcome.tryStarted && tried;
    std::atomic<bool> ran {false};
    pool.start([&] {
        ran = true;
        done.release();
    });
    done.acquire();
    outcome.started = ran;
    pool.waitForDone();
    return outcome;
}

// The child: no thread can be made under an address-space limit that leaves no room for a
// thread's stack; every kind of work runs all the same, on the calling thread.
int runChild()
{
    int argc = 1;
    char name[] = "child";
    char *argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    WorkPool pool(4);
    const qint64 used = addressSpaceInUse();
    if (used < 0 || !limitAddressSpace(used + (2 << 20)))
        return 3;
    const Outcome outcome = everyKindOfWork(pool);
    std::printf("threads %d\nresult %d\nmapped %d\nin order %d\ntried %d\nstarted %d\non caller %d\n",
                pool.threadCount(), outcome.result, int(outcome.mapped), int(outcome.inOrder), int(outcome.tryStarted),
                int(outcome.started), int(outcome.threads == QSet<QThread *> {QThread::currentThread()}));
    return 0;
}

} // namespace

class TestWorkPool : public QObject
{
    Q_OBJECT

private slots:
    void everyWorkRuns_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("no thread") << 0;
        QTest::newRow("one thread") << 1;
        QTest::newRow("four threads") << 4;
    }

    // Whatever its width, the pool runs every task; without threads on the calling thread, and
    // then tryStart says so.
    void everyWorkRuns()
    {
        QFETCH(int, width);
        WorkPool pool(width);
        const Outcome outcome = everyKindOfWork(pool);
        QCOMPARE(outcome.result, 42);
        QVERIFY(outcome.mapped);
        QVERIFY(outcome.inOrder);
        QCOMPARE(outcome.tryStarted, width > 0);
        QVERIFY(outcome.started);
        // The run is waited for without being taken back: a pool thread ran it when there is one.
        if (width == 0)
            QCOMPARE(outcome.threads, QSet<QThread *> {QThread::currentThread()});
        else
            QVERIFY(!(outcome.threads - QSet<QThread *> {QThread::currentThread()}).isEmpty());
        QVERIFY(pool.threadCount() <= width);
    }

    // A process that cannot make a thread (here: no address space left for its stack) runs the
    // work on the caller, and waits for none of it.
    void threadsThatCannotBeMade()
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"child"});
        QVERIFY(child.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
        QCOMPARE(output,
                 QStringLiteral("threads 0\nresult 42\nmapped 1\nin order 1\ntried 0\nstarted 1\non caller 1\n"));
    }

    // A wait for work that no thread has started does it on the waiting thread.
    void finishTakesBackWhatNoThreadStarted()
    {
        WorkPool pool(1);
        PoolHold hold(pool);
        QVERIFY(hold.holdsAll());
        QThread *ranOn = nullptr;
        const QFuture<void> run = pool.run([&ranOn] { ranOn = QThread::currentThread(); });
        QVector<QThread *> items(100);
        const QFuture<void> map = pool.map(items, [](QThread *&item) { item = QThread::currentThread(); });
        pool.finish(run);
        pool.finish(map);
        QCOMPARE(ranOn, QThread::currentThread());
        QCOMPARE(items, QVector<QThread *>(100, QThread::currentThread()));
    }

    // Queued work that is cancelled, or withdrawn by its owner, never runs.
    void cancelledAndWithdrawnWorkDoesNotRun()
    {
        WorkPool pool(1);
        std::atomic<int> ran {0};
        QFuture<void> cancelled;
        int owner = 0;
        {
            PoolHold hold(pool);
            QVERIFY(hold.holdsAll());
            cancelled = pool.run([&ran] { ++ran; });
            cancelled.cancel();
            for (int i = 0; i < 3; ++i)
                QVERIFY(pool.tryStart([&ran] { ++ran; }, &owner));
            QCOMPARE(pool.withdraw(&owner), 3);
        }
        QVERIFY(cancelled.isFinished());
        QCOMPARE(ran.load(), 0);
    }

    // The global pool is as wide as the processors the process may use.
    void widthFollowsTheAffinity()
    {
        cpu_set_t all;
        QCOMPARE(sched_getaffinity(0, sizeof all, &all), 0);
        QCOMPARE(WorkPool::usableCores(),
                 std::min(CPU_COUNT(&all), WorkPool::quotaCores() > 0 ? WorkPool::quotaCores() : CPU_COUNT(&all)));
        int first = 0;
        while (!CPU_ISSET(first, &all))
            ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        QCOMPARE(sched_setaffinity(0, sizeof one, &one), 0);
        const int cores = WorkPool::usableCores();
        sched_setaffinity(0, sizeof all, &all);
        QCOMPARE(cores, 1);
    }

    void quotaOfTheControlGroups_data()
    {
        QTest::addColumn<QByteArray>("groups");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("cores");
        QTest::newRow("no quota") << QByteArray("0::/user.slice/app\n")
                                  << QStringList {"user.slice/app/cpu.max=max 100000"} << 0;
        QTest::newRow("a group above it")
            << QByteArray("0::/a/b\n") << QStringList {"a/cpu.max=150000 100000", "a/b/cpu.max=max 100000"} << 2;
        QTest::newRow("the smaller of two")
            << QByteArray("0::/a/b\n") << QStringList {"a/cpu.max=800000 100000", "a/b/cpu.max=300000 100000"} << 3;
        QTest::newRow("the first version")
            << QByteArray("5:cpu,cpuacct:/batch\n3:memory:/batch\n")
            << QStringList {"cpu,cpuacct/batch/cpu.cfs_quota_us=50000", "cpu,cpuacct/batch/cpu.cfs_period_us=100000"}
            << 1;
        QTest::newRow("the first version, no quota")
            << QByteArray("5:cpu,cpuacct:/batch\n")
            << QStringList {"cpu,cpuacct/batch/cpu.cfs_quota_us=-1", "cpu,cpuacct/batch/cpu.cfs_period_us=100000"} << 0;
    }

    void quotaOfTheControlGroups()
    {
        QFETCH(QByteArray, groups);
        QFETCH(QStringList, files);
        QFETCH(int, cores);
        ScratchFolder folder;
        const QString cgroupFile = folder.write("cgroup", groups);
        for (const QString &file : files)
            folder.write("root/" + file.section('=', 0, 0), file.section('=', 1).toUtf8() + '\n');
        QCOMPARE(WorkPool::quotaCores(cgroupFile, folder.path() + "/root"), cores);
    }
};

// The test runs itself as the child process when its first argument is "child".
int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], "child") == 0)
        return runChild();
    QCoreApplication application(argc, argv);
    TestWorkPool test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_workpool.moc"
