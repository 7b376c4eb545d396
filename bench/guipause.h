#ifndef GUIPAUSE_H
#define GUIPAUSE_H

#include <QElapsedTimer>
#include <QObject>

// The longest pause of the event loop while it watches: the lateness of a short timer on the
// thread that makes it, as a user feels a frozen window.
class GuiPause : public QObject
{
public:
    GuiPause();
    void start();
    // The longest lateness since start(), in seconds.
    double stop();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    static const int tick = 5; // ms
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    int timer = 0;
};

#endif // GUIPAUSE_H
