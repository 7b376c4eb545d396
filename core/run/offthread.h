#ifndef OFFTHREAD_H
#define OFFTHREAD_H

#include "core/run/eventwait.h"
#include "core/run/workpool.h"

#include <QFutureWatcher>

// The threads that work while the GUI thread waits by events: apart from the global pool, so
// that a wait never queues behind the pool's own tasks. Their work may use the global pool.
WorkPool &offThreadPool();

// Runs work on another thread and returns its result; meanwhile the GUI thread runs the event loop
// (EventWait), with user input handled or waiting as the caller says. The work must not touch
// what the event loop may change: it gets copies of what it reads, or the caller keeps them as
// they are until the call returns. Off the GUI thread the work runs on the calling thread.
template<typename Work>
auto callOffThread(Work work, EventWait::Input input = EventWait::InputHandled) -> decltype(work())
{
    using Result = decltype(work());
    if (!EventWait::onGuiThread())
        return work();
    QFutureWatcher<Result> watcher;
    watcher.setFuture(offThreadPool().run([work = std::move(work)]() mutable {
        struct Wake
        {
            ~Wake() { EventWait::wake(); }
        } wake;
        return work();
    }));
    EventWait::until([&watcher] { return watcher.isFinished(); }, input);
    return watcher.result();
}

#endif // OFFTHREAD_H
