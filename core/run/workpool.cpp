/*
 * Runs queued jobs on threads made on demand, or on the caller when no thread can be had. Work
 * enters through enqueue, which queues it and calls makeThreads under one lock; workOn, the loop
 * of each pool thread, takes entries from the front and runs them with the lock released. That
 * mutex also guards the counts of living and idle threads, so that they can be compared with the
 * queue. A thread that leaves its loop only lists itself; makeThreads or the destructor joins and
 * deletes it later. The global pool takes its width from CPU affinity and cgroup quotas.
 */
#include "core/run/workpool.h"

#include <QFile>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sched.h>
#include <thread>

namespace {

// A thread without work this long ends; the next task makes a new one.
const std::chrono::seconds idleLife(30);

// A file that cannot be opened gives empty bytes, which coresOfQuota takes as no quota, so callers
// need not check for absent files.
QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096).trimmed();
}

// The cores that a quota of "quota period" microseconds gives (cgroup v2 cpu.max, or v1's two
// files); 0 when there is no quota.
int coresOfQuota(const QByteArray &quota, const QByteArray &period)
{
    bool quotaRead = false;
    bool periodRead = false;
    const double quotaMicroseconds = quota.toDouble(&quotaRead);
    const double periodMicroseconds = period.toDouble(&periodRead);
    // An unlimited group has "max" (v2), which does not parse, or -1 (v1), which is not positive.
    if (!quotaRead || !periodRead || quotaMicroseconds <= 0 || periodMicroseconds <= 0)
        return 0;
    // Part of a core counts as a whole one: 150000 over 100000 is 1.5 and gives 2.
    return std::max(1, int(std::ceil(quotaMicroseconds / periodMicroseconds)));
}

} // namespace

int WorkPool::quotaCores(const QString &cgroupFile, const QString &root)
{
    int cores = 0;
    // Keeps the smallest quota seen; 0 stands for none and must not win the minimum.
    const auto bound = [&cores](int quota) {
        if (quota > 0)
            cores = cores > 0 ? std::min(cores, quota) : quota;
    };
    const QList<QByteArray> groups = readSmallFile(cgroupFile).split('\n');
    for (const QByteArray &line : groups) {
        const QList<QByteArray> parts = line.split(':');
        if (parts.size() < 3)
            continue;
        // The path may itself contain colons, so all fields after the second are joined again.
        const QString path = QString::fromLocal8Bit(parts.mid(2).join(':'));
        const QByteArray controllers = parts.at(1);
        QString folder;
        if (controllers.isEmpty())
            folder = root; // the unified hierarchy
        else if (controllers.split(',').contains("cpu"))
            folder = root + '/' + QString::fromLocal8Bit(controllers);
        else
            continue;
        // The group and every group above it, up to the root of the hierarchy.
        for (QString group = path == QLatin1String("/") ? QString() : path;; group.truncate(group.lastIndexOf('/'))) {
            // For the path /a/b this visits /a/b, /a and the hierarchy's root, since a parent's
            // tighter quota binds its children too.
            const QString at = folder + group;
            if (controllers.isEmpty()) {
                const QList<QByteArray> max = readSmallFile(at + QStringLiteral("/cpu.max")).split(' ');
                if (max.size() == 2)
                    bound(coresOfQuota(max.at(0), max.at(1)));
            } else {
                bound(coresOfQuota(readSmallFile(at + QStringLiteral("/cpu.cfs_quota_us")),
                                   readSmallFile(at + QStringLiteral("/cpu.cfs_period_us"))));
            }
            if (group.isEmpty())
                break;
        }
    }
    return cores;
}

// A plain task of start() or tryStart().
class WorkPool::TaskJob : public WorkPool::Job
{
public:
    explicit TaskJob(std::function<void()> task) : task(std::move(task)) { }

    void work() override
    {
        if (taken.exchange(true))
            return;
        // An exception that escaped a pool thread would end the program, so it stops here as a
        // warning.
        try {
            task();
        } catch (const std::exception &failure) {
            qWarning("A background task failed: %s", failure.what());
        } catch (...) {
            qWarning("A background task failed.");
        }
        task = nullptr; // what it holds goes on the thread that ran it
    }

    // A plain task has no future, so finish() never takes it out of the queue.
    bool reportsTo(const QFuture<void> &) override { return false; }

private:
    std::function<void()> task;
    std::atomic<bool> taken {false};
};

WorkPool::WorkPool(int width) : maxThreads(std::max(0, width)) { }

WorkPool::~WorkPool()
{
    std::unique_lock<std::mutex> held(lock);
    ending = true;
    workQueued.notify_all();
    // The wait releases the lock, so that the threads can empty the queue before they see ending
    // and leave.
    threadsEnded.wait(held, [this] { return threads == 0; });
    // Every thread has left its loop: it is gone, with what Qt keeps for it, before the pool.
    reapEndedThreads();
}

WorkPool &WorkPool::global()
{
    static WorkPool pool(usableCores());
    return pool;
}

