#ifndef CARDIDINDEX_H
#define CARDIDINDEX_H

#include "core/dfilecard.h"

#include <QList>
#include <QVector>

// The cards of a card table by ID: the records of one ID stand together, the one of the last
// row (the card loaded last) first, the IDs in ascending order. Built at once on the pool from
// the rows' IDs; found through a directory of the sorted IDs, so that it takes no allocation per
// card and no thread has to insert them one by one.
class CardIdIndex
{
    struct Entry
    {
        int id;
        const DFileCard *card;
    };

public:
    class const_iterator
    {
    public:
        const_iterator() = default;
        int key() const { return at->id; }
        const DFileCard *value() const { return at->card; }
        const DFileCard *operator*() const { return at->card; }
        const_iterator &operator++()
        {
            ++at;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return at == other.at; }
        bool operator!=(const const_iterator &other) const { return at != other.at; }

    private:
        friend class CardIdIndex;
        explicit const_iterator(const Entry *at) : at(at) { }
        const Entry *at = nullptr;
    };

    // The rows of a table as the index reads them: their IDs by row, and the cards of each run
    // of rows that stand in one file's card vector (the run's first row and first card).
    struct Rows
    {
        const QVector<int> *ids;
        QVector<int> runRows;
        QVector<const DFileCard *> runCards;
    };

    CardIdIndex() = default;
    ~CardIdIndex();
    CardIdIndex(const CardIdIndex &) = delete;
    CardIdIndex &operator=(const CardIdIndex &) = delete;
    void swap(CardIdIndex &other);

    // Replaces the index by that of the rows, built on the pool and the calling thread.
    void build(const Rows &rows);
    void clear();

    bool isEmpty() const { return count == 0; }
    int size() const { return count; }
    const_iterator cbegin() const { return const_iterator(entries); }
    const_iterator cend() const { return const_iterator(entries + count); }
    const_iterator begin() const { return cbegin(); }
    const_iterator end() const { return cend(); }
    // The first record of that ID, or cend().
    const_iterator constFind(int id) const;
    // The cards of that ID, the one loaded last first.
    QList<const DFileCard *> values(int id) const;

private:
    int bucketOf(int id) const { return int((quint32(id) - quint32(lowest)) >> shift); }

    Entry *entries = nullptr;
    int count = 0;
    // directory[b]: the first entry whose ID lies in bucket b or a later one, the buckets cutting
    // the range of IDs from the lowest into runs of 2^shift.
    QVector<int> directory;
    int lowest = 0;
    int highest = -1;
    int shift = 0;
};

#endif // CARDIDINDEX_H
