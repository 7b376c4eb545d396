#ifndef DFILETREE_H
#define DFILETREE_H

#include "core/file/dfiletreeitem.h"
#include "core/file/includescan.h"

#include <QAbstractItemModel>
#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QMetaObject>
#include <QPair>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSharedPointer>
#include <QStringList>
#include <QTimer>
#include <QVector>

class DFile;
class DModel;
class DProxyModel;

// The INCLUDE tree of a model file as a one-column item model, fetched lazily, walked depth first in
// statement order by the tools, and refreshed in the background 1500 ms after its files changed.
class DFileTree : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit DFileTree(DFile *modelFile);
    ~DFileTree() override;

    // The most items a tree holds (the top item included).
    static const int MaximumItems = 100000;

    DFile *modelFile;
    DFileTreeItem *rootItem = nullptr;
    QRegularExpression includeExpression;
    QString rootPath;
    DModel *cardModel;
    DProxyModel *proxyModel;
    QFuture<void> checkFuture;
    QFutureWatcher<void> *checkWatcher;
    QVector<DFileTreeItem *> newItems;
    QSet<DFile *> dirtyFiles;
    QTimer *dirtyTimer;
    QVector<DFileTreeItem *> oldItems;
    QTimer *oldItemsTimer;

    // Item model.
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Walking; a depth limit of 0 means all levels.
    int depth(const QModelIndex &index) const;
    QModelIndex nextIndex(const QModelIndex &index, int maxDepth, bool fetch);
    QModelIndex nextFileIndex(const QModelIndex &index, int maxDepth);
    QVector<QSharedPointer<DFile>> allFiles(int levels);
    // The files of allFiles that can hold bulk data: those that the model file includes before
    // its "BEGIN BULK" line (executive and case control, DMAP), and the files that they include,
    // are left out. The card table loads these files on the pool: open documents among them
    // publish their current text.
    QVector<QSharedPointer<DFile>> bulkDataFiles(int levels);
    QSharedPointer<DFile> fileAt(const QModelIndex &index) const;
    QModelIndex indexOf(DFile *file) const;
    QModelIndex indexOf(const QSharedPointer<DFile> &file) const;
    DFileTreeItem *itemOf(DFile *file) const;
    // The item of an index; the invisible root item for the invalid index.
    DFileTreeItem *itemFromIndex(const QModelIndex &index) const;
    static QString joinIncludePath(const QString &text);

    // The item's file lies outside both the model file's folder and the root path: tools that write
    // files in place ask before writing it.
    bool isOutsideRoot(const DFileTreeItem *item) const;

    // The items the tree holds now, and whether an item was not expanded for the limit.
    int itemCount() const { return liveItems; }
    bool isCut() const { return cut; }
    // The line a tool adds to its report when the tree it walked was cut.
    static QString cutReport();

    void reset();
    // Runs a pending refresh at once and waits until its results are in the tree (GUI thread), so
    // that the statements' positions are those of the files' current texts. A file without a
    // document that changed on disk counts as changed, also before its notification arrived.
    void refreshNow();
    void setRootPath(const QString &path);
    // The open documents among the files are taken a slice at a time first: the load reads their
    // texts on the pool.
    void refreshCards();
    // A load of the card table takes the files' texts as they stand now: the changes so far are in
    // it, and do not make it dirty when the next refresh reports them.
    void cardLoadStarted();

signals:
    void itemFetched(DFileTreeItem *item, const QVector<DFileTreeItem *> &items);

public slots:
    void fileDirtied();
    // An edit of an open document: statements it only moved are moved in the items at once, any
    // other edit has the file read again at the next refresh.
    void fileEdited(int position, int charsRemoved, int charsAdded);
    void refreshDirtyFiles();
    void refreshItem(DFileTreeItem *item, const QVector<DFileTreeItem *> &items);

