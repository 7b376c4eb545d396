#ifndef OFFTHREAD_H
#define OFFTHREAD_H

#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent>

// Runs work on the global thread pool and returns its result; meanwhile a local event loop runs on
// the calling thread, so that its windows stay live (as under a modal tool run). The work must not
// touch what the event loop may change: it gets copies of what it reads.
template<typename Work> auto callOffThread(Work work) -> decltype(work())
{
    using Result = decltype(work());
    QFutureWatcher<Result> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(work));
    if (!watcher.isFinished())
        loop.exec();
    return watcher.result();
}

#endif // OFFTHREAD_H
