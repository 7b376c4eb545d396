#include "modeltree/modelsections.h"

#include "core/card/cardsplitter.h"
#include "core/card/dfilecard.h"
#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "core/run/pooljobs.h"
#include "modeltree/cardtable.h"

#include <algorithm>

namespace {

// The first record at or after a position among the records of one file's text, in text order.
const DFileCard *firstAtOrAfter(const DFileCard *begin, const DFileCard *end, int position)
{
    return std::lower_bound(begin, end, position,
                            [](const DFileCard &card, int wanted) { return card.position < wanted; });
}

} // namespace

void ModelSections::clear()
{
    *this = ModelSections();
}

void ModelSections::build(DFileTree *tree, int walkLevels, const CardTable &table)
{
    clear();
    built = true;
    const QModelIndex top = tree->index(0, 0);
    topItem = top.isValid() ? tree->itemFromIndex(top) : nullptr;
    if (!topItem || !topItem->dfile)
        return;
    levels = walkLevels;
    // The INCLUDE statements above "BEGIN BULK" bring no bulk data (as the table loads them).
    const auto modelLines = table.bulkLines.constFind(topItem->dfile);
    bulkStart = modelLines != table.bulkLines.cend() ? modelLines->bulkStart
                                                     : CardSplitter::bulkDataStart(topItem->dfile->text(true));

    // The files in load order.
    flow(topItem, 0, true, 0);
    occurrences.clear();
    gatherLines(table);

    const bool parts = std::any_of(lines.cbegin(), lines.cend(), [](const BulkLines &l) { return l.hasParts(); });
    if (parts) {
        flow(topItem, 0, false, 0);
        buildRuns(table);
    }
    noteReplications(table);
    occurrences.clear();
    lines.clear();
}

void ModelSections::gatherLines(const CardTable &table)
{
    // The lines that the load read from the text of each file's cards; those of a file that it did
    // not read from a known text are read now, on the pool.
    lines.resize(distinctFiles.size());
    QVector<int> unread;
    QVector<QString> texts;
    for (int i = 0; i < distinctFiles.size(); ++i) {
        const auto read = table.bulkLines.constFind(distinctFiles.at(i));
        if (read != table.bulkLines.cend()) {
            lines[i] = *read;
        } else {
            unread.append(i);
            texts.append(distinctFiles.at(i)->text(true));
        }
    }
    PoolJobs::run(unread.size(),
                  [this, &unread, &texts](int k) { lines[unread.at(k)] = BulkLines::ofText(texts.at(k)); });
}

// A listing walk only lists the files; the other notes the part starts of each occurrence: the
// part of its statement (entry), its own part lines, and the part in force after each file it
// includes.
int ModelSections::flow(const DFileTreeItem *item, int depth, bool listing, int entry)
{
    DFile *file = item->dfile;
    if (listing && !fileIndex.contains(file)) {
        fileIndex.insert(file, distinctFiles.size());
        distinctFiles.append(file);
    }
    const int at = occurrences.size();
    occurrences.append(Occurrence {file, {}});
    QVector<BulkLines::PartStart> starts {{0, entry}};
    const QVector<BulkLines::PartStart> noLines;
    const QVector<BulkLines::PartStart> &own = listing ? noLines : lines.at(fileIndex.value(file)).partStarts;
    int current = entry;
    int next = 0;
    const bool descends = levels == 0 || depth < levels;
    for (const DFileTreeItem *child : item->children) {
        if (!descends)
            break;
        // The items that the table's walk visits: enabled statements of existing files, none that
        // repeats a file above it.
        if (!child->enabled || child->recursive || !child->fileExists() || !child->dfile)
            continue;
        if (item == topItem && child->matchStart < bulkStart)
            continue;
        for (; next < own.size() && own.at(next).position < child->matchStart; ++next) {
            current = own.at(next).part;
            starts.append(own.at(next));
        }
        const int after = flow(child, depth + 1, listing, current);
        if (!listing && after != current) {
            current = after;
            starts.append({child->matchStart + child->matchLength, current});
        }
    }
    for (; next < own.size(); ++next) {
        current = own.at(next).part;
        starts.append(own.at(next));
    }
    occurrences[at].starts = starts;
    return current;
}

// Each file's rows stand together in load order, its records in text order: the occurrences of
// the walk are matched to the rows' runs of records by their files.
void ModelSections::buildRuns(const CardTable &table)
{
    const QVector<DModelItem *> &rows = table.root->children;
    int occurrence = 0;
    int row = 0;
    for (const QSharedPointer<QVector<DFileCard>> &cards : table.cards) {
        // A file's rows are its records but a closing ENDDATA; one of no rows is passed over.
        if (!cards || cards->isEmpty() || row >= rows.size() || rows.at(row)->card != cards->constData())
            continue;
        const DFileCard *first = cards->constData();
        int count = cards->size();
        if (row + count > rows.size() || rows.at(row + count - 1)->card != first + count - 1)
            --count;
        const int end = row + count;
        while (occurrence < occurrences.size() && occurrences.at(occurrence).file != first->file)
            ++occurrence;
        const QVector<BulkLines::PartStart> residual {{0, 0}};
        const QVector<BulkLines::PartStart> &starts
            = occurrence < occurrences.size() ? occurrences.at(occurrence++).starts : residual;
        const DFileCard *last = first + (end - row);
        for (const BulkLines::PartStart &start : starts) {
            const int startRow = row + int(firstAtOrAfter(first, last, start.position) - first);
            if (startRow >= end)
                break;
            if (!runs.isEmpty() && runs.last().firstRow == startRow)
                runs.removeLast();
            if (runs.isEmpty() || runs.last().part != start.part)
                runs.append({startRow, start.part});
        }
        row = end;
    }
    // A model of one part only: every row in the residual's.
    if (runs.size() == 1 && runs.first().part == 0)
        runs.clear();
}

void ModelSections::noteReplications(const CardTable &table)
{
    QHash<const DFile *, const QVector<DFileCard> *> records;
    for (const QSharedPointer<QVector<DFileCard>> &cards : table.cards) {
        if (cards && !cards->isEmpty())
            records.insert(cards->constFirst().file, cards.data());
    }
    for (int i = 0; i < distinctFiles.size(); ++i) {
        const QVector<BulkLines::Line> &found = lines.at(i).replications;
        if (found.isEmpty())
            continue;
        files.append({distinctFiles.at(i), found});
        const QVector<DFileCard> *cards = records.value(distinctFiles.at(i));
        if (!cards)
            continue;
        const DFileCard *begin = cards->constData();
        const DFileCard *end = begin + cards->size();
        for (const BulkLines::Line &line : found) {
            const DFileCard *after = firstAtOrAfter(begin, end, line.position);
            if (after == begin)
                continue;
            // The card above, each of its records (a card of several IDs has one per ID).
            const DFileCard *card = firstAtOrAfter(begin, after, (after - 1)->position);
            for (; card < after; ++card)
                ++replicated[card];
        }
    }
}

int ModelSections::partOfRow(int row) const
{
    if (runs.isEmpty())
        return 0;
    const auto after = std::upper_bound(runs.cbegin(), runs.cend(), row,
                                        [](int wanted, const Run &run) { return wanted < run.firstRow; });
    return after == runs.cbegin() ? 0 : (after - 1)->part;
}
