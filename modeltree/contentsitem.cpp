/*
 * Builds and walks a tree of outline entries in which a node deletes its children with itself. A
 * link has two sides, the parent pointer and the parent's child list, and setting one leaves the
 * other as it was, so callers must set both.
 */
#include "modeltree/contentsitem.h"

ContentsItem::ContentsItem(ContentsItem *parent) : parent(parent) { }

ContentsItem::ContentsItem(const QTextCursor &cursor, const DRegularExpressionMatch &match, const QString &label,
                           const QString &colorName, ContentsItem *parent)
    : parent(parent), cursor(cursor), match(match), label(label)
{
    // Checked first: QColor warns about every name it does not know.
    if (!colorName.isEmpty() && QColor::isValidColor(colorName))
        color.setNamedColor(colorName);
}

ContentsItem::~ContentsItem()
{
    qDeleteAll(children);
}

ContentsItem *ContentsItem::child(int row) const
{
    return row >= 0 && row < children.size() ? children.at(row) : nullptr;
}

int ContentsItem::childCount() const
{
    return children.size();
}

int ContentsItem::row() const
{
    // Searches the siblings, so the cost grows with their number; -1 when the parent does not list
    // this item.
    return parent ? parent->children.indexOf(const_cast<ContentsItem *>(this)) : 0;
}

ContentsItem *ContentsItem::parentItem() const
{
    return parent;
}

void ContentsItem::setParentItem(ContentsItem *item)
{
    parent = item;
}

void ContentsItem::appendChild(ContentsItem *item)
{
    children.append(item);
}
