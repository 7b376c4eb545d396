#ifndef CARDTYPES_H
#define CARDTYPES_H

#include <QLatin1String>
#include <QStringList>

class CardDefinition;
struct DFileCard;

// What the card table shows of a card's kind: its definition when its name resolved to one, its
// name, and its type, the family of its definition, by the index of the type's name.
class CardTypes
{
public:
    // The nine type names by family number, index 0 for a card without family.
    static QStringList names();
    static constexpr int count = 9;

    // The card's definition when its name resolved to one, else null.
    static const CardDefinition *definitionOf(const DFileCard *card);
    // The index of the card's type in names().
    static int typeIndexOf(const DFileCard *card);
    // The card's name, for comparisons in display order without making strings.
    static QLatin1String nameOf(const DFileCard *card);
};

#endif // CARDTYPES_H
