/*
 * Detects pauses of the GUI thread's event loop and records where the thread was. A timer on that
 * thread stamps a beat, and a watcher thread compares the stamp with the clock; when it is too
 * old, it signals the GUI thread, whose handler stores its own stack. The stall's summary is
 * printed when beats resume, the symbolized stacks in the destructor. The state is at file scope,
 * so one tracer at a time can exist.
 */
#include "stalltrace.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

QElapsedTimer &traceClock()
{
    static QElapsedTimer timer;
    return timer;
}

std::atomic<qint64> lastBeat {0};
std::atomic<bool> stopping {false};
std::atomic<int> sampled {0};
// Written by the signal handler and read by the watcher; sampled is set last and tells that the
// frames are complete.
void *frames[64];
std::atomic<int> frameCount {0};
pthread_t guiThread;
pid_t guiTask = 0;
std::thread watcher;
int threshold = 200;

struct Stall
{
    std::string head;
    std::vector<std::vector<void *>> samples;
};
std::vector<Stall> stalls;

// The GUI thread's time on a core and waiting for one, in ms, as the scheduler counts them.
struct SchedTimes
{
    double running = 0;
    double waiting = 0;
};

SchedTimes schedTimes()
{
    SchedTimes times;
    char path[64];
    // The first two numbers are nanoseconds run and nanoseconds waited, hence the division by 1e6.
    // The task id is needed because the watcher makes the call. An unreadable file gives zeros.
    std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", int(guiTask));
    if (FILE *file = std::fopen(path, "r")) {
        unsigned long long running = 0;
        unsigned long long waiting = 0;
        if (std::fscanf(file, "%llu %llu", &running, &waiting) == 2)
            times = {running / 1e6, waiting / 1e6};
        std::fclose(file);
    }
    return times;
}

// pthread_kill() has this run on the GUI thread, so backtrace() walks that thread's stack.
void onSample(int)
{
    frameCount = backtrace(frames, 64);
    sampled = 1;
}

// Names for the addresses, one addr2line run per object file.
std::map<void *, std::string> symbolize(const std::vector<std::vector<void *>> &samples)
{
    std::map<std::string, std::vector<std::pair<void *, uintptr_t>>> byObject;
    std::map<void *, std::string> names;
    for (const auto &sample : samples) {
        for (void *address : sample) {
            if (names.count(address))
                continue;
            // Entered first, so that a repeated address is looked up once and one that stays
            // unresolved still has a name.
            names[address] = "?";
            Dl_info info;
            // A return address points behind its call, so one is taken off to land inside it: base
            // 0x400000 and address 0x401205 give 0x1204.
            if (dladdr(address, &info) && info.dli_fname)
                byObject[info.dli_fname].push_back({address, uintptr_t(address) - uintptr_t(info.dli_fbase) - 1});
        }
    }
    for (const auto &object : byObject) {
        std::string command = "addr2line -f -C -e '" + object.first + "'";
        for (const auto &entry : object.second) {
            char offset[32];
            std::snprintf(offset, sizeof offset, " 0x%lx", static_cast<unsigned long>(entry.second));
            command += offset;
        }
        command += " 2>/dev/null";
        const char *slash = std::strrchr(object.first.c_str(), '/');
        const std::string base = slash ? slash + 1 : object.first;
        if (FILE *pipe = popen(command.c_str(), "r")) {
            char function[4096];
            char place[4096];
            for (const auto &entry : object.second) {
                // With -f, addr2line answers two lines per address, function and then place, in
                // the order the addresses were given.
                if (!std::fgets(function, sizeof function, pipe) || !std::fgets(place, sizeof place, pipe))
                    break;
                function[std::strcspn(function, "\n")] = 0;
                place[std::strcspn(place, "\n")] = 0;
                names[entry.first] = std::string(function) + " " + place + " [" + base + "]";
            }
            pclose(pipe);
        }
    }
    return names;
}

