/*
 * Adds script conditions, written between tildes inside a pattern, to QRegularExpression, so that
 * a match counts only when its conditions hold. Setting a pattern cuts these parts out, gives the
 * rest to the base class and turns each part into literal pieces with capture groups between them.
 * For a candidate match the captured text is filled into the scripts, which the script engine then
 * evaluates. The match iterator drops candidates that fail, and match() uses it too when there are
 * conditions. For example, (\d+)~\1 > 5~ finds 12 in "3 12", because 3 > 5 is false.
 */
#include "core/dregularexpression.h"

#include "core/dscriptengine.h"

#include <QCoreApplication>

namespace {

const QRegularExpression &scriptPartExpression()
{
    // The lookbehind keeps an escaped \~ from opening a part, so it stays in the pattern as a
    // literal tilde. A part cannot contain a tilde, as the next one closes it.
    static const QRegularExpression expression(QStringLiteral("(?<!\\\\)~[^~]*~"));
    return expression;
}

const QRegularExpression &conditionReferenceExpression()
{
    // The branch resets (?|...) give the alternatives common numbers: group 1 holds a group
    // number, from \{12}, \0 or \12, and group 2 holds a name, from \{name} or a bare word. Bare
    // words of the script itself match as well, so setPattern() must check each name against the
    // groups of the pattern.
    static const QRegularExpression expression(
        QStringLiteral("(?<!\\\\)\\\\(?|{([0-9]{1,2})}|(0)|([1-9]{1,2}))|(?|(?<!\\\\)\\\\{([A-Za-z][^}]*)}|(?<!\\w)([A-"
                       "Za-z]\\w*)(?!\\w))"));
    return expression;
}

// What the scan in CaptureScript is inside of. A character class has its own state because a "/"
// within [...] does not end a regular-expression literal.
enum class Context {
    Code,
    SingleQuoted,
    DoubleQuoted,
    RegularExpression,
    RegularExpressionClass,
    LineComment,
    BlockComment
};

// Whether a "/" met in code after this character begins a regular-expression literal.
bool slashStartsRegularExpression(QChar previous)
{
    // A null character means that no code has been read yet. The listed characters leave an
    // operand outstanding; after a digit, a name or ")" the slash divides, as in (a+b)/2.
    return previous.isNull() || QStringLiteral("(,=:[!&|?{};+-*%<>~^").contains(previous);
}

} // namespace

// ---------------------------------------------------------------------------------------------

