#include "core/run/offthread.h"

WorkPool &offThreadPool()
{
    // Threads start as waits need them: a wait inside a wait's work gets a thread of its own.
    static WorkPool pool(64);
    return pool;
}
