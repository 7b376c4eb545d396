#include "core/run/eventwait.h"
#include "core/run/offthread.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>

class TestEventWait : public QObject
{
    Q_OBJECT

private slots:
    // The wait runs the event loop: an event posted before it is handled during it, and it ends
    // when another thread makes its question hold and wakes it.
    void untilRunsEventsAndEndsOnWake()
    {
        std::atomic<bool> done {false};
        QSemaphore handled;
        QTimer::singleShot(0, this, [&handled] { handled.release(); });
        const QFuture<void> other = QtConcurrent::run([&done, &handled] {
            // Set only after the event has run on the waiting thread.
            if (handled.tryAcquire(1, 10000))
                done = true;
            EventWait::wake();
        });
        EventWait::until([&done, &other] { return done || other.isFinished(); });
        QVERIFY(done);
    }

    // Work run off the GUI thread gets a thread even when every thread of the global pool is taken
    // by tasks that wait for it.
    void workBesideAFullPool()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        QSemaphore release;
        std::atomic<int> timedOut {0};
        for (int task = 0; task < threads; ++task)
            QtConcurrent::run(pool, [&release, &timedOut] {
                if (!release.tryAcquire(1, 10000))
                    ++timedOut;
            });
        const int result = callOffThread([&release, threads] {
            release.release(threads);
            return 7;
        });
        pool->waitForDone();
        QCOMPARE(result, 7);
        QCOMPARE(timedOut.load(), 0);
    }

    // Off the GUI thread the work runs on the calling thread, which may block.
    void workOnTheCallingThreadOffTheGuiThread()
    {
        QThread *caller = nullptr;
        QThread *worker = nullptr;
        QtConcurrent::run([&caller, &worker] {
            caller = QThread::currentThread();
            worker = callOffThread([] { return QThread::currentThread(); });
        }).waitForFinished();
        QVERIFY(caller);
        QCOMPARE(worker, caller);
    }
};

QTEST_MAIN(TestEventWait)
#include "tst_eventwait.moc"
