/*
 * Gathers items into copies first and turns the copies into one text later. Each constructor
 * stores its source and calls walk, which picks the walk for that source; every item found goes
 * through take, where the collector makes the copy and skipped ones are dropped. run reads nothing
 * but the copies, so it does not touch the view or model. For lists and views the level is counted
 * on the original index, before any mapping to the source model.
 */
#include "modeltree/treeiterator.h"

#include <QAbstractProxyModel>
#include <QTreeView>

#include <utility>

TreeIterator::TreeIterator(QTreeView *view, Collector collector, Formatter formatter, int flags)
    : view(view), collector(std::move(collector)), formatter(std::move(formatter)), flags(flags)
{
    if ((flags & Proxy) && view)
        proxy = qobject_cast<QAbstractProxyModel *>(view->model());
    walk();
}

TreeIterator::TreeIterator(QAbstractItemModel *model, Collector collector, Formatter formatter, int flags,
                           Identity identity)
    : model(model),
      collector(std::move(collector)),
      formatter(std::move(formatter)),
      identity(std::move(identity)),
      flags(flags)
{
    if ((flags & Proxy) && model) {
        proxy = qobject_cast<QAbstractProxyModel *>(model);
        // The walk then runs on the source model itself, so its indexes need no mapping.
        if (proxy)
            this->model = proxy->sourceModel();
    }
    walk();
}

TreeIterator::TreeIterator(const QModelIndexList &indexes, Collector collector, Formatter formatter, int flags)
    : indexes(indexes), collector(std::move(collector)), formatter(std::move(formatter)), flags(flags)
{
    if ((flags & Proxy) && !indexes.isEmpty())
        proxy = qobject_cast<QAbstractProxyModel *>(const_cast<QAbstractItemModel *>(indexes.first().model()));
    walk();
}

QString TreeIterator::run(QFutureInterface<QString> &future)
{
    QString text;
    // Cancelling takes effect between two items; the text joined so far is returned.
    for (const Item &item : qAsConst(items)) {
        if (future.isCanceled())
            break;
        text += formatter(item.copy, item.level);
    }
    return text;
}

int TreeIterator::depth(const QModelIndex &index)
{
    int levels = 0;
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        ++levels;
    return levels;
}

void TreeIterator::walk()
{
    if (!indexes.isEmpty())
        walkList();
    else if (view)
        walkView();
    else if (model)
        walkModel();
}

void TreeIterator::walkList()
{
    items.reserve(indexes.size());
    for (const QModelIndex &index : qAsConst(indexes))
        take(mapped(index), depth(index));
}

void TreeIterator::walkView()
{
    const bool hierarchical = flags & Hierarchical;
    QModelIndex index = view->indexAt(QPoint(0, 0));
    if (index.isValid())
        index = index.sibling(index.row(), 0);
    while (index.isValid()) {
        if (hierarchical)
            take(mapped(index), depth(index));
        else if (!index.parent().isValid())
            take(mapped(index), 0);
        // indexBelow follows what the view lays out, so children of collapsed items are not
        // visited.
        index = view->indexBelow(index);
    }
}

void TreeIterator::walkModel()
{
    if (!(flags & Hierarchical)) {
        const int rows = model->rowCount();
        items.reserve(rows);
        for (int row = 0; row < rows; ++row)
            take(model->index(row, 0), 0);
        return;
    }

    // Depth first, with a frame per item whose children are being visited (no recursion, so that a
    // deep tree cannot exhaust the stack) and the identities of the items on the path.
    struct Frame
    {
        QModelIndex parent;
        int next;
        int level; // of the children
    };
    QVector<Frame> frames;
    QVector<quintptr> path;
    const auto descend = [&](const QModelIndex &index, int level) {
        if (!model->hasChildren(index))
            return;
        const quintptr id = identity && index.isValid() ? identity(index) : 0;
        // The item itself has been taken already; only its children are left out, which ends a
        // cycle.
        if (id && path.contains(id))
            return;
        // Children loaded on demand have to be there before rowCount is asked for them.
        if (model->canFetchMore(index))
            model->fetchMore(index);
        frames.append({index, 0, level + 1});
        // An id of 0 is pushed as well: path and frames are popped together and must stay equally
        // long.
        path.append(id);
    };

    // The invalid root at level -1 gives the top-level items level 0.
    descend(QModelIndex(), -1);
    while (!frames.isEmpty()) {
        Frame &frame = frames.last();
        if (frame.next >= model->rowCount(frame.parent)) {
            frames.removeLast();
            path.removeLast();
            continue;
        }
        // next moves on and level is copied before descend, whose append may move the frames and
        // leave the reference dangling.
        const QModelIndex child = model->index(frame.next++, 0, frame.parent);
        const int level = frame.level;
        take(child, level);
        descend(child, level);
    }
}

void TreeIterator::take(const QModelIndex &index, int level)
{
    Copy copy = collector(index);
    if (!copy.skip)
        items.append({std::move(copy), level});
}

QModelIndex TreeIterator::mapped(const QModelIndex &index) const
{
    // mapToSource takes only the proxy's own indexes; those of another model pass unchanged.
    if (proxy && index.model() == proxy)
        return proxy->mapToSource(index);
    return index;
}
