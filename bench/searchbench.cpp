#include "searchbench.h"

#include "benchsupport.h"
#include "deckgenerator.h"

#include "core/dfile.h"
#include "core/dfilefactory.h"
#include "core/dfiletree.h"
#include "search/infilesreplace.h"
#include "search/search.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void print(const char *measure, double value, const char *unit, double ratio, const char *target, bool met)
{
    std::printf("%-52s %12.0f %-8s %7.2f  %-18s %s\n", measure, value, unit, ratio, target,
                *target ? (met ? "met" : "missed") : "");
    std::fflush(stdout);
}

} // namespace

void runSearchRunsBench()
{
    QTemporaryDir folder;
    const int cards = 1000000;
    const QString modelPath = DeckGenerator::writeModel(folder.path(), cards);
    if (modelPath.isEmpty()) {
        std::fprintf(stderr, "error: cannot write the 8-file model\n");
        return;
    }
    const QSharedPointer<DFile> model = DFileFactory::getFile(modelPath, false);
    const QVector<QSharedPointer<DFile>> files = model->fileTree()->allFiles(0);
    for (const QSharedPointer<DFile> &file : files)
        file->stream();

    const QString name = QStringLiteral("GRID");
    const QRegularExpression plain(name,
                                   QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    int baselineCount = 0;
    const double baselineTime = seconds(
        [&] {
            baselineCount = 0;
            for (const QSharedPointer<DFile> &file : files) {
                for (QRegularExpressionMatchIterator it = plain.globalMatch(file->text(false)); it.hasNext(); it.next())
                    ++baselineCount;
            }
        },
        3);
    print("baseline: QRegularExpression over the 8-file model", baselineCount / baselineTime, "match/s", 1.0, "",
          false);

    Search search;
    search.setFindText(name);
    search.setOptions(Search::OutputResults);
    // The model run's walk and per-file step, as Find All with 'In files' makes them.
    const auto run = [&]() {
        int total = 0;
        for (const QSharedPointer<DFile> &file : model->fileTree()->allFiles(0))
            total += InFilesReplace::run(&search, file, nullptr).count;
        return total;
    };
    int count = 0;
    const double time = seconds([&] { count = run(); }, 3);
    if (count != baselineCount)
        std::fprintf(stderr, "error: %d matches in the model run, %d in the baseline\n", count, baselineCount);
    const double ratio = time / baselineTime;
    print("model find all in files, texts in memory", count / time, "match/s", ratio, "time <= 1.5x", ratio <= 1.5);

    const double diskTime = seconds(
        [&] {
            for (const QSharedPointer<DFile> &file : files)
                file->clearStream();
            count = run();
        },
        3);
    print("  the same, texts read from disk", count / diskTime, "match/s", diskTime / baselineTime, "", false);
}
