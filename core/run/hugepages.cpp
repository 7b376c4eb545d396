#include "core/run/hugepages.h"

#include <gnu/libc-version.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

const char tunablesVariable[] = "GLIBC_TUNABLES";
const char hugeTunable[] = "glibc.malloc.hugetlb";
// Set for the restarted process: "-" when GLIBC_TUNABLES was unset, else "=" and its value; and
// the process's name, which a start through /proc/self/exe would make "exe".
const char restartVariable[] = "CORVALE_HUGE_PAGES_RESTART";
const char nameVariable[] = "CORVALE_HUGE_PAGES_NAME";

bool hugePagesOn = false;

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

// Transparent huge pages are handed out on request only: "always [madvise] never".
bool systemGivesOnRequest()
{
    FILE *mode = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!mode)
        return false;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, mode) != nullptr;
    std::fclose(mode);
    return read && std::strstr(line, "[madvise]");
}

// glibc 2.35 brought the tunable.
bool mallocKnowsTunable()
{
    int major = 0, minor = 0;
    return std::sscanf(gnu_get_libc_version(), "%d.%d", &major, &minor) == 2 && (major > 2 || minor >= 35);
}

bool underValgrind()
{
    const char *preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "vgpreload");
}

void restoreEnvironment(const char *saved)
{
    if (saved[0] == '=')
        setenv(tunablesVariable, saved + 1, 1);
    else
        unsetenv(tunablesVariable);
}

// Runs before main(), with the program's arguments.
void startWithHugePages(int, char **argv, char **)
{
    if (const char *saved = std::getenv(restartVariable)) {
        // The restarted process: it keeps its name, and its children get the environment as it was.
        hugePagesOn = true;
        if (const char *name = std::getenv(nameVariable))
            prctl(PR_SET_NAME, name);
        const std::string copy(saved);
        restoreEnvironment(copy.c_str());
        unsetenv(restartVariable);
        unsetenv(nameVariable);
        return;
    }
    const char *tunables = std::getenv(tunablesVariable);
    if (const char *value = hugeTunableValue(tunables)) {
        hugePagesOn = std::atoi(value) > 0;
        return;
    }
    // Started through the dynamic loader by hand (no interpreter), or with raised privileges.
    if (sanitized || !argv || !argv[0] || getauxval(AT_BASE) == 0 || getauxval(AT_SECURE) || underValgrind()
        || !mallocKnowsTunable() || !systemGivesOnRequest())
        return;
    const std::string saved = tunables ? std::string("=") + tunables : std::string("-");
    std::string wanted = std::string(hugeTunable) + "=1";
    if (tunables && *tunables)
        wanted += std::string(":") + tunables;
    char name[16] = {};
    prctl(PR_GET_NAME, name);
    setenv(restartVariable, saved.c_str(), 1);
    setenv(nameVariable, name, 1);
    setenv(tunablesVariable, wanted.c_str(), 1);
    execv("/proc/self/exe", argv);
    // Not restarted: the program goes on as it is.
    unsetenv(restartVariable);
    unsetenv(nameVariable);
    restoreEnvironment(saved.c_str());
}

} // namespace

// glibc calls the functions of .init_array with argc, argv and the environment.
extern "C" {
__attribute__((section(".init_array"), used)) void (*const corvaleHugePagesStart)(int, char **, char **)
    = startWithHugePages;
}

bool HugePages::enabled()
{
    return hugePagesOn;
}

void HugePages::advise(void *data, size_t size)
{
    if (!hugePagesOn)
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
