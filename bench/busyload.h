#ifndef BUSYLOAD_H
#define BUSYLOAD_H

#include <QStringList>

#include <atomic>
#include <thread>
#include <vector>

// The load a solver makes beside the editor: threads that spin on every core the process may use,
// at the bench's own priority, while an instance lives. `--busy N` on a bench's command line asks
// for N of them on each core; without it an instance starts none.
class BusyLoad
{
public:
    // The N of `--busy N` (0 without it or with a bad number); read once, at the first call.
    static int threadsPerCore(const QStringList &arguments);
    static int threadsPerCore();

    explicit BusyLoad(int perCore = threadsPerCore());
    ~BusyLoad();
    BusyLoad(const BusyLoad &) = delete;
    BusyLoad &operator=(const BusyLoad &) = delete;

    // The longest pause a window may make on this run: 0.5 s beside the load, 0.25 s without.
    static double pauseTarget();
    // "quiet", or "busy N per core on C cores": what a result line ran beside.
    static QString describe();
    // The 1-minute load average of the machine, as /proc/loadavg gives it.
    static QString loadAverage();

private:
    std::atomic<bool> stopping {false};
    std::vector<std::thread> threads;
};

#endif // BUSYLOAD_H
