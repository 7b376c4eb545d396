// The open-and-scroll benchmark: an editor with every view aid on against a plain QPlainTextEdit,
// both given the same generated 1M-line deck.
#include "benchsupport.h"
#include "busyload.h"
#include "deckgenerator.h"
#include "longlinebench.h"
#include "openbench.h"
#include "stalltrace.h"

#include "app/heapsettings.h"
#include "core/card/cardlibrary.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/settings/dsettings.h"
#include "editor/dhighlighter.h"
#include "editor/editor.h"
#include "editor/fixedpitchfont.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

const int lineCount = 1000000;

// The small-field deck of the core benchmark, cut to lineCount lines, with a "$" comment line
// every 50 lines and a line of quoted text every 500.
QString deckText()
{
    return smallDeckText(lineCount, [](int line) {
        if (line % 500 == 499)
            return QStringLiteral("PARAM   'POST'  -1      'quoted text'\n");
        if (line % 50 == 49)
            return QStringLiteral("$ comment line %1 with 'quotes'\n").arg(line);
        return QString();
    });
}

struct Times
{
    double firstPaint = 0;
    double marking = 0;
    double scrollToEnd = 0;
    double keystroke = 0;
};

// Ctrl+End jumps timed in each run.
const int endJumps = 5;
// A few milliseconds apart, two views are alike to the eye however their ratio reads: the Ctrl+End
// line is met within this much of the plain view as well.
const double endFloorMs = 5;

// One run: time to the first paint, then Ctrl+End; for the editor also the keystroke measure.
Times run(const std::function<QPlainTextEdit *()> &open, bool keystroke)
{
    Times times;
    QElapsedTimer timer;
    timer.start();
    QPlainTextEdit *view = open();
    PaintCounter counter(view->viewport());
    view->resize(1000, 800);
    view->show();
    waitForPaint(counter, 0);
    times.firstPaint = timer.nsecsElapsed() / 1e6;

    // The highlighter marks the lines below the first page in slices after the first paint.
    timer.restart();
    if (const auto *highlighter = view->findChild<DHighlighter *>()) {
        while (!highlighter->isMarked())
            QCoreApplication::processEvents();
    }
    times.marking = timer.nsecsElapsed() / 1e6;

    // Ctrl+End takes a few milliseconds: the median of several jumps, each from the start.
    int before = counter.paints;
    QVector<double> jumps;
    for (int jump = 0; jump < endJumps; ++jump) {
        if (jump > 0) {
            before = counter.paints;
            sendKey(view, Qt::Key_Home, Qt::ControlModifier);
            waitForPaint(counter, before);
        }
        before = counter.paints;
        timer.restart();
        sendKey(view, Qt::Key_End, Qt::ControlModifier);
        waitForPaint(counter, before);
        jumps << timer.nsecsElapsed() / 1e6;
    }
    times.scrollToEnd = median(jumps);

    if (keystroke) {
        // Page through the first 10,000 lines, colouring them, then type once at line 1.
        before = counter.paints;
        sendKey(view, Qt::Key_Home, Qt::ControlModifier);
        waitForPaint(counter, before);
        while (view->textCursor().blockNumber() < 10000) {
            before = counter.paints;
            sendKey(view, Qt::Key_PageDown, Qt::NoModifier);
            waitForPaint(counter, before);
        }
        before = counter.paints;
        sendKey(view, Qt::Key_Home, Qt::ControlModifier);
        waitForPaint(counter, before);
        before = counter.paints;
        timer.restart();
        sendKey(view, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        waitForPaint(counter, before);
        times.keystroke = timer.nsecsElapsed() / 1e6;
    }
    delete view;
    QCoreApplication::processEvents();
    return times;
}

} // namespace

