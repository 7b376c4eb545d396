/*
 * Presents the cards of a model's files as a table whose rows open into the cards they refer to.
 * loadModel collects the files and starts a load in the background; onLoadFinished takes its table
 * over inside a model reset, through showTable, which also drops what was derived from the old
 * rows. Child rows are made on request by fetchItem, for one row through fetchMore or for many on
 * the pool through concurrentFetchMore. The class takes no lock around the rows, so a running
 * fetch is ended before they are replaced, and the section data is gathered before the pool reads
 * it.
 */
#include "modeltree/dmodel.h"

#include "core/card/cardlibrary.h"
#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "core/run/freedmemory.h"
#include "core/run/offthread.h"
#include "core/run/pooljobs.h"
#include "core/run/workpool.h"
#include "core/settings/settingstable.h"
#include "modeltree/cardtableload.h"
#include "modeltree/loadedtexts.h"
#include "modeltree/radixsort.h"

#include <QBrush>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <QVarLengthArray>

#include <cstring>
#include <new>

namespace {

// Without a field definition every card is accepted. Otherwise family and name restrictions must
// both hold, and a candidate with no definition fails either of them.
bool accepts(const FieldDefinition *field, const DFileCard *candidate)
{
    if (!field)
        return true;
    const CardDefinition *definition = CardTypes::definitionOf(candidate);
    if (field->foreignFamily && (!definition || definition->family != field->foreignFamily))
        return false;
    if (!field->foreignCards.isEmpty() && (!definition || !field->foreignCards.contains(definition->name)))
        return false;
    return true;
}

// Rows of a table whose release goes to the pool and gives its memory back to the system.
const int largeTable = 1 << 16;

} // namespace

// ---- free functions

QStringList cardTypeNames()
{
    return CardTypes::names();
}

QSharedPointer<QVector<DFileCard>> parseFileCards(const QSharedPointer<DFile> &file)
{
    return file->cards(false);
}

void appendFileCards(DModelLoadResult &result, const QSharedPointer<QVector<DFileCard>> &cards)
{
    result.append(cards);
}

// A table below the bound of 65536 rows is simply let go when the parameter goes out of scope, on
// the calling thread.
void DModel::release(QSharedPointer<CardTable> rows)
{
    // Freeing millions of rows and cards takes a while: not on the GUI thread.
    if (rows->rowCount() < largeTable)
        return;
    // The reset comes before giveBack: memory still held by the rows could not be returned.
    WorkPool::global().start([rows = std::move(rows)]() mutable {
        rows.reset();
        FreedMemory::giveBack();
    });
}

// ---- DModel

DModel::DModel(DFileTree *tree)
    : QAbstractItemModel(tree),
      tree(tree),
      texts(new LoadedTexts(this)),
      watcher(new QFutureWatcher<void>(this)),
      typeNames(cardTypeNames())
{
    connect(watcher, &QFutureWatcher<void>::finished, this, &DModel::onLoadFinished);
    // During a load the flag is left alone, because onLoadFinished sets it anew for the table it
    // brings in.
    connect(texts, &LoadedTexts::textsMatch, this, [this] {
        if (!dirty || loading)
            return;
        dirty = false;
        emit modelCleaned();
    });
    if (!SettingsTable::isDarkTheme()) {
        errorColour = QColor(Qt::red).lighter(150);
        warningColour = QColor(Qt::darkYellow).lighter(150);
    } else {
        errorColour = QColor(Qt::red).darker(200);
        warningColour = QColor(Qt::darkYellow);
    }
}

DModel::~DModel()
{
    // The loads read the model file, which owns this model through its tree.
    for (CardTableLoad *running : findChildren<CardTableLoad *>(QString(), Qt::FindDirectChildrenOnly))
        running->endNow();
    // The fetch threads write into the rows, so they must be done before the rows go.
    endFetch();
    texts->clear();
    implicitPoints.clear();
    const QSharedPointer<CardTable> shown = QSharedPointer<CardTable>::create();
    shown->swap(table);
    release(std::move(shown));
}

