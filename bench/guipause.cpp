/*
 * Each timer tick is measured from the one before, and the largest excess over the interval is
 * kept for stop().
 */
#include "guipause.h"

#include <QCoreApplication>
#include <QTimerEvent>

GuiPause::GuiPause()
{
    clock.start();
}

void GuiPause::start()
{
    if (timer)
        killTimer(timer);
    longest = 0;
    last = clock.nsecsElapsed();
    timer = startTimer(tick, Qt::PreciseTimer);
}

double GuiPause::stop()
{
    // A pause that lasts until now counts as well.
    QCoreApplication::processEvents();
    if (timer)
        killTimer(timer);
    timer = 0;
    return longest / 1e9;
}

void GuiPause::timerEvent(QTimerEvent *)
{
    const qint64 now = clock.nsecsElapsed();
    // Ticks 12 ms apart count as 7 ms late; an early tick goes negative and changes nothing.
    longest = qMax(longest, now - last - tick * qint64(1000000));
    last = now;
}
