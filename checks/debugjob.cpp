/*
 * Checks model files in up to three steps: the INCLUDE tree, the card syntax and the cross
 * reference. processEntry hands a model to debugModelFile, whose false result raises the issue
 * count that finish puts into the closing line. Tree errors end the work on a model, so its cards
 * are neither loaded nor cross-referenced. warningLines and errorLines collect the problems from
 * the loaded card table, and reportSyntax writes them. The models of a run share the cache, which
 * holds INCLUDE files of earlier models: reportSyntax gives such a file one line in place of its
 * single problems.
 */
#include "checks/debugjob.h"

#include "checks/crossreferencejob.h"
#include "checks/syntaxcheck.h"
#include "core/card/cardlibrary.h"
#include "core/card/dcard.h"
#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "modeltree/dmodel.h"
#include "search/toolprogressdialog.h"
#include "search/toolreport.h"

#include <QSet>

#include <algorithm>
#include <limits>

// The library is asked for once, here, so that all models of the run get the same steps.
DebugJob::DebugJob(ToolReport &report, const Plan &plan, const Setup &setup)
    : ToolJob(report, plan),
      setup(setup),
      libraryLoaded(CardLibrary::isLoaded()),
      outputBuffer(setup.crossReference.buffer)
{
}

void DebugJob::processEntry(const ScopeFiles::Entry &entry)
{
    // The issues found count before the cancel is asked: a model left by a cancel after its
    // findings counts among those with issues, though not among those checked.
    const QSharedPointer<DFile> &file = entry.file;
    if (!debugModelFile(file))
        ++issuesCount;
    if (run().pollCancel())
        return;
    // A model left by a cancel does not get here, so with 5 models and a cancel during the third,
    // finish reports 2 as checked.
    ++checkedCount;
    // Several models share the card indexes of their INCLUDE files; each card table goes after its turn.
    if (run().entryCount() > 1) {
        DFileTree *tree = file->fileTree();
        // Only runs that reach the syntax step fill the cache; a run of the INCLUDE tree alone
        // writes no syntax lines that could be shortened.
        if (setup.steps < 2 && libraryLoaded) {
            const QVector<QSharedPointer<DFile>> included = tree->allFiles(setup.levels);
            // Starts at 1 to leave out the first file of the list. The shared pointers keep the
            // card indexes alive until finish clears the cache, even though the card table is
            // emptied below.
            for (int i = 1; i < included.size(); ++i)
                cache.insert(included.at(i).data(), included.at(i)->cards(false));
        }
        // Must come after debugModelFile, whose lists point to cards of this table. A run with one
        // entry keeps its table, which a later isCurrent test may then find usable.
        tree->cardModel->clearModel();
    }
}

QStringList DebugJob::finish()
{
    // Gives up this job's share in the card indexes, after a cancel as well as after a full run.
    cache.clear();
    canceled = run().pollCancel();
    if (canceled)
        return {
            tr(" *** CANCELED BY USER (%1 model file(s) checked; %2) ***").arg(checkedCount).arg(issuesText(false))};
    return {tr(" Finished checking %1 model file(s); %2").arg(checkedCount).arg(issuesText(true))};
}

QString DebugJob::issuesText(bool finished) const
{
    if (issuesCount == 0)
        return finished ? tr("no issues found.") : tr("no issues found");
    return tr("issues found in %1 files(s)").arg(issuesCount) + (finished ? QStringLiteral(".") : QString());
}

