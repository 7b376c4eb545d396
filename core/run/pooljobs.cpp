#include "core/run/pooljobs.h"

#include "core/run/workpool.h"

#include <QMutex>
#include <QSharedPointer>
#include <QWaitCondition>

#include <atomic>
#include <exception>

namespace {

// The state a run shares with its pool tasks. A task that starts after every job was taken
// finds nothing to do; it holds the state, not the caller's stack, through the shared pointer.
class Run
{
public:
    Run(int count, const std::function<void(int)> &job) : count(count), job(job) { }

    // Takes jobs until none is left.
    void work()
    {
        for (int index; (index = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            std::exception_ptr failure;
            try {
                job(index);
            } catch (...) {
                failure = std::current_exception();
            }
            QMutexLocker locker(&mutex);
            if (failure && !firstFailure)
                firstFailure = failure;
            if (++finished == count)
                allFinished.wakeAll();
        }
    }

    void waitAndRethrow()
    {
        QMutexLocker locker(&mutex);
        while (finished < count)
            allFinished.wait(&mutex);
        if (firstFailure)
            std::rethrow_exception(firstFailure);
    }

private:
    const int count;
    const std::function<void(int)> job; // called only for jobs taken, all before the run returns
    std::atomic<int> next {0};
    QMutex mutex;
    QWaitCondition allFinished;
    int finished = 0;
    std::exception_ptr firstFailure;
};

} // namespace

void PoolJobs::run(int count, const std::function<void(int)> &job)
{
    if (count <= 0)
        return;
    if (count == 1) {
        job(0);
        return;
    }
    const QSharedPointer<Run> run = QSharedPointer<Run>::create(count, job);
    WorkPool &pool = WorkPool::global();
    // The calling thread counts as one of the pool's threads. It takes what the helpers leave:
    // those that no thread could be had for, or that start after every job was taken.
    const int helpers = qMin(count - 1, pool.width() - 1);
    try {
        for (int i = 0; i < helpers && pool.tryStart([run] { run->work(); }); ++i) { }
    } catch (...) {
        // No memory for more helpers.
    }
    run->work();
    run->waitAndRethrow();
}

int PoolJobs::width()
{
    return qMax(1, WorkPool::global().width());
}
