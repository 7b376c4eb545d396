#ifndef HUGEPAGES_H
#define HUGEPAGES_H

#include <cstddef>

// Transparent huge pages for the big buffers of a process that links the core library: a text
// of millions of cards, its index and the field maps of its cards. On a system that hands them
// out on request (transparent_hugepage "madvise" mode), a process restarts itself before its
// first allocation of its own with glibc's malloc asked for them (the "glibc.malloc.hugetlb=1"
// tunable), and the core's own slabs are advised to use them. GLIBC_TUNABLES naming
// glibc.malloc.hugetlb (=0: none) decides instead; the restart is also left out under a
// sanitizer, under valgrind and in a program started through the dynamic loader by hand.
class HugePages
{
public:
    static constexpr size_t pageSize = size_t(2) << 20;

    // Whether this process runs with huge pages for its big blocks.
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
