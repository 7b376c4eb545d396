#include "modeltree/cardfilerows.h"

#include "core/card/cardlibrary.h"
#include "core/run/hugepages.h"
#include "core/run/pooljobs.h"
#include "modeltree/cardtypes.h"
#include "modeltree/dmodelitem.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// ENDDATA closes the bulk data: the card index keeps it, the card table lists no row for it.
bool isEndData(const DCard &card)
{
    const char *name = (card.flags & DCard::Resolved) ? card.definition->name.constData() : card.storedName;
    return qstrncmp(name, "ENDDATA", 8) == 0;
}

// Rows worth a job of their own: a file's rows are made in slices on the pool and the reading
// thread.
const int rowsPerSlice = 1 << 15;

} // namespace

CardFileRows::CardFileRows(QSharedPointer<QVector<DFileCard>> fileCards, DModelItem *root) : cards(std::move(fileCards))
{
    int records = cards ? cards->size() : 0;
    // The index ends at its first ENDDATA card.
    if (records > 0 && isEndData(cards->last().card))
        --records;
    if (records == 0)
        return;
    rows.resize(records);
    types.resize(records);
    expandable.resize(records);
    ids.resize(records);
    const int slices = (records + rowsPerSlice - 1) / rowsPerSlice;
    QVector<RowFindings> found(slices);
    // The items each slice has made, to be destroyed when one throws.
    QVector<int> made(slices);
    items = static_cast<DModelItem *>(HugePages::allocateWhole(sizeof(DModelItem) * size_t(records)));
    if (!items)
        throw std::bad_alloc();
    try {
        PoolJobs::run(slices, [&](int slice) { makeSlice(slice, records, root, found[slice], made[slice]); });
        count = records;
        // The first row of each name, type and ID extreme is that of the first slice that has it.
        for (const RowFindings &slice : qAsConst(found))
            findings.append(slice, 0);
        run = std::make_unique<CardIdIndex::FileRun>([this](int row) { return ids.at(row); }, count);
    } catch (...) {
        // The destructor does not run for an object that is not made. Each slice that ran counted
        // the items it made, also when it or another threw.
        if (count == 0) {
            for (int slice = 0; slice < slices; ++slice) {
                for (int row = slice * rowsPerSlice; row < slice * rowsPerSlice + made.at(slice); ++row)
                    items[row].~DModelItem();
            }
            std::free(items);
            items = nullptr;
        } else {
            freeItems();
        }
        throw;
    }
}

void CardFileRows::makeSlice(int slice, int records, DModelItem *root, RowFindings &found, int &made)
{
    const int begin = slice * rowsPerSlice;
    const int end = std::min(records, begin + rowsPerSlice);
    const DFileCard *card = cards->constData() + begin;
    int row = begin;
    try {
        for (; row < end; ++row, ++card) {
            const DModelItem *item = new (items + row) DModelItem(card, root);
            rows[row] = items + row;
            const int type = CardTypes::typeIndexOf(card);
            types[row] = quint8(type);
            expandable[row] = item->isExpandable();
            ids[row] = item->id;
            found.note(card, row, type);
        }
        made = end - begin;
    } catch (...) {
        // The item of the row that threw is made.
        made = row + 1 - begin;
        throw;
    }
}

CardFileRows::~CardFileRows()
{
    freeItems();
}

DModelItem *CardFileRows::takeItems()
{
    DModelItem *taken = items;
    items = nullptr;
    count = 0;
    return taken;
}

void CardFileRows::freeItems()
{
    for (int row = 0; row < count; ++row)
        items[row].~DModelItem();
    std::free(items);
    items = nullptr;
    count = 0;
}
