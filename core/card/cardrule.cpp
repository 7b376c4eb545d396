/*
 * Judges line by line how far a card or an INCLUDE statement reaches. The constructor settles from
 * the first line which of the two it follows; take() then works on either the open quoted path or
 * the card's continuation lines. State carries over between calls, so lines must arrive in text
 * order, while the static tests look at one line alone.
 */
#include "core/card/cardrule.h"


namespace {

const QChar quote = QLatin1Char('\'');

inline bool isAsciiLetter(ushort c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Begins with a keyword in any letter case, followed by the line's end or a character that
// cannot continue the word.
bool beginsWithWord(const QStringRef &line, QLatin1String word)
{
    if (!line.startsWith(word, Qt::CaseInsensitive))
        return false;
    if (line.size() == word.size())
        return true;
    // The index is within the line because an equal length has already returned. BEGINX and
    // BEGIN_1 fail here, BEGIN=2 passes.
    const QChar next = line.at(word.size());
    return !next.isLetterOrNumber() && next != QLatin1Char('_');
}

} // namespace

CardRule::CardRule(const QStringRef &firstLine)
{
    include = isIncludeStatement(firstLine);
    if (include && firstLine.count(quote) == 1) {
        pathOpen = true;
        // For INCLUDE 'abc the size is 12 and the quote stands at 8, giving 4: three path
        // characters and the line break.
        pathLength = firstLine.size() - firstLine.indexOf(quote); // the rest and the line break
    }
}

CardRule::Verdict CardRule::take(const QStringRef &line)
{
    if (include) {
        if (!pathOpen)
            return Ends;
        const int close = line.indexOf(quote);
        if (close >= 0) {
            pathOpen = false;
            // Here close equals the number of path characters before the quote on this line, so a
            // path of exactly maximumPathLength still belongs. Ends also gives up the lines
            // reported as Pending before.
            return pathLength + close <= maximumPathLength ? Belongs : Ends;
        }
        pathLength += line.size() + 1;
        if (pathLength > maximumPathLength) {
            pathOpen = false;
            return Ends;
        }
        return Pending;
    }
    return takeCardLine(line.isEmpty() ? -1 : line.at(0).unicode(), pending);
}

bool CardRule::isCardStart(const QStringRef &line, StartRule rule)
{
    if (line.isEmpty() || !isAsciiLetter(line.at(0).unicode()) || isSectionLine(line))
        return false;
    if (rule == LetterStart)
        return true;
    if (line.size() < 2)
        return false;
    const ushort second = line.at(1).unicode();
    return second != ' ' && second != '\t' && second != ',' && second != '*';
}

bool CardRule::isIncludeStatement(const QStringRef &line)
{
    // A bare prefix test without a word boundary, so INCLUDE'a' passes, and so does INCLUDED.
    return line.startsWith(QLatin1String("INCLUDE"), Qt::CaseInsensitive);
}

bool CardRule::opensIncludePath(const QStringRef &line)
{
    return isIncludeStatement(line) && line.count(quote) == 1;
}

bool CardRule::isEndData(const QStringRef &line)
{
    return beginsWithWord(line, QLatin1String("ENDDATA"));
}

bool CardRule::isSectionLine(const QStringRef &line)
{
    return beginsWithWord(line, QLatin1String("BEGIN"));
}

bool CardRule::isCommentLine(const QStringRef &line)
{
    return !line.isEmpty() && line.at(0).unicode() == '$';
}

int CardRule::lineEnd(const QString &text, int position)
{
    const int end = text.indexOf(QLatin1Char('\n'), position);
    return end < 0 ? text.size() : end;
}
