#ifndef HEAPSETTINGS_H
#define HEAPSETTINGS_H

// How the editor's heap keeps memory that the program frees: the program sets it up itself at
// start-up, before large allocations (the benchmarks that measure the editor do the same).
class HeapSettings
{
public:
    // The heaps keep little free memory. By default glibc keeps up to 64 MiB in every pool
    // thread's heap, which giving freed memory back (FreedMemory::giveBack) does not reach.
    static void keepFreedMemoryLittle();
};

#endif // HEAPSETTINGS_H
