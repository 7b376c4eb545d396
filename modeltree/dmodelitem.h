#ifndef DMODELITEM_H
#define DMODELITEM_H

#include "core/card/dfilecard.h"

#include <QVector>

// Whether a card's value names another card: a foreign-key value of an integer type above 0.
bool isReference(const FieldValue &value);

// One row of the card table: a card of the model, a card that a reference field of its parent
// names, or (without card) a reference that no card of the model satisfies.
class DModelItem
{
public:
    explicit DModelItem(DModelItem *parent);
    DModelItem(const DFileCard *card, DModelItem *parent);
    ~DModelItem();
    DModelItem(const DModelItem &) = delete;
    DModelItem &operator=(const DModelItem &) = delete;

    // The rows below the item. A card row's rows are made at once, in one block that begins with
    // the first of them and that the row frees; the root's rows belong to their table.
    QVector<DModelItem *> children;
    DModelItem *parent;
    const DFileCard *card;
    // Position among the parent's children; rows never move once appended.
    int row = 0;
    // The card's ID (0 without card), kept beside the row for sorting and filtering.
    int id = 0;

    void appendChild(DModelItem *child);
    bool isExpandable() const;
    // The ID held by the reference field for which child was made; 0 when there is none.
    int referencedId(const DModelItem *child) const;
};

#endif // DMODELITEM_H
