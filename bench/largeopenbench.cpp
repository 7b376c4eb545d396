#include "largeopenbench.h"

#include "benchsupport.h"

#include "app/heapsettings.h"

#include "core/card/dfilecard.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/run/hugepages.h"
#include "core/run/workpool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace LargeOpenBench {

const char childOption[] = "--measure-open";

namespace {

const char oneThread[] = "one-thread";

// One child's figures.
struct Open
{
    bool ok = false;
    double seconds = 0;
    int cards = 0;
    double peakRise = 0; // bytes
    bool hugePages = false; // the child ran with huge pages
    double onHugePages = 0; // bytes of anonymous memory on huge pages after the open
    double cpuSeconds = 0; // of all threads, over the open
};

// Anonymous memory on huge pages, in bytes.
double anonymousHugeBytes()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        if (line.startsWith("AnonHugePages:"))
            return line.mid(14).trimmed().split(' ').value(0).toDouble() * 1024;
    }
    return 0;
}

// Runs a child with the given GLIBC_TUNABLES ("" keeps the environment as it is).
Open runOpen(const QString &deckPath, bool single, const QString &tunables)
{
    QProcess child;
    if (!tunables.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GLIBC_TUNABLES"), tunables);
        child.setProcessEnvironment(environment);
    }
    QStringList arguments {QString::fromLatin1(childOption), deckPath};
    if (single)
        arguments << QString::fromLatin1(oneThread);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    Open open;
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return open;
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 6)
        return open;
    open.ok = true;
    open.seconds = figures.at(0).toDouble();
    open.cards = figures.at(1).toInt();
    open.peakRise = figures.at(2).toDouble();
    open.hugePages = figures.at(3) == "1";
    open.onHugePages = figures.at(4).toDouble();
    open.cpuSeconds = figures.at(5).toDouble();
    return open;
}

// The best of runs by time; the peak rise is the smallest one seen.
struct Best
{
    Open best;
    double smallestRise = 1e300;
    int runs = 0;

    void take(const Open &open)
    {
        if (!open.ok)
            return;
        ++runs;
        smallestRise = std::min(smallestRise, open.peakRise);
        if (!best.ok || open.seconds < best.seconds)
            best = open;
    }
};

// The time to touch every page of fresh memory once, per 4 KiB page and per 2 MiB page (the
// latter 0 where the system hands out no huge pages on request): the best of three runs, and the
// first one, which may find the memory that the others get back from the one before.
struct FirstTouch
{
    double smallPage = 0, smallFirst = 0, hugePage = 0, hugeFirst = 0;
};

FirstTouch firstTouch()
{
    const size_t size = size_t(256) << 20;
    FirstTouch touch;
    for (int huge = 0; huge < 2; ++huge) {
        double best = 1e300, first = 0;
        for (int run = 0; run < 3; ++run) {
            void *memory
                = mmap(nullptr, size + HugePages::pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (memory == MAP_FAILED)
                return touch;
            char *aligned = reinterpret_cast<char *>((reinterpret_cast<quintptr>(memory) + HugePages::pageSize - 1)
                                                     & ~quintptr(HugePages::pageSize - 1));
            if (huge && madvise(aligned, size, MADV_HUGEPAGE) != 0) {
                munmap(memory, size + HugePages::pageSize);
                return touch;
            }
            QElapsedTimer timer;
            timer.start();
            for (size_t at = 0; at < size; at += 4096)
                aligned[at] = 1;
            const double seconds = timer.nsecsElapsed() / 1e9;
            best = std::min(best, seconds);
            if (run == 0)
                first = seconds;
            munmap(memory, size + HugePages::pageSize);
        }
        const double pages = huge ? double(size / HugePages::pageSize) : double(size / 4096);
        (huge ? touch.hugePage : touch.smallPage) = best / pages;
        (huge ? touch.hugeFirst : touch.smallFirst) = first / pages;
    }
    return touch;
}

double loadAverage()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    return load.open(QIODevice::ReadOnly) ? load.readAll().split(' ').value(0).toDouble() : -1;
}

void printTarget(const char *name, double value, const char *unit, double ratio, const QString &baseline,
                 const char *bound, double limit, bool atMost, double checked, bool verdict = true)
{
    const char *result = !verdict ? "no verdict" : (atMost ? checked <= limit : checked >= limit) ? "met" : "missed";
    std::printf("%-46s %14.3f %-8s %8.3gx  %s; target %s %.3g: %s\n", name, value, unit, ratio, qPrintable(baseline),
                bound, limit, result);
    std::fflush(stdout);
}

} // namespace

int runChild(const QStringList &arguments)
{
    // The heap as the editor sets it up.
    HeapSettings::keepFreedMemoryLittle();
    const QString path = arguments.value(0);
    if (arguments.contains(QString::fromLatin1(oneThread)))
        WorkPool::global().setWidth(1);
    const qint64 rssBefore = statusValue("VmRSS:");
    const bool peakKnown = resetPeakRss();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    QSharedPointer<DFile> file = DFileFactory::getFile(path, false);
    if (!file->stream())
        return 1;
    const QSharedPointer<QVector<DFileCard>> index = file->cards(true);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    const double peak = peakKnown ? double(statusValue("VmHWM:") - rssBefore) : 0;
    std::printf("%.6f %d %.0f %d %.0f %.6f\n", seconds, index->size(), peak, int(HugePages::enabled()),
                anonymousHugeBytes(), cpu);
    std::fflush(stdout);
    // The index and the text are not given back: the measure has ended.
    _exit(0);
}

