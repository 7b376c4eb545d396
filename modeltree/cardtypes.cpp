/*
 * Tells a card's type and display name from one test, whether its name resolved to a definition. A
 * resolved card takes both from the definition; the others have type 0 and show their stored name.
 */
#include "modeltree/cardtypes.h"

#include "core/card/cardlibrary.h"
#include "core/card/dfilecard.h"

namespace {

// The family number 1 to 8 of a family code, 0 for none.
int familyNumber(quint8 family)
{
    // The count of shifts is the place of the highest set bit: 0x01 gives 1, 0x04 gives 3, 0x80
    // gives 8.
    int number = 0;
    for (; family; family >>= 1)
        ++number;
    return number;
}

} // namespace

QStringList CardTypes::names()
{
    return QStringList {QStringLiteral("<undefined>")} + CardDefinition::familyNames();
}

const CardDefinition *CardTypes::definitionOf(const DFileCard *card)
{
    return (card->card.flags & DCard::Resolved) ? card->card.definition : nullptr;
}

int CardTypes::typeIndexOf(const DFileCard *card)
{
    const CardDefinition *definition = definitionOf(card);
    return definition ? familyNumber(definition->family) : 0;
}

// The result owns no characters: it points into the definition or the card, which must outlive it.
QLatin1String CardTypes::nameOf(const DFileCard *card)
{
    if (const CardDefinition *definition = definitionOf(card))
        return QLatin1String(definition->name.constData(), std::min(definition->name.size(), 8));
    const char *stored = card->card.storedName;
    return QLatin1String(stored, int(qstrnlen(stored, sizeof card->card.storedName)));
}
