// The card table benchmark: the 8-file model of 1M small-field cards loaded, completed, sorted,
// filtered, shown and scrolled through the card table, each against a plain baseline in the same run.
#include "benchsupport.h"
#include "busyload.h"
#include "cardviewbench.h"
#include "contentsbench.h"
#include "deckgenerator.h"
#include "stalltrace.h"

#include "app/heapsettings.h"
#include "core/card/cardlibrary.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/regex/idlist.h"
#include "core/run/workpool.h"
#include "core/save/filewriter.h"
#include "core/settings/dsettings.h"
#include "core/text/dutilities.h"
#include "modeltree/dmodel.h"
#include "modeltree/dmodelview.h"
#include "modeltree/dproxymodel.h"
#include "modeltree/modeltree.h"
#include "modeltree/treeiterator.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegExp>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtConcurrent>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>

namespace {

using CardVector = QSharedPointer<QVector<DFileCard>>;

// Sizes the model, the heading and the contents bench. The ID filter's range 1:500000 further down
// is a literal of its own and doesn't follow a change here.
const int cardCount = 1000000;

// Wall time of one call, from nanoseconds: 2,500,000 ns gives 2.5. The clock stops when work
// returns, so work that starts something in the background has to wait for it itself, as the load
// measure does with waitForLoad.
double milliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Short measures: five runs of each, a measure and its baseline in turn; the median of each.
MeasureAndBaseline medianPairs(const std::function<double()> &value, const std::function<double()> &baseline)
{
    const RunsInTurn times = runsInTurn(value, baseline, 5);
    return {median(times.values), median(times.baselines)};
}

// Prints one row and judges it by value over baseline: 120 ms against 100 ms is 1.20x, met for a
// target of 1.3. A baseline of 0 gives an infinite ratio or NaN, and both read as missed.
void report(const QString &measure, double value, double baseline, double target)
{
    const double ratio = value / baseline;
    std::printf("%-44s %10.1f ms %10.1f ms %8.2fx  <= %-4.3g %s\n", qPrintable(measure), value, baseline, ratio, target,
                ratio <= target ? "met" : "missed");
    // Flushed at once, so a finished measure is already out while the next long one runs, even
    // when the output goes to a pipe.
    std::fflush(stdout);
}

// Keeps this thread's event loop turning until the watcher is finished. The watcher reports its
// end through that loop, so simply blocking here would hold up the completion being waited for. A
// load must have been started before the call.
void waitForLoad(DModel *model)
{
    while (!model->loadWatcher()->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
}

// A minimal table model of precomputed texts: the plain baseline of the scrolling measures.
class TextTable : public QAbstractTableModel
{
public:
    // Keeps a reference, not a copy, so the vector passed in must outlive the table, and a
    // temporary must not be passed.
    explicit TextTable(const QVector<QStringList> &columns) : columns(columns) { }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A valid parent has no rows, which keeps the table flat when a tree view asks for
        // children. The row count is that of the first column, so there must be at least one
        // column and the others must be as long.
        return parent.isValid() ? 0 : columns.first().size();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : columns.size();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Roles such as font, colour and size hint get an empty QVariant, which leaves the view
        // its defaults and keeps the baseline down to a text lookup.
        if (role != Qt::DisplayRole)
            return {};
        return columns.at(index.column()).at(index.row());
    }

private:
    const QVector<QStringList> &columns;
};

// Both in milliseconds. The clock is restarted between them, so scrollToEnd doesn't include
// firstPaint.
struct ScrollTimes
{
    double firstPaint = 0;
    double scrollToEnd = 0;
};

// Takes a view that has not been shown yet. Attaching the model is passed in as a function so that
// its cost falls inside the first-paint time, together with layout and showing.
ScrollTimes scroll(QTreeView *view, const std::function<void()> &attach)
{
    ScrollTimes times;
    QElapsedTimer timer;
    timer.start();
    attach();
    // Set up before show(), so that the very first paint of the viewport is counted.
    PaintCounter counter(view->viewport());
    view->resize(1000, 800);
    view->show();
    waitForPaint(counter, 0);
    times.firstPaint = timer.nsecsElapsed() / 1e6;
    // The count just before the key is sent; the wait is for a paint beyond it, so those already
    // counted don't end the second measure.
    const int before = counter.paints;
    timer.restart();
    view->setFocus();
    sendKey(view, Qt::Key_End, Qt::ControlModifier);
    waitForPaint(counter, before);
    times.scrollToEnd = timer.nsecsElapsed() / 1e6;
    return times;
}

} // namespace

