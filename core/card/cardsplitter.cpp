/*
 * Cuts a text into card spans by scanning its characters in place. cards() alternates between
 * nextCardStart(), which finds the first line that opens a card, and cardEnd(), which walks the
 * following lines with CardRule's verdicts; the end of one card is where the search for the next
 * begins. bulkDataStart() separately finds the line after the bulk-data delimiter. Positions are
 * offsets into the text, and the scans expect to begin at a line start.
 */
#include "core/card/cardsplitter.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

inline bool isAsciiLetter(ushort c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline bool isWordChar(ushort c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

// An upper-case ASCII letter in either ASCII case.
inline bool matchesLetter(ushort c, char upper)
{
    return c == ushort(upper) || c == ushort(upper - 'A' + 'a');
}

} // namespace

// Only the pointer and the size are taken, so the text must outlive the splitter and stay
// unmodified.
CardSplitter::CardSplitter(const QString &text, CardRule::StartRule rule)
    : data(text.constData()), size(text.size()), rule(rule)
{
}

int CardSplitter::lineEnd(int position) const
{
    // Card lines are short: an inline scan, eight characters at a time.
#ifdef __SSE2__
    const __m128i lineFeed = _mm_set1_epi16('\n');
    for (; position + 8 <= size; position += 8) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + position));
        // The mask has two bits per 16-bit character, hence the halving: a line feed in the third
        // character sets bits 4 and 5, and 4 / 2 gives offset 2.
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(chars, lineFeed)))
            return position + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    for (; position < size; ++position) {
        if (data[position].unicode() == '\n')
            return position;
    }
    return size;
}

bool CardSplitter::isCardStart(int position, int end) const
{
    if (position >= end || !isAsciiLetter(data[position].unicode()))
        return false;
    if (rule == CardRule::LetterStart)
        return true;
    if (position + 1 >= end)
        return false;
    const ushort second = data[position + 1].unicode();
    return second != ' ' && second != '\t' && second != ',' && second != '*';
}

bool CardSplitter::isSectionLine(int position) const
{
    const ushort first = data[position].unicode();
    // Cheap first-letter test, so that the line's end is searched only for lines that could be
    // BEGIN. The position must lie inside the text.
    if (first != 'B' && first != 'b')
        return false;
    const QString whole = QString::fromRawData(data, size);
    return CardRule::isSectionLine(QStringRef(&whole, position, lineEnd(position) - position));
}

int CardSplitter::nextCardStart(int from) const
{
    for (int position = from; position < size;) {
        // The start rules look at two characters at most: the line's end is needed only when
        // the line is no card.
        const int limit = position + 2 <= size ? position + 2 : size;
        int end = position;
        while (end < limit && data[end].unicode() != '\n')
            ++end;
        if (isCardStart(position, end) && !isSectionLine(position))
            return position;
        // When no line feed turned up within the first two characters, the scan goes on from there
        // to the real line end.
        end = end < limit ? end : lineEnd(end);
        position = end + 1;
    }
    return -1;
}

int CardSplitter::cardEnd(int start) const
{
    int lineStop = lineEnd(start);
    int end = lineStop < size ? lineStop + 1 : size;
    const ushort first = data[start].unicode();
    if (first == 'I' || first == 'i') {
        // An INCLUDE statement may go on while its quote is open: the rule's own walk, over
        // references into the text.
        const QString whole = QString::fromRawData(data, size);
        CardRule include {QStringRef(&whole, start, lineStop - start)};
        if (include.isInclude()) {
            // position runs ahead over pending lines while end moves only on Belongs. If the quote
            // never closes, end therefore still stands after the first line.
            for (int position = end; position < size;) {
                lineStop = lineEnd(position);
                const CardRule::Verdict verdict = include.take(QStringRef(&whole, position, lineStop - position));
                if (verdict == CardRule::Ends)
                    break;
                position = lineStop < size ? lineStop + 1 : size;
                if (verdict == CardRule::Belongs)
                    end = position;
            }
            return end;
        }
    }
    // The same two-position walk for ordinary cards: with a "$" line and then a "+" line, end
    // jumps past both; with a "$" line and then GRID, it stays before the comment.
    bool pending = false;
    for (int position = end; position < size;) {
        const ushort c = data[position].unicode();
        const bool empty = c == '\n';
        const CardRule::Verdict verdict = CardRule::takeCardLine(empty ? -1 : int(c), pending);
        if (verdict == CardRule::Ends)
            break;
        lineStop = empty ? position : lineEnd(position);
        position = lineStop < size ? lineStop + 1 : size;
        if (verdict == CardRule::Belongs)
            end = position;
    }
    return end;
}

QVector<CardSplitter::Span> CardSplitter::cards(int from, int to, bool stopAtEndData) const
{
    QVector<Span> spans;
    const QString whole = QString::fromRawData(data, size);
    for (int start = nextCardStart(from); start >= 0;) {
        const int end = cardEnd(start);
        // A card that reaches beyond the limit is left out whole, and the walk stops there.
        if (end > to)
            break;
        spans.append({start, end});
        const ushort first = data[start].unicode();
        // The span is already stored, so the ENDDATA card is the last one in the result.
        if (stopAtEndData && (first == 'E' || first == 'e')
            && CardRule::isEndData(QStringRef(&whole, start, end - start)))
            break;
        start = nextCardStart(end);
    }
    return spans;
}

int CardSplitter::bulkDataStart(const QString &text)
{
    // Turns -1, no delimiter found, into 0, so the whole text counts as bulk data.
    return std::max(0, bulkDataStart(text, 0, text.size()));
}

int CardSplitter::bulkDataStart(const QString &text, int from, int to)
{
    static const char keyword[] = "BEGIN BULK";
    const int length = int(sizeof keyword) - 1;
    const QChar *data = text.constData();
    const int size = text.size();
    const CardSplitter lines(text, CardRule::LetterStart);
    for (int position = from; position < std::min(to, size);) {
        int matched = 0;
        while (matched < length && position + matched < size) {
            const ushort c = data[position + matched].unicode();
            const char expected = keyword[matched];
            // The blank must match exactly, letters in either case. A line feed matches neither,
            // so a match cannot run into the next line.
            if (expected == ' ' ? c != ' ' : !matchesLetter(c, expected))
                break;
            ++matched;
        }
        const int after = position + matched;
        // BEGIN BULK followed by a line feed matches 10 characters, its line ends at 10, and the
        // result is 11. BEGIN BULKY is refused by the word test.
        const int end
            = matched == length && (after == size || !isWordChar(data[after].unicode())) ? lines.lineEnd(after) : -1;
        if (end >= 0)
            return end < size ? end + 1 : end;
        position = lines.lineEnd(after) + 1;
    }
    return -1;
}