QVector<QSharedPointer<DFile>> DModel::collectFiles(int levels) const
{
    const QVector<QSharedPointer<DFile>> files = tree->bulkDataFiles(levels);
    // The load reads them on the pool, where an open document gives the text it published last.
    for (const QSharedPointer<DFile> &file : files) {
        // Called for its effect, with the text itself dropped: the document publishes its present
        // text here, before the pool asks for it.
        if (file->loadedDocument)
            file->text(true);
    }
    return files;
}

// Shows the watcher's followers a running future before there is a load. loadModel replaces it
// with the load's own; a second call meanwhile does nothing.
void DModel::prepareLoad()
{
    if (preparation.isRunning())
        return;
    // As a new load does, the preparation cancels the load under way.
    watcher->cancel();
    // A fresh interface each time, since one that has reported its end cannot be started again.
    preparation = QFutureInterface<void>();
    preparation.reportStarted();
    // Busy until the load counts its files.
    preparation.setProgressRange(0, 0);
    watcher->setFuture(preparation.future());
}

// If no load took the preparation's place, its end reaches onLoadFinished, which then clears away
// the load that prepareLoad cancelled, provided that one has ended.
void DModel::endPreparation()
{
    if (preparation.isRunning())
        preparation.reportFinished();
}

void DModel::loadModel(int levels)
{
    // The cancelled load is not waited for: it ends on its own, its completion ignored, and goes.
    const bool prepared = preparation.isRunning();
    watcher->cancel();
    // A finished load may have sent its ended signal while it was still the current one, and
    // nothing would delete it later. One still running is deleted by the connection below, once it
    // is no longer the current load.
    if (load && load->future().isFinished())
        delete load;
    load = nullptr;

    QVector<QSharedPointer<DFile>> files = collectFiles(levels);
    // The texts are taken: the changes so far are in this load.
    tree->cardLoadStarted();
    DFile *modelFile = tree->modelFile;
    // The model file owns this model: the load reads it through a plain pointer, and the
    // destructor ends the load.
    QVector<QSharedPointer<DFile>> sequence;
    // A null entry keeps the model file's place in the reading order without holding a reference
    // to it: files A, model file, B give the sequence A, null, B, while files keeps A and B.
    sequence.reserve(files.size());
    for (const QSharedPointer<DFile> &file : qAsConst(files))
        sequence.append(file.data() == modelFile ? QSharedPointer<DFile>() : file);
    files.erase(std::remove_if(files.begin(), files.end(),
                               [modelFile](const QSharedPointer<DFile> &file) { return file.data() == modelFile; }),
                files.end());

    // The started values are fixed now and become the completed ones only when the table is shown.
    // If the card library changes during the load, isCurrent then reports the table as out of
    // date.
    ++startedLoads;
    loading = true;
    texts->loadStarted();
    startedLevels = levels;
    startedRevision = CardLibrary::revision();
    startedLibrary = CardLibrary::current();
    load = new CardTableLoad(std::move(sequence), modelFile, recordBound, this);
    CardTableLoad *started = load;
    // Connected before start, so the end of a quick load is not missed. The current load is left
    // for onLoadFinished, which still needs its table.
    connect(started, &CardTableLoad::ended, this, [this, started] {
        if (started != load)
            started->deleteLater();
    });
    loadFuture = load->future();
    watcher->setFuture(loadFuture);
    // The watcher follows the load now: the preparation's end reaches nobody.
    if (prepared)
        endPreparation();
    loadedFiles = files;
    load->start();
}

