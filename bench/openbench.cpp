#include "openbench.h"

#include "benchsupport.h"
#include "busyload.h"
#include "deckgenerator.h"

#include "core/text/ddocument.h"
#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "editor/dhighlighter.h"
#include "editor/editor.h"
#include "editor/fixedpitchfont.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "editor/output.h"
#include "search/search.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>

#include <cstdio>

namespace {

const int deckCards = 4000000;

struct OpenFigures
{
    double firstPaint = 0; // ms until the first paint that shows text
    double complete = 0; // ms until the whole document is in and painted
    double peakRise = 0; // bytes the peak resident size rose by
};

// Notes the time of the first paint of a text view that shows more than an empty line.
class FirstTextPaint : public QObject
{
public:
    explicit FirstTextPaint(const QElapsedTimer &clock) : clock(clock) { qApp->installEventFilter(this); }
    ~FirstTextPaint() override { qApp->removeEventFilter(this); }
    double at = -1;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (at < 0 && event->type() == QEvent::Paint) {
            auto *view = qobject_cast<QPlainTextEdit *>(object->parent());
            if (view && view->viewport() == object && view->document()->blockCount() > 1)
                at = clock.nsecsElapsed() / 1e6;
        }
        return false;
    }

private:
    const QElapsedTimer &clock;
};

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The plain widget: the file read and decoded, then setPlainText in a shown view.
OpenFigures openPlain(const QString &path)
{
    OpenFigures figures;
    auto *plain = new QPlainTextEdit;
    plain->setFont(FixedPitchFont::font(10));
    plain->setLineWrapMode(QPlainTextEdit::NoWrap);
    plain->resize(1000, 800);
    plain->show();
    settle();
    const qint64 before = statusValue("VmRSS:");
    resetPeakRss();
    QElapsedTimer clock;
    clock.start();
    {
        FirstTextPaint paint(clock);
        PaintCounter counter(plain->viewport());
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(file.readAll());
        plain->setPlainText(text);
        waitForPaint(counter, 0);
        figures.complete = clock.nsecsElapsed() / 1e6;
        figures.firstPaint = paint.at;
        figures.peakRise = double(statusValue("VmHWM:") - before);
    }
    delete plain;
    settle();
    return figures;
}

// The document area: the command-line open of the file, with highlighting, line numbers, grid
// lines and current-line highlighting on.
OpenFigures openInArea(const QString &path, MdiArea *area)
{
    OpenFigures figures;
    const qint64 before = statusValue("VmRSS:");
    resetPeakRss();
    QElapsedTimer clock;
    clock.start();
    FirstTextPaint paint(clock);
    area->addFile(path);
    Editor *editor = area->subWindowList().isEmpty() ? nullptr : area->subWindowList().first()->editor;
    if (editor) {
        PaintCounter counter(editor->viewport());
        editor->viewport()->update();
        waitForPaint(counter, 0);
    }
    figures.complete = clock.nsecsElapsed() / 1e6;
    figures.firstPaint = paint.at;
    figures.peakRise = double(statusValue("VmHWM:") - before);
    return figures;
}

// Times the highlighter's handling of an edit: slots connected before and after it bracket it.
class EditBracket : public QObject
{
public:
    explicit EditBracket(QTextDocument *document) : document(document)
    {
        connect(document, &QTextDocument::contentsChange, this, [this] { clock.start(); });
    }
    void close()
    {
        connect(document, &QTextDocument::contentsChange, this, [this] { times << clock.nsecsElapsed() / 1e6; });
    }
    QVector<double> times;

private:
    QTextDocument *document;
    QElapsedTimer clock;
};

void printLine(const char *name, double value, double baseline, const char *unit, double ratio, const char *target,
               bool met)
{
    std::printf("%-46s %10.0f %s %10.0f %s %8.2fx  target %-8s %s\n", name, value, unit, baseline, unit, ratio, target,
                met ? "met" : "missed");
}

