// The core benchmark: generates decks into a temporary folder and prints one line per measure.
#include "benchsupport.h"
#include "busyload.h"
#include "deckgenerator.h"
#include "largeopenbench.h"

#include "core/card/cardlibrary.h"
#include "core/card/dcard.h"
#include "core/card/dfilecard.h"
#include "core/card/replacementsink.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/regex/dregularexpression.h"
#include "core/run/workpool.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "core/text/documentreplacements.h"
#include "core/text/dutilities.h"
#include "core/text/replacedtext.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextStream>
#include <QtConcurrent>

#include <malloc.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <vector>

namespace {

// One printed line. The ratio has no fixed direction: for a time over a baseline's time lower is
// better, for a rate over a baseline's rate higher is, so the baseline text has to say how it was
// formed.
struct Measure
{
    QString name;
    double value;
    QString unit;
    double ratio;
    QString baseline;
};

// The column widths match the heading that main prints; change them together.
void print(const Measure &m)
{
    std::printf("%-46s %14.1f %-8s %8.3gx  %s\n", qPrintable(m.name), m.value, qPrintable(m.unit), m.ratio,
                qPrintable(m.baseline));
    // Output to a pipe or a file is block buffered, so without the flush a long run would show its
    // lines late and lose them if it were stopped.
    std::fflush(stdout);
}

// A measure with a target: the ratio (or value) against its bound, and whether it was met.
void printTarget(const Measure &m, const char *bound, double limit, bool atMost, double checked)
{
    // The bound is only the text that gets printed; atMost decides the comparison, so the two must
    // agree. The checked figure is passed separately because it need not be the ratio: the memory
    // lines check bytes per character or per card.
    const bool met = atMost ? checked <= limit : checked >= limit;
    std::printf("%-46s %14.1f %-8s %8.3gx  %s; target %s %.3g: %s\n", qPrintable(m.name), m.value, qPrintable(m.unit),
                m.ratio, qPrintable(m.baseline), bound, limit, met ? "met" : "missed");
    std::fflush(stdout);
}

// The speed-up asked of the parallel measures: half the usable cores, at most 4. With 6 cores it
// is 3, with 16 it is 4, with one it is 0.5.
double coreBoundTarget()
{
    return qMin(4.0, WorkPool::usableCores() / 2.0);
}

// Ends the whole process with code 1 on failure, so callers go on without checking.
void writeFile(const QString &path, const QString &text)
{
    if (!DeckGenerator::writeFile(path, text)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// Returns the bytes read, or 0 if the file cannot be opened. The callers here drop the result:
// they want the time taken, or the file's pages in the system's cache.
qint64 chunkedRead(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    // A read returns 0 at the end and -1 on an error; both end the loop, and the total so far is
    // returned.
    for (qint64 n; (n = file.read(chunk.data(), chunk.size())) > 0;)
        total += n;
    return total;
}

// A fresh file object for a path, with its text read.
QSharedPointer<DFile> freshFile(const QString &path)
{
    QSharedPointer<DFile> file = DFileFactory::getFile(path, false);
    file->stream();
    return file;
}

// The lines numbered 9: the 4M-card decks opened, decoded and indexed in fresh processes, with
// huge pages and without, against the field scan of the small deck's text.
void measureLargest(const QDir &dir, int cards)
{
    // The small format must stay first: the field scan below takes decks.first(), and printLines
    // expects the small deck at the front.
    QVector<LargeOpenBench::Deck> decks;
    for (DeckGenerator::Format format : {DeckGenerator::Small, DeckGenerator::Large, DeckGenerator::Free}) {
        const QString name = DeckGenerator::formatName(format);
        decks.append({name, dir.filePath(QStringLiteral("plate4m-%1.bdf").arg(name))});
        // The deck's text is a temporary, freed at the end of this statement, so only one such
        // text is held at a time.
        writeFile(decks.last().path, DeckGenerator(cards, format).deck());
        chunkedRead(decks.last().path); // into the page cache
    }
    double plateScan = 0;
    {
        // The text lives only in this block, so it is gone before the trim below and the child
        // processes do not run beside it.
        const QString text = freshFile(decks.first().path)->text(true);
        plateScan = seconds([&] { fieldScan(text); }, 2);
    }
    // Gives freed heap pages back to the system, leaving more memory to the children that are
    // started next.
    malloc_trim(0);
    LargeOpenBench::printLines(decks, plateScan);
}

} // namespace

// The order matters: child mode first, then the options, the load and the library, then all decks,
// then the measures. Later measures divide by figures of earlier ones (readTime, scanTime,
// oneFileRate, oneFileTime, textConversionTime), so a measure cannot be moved ahead of its
// baseline.
int main(int argc, char *argv[])
{
    // Qt picks its platform plugin while QApplication is constructed, so a default for it has to
    // be in place before that.
    useOffscreenByDefault();
    QApplication app(argc, argv);
    // Checked before the parser, which does not know this option and would end the process with an
    // error. It also comes before anything is printed, so the child's line of figures stands first
    // in its output.
    if (argc > 1 && qstrcmp(argv[1], LargeOpenBench::childOption) == 0) {
        loadCardLibrary();
        // Drops the program name and the option, leaving the deck and the optional one-thread
        // word.
        return LargeOpenBench::runChild(QCoreApplication::arguments().mid(2));
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Corvale core benchmark"));
    parser.addHelpOption();
    const QCommandLineOption larger(
        QStringLiteral("2m"),
        QStringLiteral("Also measure 2M-card decks and the 4M-card decks of a 2M-element plate."));
    parser.addOption(larger);
    const QCommandLineOption onlyLargest(QStringLiteral("4m"),
                                         QStringLiteral("Measure only the 4M-card decks (the lines numbered 9)."));
    parser.addOption(onlyLargest);
    const QCommandLineOption writeDeck(QStringLiteral("write-deck"),
                                       QStringLiteral("Write the 4M-card small-field deck to a file and exit."),
                                       QStringLiteral("file"));
    parser.addOption(writeDeck);
    const QCommandLineOption busy(QStringLiteral("busy"),
                                  QStringLiteral("Keep N threads spinning on every core while the measures run."),
                                  QStringLiteral("N"));
    parser.addOption(busy);
    // Handles the help option and unknown options itself by ending the process, so nothing below
    // runs for them.
    parser.process(app);
    const int plateCards = 4000000;
    // Takes precedence over the other options and needs neither the library nor the temporary
    // folder.
    if (parser.isSet(writeDeck)) {
        writeFile(parser.value(writeDeck), DeckGenerator(plateCards, DeckGenerator::Small).deck());
        return 0;
    }
    // The core's lines have no pauses of a window: the load stands beside all of them.
    const BusyLoad load(qMax(0, parser.value(busy).toInt()));
    BusyLoad::threadsPerCore(app.arguments());
    // Without the option its value is empty and converts to 0, and a negative number is raised to
    // 0. The load object lives until main returns, so it stands beside the child processes too.
    if (BusyLoad::threadsPerCore() > 0)
        std::printf("beside the load of %s\n", qPrintable(BusyLoad::describe()));

    // A missing library is no reason to stop: the measures still run, and the heading names the
    // library as none.
    if (!loadCardLibrary())
        std::fprintf(stderr, "warning: no card library loaded; every card is unknown\n");

    // Removes itself with all its decks when main returns, so every path made from it is valid
    // only until then.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const QDir dir(folder.path());
    // Returns before the decks of the other measures are written; the option for 2M-card decks has
    // no effect together with this one.
    if (parser.isSet(onlyLargest)) {
        std::printf("Corvale core benchmark, the 4M-card decks: %d cores, library %s\n", WorkPool::usableCores(),
                    qPrintable(CardLibrary::isLoaded() ? CardLibrary::description() : QStringLiteral("none")));
        measureLargest(dir, plateCards);
        return 0;
    }
    const int large = 1000000;
    const int small = 100000;
    QList<int> sizes {small, large};
    if (parser.isSet(larger))
        sizes << 2 * large;

    std::printf("Corvale core benchmark: %d cores (core-bound targets %.3g), library %s\n", WorkPool::usableCores(),
                coreBoundTarget(),
                qPrintable(CardLibrary::isLoaded() ? CardLibrary::description() : QStringLiteral("none")));
    // The ratio heading is 9 wide because the lines print 8 characters and an x.
    std::printf("%-46s %14s %-8s %9s  %s\n", "measure", "value", "unit", "ratio", "baseline");

    // Decks: every format at every size.
    QHash<QString, QString> paths;
    for (int size : sizes) {
        for (DeckGenerator::Format format : {DeckGenerator::Small, DeckGenerator::Large, DeckGenerator::Free}) {
            // The format's name and the card count, such as small1000000. Measures below look
            // decks up by such keys written out in full, so a change to the sizes or the format
            // names has to be made there too.
            const QString key = DeckGenerator::formatName(format) + QString::number(size);
            paths[key] = dir.filePath(key + QStringLiteral(".bdf"));
            writeFile(paths[key], DeckGenerator(size, format).deck());
        }
    }
    // The 8-file model: a main deck of INCLUDE lines, each part one eighth of the 1M cards.
    QStringList partPaths;
    // Returns the main deck's path and fills partPaths with the included files; an empty path
    // means that the model could not be written.
    const QString modelPath = DeckGenerator::writeModel(folder.path(), large, &partPaths);
    if (modelPath.isEmpty()) {
        std::fprintf(stderr, "cannot write the 8-file model\n");
        return 1;
    }

    // The deck that most baselines are taken from. A key that does not match would give an empty
    // path here, not an error.
    const QString reference = paths.value(QStringLiteral("small1000000"));
    // Held as a double so that the ratios to the file's size in measure 8 are not cut to whole
    // numbers.
    const double bytes = QFileInfo(reference).size();
    const double mib = bytes / (1 << 20);

    // 1. Reading the bytes.
    chunkedRead(reference); // warm the page cache
    const double readTime = seconds([&] { chunkedRead(reference); }, 3);
    const double readRate = mib / readTime;
    print({QStringLiteral("1 read bytes, 1 MiB chunks (1M small)"), readRate, QStringLiteral("MiB/s"), 1.0,
           QStringLiteral("itself")});

    // 0a. The field scan of the decoded text.
    const QString referenceText = freshFile(reference)->text(true);
    // The yardstick for indexing: measure 3 states its times as multiples of this one.
    const double scanTime = seconds([&] { fieldScan(referenceText); }, 3);
    print({QStringLiteral("0a field scan (1M small)"), referenceText.size() / scanTime / 1e6, QStringLiteral("Mchar/s"),
           1.0, QStringLiteral("itself")});

    // 0b and 2: decoding the bytes in memory, and DFile::stream, alternating; best of 3 each.
    QByteArray referenceBytes;
    {
        QFile file(reference);
        if (file.open(QIODevice::ReadOnly))
            referenceBytes = file.readAll();
    }
    // Larger than any real time, so the first run always replaces it.
    double utf8Time = 1e300;
    double streamTime = 1e300;
    // Taking turns lets a slow spell of the machine fall on both sides of the ratio instead of on
    // one.
    for (int run = 0; run < 3; ++run) {
        utf8Time = qMin(utf8Time, seconds([&] { QString::fromUtf8(referenceBytes).size(); }));
        streamTime = qMin(streamTime, seconds([&] {
                              QSharedPointer<DFile> file = DFileFactory::getFile(reference, false);
                              file->stream();
                          }));
    }
    referenceBytes.clear();
    print({QStringLiteral("0b QString::fromUtf8 of the bytes (1M small)"), mib / utf8Time, QStringLiteral("MiB/s"), 1.0,
           QStringLiteral("itself")});
    // The ratio is of times, so 1.25 lets the stream run at no less than 80% of the plain
    // decoder's rate.
    printTarget({QStringLiteral("2 DFile::stream (1M small)"), mib / streamTime, QStringLiteral("MiB/s"),
                 streamTime / utf8Time, QStringLiteral("time / 0b")},
                "<=", 1.25, true, streamTime / utf8Time);

    // 2b. The peak rise while decoding, per character of the text.
    {
        // Freed pages that stayed resident would be used again by the decoding and hide part of
        // the rise; trimming first makes the baseline honest.
        malloc_trim(0);
        const qint64 rssBefore = statusValue("VmRSS:");
        // If the peak cannot be reset, VmHWM may still hold a higher peak from earlier work, so
        // the line is left out.
        if (resetPeakRss()) {
            QSharedPointer<DFile> file = DFileFactory::getFile(reference, false);
            file->stream();
            const double peak = statusValue("VmHWM:") - rssBefore;
            // A QString takes 2 bytes a character, so the limit of 2.1 leaves 5% for everything
            // else. Holding the whole file's bytes beside the text would add about 1 more for
            // ASCII and miss it.
            const double perChar = peak / file->streamText.size();
            printTarget({QStringLiteral("2b peak rise while decoding (1M small)"), perChar, QStringLiteral("B/char"),
                         perChar, QStringLiteral("itself")},
                        "<=", 2.1, true, perChar);
        }
    }

    // 3. The index of one file in one chunk, on the calling thread.
    double oneFileRate = 0;
    // Both figures are set in the loop below by the 1M small deck alone, and measures 3p, 4 and 5
    // divide by them.
    double oneFileTime = 0;
    for (int size : sizes) {
        for (DeckGenerator::Format format : {DeckGenerator::Small, DeckGenerator::Large, DeckGenerator::Free}) {
            const QString key = DeckGenerator::formatName(format) + QString::number(size);
            QSharedPointer<DFile> file = freshFile(paths[key]);
            // Fetched before the clock starts, so that only the indexing is timed.
            const QString text = file->text(true);
            int cards = 0;
            // Best of three up to 1M cards, as the field scan: the first run of a large deck pays for
            // memory the system hands out fresh, the field scan's best run does not.
            const double time
                = seconds([&] { cards = DFileCard::index(text, file.data(), 1)->size(); }, size <= large ? 3 : 1);
            const double rate = cards / time;
            // The scan time is scaled to this deck's length. A text twice as long as the reference
            // that takes 6 scan times gives 6 * 0.5 = 3.
            const Measure measure {
                QStringLiteral("3 DFileCard::index, 1 chunk (%1 %2)").arg(size).arg(DeckGenerator::formatName(format)),
                rate, QStringLiteral("cards/s"), time / scanTime * (referenceText.size() / double(text.size())),
                QStringLiteral("time / 0a per char")};
            // Only this deck has a target. Its text is the one the field scan read, so the length
            // factor is 1 and the plain quotient of times equals the printed ratio.
            if (key == QLatin1String("small1000000")) {
                oneFileRate = rate;
                oneFileTime = time;
                printTarget(measure, "<=", 3, true, time / scanTime);
            } else {
                print(measure);
            }
        }
    }

    // 3p. The same file through DFile::cards, which cuts it into chunks.
    {
        QSharedPointer<DFile> file = freshFile(reference);
        int cards = 0;
        // Timed as often as the one-chunk run it is compared with, three times.
        const double time = seconds([&] { cards = file->cards(true)->size(); }, 3);
        // One-chunk time over chunked time is the speed-up: 0.8 s against 0.2 s would be 4.
        printTarget({QStringLiteral("3p DFile::cards, chunked (1M small)"), cards / time, QStringLiteral("cards/s"),
                     oneFileTime / time, QStringLiteral("3 time / this time")},
                    ">=", coreBoundTarget(), false, oneFileTime / time);
    }

    // 4. The index of the 8-file model, built in parallel.
    {
        // The main deck and all its parts are read here, outside the clock; the parallel part does
        // nothing but index.
        QList<QSharedPointer<DFile>> files {freshFile(modelPath)};
        for (const QString &path : partPaths)
            files << freshFile(path);
        int cards = 0;
        const double time = seconds([&] {
            // Blocks until every file is done, so the time includes the slowest one. The
            // std::function wrapper gives QtConcurrent the result type that it cannot take from a
            // bare lambda.
            const QList<int> counts = QtConcurrent::blockingMapped(
                files, std::function<int(const QSharedPointer<DFile> &)>([](const QSharedPointer<DFile> &file) {
                    return file->cards(true)->size();
                }));
            cards = std::accumulate(counts.begin(), counts.end(), 0);
        });
        const double rate = cards / time;
        // Rates are compared, not times, so the model need not hold exactly as many cards as the
        // reference deck.
        printTarget({QStringLiteral("4 model of 8 INCLUDE files, parallel (1M)"), rate, QStringLiteral("cards/s"),
                     rate / oneFileRate, QStringLiteral("rate / 3 rate")},
                    ">=", coreBoundTarget(), false, rate / oneFileRate);
    }

    // 5. Parsing and writing single cards.
    for (DeckGenerator::Format format : {DeckGenerator::Small, DeckGenerator::Large, DeckGenerator::Free}) {
        const DeckGenerator deck(small, format);
        // The card texts are made before the clock starts, otherwise the generator's work would
        // count as parsing.
        QStringList texts;
        for (int k = 0; k < deck.cardCount(); ++k)
            texts << deck.card(k);
        qint64 written = 0;
        const double time = seconds([&] {
            // One card object takes every text in turn, so the figure is for reuse, not for a new
            // object per card.
            DCard card;
            for (const QString &text : qAsConst(texts)) {
                // The reference points into the string in the list, which outlives the card;
                // qAsConst keeps the loop from detaching the list.
                card.parse(QStringRef(&text));
                written += card.toText(format).size();
            }
        });
        print({QStringLiteral("5 DCard::parse + toText (%1)").arg(DeckGenerator::formatName(format)),
               texts.size() / time, QStringLiteral("cards/s"), texts.size() / time / oneFileRate,
               QStringLiteral("3 one file")});
    }

    // 6. Converting a whole text.
    double textConversionTime = 0;
    for (DeckGenerator::Format target : {DeckGenerator::Large, DeckGenerator::Free}) {
        // Each target starts from a newly read text, so the second conversion does not see the
        // result of the first.
        QSharedPointer<DFile> file = freshFile(reference);
        QString text = file->text(true);
        int cards = 0;
        const double time = seconds([&] { cards = DUtilities::convertCards(text, target, false, false); });
        // Kept for 6d, which states the cost of the document's edits as a multiple of it.
        if (target == DeckGenerator::Large)
            textConversionTime = time;
        print({QStringLiteral("6 DUtilities::convertCards small -> %1 (1M)").arg(DeckGenerator::formatName(target)),
               cards / time, QStringLiteral("cards/s"), readTime / time, QStringLiteral("1 read")});
    }

    // 6d. The document form on a loaded file, in one edit block as the modify tool makes it.
    {
        QSharedPointer<DFile> file = DFileFactory::getFile(reference, false);
        file->load();
        int cards = 0;
        const double time = seconds([&] {
            // The edit block makes all changes one undo step, and Qt reports them when the block
            // ends, so endEditBlock belongs inside the clock.
            QTextCursor block(file->document());
            block.beginEditBlock();
            cards = DUtilities::convertCards(file->document(), DeckGenerator::Large, false);
            block.endEditBlock();
        });

        // What the document alone costs: the same card replacements as the document form hands
        // them on (a run of changed cards one replacement), found beforehand, put into a freshly
        // loaded document through a cursor in one edit block.
        struct Collected : ReplacementSink
        {
            // Stores the replacements instead of applying them, which splits finding the edits
            // from putting them in.
            std::vector<TextReplacement> edits;
            void add(TextReplacement edit) override { edits.push_back(std::move(edit)); }
        } collected;
        // The timed conversion has changed the document. The replacements are found in the
        // original text, so the document has to hold that text again before they are applied.
        file->load();
        const QString lines = file->document()->linesText();
        DUtilities::convertCards(lines, 0, lines.size(), ConversionOptions::DocumentCards, DeckGenerator::Large, false,
                                 ConversionOptions::CardsMet, nullptr, collected);
        // Moves the edits out of the list, so it can run only once; a second run would find
        // emptied replacements. The list keeps its length, which the line below still prints.
        const double applied = seconds([&] {
            DocumentReplacements edits(file->document());
            ReplacedText rewrite(lines, &edits);
            for (TextReplacement &edit : collected.edits)
                rewrite.add(std::move(edit));
            rewrite.finish();
        });
        // Measured against its floor: what is our own beside Qt's document.
        printTarget({QStringLiteral("6d convertCards on the document -> large (1M)"), cards / time,
                     QStringLiteral("cards/s"), time / applied, QStringLiteral("time / 6d floor")},
                    "<=", 1.1, true, time / applied);
        print({QStringLiteral("6d of it: the %1 edits put into the document").arg(collected.edits.size()),
               cards / applied, QStringLiteral("cards/s"), applied / textConversionTime,
               QStringLiteral("time / 6 large (floor)")});
    }

    // 7. A conditional search and the same search without its condition.
    {
        QSharedPointer<DFile> file = freshFile(paths.value(QStringLiteral("small100000")));
        const QString text = file->text(true);
        // GRID padded to the first 8-character field, then the next 8 characters captured as x.
        const QString plainPattern = QStringLiteral("^GRID    (?<x>.{8})");
        // The same pattern with a condition between the tildes: x must be a multiple of 100, so
        // 300 holds and 301 does not.
        const QString conditionPattern = QStringLiteral("^GRID    (?<x>~get_int('x')%100==0~.{8})");
        int plainCount = 0;
        const double plainTime = seconds(
            [&] {
                // The lambda runs three times; without the reset the count, and with it the rate,
                // would be three times too high.
                plainCount = 0;
                // Built inside the clock, as the conditional expression is below, so both times
                // include it. The multiline option lets ^ match at every line start.
                QRegularExpression expression(plainPattern, QRegularExpression::MultilineOption);
                for (QRegularExpressionMatchIterator it = expression.globalMatch(text); it.hasNext(); it.next())
                    ++plainCount;
            },
            3);
        int conditionCount = 0;
        const double conditionTime = seconds([&] {
            DRegularExpression expression(conditionPattern, QRegularExpression::MultilineOption);
            for (DRegularExpressionMatchIterator it = expression.globalMatch(text); it.hasNext(); it.next())
                ++conditionCount;
        });
        print({QStringLiteral("7 plain search, %1 GRID candidates (100k)").arg(plainCount), plainCount / plainTime,
               QStringLiteral("match/s"), 1.0, QStringLiteral("itself")});
        // The rate counts candidates, not hits, because the condition has to be worked out for
        // those that fail it as well.
        print({QStringLiteral("7 conditional search, %1 of them hold (100k)").arg(conditionCount),
               plainCount / conditionTime, QStringLiteral("cand/s"), plainTime / conditionTime,
               QStringLiteral("7 plain")});
    }

    // 8. Memory of the 1M-card index.
    {
        QSharedPointer<DFile> file = freshFile(reference);
        // Called ahead of the baselines so that memory the text needs is not charged to the index.
        file->text(true);
        malloc_trim(0);
        // Two gauges for two questions: heap in use for what the index keeps, resident size for
        // the highest point while it is built.
        const qint64 heapBefore = heapInUse();
        const qint64 rssBefore = statusValue("VmRSS:");
        const bool peakKnown = resetPeakRss();
        // The pointer has to stay alive until the heap is read below, or the index could already
        // be freed by then.
        QSharedPointer<QVector<DFileCard>> index = file->cards(true);
        const qint64 peak = statusValue("VmHWM:") - rssBefore;
        const qint64 retained = heapInUse() - heapBefore;
        const double cards = index->size();
        // Only the peak depends on the reset; the heap line below is printed either way.
        if (peakKnown)
            printTarget({QStringLiteral("8 peak memory of the 1M index"), peak / cards, QStringLiteral("B/card"),
                         peak / bytes, QStringLiteral("file bytes")},
                        "<=", 300, true, peak / cards);
        // The target is checked on bytes per card, while the ratio column shows the same memory as
        // a multiple of the file's size.
        printTarget({QStringLiteral("8 heap held by the 1M index"), retained / cards, QStringLiteral("B/card"),
                     retained / bytes, QStringLiteral("file bytes")},
                    "<=", 200, true, retained / cards);
    }

    // 9. The 4M-card decks of a 2M-element plate.
    if (parser.isSet(larger))
        measureLargest(dir, plateCards);
    // Missed targets show only in the printed lines; the exit code stays 0.
    return 0;
}
