#ifndef BENCHSUPPORT_H
#define BENCHSUPPORT_H

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

class QWidget;

// Counts the paint events of a viewport; a paint event has ended when the call that delivered it returns.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *viewport);
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override;
};

// The longest lateness of a short timer on the GUI thread while it runs: the longest pause of the
// event loop, as a user feels it.
class PauseMonitor : public QObject
{
public:
    PauseMonitor();
    void start();
    void stop();
    double longestMs() const { return longest / 1e6; }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    int timer = 0;
};

// Processes events until a paint has happened after `before` and no further events cause one.
void waitForPaint(const PaintCounter &counter, int before);
void sendKey(QWidget *widget, int key, Qt::KeyboardModifiers modifiers, const QString &text = QString());
double median(QVector<double> values);
// Seconds taken by a function: the best of a few runs for short work.
double seconds(const std::function<void()> &work, int runs = 1);
// Runs of a measure and of its baseline taken in turn (the baseline first), so that a drift of
// the machine's speed reaches both alike: what each run returns, such as its time.
struct RunsInTurn
{
    QVector<double> values;
    QVector<double> baselines;
};
RunsInTurn runsInTurn(const std::function<double()> &value, const std::function<double()> &baseline, int runs);
// One figure of a measure and of its baseline, such as the best or the median of their runs.
struct MeasureAndBaseline
{
    double value;
    double baseline;
};
// The best of a few runs of a measure and of its baseline, taken in turn.
MeasureAndBaseline secondsInTurn(const std::function<void()> &work, const std::function<void()> &baseline, int runs);
// The small-field deck of the core benchmark, header first, cut to lineCount lines; before each line
// whose 0-based number insertedLine gives a non-empty text that text (one line with its line feed)
// stands instead of the next card.
QString smallDeckText(int lineCount, const std::function<QString(int line)> &insertedLine = {});
// The offscreen platform unless QT_QPA_PLATFORM names another; call before making the application.
void useOffscreenByDefault();
// Loads the card library that "rezave/nastranVersion" names ("NX Nastran 10" when the setting is
// missing); false without a library.
bool loadCardLibrary();
// Heap bytes in use (malloc arenas and mapped blocks).
qint64 heapInUse();
// The field scan that the card index is measured against: every line cut into 10 fields of 8
// columns (a tab to the next multiple of 8), fields 2-9 trimmed and each non-blank one converted
// (an int, or a double by from_chars when it holds "."), 16 bytes stored per converted field and
// 32 per line that begins with a letter, in two buffers of fresh memory sized from a line count.
qint64 fieldScan(const QString &text);
// A size of /proc/self/status in bytes ("VmRSS:", "VmHWM:" ...); -1 when it cannot be read.
qint64 statusValue(const char *key);
// Resets the peak resident size to the current one; false where the system does not allow it.
bool resetPeakRss();
// User and system time of all threads of this process.
double cpuSeconds();

#endif // BENCHSUPPORT_H
