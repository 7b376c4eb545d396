// DFileTree: the INCLUDE tree of a model file as an item model, its walks, and how it follows the
// changes of its files. Its side of the card table is in dfiletreecards.cpp.

#include "core/file/dfiletree.h"

#include "core/card/cardsplitter.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/run/workpool.h"
#include "core/text/ddocument.h"
#include "core/text/largedocument.h"

#include <QBrush>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBlock>
#include <QThread>

namespace {

// A path with links and "." and ".." resolved when it exists, else cleaned.
QString resolvedPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The path must already be resolved by the caller, as only the folder is resolved here. The added
// slash keeps sibling names apart: with folder "/a/b" the prefix is "/a/b/", so "/a/bc/x" is not
// inside, and neither is "/a/b" itself.
bool isInside(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString base = resolvedPath(folder);
    return path.startsWith(base.endsWith('/') ? base : base + QLatin1Char('/'));
}

} // namespace

// ---- DFileTree

DFileTree::DFileTree(DFile *modelFile)
    : QAbstractItemModel(modelFile),
      modelFile(modelFile),
      includeExpression(QStringLiteral("^(\\$)?INCLUDE[ ]{1,8}'([^']+)'"),
                        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption)
{
    // itemFetched() carries these types through a queued connection, which needs them registered
    // by name to copy the arguments into an event.
    qRegisterMetaType<DFileTreeItem *>("DFileTreeItem*");
    qRegisterMetaType<QVector<DFileTreeItem *>>("QVector<DFileTreeItem*>");
    includeExpression.optimize();

    makeCardTable();

    checkWatcher = new QFutureWatcher<void>(this);
    dirtyTimer = new QTimer(this);
    dirtyTimer->setSingleShot(true);
    // Every new change restarts the timer, so a burst of typing leads to one refresh, 1.5 s after
    // its last change.
    dirtyTimer->setInterval(1500);
    oldItemsTimer = new QTimer(this);
    oldItemsTimer->setSingleShot(true);
    oldItemsTimer->setInterval(10000);
    scanTimer = new QTimer(this);
    scanTimer->setSingleShot(true);
    // A zero interval lets the event loop handle what is pending between two slices of a scan.
    scanTimer->setInterval(0);
    cardTextTimer = new QTimer(this);
    cardTextTimer->setSingleShot(true);
    cardTextTimer->setInterval(0);

    // The check on the pool changes the flags of rows that views already show. One layout signal
    // for the whole batch makes them ask again, without a dataChanged() per row.
    connect(checkWatcher, &QFutureWatcher<void>::finished, this, [this] {
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    });
    connect(dirtyTimer, &QTimer::timeout, this, &DFileTree::refreshDirtyFiles);
    // The model file is connected here for the life of the tree. The top item is not passed to
    // follow(), so reset() can unfollow the old items without losing the model file.
    connect(modelFile, &DFile::contentsChanged, this, &DFileTree::fileDirtied);
    connect(modelFile, &DFile::contentsEdited, this, &DFileTree::fileEdited);
    // publishItems() emits this on a pool thread. Queued delivery moves the merge to the thread of
    // the tree, where rows may be changed, and refreshNow() counts on the result being a posted
    // event.
    connect(this, &DFileTree::itemFetched, this, &DFileTree::refreshItem, Qt::QueuedConnection);
    connect(oldItemsTimer, &QTimer::timeout, this, &DFileTree::deleteOldItems);
    connect(scanTimer, &QTimer::timeout, this, &DFileTree::continueScans);
    connect(cardTextTimer, &QTimer::timeout, this, &DFileTree::takeCardTexts);
    reset();
}

DFileTree::~DFileTree()
{
    // Pool jobs hold this object and its items, so scans and jobs must have ended before the items
    // are deleted.
    dropScans();
    waitForBackground();
    delete rootItem;
    qDeleteAll(oldItems);
}

// ---- item model

int DFileTree::columnCount(const QModelIndex &) const
{
    return 1;
}

int DFileTree::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return itemFromIndex(parent)->children.size();
}

QModelIndex DFileTree::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    // The index carries the item's address. Code that replaces an item must therefore repoint the
    // persistent indexes to it, as refreshItem() does.
    DFileTreeItem *child = itemFromIndex(parent)->children.value(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex DFileTree::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    // The top item's parent is the hidden root, for which indexOfItem() gives an invalid index, so
    // the top item is a top-level row.
    return indexOfItem(itemFromIndex(index)->parentItem);
}

bool DFileTree::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return true;
    if (parent.column() > 0)
        return false;
    // The flag answers, not the number of children, so a view can offer to expand an item whose
    // statements have not been read yet.
    return itemFromIndex(parent)->hasIncludes;
}

bool DFileTree::canFetchMore(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return false;
    const DFileTreeItem *item = itemFromIndex(parent);
    // While rows are being inserted or replaced the child list can still be empty. The
    // fetchingItem test keeps a listener from starting a second fetch of the same item then.
    return item->hasIncludes && item->children.isEmpty() && item != fetchingItem;
}

