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
    blocks.swap(other.blocks);
    numbering.swap(other.numbering);
}

void CardTable::takeFile(CardFileRows &rows, int expectedRows)
{
    if (!rows.cards)
        return;
    cards.append(rows.cards);
    if (rows.count == 0)
        return;
    blocks.reserve(blocks.size() + 1);
    const int first = rowCount();
    findings.append(rows.findings, first);
    const DFile *file = rows.cards->constFirst().file;
    if (!files.contains(file))
        files.insert(file, first);

    // The lists grow by the file, taken while the files after it are read.
    const int count = rows.count;
    if (expectedRows > root->children.capacity() && expectedRows >= first + count) {
        root->children.reserve(expectedRows);
        ids.reserve(expectedRows);
        types.reserve(expectedRows);
        expandable.reserve(expectedRows);
    }
    appendAll(ids, rows.ids);
    appendAll(root->children, rows.rows);
    appendAll(types, rows.types);
    appendAll(expandable, rows.expandable);
    DModelItem *items = rows.items;
    // The items are numbered on the pool, away from this thread's cache.
    numbering.append(WorkPool::global().run([items, count, first] {
        for (int row = 0; row < count; ++row)
            items[row].row = first + row;
    }));
    blocks.append({rows.takeItems(), count, first, std::move(rows.run)});
}

void CardTable::finish()
{
    waitForNumbering();
    QVector<CardIdIndex::File> runs;
    for (const Block &block : qAsConst(blocks))
        runs.append({block.run.get(), block.firstRow, block.items->card});
    idIndex.build(runs);
    for (Block &block : blocks)
        block.run.reset();
}

void CardTable::waitForNumbering()
{
    for (const QFuture<void> &future : qAsConst(numbering))
        WorkPool::global().finish(future);
    numbering.clear();
}
