/*
 * Links card rows into a tree, frees them, and tells which reference value a child row stands for.
 */
#include "modeltree/dmodelitem.h"

bool isReference(const FieldValue &value)
{
    return (value.flags & FieldValue::ForeignRef) && (value.flags & (FieldValue::IntValue | FieldValue::IntDofValue))
        && value.intValue > 0;
}

DModelItem::DModelItem(DModelItem *parent) : parent(parent), card(nullptr) { }

DModelItem::DModelItem(const DFileCard *card, DModelItem *parent)
    : parent(parent), card(card), id(card ? card->card.id : 0)
{
}

DModelItem::~DModelItem()
{
    // The root's children are the top-level rows, which their table holds.
    if (!parent || children.isEmpty())
        return;
    // The children share one allocation that starts at the first, so each is destroyed in place
    // and the memory is released once.
    DModelItem *block = children.first();
    for (DModelItem *child : qAsConst(children))
        child->~DModelItem();
    ::operator delete(block);
}

void DModelItem::appendChild(DModelItem *child)
{
    child->row = children.size();
    children.append(child);
}

bool DModelItem::isExpandable() const
{
    if (!parent)
        return !children.isEmpty();
    return card && (card->card.flags & DCard::ForeignRefs);
}

int DModelItem::referencedId(const DModelItem *child) const
{
    if (!card || !child || child->parent != this)
        return 0;
    // Rows follow the order of the reference values: with references 7 and 9, row 1 counts down
    // past 7 and gets 9.
    int n = child->row;
    for (const FieldValue &value : card->card.values) {
        if (isReference(value) && n-- == 0)
            return value.intValue;
    }
    return 0;
}