void DFileTree::fetchMore(const QModelIndex &parent)
{
    // The check started by the previous fetch was given newItems, so it has to end before that
    // list is cleared and filled again.
    waitForCheck();
    newItems.clear();
    if (!canFetchMore(parent))
        return;
    DFileTreeItem *item = itemFromIndex(parent);
    // filesUpTo() begins with the item's own file, so a file that includes itself is marked
    // recursive as well as one that includes an ancestor.
    const QVector<DFileTreeItem *> items = readStatements(item, filesUpTo(item));
    if (items.isEmpty())
        return;
    // The limit refuses the whole batch rather than part of it. The new items have not entered the
    // model or been followed, so they can be deleted at once instead of going through discard().
    if (liveItems + items.size() > MaximumItems) {
        qDeleteAll(items);
        markTooMany(item);
        return;
    }
    liveItems += items.size();
    // Files met before in the tree answer at once; only the others are read on the pool, so that a
    // walk through files included many times does not wait for the pool at every step.
    QVector<DFileTreeItem *> unknown;
    for (DFileTreeItem *child : items) {
        if (!child->dfile || child->dfile->includesAnswered())
            child->updateOk();
        else
            unknown.append(child);
    }

    // Listeners of the insertion may ask again whether the item can fetch more.
    fetchingItem = item;
    const int first = item->children.size();
    beginInsertRows(parent, first, first + items.size() - 1);
    item->children += items;
    endInsertRows();
    fetchingItem = nullptr;
    for (DFileTreeItem *child : items)
        follow(child);

    if (unknown.isEmpty())
        return;
    newItems = unknown;
    checkFuture = WorkPool::global().map(newItems, [](DFileTreeItem *&child) { child->updateOk(); });
    checkWatcher->setFuture(checkFuture);
}

Qt::ItemFlags DFileTree::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant DFileTree::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::ToolTipRole)) {
        if (const DFileTreeItem *top = topItem())
            return top->folders.value(0);
    }
    return {};
}

QVariant DFileTree::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const DFileTreeItem *item = itemFromIndex(index);
    const bool exists = item->fileExists();
    switch (role) {
    case Qt::DisplayRole: {
        // A statement that is commented out shows its leading "$", as in the file.
        QString text = item->enabled ? item->includePath : QLatin1Char('$') + item->includePath;
        // The order matters: dfile is read only once the missing case is ruled out, and an item
        // gets one suffix at most, so a missing file is never also shown as recursive or cut.
        if (!exists)
            text += tr(" [MISSING]");
        else if (!item->dfile->isText)
            text += tr(" [Non-Text]");
        else if (item->recursive)
            text += tr(" [RECURSIVE]");
        else if (item->tooMany)
            text += tr(" [TOO MANY]");
        return text;
    }
    case Qt::ForegroundRole:
        // Tested first, so a commented-out INCLUDE of a missing file is green and not red.
        if (!item->enabled)
            return QBrush(Qt::darkGreen);
        if (!exists || item->recursive || item->tooMany)
            return QBrush(Qt::red);
        if (!item->dfile->isText)
            return QBrush(Qt::gray);
        return {};
    case Qt::UserRole:
        // indexOf() finds items by comparing this pointer, so the role must keep returning the
        // same type.
        return QVariant::fromValue(item->dfile);
    default:
        return {};
    }
}

// ---- walking

int DFileTree::depth(const QModelIndex &index) const
{
    // The top item has depth 0 and the statements of the model file depth 1; -1 stands for no
    // item.
    if (!index.isValid())
        return -1;
    int levels = 0;
    for (QModelIndex ancestor = parent(index); ancestor.isValid(); ancestor = parent(ancestor))
        ++levels;
    return levels;
}

// Walks in reading order: first child, else next sibling, else the next sibling of the nearest
// ancestor that has one. Coming back to the top index means the walk is complete. An invalid index
// ends it too, when the top item has no children to enter or the tree was cut. A maxDepth of 0
// sets no limit; with 1 the top item (depth 0) is entered but its children (depth 1) are not.
QModelIndex DFileTree::nextIndex(const QModelIndex &index, int maxDepth, bool fetch)
{
    // The check may still be setting hasIncludes, on which the choice to descend depends.
    waitForCheck();
    if (!index.isValid())
        return {};
    if ((maxDepth == 0 || depth(index) < maxDepth) && hasChildren(index)) {
        if (fetch && canFetchMore(index))
            fetchMore(index);
        if (rowCount(index) > 0)
            return this->index(0, 0, index);
    }
    // The tree was cut here: what lies beyond is not known, so the walk ends.
    if (itemFromIndex(index)->tooMany)
        return {};
    const QModelIndex sibling = this->index(index.row() + 1, 0, parent(index));
    if (sibling.isValid())
        return sibling;
    const QModelIndex top = topIndex();
    for (QModelIndex ancestor = parent(index); ancestor.isValid(); ancestor = parent(ancestor)) {
        if (ancestor == top)
            return top;
        const QModelIndex next = this->index(ancestor.row() + 1, 0, parent(ancestor));
        if (next.isValid())
            return next;
    }
    return {};
}

