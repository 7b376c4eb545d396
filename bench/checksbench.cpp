// The checking tools against the card index build of the same text, taken in the same run.
#include "checksbench.h"
#include "core/run/workpool.h"

#include "benchsupport.h"
#include "busyload.h"
#include "deckgenerator.h"

#include "checks/crossreferencedialog.h"
#include "checks/syntaxcheck.h"
#include "core/card/cardlibrary.h"
#include "core/card/dfilecard.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "editor/editor.h"
#include "editor/output.h"
#include "modeltree/dmodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <numeric>

namespace {

const int cardCount = 1000000;

void print(const char *measure, double value, const char *unit, double ratio, const char *target, bool met)
{
    std::printf("%-52s %12.0f %-8s %7.2f  %-18s %s\n", measure, value, unit, ratio, target,
                *target ? (met ? "met" : "missed") : "");
    std::fflush(stdout);
}

QSharedPointer<DFile> textFile(const QTemporaryDir &folder, const QString &name, const QString &text)
{
    QSharedPointer<DFile> file = DFileFactory::getFile(QDir(folder.path()).filePath(name), true);
    file->setText(text);
    return file;
}

// One run of the document walk: its time and the rise of the peak resident size over it.
struct DocumentRun
{
    double time = 0;
    qint64 peakRise = -1;
    SyntaxCheck::Counts counts;
    int findings = 0;
};

DocumentRun checkDocumentOnce(const DDocument *document)
{
    DocumentRun run;
    const bool peakReset = resetPeakRss();
    const qint64 before = statusValue("VmRSS:");
    run.time = seconds([&] {
        run.counts = SyntaxCheck::checkDocument(document, -1, -1, false,
                                                [&run](const QString &, const QTextCursor &) { ++run.findings; });
    });
    if (peakReset)
        run.peakRise = qMax<qint64>(0, statusValue("VmHWM:") - before);
    return run;
}

// The check over the same text open in a shown editor, against the file walk's time.
void benchDocumentCheck(const QTemporaryDir &folder, const QString &text, int cards, double textTime)
{
    const QString path = QDir(folder.path()).filePath(QStringLiteral("syntaxopen.bdf"));
    if (!DeckGenerator::writeFile(path, text)) {
        std::printf("syntax check, open document: the deck cannot be written, skipped\n");
        return;
    }
    QSharedPointer<DFile> file = DFileFactory::getFile(path);
    Editor editor(file);
    editor.resize(1000, 800);
    editor.show();
    const PaintCounter painted(editor.viewport());
    waitForPaint(painted, 0);
    const DDocument *document = file->document();

    const DocumentRun open = checkDocumentOnce(document);
    if (open.counts.cards != cards || open.findings)
        std::printf("  (%d cards, %d findings in the document; %d cards in the text)\n", open.counts.cards,
                    open.findings, cards);
    const double ratio = open.time / textTime;
    print("syntax check, open document (1M small, clean)", open.counts.cards / open.time, "cards/s", ratio,
          "time <= 2x file", ratio <= 2.0);
    if (open.peakRise < 0) {
        std::printf("  (the peak resident size cannot be reset: no memory figure)\n");
    } else {
        const double perCard = double(open.peakRise) / qMax(open.counts.cards, 1);
        print("  peak memory rise of the document walk, per card", perCard, "B", 0.0, "<= 50 B", perCard <= 50.0);
    }

    // After an edit the document's text cache is taken again by the walk.
    QTextCursor(file->document()).insertText(QStringLiteral("$\n"));
    const DocumentRun edited = checkDocumentOnce(document);
    print("  the same after an edit (text cache taken again)", edited.counts.cards / edited.time, "cards/s",
          edited.time / textTime, "", false);
    if (edited.peakRise >= 0)
        std::printf("  (peak rise %.0f B per card, %.1f B per character of the text)\n",
                    double(edited.peakRise) / qMax(edited.counts.cards, 1), double(edited.peakRise) / text.size());
}

void benchSyntaxCheck(const QTemporaryDir &folder)
{
    const QString text = DeckGenerator(cardCount, DeckGenerator::Small).deck();
    QSharedPointer<DFile> file = textFile(folder, QStringLiteral("syntax.bdf"), text);
    // The card index of the same text in one chunk on the calling thread.
    int indexed = 0;
    const QString indexText = file->text(true);
    const double indexTime = seconds([&] { indexed = DFileCard::index(indexText, file.data(), 1)->size(); });
    print("baseline: card index, 1 chunk, 1 thread (1M small)", indexed / indexTime, "cards/s", 1.0, "", false);

    SyntaxCheck::Counts counts;
    int findings = 0;
    const double checkTime = seconds([&] {
        findings = 0;
        counts = SyntaxCheck::checkText(text, false, [&findings](const QString &, int, int) { ++findings; });
    });
    const double ratio = checkTime / indexTime;
    print("syntax check, file walk (1M small, clean)", counts.cards / checkTime, "cards/s", ratio, "time <= 1.5x",
          ratio <= 1.5);
    if (findings)
        std::printf("  (%d findings on the clean deck)\n", findings);

    benchDocumentCheck(folder, text, counts.cards, checkTime);

    // A warning on every tenth card, its lines going into an output dock.
    const QString warned
        = smallDeckText(cardCount, [](int line) { return line % 10 == 9 ? QStringLiteral("XCARD   1\n") : QString(); });
    Output output;
    const double warnedTime = seconds([&] {
        counts = SyntaxCheck::checkText(warned, false, [&output](const QString &line, int position, int length) {
            output.appendFilePosition(QStringLiteral("warned.bdf"), line, position, length);
        });
    });
    std::printf("  (%d cards, %d warnings)\n", counts.cards, counts.warnings);
    print("  the same, a warning every 10th card into an Output", counts.cards / warnedTime, "cards/s",
          warnedTime / indexTime, "", false);
}

// Loads the model's card table with all levels and waits for it; the seconds taken.
double loadTable(DModel *table)
{
    QElapsedTimer timer;
    timer.start();
    table->loadModel(0);
    while (table->isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return timer.elapsed() / 1000.0;
}

void benchCrossReference(const QTemporaryDir &folder)
{
    QStringList parts;
    const QString modelPath = DeckGenerator::writeModel(folder.path(), cardCount, &parts);
    if (modelPath.isEmpty()) {
        std::printf("cross reference: the model cannot be written, skipped\n");
        return;
    }
    // The baseline: the card indexes of the same files, built one after another on one thread,
    // their texts read before.
    QStringList paths = parts;
    paths.prepend(modelPath);
    QVector<QSharedPointer<DFile>> files;
    for (const QString &path : qAsConst(paths)) {
        files.append(DFileFactory::getFile(path));
        files.last()->text(true);
    }
    int indexed = 0;
    const double indexTime = seconds([&] {
        indexed = 0;
        for (const QSharedPointer<DFile> &file : qAsConst(files))
            indexed += DFileCard::index(file->text(true), file.data())->size();
    });
    print("baseline: card index of the 8-file model, 1 thread", indexed / indexTime, "cards/s", 1.0, "", false);

    const QSharedPointer<DFile> model = DFileFactory::getFile(modelPath);
    DModel *table = model->fileTree()->cardModel;
    loadTable(table);
    const int cards = table->rowCount();
    {
        DSettings settings;
        for (const char *list : {"missing", "orphan", "duplicate", "duplicate2L", "duplicate2R"})
            settings.setValue(QStringLiteral("crossref/%1Flag").arg(QLatin1String(list)), 255);
        settings.setValue(QStringLiteral("crossref/buffer"), 100);
    }
    // The dialog's run on the loaded table: the fetch on the pool and the four checks.
    CrossReferenceDialog dialog;
    dialog.setModelFile(model);
    int lines = 0;
    QObject::connect(dialog.toolReport(), &ToolReport::textWritten, [&lines](const QString &) { ++lines; });
    QObject::connect(dialog.toolReport(), &ToolReport::filePositionWritten,
                     [&lines](const QString &, const QString &, int, int) { ++lines; });
    // The run's steps, timed by the status messages that begin them.
    QElapsedTimer runClock;
    QVector<QPair<QString, double>> statuses;
    QObject::connect(dialog.toolReport(), &ToolReport::statusPosted, [&](const QString &text, int) {
        statuses.append({text, runClock.nsecsElapsed() / 1e9});
    });
    const qint64 heapBefore = heapInUse();
    runClock.start();
    const double checkTime = seconds([&] { dialog.done(QDialog::Accepted); });
    const qint64 heapAfter = heapInUse();
    const double ratio = checkTime / indexTime;
    const auto stepTime = [&](const char *status) {
        for (int i = 0; i + 1 < statuses.size(); ++i) {
            if (statuses.at(i).first == QLatin1String(status))
                return statuses.at(i + 1).second - statuses.at(i).second;
        }
        return 0.0;
    };
    const double steps[] = {stepTime("Cross-referencing..."), stepTime("Checking for missing cards..."),
                            stepTime("Checking for orphaned cards..."), stepTime("Checking for duplicate cards..."),
                            stepTime("Checking for secondary duplicate cards...")};
    std::printf("  (of which the fetch %.3f s; the checks: missing %.3f s, orphans %.3f s, duplicates "
                "%.3f s, secondary duplicates %.3f s; the rest %.3f s; of %.3f s)\n",
                steps[0], steps[1], steps[2], steps[3], steps[4],
                checkTime - std::accumulate(std::begin(steps), std::end(steps), 0.0), checkTime);
    std::printf("  (%d cards, %d report lines)\n", cards, lines);
    print("cross reference: fetch + 4 checks (all lists, B=100)", cards / checkTime, "cards/s", ratio, "time <= 1x",
          ratio <= 1.0);
    print("  heap held by the fetched items, per card", double(heapAfter - heapBefore) / qMax(cards, 1), "B", 0.0, "",
          false);

    // The fetch on the pool, the GUI thread waiting by events: 8 threads against 1, each on a freshly
    // loaded table; the best of three runs of each, taken in turn, with the CPU time of the best.
    WorkPool &pool = WorkPool::global();
    const int threads = pool.width();
    QHash<double, double> cpuOf;
    const auto fetchTime = [&](int poolThreads) {
        loadTable(table);
        // The rows of the table before are freed on the pool: not a part of the fetch.
        pool.waitForDone();
        pool.setWidth(poolThreads);
        const double cpuBefore = cpuSeconds();
        const double time = seconds([&] { table->concurrentFetchMore(QModelIndex()); });
        cpuOf.insert(time, cpuSeconds() - cpuBefore);
        pool.setWidth(threads);
        return time;
    };
    const RunsInTurn fetches = runsInTurn([&] { return fetchTime(8); }, [&] { return fetchTime(1); }, 3);
    const double fetchTimes[2] = {*std::min_element(fetches.baselines.cbegin(), fetches.baselines.cend()),
                                  *std::min_element(fetches.values.cbegin(), fetches.values.cend())};
    const double scaling = fetchTimes[0] / fetchTimes[1];
    // On a busy machine the CPU times tell what the threads would give on idle cores.
    std::printf("  (1 thread %.3f s, %.3f s of CPU; 8 threads %.3f s, %.3f s of CPU; load %s)\n", fetchTimes[0],
                cpuOf.value(fetchTimes[0]), fetchTimes[1], cpuOf.value(fetchTimes[1]),
                qPrintable(BusyLoad::loadAverage()));
    const int cores = WorkPool::usableCores();
    if (cores >= 8) {
        print("concurrentFetchMore, 8 threads vs 1", cards / fetchTimes[1], "cards/s", scaling, "rate >= 4x",
              scaling >= 4.0);
    } else {
        std::printf("  (%d cores: no verdict on the scaling)\n", cores);
        print("concurrentFetchMore, 8 threads vs 1", cards / fetchTimes[1], "cards/s", scaling, "", false);
    }
    table->clearModel();
}

} // namespace

void runChecksBench()
{
    if (!CardLibrary::isLoaded() && !loadCardLibrary()) {
        std::printf("checking tools: no card library, skipped\n");
        return;
    }
    QTemporaryDir folder;
    benchSyntaxCheck(folder);
    benchCrossReference(folder);
}
