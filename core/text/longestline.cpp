/*
 * Scans text from line feed to line feed, one function measuring each line, the other skipping
 * ahead by stretches that cannot hide a long line.
 */
#include "core/text/longestline.h"

LongestLine LongestLine::of(QStringView text)
{
    LongestLine longest;
    qsizetype number = 1;
    for (qsizetype start = 0;; ++number) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        if (end - start > longest.length) {
            longest.length = end - start;
            longest.number = number;
        }
        if (end == text.size())
            return longest;
        start = end + 1;
    }
}

bool LongestLine::exceeds(QStringView text, qsizetype limit)
{
    // Lines are longer than limit where limit + 1 characters from a line start hold no line feed.
    for (qsizetype start = 0; text.size() - start > limit;) {
        // Lines that end at or before the last feed fit in limit. With limit 3, "ab\ncdef" moves
        // start to 3, where "cdef" has no feed: true.
        const qsizetype feed = text.mid(start, limit + 1).lastIndexOf(QLatin1Char('\n'));
        if (feed < 0)
            return true;
        start += feed + 1;
    }
    return false;
}
