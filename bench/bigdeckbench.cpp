// The tools on the 4M-card deck open in the document area, as a user runs them: the card table,
// the cross reference, a sort by ID, Modify to large field, its undo and closing the deck. Each run's
// longest pause of the event loop against the 0.5 s that a user still takes for live; Modify also
// against the card conversion of the same text and the memory of the document.
#include "bigdeckbench.h"
#include "core/run/offthread.h"
#include "core/run/workpool.h"

#include "benchsupport.h"
#include "busyload.h"
#include "deckgenerator.h"
#include "guipause.h"

#include "checks/crossreferencedialog.h"
#include "core/card/cardlibrary.h"
#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "core/text/dutilities.h"
#include "editor/documentrelease.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "filetools/modifydialog.h"
#include "modeltree/dmodel.h"
#include "modeltree/dmodelview.h"
#include "modeltree/dproxymodel.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

const int deckCards = 4000000;

void print(const char *measure, double value, const char *unit, double ratio, const char *target, bool met)
{
    std::printf("%-52s %12.2f %-8s %7.2f  %-18s %s\n", measure, value, unit, ratio, target,
                *target ? (met ? "met" : "missed") : "");
    std::fflush(stdout);
}

// A pause line: against 0.25 s, or 0.5 s beside the load of --busy; the load average after it.
void printPause(const char *measure, double pause)
{
    const double target = BusyLoad::pauseTarget();
    const QByteArray text = QStringLiteral("pause <= %1 s").arg(target).toLatin1();
    print(measure, pause, "s", pause / target, text.constData(), pause <= target);
    std::printf("  (%s, load %s)\n", qPrintable(BusyLoad::describe()), qPrintable(BusyLoad::loadAverage()));
    std::fflush(stdout);
}

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Runs a tool dialog as a user does: opened, Ok pressed once it shows.
void runDialog(QDialog &dialog)
{
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    });
    dialog.exec();
}

double mebibytes(qint64 bytes)
{
    return bytes / double(1 << 20);
}

// The views and tools as the bench runs them: every view switch on, every cross-reference list,
// Modify converting cards to large field alone.
void setUpTools()
{
    DSettings settings;
    for (const char *key : {"view/syntaxHighlight", "view/lineNumbers", "view/gridLines", "view/currentLineHighlight"})
        settings.setValue(QString::fromLatin1(key), true);
    for (const char *list : {"missing", "orphan", "duplicate", "duplicate2L", "duplicate2R"})
        settings.setValue(QStringLiteral("crossref/%1Flag").arg(QLatin1String(list)), 255);
    settings.setValue(QStringLiteral("crossref/buffer"), 100);
    for (const char *option : {"optNewline", "optExpandTabs", "optTrimSpaces", "optConvertCardsForced"})
        settings.setValue(QStringLiteral("modify/%1").arg(QLatin1String(option)), false);
    settings.setValue(QStringLiteral("modify/optConvertCards"), true);
    settings.setValue(QStringLiteral("modify/optConvertCardsTo"), 2);
}

// Closes the deck's windows (their changes dropped) and lets the event loop run until all they
// held is freed: the pool's tasks and the release of the document done, nothing left to do on the
// GUI thread. Returns the seconds it took.
double closeDeck(MdiArea *area, QSharedPointer<DFile> &file)
{
    for (MdiSubWindow *window : area->subWindowList())
        window->editor->document()->setModified(false);
    QElapsedTimer clock;
    clock.start();
    area->closeAllSubWindows();
    file.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    while (!WorkPool::global().isDone() || !offThreadPool().isDone() || DocumentRelease::pending() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    settle();
    return clock.elapsed() / 1000.0;
}

// The 4M deck written to a file in folder, the card library loaded; an empty path where either failed.
QString writeDeck(const QTemporaryDir &folder)
{
    if (!CardLibrary::isLoaded() && !loadCardLibrary()) {
        std::printf("4M deck: no card library, skipped\n");
        return QString();
    }
    const QString path = QDir(folder.path()).filePath(QStringLiteral("deck4m.bdf"));
    if (!DeckGenerator::writeFile(path, DeckGenerator(deckCards, DeckGenerator::Small).deck())) {
        std::fprintf(stderr, "cannot write the 4M-card deck\n");
        return QString();
    }
    return path;
}

// Opens the deck in the area as File > Open does; its window, or null.
MdiSubWindow *openDeck(MdiArea *area, const QString &path)
{
    area->addFile(path);
    settle();
    const QList<MdiSubWindow *> windows = area->subWindowList();
    return windows.isEmpty() ? nullptr : windows.first();
}

} // namespace