private:
    QModelIndex indexOfItem(const DFileTreeItem *item) const;
    DFileTreeItem *topItem() const;
    QModelIndex topIndex() const;
    // The items of the statements in a file's text; runs on any thread, touches no live item but the parent.
    QVector<DFileTreeItem *> readStatements(DFileTreeItem *parent, const QVector<DFile *> &ancestorFiles) const;
    QVector<DFileTreeItem *> itemsFor(DFileTreeItem *parent, const QVector<IncludeScan::Statement> &statements,
                                      const QVector<DFile *> &ancestorFiles) const;
    // The statements of a file's current text: of an open document on its thread from its lines,
    // without a copy of its text; else from its text.
    QVector<IncludeScan::Statement> statementsOf(DFile *file) const;
    QVector<IncludeScan::Statement> statementsIn(const QString &text) const;
    // Whether an edit of a file's open document leaves its statements as they are, but for where
    // they stand: it touches none, and the lines it leaves neither begin with INCLUDE nor hold a
    // quote (which could close a path opened above).
    bool movesStatementsOnly(DFile *file, const QVector<DFileTreeItem *> &items, int position, int removed,
                             int added) const;
    void readOnPool(DFileTreeItem *item, const QVector<IncludeScan::Statement> *statements);
    void publishItems(DFileTreeItem *item, const QVector<DFileTreeItem *> &items);
    void startScan(DFile *file);
    void continueScans();
    void finishScan(DFile *file, const IncludeScan &scan);
    void dropScans();
    // The card table's side (dfiletreecards.cpp). Makes the table and its proxy.
    void makeCardTable();
    // Takes the texts of the open documents that the card load reads, a slice at a time, and starts
    // the load once they are current.
    void takeCardTexts();
    // The files whose text changed: the table is dirty until it is loaded again or they give the
    // texts it was read from again.
    void markCardsDirty(const QVector<DFile *> &files);
    static QVector<DFile *> filesUpTo(const DFileTreeItem *item);
    // On the pool: the items of a refreshed item's statements, handed to refreshItem on the GUI thread.
    void getNewItems(DFileTreeItem *item, const QVector<DFile *> &ancestorFiles);
    void follow(DFileTreeItem *item);
    static void unfollowSubtree(DFileTreeItem *item);
    bool isLive(const DFileTreeItem *item) const;
    void itemsShowing(DFile *file, DFileTreeItem *from, QVector<DFileTreeItem *> *found) const;
    bool awaitsResult(const DFileTreeItem *item) const;
    void discard(const QVector<DFileTreeItem *> &items);
    void deleteOldItems();
    void waitForCheck() const;
    void waitForBackground();

    // Marks an item that would pass the limit; its children, if any, are the caller's to remove.
    void markTooMany(DFileTreeItem *item);
    static int subtreeSize(const DFileTreeItem *item);

    const DFileTreeItem *fetchingItem = nullptr;
    int liveItems = 0;
    bool cut = false;
    QVector<QFuture<void>> refreshFutures;
    // Items for which a refresh result is still under way; they are not deleted before it arrived.
    QHash<const DFileTreeItem *, int> refreshTargets;
    // Files whose statements are read again at the next refresh: their text changed otherwise
    // than by edits that only moved statements.
    QSet<DFile *> readFiles;
    // Open documents read for their statements a slice at a time, and whether the last read found
    // a line that begins with INCLUDE.
    QHash<DFile *, IncludeScan *> scans;
    QHash<const DFile *, QPair<QPointer<DFile>, bool>> scannedIncludeLines;
    QTimer *scanTimer = nullptr;
    // The files of the card load asked for, listed once the model file's text is current.
    QVector<QSharedPointer<DFile>> cardFiles;
    bool cardFilesListed = false;
    // Files whose text changed since the card table's last load began.
    QSet<DFile *> changedSinceCardLoad;
    QTimer *cardTextTimer = nullptr;
};

#endif // DFILETREE_H
