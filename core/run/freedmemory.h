#ifndef FREEDMEMORY_H
#define FREEDMEMORY_H

// Memory that the program frees stays resident in its heap (every thread of the pool has a heap
// of its own) until the heap is trimmed. After a large release it is given back to the system.
class FreedMemory
{
public:
    // At start-up, before large allocations: the heaps keep little free memory. By default glibc
    // keeps up to 64 MiB in every pool thread's heap, which the trim below does not reach.
    static void keepLittle();
    // Gives the free memory of every heap back to the system.
    static void giveBack();
};

#endif // FREEDMEMORY_H
