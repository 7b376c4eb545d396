#ifndef DMODEL_H
#define DMODEL_H

#include "core/card/cardlibrary.h"
#include "core/card/dfilecard.h"
#include "core/run/eventwait.h"
#include "modeltree/cardtable.h"
#include "modeltree/cardtypes.h"
#include "modeltree/dmodelitem.h"
#include "modeltree/implicitscalarpoints.h"
#include "modeltree/modelsections.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QFuture>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QHash>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>

class CardDefinition;
class CardTableLoad;
class LoadedTexts;
class DFile;
class DFileTree;

// The nine card type names by family number, index 0 for a card without family.
QStringList cardTypeNames();
QSharedPointer<QVector<DFileCard>> parseFileCards(const QSharedPointer<DFile> &file);
void appendFileCards(DModelLoadResult &result, const QSharedPointer<QVector<DFileCard>> &cards);

// The card table of a model: one top-level row per bulk-data card of the model's files, loaded on
// the global thread pool, and below each card the cards its reference fields name, made on demand.
class DModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column { NameColumn = 0, IdColumn = 1, TypeColumn = 2, FileColumn = 3 };

    // The most records (cards and the further IDs of their ranges) that the table of a whole
    // model holds: a load stops at the file that would pass it.
    static constexpr int maximumRecords = 20000000;

    explicit DModel(DFileTree *tree);
    ~DModel() override;

    // The bound of the next loads (maximumRecords unless set).
    void setRecordBound(int records) { recordBound = records; }
    // Why the last completed load left cards out: files whose text could not be read, or a stop
    // before the end of the model, leaving the table cut or empty; empty when it left none out.
    QString stopReason() const { return stopText; }

    // Starts reading the cards of the model's files and returns at once; levels limits the INCLUDE
    // levels read below the model file, 0 meaning all. A running load is cancelled and its
    // completion ignored.
    void loadModel(int levels);
    // A load is on its way: the files' texts are being taken for it. The load watcher shows it
    // running from now on; a cancel through the watcher ends the preparation (preparationCanceled).
    void prepareLoad();
    bool preparationCanceled() const { return preparation.isCanceled(); }
    // The preparation ends without a load (cancelled).
    void endPreparation();
    void clearModel();
    bool isLoaded() const;
    bool isDirty() const { return dirty; }
    // Sets the dirty flag and announces it.
    void markDirty();
    // The INCLUDE tree tells of files whose text changed: the table is dirty, and clean again
    // (modelCleaned) once every file changed since its load gives the text its cards were read from.
    void filesChanged(const QVector<DFile *> &files);
    QFutureWatcher<void> *loadWatcher() const { return watcher; }
    // The load started last has not ended yet. The watcher may report a superseded load's end
    // after the next load began: wait for this instead of its finished state.
    bool isLoading() const { return loading; }
    // The INCLUDE levels and the card library revision of the last completed load.
    int loadedLevels() const { return completedLevels; }
    int loadedLibraryRevision() const { return completedRevision; }
    // The library loaded when that load began: a reload of a library of the same revision makes a
    // new one, whose definitions the cards of this load do not carry.
    CardLibrary::Handle loadedLibrary() const { return completedLibrary; }
    // Loaded, clean, with those INCLUDE levels and against the library loaded now: the checking
    // tools use such a table as it is and load any other again.
    bool isCurrent(int levels) const;

    // Valid until the next completed load or clearModel.
    const DModelItem *rootItem() const { return table.root; }
    const CardIdIndex &cardsById() const { return table.idIndex; }
    const QVector<const DFileCard *> &errorCards() const { return table.findings.errors; }
    const QVector<const DFileCard *> &warningCards() const { return table.findings.warnings; }

    // The superelement part of each top-level row and the replication lines after its cards,
    // gathered on first use after a load; on the GUI thread (the fetches of the pool use them
    // once gathered).
    const ModelSections &sections() const;
    // The part of a row's card: that of its top-level row.
    int partOf(const DModelItem *item) const;

    void fetchToDepth(const QModelIndex &index, int depth);
    // Makes the rows of parent here, then those of each of its children in slices on the pool.
    // On the GUI thread it waits by events (EventWait, user input waiting unless input says
    // otherwise): meanwhile only views may read the model, and the rows made are those of rows
    // that no view shows expanded; fetchMore here does nothing. canceled, asked on the threads of
    // the work before each slice, stops it; the rows it did not reach are made later as ever.
    // False when it stopped so, or when the table was replaced meanwhile.
    bool concurrentFetchMore(const QModelIndex &parent, const std::function<bool()> &canceled = {},
                             EventWait::Input input = EventWait::InputWaits);
    // A concurrentFetchMore is under way.
    bool isFetching() const { return fetching.isRunning(); }
    // The distinct display texts of a column over the top-level rows, sorted case-sensitively.
    QStringList columnValues(int column) const;

    static DModelItem *itemFromIndex(const QModelIndex &index)
    {
        return static_cast<DModelItem *>(index.internalPointer());
    }
    // The index of an item of this model.
    QModelIndex itemIndex(const DModelItem *item, int column) const
    {
        return createIndex(item->row, column, const_cast<DModelItem *>(item));
    }
    const DModelItem *topItem(int row) const { return table.topItem(row); }
    // The ID and the type index of each top-level row, by row.
    const QVector<int> &rowIds() const { return table.ids; }
    const QVector<quint8> &rowTypes() const { return table.types; }
    // Whether each top-level row's card has reference fields, by row: its expander.
    const QVector<bool> &rowsExpandable() const { return table.expandable; }
    // For the name, type or file column: the place of each top-level row's text among the
    // column's distinct texts in sorted order, by row; the order of the column's display texts.
    QVector<quint32> rowRanks(int column) const;
    // Rows whose texts are as wide as any in their column: one of each distinct name, type and
    // file, and the rows of the smallest and the largest ID.
    QVector<int> widestRows() const;
    // The display text of a card row (a non-empty card) in the name, type or file column.
    QString cardText(const DFileCard *card, int column) const;
    // A card's name, definition and type (CardTypes).
    static QLatin1String nameOf(const DFileCard *card) { return CardTypes::nameOf(card); }
    static const CardDefinition *definitionOf(const DFileCard *card) { return CardTypes::definitionOf(card); }
    static int typeIndexOf(const DFileCard *card) { return CardTypes::typeIndexOf(card); }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void fetchMore(const QModelIndex &parent) override;
    bool canFetchMore(const QModelIndex &parent) const override;

