#include "modeltree/cardfilerows.h"

#include "core/hugepages.h"
#include "modeltree/dmodel.h"

#include <cstdlib>
#include <new>

namespace {

// ENDDATA closes the bulk data: the card index keeps it, the card table lists no row for it.
bool isEndData(const DCard &card)
{
    const char *name = (card.flags & DCard::Resolved) ? card.definition->name.constData() : card.storedName;
    return qstrncmp(name, "ENDDATA", 8) == 0;
}

} // namespace

CardFileRows::CardFileRows(QSharedPointer<QVector<DFileCard>> fileCards, DModelItem *root)
    : cards(std::move(fileCards)), typeRows(cardTypeNames().size(), -1)
{
    int records = cards ? cards->size() : 0;
    // The index ends at its first ENDDATA card.
    if (records > 0 && isEndData(cards->last().card))
        --records;
    if (records == 0)
        return;
    types.resize(records);
    ids.resize(records);
    items = static_cast<DModelItem *>(HugePages::allocateWhole(sizeof(DModelItem) * size_t(records)));
    if (!items)
        throw std::bad_alloc();
    try {
        // One pass over the cards.
        const DFileCard *card = cards->constData();
        const CardDefinition *previous = nullptr;
        for (int row = 0; row < records; ++row, ++card) {
            const DModelItem *item = new (items + row) DModelItem(card, root);
            ++count;
            if (card->hasWarning)
                warnings.append(card);
            if (card->hasError)
                errors.append(card);
            // Cards of one kind come in runs: a definition is looked up once per run.
            if (const CardDefinition *definition = DModel::definitionOf(card)) {
                if (definition != previous && !definitions.contains(definition))
                    definitions.insert(definition, row);
                previous = definition;
            } else {
                const QByteArray name(card->card.storedName,
                                      int(qstrnlen(card->card.storedName, sizeof card->card.storedName)));
                if (!unresolvedNames.contains(name))
                    unresolvedNames.insert(name, row);
            }
            const int type = DModel::typeIndexOf(card);
            types[row] = quint8(type | (item->isExpandable() ? expandable : 0));
            if (typeRows.at(type) < 0)
                typeRows[type] = row;
            const int id = item->id;
            ids[row] = id;
            if (smallestIdRow < 0 || id < ids.at(smallestIdRow))
                smallestIdRow = row;
            if (largestIdRow < 0 || id > ids.at(largestIdRow))
                largestIdRow = row;
        }
        run = std::make_unique<CardIdIndex::FileRun>([this](int row) { return ids.at(row); }, count);
    } catch (...) {
        // The destructor does not run for an object that is not made.
        freeItems();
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
