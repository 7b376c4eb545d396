#include "core/run/offthread.h"

namespace {

// Threads start as waits need them: a wait inside a wait's work gets a thread of its own.
struct OffThreadPool : QThreadPool
{
    OffThreadPool() { setMaxThreadCount(64); }
};

} // namespace

QThreadPool *offThreadPool()
{
    static OffThreadPool pool;
    return &pool;
}
