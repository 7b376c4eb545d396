#include "longlinebench.h"

#include "benchsupport.h"
#include "busyload.h"
#include "deckgenerator.h"

#include "core/settings/dsettings.h"
#include "editor/editor.h"
#include "editor/linelengthlimit.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace LongLineBench {

const char childOption[] = "--measure-long-open";

namespace {

// About 1 GB and 100 MB of small-field cards.
const int gigabyteCards = 20000000;
const int hundredMegabyteCards = 2000000;

// What one child measured.
struct Open
{
    bool ok = false; // the child ran and printed its figures
    bool shown = false; // the file opened in a window
    double seconds = 0; // from the open until it ended (shown and painted, or refused)
    double pauseMs = 0; // the longest pause of the event loop meanwhile
    double peakRise = 0; // bytes the peak resident size rose by
    double keystrokeMs = -1; // a letter typed at the start of the first line until painted
    QString message; // the box the open showed, if any
};

// Writes the deck of cardCount small-field cards with every line feed replaced by separator
// (none: the lines as they are), a slice of cards at a time. Returns its size, or -1.
qint64 writeDeck(const QString &path, int cardCount, char separator)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    const DeckGenerator deck(cardCount, DeckGenerator::Small);
    const int slice = 200000;
    for (int first = -1; first < deck.cardCount(); first += first < 0 ? 1 : slice) {
        QByteArray bytes = first < 0 ? DeckGenerator::header().toUtf8()
                                     : deck.cards(first, qMin(slice, deck.cardCount() - first)).toUtf8();
        if (separator)
            bytes.replace('\n', separator);
        if (file.write(bytes) != bytes.size())
            return -1;
    }
    return file.size();
}

// Writes one line of length characters (cards' text, line feeds replaced by blanks) and a line
// feed. Returns its size, or -1.
qint64 writeLine(const QString &path, int length)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    QByteArray bytes = DeckGenerator(length / 20 + 16, DeckGenerator::Small).cards(0, length / 20 + 16).toUtf8();
    bytes.replace('\n', ' ');
    bytes.truncate(length);
    bytes.append('\n');
    return file.write(bytes) == bytes.size() ? file.size() : -1;
}

Open runOpen(const QString &path)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(childOption), path});
    Open open;
    if (!child.waitForFinished(1800000) || child.exitCode() != 0)
        return open;
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    const int lineEnd = output.indexOf(QLatin1Char('\n'));
    const QStringList figures = output.left(lineEnd).split(QLatin1Char(' '));
    if (figures.size() != 5)
        return open;
    open.ok = true;
    open.shown = figures.at(0) == QLatin1String("1");
    open.seconds = figures.at(1).toDouble();
    open.pauseMs = figures.at(2).toDouble();
    open.peakRise = figures.at(3).toDouble();
    open.keystrokeMs = figures.at(4).toDouble();
    open.message = lineEnd < 0 ? QString() : output.mid(lineEnd + 1).trimmed();
    return open;
}

QString outcome(const Open &open)
{
    if (!open.ok)
        return QStringLiteral("the child failed");
    return open.shown ? QStringLiteral("opened") : QStringLiteral("refused");
}

void printOpen(const char *name, const Open &open)
{
    std::printf("  %s: %s in %.1f s, longest pause %.0f ms, peak rise %.2f GB", name, qPrintable(outcome(open)),
                open.seconds, open.pauseMs, open.peakRise / 1e9);
    if (open.keystrokeMs >= 0)
        std::printf(", a letter typed at line 1 until painted %.1f ms", open.keystrokeMs);
    std::printf("\n");
    if (!open.message.isEmpty())
        std::printf("    its message: %s\n",
                    qPrintable(QString(open.message).replace(QLatin1Char('\n'), QLatin1Char('|'))));
    std::fflush(stdout);
}

// A deck with a long line against its baseline: the pause and the peak memory rise.
void printVerdicts(const char *name, const Open &open, const Open &baseline)
{
    const double pauseTarget = BusyLoad::pauseTarget() * 1000;
    const bool pauseMet = open.ok && open.pauseMs <= pauseTarget;
    std::printf("%-44s %8.0f ms %8.0f ms  target <= %.0f ms %s (%s, load %s)\n",
                qPrintable(QStringLiteral("%1: longest pause").arg(QLatin1String(name))), open.pauseMs,
                baseline.pauseMs, pauseTarget, pauseMet ? "met" : "missed", qPrintable(BusyLoad::describe()),
                qPrintable(BusyLoad::loadAverage()));
    const double ratio = baseline.peakRise > 0 ? open.peakRise / baseline.peakRise : 0;
    const bool memoryMet = open.ok && baseline.ok && ratio <= 1.0;
    std::printf("%-44s %8.2f GB %8.2f GB %6.2fx  target <= 1 %s\n",
                qPrintable(QStringLiteral("%1: peak memory rise").arg(QLatin1String(name))), open.peakRise / 1e9,
                baseline.peakRise / 1e9, ratio, memoryMet ? "met" : "missed");
    std::fflush(stdout);
}