void DModel::onLoadFinished()
{
    // A stale notice of a superseded load, or a load already taken.
    if (!load || !loadFuture.isFinished())
        return;
    loading = false;
    CardTableLoad *const finished = load;
    // Cleared before any signal goes out, so that a receiver that starts a new load does not touch
    // this one. deleteLater keeps it alive while its table and texts are taken.
    load = nullptr;
    finished->deleteLater();
    // A cancelled load changes nothing on show: the old table, its files and its dirty flag stay.
    if (loadFuture.isCanceled() || completedLoads == startedLoads) {
        texts->loadCancelled();
        return;
    }
    completedLoads = startedLoads;

    beginResetModel();
    // A check of the texts of the table shown before ends while its files still live.
    texts->loadCompleted(finished->texts());
    showTable(finished->takeTable());
    // Cards point to their files by plain pointers, and shownFiles holds the files of the rows on
    // show, so it changes only after the new table is in.
    shownFiles = loadedFiles;
    completedLevels = startedLevels;
    completedRevision = startedRevision;
    completedLibrary = startedLibrary;
    // A file that changed while the load ran may hold other cards now; its check may clean it.
    dirty = texts->hasChanges();
    // A load that stopped keeps what it read.
    stopText = stopReasonOf(*finished);
    // The reset ends before loadStopped is sent, so receivers already see the new table.
    endResetModel();
    if (!stopText.isEmpty())
        emit loadStopped(stopText);
}

QString DModel::stopReasonOf(const CardTableLoad &finished) const
{
    QStringList reasons;
    for (const CardTableLoad::Unread &unread : finished.unreadFiles()) {
        // The reason goes into brackets within a sentence: "no access." is put in as "(no
        // access)".
        const QString reason = unread.reason.endsWith(QLatin1Char('.')) ? unread.reason.chopped(1) : unread.reason;
        reasons << tr("The file '%1' could not be read (%2): the card table holds none of its cards.")
                       .arg(unread.path, reason);
    }
    const QString stop = stopOf(finished);
    if (!stop.isEmpty())
        reasons << stop;
    return reasons.join(QLatin1Char('\n'));
}

// Reads the member table for its wording, so the finished load's rows must already be on show.
QString DModel::stopOf(const CardTableLoad &finished) const
{
    const QString file = finished.stopFile();
    const QString held = table.rowCount() == 0 ? tr("the card table is empty.")
                                               : tr("the card table holds the cards of the files before it.");
    switch (finished.stop()) {
    case CardTableLoad::NotStopped:
        return QString();
    case CardTableLoad::AtBound:
        return tr("The model passes the bound of %1 card records at the file '%2': %3")
            .arg(QLocale().toString(recordBound), file, held);
    case CardTableLoad::OutOfMemory:
        if (file.isEmpty())
            return tr("There is not enough memory for the card table of the model: %1").arg(held);
        return tr("There is not enough memory for the cards of the file '%1': %2").arg(file, held);
    case CardTableLoad::ReadFailed:
        return tr("The cards of the file '%1' could not be read: %2").arg(file, held);
    case CardTableLoad::NoThread:
        return tr("There is no thread to read the cards of the file '%1' (the system allows the program no more "
                  "threads or memory): %2")
            .arg(file, held);
    }
    return QString();
}

void DModel::clearModel()
{
    beginResetModel();
    // The rows go before the file lists, because the cards point into the files those lists hold.
    showTable(QSharedPointer<CardTable>::create());
    texts->clear();
    loadedFiles.clear();
    shownFiles.clear();
    stopText.clear();
    endResetModel();
}

// For use inside a model reset. After the swap the parameter holds the old table, and that is what
// release gets.
void DModel::showTable(QSharedPointer<CardTable> rows)
{
    endFetch();
    // The rows shown before go with what they point to, the files of the last load aside.
    implicitPoints.clear();
    bulkSections.clear();
    table.swap(*rows);
    // The names are keyed by file address, which a file of a later load may reuse for another
    // name.
    fileNames.clear();
    release(std::move(rows));
}

