#ifndef FREEDMEMORY_H
#define FREEDMEMORY_H

// Memory that the program frees stays resident in its heap (every thread of the pool has a heap
// of its own) until the heap is trimmed. After a large release it is given back to the system.
class FreedMemory
{
public:
    // Gives the free memory of every heap back to the system.
    static void giveBack();
};

#endif // FREEDMEMORY_H
