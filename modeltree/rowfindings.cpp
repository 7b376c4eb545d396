/*
 * Collects card lists and first-row numbers while rows pass in ascending order, and merges such
 * findings. Slices can be noted apart, each counting its rows from 0; append then shifts a slice's
 * row numbers by the row at which it begins. A row of -1 means that nothing was found yet, and a
 * first row once set is not replaced by a later equal find.
 */
#include "modeltree/rowfindings.h"

#include "core/card/dfilecard.h"
#include "modeltree/cardtypes.h"

namespace {

// The first rows of keys that later rows (of a part beginning at row first) add to those known.
template<typename Key> void addFirstRows(QHash<Key, int> &known, const QHash<Key, int> &later, int first)
{
    // With first 1000, a key at row 7 of the later part becomes row 1007.
    for (auto it = later.cbegin(); it != later.cend(); ++it) {
        if (!known.contains(it.key()))
            known.insert(it.key(), first + it.value());
    }
}

} // namespace

RowFindings::RowFindings() : typeRows(CardTypes::count, -1) { }

void RowFindings::note(const DFileCard *card, int row, int type)
{
    if (card->hasWarning)
        warnings.append(card);
    if (card->hasError)
        errors.append(card);
    if (const CardDefinition *definition = CardTypes::definitionOf(card)) {
        // The hash is searched only where the definition changes; insert would overwrite the first
        // row, hence the check.
        if (definition != lastDefinition && !definitions.contains(definition))
            definitions.insert(definition, row);
        lastDefinition = definition;
    } else {
        // A name that fills its whole array has no closing null, so the length stops at the
        // array's size.
        const QByteArray name(card->card.storedName,
                              int(qstrnlen(card->card.storedName, sizeof card->card.storedName)));
        if (!unresolvedNames.contains(name))
            unresolvedNames.insert(name, row);
    }
    if (typeRows.at(type) < 0)
        typeRows[type] = row;
    const int id = card->card.id;
    // Until smallestIdRow is set, the 0 in smallestId is no ID and must not be compared.
    if (smallestIdRow < 0 || id < smallestId) {
        smallestIdRow = row;
        smallestId = id;
    }
    if (largestIdRow < 0 || id > largestId) {
        largestIdRow = row;
        largestId = id;
    }
}

void RowFindings::append(const RowFindings &later, int first)
{
    errors += later.errors;
    warnings += later.warnings;
    addFirstRows(definitions, later.definitions, first);
    addFirstRows(unresolvedNames, later.unresolvedNames, first);
    for (int type = 0; type < typeRows.size(); ++type) {
        if (typeRows.at(type) < 0 && later.typeRows.at(type) >= 0)
            typeRows[type] = first + later.typeRows.at(type);
    }
    // Of equal extremes the earlier row stays.
    if (later.smallestIdRow >= 0 && (smallestIdRow < 0 || later.smallestId < smallestId)) {
        smallestIdRow = first + later.smallestIdRow;
        smallestId = later.smallestId;
    }
    if (later.largestIdRow >= 0 && (largestIdRow < 0 || later.largestId > largestId)) {
        largestIdRow = first + later.largestIdRow;
        largestId = later.largestId;
    }
}