// Walks the tree once, sorts the faulty statements into missing and duplicate ones, and reports
// them after the walk, the missing ones first. A true result means either no errors or a cancel,
// so the caller has to look at cancelled before it goes on.
bool DebugJob::checkIncludeTree(const QSharedPointer<DFile> &modelFile, bool *cancelled)
{
    DFileTree *tree = modelFile->fileTree();
    if (setup.changeRoot) {
        report.text(tr("  Checking INCLUDE file tree (using root directory '%1')...").arg(setup.rootDir));
        // Set before the first index is taken, so that the walk sees the tree with the chosen
        // root. The root is still set on the tree when this method returns.
        tree->setRootPath(setup.rootDir);
    } else if (!tree->rootPath.isEmpty()) {
        report.text(tr("  Checking INCLUDE file tree (using root directory '%1')...").arg(tree->rootPath));
    } else {
        report.text(tr("  Checking INCLUDE file tree (using default root directory)..."));
    }

    const int levels = setup.levels;
    const QModelIndex top = tree->index(0, 0);
    QVector<const DFileTreeItem *> missing;
    QVector<const DFileTreeItem *> duplicates;
    QSet<const DFile *> seen;
    // The walk ends at an invalid index or when it comes round to the top item again. The top item
    // itself is not examined, so the model file does not enter the seen set.
    for (QModelIndex index = tree->nextIndex(top, levels, true); index.isValid() && index != top;
         index = tree->nextIndex(index, levels, true)) {
        if (run().pollCancel()) {
            *cancelled = true;
            // Leaves without reporting what was found so far: an incomplete walk says nothing
            // final about the tree.
            return true;
        }
        const DFileTreeItem *item = tree->itemFromIndex(index);
        // A disabled statement counts neither as missing nor as a first mention, so one enabled
        // INCLUDE of the same file beside it is no duplicate.
        if (!item->enabled)
            continue;
        // The statement that closes a cycle: its file is one of its ancestors.
        if (item->recursive) {
            // Tested before the other cases, so a statement that closes a cycle is listed as a
            // duplicate whether or not its file was seen in the walk.
            duplicates.append(item);
        } else if (!item->fileExists()) {
            missing.append(item);
        } else if (seen.contains(item->dfile)) {
            // The first mention is accepted and each later one listed: a file included three times
            // gives two duplicate lines.
            duplicates.append(item);
        } else {
            seen.insert(item->dfile);
        }
    }
    if (missing.isEmpty() && duplicates.isEmpty()) {
        report.text(tr("   No issues found."));
        return true;
    }
    for (const DFileTreeItem *item : qAsConst(missing))
        reportTreeItem(item,
                       tr("   ERROR: File specified in INCLUDE line cannot be found (missing):\n    INCLUDE '%1' in "
                          "file: '%2'"));
    for (const DFileTreeItem *item : qAsConst(duplicates))
        reportTreeItem(item,
                       tr("   ERROR: File specified in INCLUDE line has already been specified elsewhere "
                          "(duplicate):\n    INCLUDE '%1' in file: '%2')"));
    report.text(tr("  Syntax checking and cross-referencing skipped due to INCLUDE file tree errors."));
    return false;
}

void DebugJob::reportTreeItem(const DFileTreeItem *item, const QString &text)
{
    // The statement stands in the file of the parent item, so the link goes there and not to the
    // included file. Without a parent file the path is empty.
    const QString including = item->parentItem && item->parentItem->dfile ? item->parentItem->dfile->path() : QString();
    // The arg call with two strings fills both places in one pass, so a "%2" inside an INCLUDE
    // path is not taken for a place marker.
    report.filePosition(including, text.arg(item->includePath, including), item->matchStart, item->matchLength);
}

QVector<DebugJob::SyntaxLine> DebugJob::warningLines(const QSharedPointer<DFile> &modelFile, const DModel *table) const
{
    QVector<SyntaxLine> lines;
    if (!setup.ignoreSyntaxWarnings) {
        for (const DFileCard *card : table->warningCards())
            lines.append({card, card->file, card->position});
    }
    // A replication line says what was not read, which no card's warning does: it stays when the
    // warnings are ignored.
    const QVector<ModelSections::FileReplications> &replicated = table->sections().replicationFiles();
    // Without replication lines the cards keep the order of the table, and the sort is not needed.
    if (replicated.isEmpty())
        return lines;
    for (const ModelSections::FileReplications &file : replicated) {
        for (const BulkLines::Line &line : file.lines)
            lines.append({nullptr, file.file, line.position, line.length});
    }
    // In the order of the model's files, each file's lines in text order, as Check Syntax lists them.
    QHash<const DFile *, int> rank;
    // The size is read before the insertion, so the first file gets rank 0, the next 1. rankOf
    // puts a file outside this list behind all others.
    for (const QSharedPointer<DFile> &file : modelFile->fileTree()->allFiles(setup.levels))
        rank.insert(file.data(), rank.size());
    const auto rankOf = [&rank](const DFile *file) { return rank.value(file, std::numeric_limits<int>::max()); };
    // Files come first, positions second: position 900 in the file of rank 0 precedes position 10
    // in the file of rank 1. The stable sort keeps lines that compare equal in the order they were
    // appended.
    std::stable_sort(lines.begin(), lines.end(), [&rankOf](const SyntaxLine &a, const SyntaxLine &b) {
        const int first = rankOf(a.file);
        const int second = rankOf(b.file);
        return first != second ? first < second : a.position < b.position;
    });
    return lines;
}

QVector<DebugJob::SyntaxLine> DebugJob::errorLines(const DModel *table)
{
    QVector<SyntaxLine> lines;
    for (const DFileCard *card : table->errorCards())
        lines.append({card, card->file, card->position});
    return lines;
}

