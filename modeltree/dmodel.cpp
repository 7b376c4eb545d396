#include "modeltree/dmodel.h"

#include "core/cardlibrary.h"
#include "core/dfile.h"
#include "core/dfiletree.h"
#include "core/freedmemory.h"
#include "core/settingstable.h"

#include <QBrush>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QVarLengthArray>
#include <QtConcurrent>

#include <cstring>
#include <new>

bool isReference(const FieldValue &value)
{
    return (value.flags & FieldValue::ForeignRef) && (value.flags & (FieldValue::IntValue | FieldValue::IntDofValue))
        && value.intValue > 0;
}

namespace {

// The family number 1 to 8 of a family code, 0 for none.
int familyNumber(quint8 family)
{
    int number = 0;
    for (; family; family >>= 1)
        ++number;
    return number;
}

const CardDefinition *definitionOf(const DFileCard *card)
{
    return (card->card.flags & DCard::Resolved) ? card->card.definition : nullptr;
}

bool accepts(const FieldDefinition *field, const DFileCard *candidate)
{
    if (!field)
        return true;
    const CardDefinition *definition = definitionOf(candidate);
    if (field->foreignFamily && (!definition || definition->family != field->foreignFamily))
        return false;
    if (!field->foreignCards.isEmpty() && (!definition || !field->foreignCards.contains(definition->name)))
        return false;
    return true;
}

// Rows of a table whose release goes to the pool and gives its memory back to the system.
const int largeTable = 1 << 16;

// ENDDATA closes the bulk data: the card index keeps it, the card table lists no row for it.
bool isEndData(const DCard &card)
{
    const char *name = (card.flags & DCard::Resolved) ? card.definition->name.constData() : card.storedName;
    return qstrncmp(name, "ENDDATA", 8) == 0;
}

} // namespace

// ---- DModelItem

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
    int n = child->row;
    for (const FieldValue &value : card->card.values) {
        if (isReference(value) && n-- == 0)
            return value.intValue;
    }
    return 0;
}

// ---- free functions

QStringList cardTypeNames()
{
    return QStringList {QStringLiteral("<undefined>")} + CardDefinition::familyNames();
}

QSharedPointer<QVector<DFileCard>> parseFileCards(const QSharedPointer<DFile> &file)
{
    return file->cards(false);
}

void appendFileCards(DModelLoadResult &result, const QSharedPointer<QVector<DFileCard>> &cards)
{
    result.append(cards);
}

// ---- DModel::Table

DModel::Table::Table() : root(new DModelItem(nullptr)), typeRows(cardTypeNames().size(), -1) { }

DModel::Table::~Table()
{
    // The top-level rows live in their blocks, not in the root item's ownership.
    root->children.clear();
    delete root;
    for (int row = 0; row < topCount; ++row)
        topItem(row)->~DModelItem();
    for (DModelItem *block : qAsConst(topBlocks))
        ::operator delete(block);
}

void DModel::Table::swap(Table &other)
{
    cards.swap(other.cards);
    std::swap(root, other.root);
    topBlocks.swap(other.topBlocks);
    std::swap(topCount, other.topCount);
    ids.swap(other.ids);
    types.swap(other.types);
    idIndex.swap(other.idIndex);
    errors.swap(other.errors);
    warnings.swap(other.warnings);
    definitions.swap(other.definitions);
    unresolvedNames.swap(other.unresolvedNames);
    files.swap(other.files);
    typeRows.swap(other.typeRows);
    std::swap(smallestIdRow, other.smallestIdRow);
    std::swap(largestIdRow, other.largestIdRow);
}