// One row for each distinct definition, name, type and file, plus the smallest and largest ID:
// enough to measure column widths without going through the whole table. A row can appear twice,
// and negative entries mean there is none.
QVector<int> DModel::widestRows() const
{
    QVector<int> rows = table.findings.definitions.values().toVector()
        + table.findings.unresolvedNames.values().toVector() + table.files.values().toVector();
    for (const int row :
         table.findings.typeRows + QVector<int> {table.findings.smallestIdRow, table.findings.largestIdRow}) {
        if (row >= 0)
            rows.append(row);
    }
    return rows;
}

// A load that brought no cards counts as not loaded.
bool DModel::isLoaded() const
{
    return !table.root->children.isEmpty();
}

bool DModel::isCurrent(int levels) const
{
    return isLoaded() && !dirty && completedLevels == levels && completedRevision == CardLibrary::revision()
        && completedLibrary == CardLibrary::current();
}

void DModel::markDirty()
{
    dirty = true;
    emit modelDirtied();
}

void DModel::filesChanged(const QVector<DFile *> &files)
{
    // Marked first: the textsMatch handler ignores a match while the model is not dirty, so a
    // match reported before this would be lost.
    markDirty();
    texts->filesChanged(files);
}

// Makes one child per reference, in the order of the card's values. The item must have no children
// yet.
void DModel::fetchItem(DModelItem *item) const
{
    const DCard &card = item->card->card;
    const bool parts = bulkSections.hasParts();
    const int part = parts ? partOf(item) : 0;
    QVarLengthArray<const DFileCard *, 32> references;
    for (const FieldValue &value : card.values) {
        if (!isReference(value))
            continue;
        const FieldDefinition *field = card.fieldDefinition(value);
        // An ID can belong to several cards, such as a node and an element; accepts sorts out
        // those the field cannot mean. If ID 7 exists in parts 0 and 2, a row of part 2 gets the
        // one of part 2, and a row of part 3 the first accepted.
        const DFileCard *found = nullptr;
        // In a model of superelement parts a card of the referencing card's part first, else
        // the card of any part that a model of one part would give.
        for (auto it = table.idIndex.constFind(value.intValue);
             it != table.idIndex.cend() && it.key() == value.intValue; ++it) {
            if (!accepts(field, it.value()))
                continue;
            if (!found)
                found = it.value();
            if (!parts || bulkSections.partOfRow(it.row()) == part) {
                found = it.value();
                break;
            }
        }
        // A scalar point that an element defines without an SPOINT.
        if (!found && ImplicitScalarPoints::mayReferTo(field)) {
            const DFileCard *point = implicitPoints.point(value.intValue, table.root->children, completedLibrary);
            if (point && accepts(field, point))
                found = point;
        }
        // A null is kept for an ID that was not found, so that data can show the row as missing
        // along with its ID.
        references.append(found);
    }
    if (references.isEmpty())
        return;
    // The rows of one card are made together, in one block.
    auto *block = static_cast<DModelItem *>(::operator new(sizeof(DModelItem) * references.size()));
    item->children.reserve(references.size());
    for (const DFileCard *found : qAsConst(references))
        item->appendChild(new (block + item->children.size()) DModelItem(found, item));
}

// Built on first use and without a lock, so it has to be called before pool threads run fetchItem,
// which reads bulkSections directly.
const ModelSections &DModel::sections() const
{
    if (!bulkSections.isBuilt())
        bulkSections.build(tree, completedLevels, table);
    return bulkSections;
}

// Climbs to the top-level row, as the sections know parts by table row. The root itself gives 0.
int DModel::partOf(const DModelItem *item) const
{
    while (item->parent && item->parent != table.root)
        item = item->parent;
    return item->parent ? bulkSections.partOfRow(item->row) : 0;
}

// Depth 0 makes the children of this index alone, depth 1 also those of each child. The bound is
// what ends the descent when cards refer to each other in a circle.
void DModel::fetchToDepth(const QModelIndex &index, int depth)
{
    if (canFetchMore(index))
        fetchMore(index);
    if (depth < 1)
        return;
    const DModelItem *item = index.isValid() ? itemFromIndex(index) : table.root;
    for (int row = 0; row < item->children.size(); ++row)
        fetchToDepth(this->index(row, 0, index), depth - 1);
}