void runBigDeckBench()
{
    setUpTools();
    QTemporaryDir folder;
    const QString path = writeDeck(folder);
    if (path.isEmpty())
        return;
    std::printf("4M-card deck open in the document area (%.1f MB on disk), pause lines %s\n",
                QFileInfo(path).size() / 1e6, qPrintable(BusyLoad::describe()));

    auto *area = new MdiArea;
    area->resize(1200, 800);
    area->show();
    settle();
    const qint64 residentBefore = statusValue("VmRSS:");
    area->addFile(path);
    settle();
    if (area->subWindowList().isEmpty()) {
        std::fprintf(stderr, "the deck did not open\n");
        return;
    }
    const qint64 documentBytes = statusValue("VmRSS:") - residentBefore;
    print("  resident size of the open document (info)", mebibytes(documentBytes), "MiB", 0, "", false);
    QSharedPointer<DFile> file = area->subWindowList().first()->file();
    Editor *editor = area->subWindowList().first()->editor;
    GuiPause pause;
    QElapsedTimer clock;

    // The card table, as the card view loads it (info: its completion is the table's own).
    DModel *table = file->fileTree()->cardModel;
    std::unique_ptr<BusyLoad> load = std::make_unique<BusyLoad>();
    pause.start();
    clock.start();
    table->loadModel(0);
    while (table->isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    settle();
    std::printf("  card table loaded: %d rows in %.1f s, longest pause %.2f s (info; load %s)\n", table->rowCount(),
                clock.elapsed() / 1000.0, pause.stop(), qPrintable(BusyLoad::loadAverage()));
    load.reset();

    // The cross reference on the loaded table.
    {
        CrossReferenceDialog dialog(area);
        dialog.setModelFile(file);
        const BusyLoad load;
        pause.start();
        clock.start();
        runDialog(dialog);
        const double longest = pause.stop();
        std::printf("  cross reference: %.1f s\n", clock.elapsed() / 1000.0);
        printPause("cross reference, 4M deck: longest pause", longest);
    }

    // Sort by ID in a shown card view, as a click on the header asks for it, and back.
    {
        DModelView view;
        view.setSortable(true);
        view.setModel(file->fileTree()->proxyModel);
        view.resize(800, 600);
        view.show();
        settle();
        const BusyLoad load;
        pause.start();
        clock.start();
        view.header()->setSortIndicator(DModel::IdColumn, Qt::AscendingOrder);
        settle();
        const double longest = pause.stop();
        std::printf("  sort by ID: %.2f s\n", clock.elapsed() / 1000.0);
        printPause("sort by ID, 4M deck: longest pause", longest);
        view.header()->setSortIndicator(-1, Qt::AscendingOrder);
        settle();
    }

    // Modify to large field, active file, against the string conversion of the same text.
    {
        double baseTime = 0;
        {
            QString text = editor->document()->text();
            clock.start();
            DUtilities::convertCards(text, 2, false, false);
            baseTime = clock.elapsed() / 1000.0;
        }
        print("baseline: DUtilities::convertCards of the deck's text", deckCards / baseTime, "cards/s", 1.0, "", false);
        ModifyDialog dialog(area);
        settle();
        const bool peakKnown = resetPeakRss();
        const qint64 residentStart = statusValue("VmRSS:");
        std::unique_ptr<BusyLoad> modifyLoad = std::make_unique<BusyLoad>();
        pause.start();
        clock.start();
        runDialog(dialog);
        const double time = clock.elapsed() / 1000.0;
        const double longestRun = pause.stop();
        pause.start();
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        std::printf("  (longest pause in the run %.2f s, in the 3 s after it %.2f s)\n", longestRun, pause.stop());
        modifyLoad.reset();
        const double longest = longestRun;
        const qint64 peakRise = statusValue("VmHWM:") - residentStart;
        if (!editor->document()->findBlockByNumber(editor->document()->blockCount() / 2).text().contains('*'))
            std::fprintf(stderr, "error: the deck was not converted\n");
        const double ratio = time / baseTime;
        print("modify to large field, open 4M deck", deckCards / time, "cards/s", ratio, "time <= 3x", ratio <= 3);
        printPause("  longest pause", longest);
        if (peakKnown) {
            const double memory = double(peakRise) / documentBytes;
            print("  peak memory rise / the document's", mebibytes(peakRise), "MiB", memory, "<= 1.5x", memory <= 1.5);
        }
    }

    // Edit > Undo of the Modify, as the editor takes it back: in steps, with progress.
    {
        settle();
        const BusyLoad load;
        pause.start();
        clock.start();
        editor->undo();
        const double time = clock.elapsed() / 1000.0;
        const double longest = pause.stop();
        if (editor->document()->findBlockByNumber(editor->document()->blockCount() / 2).text().contains('*'))
            std::fprintf(stderr, "error: the Modify was not undone\n");
        std::printf("  undo of the modify: %.1f s\n", time);
        printPause("undo of the modify, 4M deck: longest pause", longest);
    }

    // Closing the deck (its changes dropped), until everything it held is released.
    editor = nullptr;
    std::unique_ptr<BusyLoad> closeLoad = std::make_unique<BusyLoad>();
    pause.start();
    const double closeTime = closeDeck(area, file);
    const double longest = pause.stop();
    closeLoad.reset();
    std::printf("  close: %.2f s, resident size after %.0f MiB (before the open %.0f MiB)\n", closeTime,
                mebibytes(statusValue("VmRSS:")), mebibytes(residentBefore));
    printPause("close the 4M deck: longest pause", longest);
    delete area;
}

void runWindowSequenceBench()
{
    setUpTools();
    QTemporaryDir folder;
    const QString path = writeDeck(folder);
    if (path.isEmpty())
        return;
    std::printf("4M-card deck, the window's sequence (open, Modify to large field, Undo, Redo, Undo, Redo, "
                "Undo, close), pause lines %s\n",
                qPrintable(BusyLoad::describe()));
    auto *area = new MdiArea;
    area->resize(1200, 800);
    area->show();
    settle();
    GuiPause pause;
    // Each step beside the load, its longest pause against the target.
    const auto step = [&pause](const char *measure, const std::function<void()> &run) {
        settle();
        const BusyLoad load;
        QElapsedTimer clock;
        pause.start();
        clock.start();
        run();
        settle();
        const double time = clock.elapsed() / 1000.0;
        const double longest = pause.stop();
        std::printf("  %s: %.1f s, resident size %.0f MiB\n", measure, time, mebibytes(statusValue("VmRSS:")));
        printPause(QByteArray("window sequence: ").append(measure).append(", longest pause").constData(), longest);
        return time;
    };

    // The baseline: the close of the deck never edited, in the same run.
    QSharedPointer<DFile> file;
    if (!openDeck(area, path)) {
        std::fprintf(stderr, "the deck did not open\n");
        return;
    }
    file = area->subWindowList().first()->file();
    double untouchedClose = 0;
    {
        const BusyLoad load;
        untouchedClose = closeDeck(area, file);
    }
    print("baseline: close of the deck never edited", untouchedClose, "s", 1.0, "", false);

    MdiSubWindow *window = nullptr;
    step("open", [&] { window = openDeck(area, path); });
    if (!window) {
        std::fprintf(stderr, "the deck did not open\n");
        return;
    }
    file = window->file();
    Editor *editor = window->editor;
    const auto converted = [editor] {
        return editor->document()->findBlockByNumber(editor->document()->blockCount() / 2).text().contains('*');
    };
    {
        ModifyDialog dialog(area);
        settle();
        step("Modify to large field", [&] { runDialog(dialog); });
    }
    if (!converted())
        std::fprintf(stderr, "error: the deck was not converted\n");
    qint64 firstPair = 0;
    for (int i = 1; i <= 5; ++i) {
        const bool undoing = i % 2 == 1;
        const QByteArray measure = QStringLiteral("%1 %2").arg(undoing ? "Undo" : "Redo").arg((i + 1) / 2).toLatin1();
        step(measure.constData(), [&] {
            if (undoing)
                editor->undo();
            else
                editor->redo();
        });
        if (converted() == undoing)
            std::fprintf(stderr, "error: %s did not take the Modify %s\n", measure.constData(),
                         undoing ? "back" : "again");
        if (!undoing) {
            const qint64 resident = statusValue("VmRSS:");
            if (!firstPair)
                firstPair = resident;
            const double ratio = double(resident) / double(firstPair);
            print(QByteArray("  resident size after the pair ").append(QByteArray::number(i / 2)).constData(),
                  mebibytes(resident), "MiB", ratio, "<= 1.1x the first", ratio <= 1.1);
        }
    }
    editor = nullptr;
    window = nullptr;
    double closeTime = 0;
    step("close", [&] { closeTime = closeDeck(area, file); });
    const double ratio = closeTime / untouchedClose;
    print("window sequence: close until all is freed", closeTime, "s", ratio, "time <= 2x never edited", ratio <= 2);
    delete area;
}
