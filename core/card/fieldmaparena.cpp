#include "core/card/fieldmaparena.h"

#include "core/run/hugepages.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

const size_t alignment = 16;
const size_t smallestSlab = size_t(64) << 10;
const size_t largestSlab = HugePages::pageSize;
// A slab counts this many blocks for its arena while the arena cuts blocks from it, so that the
// maps released meanwhile never bring its count to 0.
const int arenaHold = 1 << 30;

thread_local FieldMapArena *inScope = nullptr;
std::atomic<qint64> slabBytes {0};

size_t roundUp(size_t size, size_t to)
{
    return (size + to - 1) / to * to;
}

} // namespace

struct FieldMapArena::Slab
{
    std::atomic<int> live; // blocks not yet released, plus the arena's hold
    size_t size;

    void unref(int count)
    {
        if (live.fetch_sub(count, std::memory_order_acq_rel) == count) {
            slabBytes.fetch_sub(qint64(size), std::memory_order_relaxed);
            std::free(this);
        }
    }
};

FieldMapArena::Scope::Scope(FieldMapArena *arena) : previous(inScope)
{
    inScope = arena;
}

FieldMapArena::Scope::~Scope()
{
    inScope = previous;
}

FieldMapArena::FieldMapArena(qint64 bytesHint) : hint(bytesHint) { }

FieldMapArena::~FieldMapArena()
{
    retire();
}

FieldMapArena *FieldMapArena::current()
{
    return inScope;
}

void *FieldMapArena::allocate(size_t size, int *slabOffset)
{
    size = roundUp(size, alignment);
    if (size > largestSlab / 4)
        return nullptr;
    if (size_t(end - next) < size) {
        retire();
        // The slabs follow the hint, so that the last one is not much larger than what is left.
        const size_t wanted = size_t(qBound<qint64>(qint64(smallestSlab), hint, qint64(largestSlab)));
        const size_t slabSize = roundUp(std::max(wanted, roundUp(sizeof(Slab), alignment) + size), smallestSlab);
        // From the heap, so that a build after another gets back the memory the one before gave up.
        void *block = HugePages::allocate(slabSize);
        if (!block)
            throw std::bad_alloc();
        slab = new (block) Slab;
        slab->live.store(arenaHold, std::memory_order_relaxed);
        slab->size = slabSize;
        slabBytes.fetch_add(qint64(slabSize), std::memory_order_relaxed);
        next = static_cast<char *>(block) + roundUp(sizeof(Slab), alignment);
        end = static_cast<char *>(block) + slabSize;
        hint -= qint64(slabSize);
    }
    void *found = next;
    *slabOffset = int(next - reinterpret_cast<char *>(slab));
    next += size;
    ++blocks;
    return found;
}

void FieldMapArena::release(void *block, int slabOffset)
{
    reinterpret_cast<Slab *>(static_cast<char *>(block) - slabOffset)->unref(1);
}

void FieldMapArena::retire()
{
    if (!slab)
        return;
    slab->unref(arenaHold - blocks);
    slab = nullptr;
    next = end = nullptr;
    blocks = 0;
}

qint64 FieldMapArena::bytesHeld()
{
    return slabBytes.load(std::memory_order_relaxed);
}
