#ifndef RADIXSORT_H
#define RADIXSORT_H

#include <QtGlobal>

// A stable sort of many 64-bit items by their high half, a 32-bit key, on the pool and the calling
// thread: a radix sort of only as many digits as the keys span. The low half carries the item's
// payload, such as its row.
class RadixSort
{
public:
    // Sorts count items of data, the keys below 2^keyBits, with spare room for as many; returns
    // the buffer that holds them sorted (data or spare).
    static quint64 *sort(quint64 *data, quint64 *spare, int count, int keyBits);
    // The number of bits that a key takes.
    static int bitsOf(quint32 value);
    // The slice of count items that job k of jobs takes begins here.
    static int sliceStart(int count, int jobs, int k) { return int(qint64(count) * k / jobs); }
    // Jobs worth running for count items.
    static int jobsFor(int count);
};

#endif // RADIXSORT_H