// The sections share one model, proxy and set of files, and each relies on the state the one
// before leaves behind, so they can't be reordered freely. A missed target changes the printed
// word and not the exit code; 1 is returned when the model can't be written.
int main(int argc, char *argv[])
{
    // Has to come before QApplication is constructed, because Qt chooses its platform plugin
    // there.
    useOffscreenByDefault();
    HeapSettings::keepFreedMemoryLittle();
    QApplication app(argc, argv);
    BusyLoad::threadsPerCore(app.arguments());
    const std::unique_ptr<StallTrace> stalls(StallTrace::fromEnvironment());
    if (!loadCardLibrary())
        std::fprintf(stderr, "warning: no card library loaded; every card is unknown\n");
    const QStringList arguments = QCoreApplication::arguments();
    // Leaves before the 8-file model is written, so this run has the 4M card view bench alone. Its
    // counterpart --no-4m drops that bench from the end of a full run.
    if (arguments.contains(QStringLiteral("--only-4m"))) {
        benchCardView4m();
        return 0;
    }

    QTemporaryDir folder;
    // An invalid folder and a failed write both end up as an empty path, so the one test below
    // covers both.
    const QString modelPath = folder.isValid() ? DeckGenerator::writeModel(folder.path(), cardCount) : QString();
    if (modelPath.isEmpty()) {
        std::fprintf(stderr, "cannot write the 8-file model\n");
        return 1;
    }
    std::printf("Corvale card table benchmark: %d cards in 8 INCLUDE files, %d threads, library %s\n", cardCount,
                WorkPool::usableCores(),
                qPrintable(CardLibrary::isLoaded() ? CardLibrary::description() : QStringLiteral("none")));
    std::printf("%-44s %13s %13s %9s  %-7s\n", "measure", "card table", "baseline", "ratio", "target");

    // The tree, model and proxy are plain pointers reached through root, which stays in scope
    // until main returns.
    QSharedPointer<DFile> root = DFileFactory::getFile(modelPath, false);
    DFileTree *tree = root->fileTree();
    DModel *model = tree->cardModel;
    DProxyModel *proxy = tree->proxyModel;
    const QVector<QSharedPointer<DFile>> files = tree->allFiles(0);
    // Called for each file ahead of the first clock, so that what this first call costs isn't
    // charged to the load or to its baseline.
    for (const QSharedPointer<DFile> &file : files)
        file->stream();

    // 1. Load, no card index cached.
    {
        std::function<CardVector(const QSharedPointer<DFile> &)> index
            = [](const QSharedPointer<DFile> &file) { return file->cards(true); };
        // The load's bare work: the files are indexed in parallel on the pool and their results
        // are joined one at a time in file order, with no model or view involved.
        const auto plain = [&] {
            return milliseconds([&] {
                QtConcurrent::mappedReduced<DModelLoadResult>(
                    files, index, appendFileCards, QtConcurrent::OrderedReduce | QtConcurrent::SequentialReduce)
                    .waitForFinished();
            });
        };
        // Clearing the old table and waiting for the pool happen outside the clock; otherwise the
        // freeing of one run would compete with the next run's load.
        const auto load = [&] {
            model->clearModel();
            // A large table is freed on the pool: its card indexes are gone before the next load.
            WorkPool::global().waitForDone();
            return milliseconds([&] {
                model->loadModel(0);
                waitForLoad(model);
            });
        };
        // A run whose time is thrown away, so the first baseline that counts doesn't pay for cold
        // caches alone.
        plain();
        const MeasureAndBaseline load5 = medianPairs(load, plain);
        report(QStringLiteral("load (loadModel to completion)"), load5.value, load5.baseline, 1.3);
    }
    // The last load run leaves the model filled, and the baseline doesn't touch it, so the rows
    // can be counted without another load.
    const int rows = model->rowCount();
    std::printf("rows: %d\n", rows);

    // The display texts and keys of every row, precomputed for the baselines.
    QVector<const DFileCard *> records;
    QVector<int> ids;
    QVector<QStringList> texts(4);
    records.reserve(rows);
    // Entry i of records, of ids and of each texts column belongs to the same card; the baselines
    // index them side by side. Section 2 clears and reloads the model, so the record pointers are
    // from then on stored as plain values and not read through.
    for (const DModelItem *item : model->rootItem()->children) {
        records.append(item->card);
        ids.append(item->card->card.id);
        for (int column = 0; column < 4; ++column)
            texts[column].append(model->index(item->row, column).data().toString());
    }

    DModelView view;
    view.setSortable(true);
    view.setModel(proxy);
    view.resize(1000, 800);
    view.show();
    {
        // Waits out the first paint here, so that showing the view isn't mixed into the completion
        // measure that follows.
        PaintCounter counter(view.viewport());
        waitForPaint(counter, 0);
    }

    // 2. Completion on the GUI thread, with the shown view and its filter buttons.
    {
        // The least bookkeeping for the same rows: a list, a lookup by ID that allows duplicates,
        // and the distinct names, types and file names that filter buttons would offer.
        const auto plain = [&] {
            return milliseconds([&] {
                QVector<const DFileCard *> list;
                QMultiHash<int, const DFileCard *> byId;
                QSet<QString> names, types, fileNames;
                for (int i = 0; i < records.size(); ++i) {
                    list.append(records.at(i));
                    byId.insert(ids.at(i), records.at(i));
                    names.insert(texts.at(0).at(i));
                    types.insert(texts.at(2).at(i));
                    fileNames.insert(texts.at(3).at(i));
                }
            });
        };
        QElapsedTimer timer;
        double completion = 0;
        QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, [&] { timer.start(); });
        QObject::connect(model->loadWatcher(), &QFutureWatcher<void>::finished,
                         [&] { completion = timer.nsecsElapsed() / 1e6; });
        // Returns the time noted by the two connections instead of timing the whole call: the
        // clock restarts at each model reset, so the last reset before the watcher's finished
        // signal is the start. The indexing in the background before that reset stays out of the
        // figure.
        const auto complete = [&] {
            model->clearModel();
            WorkPool::global().waitForDone();
            QCoreApplication::processEvents();
            model->loadModel(0);
            waitForLoad(model);
            return completion;
        };
        const MeasureAndBaseline completion5 = medianPairs(complete, plain);
        QObject::disconnect(model, &QAbstractItemModel::modelAboutToBeReset, nullptr, nullptr);
        report(QStringLiteral("completion (onLoadFinished, view shown)"), completion5.value, completion5.baseline, 3);
    }

    // 3. Sorting by each column, ascending, the view attached.
    const char *columnNames[] = {"Name", "ID", "Type", "File"};
    for (int column = 0; column < 4; ++column) {
        // Sorts row numbers and not the texts themselves, as a proxy would. The order is rebuilt
        // before the clock starts, so each run begins from the unsorted rows.
        const auto plain = [&] {
            QVector<int> order(rows);
            std::iota(order.begin(), order.end(), 0);
            return milliseconds([&] {
                // IDs are compared as numbers. As texts, "10" would come before "9".
                if (column == 1)
                    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return ids[a] < ids[b]; });
                else
                    std::stable_sort(order.begin(), order.end(),
                                     [&](int a, int b) { return texts[column][a] < texts[column][b]; });
            });
        };
        const auto sort = [&] {
            // Column -1 is Qt's way to take sorting back. Done outside the clock, it keeps each
            // run from sorting rows that the previous run has already put in order.
            proxy->sort(-1);
            return milliseconds([&] { proxy->sort(column, Qt::AscendingOrder); });
        };
        const MeasureAndBaseline sort5 = medianPairs(sort, plain);
        report(QStringLiteral("sort by %1").arg(QLatin1String(columnNames[column])), sort5.value, sort5.baseline, 5);
    }
    proxy->sort(-1);

    // 4. Filters, each against a linear scan of the same test.
    {
        // One filter in two forms: apply sets it on the proxy, scan counts the matching rows in
        // the precomputed data. Both must express the same test, since their row counts are
        // compared; column tells which filter to reset.
        struct Filter
        {
            QString name;
            std::function<void()> apply;
            int column;
            std::function<int()> scan;
        };
        const QVector<Filter> filters {
            {QStringLiteral("filter Name \"CQUAD*\""), [&] { proxy->setFilterPattern(0, QStringLiteral("CQUAD*")); }, 0,
             [&] {
                 // exactMatch wants the whole text to fit the wildcard: "CQUAD4" and "cquad8"
                 // count, "XCQUAD4" doesn't.
                 const QRegExp pattern(QStringLiteral("CQUAD*"), Qt::CaseInsensitive, QRegExp::Wildcard);
                 return int(std::count_if(texts[0].cbegin(), texts[0].cend(),
                                          [&](const QString &text) { return pattern.exactMatch(text); }));
             }},
            {QStringLiteral("filter Type {\"Element\"}"), [&] { proxy->setFilterList(2, {QStringLiteral("Element")}); },
             2,
             [&] {
                 const QSet<QString> accepted {QStringLiteral("Element")};
                 return int(std::count_if(texts[2].cbegin(), texts[2].cend(),
                                          [&](const QString &text) { return accepted.contains(text); }));
             }},
            {QStringLiteral("filter ID \"1:500000\""), [&] { proxy->setFilterPattern(1, QStringLiteral("1:500000")); },
             1,
             [&] {
                 const IdList list(QStringLiteral("1:500000"));
                 return int(std::count_if(ids.cbegin(), ids.cend(), [&](int id) { return list.contains(id); }));
             }},
        };
        for (const Filter &filter : filters) {
            // Set by the baseline runs and read after them. The baseline leaves the proxy alone,
            // so the filter of the last timed run is still on when the row counts are compared.
            int expected = 0;
            const MeasureAndBaseline filter5 = medianPairs(
                [&] {
                    // Resets the column before the clock starts, so each run goes from the same
                    // state to the filtered one and doesn't set a filter that is already there.
                    proxy->setFilterList(filter.column, {QString()});
                    return milliseconds(filter.apply);
                },
                [&] { return milliseconds([&] { expected = filter.scan(); }); });
            if (proxy->rowCount() != expected)
                std::printf("warning: %s shows %d rows, the scan finds %d\n", qPrintable(filter.name),
                            proxy->rowCount(), expected);
            report(filter.name, filter5.value, filter5.baseline, 3);
            proxy->setFilterList(filter.column, {QString()});
        }
    }

    // 5. Scrolling: a fresh view until its first paint, then Ctrl+End; a plain tree view of the texts.
    {
        // The long-lived view is hidden so that its painting doesn't add to the times of the fresh
        // views.
        view.hide();
        QVector<double> cardPaint, cardEnd, plainPaint, plainEnd;
        for (int i = 0; i < 5; ++i) {
            {
                QTreeView plain;
                TextTable table(texts);
                // Spares the plain view measuring the height of each row, which would make the
                // baseline slow and the ratio flattering.
                plain.setUniformRowHeights(true);
                const ScrollTimes times = scroll(&plain, [&] { plain.setModel(&table); });
                plainPaint << times.firstPaint;
                plainEnd << times.scrollToEnd;
            }
            {
                // Outside the clock, so that each turn's card view starts from an invalidated
                // proxy and not from what the previous turn built up.
                proxy->invalidate();
                DModelView cards;
                cards.setSortable(true);
                const ScrollTimes times = scroll(&cards, [&] { cards.setModel(proxy); });
                cardPaint << times.firstPaint;
                cardEnd << times.scrollToEnd;
            }
            // Handles the events the two destroyed views left behind before the next turn is
            // timed.
            QCoreApplication::processEvents();
        }
        report(QStringLiteral("time to first paint"), median(cardPaint), median(plainPaint), 2);
        report(QStringLiteral("Ctrl+End to painted"), median(cardEnd), median(plainEnd), 2);
        const int withChildren
            = int(std::count_if(model->rootItem()->children.cbegin(), model->rootItem()->children.cend(),
                                [](const DModelItem *item) { return !item->children.isEmpty(); }));
        std::printf("reference rows made while scrolling: %d\n", withChildren);
    }

    // 6. Memory: the model's own heap per row, the card index built before; then the proxy's and
    // a shown view's after their first paint.
    {
        // Detached first, so that nothing this view holds for the model's rows grows or shrinks
        // between the two heap readings.
        view.setModel(nullptr);
        model->clearModel();
        WorkPool::global().waitForDone();
        // Holding the shared pointers keeps the card indexes alive across the load, so they are
        // part of the reading before it and the difference is the model's own. For example,
        // 100,000,000 bytes more for 1,000,000 rows is 100 B/row, met.
        QVector<CardVector> indexes;
        for (const QSharedPointer<DFile> &file : files)
            indexes.append(file->cards(false));
        malloc_trim(0);
        const qint64 before = heapInUse();
        model->loadModel(0);
        waitForLoad(model);
        const qint64 loaded = heapInUse();
        const double perRow = double(loaded - before) / model->rowCount();
        std::printf("%-44s %10.1f B/row %24s  <= 128  %s\n", "heap held by the loaded model", perRow, "",
                    perRow <= 128 ? "met" : "missed");
        proxy->invalidate();
        malloc_trim(0);
        // A new starting point with the model loaded, so the second figure covers the proxy and
        // the new view together, without the model.
        const qint64 beforeView = heapInUse();
        DModelView shown;
        shown.setSortable(true);
        shown.setModel(proxy);
        shown.resize(1000, 800);
        PaintCounter counter(shown.viewport());
        shown.show();
        waitForPaint(counter, 0);
        std::printf("%-44s %10.1f B/row\n", "heap of the proxy and the view, first paint",
                    double(heapInUse() - beforeView) / model->rowCount());
    }

    // 7. The contents outline of a large F06 and of the small-field deck.
    benchContents(folder, cardCount);

    // 8. Export of the formatted cards of the entire model, force converted to large field, to a file.
    {
        ModelTree dock;
        root->setIsNastranModel(true);
        dock.setModelFile(root);
        dock.setCardMode(true);
        waitForLoad(model);
        // The same flags go to the dock and to exportWalker, so the walk and Export now are
        // measured on the same export.
        const int options = ModelTree::ExportCards | ModelTree::ExportAllItems | ModelTree::ExportToFile
            | ModelTree::ExportCardsConvertAll | ModelTree::ExportCardsFixed | ModelTree::ExportCardsLarge;
        dock.setExportOptions(options);
        const int cards = model->rowCount();

        // The walk against a loop that copies the same records and texts from the top rows.
        const auto plainCopy = [&] {
            return milliseconds([&] {
                struct Copy
                {
                    DCard card;
                    QString text;
                };
                QVector<Copy> copies;
                QHash<DFile *, QString> fileTexts;
                // A card is known by its file and position. Two rows with the same pair, as when a
                // file is included twice, give one copy.
                QSet<QPair<const DFile *, int>> seen;
                for (int row = 0; row < cards; ++row) {
                    const DFileCard *card = DModel::itemFromIndex(model->index(row, 0))->card;
                    if (seen.contains({card->file, card->position}))
                        continue;
                    seen.insert({card->file, card->position});
                    // Each file's text is fetched once and kept for its other cards. The cut below
                    // is by character: position 160 and length 80 takes characters 160 to 239.
                    auto text = fileTexts.find(card->file);
                    if (text == fileTexts.end())
                        text = fileTexts.insert(card->file, card->file->text(true));
                    copies.append({card->card, text->mid(card->position, card->length)});
                }
            });
        };
        const auto walk = [&] {
            bool stale = false;
            // The caller owns the walker. Deleting it inside the clock matches the baseline, whose
            // copies are also freed before its clock stops.
            return milliseconds([&] { delete dock.exportWalker(options, &stale); });
        };
        plainCopy();
        const MeasureAndBaseline walk5 = medianPairs(walk, plainCopy);
        report(QStringLiteral("export walk (formatted, entire model)"), walk5.value, walk5.baseline, 2);

        malloc_trim(0);
        const qint64 before = heapInUse();
        bool stale = false;
        std::unique_ptr<TreeIterator> walker(dock.exportWalker(options, &stale));
        // Read while the walker is still alive, since it holds the copies; qMax keeps an empty
        // walk from dividing by zero.
        std::printf("%-44s %10.1f B/card (%d items)\n", "heap held by the collected copies",
                    double(heapInUse() - before) / qMax(1, walker->itemCount()), walker->itemCount());
        walker.reset();

        // Export now until the file is written, against converting the cards' text and saving it.
        QString text;
        // Takes what follows the last BEGIN BULK line: "SOL 101\nBEGIN BULK\nGRID" gives "GRID". A
        // file without that line is taken whole.
        for (const QSharedPointer<DFile> &file : files)
            text += file->text(true).section(QStringLiteral("BEGIN BULK\n"), -1);
        const QString target = folder.filePath(QStringLiteral("export.txt"));
        const auto plainExport = [&] {
            return milliseconds([&] {
                // A fresh copy per run, so each one converts the original text and not the
                // previous result.
                QString converted = text;
                DUtilities::convertCards(converted, 2, true, false);
                QString error;
                FileWriter::write(target, converted.toUtf8(), &error);
            });
        };
        // Answers the file dialog of Export now with the target.
        QTimer answerer;
        answerer.setInterval(1);
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            // The modal dialog runs an event loop of its own and the caller doesn't go on until it
            // closes, so the answer has to come from a timer firing inside that loop. Other modal
            // widgets are left alone.
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                dialog->selectFile(target);
                // Called by name because accept() is protected in QFileDialog.
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
        const auto exportNow = [&] {
            // The wait below takes the target's existence as a sign of the end, so the file of an
            // earlier run has to go first or it would pass for the new one.
            QFile::remove(target);
            answerer.start();
            const double ms = milliseconds([&] {
                QMetaObject::invokeMethod(&dock, "on_actionExportNow_triggered");
                // Both conditions are needed: the file can exist while the export is still going
                // on, and the dock can be idle before any file is there.
                while (dock.isExporting() || !QFileInfo::exists(target))
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            });
            answerer.stop();
            return ms;
        };
        plainExport();
        const MeasureAndBaseline export5 = medianPairs(exportNow, plainExport);
        report(QStringLiteral("export now to file written"), export5.value, export5.baseline, 1.5);
    }
    if (!arguments.contains(QStringLiteral("--no-4m")))
        benchCardView4m();
    return 0;
}
