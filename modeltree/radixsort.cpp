#include "modeltree/radixsort.h"

#include "core/run/pooljobs.h"

#include <QVector>

#include <algorithm>

namespace {

// Bits of a key sorted per pass: the counts of a pass stay in the cache.
const int digitBits = 11;
const int digits = 1 << digitBits;
// Items worth a job of their own.
const int itemsPerJob = 1 << 16;

// One stable pass on the digit at bit.
void sortPass(const quint64 *in, quint64 *out, int n, int bit, int jobs)
{
    QVector<int> counts(jobs * digits);
    PoolJobs::run(jobs, [&](int k) {
        int *count = counts.data() + k * digits;
        for (int i = RadixSort::sliceStart(n, jobs, k); i < RadixSort::sliceStart(n, jobs, k + 1); ++i)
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
        for (int i = RadixSort::sliceStart(n, jobs, k); i < RadixSort::sliceStart(n, jobs, k + 1); ++i)
            out[next[(in[i] >> bit) & (digits - 1)]++] = in[i];
    });
}

} // namespace

quint64 *RadixSort::sort(quint64 *data, quint64 *spare, int count, int keyBits)
{
    const int jobs = jobsFor(count);
    for (int bit = 0; bit < keyBits; bit += digitBits) {
        sortPass(data, spare, count, 32 + bit, jobs);
        std::swap(data, spare);
    }
    return data;
}

int RadixSort::bitsOf(quint32 value)
{
    int bits = 0;
    for (; value; value >>= 1)
        ++bits;
    return bits;
}

int RadixSort::jobsFor(int count)
{
    return std::min(count / itemsPerJob + 1, 4 * PoolJobs::width());
}
