#include "cardviewbench.h"
#include "core/run/workpool.h"

#include "benchsupport.h"
#include "busyload.h"
#include "deckgenerator.h"

#include "core/card/dfilecard.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/text/ddocument.h"
#include "editor/documentrelease.h"
#include "editor/mdiarea.h"
#include "modeltree/dmodel.h"
#include "modeltree/dmodelview.h"
#include "modeltree/modeltree.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCursor>

#include <malloc.h>

#include <cstdio>
#include <memory>

namespace {

const int deckCards = 4000000;

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // Large tables are freed on the pool, which then gives the memory back.
    WorkPool::global().waitForDone();
}

void printRatio(const char *name, double value, double baseline, const char *unit, double target)
{
    const double ratio = value / baseline;
    std::printf("%-44s %10.1f %s %10.1f %s %8.2fx  <= %-4.3g %s\n", name, value, unit, baseline, unit, ratio, target,
                ratio <= target ? "met" : "missed");
    std::fflush(stdout);
}

struct CardView
{
    double load = 0; // ms from Card View until the table is painted
    double pause = 0; // the longest pause of the event loop meanwhile, ms
    double index = 0; // ms of the one-thread card index of the same text
    double progress = -1; // ms from Card View until the card table's progress strip follows a load
    int rows = 0;
    QString loadAverage; // the machine's load once the table was painted
};

// A user's session: the deck opened (and a line typed at its start when edit is set), Card View
// clicked, the window closed and the anchor released (the dock then shows no file, as the main
// window answers its request).
CardView openAndClose(const QString &path, ModelTree &dock, MdiArea &area, bool edit = false)
{
    CardView figures;
    QSharedPointer<DFile> file = DFileFactory::getFile(path, false);
    file->setIsNastranModel(true);
    if (!area.addFile(file))
        return figures;
    settle();
    QElapsedTimer timer;
    {
        const QString text = file->text(true);
        timer.start();
        DFileCard::index(text, file.data(), 1);
        figures.index = timer.nsecsElapsed() / 1e6;
    }

    dock.setModelFile(file);
    if (edit) {
        QTextCursor(file->loadedDocument).insertText(QStringLiteral("$ typed\n"));
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    DModel *model = file->fileTree()->cardModel;
    std::unique_ptr<BusyLoad> load = std::make_unique<BusyLoad>();
    PauseMonitor monitor;
    monitor.start();
    timer.restart();
    dock.setCardMode(true);
    // The load starts once open documents' texts are taken; the strip follows the load watcher.
    const auto noteProgress = [&] {
        if (figures.progress < 0 && (!model->loadWatcher()->isFinished() || model->isLoaded()))
            figures.progress = timer.nsecsElapsed() / 1e6;
    };
    noteProgress();
    while (model->isLoading() || !model->isLoaded() || model->isDirty()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        noteProgress();
    }
    {
        PaintCounter counter(dock.cardView()->viewport());
        dock.cardView()->viewport()->update();
        waitForPaint(counter, 0);
    }
    figures.load = timer.nsecsElapsed() / 1e6;
    monitor.stop();
    figures.pause = monitor.longestMs();
    figures.loadAverage = BusyLoad::loadAverage();
    load.reset();
    figures.rows = model->rowCount();

    dock.setCardMode(false);
    // Closed without saving the edit, as a No to the question does.
    file->loadedDocument->setModified(false);
    area.closeAllSubWindows();
    settle();
    // A large document is emptied in slices after its window has gone.
    while (DocumentRelease::pending() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    // The bench holds the file no longer than a user does.
    file.reset();
    dock.setAnchor(false);
    dock.setModelFile(QSharedPointer<DFile>());
    settle();
    return figures;
}

} // namespace

void benchCardView4m()
{
    QTemporaryDir folder;
    const QString small = QDir(folder.path()).filePath(QStringLiteral("small.bdf"));
    const QString path = QDir(folder.path()).filePath(QStringLiteral("deck4m.bdf"));
    if (!DeckGenerator::writeFile(small, DeckGenerator(1000, DeckGenerator::Small).deck())
        || !DeckGenerator::writeFile(path, DeckGenerator(deckCards, DeckGenerator::Small).deck())) {
        std::fprintf(stderr, "cannot write the 4M-card deck\n");
        return;
    }
    std::printf("4M-card deck in the card view: %.1f MB on disk\n", QFileInfo(path).size() / 1e6);
    std::fflush(stdout);

    ModelTree dock;
    dock.resize(600, 800);
    dock.show();
    MdiArea area;
    area.resize(1000, 800);
    area.show();
    // A small deck first, so that the threads and caches of any session stand before the measure.
    openAndClose(small, dock, area);
    malloc_trim(0);
    const qint64 residentBefore = statusValue("VmRSS:");
    const CardView deck = openAndClose(path, dock, area);
    const qint64 residentAfter = statusValue("VmRSS:");
    if (deck.rows == 0) {
        std::fprintf(stderr, "cannot open the 4M-card deck\n");
        return;
    }

    std::printf("  %d rows in the card table\n", deck.rows);
    printRatio("card view of the 4M deck (load to painted)", deck.load, deck.index, "ms", 1.3);
    const double target = BusyLoad::pauseTarget() * 1000;
    std::printf("%-44s %10.1f ms %24s  <= %.0f  %s (%s, load %s)\n", "  longest pause of the event loop meanwhile",
                deck.pause, "", target, deck.pause <= target ? "met" : "missed", qPrintable(BusyLoad::describe()),
                qPrintable(deck.loadAverage));
    printRatio("resident size after closing (after, before)", residentAfter / 1e6, residentBefore / 1e6, "MB", 1.1);

    // The same after a line was typed: the document's text is taken again, in slices, for the load.
    const CardView edited = openAndClose(path, dock, area, true);
    std::printf("%-44s %10.1f ms %24s  <= %.0f  %s (%s, load %s)\n", "  longest pause, Card View after an edit",
                edited.pause, "", target, edited.pause <= target ? "met" : "missed", qPrintable(BusyLoad::describe()),
                qPrintable(edited.loadAverage));
    std::printf("%-44s %10.1f ms %24s  <= 100  %s\n", "  progress shown, Card View after an edit", edited.progress, "",
                edited.progress >= 0 && edited.progress <= 100 ? "met" : "missed");
    printRatio("Card View after an edit (the first load)", edited.load, deck.load, "ms", 1.0);
}
