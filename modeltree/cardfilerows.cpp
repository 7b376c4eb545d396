#include "modeltree/cardfilerows.h"

#include "core/hugepages.h"
#include "core/pooljobs.h"
#include "modeltree/dmodel.h"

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

struct CardFileRows::SliceFindings
{
    QVector<const DFileCard *> warnings;
    QVector<const DFileCard *> errors;
    QHash<const CardDefinition *, int> definitions;
    QHash<QByteArray, int> unresolvedNames;
    QVector<int> typeRows;
    int smallestIdRow = -1;
    int largestIdRow = -1;
};

CardFileRows::CardFileRows(QSharedPointer<QVector<DFileCard>> fileCards, DModelItem *root)
    : cards(std::move(fileCards)), typeRows(cardTypeNames().size(), -1)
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
    QVector<SliceFindings> found(slices);
    // The items each slice has made, to be destroyed when one throws.
    QVector<int> made(slices);
    items = static_cast<DModelItem *>(HugePages::allocateWhole(sizeof(DModelItem) * size_t(records)));
    if (!items)
        throw std::bad_alloc();
    try {
        PoolJobs::run(slices, [&](int slice) { makeSlice(slice, records, root, found[slice], made[slice]); });
        count = records;
        // The slices' findings in row order: the first row of each name, type and ID extreme is
        // that of the first slice that has it.
        for (const SliceFindings &slice : qAsConst(found)) {
            warnings += slice.warnings;
            errors += slice.errors;
            for (auto it = slice.definitions.cbegin(); it != slice.definitions.cend(); ++it) {
                if (!definitions.contains(it.key()))
                    definitions.insert(it.key(), it.value());
            }
            for (auto it = slice.unresolvedNames.cbegin(); it != slice.unresolvedNames.cend(); ++it) {
                if (!unresolvedNames.contains(it.key()))
                    unresolvedNames.insert(it.key(), it.value());
            }
            for (int type = 0; type < typeRows.size(); ++type) {
                if (typeRows.at(type) < 0)
                    typeRows[type] = slice.typeRows.at(type);
            }
            if (smallestIdRow < 0 || ids.at(slice.smallestIdRow) < ids.at(smallestIdRow))
                smallestIdRow = slice.smallestIdRow;
            if (largestIdRow < 0 || ids.at(slice.largestIdRow) > ids.at(largestIdRow))
                largestIdRow = slice.largestIdRow;
        }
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

void CardFileRows::makeSlice(int slice, int records, DModelItem *root, SliceFindings &found, int &made)
{
    const int begin = slice * rowsPerSlice;
    const int end = std::min(records, begin + rowsPerSlice);
    found.typeRows.fill(-1, typeRows.size());
    const DFileCard *card = cards->constData() + begin;
    const CardDefinition *previous = nullptr;
    int row = begin;
    try {
        for (; row < end; ++row, ++card) {
            const DModelItem *item = new (items + row) DModelItem(card, root);
            rows[row] = items + row;
            if (card->hasWarning)
                found.warnings.append(card);
            if (card->hasError)
                found.errors.append(card);
            // Cards of one kind come in runs: a definition is looked up once per run.
            if (const CardDefinition *definition = DModel::definitionOf(card)) {
                if (definition != previous && !found.definitions.contains(definition))
                    found.definitions.insert(definition, row);
                previous = definition;
            } else {
                const QByteArray name(card->card.storedName,
                                      int(qstrnlen(card->card.storedName, sizeof card->card.storedName)));
                if (!found.unresolvedNames.contains(name))
                    found.unresolvedNames.insert(name, row);
            }
            const int type = DModel::typeIndexOf(card);
            types[row] = quint8(type);
            expandable[row] = item->isExpandable();
            if (found.typeRows.at(type) < 0)
                found.typeRows[type] = row;
            const int id = item->id;
            ids[row] = id;
            if (found.smallestIdRow < 0 || id < ids.at(found.smallestIdRow))
                found.smallestIdRow = row;
            if (found.largestIdRow < 0 || id > ids.at(found.largestIdRow))
                found.largestIdRow = row;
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
