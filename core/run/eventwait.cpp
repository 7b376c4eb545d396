/*
 * Keeps an event loop turning until a condition holds, with a repeating timer and queued empty
 * calls as the events that end each sleep.
 */
#include "core/run/eventwait.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

bool EventWait::onGuiThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

void EventWait::until(const std::function<bool()> &done, Input input, int pollMs)
{
    // A condition that already holds returns here, before any event is processed.
    if (done())
        return;
    QEventLoop::ProcessEventsFlags flags = QEventLoop::WaitForMoreEvents;
    if (input == InputWaits)
        flags |= QEventLoop::ExcludeUserInputEvents;
    // The loop waits for an event: the timer is one that comes when no wake() does.
    QTimer poll;
    poll.start(pollMs);
    while (!done())
        QCoreApplication::processEvents(flags);
}

void EventWait::wake()
{
    // The empty call does nothing itself; its arrival ends the loop's sleep.
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [] {}, Qt::QueuedConnection);
}
