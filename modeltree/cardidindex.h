#ifndef CARDIDINDEX_H
#define CARDIDINDEX_H

#include "core/card/dfilecard.h"

#include <QList>
#include <QVector>

#include <functional>
#include <memory>

// The cards of a card table by ID: the records of one ID stand together, the one of the last
// row (the card loaded last) first, the IDs in ascending order. Built at once on the pool from
// the files' runs of their rows' IDs, as one sorted array of an ID and a row per record, found
// through a directory of the sorted IDs: it takes no allocation per card and no thread inserts
// them one by one.
class CardIdIndex
{
public:
    class const_iterator
    {
    public:
        const_iterator() = default;
        int key() const { return index->idOf(*at); }
        const DFileCard *value() const { return index->cardOf(*at); }
        // The top-level row of the record.
        int row() const { return index->rowOf(*at); }
        const DFileCard *operator*() const { return value(); }
        const_iterator &operator++()
        {
            ++at;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return at == other.at; }
        bool operator!=(const const_iterator &other) const { return at != other.at; }

    private:
        friend class CardIdIndex;
        const_iterator(const CardIdIndex *index, const quint64 *at) : index(index), at(at) { }
        const CardIdIndex *index = nullptr;
        const quint64 *at = nullptr;
    };

    // The records of one file's rows sorted by ID, the last row of an ID first: made on the
    // thread that read the file, so that the index of all files is a merge of theirs.
    class FileRun
    {
    public:
        // idOf: a row's ID, for the count rows of the file.
        FileRun(const std::function<int(int row)> &idOf, int count);
        ~FileRun();
        FileRun(const FileRun &) = delete;
        FileRun &operator=(const FileRun &) = delete;

        int size() const { return count; }
        int idAt(int i) const { return int(quint32(keys[i] >> 32) + quint32(lowest)); }
        int rowAt(int i) const { return count - 1 - int(quint32(keys[i])); }

    private:
        // Puts the keys of the rows' IDs into data and sorts them, with spare as the room.
        void sortKeys(const std::function<int(int row)> &idOf, quint64 *data, quint64 *spare);
        // The sorted keys, in a block with room for the sort.
        void *block = nullptr;
        const quint64 *keys = nullptr;
        int count = 0;
        int lowest = 0;
    };

    // A file's rows as the index reads them: its run, its first row in the table and the card
    // of that row (the cards of its rows lie end to end).
    struct File
    {
        const FileRun *run;
        int firstRow;
        const DFileCard *firstCard;
    };

    CardIdIndex() = default;
    ~CardIdIndex();
    CardIdIndex(const CardIdIndex &) = delete;
    CardIdIndex &operator=(const CardIdIndex &) = delete;
    void swap(CardIdIndex &other);

    // Replaces the index by that of the files' rows, in file order: their runs merged on the pool
    // and the calling thread.
    void build(const QVector<File> &files);
    void clear();

    bool isEmpty() const { return count == 0; }
    int size() const { return count; }
    const_iterator cbegin() const { return const_iterator(this, entries); }
    const_iterator cend() const { return const_iterator(this, entries + count); }
    const_iterator begin() const { return cbegin(); }
    const_iterator end() const { return cend(); }
    // The first record of that ID, or cend().
    const_iterator constFind(int id) const;
    // The cards of that ID, the one loaded last first.
    QList<const DFileCard *> values(int id) const;

private:
    // An entry: the ID above the lowest in the high half, the row counted from the last in the
    // low half (so that a stable sort on the high half keeps the rows of one ID last first).
    int idOf(quint64 entry) const { return int(quint32(entry >> 32) + quint32(lowest)); }
    const DFileCard *cardOf(quint64 entry) const;
    int rowOf(quint64 entry) const { return count - 1 - int(quint32(entry)); }
    int bucketOf(int id) const { return int((quint32(id) - quint32(lowest)) >> shift); }

    quint64 *entries = nullptr;
    int count = 0;
    QVector<int> runRows;
    QVector<const DFileCard *> runCards;
    // directory[b]: the first entry whose ID lies in bucket b or a later one, the buckets cutting
    // the range of IDs from the lowest into runs of 2^shift.
    std::unique_ptr<int[]> directory;
    int lowest = 0;
    int highest = -1;
    int shift = 0;
};

#endif // CARDIDINDEX_H
