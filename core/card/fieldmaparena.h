#ifndef FIELDMAPARENA_H
#define FIELDMAPARENA_H

#include <QtGlobal>

#include <atomic>
#include <cstddef>

// The blocks of the field maps that one thread makes for many cards, cut from slabs: the card
// index parses each chunk's cards with one, so that no card costs an allocation of its own. A
// map may outlive the arena and be released on any thread; a slab goes back to the heap when its
// last map is released (so one map kept alive keeps its whole slab).
class FieldMapArena
{
public:
    // While a scope lives, the field maps made on its thread come from its arena.
    class Scope
    {
    public:
        explicit Scope(FieldMapArena *arena);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        FieldMapArena *const previous;
    };

    // bytesHint: about how many bytes the maps made in the arena take; the slabs follow it.
    explicit FieldMapArena(qint64 bytesHint);
    ~FieldMapArena();
    FieldMapArena(const FieldMapArena &) = delete;
    FieldMapArena &operator=(const FieldMapArena &) = delete;

    // The arena in scope on this thread, or null.
    static FieldMapArena *current();
    // A block of size bytes aligned for any map, with the offset back to its slab (positive) for
    // release; null for a block too large for a slab.
    void *allocate(size_t size, int *slabOffset);
    static void release(void *block, int slabOffset);

    // The bytes of all slabs not yet given back, in every arena.
    static qint64 bytesHeld();

private:
    struct Slab;
    void retire();

    Slab *slab = nullptr;
    char *next = nullptr;
    char *end = nullptr;
    int blocks = 0; // handed out from the current slab
    qint64 hint;
};

#endif // FIELDMAPARENA_H
