#ifndef WORKPOOL_H
#define WORKPOOL_H

#include <QException>
#include <QFuture>
#include <QFutureInterface>
#include <QString>

class QThread;

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// Threads for background work whose tasks are never lost. A task runs on a thread of the pool,
// or, when the process cannot make a single thread (a thread or address-space limit), on the
// thread that starts it: every start either runs its task or says that it did not (tryStart).
// Threads are made as tasks need them, up to the width, and end after a while without work.
// A wait for a task takes it back when no thread has started it yet (finish), so that no wait
// depends on a thread that may never come.
class WorkPool
{
public:
    // One piece of work, run by one or several threads at once: each call of work() takes units
    // until none is left, so that a thread that comes late finds nothing to do.
    class Job
    {
    public:
        virtual ~Job() = default;
        virtual void work() = 0;
        // Whether the job reports through that future.
        virtual bool reportsTo(const QFuture<void> &future) = 0;
    };

    explicit WorkPool(int width);
    // Lets the threads finish what is queued, then ends them.
    ~WorkPool();
    WorkPool(const WorkPool &) = delete;
    WorkPool &operator=(const WorkPool &) = delete;

    // The pool of the program's background work: as wide as the cores the process may use.
    static WorkPool &global();
    // The processors this process may run on (its CPU affinity), bounded by a CPU quota of its
    // control group where one is set; at least 1.
    static int usableCores();
    // The cores that the CPU quotas of the process's control groups allow (the groups named in
    // cgroupFile, as /proc/self/cgroup names them, and every group above them, under root);
    // 0 when none is set.
    static int quotaCores(const QString &cgroupFile = QStringLiteral("/proc/self/cgroup"),
                          const QString &root = QStringLiteral("/sys/fs/cgroup"));

    // How many threads the pool makes at most; 0 makes none, every task running on its caller.
    int width() const;
    void setWidth(int width);
    // Threads that live now.
    int threadCount() const;

    // Queues the task for a pool thread; false, the task dropped unrun, when no thread can run it.
    // owner (any address) names the task for withdraw().
    bool tryStart(std::function<void()> task, const void *owner = nullptr);
    // Runs the task on a pool thread, or on the calling thread when no thread can be had.
    void start(std::function<void()> task);
    // Drops the tasks of that owner that no thread has started yet; returns how many.
    int withdraw(const void *owner);
    // Runs the job on a pool thread, or here when no thread can be had.
    void submit(const std::shared_ptr<Job> &job, int threads = 1);

    // Runs work on a pool thread (or the caller, as start()) and reports its result through the
    // future. A future cancelled before the work starts finishes without running it.
    template<typename Work> auto run(Work work) -> QFuture<decltype(work())>;
    // As run(), but never on the calling thread: nothing when no pool thread can be had.
    template<typename Work> auto tryRun(Work work) -> std::optional<QFuture<decltype(work())>>;
    // Calls function on every item of sequence, in place, several threads at once; the future's
    // progress counts the items. The sequence must live until the future finishes.
    template<typename Sequence, typename Function> QFuture<void> map(Sequence &sequence, Function function);
    // Calls function on every item of a copy of sequence; the results stand in sequence order.
    template<typename Sequence, typename Function>
    auto mapped(const Sequence &sequence, Function function)
        -> QFuture<std::decay_t<decltype(function(*std::cbegin(sequence)))>>;
    // Waits until the future's work has finished, doing on the calling thread what no pool
    // thread has started of it. A future of another pool, or none, is only waited for.
    void finish(QFuture<void> future);
    // Whether nothing is queued and no thread works.
    bool isDone() const;
    // Blocks until isDone(): for tests and benches, never for the window, which waits by events.
    void waitForDone();

private:
    struct Entry
    {
        std::shared_ptr<Job> job;
        const void *owner = nullptr;
    };
    class TaskJob;
    template<typename Result, typename Work> class RunJob;
    template<typename Items, typename Function> class MapJob;
    template<typename Items, typename Function, typename Result> class MappedJob;

    // Queues the job for that many threads at once; false when no thread can take it.
    bool enqueue(const std::shared_ptr<Job> &job, int threads, const void *owner);
    // Under the lock: makes threads for what is queued and idle threads cannot take.
    void makeThreads();
    // Under the lock: frees the threads that have left their loop.
    void reapEndedThreads();
    // A pool thread: takes queued jobs until the pool ends, or until it waited long without work.
    void workOn();

    mutable std::mutex lock;
    std::condition_variable workQueued;
    std::condition_variable threadsEnded;
    std::condition_variable threadIdle;
    std::deque<Entry> queue;
    std::vector<QThread *> endedThreads;
    int maxThreads;
    int threads = 0;
    int idle = 0;
    bool ending = false;
};