// Closes every modal box as it shows, keeping the text of the first.
class BoxCloser : public QObject
{
public:
    BoxCloser()
    {
        connect(&poll, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (text.isEmpty())
                text = box->text();
            box->done(QMessageBox::Ok);
        });
        poll.start(20);
    }
    QString text;

private:
    QTimer poll;
};

} // namespace

int runChild(const QStringList &arguments)
{
    const QString path = arguments.value(arguments.indexOf(QString::fromLatin1(childOption)) + 1);
    {
        DSettings settings;
        for (const char *key :
             {"view/syntaxHighlight", "view/lineNumbers", "view/gridLines", "view/currentLineHighlight"})
            settings.setValue(QString::fromLatin1(key), true);
    }
    MdiArea area;
    area.resize(1000, 800);
    area.show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    BoxCloser boxes;
    const qint64 before = statusValue("VmRSS:");
    resetPeakRss();
    PauseMonitor monitor;
    monitor.start();
    QElapsedTimer clock;
    clock.start();
    area.addFile(path);
    Editor *editor = area.subWindowList().isEmpty() ? nullptr : area.subWindowList().first()->editor;
    if (editor) {
        PaintCounter counter(editor->viewport());
        editor->viewport()->update();
        waitForPaint(counter, 0);
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    monitor.stop();
    const double peakRise = double(statusValue("VmHWM:") - before);
    double keystroke = -1;
    if (editor) {
        editor->moveCursor(QTextCursor::Start);
        PaintCounter counter(editor->viewport());
        QElapsedTimer key;
        key.start();
        sendKey(editor, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        waitForPaint(counter, 0);
        keystroke = key.nsecsElapsed() / 1e6;
    }
    std::printf("%d %.3f %.1f %.0f %.1f\n%s\n", editor ? 1 : 0, seconds, monitor.longestMs(), peakRise, keystroke,
                qPrintable(boxes.text));
    std::fflush(stdout);
    // The process ends without closing the window: the figures are out.
    std::_Exit(0);
}

void printLines()
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("longline.bdf"));
    struct Deck
    {
        const char *name;
        int cards;
        char separator;
    };
    // Each deck is written, opened and removed before the next: one gigabyte on disk at a time.
    const auto measure = [&](const Deck &deck) {
        const qint64 size = writeDeck(path, deck.cards, deck.separator);
        Open open;
        if (size >= 0)
            open = runOpen(path);
        QFile::remove(path);
        if (size < 0)
            std::printf("  %s: cannot be written (is the temporary folder full?)\n", deck.name);
        else
            std::printf("  %s: %.0f MB on disk\n", deck.name, size / 1e6);
        printOpen(deck.name, open);
        return open;
    };
    std::printf("Decks of a very long line, opened into a shown document area (highlighting, line numbers, grid "
                "lines and current-line highlighting on), each in a process of its own\n");
    std::fflush(stdout);
    const Open gigabyteLines = measure({"1 GB in ordinary lines", gigabyteCards, 0});
    const Open gigabyteLine = measure({"1 GB in one line", gigabyteCards, ' '});
    printVerdicts("1 GB in one line", gigabyteLine, gigabyteLines);
    const Open hundredLines = measure({"100 MB in ordinary lines", hundredMegabyteCards, 0});
    const Open hundredCr = measure({"100 MB with CR-only line ends", hundredMegabyteCards, '\r'});
    printVerdicts("100 MB with CR-only line ends", hundredCr, hundredLines);

    // What the limit lets through: one line of its length opens, and the window's cost of it.
    const qint64 size = writeLine(path, int(LineLengthLimit::maximum));
    const Open atLimit = size >= 0 ? runOpen(path) : Open();
    QFile::remove(path);
    printOpen(qPrintable(QStringLiteral("one line of %1 characters (the limit)").arg(LineLengthLimit::maximum)),
              atLimit);
    std::printf("%-44s %8.0f ms  a letter typed in it %.1f ms (info: the limit's cost)\n",
                "a line at the limit: longest pause", atLimit.pauseMs, atLimit.keystrokeMs);
    std::fflush(stdout);
}

} // namespace LongLineBench
