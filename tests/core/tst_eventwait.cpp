#include "core/run/eventwait.h"
#include "core/run/offthread.h"
#include "core/run/workpool.h"
#include "tests/support/poolhold.h"

#include <QSemaphore>
#include <QTimer>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>
#include <thread>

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
        PoolHold hold(WorkPool::global());
        QVERIFY(hold.holdsAll());
        const int result = callOffThread([&hold] {
            hold.release();
            return 7;
        });
        QCOMPARE(result, 7);
    }

    // Off the GUI thread the work runs on the calling thread, which may block.
    void workOnTheCallingThreadOffTheGuiThread()
    {
        QThread *caller = nullptr;
        QThread *worker = nullptr;
        std::thread([&caller, &worker] {
            caller = QThread::currentThread();
            worker = callOffThread([] { return QThread::currentThread(); });
        }).join();
        QVERIFY(caller);
        QCOMPARE(worker, caller);
    }
};

QTEST_MAIN(TestEventWait)
#include "tst_eventwait.moc"