void watch()
{
    std::vector<std::vector<void *>> samples;
    qint64 stallStart = -1;
    SchedTimes atStart;
    while (!stopping) {
        usleep(20000);
        const qint64 now = traceClock().elapsed();
        const qint64 late = now - lastBeat.load();
        if (late > threshold) {
            if (stallStart < 0) {
                stallStart = lastBeat.load();
                atStart = schedTimes();
            }
            // Samples further apart as the stall goes on, so that a long one is seen all along.
            if (samples.size() < 10 && late > (qint64(threshold) << samples.size()) / 2 + threshold / 2) {
                // At a threshold of 200 ms samples fall due when the beat is 200, 300, 500 and 900
                // ms late, and so on up to ten. The handler gets about 50 ms to answer; if it does
                // not, the next round tries again.
                sampled = 0;
                pthread_kill(guiThread, SIGPROF);
                for (int i = 0; i < 50 && !sampled; ++i)
                    usleep(1000);
                if (sampled)
                    samples.emplace_back(frames, frames + frameCount.load());
            }
        } else if (stallStart >= 0) {
            // Named at the end: addr2line is slow, and the watch goes on meanwhile.
            // Whether the GUI thread worked through the stall or waited for a core.
            const SchedTimes atEnd = schedTimes();
            char head[192];
            // The length runs from the last beat before the stall to the newest one: beats at 1000
            // and 1500, seen at 1510, give 1510 - 1000 - 10 = 500 ms.
            std::snprintf(head, sizeof head,
                          "=== stall of %lld ms at %.2f s, %d samples (the GUI thread after its first %d ms: %.0f ms "
                          "on a core, %.0f ms waiting for one)",
                          static_cast<long long>(now - stallStart - late), stallStart / 1000.0, int(samples.size()),
                          threshold, atEnd.running - atStart.running, atEnd.waiting - atStart.waiting);
            std::fprintf(stderr, "%s\n", head);
            stalls.push_back({head, samples});
            samples.clear();
            stallStart = -1;
        }
    }
}

} // namespace

StallTrace::StallTrace(int thresholdMs)
{
    threshold = thresholdMs;
    traceClock().start();
    lastBeat = 0;
    // Must be constructed on the thread to be watched, as its ids are taken here.
    guiThread = pthread_self();
    guiTask = pid_t(syscall(SYS_gettid));
    struct sigaction action = {};
    action.sa_handler = onSample;
    action.sa_flags = SA_RESTART;
    sigaction(SIGPROF, &action, nullptr);
    // The first backtrace() may load a library and allocate, which must not happen inside the
    // signal handler.
    void *warm[4];
    backtrace(warm, 4);
    startTimer(5, Qt::PreciseTimer);
    stopping = false;
    watcher = std::thread(watch);
}

StallTrace::~StallTrace()
{
    stopping = true;
    // After the join nothing else touches stalls, so it needs no lock.
    watcher.join();
    std::vector<std::vector<void *>> all;
    for (const Stall &stall : stalls)
        all.insert(all.end(), stall.samples.begin(), stall.samples.end());
    const std::map<void *, std::string> names = symbolize(all);
    for (const Stall &stall : stalls) {
        std::fprintf(stderr, "%s\n", stall.head.c_str());
        for (size_t s = 0; s < stall.samples.size(); ++s) {
            std::fprintf(stderr, "--- sample %d\n", int(s));
            // The first two frames are the handler and the signal return code, not the stalled
            // code.
            for (size_t f = 2; f < stall.samples[s].size() && f < 40; ++f)
                std::fprintf(stderr, "  %s\n", names.at(stall.samples[s][f]).c_str());
        }
    }
    std::fflush(stderr);
}

StallTrace *StallTrace::fromEnvironment()
{
    // Null when the variable is unset or empty; otherwise the caller owns the tracer.
    const QByteArray value = qgetenv("CORVALE_STALL_TRACE");
    return value.isEmpty() ? nullptr : new StallTrace(value.toInt());
}

void StallTrace::timerEvent(QTimerEvent *)
{
    lastBeat = traceClock().elapsed();
}
