#ifndef DCONTROLLABLETASK_H
#define DCONTROLLABLETASK_H

#include <QFuture>
#include <QFutureInterface>
#include <QRunnable>
#include <QThreadPool>

// A unit of work that produces one value and can be told to stop: run polls the future's
// isCanceled between its steps and returns early once it is set (that value is not used).
template<typename T> class DControllableTask
{
public:
    virtual ~DControllableTask() = default;
    virtual T run(QFutureInterface<T> &future) = 0;
};

// Runs one task on the global thread pool and hands its value back through a future. A cancelled
// future finishes without a result. The runnable owns the task and is deleted by the pool.
template<typename T> class DRunControllableTask : public QFutureInterface<T>, public QRunnable
{
public:
    // Takes ownership of the task; the caller keeps only the future.
    static QFuture<T> start(DControllableTask<T> *task)
    {
        auto *runnable = new DRunControllableTask<T>(task);
        runnable->reportStarted();
        QFuture<T> future = runnable->future();
        QThreadPool::globalInstance()->start(runnable, 0);
        return future;
    }

    ~DRunControllableTask() override { delete task; }

    void run() override
    {
        if (!this->isCanceled()) {
            result = task->run(*this);
            if (!this->isCanceled())
                this->reportResult(result);
        }
        this->reportFinished();
    }

private:
    explicit DRunControllableTask(DControllableTask<T> *task) : task(task) { }

    DControllableTask<T> *task;
    T result {};
};

#endif // DCONTROLLABLETASK_H