int WorkPool::usableCores()
{
    int cores = int(std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask replaces the hardware count; if the call fails, that count stays.
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cores = CPU_COUNT(&set);
    const int quota = quotaCores();
    if (quota > 0)
        cores = std::min(cores, quota);
    return std::max(1, cores);
}

int WorkPool::width() const
{
    std::lock_guard<std::mutex> held(lock);
    return maxThreads;
}

void WorkPool::setWidth(int width)
{
    std::lock_guard<std::mutex> held(lock);
    maxThreads = std::max(0, width);
    // Idle threads beyond the width end now; busy ones when they find no work.
    workQueued.notify_all();
}

int WorkPool::threadCount() const
{
    std::lock_guard<std::mutex> held(lock);
    return threads;
}

bool WorkPool::tryStart(std::function<void()> task, const void *owner)
{
    return enqueue(std::make_shared<TaskJob>(std::move(task)), 1, owner);
}

void WorkPool::start(std::function<void()> task)
{
    submit(std::make_shared<TaskJob>(std::move(task)), 1);
}

int WorkPool::withdraw(const void *owner)
{
    // Null marks entries without an owner; matching it would drop the work of start(), run() and
    // map().
    if (!owner)
        return 0;
    std::lock_guard<std::mutex> held(lock);
    const auto first
        = std::remove_if(queue.begin(), queue.end(), [owner](const Entry &entry) { return entry.owner == owner; });
    const int withdrawn = int(queue.end() - first);
    queue.erase(first, queue.end());
    return withdrawn;
}

void WorkPool::finish(QFuture<void> future)
{
    std::shared_ptr<Job> job;
    {
        std::lock_guard<std::mutex> held(lock);
        // A map has one entry for each thread it asked for; all of them go, and one reference is
        // kept to run the job here, outside the lock.
        const auto first = std::remove_if(queue.begin(), queue.end(), [&future, &job](const Entry &entry) {
            if (!entry.job->reportsTo(future))
                return false;
            job = entry.job;
            return true;
        });
        queue.erase(first, queue.end());
    }
    // What no thread has taken of it is done here; then only what runs elsewhere is waited for.
    if (job)
        job->work();
    future.waitForFinished();
}

bool WorkPool::enqueue(const std::shared_ptr<Job> &job, int threads, const void *owner)
{
    std::lock_guard<std::mutex> held(lock);
    for (int i = 0; i < threads; ++i)
        queue.push_back({job, owner});
    makeThreads();
    // One living thread is enough, even a busy one: workOn does not let the last thread leave
    // while work is queued.
    if (this->threads > 0)
        return true;
    queue.erase(std::remove_if(queue.begin(), queue.end(), [&job](const Entry &entry) { return entry.job == job; }),
                queue.end());
    return false;
}

void WorkPool::submit(const std::shared_ptr<Job> &job, int threads)
{
    if (!enqueue(job, threads, nullptr))
        job->work();
}

void WorkPool::makeThreads()
{
    reapEndedThreads();
    // With 5 entries queued and 2 idle threads, 3 more are made, as far as the width allows.
    for (int waiting = int(queue.size()) - idle; waiting > 0 && threads < maxThreads; --waiting) {
        QThread *thread = nullptr;
        try {
            thread = QThread::create([this] { workOn(); });
            thread->setObjectName(QStringLiteral("Work pool"));
            thread->start();
        } catch (const std::bad_alloc &) {
        }
        // A thread that started cannot have ended yet, because workOn first needs the lock held
        // here.
        if (!thread || !thread->isRunning()) {
            // A limit of the process: the threads there are (or the caller) take the work.
            delete thread;
            break;
        }
        ++threads;
    }
    if (idle > 0)
        workQueued.notify_all();
}

void WorkPool::reapEndedThreads()
{
    for (QThread *thread : endedThreads) {
        // Joining under the lock cannot deadlock: a thread lists itself while holding the lock and
        // does not take it again.
        thread->wait();
        delete thread;
    }
    endedThreads.clear();
}

bool WorkPool::isDone() const
{
    std::lock_guard<std::mutex> held(lock);
    return queue.empty() && idle == threads;
}

void WorkPool::waitForDone()
{
    std::unique_lock<std::mutex> held(lock);
    // Must not be called from a task on this pool: its own thread is not idle, so the condition
    // could not become true.
    threadIdle.wait(held, [this] { return queue.empty() && idle == threads; });
}

void WorkPool::workOn()
{
    // Held throughout except while a job runs, so each decision to stay or leave sees exact
    // counts. When a width of 4 is cut to 2, two of four idle threads leave and the third finds 2
    // > 2 false.
    std::unique_lock<std::mutex> held(lock);
    // Beyond the width a thread ends, but the last one stays while work is queued.
    const auto beyondWidth = [this] { return threads > std::max(maxThreads, queue.empty() ? 0 : 1); };
    for (;;) {
        ++idle;
        if (queue.empty())
            threadIdle.notify_all();
        // False only when the idle time ran out with nothing to do.
        const bool woken = workQueued.wait_for(
            held, idleLife, [this, &beyondWidth] { return !queue.empty() || ending || beyondWidth(); });
        --idle;
        // Ending alone is no reason to leave while entries remain, so queued work is still run.
        if (beyondWidth() || (queue.empty() && (ending || !woken)))
            break;
        if (queue.empty())
            continue;
        std::shared_ptr<Job> job = std::move(queue.front().job);
        queue.pop_front();
        held.unlock();
        job->work();
        // Released before locking again: destroying what the job holds may take time or call the
        // pool.
        job.reset();
        held.lock();
    }
    --threads;
    endedThreads.push_back(QThread::currentThread());
    threadsEnded.notify_all();
    // One thread fewer can make idle equal threads, which waitForDone() waits for.
    threadIdle.notify_all();
}