void DModel::Table::append(const QSharedPointer<QVector<DFileCard>> &fileCards)
{
    appendFileCards(cards, fileCards);
    if (!fileCards)
        return;
    const int added = fileCards->size();
    root->children.reserve(topCount + added);
    ids.reserve(topCount + added);
    types.reserve(topCount + added);
    idIndex.reserve(topCount + added);
    const CardDefinition *previous = nullptr;
    const int firstRow = topCount;
    for (const DFileCard &card : *fileCards) {
        if (isEndData(card.card))
            continue;
        if (card.hasWarning)
            warnings.append(&card);
        if (card.hasError)
            errors.append(&card);
        idIndex.insert(card.card.id, &card);
        if ((topCount & (blockRows - 1)) == 0)
            topBlocks.append(static_cast<DModelItem *>(::operator new(sizeof(DModelItem) * blockRows)));
        const int row = topCount++;
        root->appendChild(new (topItem(row)) DModelItem(&card, root));
        ids.append(card.card.id);
        const int type = typeIndexOf(&card);
        types.append(quint8(type));

        // Cards of one kind come in runs: a definition is looked up once per run.
        if (const CardDefinition *definition = definitionOf(&card)) {
            if (definition != previous && !definitions.contains(definition))
                definitions.insert(definition, row);
            previous = definition;
        } else {
            const QByteArray name(card.card.storedName,
                                  int(qstrnlen(card.card.storedName, sizeof card.card.storedName)));
            if (!unresolvedNames.contains(name))
                unresolvedNames.insert(name, row);
        }
        if (typeRows.at(type) < 0)
            typeRows[type] = row;
        if (smallestIdRow < 0 || card.card.id < ids.at(smallestIdRow))
            smallestIdRow = row;
        if (largestIdRow < 0 || card.card.id > ids.at(largestIdRow))
            largestIdRow = row;
    }
    if (topCount > firstRow && !files.contains(fileCards->first().file))
        files.insert(fileCards->first().file, firstRow);
}

void DModel::release(QSharedPointer<Table> rows)
{
    // Freeing millions of rows and cards takes a while: not on the GUI thread.
    if (rows->topCount < largeTable)
        return;
    QThreadPool::globalInstance()->start([rows = std::move(rows)]() mutable {
        rows.reset();
        FreedMemory::giveBack();
    });
}

// ---- DModel

DModel::DModel(DFileTree *tree)
    : QAbstractItemModel(tree), tree(tree), watcher(new QFutureWatcher<void>(this)), typeNames(cardTypeNames())
{
    connect(watcher, &QFutureWatcher<void>::finished, this, &DModel::onLoadFinished);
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
    loadFuture.cancel();
    for (RunningLoad &load : retiredLoads)
        load.future.cancel();
    loadFuture.waitForFinished();
    for (RunningLoad &load : retiredLoads)
        load.future.waitForFinished();
    implicitPoints.clear();
    const QSharedPointer<Table> shown = QSharedPointer<Table>::create();
    shown->swap(table);
    release(std::move(shown));
}

QVector<QSharedPointer<DFile>> DModel::collectFiles(int levels) const
{
    const QVector<QSharedPointer<DFile>> files = tree->bulkDataFiles(levels);
    // The load reads them on the pool, where an open document gives the text it published last.
    for (const QSharedPointer<DFile> &file : files) {
        if (file->loadedDocument)
            file->text(true);
    }
    return files;
}

// The records a load has added to its result, shared with its reduce step on the pool: the
// reduce that would pass the bound adds nothing, names its file and cancels the load.
struct DModel::RecordCount
{
    QMutex mutex;
    qint64 total = 0;
    bool crossed = false;
    QString file;
    QFuture<int> future;
};

void DModel::pruneRetiredLoads()
{
    retiredLoads.erase(std::remove_if(retiredLoads.begin(), retiredLoads.end(),
                                      [](const RunningLoad &load) { return load.future.isFinished(); }),
                       retiredLoads.end());
}