CaptureScript::CaptureScript(const QString &script, const QVector<CaptureReference> &references, int scriptOffset)
{
    // One pass over the script splits it at the references and notes for each whether it stands in
    // plain code, since text() must insert captures differently there.
    Context context = Context::Code;
    QChar previous; // last significant character of code; a reference counts as an operand
    int literalStart = 0;
    int next = 0;
    const int size = script.size();
    // Reference positions count from the start of the source pattern, hence the offset. They must
    // ascend without overlap: next only moves forward, so a position the scan has passed would
    // block the references after it.
    const auto isReferenceAt
        = [&](int i) { return next < references.size() && references.at(next).position - scriptOffset == i; };
    for (int i = 0; i < size;) {
        if (isReferenceAt(i)) {
            Piece piece;
            piece.literal = script.mid(literalStart, i - literalStart);
            piece.group = references.at(next).group;
            // Comments count as quoted too: the escaping turns a captured line break into \n,
            // which cannot end a line comment early.
            piece.quoted = context != Context::Code;
            // An escaping backslash of a string directly before the reference escapes itself, so
            // the inserted text cannot pair with it.
            if (piece.quoted && !piece.literal.isEmpty() && piece.literal.endsWith(QLatin1Char('\\'))) {
                int backslashes = 0;
                for (int k = piece.literal.size() - 1; k >= 0 && piece.literal.at(k) == QLatin1Char('\\'); --k)
                    ++backslashes;
                if (backslashes % 2)
                    piece.literal += QLatin1Char('\\');
            }
            pieces.append(piece);
            i += references.at(next).length;
            literalStart = i;
            // The digit stands for an operand, so in \1/2 the slash is read as a division and not
            // as the start of a literal.
            previous = QLatin1Char('0');
            ++next;
            continue;
        }
        const QChar c = script.at(i);
        const QChar following = i + 1 < size ? script.at(i + 1) : QChar();
        switch (context) {
        case Context::Code:
            if (c == QLatin1Char('\'')) {
                context = Context::SingleQuoted;
            } else if (c == QLatin1Char('"')) {
                context = Context::DoubleQuoted;
            } else if (c == QLatin1Char('/') && following == QLatin1Char('/')) {
                context = Context::LineComment;
                ++i;
            } else if (c == QLatin1Char('/') && following == QLatin1Char('*')) {
                context = Context::BlockComment;
                ++i;
            } else if (c == QLatin1Char('/') && slashStartsRegularExpression(previous)) {
                context = Context::RegularExpression;
            } else if (!c.isSpace()) {
                previous = c;
            }
            // A literal just opened will be an operand once it closes, so the slash in 'a'/2
            // divides.
            if (context != Context::Code)
                previous = QLatin1Char('0');
            break;
        case Context::SingleQuoted:
        case Context::DoubleQuoted:
        case Context::RegularExpression:
        case Context::RegularExpressionClass:
            if (c == QLatin1Char('\\')) {
                // An escape hides the next character, so that \' does not close the string. A
                // reference right after the backslash must not be stepped over, or next would stay
                // on a passed position.
                if (!isReferenceAt(i + 1))
                    ++i;
            } else if (context == Context::RegularExpression && c == QLatin1Char('[')) {
                context = Context::RegularExpressionClass;
            } else if (context == Context::RegularExpressionClass && c == QLatin1Char(']')) {
                context = Context::RegularExpression;
            } else if ((context == Context::SingleQuoted && c == QLatin1Char('\''))
                       || (context == Context::DoubleQuoted && c == QLatin1Char('"'))
                       || (context == Context::RegularExpression && c == QLatin1Char('/'))) {
                context = Context::Code;
            }
            break;
        case Context::LineComment:
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029))
                context = Context::Code;
            break;
        case Context::BlockComment:
            if (c == QLatin1Char('*') && following == QLatin1Char('/')) {
                context = Context::Code;
                ++i;
            }
            break;
        }
        ++i;
    }
    // The text after the last reference, empty if the script ends with one. text() takes a
    // negative group to mean that no capture follows a piece.
    Piece last;
    last.literal = script.mid(literalStart);
    pieces.append(last);
}

// Accepts blanks around an optional sign, digits with an optional point, and an optional exponent
// whose "e" may be missing: "12", " -.5 " and "1.5+3" pass, while "", ".", "1e" and "12a" fail.
// The whole text must be used up.
bool CaptureScript::isNumber(QStringView text)
{
    int i = 0;
    const int size = int(text.size());
    // Reading past the end gives 0, which matches none of the tests below, so the loops need no
    // bounds checks of their own.
    const auto at = [&](int k) { return k < size ? text.at(k).unicode() : char16_t(0); };
    const auto isDigit = [](char16_t c) { return c >= '0' && c <= '9'; };
    const auto isBlank = [](char16_t c) { return c == ' ' || c == '\t'; };
    while (isBlank(at(i)))
        ++i;
    if (at(i) == '+' || at(i) == '-')
        ++i;
    int digits = 0;
    while (isDigit(at(i)))
        ++i, ++digits;
    if (at(i) == '.') {
        ++i;
        while (isDigit(at(i)))
            ++i, ++digits;
    }
    if (!digits)
        return false;
    if (at(i) == 'e' || at(i) == 'E' || at(i) == '+' || at(i) == '-') {
        if (at(i) == 'e' || at(i) == 'E')
            ++i;
        if (at(i) == '+' || at(i) == '-')
            ++i;
        if (!isDigit(at(i)))
            return false;
        while (isDigit(at(i)))
            ++i;
    }
    while (isBlank(at(i)))
        ++i;
    return i == size;
}