// The work of run(): once, by whichever thread takes it first.
template<typename Result, typename Work> class WorkPool::RunJob : public WorkPool::Job
{
public:
    explicit RunJob(Work work) : task(std::move(work)) { promise.reportStarted(); }

    void work() override
    {
        if (taken.exchange(true))
            return;
        if (!promise.isCanceled()) {
            try {
                if constexpr (std::is_void_v<Result>) {
                    task();
                } else {
                    const Result result = task();
                    promise.reportResult(result);
                }
            } catch (const QException &failure) {
                promise.reportException(failure);
            } catch (...) {
                promise.reportException(QUnhandledException());
            }
        }
        promise.reportFinished();
    }

    bool reportsTo(const QFuture<void> &future) override { return QFuture<void>(promise.future()) == future; }

    QFutureInterface<Result> promise;

private:
    Work task;
    std::atomic<bool> taken {false};
};

// The work of map() and mapped(): items taken one at a time by every thread that works on it.
template<typename Items, typename Function> class WorkPool::MapJob : public WorkPool::Job
{
public:
    MapJob(Items items, int count, Function function)
        : items(std::move(items)), count(count), function(std::move(function))
    {
    }

    void work() override
    {
        for (int index; (index = next.fetch_add(1)) < count;) {
            if (promise().isPaused())
                promise().waitForResume();
            if (!promise().isCanceled()) {
                // As a failed item of Qt's own map: the future is cancelled and holds the failure.
                try {
                    callOn(index);
                } catch (const QException &failure) {
                    promise().reportException(failure);
                } catch (...) {
                    promise().reportException(QUnhandledException());
                }
            }
            const int done = ++finished;
            promise().setProgressValue(done);
            if (done == count)
                promise().reportFinished();
        }
    }

protected:
    virtual QFutureInterfaceBase &promise() = 0;
    virtual void callOn(int index) = 0;

    Items items;
    const int count;
    Function function;

private:
    std::atomic<int> next {0};
    std::atomic<int> finished {0};
};

template<typename Items, typename Function, typename Result>
class WorkPool::MappedJob : public WorkPool::MapJob<Items, Function>
{
public:
    MappedJob(Items items, int count, Function function)
        : WorkPool::MapJob<Items, Function>(std::move(items), count, std::move(function))
    {
        results.reportStarted();
        results.setProgressRange(0, count);
        if (count == 0)
            results.reportFinished();
    }

    bool reportsTo(const QFuture<void> &future) override { return QFuture<void>(results.future()) == future; }

    QFutureInterface<Result> results;

protected:
    QFutureInterfaceBase &promise() override { return results; }
    // The items of map() in place, through the iterator; those of mapped() read only, for a copy
    // shared with the caller's sequence must not be detached by several threads at once.
    decltype(auto) item(int index)
    {
        if constexpr (std::is_void_v<Result>)
            return this->items[index];
        else
            return std::as_const(this->items)[index];
    }
    void callOn(int index) override
    {
        if constexpr (std::is_void_v<Result>) {
            this->function(item(index));
        } else {
            const Result result = this->function(item(index));
            results.reportResult(result, index);
        }
    }
};

template<typename Work> auto WorkPool::run(Work work) -> QFuture<decltype(work())>
{
    using Result = decltype(work());
    const auto job = std::make_shared<RunJob<Result, Work>>(std::move(work));
    QFuture<Result> future = job->promise.future();
    submit(job, 1);
    return future;
}

template<typename Work> auto WorkPool::tryRun(Work work) -> std::optional<QFuture<decltype(work())>>
{
    using Result = decltype(work());
    const auto job = std::make_shared<RunJob<Result, Work>>(std::move(work));
    if (!enqueue(job, 1, nullptr))
        return std::nullopt;
    return job->promise.future();
}

template<typename Sequence, typename Function> QFuture<void> WorkPool::map(Sequence &sequence, Function function)
{
    const int count = int(std::size(sequence));
    using Items = decltype(std::begin(sequence));
    const auto job
        = std::make_shared<MappedJob<Items, Function, void>>(std::begin(sequence), count, std::move(function));
    QFuture<void> future = job->results.future();
    if (count > 0)
        submit(job, std::min(count, std::max(1, width())));
    return future;
}

template<typename Sequence, typename Function>
auto WorkPool::mapped(const Sequence &sequence, Function function)
    -> QFuture<std::decay_t<decltype(function(*std::cbegin(sequence)))>>
{
    using Result = std::decay_t<decltype(function(*std::cbegin(sequence)))>;
    const int count = int(std::size(sequence));
    const auto job = std::make_shared<MappedJob<Sequence, Function, Result>>(sequence, count, std::move(function));
    QFuture<Result> future = job->results.future();
    if (count > 0)
        submit(job, std::min(count, std::max(1, width())));
    return future;
}

#endif // WORKPOOL_H