// Passes over commented-out, recursive and missing entries. Statements are fetched on the way, so
// a walk can insert rows and views are told of them.
QModelIndex DFileTree::nextFileIndex(const QModelIndex &index, int maxDepth)
{
    const QModelIndex top = topIndex();
    QModelIndex next = index;
    for (;;) {
        next = nextIndex(next, maxDepth, true);
        if (!next.isValid() || next == top)
            return next;
        const DFileTreeItem *item = itemFromIndex(next);
        if (item->enabled && !item->recursive && item->fileExists())
            return next;
    }
}

QVector<QSharedPointer<DFile>> DFileTree::allFiles(int levels)
{
    // A file included at two places is listed twice, in the order of the walk.
    QVector<QSharedPointer<DFile>> files;
    const QModelIndex top = topIndex();
    files.append(topItem()->file());
    for (QModelIndex next = nextFileIndex(top, levels); next.isValid() && next != top;
         next = nextFileIndex(next, levels))
        files.append(itemFromIndex(next)->file());
    return files;
}

QVector<QSharedPointer<DFile>> DFileTree::bulkDataFiles(int levels)
{
    QVector<QSharedPointer<DFile>> files;
    const QModelIndex top = topIndex();
    const DFileTreeItem *modelItem = topItem();
    if (!top.isValid() || !modelItem)
        return files;
    // Without "BEGIN BULK" the whole text is bulk data and no INCLUDE is left out.
    const int bulkStart = CardSplitter::bulkDataStart(modelFile->text(true));
    files.append(modelItem->file());
    for (QModelIndex next = nextFileIndex(top, levels); next.isValid() && next != top;
         next = nextFileIndex(next, levels)) {
        // The statement in the model file that the item stands under decides.
        const DFileTreeItem *branch = itemFromIndex(next);
        // Climbs to the child of the top item. If the model includes a and a includes b, the place
        // of b is decided by where the statement for a stands: with that at 120 and bulk data
        // starting at 300, both are left out.
        while (branch->parentItem && branch->parentItem != modelItem)
            branch = branch->parentItem;
        if (branch->parentItem == modelItem && branch->matchStart < bulkStart)
            continue;
        files.append(itemFromIndex(next)->file());
    }
    // Their cards are read on the pool: open documents publish their current text for it.
    for (const QSharedPointer<DFile> &file : qAsConst(files)) {
        if (file && file->documentLoaded)
            file->text(true);
    }
    return files;
}

QSharedPointer<DFile> DFileTree::fileAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    return itemFromIndex(index)->file();
}