// Expects the lines grouped by file: a change of file looks up the tree item and the cache anew,
// and a cached file that came up twice would get its short line twice.
void DebugJob::reportSyntax(const QSharedPointer<DFile> &modelFile, const QVector<SyntaxLine> &lines, bool errors)
{
    DFileTree *tree = modelFile->fileTree();
    const int limit = outputBuffer;
    int counter = 1;
    const DFile *current = nullptr;
    const DFileTreeItem *currentItem = nullptr;
    bool currentCached = false;
    // Holds each file's text for the length of one list, so it is fetched once per file and not
    // once per card.
    QHash<const DFile *, QString> texts;
    for (const SyntaxLine &entry : lines) {
        auto found = texts.find(entry.file);
        if (found == texts.end())
            found = texts.insert(entry.file, entry.file ? entry.file->text(true) : QString());
        const DFileCard *card = entry.card;
        const int length = card ? card->length : entry.length;
        QString problemLine;
        if (card) {
            const QString text = found->mid(card->position, card->length);
            DCard parsed;
            CardProblem problem;
            // The list entry holds no message, so the card is parsed again from its characters to
            // get one.
            parsed.parse(&text, &problem);
            const bool isError = problem.kind & 0x3c;
            // Drops a card whose problem does not fit this list. It comes before the change of
            // file below, so a cached file gets its short line only when at least one of its
            // entries fits.
            if (errors ? !isError : (problem.kind == 0 || isError))
                continue;
            problemLine = errors ? tr("   ERROR: ") + problem.errorText() : tr("   Warning: ") + problem.warningText();
        } else {
            problemLine = SyntaxCheck::replicationLine(QStringRef(&*found, entry.position, entry.length));
        }
        if (entry.file != current) {
            current = entry.file;
            currentItem = current ? tree->itemOf(entry.file) : nullptr;
            currentCached = current && cache.contains(entry.file);
            if (currentCached) {
                const QString name = currentItem ? currentItem->includePath : current->fileInfo.fileName();
                report.file(current->path(),
                            (errors ? tr("   ERROR: Syntax errors (reported previously) exist in model file: ")
                                    : tr("   Warning: Syntax warnings (reported previously) exist in model file: "))
                                + name);
                continue;
            }
        }
        // Skips the remaining entries of a cached file, and entries whose file has no item in the
        // tree, since the line below needs the item's INCLUDE path.
        if (currentCached || !currentItem)
            continue;
        // The counter is the number of the line about to be written. With a limit of 100, the
        // 101st fitting problem brings the overflow text; exactly 100 problems bring none.
        if (counter > limit) {
            report.text(
                errors ? tr("   *** OVERFLOW - only the first %L1 syntax errors have been reported. ***").arg(limit)
                       : tr("   *** OVERFLOW - only the first %L1 syntax warnings have been reported. ***").arg(limit));
            return;
        }
        report.filePosition(current->path(), problemLine + tr(" [in model file: %1]").arg(currentItem->includePath),
                            entry.position, length);
        ++counter;
    }
}

bool DebugJob::debugModelFile(const QSharedPointer<DFile> &modelFile)
{
    const QString path = modelFile->path();
    report.file(path, tr(" Debugging model contained in file: '%1'").arg(path));

    bool cancelled = false;
    if (!checkIncludeTree(modelFile, &cancelled))
        return false;
    // Has to follow the call above, which also returns true for a walk that was stopped.
    if (cancelled)
        return true;
    const int steps = setup.steps;
    if (steps == 2)
        return true;
    if (!libraryLoaded) {
        report.text(tr("  No Nastran library loaded, so syntax checking and cross-referencing skipped."));
        return true;
    }

    // Step 2: the card table and the cards with syntax problems.
    if (run().pollCancel())
        return true;
    report.text(tr("  Loading model files and checking card syntax..."));
    const int levels = setup.levels;
    DModel *table = modelFile->fileTree()->cardModel;
    // A table that is already current for this INCLUDE depth is used as it is, which saves reading
    // the model again.
    if (!table->isCurrent(levels))
        CrossReferenceJob::loadModel(table, levels, run().progress());
    if (run().pollCancel())
        return true;
    if (!table->stopReason().isEmpty())
        report.text(tr("   ERROR: %1").arg(table->stopReason()));
    bool clean = true;
    if (table->warningCards().isEmpty() && table->errorCards().isEmpty()
        && table->sections().replicationFiles().isEmpty()) {
        report.text(tr("   No issues found."));
    } else {
        clean = false;
        // Two separate calls, each with its own counter: a limit of 100 allows 100 warnings and
        // 100 errors.
        reportSyntax(modelFile, warningLines(modelFile, table), false);
        reportSyntax(modelFile, errorLines(table), true);
    }
    if (run().pollCancel() || steps != 0)
        return clean;

    // Step 3: the cross reference with its dialog's options.
    report.text(tr("  Cross-referencing model..."));
    // Lets waiting events be handled, so the message above can be painted before the long check
    // starts.
    QCoreApplication::processEvents();
    const int findings = CrossReferenceJob::checkLoadedModel(
        report, modelFile, setup.crossReference, [this]() { return run().pollCancel(); }, run().progress());
    if (findings != 0 || run().pollCancel())
        return false;
    report.text(tr("   No issues found."));
    // Carries the result of step 2: a model without cross-reference findings still counts as
    // having issues when its syntax step found some.
    return clean;
}
