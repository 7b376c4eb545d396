/*
 * Keeps the usable cores busy while a measurement runs: an object's threads spin from its
 * construction until its destructor has joined them. The load per core is read once from the
 * program's arguments and kept for the whole process, so threadsPerCore() must see them before the
 * other functions can report a load.
 */
#include "busyload.h"

#include <QFile>

#include <pthread.h>
#include <sched.h>

namespace {

int &perCoreSetting()
{
    // -1 means that the arguments have not been read yet.
    static int value = -1;
    return value;
}

std::vector<int> usableCores()
{
    std::vector<int> cores;
    // Only cores this process may run on are listed; if the query fails the list is empty and no
    // thread starts.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int core = 0; core < CPU_SETSIZE; ++core) {
            if (CPU_ISSET(core, &set))
                cores.push_back(core);
        }
    }
    return cores;
}

} // namespace

int BusyLoad::threadsPerCore(const QStringList &arguments)
{
    int &value = perCoreSetting();
    if (value < 0) {
        value = 0;
        const int at = arguments.indexOf(QStringLiteral("--busy"));
        // "--busy 2" gives 2; a negative number or text that is no number gives 0.
        if (at >= 0 && at + 1 < arguments.size())
            value = qMax(0, arguments.at(at + 1).toInt());
    }
    return value;
}

int BusyLoad::threadsPerCore()
{
    return qMax(0, perCoreSetting());
}

BusyLoad::BusyLoad(int perCore)
{
    for (const int core : usableCores()) {
        for (int i = 0; i < perCore; ++i) {
            threads.emplace_back([this, core] {
                cpu_set_t set;
                CPU_ZERO(&set);
                CPU_SET(core, &set);
                pthread_setaffinity_np(pthread_self(), sizeof set, &set);
                // Being volatile, it keeps the compiler from removing the loop.
                volatile unsigned sink = 0;
                while (!stopping.load(std::memory_order_relaxed)) {
                    for (unsigned k = 0; k < 4096; ++k)
                        sink = sink * 1664525u + 1013904223u;
                }
            });
        }
    }
}

BusyLoad::~BusyLoad()
{
    // Set before the first join so that all threads stop together; they read this object, so it
    // must outlive them.
    stopping = true;
    for (std::thread &thread : threads)
        thread.join();
}

double BusyLoad::pauseTarget()
{
    return threadsPerCore() > 0 ? 0.5 : 0.25;
}

QString BusyLoad::describe()
{
    const int perCore = threadsPerCore();
    if (perCore == 0)
        return QStringLiteral("quiet");
    return QStringLiteral("busy %1 per core on %2 cores").arg(perCore).arg(usableCores().size());
}

QString BusyLoad::loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 0);
}
