#include "core/run/hugepages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A sanitizer's allocator stands in for glibc's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
const bool sanitized = true;
#else
const bool sanitized = false;
#endif
#else
const bool sanitized = false;
#endif

const char hugeTunable[] = "glibc.malloc.hugetlb";

// The value of glibc.malloc.hugetlb in a GLIBC_TUNABLES value, or null when it names none.
const char *hugeTunableValue(const char *tunables)
{
    const size_t length = sizeof hugeTunable - 1;
    for (const char *at = tunables; at && *at;) {
        if (std::strncmp(at, hugeTunable, length) == 0 && at[length] == '=')
            return at + length + 1;
        at = std::strchr(at, ':');
        if (at)
            ++at;
    }
    return nullptr;
}

bool decideHugePages()
{
    if (sanitized)
        return false;
    if (const char *value = hugeTunableValue(std::getenv("GLIBC_TUNABLES")))
        return std::atoi(value) > 0;
    // Measured (corvale-bench --4m), the advice gave no less memory and took more time on the 4M
    // decks, on the pool and on one thread: a huge page's first touch cost more than its small pages'.
    return false;
}

} // namespace

bool HugePages::enabled()
{
    static const bool on = decideHugePages();
    return on;
}

void HugePages::advise(void *data, size_t size)
{
    if (!enabled())
        return;
    const auto begin = (reinterpret_cast<uintptr_t>(data) + pageSize - 1) & ~(pageSize - 1);
    const auto end = (reinterpret_cast<uintptr_t>(data) + size) & ~(pageSize - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}

void *HugePages::allocate(size_t size)
{
    if (size < pageSize)
        return std::malloc(size);
    void *block = nullptr;
    if (posix_memalign(&block, pageSize, size) != 0)
        return nullptr;
    advise(block, size);
    return block;
}

void *HugePages::allocateWhole(size_t size)
{
    if (size < pageSize / 2)
        return std::malloc(size);
    return allocate((size + pageSize - 1) / pageSize * pageSize);
}