// Makes the children of each child of parent. Returns false when another fetch is under way, when
// it was cancelled, or when the rows were taken away meanwhile. canceled is called on pool threads
// and must allow that.
bool DModel::concurrentFetchMore(const QModelIndex &parent, const std::function<bool()> &canceled,
                                 EventWait::Input input)
{
    if (fetching.isRunning())
        return false;
    // Gathered here: the pool's fetches read them.
    sections();
    if (canFetchMore(parent))
        fetchMore(parent);
    const DModelItem *item = parent.isValid() ? itemFromIndex(parent) : table.root;
    const int rows = item->children.size();
    // Slices of rows, many more than threads: the rows' references differ much in cost.
    const int jobs = std::min(rows, 64 * PoolJobs::width());
    fetchEnding = false;
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    const auto work = [this, item, rows, jobs, canceled, stopped] {
        PoolJobs::run(jobs, [&](int job) {
            if (*stopped || fetchEnding || (canceled && canceled())) {
                *stopped = true;
                return;
            }
            // Slices meet without gap or overlap, so no two threads work on the same child: 10
            // rows in 4 jobs are cut at 0, 2, 5, 7 and 10. The product is 64-bit because rows
            // times jobs can pass the range of int.
            const int last = int(qint64(rows) * (job + 1) / jobs);
            for (int row = int(qint64(rows) * job / jobs); row < last; ++row) {
                DModelItem *child = item->children.at(row);
                if (child->isExpandable() && child->children.isEmpty())
                    fetchItem(child);
            }
        });
    };
    // Another thread may block, so it does the work itself and needs no event wait.
    if (!EventWait::onGuiThread()) {
        work();
        return !*stopped;
    }
    fetching = offThreadPool().run([work] {
        // Done in a destructor so that the waiting thread is woken even if the work is left by an
        // exception.
        struct Wake
        {
            ~Wake() { EventWait::wake(); }
        } wake;
        work();
    });
    EventWait::until([this] { return fetching.isFinished(); }, input);
    fetching = QFuture<void>();
    // Events handled during the wait may have replaced the table, and endFetch then set
    // fetchEnding. item and parent must not be used any more in that case.
    return !*stopped && !fetchEnding;
}

void DModel::endFetch()
{
    if (!fetching.isRunning())
        return;
    // The work checks before each slice: a short wait on this thread, only when the rows go
    // while the fetch runs.
    fetchEnding = true;
    offThreadPool().finish(fetching);
}

QStringList DModel::columnValues(int column) const
{
    if (column == IdColumn || column < 0 || column >= columnCount())
        return {};
    // One row of each distinct definition, name, type or file, kept by the load.
    QVector<int> rows;
    if (column == NameColumn)
        rows = table.findings.definitions.values().toVector() + table.findings.unresolvedNames.values().toVector();
    else if (column == TypeColumn)
        rows = table.findings.typeRows;
    else
        rows = table.files.values().toVector();
    // A set, because different definitions or files can show the same text.
    QSet<QString> texts;
    for (const int row : qAsConst(rows)) {
        if (row >= 0)
            texts.insert(cardText(table.topItem(row)->card, column));
    }
    QStringList values = texts.values();
    // rowRanks looks texts up by binary search and depends on this order.
    std::sort(values.begin(), values.end());
    return values;
}

