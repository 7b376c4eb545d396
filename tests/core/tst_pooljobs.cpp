#include "core/run/pooljobs.h"
#include "core/run/workpool.h"

#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <vector>

class TestPoolJobs : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { WorkPool::global().setWidth(WorkPool::usableCores()); }

    // Every job runs once, on the pool and the calling thread, also when the caller is a pool thread
    // of a pool of one thread (which then does every job itself).
    void everyJobOnce_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("fromPool");
        QTest::newRow("pool") << WorkPool::usableCores() << false;
        QTest::newRow("one thread") << 1 << false;
        QTest::newRow("from the only pool thread") << 1 << true;
    }

    void everyJobOnce()
    {
        QFETCH(int, threads);
        QFETCH(bool, fromPool);
        WorkPool::global().setWidth(threads);
        std::vector<std::atomic<int>> runs(200);
        const auto run = [&runs] { PoolJobs::run(int(runs.size()), [&runs](int job) { ++runs[size_t(job)]; }); };
        if (fromPool)
            WorkPool::global().run(run).waitForFinished();
        else
            run();
        for (const std::atomic<int> &count : runs)
            QCOMPARE(count.load(), 1);
    }

    // A job's exception reaches the caller once every other job has finished.
    void failureAfterTheOthers()
    {
        std::atomic<int> finished {0};
        bool thrown = false;
        try {
            PoolJobs::run(64, [&finished](int job) {
                if (job == 5)
                    throw std::runtime_error("job 5");
                QThread::usleep(200);
                ++finished;
            });
        } catch (const std::runtime_error &error) {
            thrown = QByteArray(error.what()) == "job 5";
            QCOMPARE(finished.load(), 63);
        }
        QVERIFY(thrown);
    }
};

QTEST_GUILESS_MAIN(TestPoolJobs)
#include "tst_pooljobs.moc"
