/*
 * Times Find All over the files of a generated model and prints the results beside plain
 * QRegularExpression scans of the same texts. One model serves a run with the texts in memory, a
 * run with them dropped beforehand and finally the batch search dialog, driven through its own
 * widgets. The counts of the in-memory and batch runs are checked against their baselines, and a
 * difference is printed to stderr while the run goes on.
 */
#include "searchbench.h"

#include "benchsupport.h"
#include "deckgenerator.h"

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "search/batchsearch.h"
#include "search/infilesreplace.h"
#include "search/scopebox.h"
#include "search/search.h"

#include <QCheckBox>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void print(const char *measure, double value, const char *unit, double ratio, const char *target, bool met)
{
    // The verdict column is filled only when there is a target text; otherwise met has no effect.
    std::printf("%-52s %12.0f %-8s %7.2f  %-18s %s\n", measure, value, unit, ratio, target,
                *target ? (met ? "met" : "missed") : "");
    std::fflush(stdout);
}

} // namespace

namespace {

// Batch search's Find All of ten rows over the model with 'In files', texts in memory, against ten
// plain global matches of the same texts.
void batchSearchBench(const QSharedPointer<DFile> &model, const QVector<QSharedPointer<DFile>> &files)
{
    const QStringList names {QStringLiteral("GRID"),   QStringLiteral("CQUAD4"), QStringLiteral("CBAR"),
                             QStringLiteral("PSHELL"), QStringLiteral("MAT1"),   QStringLiteral("PBAR"),
                             QStringLiteral("SPC1"),   QStringLiteral("FORCE"),  QStringLiteral("ENDDATA"),
                             QStringLiteral("RBE2")};
    // The disk measure that runs before this drops the streams, so they are asked for again ahead
    // of the clock.
    for (const QSharedPointer<DFile> &file : files)
        file->stream();
    int baselineCount = 0;
    const double baselineTime = seconds(
        [&] {
            // The scan is repeated, so the count restarts each time; without this, three runs
            // would report three times the matches.
            baselineCount = 0;
            for (const QString &name : names) {
                const QRegularExpression plain(
                    name, QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
                for (const QSharedPointer<DFile> &file : files) {
                    for (QRegularExpressionMatchIterator it = plain.globalMatch(file->text(false)); it.hasNext();
                         it.next())
                        ++baselineCount;
                }
            }
        },
        3);
    print("baseline: 10 QRegularExpression scans of the model", baselineCount / baselineTime, "match/s", 1.0, "",
          false);

    Search search;
    int count = 0;
    // The dialog's total is taken from its printed summary line. The prefix is 14 characters long,
    // and QLocale also reads grouped digits, such as 1,234 in an English locale. If the summary's
    // wording changes, count stays 0 and the check below reports it.
    QObject::connect(&search, &Search::outputText, [&count](const QString &line) {
        if (line.startsWith(QLatin1String("TOTAL Found = ")))
            count = QLocale().toInt(line.mid(14));
    });
    BatchSearch dialog(nullptr, &search, nullptr);
    for (const QString &name : names)
        dialog.expressions->appendRow({new QStandardItem(name), new QStandardItem()});
    dialog.setModelFile(model);
    // The widgets are looked up by object name. Renaming one in the dialog makes findChild()
    // return null, and the call on it then crashes.
    auto *scopeBox = dialog.findChild<ScopeBox *>(QStringLiteral("scopeBox"));
    scopeBox->setScopesEnabled(ScopeBox::ModelFiles, true);
    scopeBox->setCurrentScope(ScopeBox::ModelFiles);
    dialog.findChild<QCheckBox *>(QStringLiteral("cbInFiles"))->setChecked(true);
    // count is read straight afterwards, so this relies on the search being finished when click()
    // returns.
    const double time = seconds([&] { dialog.findAllButton->click(); }, 3);
    if (count != baselineCount)
        std::fprintf(stderr, "error: %d matches in the batch run, %d in the baseline\n", count, baselineCount);
    const double ratio = time / baselineTime;
    print("batch search, 10 rows, model in files", count / time, "match/s", ratio, "time <= 2.5x", ratio <= 2.5);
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
    // Touches the streams before the first measure, so that neither the baseline nor the first
    // search run is charged for reading the files.
    for (const QSharedPointer<DFile> &file : files)
        file->stream();

    const QString name = QStringLiteral("GRID");
    // The same case-insensitive matching as the search below, which the comparison of the counts
    // depends on.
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

    // The streams are dropped before each repetition, or only the first would read from disk. The
    // ratio still refers to the in-memory baseline and therefore has no target.
    const double diskTime = seconds(
        [&] {
            for (const QSharedPointer<DFile> &file : files)
                file->clearStream();
            count = run();
        },
        3);
    print("  the same, texts read from disk", count / diskTime, "match/s", diskTime / baselineTime, "", false);

    batchSearchBench(model, files);
}