void DModel::loadModel(int levels)
{
    // The cancelled load is not waited for: it ends on its own and its completion is ignored.
    // Its files stay alive until then, so that none is released on a pool thread.
    watcher->cancel();
    if (loadFuture.isRunning())
        retiredLoads.append({QFuture<void>(loadFuture), loadedFiles});
    pruneRetiredLoads();

    QVector<QSharedPointer<DFile>> files = collectFiles(levels);
    DFile *modelFile = tree->modelFile;
    // The model file owns this model: the load reads it through a plain pointer, and the
    // destructor waits for the load.
    QVector<QSharedPointer<DFile>> sequence;
    sequence.reserve(files.size());
    for (const QSharedPointer<DFile> &file : qAsConst(files))
        sequence.append(file.data() == modelFile ? QSharedPointer<DFile>() : file);
    files.erase(std::remove_if(files.begin(), files.end(),
                               [modelFile](const QSharedPointer<DFile> &file) { return file.data() == modelFile; }),
                files.end());

    ++startedLoads;
    loading = true;
    startedLevels = levels;
    startedRevision = CardLibrary::revision();
    startedLibrary = CardLibrary::current();
    std::function<QSharedPointer<QVector<DFileCard>>(const QSharedPointer<DFile> &)> map
        = [modelFile](const QSharedPointer<DFile> &file) {
              return file ? parseFileCards(file) : modelFile->cards(false);
          };
    const QSharedPointer<Table> result = QSharedPointer<Table>::create();
    collecting = result;
    const QSharedPointer<RecordCount> count = QSharedPointer<RecordCount>::create();
    collectingCount = count;
    const qint64 bound = recordBound;
    std::function<void(int &, const QSharedPointer<QVector<DFileCard>> &)> reduce
        = [result, count, bound](int &files, const QSharedPointer<QVector<DFileCard>> &cards) {
              QMutexLocker locker(&count->mutex);
              if (count->crossed)
                  return;
              const int size = cards ? cards->size() : 0;
              if (count->total + size > bound) {
                  count->crossed = true;
                  count->file = cards->first().file->displayPath();
                  count->future.cancel();
                  return;
              }
              count->total += size;
              result->append(cards);
              ++files;
          };
    loadFuture = QtConcurrent::mappedReduced<int>(sequence, map, reduce,
                                                  QtConcurrent::OrderedReduce | QtConcurrent::SequentialReduce);
    {
        QMutexLocker locker(&count->mutex);
        count->future = loadFuture;
        if (count->crossed)
            loadFuture.cancel();
    }
    const QFuture<void> future(loadFuture);
    if (watcher->future() != future)
        watcher->setFuture(future);
    loadedFiles = files;
}

void DModel::onLoadFinished()
{
    pruneRetiredLoads();
    // A stale notice of a superseded load, a cancelled load, or a load already taken.
    if (!loadFuture.isFinished())
        return;
    loading = false;
    // A load that stopped at the bound keeps what it read; any other cancelled load nothing.
    bool crossed = false;
    QString crossingFile;
    if (collectingCount) {
        QMutexLocker locker(&collectingCount->mutex);
        crossed = collectingCount->crossed;
        crossingFile = collectingCount->file;
    }
    if ((loadFuture.isCanceled() && !crossed) || completedLoads == startedLoads)
        return;
    completedLoads = startedLoads;
    collectingCount.reset();
    stopText = crossed ? tr("The model passes the bound of %L1 card records at the file '%2': the card table holds "
                            "the cards of the files before it.")
                             .arg(recordBound)
                             .arg(crossingFile)
                       : QString();

    beginResetModel();
    showTable(std::move(collecting));
    shownFiles = loadedFiles;
    completedLevels = startedLevels;
    completedRevision = startedRevision;
    completedLibrary = startedLibrary;
    dirty = false;
    endResetModel();
    if (crossed)
        emit loadStopped(stopText);
}

void DModel::clearModel()
{
    beginResetModel();
    showTable(QSharedPointer<Table>::create());
    loadedFiles.clear();
    shownFiles.clear();
    stopText.clear();
    endResetModel();
}

void DModel::showTable(QSharedPointer<Table> rows)
{
    // The rows shown before go with what they point to, the files of the last load aside.
    implicitPoints.clear();
    table.swap(*rows);
    fileNames.clear();
    release(std::move(rows));
}