signals:
    void modelDirtied();
    // The files changed since the last load give the texts that it read again: no longer dirty.
    void modelCleaned();
    // A completed load left cards out (stopReason): files it could not read, or it stopped before
    // the end of the model (the record bound, or memory ran out) and the table holds the files
    // before reason's file.
    void loadStopped(const QString &reason);

private slots:
    void onLoadFinished();

private:
    // Frees a table, a large one on the pool, giving its memory back to the system.
    static void release(QSharedPointer<CardTable> table);

    QVector<QSharedPointer<DFile>> collectFiles(int levels) const;
    // Why a completed load stopped, for the table it made (shown now); empty when it did not.
    QString stopReasonOf(const CardTableLoad &finished) const;
    // Why it stopped before the end of the model; empty when it did not.
    QString stopOf(const CardTableLoad &finished) const;
    Q_NEVER_INLINE QModelIndex childIndex(int row, int column, const QModelIndex &parent) const;
    // Takes over a table as the rows shown; the rows shown before are released.
    void showTable(QSharedPointer<CardTable> rows);
    // Ends the fetch under way before the rows it makes go: it stops at its next slice.
    void endFetch();
    void fetchItem(DModelItem *item) const;
    const QString &fileName(const DFile *file) const;
    const QString &definitionName(const CardDefinition *definition) const;

    DFileTree *tree;
    // The rows of the last completed load.
    CardTable table;
    QColor errorColour;
    QColor warningColour;
    QVector<QSharedPointer<DFile>> loadedFiles;
    // The files of the rows shown: the cards point to them until the next completed load.
    QVector<QSharedPointer<DFile>> shownFiles;
    // The load started last; loads superseded end on their own and then go.
    CardTableLoad *load = nullptr;
    int recordBound = maximumRecords;
    QString stopText;
    LoadedTexts *texts;
    QFuture<void> loadFuture;
    // Running while the texts of the load to come are taken.
    QFutureInterface<void> preparation;
    QFutureWatcher<void> *watcher;
    bool dirty = false;
    bool loading = false;
    // Loads started and completed: a completion counts only for the load started last.
    int startedLoads = 0;
    int completedLoads = 0;
    int startedLevels = 0;
    int startedRevision = 0;
    int completedLevels = 0;
    int completedRevision = 0;
    CardLibrary::Handle startedLibrary = nullptr;
    CardLibrary::Handle completedLibrary = nullptr;
    QStringList typeNames;
    mutable QHash<const DFile *, QString> fileNames;
    mutable QHash<const CardDefinition *, QString> definitionNames;
    // Collected from the rows on the first reference that no card satisfies.
    mutable ImplicitScalarPoints implicitPoints;
    mutable ModelSections bulkSections;
    // The work of the concurrentFetchMore under way, and its stop when the rows go.
    QFuture<void> fetching;
    std::atomic<bool> fetchEnding {false};
};

#endif // DMODEL_H
