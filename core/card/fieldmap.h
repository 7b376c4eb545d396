/*
 * Holds int keys and their values in two parallel arrays, so that a lookup is a binary search over
 * the keys alone and a walk runs in key order. Reads go through lowerIndex to a position and from
 * there to an iterator. Changes go through insert, which finds the position, has detach provide an
 * unshared block with room, and only then shifts the tail. Copies share a block until one of them
 * inserts. A default or cleared map has no block at all, so the read paths treat a null d as size
 * 0.
 */
#ifndef FIELDMAP_H
#define FIELDMAP_H

#include "core/card/fieldmaparena.h"

#include <QAtomicInt>
#include <QList>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

// A flat map from field number to value, sorted by field number: the keys and the values of one
// card in one block, implicitly shared with an atomic count. The block comes from the thread's
// FieldMapArena when one is in scope, else from the heap. Values are relocated with memmove,
// so T must be trivially copyable or relocatable in Qt's sense (QString is).
template<typename T> class FieldMap
{
    static_assert(std::is_trivially_copyable<T>::value || QTypeInfoQuery<T>::isRelocatable,
                  "FieldMap moves its values with memmove");

    // Start of a block; room for capacity keys follows it, then padding up to T's alignment, then
    // room for capacity values.
    struct Header
    {
        QAtomicInt ref;
        int size;
        // Entries there is room for. The place of the values is computed from it, so it stays
        // fixed for the life of the block.
        int capacity;
        int slabOffset; // back to the block's arena slab; 0 for a heap block
    };

public:
    // Steps through both arrays together. It gives no write access, because a write has to detach
    // a shared block first. It holds bare pointers and no reference, so an insert or clear on the
    // map can leave it dangling.
    class const_iterator
    {
    public:
        const_iterator() = default;
        int key() const { return *k; }
        const T &value() const { return *v; }
        const T &operator*() const { return *v; }
        const T *operator->() const { return v; }
        const_iterator &operator++()
        {
            ++k;
            ++v;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        const_iterator &operator--()
        {
            --k;
            --v;
            return *this;
        }
        // Comparing the key pointers is enough, as both pointers move in step. Two default
        // iterators are equal, which makes begin equal end in a map without a block.
        bool operator==(const const_iterator &other) const { return k == other.k; }
        bool operator!=(const const_iterator &other) const { return k != other.k; }

    private:
        friend class FieldMap;
        const_iterator(const int *key, const T *value) : k(key), v(value) { }
        const int *k = nullptr;
        const T *v = nullptr;
    };
    using iterator = const_iterator;

    FieldMap() = default;
    // Entries may come in any order; of two with the same key the later one stays.
    FieldMap(std::initializer_list<std::pair<int, T>> list)
    {
        for (const std::pair<int, T> &entry : list)
            insert(entry.first, entry.second);
    }
    FieldMap(const FieldMap &other) : d(other.d)
    {
        if (d)
            d->ref.ref();
    }
    FieldMap(FieldMap &&other) noexcept : d(other.d) { other.d = nullptr; }
    ~FieldMap() { release(d); }
    FieldMap &operator=(const FieldMap &other)
    {
        // The copy takes its reference before the old block is given up, so assigning a map to
        // itself keeps the block alive.
        FieldMap copy(other);
        swap(copy);
        return *this;
    }
    FieldMap &operator=(FieldMap &&other) noexcept
    {
        // The old block passes to other, which releases it when it is destroyed or assigned anew.
        swap(other);
        return *this;
    }
    void swap(FieldMap &other) noexcept { std::swap(d, other.d); }

    // A map of count entries whose keys ascend strictly, taking the values over (they are left
    // in a moved-from state).
    static FieldMap fromSorted(const int *keys, T *values, int count)
    {
        FieldMap map;
        if (count <= 0)
            return map;
        map.d = allocate(count);
        std::memcpy(keysOf(map.d), keys, sizeof(int) * size_t(count));
        T *target = valuesOf(map.d);
        for (int i = 0; i < count; ++i)
            new (target + i) T(std::move(values[i]));
        // Set after the values are constructed, since release destroys as many values as size
        // says.
        map.d->size = count;
        return map;
    }

    int size() const { return d ? d->size : 0; }
    bool isEmpty() const { return size() == 0; }
    bool contains(int key) const { return constFind(key) != constEnd(); }
    T value(int key, const T &defaultValue = T()) const
    {
        const const_iterator found = constFind(key);
        return found == constEnd() ? defaultValue : found.value();
    }
    // The map must not be empty: d is read without a check.
    int lastKey() const { return keysOf(d)[d->size - 1]; }
    QList<int> keys() const
    {
        QList<int> list;
        list.reserve(size());
        for (const_iterator it = constBegin(); it != constEnd(); ++it)
            list.append(it.key());
        return list;
    }

    const_iterator constBegin() const { return d ? const_iterator(keysOf(d), valuesOf(d)) : const_iterator(); }
    const_iterator constEnd() const
    {
        return d ? const_iterator(keysOf(d) + d->size, valuesOf(d) + d->size) : const_iterator();
    }
    const_iterator begin() const { return constBegin(); }
    const_iterator end() const { return constEnd(); }
    const_iterator cbegin() const { return constBegin(); }
    const_iterator cend() const { return constEnd(); }

    const_iterator constFind(int key) const
    {
        const int at = lowerIndex(key);
        // The size test comes first, as it also rules out a null d and a position past the last
        // key.
        return at < size() && keysOf(d)[at] == key ? iteratorAt(at) : constEnd();
    }
    const_iterator find(int key) const { return constFind(key); }
    const_iterator lowerBound(int key) const { return iteratorAt(lowerIndex(key)); }
    const_iterator upperBound(int key) const
    {
        if (!d)
            return constEnd();
        const int *keys = keysOf(d);
        return iteratorAt(int(std::upper_bound(keys, keys + d->size, key) - keys));
    }

    // Sets the value of a key, replacing the one it has.
    void insert(int key, const T &value)
    {
        const int at = lowerIndex(key);
        if (at < size() && keysOf(d)[at] == key) {
            // Room for the present size is enough here, so an unshared block is kept and only a
            // shared one is copied.
            detach(size());
            valuesOf(d)[at] = value;
            return;
        }
        const T copy(value); // value may live in this map's block
        detach(size() + 1);
        int *keys = keysOf(d);
        T *values = valuesOf(d);
        const int tail = d->size - at;
        // With keys 1, 3, 5 and a new key 4, at is 2 and tail is 1: the 5 moves to index 3 and its
        // value with it.
        std::memmove(static_cast<void *>(keys + at + 1), keys + at, sizeof(int) * size_t(tail));
        std::memmove(static_cast<void *>(values + at + 1), static_cast<const void *>(values + at),
                     sizeof(T) * size_t(tail));
        keys[at] = key;
        // Constructed in place, not assigned: the slot still has the bytes of the value that moved
        // up, and an assignment would release what that value now owns.
        new (values + at) T(std::move(copy));
        ++d->size;
    }
    void clear()
    {
        release(d);
        d = nullptr;
    }

    bool operator==(const FieldMap &other) const
    {
        if (d == other.d)
            return true;
        if (size() != other.size())
            return false;
        for (const_iterator a = constBegin(), b = other.constBegin(); a != constEnd(); ++a, ++b) {
            if (a.key() != b.key() || !(a.value() == b.value()))
                return false;
        }
        return true;
    }
    bool operator!=(const FieldMap &other) const { return !(*this == other); }

private:
    Header *d = nullptr;

    static size_t valuesOffset(int capacity)
    {
        // With a 16-byte header, 3 keys end at byte 28; values aligned to 8 then start at 32.
        const size_t end = sizeof(Header) + sizeof(int) * size_t(capacity);
        const size_t align = alignof(T);
        return (end + align - 1) / align * align;
    }
    static int *keysOf(Header *header) { return reinterpret_cast<int *>(header + 1); }
    static T *valuesOf(Header *header)
    {
        return reinterpret_cast<T *>(reinterpret_cast<char *>(header) + valuesOffset(header->capacity));
    }
    static Header *allocate(int capacity)
    {
        const size_t bytes = valuesOffset(capacity) + sizeof(T) * size_t(capacity);
        int slabOffset = 0;
        FieldMapArena *arena = FieldMapArena::current();
        // The arena may decline a large block; slabOffset then stays 0, and release hands the
        // block to free.
        void *block = arena ? arena->allocate(bytes, &slabOffset) : nullptr;
        if (!block)
            block = std::malloc(bytes);
        if (!block)
            throw std::bad_alloc();
        Header *header = new (block) Header;
        header->ref.storeRelaxed(1);
        header->size = 0;
        header->capacity = capacity;
        header->slabOffset = slabOffset;
        return header;
    }
    static void release(Header *header)
    {
        // deref returns false only for the last reference, so one owner alone goes on to destroy
        // the values.
        if (!header || header->ref.deref())
            return;
        T *values = valuesOf(header);
        for (int i = 0; i < header->size; ++i)
            values[i].~T();
        // Read before the header is destroyed.
        const int slabOffset = header->slabOffset;
        header->~Header();
        if (slabOffset)
            FieldMapArena::release(header, slabOffset);
        else
            std::free(header);
    }
    // Makes the block this map's own, with room for at least the given size.
    void detach(int needed)
    {
        if (d && d->ref.loadRelaxed() == 1 && d->capacity >= needed)
            return;
        // A full block doubles: at size 4 and capacity 4, a fifth entry gives max(5, 8) = 8. A
        // shared block with enough room is copied at its own capacity.
        const int capacity = d && d->capacity >= needed ? d->capacity : std::max(needed, size() * 2);
        Header *copy = allocate(std::max(capacity, 1));
        if (d) {
            std::memcpy(keysOf(copy), keysOf(d), sizeof(int) * size_t(d->size));
            const T *from = valuesOf(d);
            T *to = valuesOf(copy);
            // Copied, not moved, because other maps may still read the old block.
            for (int i = 0; i < d->size; ++i)
                new (to + i) T(from[i]);
            copy->size = d->size;
        }
        release(d);
        d = copy;
    }
    int lowerIndex(int key) const
    {
        if (!d)
            return 0;
        const int *keys = keysOf(d);
        return int(std::lower_bound(keys, keys + d->size, key) - keys);
    }
    const_iterator iteratorAt(int index) const
    {
        return d ? const_iterator(keysOf(d) + index, valuesOf(d) + index) : const_iterator();
    }
};

#endif // FIELDMAP_H
