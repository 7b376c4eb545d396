#ifndef TREEITERATOR_H
#define TREEITERATOR_H

#include "core/card/dcard.h"
#include "modeltree/dcontrollabletask.h"

#include <QModelIndexList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QAbstractItemModel;
class QAbstractProxyModel;
class QTreeView;

// Walks the items of a tree view, an item model or a list of indexes on the GUI thread when it is
// made, copying out what each item's text needs; run (on the pool) joins the texts of the copies.
class TreeIterator : public DControllableTask<QString>
{
public:
    enum Flag {
        Hierarchical = 0x1, // every item at every level; else top-level rows at level 0
        Proxy = 0x2 // reach the source model behind a proxy
    };

    // What the formatter of one item reads; shares nothing with the walked models.
    struct Copy
    {
        QStringList texts;
        DCard card;
        bool hasCard = false;
        bool skip = false; // the item gives no text
    };

    // Called on the GUI thread with the (mapped) index.
    using Collector = std::function<Copy(const QModelIndex &)>;
    // Called in the task with a copy and its level.
    using Formatter = std::function<QString(const Copy &, int)>;
    // What an item stands for (its file, its card record); a hierarchical model walk does not descend
    // into an item whose identity already stands on its path from the root. 0 stands for nothing.
    using Identity = std::function<quintptr(const QModelIndex &)>;

    TreeIterator(QTreeView *view, Collector collector, Formatter formatter, int flags);
    TreeIterator(QAbstractItemModel *model, Collector collector, Formatter formatter, int flags,
                 Identity identity = Identity());
    TreeIterator(const QModelIndexList &indexes, Collector collector, Formatter formatter, int flags);

    QString run(QFutureInterface<QString> &future) override;

    static int depth(const QModelIndex &index);

    int itemCount() const { return items.size(); }

private:
    struct Item
    {
        Copy copy;
        int level;
    };

    void walk();
    void walkList();
    void walkView();
    void walkModel();
    void take(const QModelIndex &index, int level);
    QModelIndex mapped(const QModelIndex &index) const;

    QModelIndexList indexes;
    QTreeView *view = nullptr;
    QAbstractItemModel *model = nullptr;
    QAbstractProxyModel *proxy = nullptr;
    Collector collector;
    Formatter formatter;
    Identity identity;
    int flags;
    QVector<Item> items;
};

#endif // TREEITERATOR_H
