#include "modeltree/cardidindex.h"

#include "core/hugepages.h"
#include "core/pooljobs.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Bits of a key sorted per pass: the counts of a pass stay in the cache.
const int digitBits = 11;
const int digits = 1 << digitBits;
// Entries worth a job of their own.
const int entriesPerJob = 1 << 16;

int bitsOf(quint32 value)
{
    int bits = 0;
    for (; value; value >>= 1)
        ++bits;
    return bits;
}

template<typename T> T *allocateArray(int count)
{
    void *block = HugePages::allocate(sizeof(T) * size_t(count));
    if (!block)
        throw std::bad_alloc();
    return static_cast<T *>(block);
}

// The slice of n entries that job k of jobs takes.
int sliceStart(int n, int jobs, int k)
{
    return int(qint64(n) * k / jobs);
}

// One stable pass of a radix sort on the digit of the keys at bit.
void sortPass(const quint64 *in, quint64 *out, int n, int bit, int jobs)
{
    QVector<int> counts(jobs * digits);
    PoolJobs::run(jobs, [&](int k) {
        int *count = counts.data() + k * digits;
        for (int i = sliceStart(n, jobs, k); i < sliceStart(n, jobs, k + 1); ++i)
            ++count[(in[i] >> bit) & (digits - 1)];
    });
    // Each job's first place for each digit: the digits in order, the jobs in order within one.
    int place = 0;
    for (int digit = 0; digit < digits; ++digit) {
        for (int k = 0; k < jobs; ++k) {
            int &count = counts[k * digits + digit];
            const int taken = count;
            count = place;
            place += taken;
        }
    }
    PoolJobs::run(jobs, [&](int k) {
        int *next = counts.data() + k * digits;
        for (int i = sliceStart(n, jobs, k); i < sliceStart(n, jobs, k + 1); ++i)
            out[next[(in[i] >> bit) & (digits - 1)]++] = in[i];
    });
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
    const int jobs = std::min(n / entriesPerJob + 1, 4 * PoolJobs::width());

    QVector<int> lows(jobs), highs(jobs);
    PoolJobs::run(jobs, [&](int k) {
        const int begin = sliceStart(n, jobs, k), end = sliceStart(n, jobs, k + 1);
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
            for (int j = sliceStart(n, jobs, k); j < sliceStart(n, jobs, k + 1); ++j)
                keys[j] = (quint64(quint32(ids[n - 1 - j]) - quint32(low)) << 32) | quint32(j);
        });
        for (int bit = 0; bit < bitsOf(range); bit += digitBits) {
            sortPass(keys, spare, n, 32 + bit, jobs);
            std::swap(keys, spare);
        }
        sorted = allocateArray<Entry>(n);
        PoolJobs::run(jobs, [&](int k) {
            for (int i = sliceStart(n, jobs, k); i < sliceStart(n, jobs, k + 1); ++i) {
                const int row = n - 1 - int(quint32(keys[i]));
                const int run
                    = int(std::upper_bound(rows.runRows.cbegin(), rows.runRows.cend(), row) - rows.runRows.cbegin())
                    - 1;
                sorted[i].id = int(quint32(keys[i] >> 32) + quint32(low));
                sorted[i].card = rows.runCards.at(run) + (row - rows.runRows.at(run));
            }
        });
        // About eight entries a bucket.
        shift = std::max(0, bitsOf(range) - bitsOf(quint32(std::max(1, n / 8))));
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
        for (int i = sliceStart(n, jobs, k); i < sliceStart(n, jobs, k + 1); ++i) {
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
