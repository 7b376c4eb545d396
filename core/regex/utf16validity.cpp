/*
 * Checks surrogate pairing with a scan that skips surrogate-free blocks of 32 units where SSE2 is
 * available and otherwise goes unit by unit. Long texts are cut into parts that share one flag,
 * which starts true and can only be cleared. The result decides whether a regular expression match
 * may skip its own check.
 */
#include "core/regex/utf16validity.h"

#include "core/run/pooljobs.h"

#include <QVector>
#include <algorithm>
#include <atomic>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr qsizetype partLength = 1 << 20;

bool isHigh(char16_t unit)
{
    return (unit & 0xFC00) == 0xD800;
}

bool isLow(char16_t unit)
{
    return (unit & 0xFC00) == 0xDC00;
}

#ifdef __SSE2__
// 32 units at p, none a surrogate.
bool noSurrogates(const char16_t *p)
{
    // The top five bits are the same for all surrogates, 0xD800 to 0xDFFF: 0xDC41 masks to 0xD800,
    // while 0xE000 stays 0xE000.
    const __m128i mask = _mm_set1_epi16(short(0xF800));
    const __m128i surrogate = _mm_set1_epi16(short(0xD800));
    const auto hits = [&](int at) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at));
        return _mm_cmpeq_epi16(_mm_and_si128(units, mask), surrogate);
    };
    const __m128i any = _mm_or_si128(_mm_or_si128(hits(0), hits(8)), _mm_or_si128(hits(16), hits(24)));
    return _mm_movemask_epi8(any) == 0;
}
#endif

bool scan(const char16_t *p, qsizetype size)
{
    qsizetype i = 0;
    while (i < size) {
#ifdef __SSE2__
        // After a block with a surrogate the scan advances by one unit or pair and tries again
        // from there, so blocks start at any offset and need the unaligned load.
        if (i + 32 <= size && noSurrogates(p + i)) {
            i += 32;
            continue;
        }
#endif
        const char16_t unit = p[i];
        if (isHigh(unit)) {
            if (i + 1 == size || !isLow(p[i + 1]))
                return false;
            i += 2;
        } else if (isLow(unit)) {
            return false;
        } else {
            ++i;
        }
    }
    return true;
}

} // namespace

bool Utf16Validity::isValid(QStringView text)
{
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    if (size < 2 * partLength)
        return scan(units, size);
    // Parts end between whole characters: a part never ends on the high half of a pair.
    QVector<qsizetype> starts;
    for (qsizetype start = 0; start < size;) {
        starts.append(start);
        qsizetype end = std::min(size, start + partLength);
        // Only a complete pair moves the cut. A lone high surrogate stays last in its part, where
        // scan() reports it.
        if (end < size && isHigh(units[end - 1]) && isLow(units[end]))
            ++end;
        start = end;
    }
    starts.append(size);
    std::atomic<bool> valid {true};
    // The job refers to local variables, so run() must not return before all parts are done.
    PoolJobs::run(starts.size() - 1, [&](int part) {
        if (valid.load(std::memory_order_relaxed)
            && !scan(units + starts.at(part), starts.at(part + 1) - starts.at(part)))
            valid.store(false, std::memory_order_relaxed);
    });
    return valid.load();
}

QRegularExpression::MatchOptions Utf16Validity::matchOptions(QStringView subject,
                                                             QRegularExpression::MatchOptions options)
{
    // Matching an invalid subject without the check is undefined behaviour, so the option is added
    // only after a full scan.
    if (isValid(subject))
        options |= QRegularExpression::DontCheckSubjectStringMatchOption;
    return options;
}