int main(int argc, char *argv[])
{
    useOffscreenByDefault();
    HeapSettings::keepFreedMemoryLittle();
    QApplication app(argc, argv);
    BusyLoad::threadsPerCore(app.arguments());
    const std::unique_ptr<StallTrace> stalls(StallTrace::fromEnvironment());
    {
        DSettings settings;
        if (!settings.contains(QStringLiteral("view/currentLineShading")))
            settings.setValue(QStringLiteral("view/currentLineShading"), QColor(Qt::yellow).lighter(160));
    }
    if (!loadCardLibrary())
        std::fprintf(stderr, "warning: no card library loaded; no card name is coloured\n");
    if (QCoreApplication::arguments().contains(QString::fromLatin1(LongLineBench::childOption)))
        return LongLineBench::runChild(QCoreApplication::arguments());
    if (QCoreApplication::arguments().contains(QStringLiteral("--only-long-line"))) {
        LongLineBench::printLines();
        return 0;
    }
    if (QCoreApplication::arguments().contains(QStringLiteral("--only-4m"))) {
        runOpenBench();
        return 0;
    }
    QTemporaryDir folder;
    const QString text = deckText();
    std::printf("Corvale editor benchmark: %d lines, %.1f MiB of text, platform %s\n", int(text.count('\n')),
                text.size() * 2.0 / (1 << 20), qPrintable(QGuiApplication::platformName()));
    std::fflush(stdout);

    int file = 0;
    const auto openEditor = [&]() -> QPlainTextEdit * {
        QSharedPointer<DFile> dfile
            = DFileFactory::getFile(QDir(folder.path()).filePath(QStringLiteral("deck%1.bdf").arg(++file)), true);
        dfile->setText(text);
        auto *editor = new Editor(dfile);
        editor->setSyntaxHighlighted(true);
        editor->setLineNumbersDisplayed(true);
        editor->setGridlinesDisplayed(true);
        editor->setCardHighlighting(true);
        editor->setCurrentLineHighlighted(true);
        return editor;
    };
    const auto openPlain = [&]() -> QPlainTextEdit * {
        auto *plain = new QPlainTextEdit;
        plain->setFont(FixedPitchFont::font(10));
        plain->setLineWrapMode(QPlainTextEdit::NoWrap);
        plain->setPlainText(text);
        return plain;
    };

    // Five runs, so that one run's scheduling decides nothing.
    QVector<double> editorPaint, editorEnd, keystroke, plainPaint, plainEnd;
    for (int i = 0; i < 5; ++i) {
        const Times plain = run(openPlain, false);
        plainPaint << plain.firstPaint;
        plainEnd << plain.scrollToEnd;
        const Times editor = run(openEditor, true);
        editorPaint << editor.firstPaint;
        editorEnd << editor.scrollToEnd;
        keystroke << editor.keystroke;
        std::printf("run %d: first paint %.0f / %.0f ms, Ctrl+End %.2f / %.2f ms (editor / plain), keystroke %.1f ms, "
                    "marking in slices after the first paint %.0f ms\n",
                    i + 1, editor.firstPaint, plain.firstPaint, editor.scrollToEnd, plain.scrollToEnd, editor.keystroke,
                    editor.marking);
        std::fflush(stdout);
    }
    const double paintRatio = median(editorPaint) / median(plainPaint);
    const double endRatio = median(editorEnd) / median(plainEnd);
    std::printf("%-40s %10.0f ms %10.0f ms %8.2fx (target <= 1.5) %s\n", "time to first paint (editor, plain)",
                median(editorPaint), median(plainPaint), paintRatio, paintRatio <= 1.5 ? "met" : "missed");
    const double endGap = median(editorEnd) - median(plainEnd);
    std::printf("%-40s %10.2f ms %10.2f ms %8.2fx (target <= 1.5, or within %.0f ms) %s\n",
                "Ctrl+End to painted (editor, plain)", median(editorEnd), median(plainEnd), endRatio, endFloorMs,
                endRatio <= 1.5 || endGap <= endFloorMs ? "met" : "missed");
    std::printf("%-40s %10.1f ms\n", "keystroke at line 1 after 10,000 lines", median(keystroke));
    std::fflush(stdout);
    if (!QCoreApplication::arguments().contains(QStringLiteral("--no-4m")))
        runOpenBench();
    if (!QCoreApplication::arguments().contains(QStringLiteral("--no-long-line")))
        LongLineBench::printLines();
    return 0;
}
