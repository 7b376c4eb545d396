#ifndef DCONTROLLABLETASK_H
#define DCONTROLLABLETASK_H

#include "core/run/workpool.h"

#include <QFuture>
#include <QFutureInterface>

#include <atomic>
#include <memory>

// A unit of work that produces one value and can be told to stop: run polls the future's
// isCanceled between its steps and returns early once it is set (that value is not used).
template<typename T> class DControllableTask
{
public:
    virtual ~DControllableTask() = default;
    virtual T run(QFutureInterface<T> &future) = 0;
};

// Runs one task on the program's pool and hands its value back through a future. A cancelled
// future finishes without a result. The job owns the task; a wait for the future takes the job
// back when no thread has started it (WorkPool::finish).
template<typename T> class DRunControllableTask : public QFutureInterface<T>, public WorkPool::Job
{
public:
    // Takes ownership of the task; the caller keeps only the future.
    static QFuture<T> start(DControllableTask<T> *task)
    {
        const auto job = std::shared_ptr<DRunControllableTask<T>>(new DRunControllableTask<T>(task));
        job->reportStarted();
        QFuture<T> future = job->future();
        WorkPool::global().submit(job);
        return future;
    }

    ~DRunControllableTask() override { delete task; }

    void work() override
    {
        if (taken.exchange(true))
            return;
        if (!this->isCanceled()) {
            result = task->run(*this);
            if (!this->isCanceled())
                this->reportResult(result);
        }
        this->reportFinished();
    }

    bool reportsTo(const QFuture<void> &future) override { return QFuture<void>(this->future()) == future; }

private:
    explicit DRunControllableTask(DControllableTask<T> *task) : task(task) { }

    DControllableTask<T> *task;
    T result {};
    std::atomic<bool> taken {false};
};

#endif // DCONTROLLABLETASK_H