// Makes text fit for a string or a regular-expression literal. Both quote characters are escaped
// because the caller does not say which one is open, and the brackets so that a character class is
// not opened or closed. Characters such as "." and "*" pass unchanged and keep their meaning in a
// regular expression.
void CaptureScript::appendEscaped(QString &script, QStringView text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
        case '\'':
        case '"':
        case '/':
        case '[':
        case ']':
            script += QLatin1Char('\\');
            script += c;
            break;
        case '\n':
            script += QLatin1String("\\n");
            break;
        case '\r':
            script += QLatin1String("\\r");
            break;
        case 0x2028:
            script += QLatin1String("\\u2028");
            break;
        case 0x2029:
            script += QLatin1String("\\u2029");
            break;
        default:
            script += c;
        }
    }
}

// Builds the script for one match. For \1 > 5 a capture of 12 gives 12 > 5, and a capture of ab
// gives 'ab' > 5. An empty or unset group in plain code becomes '', so an operand remains in its
// place.
QString CaptureScript::text(const QRegularExpressionMatch &match) const
{
    QString script;
    for (const Piece &piece : pieces) {
        script += piece.literal;
        if (piece.group < 0)
            continue;
        const QStringRef captured = match.capturedRef(piece.group);
        if (piece.quoted) {
            appendEscaped(script, captured);
        } else if (isNumber(captured)) {
            script += captured;
        } else {
            script += QLatin1Char('\'');
            appendEscaped(script, captured);
            script += QLatin1Char('\'');
        }
    }
    return script;
}

// ---------------------------------------------------------------------------------------------

DRegularExpression::DRegularExpression() = default;

DRegularExpression::DRegularExpression(const QString &pattern, PatternOptions options)
{
    setPattern(pattern);
    setPatternOptions(options);
}

// Everything derived from an earlier pattern is cleared first, because the early returns below
// leave conditions empty and scripts null.
void DRegularExpression::setPattern(const QString &pattern)
{
    enhanced = false;
    sourcePattern = pattern;
    conditions.clear();
    scripts.reset();

    QString remaining;
    QVector<QPair<int, int>> parts; // start and length in the source pattern
    int last = 0;
    QRegularExpressionMatchIterator it = scriptPartExpression().globalMatch(pattern);
    while (it.hasNext()) {
        const QRegularExpressionMatch part = it.next();
        remaining += pattern.midRef(last, part.capturedStart() - last);
        parts.append({part.capturedStart(), part.capturedLength()});
        last = part.capturedEnd();
    }
    remaining += pattern.midRef(last);
    QRegularExpression::setPattern(remaining);
    // A part has at least its two tildes, so equal texts mean that none was found and the pattern
    // is a plain one.
    if (remaining == pattern)
        return;
    enhanced = true;
    // enhanced stays set here without any conditions. With an empty remainder this pair of states
    // is what isValid(), errorString() and the match methods test for.
    if (!QRegularExpression::isValid() || remaining.isEmpty())
        return;

    // The list is indexed by group number, with an empty name for unnamed groups; entry 0 is the
    // whole match.
    const QStringList names = namedCaptureGroups();
    const int groupCount = captureCount();
    auto compiled = QSharedPointer<QVector<CaptureScript>>::create();
    for (const auto &part : parts) {
        ScriptCondition condition;
        condition.start = part.first;
        condition.length = part.second;
        // Drops the two tildes. In (\d+)~\1 > 5~ the part starts at 5 with length 8, so the script
        // is the 6 characters from position 6.
        const QStringRef script = pattern.midRef(part.first + 1, part.second - 2);
        QRegularExpressionMatchIterator refs = conditionReferenceExpression().globalMatch(script);
        while (refs.hasNext()) {
            const QRegularExpressionMatch ref = refs.next();
            CaptureReference reference;
            reference.position = part.first + 1 + ref.capturedStart();
            reference.length = ref.capturedLength();
            if (ref.capturedStart(1) >= 0) {
                int group = ref.captured(1).toInt();
                const bool braced = ref.capturedRef(0).startsWith(QLatin1String("\\{"));
                // With 5 groups, \12 is read as \1 followed by the digit 2: the group becomes 1
                // and the length shrinks from 3 to 2, which leaves the 2 in the script. Braces
                // state the number exactly, so \{12} is not shortened.
                if (group > groupCount && group > 9 && !braced) {
                    group /= 10;
                    reference.length -= 1;
                }
                // A number without a group is no reference, and its text stays in the script as
                // written.
                if (group > groupCount)
                    continue;
                reference.group = group;
            } else {
                const int group = names.indexOf(ref.captured(2));
                // An unknown name gives -1. Such words are ordinary script code, for instance
                // function names, and stay untouched.
                if (group < 1)
                    continue;
                reference.group = group;
            }
            condition.references.append(reference);
        }
        compiled->append(
            CaptureScript(pattern.mid(part.first + 1, part.second - 2), condition.references, part.first + 1));
        conditions.append(condition);
    }
    // Assigned only after the last part is compiled; a null pointer tells conditionsHold() that
    // there is nothing to evaluate.
    scripts = compiled;
}

