// The tools benchmark: the search engine's find-all on a file's text and in an editor, and the
// card search's conditional pattern, each against a plain QRegularExpression taken in the same run.
#include "benchsupport.h"
#include "bigdeckbench.h"
#include "busyload.h"
#include "checksbench.h"
#include "filetoolsbench.h"
#include "searchbench.h"
#include "stalltrace.h"

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/regex/dregularexpression.h"
#include "core/settings/dsettings.h"
#include "editor/editor.h"
#include "editor/output.h"
#include "search/cardsearchpattern.h"
#include "search/search.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "parsebench.h"

namespace {

const int lineCount = 1000000;

// Walks every match without keeping any, so the baseline is the cost of the scan itself.
int plainCount(const QRegularExpression &expression, const QString &text)
{
    int count = 0;
    for (QRegularExpressionMatchIterator it = expression.globalMatch(text); it.hasNext(); it.next())
        ++count;
    return count;
}

// One result line; a ratio of 0 has no target.
void print(const char *measure, double value, const char *unit, double ratio, const char *target, bool met)
{
    // An empty target text leaves the verdict blank, whatever met says.
    std::printf("%-52s %12.0f %-8s %7.2f  %-18s %s\n", measure, value, unit, ratio, target,
                *target ? (met ? "met" : "missed") : "");
    std::fflush(stdout);
}

} // namespace

