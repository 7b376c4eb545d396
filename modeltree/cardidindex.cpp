#include "modeltree/cardidindex.h"

#include "core/hugepages.h"
#include "core/pooljobs.h"
#include "modeltree/radixsort.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

template<typename T> T *allocateArray(int count)
{
    void *block = HugePages::allocate(sizeof(T) * size_t(count));
    if (!block)
        throw std::bad_alloc();
    return static_cast<T *>(block);
}

} // namespace

CardIdIndex::~CardIdIndex()
{
    std::free(entries);
}

void CardIdIndex::swap(CardIdIndex &other)
{
    std::swap(entries, other.entries);
    std::swap(count, other.count);
    directory.swap(other.directory);
    std::swap(lowest, other.lowest);
    std::swap(highest, other.highest);
    std::swap(shift, other.shift);
}

void CardIdIndex::clear()
{
    std::free(entries);
    entries = nullptr;
    count = 0;
    directory.clear();
    lowest = 0;
    highest = -1;
    shift = 0;
}

void CardIdIndex::build(const Rows &rows)
{
    clear();
    const int n = rows.ids->size();
    if (n == 0)
        return;
    const int *ids = rows.ids->constData();
    const int jobs = RadixSort::jobsFor(n);

    QVector<int> lows(jobs), highs(jobs);
    PoolJobs::run(jobs, [&](int k) {
        const int begin = RadixSort::sliceStart(n, jobs, k), end = RadixSort::sliceStart(n, jobs, k + 1);
        int low = ids[begin], high = ids[begin];
        for (int i = begin + 1; i < end; ++i) {
            low = std::min(low, ids[i]);
            high = std::max(high, ids[i]);
        }
        lows[k] = low;
        highs[k] = high;
    });
    const int low = *std::min_element(lows.cbegin(), lows.cend());
    const int high = *std::max_element(highs.cbegin(), highs.cend());
    const quint32 range = quint32(high) - quint32(low);

    // A key: the ID above the lowest in the high half, the row counted from the last in the low
    // half. Sorting stably on the high half keeps the rows of one ID last first.
    quint64 *keys = allocateArray<quint64>(n);
    quint64 *spare = nullptr;
    Entry *sorted = nullptr;
    try {
        spare = allocateArray<quint64>(n);
        PoolJobs::run(jobs, [&](int k) {
            for (int j = RadixSort::sliceStart(n, jobs, k); j < RadixSort::sliceStart(n, jobs, k + 1); ++j)
                keys[j] = (quint64(quint32(ids[n - 1 - j]) - quint32(low)) << 32) | quint32(j);
        });
        if (RadixSort::sort(keys, spare, n, RadixSort::bitsOf(range)) == spare)
            std::swap(keys, spare);
        sorted = allocateArray<Entry>(n);
        PoolJobs::run(jobs, [&](int k) {
            for (int i = RadixSort::sliceStart(n, jobs, k); i < RadixSort::sliceStart(n, jobs, k + 1); ++i) {
                const int row = n - 1 - int(quint32(keys[i]));
                const int run
                    = int(std::upper_bound(rows.runRows.cbegin(), rows.runRows.cend(), row) - rows.runRows.cbegin())
                    - 1;
                sorted[i].id = int(quint32(keys[i] >> 32) + quint32(low));
                sorted[i].card = rows.runCards.at(run) + (row - rows.runRows.at(run));
            }
        });
        // About eight entries a bucket.
        shift = std::max(0, RadixSort::bitsOf(range) - RadixSort::bitsOf(quint32(std::max(1, n / 8))));
        directory.resize(int(range >> shift) + 2);
    } catch (...) {
        std::free(keys);
        std::free(spare);
        std::free(sorted);
        throw;
    }
    std::free(keys);
    std::free(spare);
    entries = sorted;
    count = n;
    lowest = low;
    highest = high;
    // Each bucket's first entry is set by the job that holds it; the buckets before an entry's
    // own and after the one of the entry before it begin at that entry.
    int *first = directory.data();
    PoolJobs::run(jobs, [&](int k) {
        for (int i = RadixSort::sliceStart(n, jobs, k); i < RadixSort::sliceStart(n, jobs, k + 1); ++i) {
            const int bucket = bucketOf(entries[i].id);
            for (int b = i == 0 ? 0 : bucketOf(entries[i - 1].id) + 1; b <= bucket; ++b)
                first[b] = i;
        }
    });
    directory.last() = n;
}

CardIdIndex::const_iterator CardIdIndex::constFind(int id) const
{
    if (id < lowest || id > highest)
        return cend();
    const int bucket = bucketOf(id);
    const Entry *begin = entries + directory.at(bucket);
    const Entry *end = entries + directory.at(bucket + 1);
    const Entry *found
        = std::lower_bound(begin, end, id, [](const Entry &entry, int wanted) { return entry.id < wanted; });
    return found != end && found->id == id ? const_iterator(found) : cend();
}

QList<const DFileCard *> CardIdIndex::values(int id) const
{
    QList<const DFileCard *> cards;
    for (auto it = constFind(id); it != cend() && it.key() == id; ++it)
        cards.append(it.value());
    return cards;
}
