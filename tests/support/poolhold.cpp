#include "tests/support/poolhold.h"

#include "core/run/workpool.h"

PoolHold::PoolHold(WorkPool &pool) : pool(pool), width(pool.width())
{
    int queued = 0;
    while (queued < width && pool.tryStart([this] {
        started.release();
        held.acquire();
    }))
        ++queued;
    // The tasks run at once on threads of their own, or some of them could not be made.
    if (started.tryAcquire(queued, 60000))
        holding = queued;
}

PoolHold::~PoolHold()
{
    release();
    pool.waitForDone();
}

void PoolHold::release()
{
    if (released.exchange(true))
        return;
    held.release(width);
}