// Gives each row the position of its text among the column's sorted distinct values, so rows can
// be compared by number: files a, b and c get 0, 1 and 2. Rows with equal text get equal ranks.
// The ID column has no such values.
QVector<quint32> DModel::rowRanks(int column) const
{
    const QStringList values = columnValues(column);
    const auto rankOf = [&values](const QString &text) {
        return quint32(std::lower_bound(values.cbegin(), values.cend(), text) - values.cbegin());
    };
    // The rank of each distinct definition, stored name, type and file, looked up once per run
    // of rows that share it.
    QHash<const void *, quint32> ranks;
    QHash<QByteArray, quint32> nameRanks;
    QVector<quint32> typeRanks(typeNames.size());
    if (column == NameColumn) {
        for (auto it = table.findings.definitions.cbegin(); it != table.findings.definitions.cend(); ++it)
            ranks.insert(it.key(), rankOf(definitionName(it.key())));
        for (auto it = table.findings.unresolvedNames.cbegin(); it != table.findings.unresolvedNames.cend(); ++it)
            nameRanks.insert(it.key(), rankOf(cardText(table.topItem(it.value())->card, NameColumn)));
    } else if (column == TypeColumn) {
        // A type without cards gets a rank too, but no row asks for it.
        for (int type = 0; type < typeNames.size(); ++type)
            typeRanks[type] = rankOf(typeNames.at(type));
    } else if (column == FileColumn) {
        for (auto it = table.files.cbegin(); it != table.files.cend(); ++it)
            ranks.insert(it.key(), rankOf(fileName(it.key())));
    }
    const int rows = table.rowCount();
    QVector<quint32> rowRanks(rows);
    quint32 *rank = rowRanks.data();
    const int jobs = RadixSort::jobsFor(rows);
    PoolJobs::run(jobs, [&](int k) {
        // Kept per job, so the threads share nothing they write except separate parts of the
        // result; the hashes are only read here.
        const void *last = nullptr;
        QByteArray lastName;
        quint32 lastRank = 0;
        for (int row = RadixSort::sliceStart(rows, jobs, k); row < RadixSort::sliceStart(rows, jobs, k + 1); ++row) {
            if (column == TypeColumn) {
                rank[row] = typeRanks.at(table.types.at(row));
                continue;
            }
            const DFileCard *card = table.topItem(row)->card;
            const void *key = column == FileColumn ? static_cast<const void *>(card->file) : definitionOf(card);
            if (!key) {
                // The stored name may fill its array without a closing zero, so the length is
                // bounded by the array's size.
                const char *stored = card->card.storedName;
                const int length = int(qstrnlen(stored, sizeof card->card.storedName));
                // A set last means the previous row had a definition or file, whose rank must not
                // be carried over even if lastName happens to match.
                if (last || lastName.size() != length || std::memcmp(lastName.constData(), stored, size_t(length))) {
                    last = nullptr;
                    lastName = QByteArray(stored, length);
                    lastRank = nameRanks.value(lastName);
                }
            } else if (key != last) {
                last = key;
                lastRank = ranks.value(key);
            }
            rank[row] = lastRank;
        }
    });
    return rowRanks;
}

// Filled on demand without a lock; rowRanks therefore calls it before its parallel part. A null
// file has an empty name.
const QString &DModel::fileName(const DFile *file) const
{
    auto it = fileNames.find(file);
    if (it == fileNames.end())
        it = fileNames.insert(file, file ? QFileInfo(file->path()).fileName() : QString());
    return *it;
}

const QString &DModel::definitionName(const CardDefinition *definition) const
{
    auto it = definitionNames.find(definition);
    if (it == definitionNames.end()) {
        const QByteArray &name = definition->name;
        // At most the first 8 characters are shown: ABCDEFGHIJ appears as ABCDEFGH.
        it = definitionNames.insert(definition, QString::fromLatin1(name.constData(), std::min(name.size(), 8)));
    }
    return *it;
}

QString DModel::cardText(const DFileCard *card, int column) const
{
    switch (column) {
    case NameColumn:
        // The definition's name goes before the name stored in the card, which serves cards that
        // have no definition.
        if (const CardDefinition *definition = definitionOf(card))
            return definitionName(definition);
        return card->card.name();
    case IdColumn:
        return QString::number(card->card.id);
    case TypeColumn:
        return typeNames.at(typeIndexOf(card));
    case FileColumn:
        return fileName(card->file);
    default:
        return QString();
    }
}

