/*
 * Picks a title out of a regular expression: the longest run of literal characters that lies in no
 * optional, alternated or look-around group. One pass over the pattern cuts it into runs and notes
 * for each the groups open around it, while a shared set collects the groups a match can do
 * without. The choice among the runs has to wait until that pass is complete, because a group is
 * known to be optional only from what follows its closing parenthesis. Patterns that switch on
 * case-insensitive or extended matching, and those whose best run is too short, give an empty
 * string.
 */
#include "parse/patterntitle.h"

#include <QSet>
#include <QVector>

namespace {

// The length of the quantifier at the position (with a lazy or possessive mark), 0 when there is
// none; minZero tells whether it allows no repetition.
int quantifierLength(const QString &pattern, int at, bool *minZero)
{
    const int size = pattern.size();
    if (at >= size)
        return 0;
    int length = 0;
    const QChar c = pattern.at(at);
    if (c == QLatin1Char('*') || c == QLatin1Char('+') || c == QLatin1Char('?')) {
        *minZero = c != QLatin1Char('+');
        length = 1;
    } else if (c == QLatin1Char('{')) {
        int j = at + 1;
        QString minimum;
        while (j < size && pattern.at(j).isDigit())
            minimum += pattern.at(j++);
        // A brace with no minimum, as in '{,5}', or one that is never closed counts as no
        // quantifier, so read() keeps it as literal text.
        if (minimum.isEmpty())
            return 0;
        if (j < size && pattern.at(j) == QLatin1Char(',')) {
            ++j;
            while (j < size && pattern.at(j).isDigit())
                ++j;
        }
        if (j >= size || pattern.at(j) != QLatin1Char('}'))
            return 0;
        *minZero = minimum.toInt() == 0;
        // For '{0,3}?' this gives 5, and the lazy mark below makes it 6, with minZero true.
        length = j + 1 - at;
    } else {
        return 0;
    }
    const int next = at + length;
    if (next < size && (pattern.at(next) == QLatin1Char('+') || pattern.at(next) == QLatin1Char('?')))
        ++length;
    return length;
}

// The position after the text closed by the character, searched from the position on.
int after(const QString &pattern, int from, QChar close)
{
    const int found = pattern.indexOf(close, from);
    // An unclosed construct runs to the end of the pattern, which also ends the loop in read().
    return found < 0 ? pattern.size() : found + 1;
}

bool isHexDigit(QChar c)
{
    return c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// The position after an escape that is not a literal character (a class, an anchor, a reference,
// a code point), which begins with the backslash at the position.
int afterEscape(const QString &pattern, int at)
{
    const int size = pattern.size();
    // The caller must make sure that a character follows the backslash, since this access is not
    // checked; read() does so.
    const QChar kind = pattern.at(at + 1);
    int j = at + 2;
    const auto delimited = [&pattern, size](int from) {
        if (from >= size)
            return from;
        const QChar open = pattern.at(from);
        if (open == QLatin1Char('{'))
            return after(pattern, from, QLatin1Char('}'));
        if (open == QLatin1Char('<'))
            return after(pattern, from, QLatin1Char('>'));
        // The opening and closing quotes are the same character, so the search has to start behind
        // the first one.
        if (open == QLatin1Char('\''))
            return after(pattern, from + 1, QLatin1Char('\''));
        return from;
    };
    switch (kind.unicode()) {
    case 'x':
        if (j < size && pattern.at(j) == QLatin1Char('{'))
            return delimited(j);
        // At most two digits belong to the escape: in '\x41B' the 'B' is left over and starts
        // literal text.
        for (int k = 0; k < 2 && j < size && isHexDigit(pattern.at(j)); ++k)
            ++j;
        return j;
    case 'o':
    case 'k':
        return delimited(j);
    case 'c':
        return qMin(j + 1, size);
    case 'p':
    case 'P':
        return j < size && pattern.at(j) == QLatin1Char('{') ? delimited(j) : qMin(j + 1, size);
    case 'g':
        if (j < size && QStringLiteral("{<'").contains(pattern.at(j)))
            return delimited(j);
        // A sign may precede the number, so '\g-12' is passed as a whole by the digit loop at the
        // end.
        if (j < size && (pattern.at(j) == QLatin1Char('+') || pattern.at(j) == QLatin1Char('-')))
            ++j;
        break;
    default:
        if (!kind.isDigit())
            return j;
        break;
    }
    while (j < size && pattern.at(j).isDigit())
        ++j;
    return j;
}

// Reads a pattern's literal runs with the groups they lie in.
class RunReader
{
public:
    explicit RunReader(const QString &pattern) : pattern(pattern) { }

    // False for a pattern whose options change letter case or blanks.
    bool read();
    QString longestRequired() const;

private:
    struct Run
    {
        QString text;
        // A copy of the open groups when the run ended, outermost first; it is empty for text
        // outside all groups.
        QVector<int> groups;
    };

    // Ends the current run. It must be called before the group stack changes, or the run would be
    // stored with the wrong groups.
    void flush()
    {
        if (!current.isEmpty())
            runs.append({current, stack});
        current.clear();
        lastLiteral = false;
    }
    void literal(QChar c)
    {
        current += c;
        lastLiteral = true;
    }
    void push(bool lookAround)
    {
        // Numbers are given to capturing, non-capturing and look-around groups alike, so they are
        // not the capture numbers of the expression. The first is 1, which keeps 0 free for the
        // whole pattern.
        stack.append(++lastGroup);
        if (lookAround)
            notRequired.insert(lastGroup);
    }
    // The group syntax after "(?" at the position; false for options that change case or blanks.
    bool openExtended(int *i);

    // Only a reference is held, so the pattern string must outlive the reader.
    const QString &pattern;
    QVector<Run> runs;
    QString current;
    bool lastLiteral = false;
    // The open groups, innermost last; 0 stands for the whole pattern.
    QVector<int> stack;
    int lastGroup = 0;
    // Groups that a match can skip or that add no text of their own to it: look-arounds, groups
    // with alternatives and groups whose quantifier allows zero.
    QSet<int> notRequired;
};

bool RunReader::openExtended(int *i)
{
    const int size = pattern.size();
    int j = *i + 2;
    // A pattern that ends right after '(?' gives a null character, which fits none of the forms
    // below, so the position moves to the end.
    const QChar c = j < size ? pattern.at(j) : QChar();
    const QString next2 = pattern.mid(j, 2);
    if (c == QLatin1Char('#')) {
        *i = after(pattern, j, QLatin1Char(')'));
        // The closing parenthesis is already passed, so no group is pushed; a push here would
        // leave the stack one too deep.
        return true;
    }
    if (c == QLatin1Char('=') || c == QLatin1Char('!')) {
        push(true);
        *i = j + 1;
        return true;
    }
    // Look-behinds have to be tested before named groups, which also begin with '<'.
    if (next2 == QLatin1String("<=") || next2 == QLatin1String("<!")) {
        push(true);
        *i = j + 2;
        return true;
    }
    if (c == QLatin1Char('<') || c == QLatin1Char('\'') || next2 == QLatin1String("P<")) {
        push(false);
        *i = after(pattern, j + 1, c == QLatin1Char('\'') ? QLatin1Char('\'') : QLatin1Char('>'));
        return true;
    }
    if (c == QLatin1Char(':') || c == QLatin1Char('>') || c == QLatin1Char('|')) {
        push(false);
        *i = j + 1;
        return true;
    }
    // Option letters, set for the rest of the group or for a group of their own.
    int k = j;
    bool enabling = true;
    while (k < size && (pattern.at(k).isLetter() || pattern.at(k) == QLatin1Char('-') || pattern.at(k) == '^')) {
        const QChar option = pattern.at(k);
        // Letters after the minus are switched off and do no harm: '(?s-i:abc)' is read as a plain
        // group, while '(?i:abc)' rejects the pattern.
        if (option == QLatin1Char('-'))
            enabling = false;
        else if (enabling && (option == QLatin1Char('i') || option == QLatin1Char('x')))
            return false;
        ++k;
    }
    if (k > j && k < size && pattern.at(k) == QLatin1Char(':')) {
        push(false);
        *i = k + 1;
        return true;
    }
    // Options for the rest of the group, a reference or a recursion: no text of its own.
    *i = after(pattern, j, QLatin1Char(')'));
    return true;
}

bool RunReader::read()
{
    const int size = pattern.size();
    int i = 0;
    while (i < size) {
        const QChar c = pattern.at(i);
        bool minZero = false;
        switch (c.unicode()) {
        case '\\': {
            // A lone backslash at the end has nothing to escape; the break leaves only the switch,
            // and the new position ends the loop.
            if (i + 1 >= size) {
                i = size;
                break;
            }
            const QChar escaped = pattern.at(i + 1);
            if (escaped == QLatin1Char('Q')) {
                // Quoted characters bypass the switch, so '\Qa.b\E' adds 'a.b' with its dot;
                // without '\E' the quotation reaches the end of the pattern.
                const int end = pattern.indexOf(QLatin1String("\\E"), i + 2);
                const int stop = end < 0 ? size : end;
                for (int k = i + 2; k < stop; ++k)
                    literal(pattern.at(k));
                i = end < 0 ? size : end + 2;
            } else if (escaped.isLetterOrNumber()) {
                flush();
                i = afterEscape(pattern, i);
            } else {
                literal(escaped);
                i += 2;
            }
            break;
        }
        case '[': {
            flush();
            int j = i + 1;
            if (j < size && pattern.at(j) == QLatin1Char('^'))
                ++j;
            // A bracket in first place, as in '[]a]' or '[^]a]', is a member of the class and does
            // not close it.
            if (j < size && pattern.at(j) == QLatin1Char(']'))
                ++j;
            // Escapes and names such as '[:alpha:]' are stepped over whole, so that a bracket
            // inside them does not end the class early.
            while (j < size && pattern.at(j) != QLatin1Char(']')) {
                if (pattern.at(j) == QLatin1Char('\\'))
                    j += 2;
                else if (pattern.midRef(j, 2) == QLatin1String("[:"))
                    j = after(pattern, j + 2, QLatin1Char(':')) + 1;
                else
                    ++j;
            }
            i = j + 1;
            break;
        }
        case '(':
            flush();
            if (i + 1 < size && pattern.at(i + 1) == QLatin1Char('?')) {
                if (!openExtended(&i))
                    return false;
            } else if (i + 1 < size && pattern.at(i + 1) == QLatin1Char('*')) {
                i = after(pattern, i, QLatin1Char(')'));
            } else {
                push(false);
                ++i;
            }
            break;
        case ')': {
            flush();
            // The run inside was flushed with this group still on the stack. Marking the group now
            // therefore also drops that run: in 'ab(cde)?' only 'ab' stays required.
            const int group = stack.isEmpty() ? 0 : stack.takeLast();
            const int length = quantifierLength(pattern, i + 1, &minZero);
            if (length > 0 && minZero)
                notRequired.insert(group);
            i += 1 + length;
            break;
        }
        case '|':
            flush();
            // No single alternative is certain to match, so the innermost open group is marked:
            // '(foo|bar)baz' leaves 'baz', and a bar outside all groups marks 0.
            notRequired.insert(stack.isEmpty() ? 0 : stack.last());
            ++i;
            break;
        case '.':
        case '^':
        case '$':
            flush();
            ++i;
            break;
        default: {
            // In 'colou?r' the '?' takes the 'u' back out, giving the runs 'colo' and 'r'. After a
            // class, an escape or a group there is no literal to take back.
            const int length = quantifierLength(pattern, i, &minZero);
            if (length == 0) {
                literal(c);
                ++i;
                break;
            }
            // The quantified character is not part of the text around it.
            if (lastLiteral)
                current.chop(1);
            flush();
            i += length;
            break;
        }
        }
    }
    // The last run has no following construct to end it.
    flush();
    return true;
}

QString RunReader::longestRequired() const
{
    // Runs do not list group 0, so alternatives at the top level have to be checked separately.
    if (notRequired.contains(0))
        return QString();
    QString longest;
    for (const Run &run : runs) {
        bool required = true;
        for (const int group : run.groups)
            required = required && !notRequired.contains(group);
        // Lengths are compared without the outer blanks, and of equally long runs the first one
        // wins.
        const QString text = run.text.trimmed();
        if (required && text.size() > longest.size())
            longest = text;
    }
    return longest;
}

} // namespace

QString PatternTitle::of(const QString &pattern)
{
    RunReader reader(pattern);
    if (!reader.read())
        return QString();
    const QString title = reader.longestRequired();
    return title.size() >= minimumLength ? title : QString();
}