QModelIndex DFileTree::indexOf(DFile *file) const
{
    // Searches the rows that exist, without fetching more, and stops at the first hit. For a file
    // shown by several items that is the first one in reading order.
    const QModelIndexList found
        = match(topIndex(), Qt::UserRole, QVariant::fromValue(file), 1, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

QModelIndex DFileTree::indexOf(const QSharedPointer<DFile> &file) const
{
    return indexOf(file.data());
}

DFileTreeItem *DFileTree::itemOf(DFile *file) const
{
    const QModelIndex found = indexOf(file);
    return found.isValid() ? itemFromIndex(found) : nullptr;
}

QString DFileTree::joinIncludePath(const QString &text)
{
    // A long path may run over several lines, each starting with "$" when commented out. Blanks
    // around a break are dropped and those inside a piece stay: "sub/ \n$ wing.bdf" becomes
    // "sub/wing.bdf".
    static const QRegularExpression lineBreak(QStringLiteral("\n(\\$)?"));
    QString joined;
    const QStringList pieces = text.split(lineBreak);
    for (const QString &piece : pieces)
        joined += piece.trimmed();
    return joined;
}

bool DFileTree::isOutsideRoot(const DFileTreeItem *item) const
{
    if (!item || !item->dfile)
        return false;
    const QString path = resolvedPath(item->dfile->path());
    // Being in either folder is enough to count as inside. An empty root path contains nothing,
    // which leaves the model file's folder to decide.
    return !isInside(path, DFileTreeItem::folderOf(modelFile)) && !isInside(path, rootPath);
}

// ---- control

void DFileTree::reset()
{
    // The new items read the files' current texts.
    dropScans();
    readFiles.clear();
    waitForBackground();
    beginResetModel();
    if (rootItem) {
        // Changes of the files must no longer reach this tree through the old items, which live on
        // for a while after discard().
        unfollowSubtree(rootItem);
        // The old root is put aside rather than deleted, since a refresh result already posted may
        // still name one of its items. refreshItem() then finds that item not live and drops the
        // result.
        discard({rootItem});
    }
    newItems.clear();
    rootItem = new DFileTreeItem;
    rootItem->hasIncludes = true;
    auto *top = new DFileTreeItem(rootItem);
    top->setFile(modelFile, rootPath);
    top->enabled = true;
    // A large open document whose INCLUDE lines are not known is scanned a slice at a time, its
    // children following when the scan ends, rather than read whole on this thread.
    DDocument *document = modelFile->loadedDocument;
    // The thread test is needed because the slices run from a timer of the tree's own thread.
    const bool scanned = document && LargeDocument::holds(document) && !modelFile->includesKnown
        && QThread::currentThread() == thread();
    top->hasIncludes = !scanned && modelFile->hasIncludes();
    rootItem->children.append(top);
    // Counts the items below the hidden root, so the top item alone makes 1. fetchMore() and
    // refreshItem() keep it in step with the tree.
    liveItems = 1;
    cut = false;
    endResetModel();
    if (scanned)
        startScan(modelFile);
}

void DFileTree::setRootPath(const QString &path)
{
    if (path == rootPath)
        return;
    rootPath = path;
    reset();
}

// ---- following changes

void DFileTree::fileDirtied()
{
    if (auto *file = qobject_cast<DFile *>(sender())) {
        // dirtyFiles collects what the next refresh looks at, including files whose cards alone
        // may have changed. readFiles marks those whose statements must be read again.
        dirtyFiles.insert(file);
        changedSinceCardLoad.insert(file);
        // Text set to the stream or changed on disk; a document's edits say themselves what they did.
        if (!file->loadedDocument)
            readFiles.insert(file);
    }
    dirtyTimer->start();
}

// Keeps the statement positions right while the user types, without reading the file again. When
// an edit might add, remove or alter a statement, the file is put in readFiles instead, and from
// then on its edits are ignored here until it is read.
void DFileTree::fileEdited(int position, int charsRemoved, int charsAdded)
{
    auto *file = qobject_cast<DFile *>(sender());
    if (!file || readFiles.contains(file))
        return;
    QVector<DFileTreeItem *> items;
    itemsShowing(file, rootItem, &items);
    if (items.isEmpty())
        return;
    // A scan under way has read part of the text before this edit, so it is dropped whatever the
    // edit was.
    if (scans.contains(file) || !movesStatementsOnly(file, items, position, charsRemoved, charsAdded)) {
        delete scans.take(file);
        readFiles.insert(file);
        return;
    }
    for (DFileTreeItem *item : qAsConst(items)) {
        for (DFileTreeItem *child : qAsConst(item->children)) {
            // Positions count in the parent's file, so only direct children of the items showing
            // it move. With an edit at 100 that removes 3 characters and adds 10, a statement at
            // 500 moves to 507.
            if (child->matchStart > position)
                child->matchStart += charsAdded - charsRemoved;
        }
    }
}

// Answers true only when the statements are surely the same as before apart from their positions.
// Each doubt gives false, which costs a new read but cannot leave a wrong tree.
bool DFileTree::movesStatementsOnly(DFile *file, const QVector<DFileTreeItem *> &items, int position, int removed,
                                    int added) const
{
    // The most lines an edit may leave for the test; more are read again at the next refresh.
    const int lineLimit = 64;
    for (const DFileTreeItem *item : items) {
        // A read under way gives the positions of the text it read.
        if (refreshTargets.contains(item))
            return false;
        for (const DFileTreeItem *child : item->children) {
            // Touching either end counts as a change to the statement. For one at 100 with length
            // 20, typing at 120 gives false, while typing at 121 goes on to the line test.
            if (position <= child->matchStart + child->matchLength && position + removed >= child->matchStart)
                return false;
        }
    }
    const DDocument *document = file->loadedDocument;
    if (!document)
        return false;
    // The document already holds the text after the edit, so the lines from position to position +
    // added are the changed ones. Where a line break was removed, the joined line is the one
    // tested.
    const QTextBlock last = document->findBlock(position + added);
    int lines = 0;
    for (QTextBlock block = document->findBlock(position); block.isValid(); block = block.next()) {
        const QString text = block.text();
        // A quote may open or close a path that runs over several lines, and a line separator puts
        // a further line inside the block, so both call for a new read even without the keyword.
        if (++lines > lineLimit || IncludeScan::keywordLength(text) > 0 || text.contains(QLatin1Char('\''))
            || text.contains(QChar::LineSeparator))
            return false;
        if (block == last)
            break;
    }
    return true;
}

void DFileTree::refreshDirtyFiles()
{
    if (dirtyFiles.isEmpty())
        return;
    // Works on a copy, so that changes reported while this runs are gathered for the next refresh.
    const QSet<DFile *> files = dirtyFiles;
    dirtyFiles.clear();
    for (DFile *file : files) {
        // Edits that only moved statements have moved them in the items already.
        if (!readFiles.remove(file))
            continue;
        QVector<DFileTreeItem *> items;
        itemsShowing(file, rootItem, &items);
        if (items.isEmpty())
            continue;
        // An open document is read from its lines a slice at a time, without a copy of its text.
        if (file->loadedDocument) {
            startScan(file);
            continue;
        }
        // One read per item and not per file: the same file under different parents has other
        // ancestors, and so can have other recursive entries.
        for (DFileTreeItem *item : qAsConst(items))
            readOnPool(item, nullptr);
    }
    refreshFutures.erase(std::remove_if(refreshFutures.begin(), refreshFutures.end(),
                                        [](const QFuture<void> &future) { return future.isFinished(); }),
                         refreshFutures.end());
    markCardsDirty(QVector<DFile *>(files.cbegin(), files.cend()));
}

// Without statements the job reads the file's text itself; with them it only resolves the paths.
// Either way the result comes back to refreshItem() as a queued signal.
void DFileTree::readOnPool(DFileTreeItem *item, const QVector<IncludeScan::Statement> *statements)
{
    // Gathered before the job starts, because a merge on the tree's thread may change the parent
    // links while the job runs.
    const QVector<DFile *> ancestorFiles = filesUpTo(item);
    // Counts the results still to come for this item. refreshItem() takes one off for each, and
    // until it reaches zero deleteOldItems() keeps the item alive.
    ++refreshTargets[item];
    if (statements) {
        // The statements are copied into the job, since the scan that owns them is deleted as soon
        // as finishScan() returns.
        refreshFutures.append(WorkPool::global().run([this, item, found = *statements, ancestorFiles] {
            publishItems(item, itemsFor(item, found, ancestorFiles));
        }));
    } else {
        refreshFutures.append(
            WorkPool::global().run([this, item, ancestorFiles] { getNewItems(item, ancestorFiles); }));
    }
}

void DFileTree::startScan(DFile *file)
{
    // One scan per file: a new one replaces a scan that has not ended.
    delete scans.take(file);
    scans.insert(file, new IncludeScan(file->loadedDocument));
    scanTimer->start();
}

void DFileTree::continueScans()
{
    // The scans share a slice of the event loop's time, so that the window stays live meanwhile.
    const int sliceMs = 10;
    // Three scans get 3 ms each. With more than ten the share stays at the minimum of 1 ms, so a
    // round may then exceed the slice.
    const int budget = qMax(1, sliceMs / qMax(1, scans.size()));
    for (auto it = scans.begin(); it != scans.end();) {
        DFile *file = it.key();
        IncludeScan *scan = it.value();
        if (!scan->advance(budget) && !scan->isStale()) {
            ++it;
            continue;
        }
        // Taken out of the table first; from here on this loop body owns the scan and deletes it
        // below.
        it = scans.erase(it);
        if (scan->isStale()) {
            // Both sets are needed: refreshDirtyFiles() goes through dirtyFiles and reads only
            // those also in readFiles.
            readFiles.insert(file);
            dirtyFiles.insert(file);
            dirtyTimer->start();
        } else {
            finishScan(file, *scan);
        }
        delete scan;
    }
    if (!scans.isEmpty())
        scanTimer->start();
}

void DFileTree::finishScan(DFile *file, const IncludeScan &scan)
{
    file->knowIncludes(scan.hasIncludeLine());
    // refreshItem() uses this when a file has lost its last statement. The file is stored in the
    // value too, so that the entry can be checked to belong to it still.
    scannedIncludeLines.insert(file, {file, scan.hasIncludeLine()});
    QVector<DFileTreeItem *> items;
    itemsShowing(file, rootItem, &items);
    for (DFileTreeItem *item : qAsConst(items))
        readOnPool(item, &scan.statements());
}

void DFileTree::dropScans()
{
    if (scanTimer)
        scanTimer->stop();
    qDeleteAll(scans);
    scans.clear();
}

// Brings the tree up to date before returning, for callers that cannot wait for the timers. The
// order counts: files are compared with the disk, the refresh starts scans and jobs, the scans
// start more jobs, and only then are the jobs awaited and their results delivered.
void DFileTree::refreshNow()
{
    QSet<DFile *> checked;
    QVector<const DFileTreeItem *> pending {rootItem};
    while (!pending.isEmpty()) {
        const DFileTreeItem *item = pending.takeLast();
        for (const DFileTreeItem *child : item->children)
            pending.append(child);
        DFile *file = item->dfile;
        if (file && !checked.contains(file)) {
            checked.insert(file);
            // A file with a loaded document is not compared with the disk, so the text being
            // edited stays as it is.
            if (!file->documentLoaded && file->differsOnDisk())
                file->externalFileChanged();
        }
    }
    dirtyTimer->stop();
    refreshDirtyFiles();
    while (!scans.isEmpty()) {
        DFile *file = scans.begin().key();
        IncludeScan *scan = scans.take(file);
        // Without a budget the scan runs to its end in one go.
        scan->advance();
        finishScan(file, *scan);
        delete scan;
    }
    scanTimer->stop();
    waitForBackground();
    // The jobs have ended, but their results are still posted events. Delivering them here runs
    // refreshItem() before the caller looks at the tree.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void DFileTree::getNewItems(DFileTreeItem *item, const QVector<DFile *> &ancestorFiles)
{
    publishItems(item, readStatements(item, ancestorFiles));
}

// Called on pool threads. The flags are worked out before the items enter the model, which keeps
// file reading off the GUI thread. Ownership passes with the signal to refreshItem(), which places
// the items in the tree or deletes them.
void DFileTree::publishItems(DFileTreeItem *item, const QVector<DFileTreeItem *> &items)
{
    for (DFileTreeItem *child : items)
        child->updateOk();
    emit itemFetched(item, items);
}

// Merges freshly read statements into the children of an item. An old child whose file is still
// included hands its subtree to the new item, so selection and expansion in views survive; the
// others are removed, and new statements are inserted at their rows. Takes ownership of the items
// whichever way it ends.
void DFileTree::refreshItem(DFileTreeItem *item, const QVector<DFileTreeItem *> &items)
{
    auto target = refreshTargets.find(item);
    if (target != refreshTargets.end() && --target.value() <= 0)
        refreshTargets.erase(target);
    // The item may have been replaced, commented out or dropped by reset() since the read began.
    // Its memory is still there, because refreshTargets kept it from deletion.
    if (!item || !item->parentItem || !item->enabled || !isLive(item)) {
        qDeleteAll(items);
        return;
    }

    const QModelIndex parentIndex = indexOfItem(item);
    for (DFileTreeItem *child : qAsConst(item->children)) {
        // The old children stop listening here and follow() connects their replacements at the
        // end, which leaves one connection per item.
        QObject::disconnect(child->fileConnection);
        child->fileConnection = QMetaObject::Connection();
    }

    // Kept descendants are counted as staying; the exact count follows the merge.
    const int before = subtreeSize(item) - 1;
    if (liveItems - item->children.size() + items.size() > MaximumItems) {
        qDeleteAll(items);
        if (!item->children.isEmpty()) {
            beginRemoveRows(parentIndex, 0, item->children.size() - 1);
            QVector<DFileTreeItem *> removed;
            // The list must be empty before endRemoveRows(), when views ask for the row count. The
            // items themselves are put aside afterwards.
            removed.swap(item->children);
            endRemoveRows();
            for (DFileTreeItem *old : qAsConst(removed))
                unfollowSubtree(old);
            discard(removed);
        }
        liveItems -= before;
        markTooMany(item);
        return;
    }
    item->tooMany = false;

    // A file that gained its first statement offers children (before views see the new rows).
    if (!items.isEmpty())
        item->hasIncludes = true;
    fetchingItem = item; // its children are being replaced: nothing may fetch them meanwhile

    QVector<DFileTreeItem *> replaced;
    if (items.isEmpty()) {
        if (!item->children.isEmpty()) {
            beginRemoveRows(parentIndex, 0, item->children.size() - 1);
            replaced = item->children;
            item->children.clear();
            endRemoveRows();
        }
    } else {
        QVector<DFileTreeItem *> matchOf(items.size(), nullptr); // the old item each new item replaces
        const QVector<DFileTreeItem *> current = item->children;
        for (DFileTreeItem *old : current) {
            int match = -1;
            for (int i = 0; i < items.size() && match < 0; ++i) {
                const DFileTreeItem *candidate = items.at(i);
                // A new item can be taken once, so when a file is included twice the first old
                // entry pairs with the first new one and the second with the second.
                if (matchOf.at(i))
                    continue;
                bool same;
                // Missing files can have different objects for one path, so they are compared by
                // path too. Otherwise the object decides, and without any object the path as
                // written.
                if (old->dfile && candidate->dfile && !old->fileExists() && !candidate->fileExists())
                    same = old->dfile == candidate->dfile
                        || resolvedPath(old->dfile->path()) == resolvedPath(candidate->dfile->path());
                else if (old->dfile || candidate->dfile)
                    same = old->dfile == candidate->dfile;
                else
                    same = old->includePath == candidate->includePath;
                if (same)
                    match = i;
            }
            if (match >= 0) {
                DFileTreeItem *replacement = items.at(match);
                matchOf[match] = old;
                if (replacement->dfile != old->dfile) { // the same missing file: keep its object
                    replacement->sharedFile = old->sharedFile;
                    replacement->dfile = old->dfile;
                }
                // The subtree is handed over as it is and not read again. Clearing the old list
                // leaves it with one owner, so discarding the old item does not take it along.
                if (replacement->enabled && old->hasIncludes && !replacement->recursive) {
                    replacement->children = old->children;
                    for (DFileTreeItem *grandChild : qAsConst(replacement->children))
                        grandChild->parentItem = replacement;
                    old->children.clear();
                    replacement->hasIncludes = true;
                } else if (!replacement->enabled && old->hasIncludes && !old->children.isEmpty()) {
                    // The statement has been commented out, so its rows go. This is done while the
                    // old item is still in the model, since the parent index is built from it.
                    beginRemoveRows(indexOfItem(old), 0, old->children.size() - 1);
                    QVector<DFileTreeItem *> grandChildren;
                    grandChildren.swap(old->children);
                    old->hasIncludes = false;
                    endRemoveRows();
                    replaced += grandChildren;
                }
            } else {
                // Looked up each time, because rows removed earlier in this loop have shifted the
                // later ones.
                const int row = item->children.indexOf(old);
                beginRemoveRows(parentIndex, row, row);
                item->children.remove(row);
                endRemoveRows();
            }
            replaced.append(old);
        }

        // Kept entries move to their new items (and rows) in one layout change...
        emit layoutAboutToBeChanged({QPersistentModelIndex(parentIndex)});
        QVector<DFileTreeItem *> kept;
        for (int i = 0; i < items.size(); ++i) {
            if (matchOf.at(i))
                kept.append(items.at(i));
        }
        QModelIndexList from, to;
        const QModelIndexList persistent = persistentIndexList();
        for (const QModelIndex &index : persistent) {
            const auto *old = static_cast<const DFileTreeItem *>(index.internalPointer());
            const int newRow = matchOf.indexOf(const_cast<DFileTreeItem *>(old));
            if (newRow >= 0 && old->parentItem == item) {
                DFileTreeItem *replacement = items.at(newRow);
                from.append(index);
                // The row is that among the kept items, as new ones are not in the list yet. With
                // A, N, B where N is new, B gets row 1 here and moves to row 2 when N is inserted.
                to.append(createIndex(kept.indexOf(replacement), index.column(), replacement));
            }
        }
        // Replaced between the two layout signals, together with the persistent indexes, as these
        // hold addresses of the old items.
        item->children = kept;
        changePersistentIndexList(from, to);
        emit layoutChanged({QPersistentModelIndex(parentIndex)});

        // ...and new statements are inserted at their rows.
        for (int i = 0; i < items.size(); ++i) {
            if (matchOf.at(i))
                continue;
            // Going upwards makes i the right row: all items before it are already in place.
            beginInsertRows(parentIndex, i, i);
            item->children.insert(i, items.at(i));
            endInsertRows();
        }
    }

    fetchingItem = nullptr;
    for (DFileTreeItem *child : items)
        follow(child);
    // A file that lost its last statement may no longer offer children; an open document's lines
    // said so when they were read, and a file to be read again keeps its state until then.
    if (items.isEmpty() && !readFiles.contains(item->dfile)) {
        const auto scanned = scannedIncludeLines.constFind(item->dfile);
        if (scanned == scannedIncludeLines.cend() || scanned->first != item->dfile)
            item->updateOk();
        else
            item->hasIncludes = item->enabled && !item->recursive && !item->tooMany && scanned->second;
    }

    // The kept subtrees have moved to their new items by now, so this does not reach them and they
    // stay followed.
    for (DFileTreeItem *old : qAsConst(replaced))
        unfollowSubtree(old);
    discard(replaced);
    // Corrects the count by the real difference: 5 descendants before and 7 after the merge add 2.
    liveItems += subtreeSize(item) - 1 - before;
}

// Clearing hasIncludes stops views from offering the item and canFetchMore() from trying it again.
// The mark goes when a later refresh of the item fits the limit; the cut flag is cleared in
// reset().
void DFileTree::markTooMany(DFileTreeItem *item)
{
    item->tooMany = true;
    item->hasIncludes = false;
    cut = true;
    const QModelIndex index = indexOfItem(item);
    emit dataChanged(index, index);
}

// Counts the item itself too, which is why callers subtract 1 to get its descendants.
int DFileTree::subtreeSize(const DFileTreeItem *item)
{
    int size = 0;
    QVector<const DFileTreeItem *> pending {item};
    while (!pending.isEmpty()) {
        const DFileTreeItem *next = pending.takeLast();
        ++size;
        for (const DFileTreeItem *child : next->children)
            pending.append(child);
    }
    return size;
}

QString DFileTree::cutReport()
{
    return tr("The INCLUDE tree holds more than %1 items: it was not expanded below the items marked [TOO MANY], "
              "and the files after them were not walked.")
        .arg(MaximumItems);
}

// ---- helpers

DFileTreeItem *DFileTree::itemFromIndex(const QModelIndex &index) const
{
    // An invalid index stands for the hidden root, so the model methods need no special case for
    // the top level.
    return index.isValid() ? static_cast<DFileTreeItem *>(index.internalPointer()) : rootItem;
}

QModelIndex DFileTree::indexOfItem(const DFileTreeItem *item) const
{
    if (!item || item == rootItem || !item->parentItem)
        return {};
    return createIndex(item->row(), 0, const_cast<DFileTreeItem *>(item));
}

DFileTreeItem *DFileTree::topItem() const
{
    return rootItem ? rootItem->children.value(0) : nullptr;
}

QModelIndex DFileTree::topIndex() const
{
    return index(0, 0);
}

QVector<DFileTreeItem *> DFileTree::readStatements(DFileTreeItem *parent, const QVector<DFile *> &ancestorFiles) const
{
    return itemsFor(parent, statementsOf(parent->dfile), ancestorFiles);
}

// Only makes items and leaves the parent's child list alone, so it can run on a pool thread. The
// caller owns the result until it is put in the tree.
QVector<DFileTreeItem *> DFileTree::itemsFor(DFileTreeItem *parent, const QVector<IncludeScan::Statement> &statements,
                                             const QVector<DFile *> &ancestorFiles) const
{
    QVector<DFileTreeItem *> items;
    for (const IncludeScan::Statement &statement : statements) {
        auto *item = new DFileTreeItem(parent);
        item->enabled = statement.enabled;
        item->resolve(joinIncludePath(statement.path), statement.start, statement.length);
        // If a includes b and b includes a, the item for a under b is marked, which ends the
        // descent there.
        item->recursive = item->fileExists() && ancestorFiles.contains(item->dfile);
        items.append(item);
    }
    return items;
}

QVector<IncludeScan::Statement> DFileTree::statementsOf(DFile *file) const
{
    // An open document may be read directly only on the tree's own thread. Pool threads take the
    // text that the file has published.
    if (QThread::currentThread() == thread() && file->loadedDocument) {
        IncludeScan scan(file->loadedDocument);
        scan.advance();
        file->knowIncludes(scan.hasIncludeLine());
        return scan.statements();
    }
    return statementsIn(file->text(true));
}

QVector<IncludeScan::Statement> DFileTree::statementsIn(const QString &text) const
{
    QVector<IncludeScan::Statement> statements;
    QRegularExpressionMatchIterator matches = includeExpression.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        IncludeScan::Statement statement;
        statement.start = match.capturedStart(0);
        statement.length = match.capturedLength(0);
        // Group 1 is the "$", so it is empty for an active statement. "$INCLUDE 'a.bdf'" at
        // position 40 gives start 40, length 16, not enabled and the path a.bdf. The path may
        // still hold line breaks, which joinIncludePath() removes.
        statement.enabled = match.capturedLength(1) == 0;
        statement.path = match.captured(2);
        statements.append(statement);
    }
    return statements;
}

QVector<DFile *> DFileTree::filesUpTo(const DFileTreeItem *item)
{
    QVector<DFile *> files;
    // Stops before the hidden root, which has no parent and no file.
    for (; item && item->parentItem; item = item->parentItem)
        files.append(item->dfile);
    return files;
}

void DFileTree::follow(DFileTreeItem *item)
{
    // One connection per item, so a file keeps being followed while any item shows it.
    if (item->dfile && !item->fileConnection) {
        item->fileConnection = connect(item->dfile, &DFile::contentsChanged, this, &DFileTree::fileDirtied);
        // One connection per file and not per item: a second one would make fileEdited() move the
        // same statements twice. unfollowSubtree() leaves it in place, and fileEdited() does
        // nothing for a file that no item shows.
        connect(item->dfile, &DFile::contentsEdited, this, &DFileTree::fileEdited, Qt::UniqueConnection);
    }
}

void DFileTree::unfollowSubtree(DFileTreeItem *item)
{
    QObject::disconnect(item->fileConnection);
    item->fileConnection = QMetaObject::Connection();
    for (DFileTreeItem *child : qAsConst(item->children))
        unfollowSubtree(child);
}

bool DFileTree::isLive(const DFileTreeItem *item) const
{
    for (; item && item != rootItem; item = item->parentItem) {
        // A replaced item keeps its parent link, so the link alone proves nothing; the parent must
        // list it as a child as well.
        if (!item->parentItem || !item->parentItem->children.contains(const_cast<DFileTreeItem *>(item)))
            return false;
    }
    return item == rootItem;
}

// Does not test the starting item itself. Commented-out and recursive entries are left out because
// they have no children to refresh.
void DFileTree::itemsShowing(DFile *file, DFileTreeItem *from, QVector<DFileTreeItem *> *found) const
{
    for (DFileTreeItem *child : qAsConst(from->children)) {
        if (child->dfile == file && child->enabled && !child->recursive)
            found->append(child);
        itemsShowing(file, child, found);
    }
}

// Looks through the whole subtree, since a pending result may name a descendant of an item put
// aside.
bool DFileTree::awaitsResult(const DFileTreeItem *item) const
{
    if (refreshTargets.contains(item))
        return true;
    for (const DFileTreeItem *child : item->children) {
        if (awaitsResult(child))
            return true;
    }
    return false;
}

void DFileTree::discard(const QVector<DFileTreeItem *> &items)
{
    if (items.isEmpty())
        return;
    // Deletion is put off because pool jobs and posted results may still use the items. Each call
    // restarts the wait of 10 s.
    oldItems += items;
    oldItemsTimer->start();
}

void DFileTree::deleteOldItems()
{
    // Background work may still reach the items: they go once it is over, the timer trying again,
    // rather than the GUI thread waiting for work that other processes may starve.
    if (!checkFuture.isFinished()
        || std::any_of(refreshFutures.cbegin(), refreshFutures.cend(),
                       [](const QFuture<void> &future) { return !future.isFinished(); })) {
        oldItemsTimer->start();
        return;
    }
    refreshFutures.clear();
    QVector<DFileTreeItem *> waiting;
    for (DFileTreeItem *item : qAsConst(oldItems)) {
        // All jobs are over here, but a result may still wait in the event queue.
        if (awaitsResult(item))
            waiting.append(item); // a refresh result still names it
        else
            delete item;
    }
    oldItems = waiting;
    if (!oldItems.isEmpty())
        oldItemsTimer->start();
}

void DFileTree::waitForCheck() const
{
    // What no pool thread has taken of the check is done here.
    WorkPool::global().finish(checkFuture);
}

// Ends the jobs but does not deliver their results, which stay posted until the event loop or
// refreshNow() handles them.
void DFileTree::waitForBackground()
{
    WorkPool::global().finish(checkFuture);
    for (const QFuture<void> &future : qAsConst(refreshFutures))
        WorkPool::global().finish(future);
    refreshFutures.clear();
}
