#ifndef HUGEPAGES_H
#define HUGEPAGES_H

#include <cstddef>

// Transparent huge pages for the few big blocks that a pool thread fills whole at once: the card
// index's records, the field maps' slabs and the card table's items. They are advised only where
// GLIBC_TUNABLES asks for huge pages (glibc.malloc.hugetlb=1, which puts glibc's heap on them as
// well); a sanitized build uses none. The heap as a whole is left as the program set it up.
class HugePages
{
public:
    static constexpr size_t pageSize = size_t(2) << 20;

    // Whether the big blocks of this process are advised to use huge pages (decided at first use).
    static bool enabled();
    // Asks that the whole huge pages within a range be used for it, when enabled.
    static void advise(void *data, size_t size);
    // A block of size bytes from the heap (std::free releases it), aligned to and advised for
    // huge pages when it spans one: a pool thread's heap is not on huge pages of itself. Null
    // when there is no memory.
    static void *allocate(size_t size);
    // The same for a block that is used whole at once: one of half a huge page or more is made
    // of whole huge pages, so that no part of it is touched page by small page.
    static void *allocateWhole(size_t size);
};

#endif // HUGEPAGES_H
