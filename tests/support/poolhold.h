#ifndef POOLHOLD_H
#define POOLHOLD_H

#include <QSemaphore>

#include <atomic>

class WorkPool;

// Keeps every thread of a pool busy until released, so that the tasks a test starts meanwhile
// queue behind them.
class PoolHold
{
public:
    explicit PoolHold(WorkPool &pool);
    // Releases the threads and waits until the pool has nothing left to do.
    ~PoolHold();
    PoolHold(const PoolHold &) = delete;
    PoolHold &operator=(const PoolHold &) = delete;

    // Whether every thread of the pool's width runs a holding task.
    bool holdsAll() const { return holding == width; }
    int threads() const { return holding; }
    // Lets the threads go; the pool then runs what queued behind them.
    void release();

private:
    WorkPool &pool;
    QSemaphore started;
    QSemaphore held;
    int width = 0;
    int holding = 0;
    std::atomic<bool> released {false};
};

#endif // POOLHOLD_H