bool DRegularExpression::isValid() const
{
    return QRegularExpression::isValid() && !(enhanced && pattern().isEmpty());
}

QString DRegularExpression::errorString() const
{
    if (enhanced && pattern().isEmpty())
        return QCoreApplication::translate("DRegularExpression",
                                           "Search pattern is empty (cannot search for enhanced expressions alone)");
    return QRegularExpression::errorString();
}

// The base class reports an offset in the pattern without its script parts, and this maps it back
// to the source pattern.
int DRegularExpression::patternErrorOffset() const
{
    if (enhanced && pattern().isEmpty())
        return 0;
    int offset = QRegularExpression::patternErrorOffset();
    if (offset < 0 || !enhanced)
        return offset;
    QRegularExpressionMatchIterator it = scriptPartExpression().globalMatch(sourcePattern);
    while (it.hasNext()) {
        const QRegularExpressionMatch part = it.next();
        // Both values are source positions, since offset already includes the parts before this
        // one. For a~x~(b the base pattern is a(b, and an offset of 3 becomes 6 by adding the part
        // of length 3 at position 1.
        if (part.capturedStart() > offset)
            break;
        offset += part.capturedLength();
    }
    return offset;
}

// The conditions are joined by "and" and evaluated in pattern order, stopping at the first that
// fails.
bool DRegularExpression::conditionsHold(const QRegularExpressionMatch &match) const
{
    if (!scripts)
        return true;
    for (const CaptureScript &script : *scripts) {
        if (!DScriptEngine::evaluateCondition(script.text(match)))
            return false;
    }
    return true;
}

DRegularExpressionMatch DRegularExpression::match(const QString &subject, int offset, MatchType matchType,
                                                  MatchOptions matchOptions) const
{
    // An empty base pattern would match at every position, so conditions alone yield no match.
    if (enhanced && pattern().isEmpty())
        return DRegularExpressionMatch();
    if (!conditions.isEmpty()) {
        // The first match of the base class may fail its conditions while a later one holds, so
        // the search goes on through the iterator.
        DRegularExpressionMatchIterator it = globalMatch(subject, offset, matchType, matchOptions);
        if (it.hasNext())
            return it.next();
        // No candidate passed. The result still carries the data of the base match, but is marked
        // as not matched.
        return DRegularExpressionMatch(QRegularExpression::match(subject, offset, matchType, matchOptions), *this,
                                       false);
    }
    return DRegularExpressionMatch(QRegularExpression::match(subject, offset, matchType, matchOptions), *this);
}

