/*
 * Collects the rows of files into one table in two stages. takeFile() takes over a file's cards
 * and items, sets its lists aside and queues the numbering of its items on the pool; finish() then
 * joins the lists, waits for the numbering and merges the files' runs into the ID index. The items
 * stay in one block per file, which the table destroys itself, while the root item merely lists
 * them.
 */
#include "modeltree/cardtable.h"

#include "core/run/pooljobs.h"
#include "core/run/workpool.h"
#include "modeltree/cardfilerows.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

// Appends into the room reserved: QVector's += makes an empty list share the other's block and
// so drops the room.
template<typename T> void appendAll(QVector<T> &to, const QVector<T> &from)
{
    static_assert(std::is_trivially_copyable<T>::value, "copied as bytes");
    const int at = to.size();
    to.resize(at + from.size());
    std::memcpy(to.data() + at, from.constData(), sizeof(T) * size_t(from.size()));
}

} // namespace

CardTable::CardTable() : root(new DModelItem(nullptr)) { }

CardTable::~CardTable()
{
    // The numbering tasks write into the items, so they must end before the blocks are freed.
    waitForNumbering();
    // The top-level rows live in their blocks, not in the root item's ownership.
    root->children.clear();
    delete root;
    for (const Block &block : qAsConst(blocks)) {
        for (int row = 0; row < block.count; ++row)
            block.items[row].~DModelItem();
        std::free(block.items);
    }
}

// May run while items are still being numbered: the tasks hold the address of a block, not of a
// table, and their futures move along with the blocks.
void CardTable::swap(CardTable &other)
{
    cards.swap(other.cards);
    std::swap(root, other.root);
    ids.swap(other.ids);
    types.swap(other.types);
    expandable.swap(other.expandable);
    idIndex.swap(other.idIndex);
    std::swap(findings, other.findings);
    files.swap(other.files);
    bulkLines.swap(other.bulkLines);
    blocks.swap(other.blocks);
    pending.swap(other.pending);
    std::swap(takenRows, other.takenRows);
    numbering.swap(other.numbering);
}

void CardTable::takeFile(CardFileRows &rows)
{
    if (!rows.cards)
        return;
    // Kept even when the file gives no rows, as with a lone ENDDATA card.
    cards.append(rows.cards);
    if (rows.count == 0)
        return;
    // Room is made first, so that the append to blocks below need not grow the list once
    // takeItems() has given the items up.
    blocks.reserve(blocks.size() + 1);
    pending.reserve(pending.size() + 1);
    // Rows count on across files: after a file of 5 rows the next one begins at row 5.
    const int first = takenRows;
    findings.append(rows.findings, first);
    const DFile *file = rows.cards->constFirst().file;
    // A file that comes twice keeps its first row from the first time.
    if (!files.contains(file))
        files.insert(file, first);

    const int count = rows.count;
    pending.append({std::move(rows.rows), std::move(rows.ids), std::move(rows.types), std::move(rows.expandable)});
    DModelItem *items = rows.items;
    // The items are numbered on the pool, away from this thread's cache.
    numbering.append(WorkPool::global().run([items, count, first] {
        for (int row = 0; row < count; ++row)
            items[row].row = first + row;
    }));
    blocks.append({rows.takeItems(), count, first, std::move(rows.run)});
    takenRows += count;
}

void CardTable::joinLists()
{
    // A table of one file takes its lists as they are.
    if (pending.size() == 1 && root->children.isEmpty()) {
        Lists &only = pending.first();
        root->children.swap(only.rows);
        ids.swap(only.ids);
        types.swap(only.types);
        expandable.swap(only.expandable);
    } else if (!pending.isEmpty()) {
        const int rows = root->children.size() + takenRows;
        root->children.reserve(rows);
        ids.reserve(rows);
        types.reserve(rows);
        expandable.reserve(rows);
        for (Lists &file : pending) {
            appendAll(root->children, file.rows);
            appendAll(ids, file.ids);
            appendAll(types, file.types);
            appendAll(expandable, file.expandable);
            // Frees each file's lists once copied, so that they do not all stand beside the joined
            // ones.
            file = Lists();
        }
    }
    pending.clear();
}

void CardTable::finish()
{
    joinLists();
    waitForNumbering();
    QVector<CardIdIndex::File> runs;
    // Blocks stand in file order with ascending first rows, which the index needs to find a row's
    // file by binary search; none is empty, so items->card can be read.
    for (const Block &block : qAsConst(blocks))
        runs.append({block.run.get(), block.firstRow, block.items->card});
    idIndex.build(runs);
    // The index holds its own merged entries by now, so the runs can go.
    for (Block &block : blocks)
        block.run.reset();
}

void CardTable::waitForNumbering()
{
    for (const QFuture<void> &future : qAsConst(numbering))
        WorkPool::global().finish(future);
    numbering.clear();
}
