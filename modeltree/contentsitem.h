#ifndef CONTENTSITEM_H
#define CONTENTSITEM_H

#include "core/regex/dregularexpression.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QTextCursor>

// One node of a contents outline: an entry of a profile expression's match, or the root.
class ContentsItem
{
public:
    // An empty item; the root of an outline.
    explicit ContentsItem(ContentsItem *parent = nullptr);
    // An entry. The colour name is read as QColor reads names ("red", "#ff0000"); an empty name, or one
    // that names no colour, gives the invalid colour, which means the view's default.
    ContentsItem(const QTextCursor &cursor, const DRegularExpressionMatch &match, const QString &label,
                 const QString &colorName, ContentsItem *parent);
    ~ContentsItem();
    ContentsItem(const ContentsItem &) = delete;
    ContentsItem &operator=(const ContentsItem &) = delete;

    ContentsItem *child(int row) const; // null when the row is out of range
    int childCount() const;
    int row() const; // among the parent's children; 0 without parent
    ContentsItem *parentItem() const;
    void setParentItem(ContentsItem *item);
    void appendChild(ContentsItem *item);

    ContentsItem *parent;
    QList<ContentsItem *> children; // owned
    QTextCursor cursor; // anchor at the start of the match, position at its end; null for the root
    DRegularExpressionMatch match;
    QString label;
    QColor color;
    // Order of arrival within the outline's search; later entries have larger numbers.
    quint32 arrival = 0;
};

#endif // CONTENTSITEM_H