// Takes the same steps as the QString overload, so the two must be changed together.
DRegularExpressionMatch DRegularExpression::match(const QStringRef &subjectRef, int offset, MatchType matchType,
                                                  MatchOptions matchOptions) const
{
    if (enhanced && pattern().isEmpty())
        return DRegularExpressionMatch();
    if (!conditions.isEmpty()) {
        DRegularExpressionMatchIterator it = globalMatch(subjectRef, offset, matchType, matchOptions);
        if (it.hasNext())
            return it.next();
        return DRegularExpressionMatch(QRegularExpression::match(subjectRef, offset, matchType, matchOptions), *this,
                                       false);
    }
    return DRegularExpressionMatch(QRegularExpression::match(subjectRef, offset, matchType, matchOptions), *this);
}

DRegularExpressionMatchIterator DRegularExpression::globalMatch(const QString &subject, int offset, MatchType matchType,
                                                                MatchOptions matchOptions) const
{
    if (enhanced && pattern().isEmpty())
        return DRegularExpressionMatchIterator(QRegularExpressionMatchIterator(), *this);
    return DRegularExpressionMatchIterator(QRegularExpression::globalMatch(subject, offset, matchType, matchOptions),
                                           *this);
}

DRegularExpressionMatchIterator DRegularExpression::globalMatch(const QStringRef &subjectRef, int offset,
                                                                MatchType matchType, MatchOptions matchOptions) const
{
    if (enhanced && pattern().isEmpty())
        return DRegularExpressionMatchIterator(QRegularExpressionMatchIterator(), *this);
    return DRegularExpressionMatchIterator(QRegularExpression::globalMatch(subjectRef, offset, matchType, matchOptions),
                                           *this);
}

// ---------------------------------------------------------------------------------------------

DRegularExpressionMatch::DRegularExpressionMatch(const QRegularExpressionMatch &match,
                                                 const DRegularExpression &expression)
    : QRegularExpressionMatch(match),
      expression(expression),
      matched(match.hasMatch() && expression.conditionsHold(match))
{
}

// For callers that already know the outcome; the scripts are not evaluated again.
DRegularExpressionMatch::DRegularExpressionMatch(const QRegularExpressionMatch &match,
                                                 const DRegularExpression &expression, bool matched)
    : QRegularExpressionMatch(match), expression(expression), matched(matched)
{
}

// ---------------------------------------------------------------------------------------------

DRegularExpressionMatchIterator::DRegularExpressionMatchIterator(const QRegularExpressionMatchIterator &iterator,
                                                                 const DRegularExpression &expression)
    : QRegularExpressionMatchIterator(iterator), expression(expression)
{
}

// Finding out whether a match follows means consuming candidates from the base iterator, so the
// accepted one is kept in pending until next() takes it. Repeated calls evaluate nothing further.
// While a match is pending the base iterator already stands behind it, and advancing that directly
// would lose the order.
bool DRegularExpressionMatchIterator::hasNext()
{
    if (hasPending)
        return true;
    while (QRegularExpressionMatchIterator::hasNext()) {
        const QRegularExpressionMatch candidate = QRegularExpressionMatchIterator::next();
        if (expression.conditionsHold(candidate)) {
            pending = DRegularExpressionMatch(candidate, expression, true);
            hasPending = true;
            return true;
        }
    }
    return false;
}

DRegularExpressionMatch DRegularExpressionMatchIterator::next()
{
    // Also fills pending, so next() works without a preceding hasNext(); at the end it returns a
    // default match.
    if (!hasNext())
        return DRegularExpressionMatch();
    hasPending = false;
    DRegularExpressionMatch match = pending;
    pending = DRegularExpressionMatch();
    return match;
}
