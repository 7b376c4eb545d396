#include "modeltree/cardidindex.h"

#include "core/hugepages.h"
#include "core/pooljobs.h"
#include "modeltree/radixsort.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

quint64 *allocateEntries(int count)
{
    void *block = HugePages::allocate(sizeof(quint64) * size_t(count));
    if (!block)
        throw std::bad_alloc();
    return static_cast<quint64 *>(block);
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
    runRows.swap(other.runRows);
    runCards.swap(other.runCards);
    directory.swap(other.directory);
    std::swap(lowest, other.lowest);
    std::swap(highest, other.highest);
    std::swap(shift, other.shift);
}

void CardIdIndex::clear()
{
    CardIdIndex empty;
    swap(empty);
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

    quint64 *sorted = allocateEntries(n);
    quint64 *spare = nullptr;
    try {
        spare = allocateEntries(n);
        PoolJobs::run(jobs, [&](int k) {
            for (int j = RadixSort::sliceStart(n, jobs, k); j < RadixSort::sliceStart(n, jobs, k + 1); ++j)
                sorted[j] = (quint64(quint32(ids[n - 1 - j]) - quint32(low)) << 32) | quint32(j);
        });
        if (RadixSort::sort(sorted, spare, n, RadixSort::bitsOf(range)) == spare)
            std::swap(sorted, spare);
        std::free(spare);
        spare = nullptr;
        // About eight entries a bucket.
        shift = std::max(0, RadixSort::bitsOf(range) - RadixSort::bitsOf(quint32(std::max(1, n / 8))));
        directory.resize(int(range >> shift) + 2);
    } catch (...) {
        std::free(sorted);
        std::free(spare);
        throw;
    }
    entries = sorted;
    count = n;
    runRows = rows.runRows;
    runCards = rows.runCards;
    lowest = low;
    highest = high;
    // Each bucket's first entry is set by the job that holds it; the buckets before an entry's
    // own and after the one of the entry before it begin at that entry.
    int *first = directory.data();
    PoolJobs::run(jobs, [&](int k) {
        for (int i = RadixSort::sliceStart(n, jobs, k); i < RadixSort::sliceStart(n, jobs, k + 1); ++i) {
            const int bucket = int(quint32(entries[i] >> 32) >> shift);
            for (int b = i == 0 ? 0 : int(quint32(entries[i - 1] >> 32) >> shift) + 1; b <= bucket; ++b)
                first[b] = i;
        }
    });
    directory.last() = n;
}

const DFileCard *CardIdIndex::cardOf(quint64 entry) const
{
    const int row = count - 1 - int(quint32(entry));
    const int run = int(std::upper_bound(runRows.cbegin(), runRows.cend(), row) - runRows.cbegin()) - 1;
    return runCards.at(run) + (row - runRows.at(run));
}

CardIdIndex::const_iterator CardIdIndex::constFind(int id) const
{
    if (id < lowest || id > highest)
        return cend();
    const int bucket = bucketOf(id);
    const quint64 *begin = entries + directory.at(bucket);
    const quint64 *end = entries + directory.at(bucket + 1);
    const quint32 key = quint32(id) - quint32(lowest);
    const quint64 *found = std::lower_bound(
        begin, end, key, [](quint64 entry, quint32 wanted) { return quint32(entry >> 32) < wanted; });
    return found != end && quint32(*found >> 32) == key ? const_iterator(this, found) : cend();
}

QList<const DFileCard *> CardIdIndex::values(int id) const
{
    QList<const DFileCard *> cards;
    for (auto it = constFind(id); it != cend() && it.key() == id; ++it)
        cards.append(it.value());
    return cards;
}
