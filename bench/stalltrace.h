#ifndef STALLTRACE_H
#define STALLTRACE_H

#include <QObject>

// While it lives, prints to stderr where the GUI thread was during each pause of its event loop
// longer than a threshold: its stack, sampled a few times, symbolized by addr2line at the end of
// the pause. Made by the benches when CORVALE_STALL_TRACE names the threshold in milliseconds.
class StallTrace : public QObject
{
public:
    explicit StallTrace(int thresholdMs);
    ~StallTrace() override;
    // One made from the environment, or none.
    static StallTrace *fromEnvironment();

protected:
    void timerEvent(QTimerEvent *event) override;
};

#endif // STALLTRACE_H