// The first flag that matches, in the order tested here, decides the part to run; without one the
// whole set runs, and --no-4m then leaves out the last two benches. The flags are compared as
// whole arguments, so --parse-database does not also select --parse. Each path returns 0: a missed
// target or a wrong count shows only in the printed lines.
int main(int argc, char *argv[])
{
    // Has to come before QApplication, which picks its platform plugin while it is constructed.
    useOffscreenByDefault();
    QApplication app(argc, argv);
    BusyLoad::threadsPerCore(app.arguments());
    // Made after the application because it starts a timer on this thread. Being declared later,
    // it is also destroyed first, on each return below, and prints its stacks then. It is null
    // when tracing is not asked for.
    const std::unique_ptr<StallTrace> stalls(StallTrace::fromEnvironment());
    // The limit that the output check further down compares its line count with; the two numbers
    // must change together. It is stored before any Output is created.
    DSettings().setValue(QStringLiteral("search/resultsBuffer"), 10000);

    if (app.arguments().contains(QStringLiteral("--parse-database"))) {
        runParseDatabaseBench();
        return 0;
    }
    if (app.arguments().contains(QStringLiteral("--checks"))) {
        runChecksBench();
        return 0;
    }
    if (app.arguments().contains(QStringLiteral("--parse"))) {
        runParseBench();
        return 0;
    }
    if (app.arguments().contains(QStringLiteral("--file-tools"))) {
        loadCardLibrary();
        runFileToolsBench();
        return 0;
    }

    if (app.arguments().contains(QStringLiteral("--4m-only"))) {
        runBigDeckBench();
        runWindowSequenceBench();
        return 0;
    }
    if (app.arguments().contains(QStringLiteral("--window-sequence"))) {
        runWindowSequenceBench();
        return 0;
    }

    QTemporaryDir folder;
    const QString text = smallDeckText(lineCount);
    // A QString takes two bytes per UTF-16 unit, hence the factor 2.0.
    std::printf("Corvale tools benchmark: %d lines, %.1f MiB of text\n", int(text.count(QLatin1Char('\n'))),
                text.size() * 2.0 / (1 << 20));
    std::printf("%-52s %12s %-8s %7s  %-18s %s\n", "measure", "value", "unit", "ratio", "target", "");
    runParseBench();

    // The baseline: a global match of the same pattern and options over the same string.
    const QString name = QStringLiteral("GRID");
    const QRegularExpression baseline(name,
                                      QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    int baselineCount = 0;
    const double baselineTime = seconds([&] { baselineCount = plainCount(baseline, text); }, 3);
    print("baseline: QRegularExpression global match", baselineCount / baselineTime, "match/s", 1.0, "", false);

    Search search;
    search.setFindText(name);
    // No option is set, and the search is then expected to find what the case-insensitive baseline
    // finds; the counts are compared on that basis.
    search.setOptions(0);

    // 1. Counting in a file's text held in memory.
    {
        QSharedPointer<DFile> file = DFileFactory::getFile(QDir(folder.path()).filePath(QStringLiteral("a.bdf")), true);
        file->setText(text);
        int count = 0;
        const double time = seconds([&] { count = search.replaceAllInText(file, false); }, 3);
        if (count != baselineCount)
            std::fprintf(stderr, "error: %d matches on the text, %d in the baseline\n", count, baselineCount);
        // Time over time, so lower is better: a baseline of 0.10 s allows the search 0.15 s.
        const double ratio = time / baselineTime;
        print("find all on text (Search::replaceAllInText)", count / time, "match/s", ratio, "time <= 1.5x",
              ratio <= 1.5);
    }

    // 2. Find-all in an editor until its selections are set; the document's text cache is warm
    // after the first of the runs.
    {
        QSharedPointer<DFile> file = DFileFactory::getFile(QDir(folder.path()).filePath(QStringLiteral("b.bdf")), true);
        file->setText(text);
        Editor editor(file);
        int count = 0;
        const double time = seconds([&] { count = search.searchAllInEditor(&editor, false, false); }, 3);
        // The selections are checked as well as the returned count, since setting them is part of
        // the work being timed.
        if (count != baselineCount || editor.selections.size() != count)
            std::fprintf(stderr, "error: %d matches in the editor, %d in the baseline\n", count, baselineCount);
        const double ratio = time / baselineTime;
        print("find all in an editor (searchAllInEditor)", count / time, "match/s", ratio, "time <= 3x", ratio <= 3.0);

        // The same with every match written to the output, whose buffer keeps 10000 lines, against
        // the run without output.
        Output output;
        // Connected after the runs without output, so that their time can serve as the baseline
        // for the runs with it.
        QObject::connect(&search, &Search::outputText, &output, &Output::appendText);
        QObject::connect(&search, &Search::outputBlockSelections, &output, &Output::appendBlockSelections);
        search.setOptions(Search::OutputResults);
        // Taken once the text, the editor and its selections exist, so that growth from here on
        // comes from the output runs.
        const qint64 residentBefore = statusValue("VmRSS:");
        int outputCount = 0;
        const double outputTime = seconds([&] { outputCount = search.searchAllInEditor(&editor, false, false); }, 3);
        const qint64 residentAfter = statusValue("VmRSS:");
        // The buffer may hold fewer lines than there are matches but never more than its limit.
        if (outputCount != count || output.document()->blockCount() > 10000)
            std::fprintf(stderr, "error: %d matches with output, %d output lines\n", outputCount,
                         output.document()->blockCount());
        const double outputRatio = outputTime / time;
        print("find all in an editor with Output Results", count / outputTime, "match/s", outputRatio,
              "time <= 5x no output", outputRatio <= 5.0);
        std::printf("  (buffer 10000 lines: %d output lines)\n", output.document()->blockCount());
        // Shows whether memory stays bounded while the matches are written out three times: 500
        // MiB before allows 550 MiB after.
        const double residentRatio = double(residentAfter) / double(residentBefore);
        print("  resident size after the output runs", residentAfter / double(1 << 20), "MiB", residentRatio,
              "<= 1.1x before", residentRatio <= 1.1);
        // Search goes on to outlive this block's Output, so both the option and the connections
        // are undone. The null arguments stand for any signal and any slot.
        search.setOptions(0);
        QObject::disconnect(&search, nullptr, &output, nullptr);
    }

    // 3. The card search's Integer pattern per candidate, against the pattern without condition.
    {
        CardSearchPattern::Input input;
        input.cardNames = QStringList {name};
        input.findField = 3;
        input.findType = CardSearchPattern::FindInteger;
        input.findText = QStringLiteral("0");
        bool ok = false;
        const QString pattern = CardSearchPattern::findPattern(input, false, &ok);
        QString plainPattern = pattern;
        // The conditions stand between tildes in the pattern. Cutting them out leaves an ordinary
        // regular expression that matches each candidate whether or not its condition holds:
        // a~condition~b becomes ab.
        plainPattern.replace(QRegularExpression(QStringLiteral("~[^~]*~")), QString());
        const auto options = QRegularExpression::MultilineOption;
        const QRegularExpression plain(plainPattern, options);
        // Candidates are the matches without the condition, holding those that also pass it.
        int candidates = 0;
        const double plainTime = seconds([&] { candidates = plainCount(plain, text); }, 3);
        int holding = 0;
        const double conditionTime = seconds(
            [&] {
                holding = 0;
                // Built inside the timed part, so preparing the condition counts, while the plain
                // pattern above was built beforehand.
                const DRegularExpression expression(pattern, options);
                for (DRegularExpressionMatchIterator it = expression.globalMatch(text); it.hasNext(); it.next())
                    ++holding;
            },
            3);
        print("card search, plain pattern", candidates / plainTime, "cand/s", 1.0, "", false);
        // Turned round compared with the other measures: this is a ratio of rates, so higher is
        // better. With 0.1 s for the plain pattern and 0.4 s with the condition it is 0.25, and
        // the target of 0.2 allows five times the plain time.
        const double ratio = plainTime / conditionTime;
        std::printf("  (%d candidates, %d hold the condition)\n", candidates, holding);
        // The rate is per candidate and not per hit, because the condition has to be tested on
        // candidates that fail it too.
        print("card search, Integer in field 3", candidates / conditionTime, "cand/s", ratio, "rate >= 0.2x plain",
              ratio >= 0.2);
    }
    runSearchRunsBench();
    runChecksBench();
    runFileToolsBench();
    // The flag is looked at only here, so it has no effect together with one of the flags that
    // return earlier.
    if (!app.arguments().contains(QStringLiteral("--no-4m"))) {
        runBigDeckBench();
        runWindowSequenceBench();
    }
    return 0;
}
