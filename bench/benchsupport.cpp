/*
 * Supplies the benchmarks with their probes and their input. Paints are counted by an event filter
 * and pauses by the lateness of a timer, so both need a running event loop; the memory and
 * processor figures come from the C library and from Linux's /proc. The timing helpers build on
 * each other: secondsInTurn() runs seconds() through runsInTurn() and keeps the smallest time of
 * each side.
 */
#include "benchsupport.h"

#include "deckgenerator.h"

#include "core/card/cardlibrary.h"
#include "core/settings/dsettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QWidget>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

PaintCounter::PaintCounter(QWidget *viewport)
{
    viewport->installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject *, QEvent *event)
{
    // The filter sees the event before the viewport does, so the count rises before the painting
    // is done; returning false lets the viewport paint as usual.
    if (event->type() == QEvent::Paint)
        ++paints;
    return false;
}

namespace {

const int pauseTick = 5; // ms

} // namespace

PauseMonitor::PauseMonitor()
{
    clock.start();
}

void PauseMonitor::start()
{
    // Ends a timer still running from an earlier start, whose ticks would otherwise mix with the
    // new ones.
    stop();
    longest = 0;
    last = clock.nsecsElapsed();
    timer = startTimer(pauseTick, Qt::PreciseTimer);
}

void PauseMonitor::stop()
{
    if (timer)
        killTimer(timer);
    timer = 0;
}

void PauseMonitor::timerEvent(QTimerEvent *)
{
    const qint64 now = clock.nsecsElapsed();
    // Lateness is the gap between two ticks less the interval: ticks 12 ms apart count as 7 ms. An
    // early tick gives a negative number, which never replaces the longest.
    longest = qMax(longest, now - last - pauseTick * qint64(1000000));
    last = now;
}

void waitForPaint(const PaintCounter &counter, int before)
{
    // There is no time limit, so a paint must have happened since before was read or still be due.
    while (counter.paints == before)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Three rounds in a row without a paint count as settled; a paint in between starts the count
    // again.
    for (int settled = 0; settled < 3;) {
        const int paints = counter.paints;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        settled = counter.paints == paints ? settled + 1 : 0;
    }
}

void sendKey(QWidget *widget, int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    // The values must not be empty. An even count gives the upper of the two middle values: of
    // four, the third smallest.
    return values.at(values.size() / 2);
}

qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    // Large blocks that malloc maps on their own are missing from uordblks, so hblkhd is added.
    return qint64(info.uordblks + info.hblkhd);
}

