#include "modeltree/cardidindex.h"

#include "core/run/hugepages.h"
#include "core/run/pooljobs.h"
#include "modeltree/radixsort.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

quint64 *allocateEntries(int count)
{
    void *block = HugePages::allocateWhole(sizeof(quint64) * size_t(count));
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

CardIdIndex::FileRun::FileRun(const std::function<int(int row)> &idOf, int rows) : count(rows)
{
    if (count == 0)
        return;
    // One block for the keys and the room to sort them: a whole huge page for a file of 131,072
    // rows or more.
    quint64 *data = allocateEntries(2 * count);
    block = data;
    quint64 *spare = data + count;
    try {
        sortKeys(idOf, data, spare);
    } catch (...) {
        std::free(block);
        throw;
    }
}

void CardIdIndex::FileRun::sortKeys(const std::function<int(int row)> &idOf, quint64 *data, quint64 *spare)
{
    // The IDs last row first, and their extremes, in slices on the pool.
    const int jobs = RadixSort::jobsFor(count);
    QVector<int> lows(jobs), highs(jobs);
    PoolJobs::run(jobs, [&](int k) {
        int low = std::numeric_limits<int>::max();
        int high = std::numeric_limits<int>::min();
        for (int j = RadixSort::sliceStart(count, jobs, k); j < RadixSort::sliceStart(count, jobs, k + 1); ++j) {
            const int id = idOf(count - 1 - j);
            spare[j] = quint32(id);
            low = std::min(low, id);
            high = std::max(high, id);
        }
        lows[k] = low;
        highs[k] = high;
    });
    lowest = *std::min_element(lows.cbegin(), lows.cend());
    const int highest = *std::max_element(highs.cbegin(), highs.cend());
    // A key: the ID above the lowest in the high half, the row counted from the last in the low
    // half. Sorting stably on the high half keeps the rows of one ID last first.
    PoolJobs::run(jobs, [&](int k) {
        for (int j = RadixSort::sliceStart(count, jobs, k); j < RadixSort::sliceStart(count, jobs, k + 1); ++j)
            data[j] = (quint64(quint32(spare[j]) - quint32(lowest)) << 32) | quint32(j);
    });
    keys = RadixSort::sort(data, spare, count, RadixSort::bitsOf(quint32(highest) - quint32(lowest)));
}

CardIdIndex::FileRun::~FileRun()
{
    std::free(block);
}

void CardIdIndex::build(const QVector<File> &files)
{
    clear();
    int n = 0;
    qint64 low = std::numeric_limits<int>::max();
    qint64 high = std::numeric_limits<int>::min();
    for (const File &file : files) {
        const FileRun &run = *file.run;
        if (run.size() == 0)
            continue;
        n += run.size();
        low = std::min<qint64>(low, run.idAt(0));
        high = std::max<qint64>(high, run.idAt(run.size() - 1));
        runRows.append(file.firstRow);
        runCards.append(file.firstCard);
    }
    if (n == 0)
        return;
    lowest = int(low);
    highest = int(high);
    const quint32 range = quint32(highest) - quint32(lowest);
    // About eight entries a bucket.
    shift = std::max(0, RadixSort::bitsOf(range) - RadixSort::bitsOf(quint32(std::max(1, n / 8))));
    // Every bucket's entry is set below, in parallel: the block is not cleared first.
    const size_t buckets = size_t(range >> shift) + 2;
    directory.reset(new int[buckets]);
    entries = allocateEntries(n);
    count = n;

    // Each job merges the records of one span of IDs from every run into their place: the IDs
    // ascending, of one ID the later file first, and within a file the order of its run.
    const int jobs = RadixSort::jobsFor(n);
    PoolJobs::run(jobs, [&](int k) {
        const qint64 from = low + (high - low + 1) * k / jobs;
        const qint64 to = low + (high - low + 1) * (k + 1) / jobs;
        struct Cursor
        {
            const File *file;
            int at;
            int end;
            int id() const { return file->run->idAt(at); }
        };
        // A heap of the runs by their next ID, of equal IDs the later file first.
        const auto after
            = [](const Cursor &a, const Cursor &b) { return a.id() > b.id() || (a.id() == b.id() && a.file < b.file); };
        QVector<Cursor> cursors;
        int place = 0;
        for (const File &file : files) {
            const FileRun &run = *file.run;
            const auto boundary = [&run](qint64 id) {
                int first = 0, last = run.size();
                while (first < last) {
                    const int middle = (first + last) / 2;
                    if (run.idAt(middle) < id)
                        first = middle + 1;
                    else
                        last = middle;
                }
                return first;
            };
            const int begin = boundary(from);
            place += begin;
            const int end = boundary(to);
            if (end > begin)
                cursors.append({&file, begin, end});
        }
        std::make_heap(cursors.begin(), cursors.end(), after);
        quint64 *out = entries + place;
        while (!cursors.isEmpty()) {
            std::pop_heap(cursors.begin(), cursors.end(), after);
            Cursor &cursor = cursors.last();
            const FileRun &run = *cursor.file->run;
            // The run's records of that ID go together.
            const int id = cursor.id();
            for (; cursor.at < cursor.end && run.idAt(cursor.at) == id; ++cursor.at) {
                const int row = cursor.file->firstRow + run.rowAt(cursor.at);
                *out++ = (quint64(quint32(id) - quint32(lowest)) << 32) | quint32(n - 1 - row);
            }
            if (cursor.at == cursor.end)
                cursors.removeLast();
            else
                std::push_heap(cursors.begin(), cursors.end(), after);
        }
    });
    // Each bucket's first entry is set by the job that holds it; the buckets before an entry's
    // own and after the one of the entry before it begin at that entry.
    int *first = directory.get();
    PoolJobs::run(jobs, [&](int k) {
        for (int i = RadixSort::sliceStart(n, jobs, k); i < RadixSort::sliceStart(n, jobs, k + 1); ++i) {
            const int bucket = int(quint32(entries[i] >> 32) >> shift);
            for (int b = i == 0 ? 0 : int(quint32(entries[i - 1] >> 32) >> shift) + 1; b <= bucket; ++b)
                first[b] = i;
        }
    });
    first[buckets - 1] = n;
}

const DFileCard *CardIdIndex::cardOf(quint64 entry) const
{
    const int row = rowOf(entry);
    const int run = int(std::upper_bound(runRows.cbegin(), runRows.cend(), row) - runRows.cbegin()) - 1;
    return runCards.at(run) + (row - runRows.at(run));
}

CardIdIndex::const_iterator CardIdIndex::constFind(int id) const
{
    if (id < lowest || id > highest)
        return cend();
    const int bucket = bucketOf(id);
    const quint64 *begin = entries + directory[bucket];
    const quint64 *end = entries + directory[bucket + 1];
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