QModelIndex DModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!parent.isValid()) {
        // Compared as unsigned, so a negative row or column becomes a huge number and fails the
        // same test.
        if (uint(row) < uint(table.rowCount()) && uint(column) < 4u)
            return createIndex(row, column, table.topItem(row));
        return {};
    }
    return childIndex(row, column, parent);
}

QModelIndex DModel::childIndex(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= 4 || parent.column() > 0)
        return {};
    const DModelItem *item = itemFromIndex(parent);
    // Children not fetched yet do not exist here, so their indexes are invalid until fetchMore has
    // run.
    if (row >= item->children.size())
        return {};
    return createIndex(row, column, item->children.at(row));
}

QModelIndex DModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    const DModelItem *parentItem = itemFromIndex(index)->parent;
    if (!parentItem || parentItem == table.root)
        return {};
    return createIndex(parentItem->row, 0, const_cast<DModelItem *>(parentItem));
}

int DModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    // Counts the children made so far: 0 for an expandable row that was never opened.
    return (parent.isValid() ? itemFromIndex(parent) : table.root)->children.size();
}

int DModel::columnCount(const QModelIndex &) const
{
    return 4;
}

// Answers from the card, not from the rows made. The inherited version goes by rowCount and would
// show no way to open a row that has not been fetched.
bool DModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return true;
    return itemFromIndex(parent)->isExpandable();
}

QVariant DModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const DModelItem *item = itemFromIndex(index);
    const DFileCard *card = item->card;
    switch (role) {
    case Qt::DisplayRole:
        // A null card stands for a reference that was not found. Such a row is always a child, and
        // its parent card still knows the ID.
        if (!card) {
            if (index.column() == NameColumn)
                return QStringLiteral("MISSING!");
            if (index.column() == IdColumn)
                return item->parent->referencedId(item);
            return {};
        }
        if (index.column() == IdColumn)
            return card->card.id;
        return cardText(card, index.column());
    case Qt::ToolTipRole:
        // An error hides a warning, and both hide the note on replication lines; the background
        // colours below follow the same order.
        if (card && card->hasError)
            return tr("This card was loaded with a syntax error that may have affected cross-referencing.");
        if (card && card->hasWarning)
            return tr("This card was loaded with a syntax warning that may have affected cross-referencing.");
        if (const int lines = card ? sections().replicationsAfter(card) : 0)
            return tr("This card is followed by %n replication line(s), which the card table does not expand: "
                      "the cards they stand for are not in the table.",
                      nullptr, lines);
        return {};
    case Qt::BackgroundRole:
        if (card && card->hasError)
            return QBrush(errorColour, Qt::DiagCrossPattern);
        if (card && (card->hasWarning || sections().replicationsAfter(card)))
            return QBrush(warningColour, Qt::DiagCrossPattern);
        return {};
    case Qt::ForegroundRole:
        if (!card)
            return QBrush(Qt::red);
        return {};
    default:
        return {};
    }
}

QVariant DModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    switch (section) {
    case NameColumn:
        return QStringLiteral("Name");
    case IdColumn:
        return QStringLiteral("ID");
    case TypeColumn:
        return QStringLiteral("Type");
    case FileColumn:
        return QStringLiteral("File");
    default:
        return {};
    }
}

void DModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // Off the model's own thread neither step is taken, so there the sections must already be
    // built.
    if (QThread::currentThread() == thread()) {
        // The rows of a concurrentFetchMore under way are made by its threads alone.
        if (fetching.isRunning())
            return;
        // The pool's fetches (concurrentFetchMore) find them gathered.
        sections();
    }
    fetchItem(itemFromIndex(parent));
}

bool DModel::canFetchMore(const QModelIndex &parent) const
{
    // The top-level rows come complete with the load. For the others, rows once made are not made
    // again, which fetchItem relies on.
    if (!parent.isValid())
        return false;
    const DModelItem *item = itemFromIndex(parent);
    return item->isExpandable() && item->children.isEmpty();
}