// Find All of "0" with Output Results on the 4M deck, tens of millions of matches: once to its end,
// then cancelled halfway through the matching as the progress dialog's Cancel does it (the callback
// that lets the event loop run says so). The results buffer is the shipped default of 10000 lines.
void benchFindAllCancel(Editor *editor)
{
    DSettings().setValue(QStringLiteral("search/resultsBuffer"), 10000);
    Search search;
    Output output;
    QObject::connect(&search, &Search::outputText, &output, &Output::appendText);
    QObject::connect(&search, &Search::outputBlockSelections, &output, &Output::appendBlockSelections);
    search.setFindText(QStringLiteral("0"));
    search.setOptions(Search::OutputResults);
    QElapsedTimer clock;
    qint64 cancelAt = -1;
    qint64 cancelled = -1;
    qint64 matched = 0;
    search.setProgress([&] {
        QCoreApplication::processEvents();
        matched = clock.elapsed();
        if (cancelAt >= 0 && cancelled < 0 && clock.elapsed() >= cancelAt)
            cancelled = clock.nsecsElapsed();
        return cancelled >= 0;
    });
    const qint64 residentBefore = statusValue("VmRSS:");
    clock.start();
    const int all = search.searchAllInEditor(editor, false, false);
    QCoreApplication::processEvents();
    std::printf(
        "  find all with output to its end: %d matches, matching %lld ms, all %lld ms, resident size %+.0f MB\n", all,
        matched, clock.elapsed(), (statusValue("VmRSS:") - residentBefore) / 1e6);

    std::fflush(stdout);
    const BusyLoad load;
    PauseMonitor monitor;
    monitor.start();
    cancelAt = matched / 2;
    clock.start();
    const int kept = search.searchAllInEditor(editor, false, false);
    QCoreApplication::processEvents();
    const qint64 ended = clock.nsecsElapsed();
    monitor.stop();
    const double after = cancelled < 0 ? -1 : (ended - cancelled) / 1e6;
    const double target = BusyLoad::pauseTarget() * 1000;
    std::printf("  cancelled at %.0f ms with %d matches kept, longest pause of the run %.0f ms\n", cancelled / 1e6,
                kept, monitor.longestMs());
    std::printf("%-46s %10.1f ms  target <= %.0f ms %s (%s, load %s)\n", "find all with output: cancel to its end",
                after, target, after >= 0 && after <= target ? "met" : "missed", qPrintable(BusyLoad::describe()),
                qPrintable(BusyLoad::loadAverage()));
    std::fflush(stdout);
    editor->clearSelections();
}

