#include "modeltree/cardtable.h"

#include "core/pooljobs.h"
#include "modeltree/cardfilerows.h"
#include "modeltree/dmodel.h"

#include <cstdlib>
#include <type_traits>

namespace {

// Rows listed by one job of CardTable::finish.
const int rowsPerJob = 1 << 15;

// A vector of size elements whose values are yet to be written: the jobs that fill it are the
// first to touch its memory, at once.
template<typename T> QVector<T> unfilledVector(int size)
{
    static_assert(std::is_trivially_copyable<T>::value, "the elements are not made");
    QTypedArrayData<T> *data = QTypedArrayData<T>::allocate(size);
    Q_CHECK_PTR(data);
    data->size = size;
    return QVector<T>(QArrayDataPointerRef<T> {data});
}

} // namespace

CardTable::CardTable() : root(new DModelItem(nullptr)), typeRows(cardTypeNames().size(), -1) { }

CardTable::~CardTable()
{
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
    errors.swap(other.errors);
    warnings.swap(other.warnings);
    definitions.swap(other.definitions);
    unresolvedNames.swap(other.unresolvedNames);
    files.swap(other.files);
    typeRows.swap(other.typeRows);
    std::swap(smallestIdRow, other.smallestIdRow);
    std::swap(largestIdRow, other.largestIdRow);
    blocks.swap(other.blocks);
    std::swap(taken, other.taken);
}

void CardTable::beginFile(CardFileRows &rows)
{
    if (!rows.cards)
        return;
    appendFileCards(cards, rows.cards);
    if (rows.count == 0)
        return;
    blocks.reserve(blocks.size() + 1);
    const int first = taken;
    errors += rows.errors;
    warnings += rows.warnings;
    for (auto it = rows.definitions.cbegin(); it != rows.definitions.cend(); ++it) {
        if (!definitions.contains(it.key()))
            definitions.insert(it.key(), first + it.value());
    }
    for (auto it = rows.unresolvedNames.cbegin(); it != rows.unresolvedNames.cend(); ++it) {
        if (!unresolvedNames.contains(it.key()))
            unresolvedNames.insert(it.key(), first + it.value());
    }
    for (int type = 0; type < typeRows.size(); ++type) {
        if (typeRows.at(type) < 0 && rows.typeRows.at(type) >= 0)
            typeRows[type] = first + rows.typeRows.at(type);
    }
    // The rows before are in the blocks until the table is finished.
    const auto idAt = [this](int row) {
        const Block &block = *std::prev(std::upper_bound(blocks.cbegin(), blocks.cend(), row,
                                                         [](int r, const Block &b) { return r < b.firstRow; }));
        return block.items[row - block.firstRow].id;
    };
    if (smallestIdRow < 0 || rows.items[rows.smallestIdRow].id < idAt(smallestIdRow))
        smallestIdRow = first + rows.smallestIdRow;
    if (largestIdRow < 0 || rows.items[rows.largestIdRow].id > idAt(largestIdRow))
        largestIdRow = first + rows.largestIdRow;
    const DFile *file = rows.cards->constFirst().file;
    if (!files.contains(file))
        files.insert(file, first);
    const int count = rows.count;
    blocks.append({rows.takeItems(), count, first, std::move(rows.types), std::move(rows.expandable)});
    taken += count;
}

void CardTable::finish()
{
    root->children = unfilledVector<DModelItem *>(taken);
    ids = unfilledVector<int>(taken);
    types = unfilledVector<quint8>(taken);
    expandable = unfilledVector<bool>(taken);
    struct Job
    {
        int block, begin, end;
    };
    QVector<Job> jobs;
    CardIdIndex::Rows indexRows {&ids, {}, {}};
    for (int block = 0; block < blocks.size(); ++block) {
        const Block &rows = blocks.at(block);
        for (int begin = 0; begin < rows.count; begin += rowsPerJob)
            jobs.append({block, begin, std::min(rows.count, begin + rowsPerJob)});
        indexRows.runRows.append(rows.firstRow);
        indexRows.runCards.append(rows.items->card);
    }
    DModelItem **children = root->children.data();
    int *rowIds = ids.data();
    quint8 *rowTypes = types.data();
    bool *rowsExpandable = expandable.data();
    PoolJobs::run(jobs.size(), [&](int k) {
        const Job &job = jobs.at(k);
        const Block &block = blocks.at(job.block);
        for (int i = job.begin; i < job.end; ++i) {
            DModelItem *item = block.items + i;
            const int row = block.firstRow + i;
            item->row = row;
            children[row] = item;
            rowIds[row] = item->id;
            rowTypes[row] = block.types.at(i);
            rowsExpandable[row] = block.expandable.at(i);
        }
    });
    for (Block &block : blocks) {
        block.types = QVector<quint8>();
        block.expandable = QVector<bool>();
    }
    idIndex.build(indexRows);
}