QVector<int> DModel::widestRows() const
{
    QVector<int> rows = table.definitions.values().toVector() + table.unresolvedNames.values().toVector()
        + table.files.values().toVector();
    for (const int row : table.typeRows + QVector<int> {table.smallestIdRow, table.largestIdRow}) {
        if (row >= 0)
            rows.append(row);
    }
    return rows;
}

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

void DModel::fetchItem(DModelItem *item) const
{
    const DCard &card = item->card->card;
    QVarLengthArray<const DFileCard *, 32> references;
    for (const FieldValue &value : card.values) {
        if (!isReference(value))
            continue;
        const FieldDefinition *field = card.fieldDefinition(value);
        const DFileCard *found = nullptr;
        for (auto it = table.idIndex.constFind(value.intValue);
             it != table.idIndex.cend() && it.key() == value.intValue; ++it) {
            if (accepts(field, it.value())) {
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

void DModel::concurrentFetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        fetchMore(parent);
    const DModelItem *item = parent.isValid() ? itemFromIndex(parent) : table.root;
    QVector<QModelIndex> indexes;
    indexes.reserve(item->children.size());
    for (int row = 0; row < item->children.size(); ++row)
        indexes.append(index(row, 0, parent));
    QtConcurrent::blockingMap(indexes, [this](const QModelIndex &index) {
        if (canFetchMore(index))
            fetchMore(index);
    });
}

QStringList DModel::columnValues(int column) const
{
    if (column == IdColumn || column < 0 || column >= columnCount())
        return {};
    // One row of each distinct definition, name, type or file, kept by the load.
    QVector<int> rows;
    if (column == NameColumn)
        rows = table.definitions.values().toVector() + table.unresolvedNames.values().toVector();
    else if (column == TypeColumn)
        rows = table.typeRows;
    else
        rows = table.files.values().toVector();
    QSet<QString> texts;
    for (const int row : qAsConst(rows)) {
        if (row >= 0)
            texts.insert(cardText(table.topItem(row)->card, column));
    }
    QStringList values = texts.values();
    std::sort(values.begin(), values.end());
    return values;
}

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
        it = definitionNames.insert(definition, QString::fromLatin1(name.constData(), std::min(name.size(), 8)));
    }
    return *it;
}

QLatin1String DModel::nameOf(const DFileCard *card)
{
    if (const CardDefinition *definition = definitionOf(card))
        return QLatin1String(definition->name.constData(), std::min(definition->name.size(), 8));
    const char *stored = card->card.storedName;
    return QLatin1String(stored, int(qstrnlen(stored, sizeof card->card.storedName)));
}

int DModel::typeIndexOf(const DFileCard *card)
{
    const CardDefinition *definition = definitionOf(card);
    return definition ? familyNumber(definition->family) : 0;
}

QString DModel::cardText(const DFileCard *card, int column) const
{
    switch (column) {
    case NameColumn:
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
    // Called twice for every comparison of a sort. The top-level rows stand in their blocks in row
    // order, so they need no read of the row list.
    if (!parent.isValid()) {
        if (uint(row) < uint(table.topCount) && uint(column) < 4u)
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
    return (parent.isValid() ? itemFromIndex(parent) : table.root)->children.size();
}

int DModel::columnCount(const QModelIndex &) const
{
    return 4;
}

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
        if (card && card->hasError)
            return tr("This card was loaded with a syntax error that may have affected cross-referencing.");
        if (card && card->hasWarning)
            return tr("This card was loaded with a syntax warning that may have affected cross-referencing.");
        return {};
    case Qt::BackgroundRole:
        if (card && card->hasError)
            return QBrush(errorColour, Qt::DiagCrossPattern);
        if (card && card->hasWarning)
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
    fetchItem(itemFromIndex(parent));
}

bool DModel::canFetchMore(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return false;
    const DModelItem *item = itemFromIndex(parent);
    return item->isExpandable() && item->children.isEmpty();
}