void printLines(const QVector<Deck> &decks, double fieldScanSeconds)
{
    const int cores = WorkPool::usableCores();
    const FirstTouch cost = firstTouch();
    QString touch = QStringLiteral("first touch %1 us a 4 KiB page (first run %2)")
                        .arg(cost.smallPage * 1e6, 0, 'f', 2)
                        .arg(cost.smallFirst * 1e6, 0, 'f', 2);
    if (cost.hugePage > 0)
        touch += QStringLiteral(", %1 us a 2 MiB page (first run %2)")
                     .arg(cost.hugePage * 1e6, 0, 'f', 0)
                     .arg(cost.hugeFirst * 1e6, 0, 'f', 0);
    else
        touch += QStringLiteral(", no huge pages on request");
    std::printf("9 the 4M decks in fresh processes: %d cores, load %.2f, %s\n", cores, loadAverage(),
                qPrintable(touch));
    std::fflush(stdout);

    // Interleaved, for each deck: the pool and one thread, each as the program runs (no huge
    // pages) and with them asked for (glibc's heap on huge pages, the big blocks advised).
    const QString with = QStringLiteral("glibc.malloc.hugetlb=1");
    QVector<Best> runs(decks.size() * 4);
    for (int run = 0; run < 3; ++run) {
        for (int d = 0; d < decks.size(); ++d) {
            for (int kind = 0; kind < 4; ++kind)
                runs[d * 4 + kind].take(runOpen(decks.at(d).path, kind & 1, kind & 2 ? with : QString()));
        }
    }
    for (const Best &best : qAsConst(runs)) {
        if (!best.runs) {
            std::printf("9 a measuring process failed\n");
            return;
        }
    }
    const Open &p = runs.at(0).best;
    const double cards = p.cards;
    const Open &s = runs.at(1).best;
    printTarget("9 open + decode + index, pool (4M small)", p.seconds, "s", p.seconds / fieldScanSeconds,
                QStringLiteral("field scan of its text; %1 cores, %2; CPU time %3 s (one thread %4 s)")
                    .arg(cores)
                    .arg(touch)
                    .arg(p.cpuSeconds, 0, 'f', 3)
                    .arg(s.cpuSeconds, 0, 'f', 3),
                "<=", 0.6, true, p.seconds, cores >= 8);
    printTarget("9 the same against its field scan", p.seconds / fieldScanSeconds, "x", p.seconds / fieldScanSeconds,
                QStringLiteral("field scan %1 s").arg(fieldScanSeconds, 0, 'f', 3), "<=", 2, true,
                p.seconds / fieldScanSeconds);
    printTarget("9 open + decode + index, one thread (4M)", cards / s.seconds / 1e6, "Mcards/s",
                s.seconds / fieldScanSeconds, QStringLiteral("field scan: time / time; %1 s").arg(s.seconds, 0, 'f', 3),
                ">=", 2, false, cards / s.seconds / 1e6);
    printTarget("9 pool / one thread (4M)", s.seconds / p.seconds, "x", s.seconds / p.seconds,
                QStringLiteral("one thread; %1 cores").arg(cores), ">=", 5, false, s.seconds / p.seconds, cores >= 8);

    // Huge pages asked for against the program as it runs (which asks for none), per deck and way
    // of running: the peak rise of the resident size (the smallest over the runs) and the best
    // time. Huge pages pay for themselves where they take no more memory and less time; the
    // target holds for the program as it runs: where it has huge pages, they cost at most 5 %
    // more memory.
    for (int d = 0; d < decks.size(); ++d) {
        for (int single = 0; single < 2; ++single) {
            const Best &on = runs.at(d * 4 + single + 2);
            const Best &off = runs.at(d * 4 + single);
            const double memory = on.smallestRise / off.smallestRise;
            const double time = on.best.seconds / off.best.seconds;
            const double asRuns = off.best.hugePages ? memory : 1.0;
            const QByteArray name
                = QStringLiteral("9 peak rise, huge pages asked / as runs, %1, %2")
                      .arg(decks.at(d).name, single ? QStringLiteral("1 thread") : QStringLiteral("pool"))
                      .toLatin1();
            printTarget(name.constData(), on.smallestRise / on.best.cards, "B/card", memory,
                        QStringLiteral("as runs: %1 B/card, %2; time %3 s / %4 s = %5x; %6 MB on huge pages; %7; "
                                       "as the program runs / without huge pages %8x")
                            .arg(off.smallestRise / on.best.cards, 0, 'f', 1)
                            .arg(off.best.hugePages ? QStringLiteral("with huge pages") : QStringLiteral("none"))
                            .arg(on.best.seconds, 0, 'f', 3)
                            .arg(off.best.seconds, 0, 'f', 3)
                            .arg(time, 0, 'f', 3)
                            .arg(on.best.onHugePages / 1e6, 0, 'f', 0)
                            .arg(on.best.hugePages ? (memory <= 1 && time < 1 ? QStringLiteral("they pay")
                                                                              : QStringLiteral("they do not pay"))
                                                   : QStringLiteral("no huge pages given"))
                            .arg(asRuns, 0, 'f', 2),
                        "<=", 1.05, true, asRuns);
        }
    }
    if (!runs.at(2).best.hugePages)
        std::printf("  (the runs with GLIBC_TUNABLES=%s had no huge pages)\n", qPrintable(with));
}

} // namespace LargeOpenBench
