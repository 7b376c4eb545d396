#include "app/heapsettings.h"

#include <cstdlib> // defines __GLIBC__ on glibc systems

#ifdef __GLIBC__
#include <malloc.h>
#endif

void HeapSettings::keepFreedMemoryLittle()
{
#ifdef __GLIBC__
    // Small blocks freed into "fast bins" are merged only when the heap is trimmed, and in a pool
    // thread's heap what they merge into is not given back: without fast bins they merge as they
    // are freed. Fixed thresholds replace the dynamic ones: blocks from 32 MiB on are mapped of
    // their own (the dynamic threshold's largest value), and a heap gives back what is free at its
    // end beyond 4 MiB.
    mallopt(M_MXFAST, 0);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 4 << 20);
#endif
}