qint64 fieldScan(const QString &text)
{
    const QChar *data = text.constData();
    const int size = text.size();
    // One more than the line feeds, which is enough for a last line without one; the buffers below
    // rely on this bound and on at most 8 stored fields per line.
    qint64 lines = 1;
    for (int i = 0; i < size; ++i)
        lines += data[i].unicode() == '\n';
    struct Converted
    {
        double value;
        qint64 field;
    };
    struct Line
    {
        qint64 start, length, firstField, fields;
    };
    auto *fields = static_cast<Converted *>(std::malloc(size_t(lines) * 8 * sizeof(Converted)));
    auto *records = static_cast<Line *>(std::malloc(size_t(lines) * sizeof(Line)));
    qint64 fieldCount = 0;
    qint64 lineCount = 0;
    for (int start = 0; start < size;) {
        int end = start;
        while (end < size && data[end].unicode() != '\n')
            ++end;
        const qint64 firstField = fieldCount;
        int column = 0;
        int position = start;
        for (int field = 0; field < 10 && position < end; ++field) {
            const int fieldStart = position;
            const int limit = (field + 1) * 8;
            // The last field takes the rest of the line, whatever its length.
            while (position < end && (field == 9 || column < limit)) {
                // A tab at column 3 leads to 8, one at column 8 to 16. As limits are multiples of
                // 8 too, a tab never jumps past the end of its field.
                column = data[position].unicode() == '\t' ? (column / 8 + 1) * 8 : column + 1;
                ++position;
            }
            // The first and last fields are walked to keep the column right, but not stored.
            if (field < 1 || field > 8)
                continue;
            int b = fieldStart;
            int e = position;
            while (b < e && (data[b].unicode() == ' ' || data[b].unicode() == '\t'))
                ++b;
            while (e > b && (data[e - 1].unicode() == ' ' || data[e - 1].unicode() == '\t'))
                --e;
            if (b == e)
                continue;
            char copy[64];
            // Each character moves the column on by at least one, so these fields hold at most 8
            // characters and fit the buffer.
            const int n = qMin(e - b, 63);
            bool point = false;
            for (int i = 0; i < n; ++i) {
                copy[i] = char(data[b + i].unicode());
                point = point || copy[i] == '.';
            }
            double value = 0;
            if (point) {
                // Parsing stops at the first character that does not fit, so "1.5+3" gives 1.5;
                // text that is no number leaves the value at 0.
                std::from_chars(copy, copy + n, value);
            } else {
                int integer = 0;
                std::from_chars(copy, copy + n, integer);
                value = integer;
            }
            fields[fieldCount++] = {value, field + 1};
        }
        // An empty line gives 0 and so gets no record. Fields of lines that begin with something
        // else stay stored, though no record points to them.
        const ushort first = start < end ? data[start].unicode() : 0;
        if ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))
            records[lineCount++] = {start, end - start, firstField, fieldCount - firstField};
        start = end + 1;
    }
    const qint64 result = fieldCount + lineCount + qint64(fields[fieldCount ? fieldCount - 1 : 0].value);
    std::free(fields);
    std::free(records);
    return result;
}

double seconds(const std::function<void()> &work, int runs)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = qMin(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

RunsInTurn runsInTurn(const std::function<double()> &value, const std::function<double()> &baseline, int runs)
{
    RunsInTurn times;
    for (int i = 0; i < runs; ++i) {
        times.baselines << baseline();
        times.values << value();
    }
    return times;
}

MeasureAndBaseline secondsInTurn(const std::function<void()> &work, const std::function<void()> &baseline, int runs)
{
    // Each turn times one run of each side. runs must be at least 1, since the smallest element of
    // an empty list cannot be read.
    const RunsInTurn times = runsInTurn([&] { return seconds(work); }, [&] { return seconds(baseline); }, runs);
    return {*std::min_element(times.values.cbegin(), times.values.cend()),
            *std::min_element(times.baselines.cbegin(), times.baselines.cend())};
}

QString smallDeckText(int lineCount, const std::function<QString(int line)> &insertedLine)
{
    const DeckGenerator deck(lineCount, DeckGenerator::Small);
    QString text = DeckGenerator::header();
    text.reserve(lineCount * 40);
    int lines = text.count(QLatin1Char('\n'));
    // k also advances for an inserted line, so the card of that turn is left out: an insertion at
    // k = 2 gives cards 0, 1, 3. The modulo starts the deck again when its cards run out.
    for (int k = 0; lines < lineCount; ++k) {
        const QString inserted = insertedLine ? insertedLine(lines) : QString();
        if (!inserted.isEmpty()) {
            text += inserted;
            ++lines;
            continue;
        }
        const QString card = deck.card(k % deck.cardCount());
        text += card;
        lines += card.count(QLatin1Char('\n'));
    }
    return text;
}

void useOffscreenByDefault()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

bool loadCardLibrary()
{
    {
        DSettings settings;
        if (!settings.contains(QStringLiteral("rezave/nastranVersion")))
            settings.setValue(QStringLiteral("rezave/nastranVersion"), QStringLiteral("NX Nastran 10"));
    }
    CardLibrary::rescanFolder();
    return CardLibrary::load();
}

qint64 statusValue(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix(key);
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The kernel gives the size in kB: "VmRSS:   1234 kB" leaves "1234" and returns 1263616.
        // The key needs its colon, or the number would not parse.
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

bool resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Seconds and microseconds are summed apart: 1 s + 2 s and 600000 + 700000 µs make 4.3.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