// The least that a complete document of the file's lines costs: its decoded text put into a
// QTextDocument with the plain-text layout by one setPlainText, undo off, without a view.
double fillFloor(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    document.setUndoRedoEnabled(false);
    QElapsedTimer clock;
    clock.start();
    document.setPlainText(text);
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

void runOpenBench()
{
    {
        DSettings settings;
        for (const char *key :
             {"view/syntaxHighlight", "view/lineNumbers", "view/gridLines", "view/currentLineHighlight"})
            settings.setValue(QString::fromLatin1(key), true);
    }
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("deck4m.bdf"));
    if (!DeckGenerator::writeFile(path, DeckGenerator(deckCards, DeckGenerator::Small).deck())) {
        std::fprintf(stderr, "cannot write the 4M-card deck\n");
        return;
    }
    std::printf("4M-card deck: %.1f MB on disk\n", QFileInfo(path).size() / 1e6);
    std::fflush(stdout);

    const OpenFigures plain = openPlain(path);
    MdiArea area;
    area.resize(1000, 800);
    area.show();
    settle();
    const OpenFigures ours = openInArea(path, &area);
    std::printf("  plain: first paint %.0f ms, peak rise %.0f MB; document area: first paint %.0f ms, complete "
                "%.0f ms, peak rise %.0f MB\n",
                plain.firstPaint, plain.peakRise / 1e6, ours.firstPaint, ours.complete, ours.peakRise / 1e6);
    printLine("open to first paint (area, plain)", ours.firstPaint, plain.firstPaint, "ms",
              ours.firstPaint / plain.firstPaint, "<= 1.05", ours.firstPaint <= 1.05 * plain.firstPaint);
    std::fflush(stdout);
    // A complete document costs no less than its floor: the open to complete is measured against it.
    const double floor = fillFloor(path);
    printLine("open to complete and painted (area, floor)", ours.complete, floor, "ms", ours.complete / floor, "<= 1.1",
              ours.complete <= 1.1 * floor);
    printLine("peak memory rise of the open (area, plain)", ours.peakRise / 1e6, plain.peakRise / 1e6, "MB",
              ours.peakRise / plain.peakRise, "<= 1.1", ours.peakRise <= 1.1 * plain.peakRise);
    std::printf("%-46s %10.0f ms %10.0f ms %8.2fx  (info: no complete document costs less)\n",
                "floor: setPlainText of a bare document (plain)", floor, plain.complete, floor / plain.complete);
    std::fflush(stdout);

    // A quote typed at line 1 and taken back, ten times each: the highlighter's re-marking.
    if (area.subWindowList().isEmpty())
        return;
    Editor *editor = area.subWindowList().first()->editor;
    auto *highlighter = editor->findChild<DHighlighter *>();
    EditBracket bracket(editor->document());
    editor->setSyntaxHighlighted(false);
    editor->setSyntaxHighlighted(true);
    bracket.close();
    QElapsedTimer marking;
    marking.start();
    while (highlighter && !highlighter->isMarked())
        QCoreApplication::processEvents();
    std::printf("  marking of the whole deck after attaching, in slices: %.0f ms\n", marking.nsecsElapsed() / 1e6);
    QTextCursor line(editor->document()->findBlockByNumber(1));
    editor->setTextCursor(line);
    PaintCounter counter(editor->viewport());
    QVector<double> keystrokes;
    for (int i = 0; i < 20; ++i) {
        const int before = counter.paints;
        QElapsedTimer clock;
        clock.start();
        if (i % 2 == 0)
            sendKey(editor, Qt::Key_Apostrophe, Qt::NoModifier, QStringLiteral("'"));
        else
            sendKey(editor, Qt::Key_Backspace, Qt::NoModifier);
        waitForPaint(counter, before);
        keystrokes << clock.nsecsElapsed() / 1e6;
    }
    const double remark = median(bracket.times);
    std::printf("%-46s %10.3f ms (median of %d; keystroke until painted %.1f ms)  target <= 1 ms %s\n",
                "quote flipped at line 1 of 4M lines: re-marking", remark, int(bracket.times.size()),
                median(keystrokes), remark <= 1.0 ? "met" : "missed");
    std::fflush(stdout);

    // The pause after an edit while the INCLUDE tree follows the document, as the model tree dock
    // has it: a letter typed, which moves no statement, and a quote, which has the lines read again;
    // each time the longest pause of the event loop until the tree's refresh is over.
    editor->file->fileTree();
    const struct
    {
        const char *name;
        int key;
        const char *text;
    } edits[] = {{"pause after an edit on 4M lines: a letter", Qt::Key_X, "x"},
                 {"pause after an edit on 4M lines: a quote", Qt::Key_Apostrophe, "'"}};
    // Beside the load of --busy a window may pause up to 0.5 s; quiet, typing keeps its 50 ms.
    const double typingTarget = BusyLoad::threadsPerCore() > 0 ? BusyLoad::pauseTarget() * 1000 : 50;
    for (const auto &edit : edits) {
        const BusyLoad load;
        PauseMonitor monitor;
        monitor.start();
        sendKey(editor, edit.key, Qt::NoModifier, QString::fromLatin1(edit.text));
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 4000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        monitor.stop();
        std::printf("%-46s %10.1f ms  target <= %.0f ms %s (%s, load %s)\n", edit.name, monitor.longestMs(),
                    typingTarget, monitor.longestMs() <= typingTarget ? "met" : "missed",
                    qPrintable(BusyLoad::describe()), qPrintable(BusyLoad::loadAverage()));
        std::fflush(stdout);
    }

    benchFindAllCancel(editor);
}
