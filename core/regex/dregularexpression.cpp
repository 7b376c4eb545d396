/*
 * Matches text with regular expressions that may carry script conditions between tildes, and
 * accepts a match only if its conditions hold. setPattern cuts the scripts out, gives the rest to
 * QRegularExpression and turns each script into a CaptureScript, which later receives the captured
 * texts as variables or written into the script. match and globalMatch draw candidates from the
 * base class and filter them with conditionsHold. When the matching gives up on a line because it
 * backtracks too much, both pass over that line and go on after it, up to a set number of lines,
 * and record where this first happened.
 */
#include "core/regex/dregularexpression.h"

#include "core/regex/dscriptengine.h"

#include <QCoreApplication>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// A script part runs from an unescaped tilde to the very next tilde, escaped or not, so a script
// cannot contain one. Two tildes in a row are a part with an empty script.
const QRegularExpression &scriptPartExpression()
{
    static const QRegularExpression expression(QStringLiteral("(?<!\\\\)~[^~]*~"));
    return expression;
}

// Both branch resets reuse their group number: group 1 holds a number, from \{12}, \0 or \12, and
// group 2 a name, from \{name} or a bare word. A zero as second digit needs the braces, as \10 is
// read as \1 followed by 0. Bare words match by shape alone, so setPattern checks them against the
// pattern's group names.
const QRegularExpression &conditionReferenceExpression()
{
    static const QRegularExpression expression(
        QStringLiteral("(?<!\\\\)\\\\(?|{([0-9]{1,2})}|(0)|([1-9]{1,2}))|(?|(?<!\\\\)\\\\{([A-Za-z][^}]*)}|(?<!\\w)([A-"
                       "Za-z]\\w*)(?!\\w))"));
    return expression;
}

// Where the scan of a script stands. A character class of a regular expression has its own state
// because a slash inside it does not end the literal, as in /[/]/.
enum class ScanState {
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
    // A null character means the start of the script. After an operand, such as a digit, a name or
    // a closing parenthesis, the slash is a division.
    return previous.isNull() || QStringLiteral("(,=:[!&|?{};+-*%<>~^").contains(previous);
}

} // namespace

// ---------------------------------------------------------------------------------------------

CaptureScript::CaptureScript(const QString &script, const QVector<CaptureReference> &references, int scriptOffset)
{
    struct StringSpan
    {
        int open;
        int close = -1;
        QChar quote;
        bool hasReferences = false;
    };
    struct Edit
    {
        int position;
        int length;
        QString text;
    };
    QVector<StringSpan> strings;
    QVector<Edit> edits;
    // Cleared when a variable in place of a reference could mean something else than the captured
    // text written there. variableProgram then stays empty, and holds and evaluate fall back to
    // building the script as text for the match.
    bool variablesFit = true;
    // Characters that could join with a neighbouring capture into one token. With 5 captured, x\1
    // as text is the name x5, whereas x(__capture0) would be a call.
    const auto isWordLike = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('.')
            || c == QLatin1Char('\\') || c == QLatin1Char('\'') || c == QLatin1Char('"');
    };

    Context context = Context::Code;
    ScanState state = ScanState::Code;
    QChar previous; // last significant character of code; a reference counts as an operand
    int literalStart = 0;
    int next = 0;
    const int size = script.size();
    // Positions count in the whole pattern, and scriptOffset turns them into offsets in the
    // script. The references must come in ascending order, since next only moves forward.
    const auto isReferenceAt
        = [&](int i) { return next < references.size() && references.at(next).position - scriptOffset == i; };
    for (int i = 0; i < size;) {
        if (isReferenceAt(i)) {
            const int length = references.at(next).length;
            // Numbered by reference, not by group, to match the index that captureValues uses; a
            // group referred to twice gets two variables.
            const QString variable = QStringLiteral("(__capture%1)").arg(next);
            Piece piece;
            piece.literal = script.mid(literalStart, i - literalStart);
            piece.group = references.at(next).group;
            piece.context = context;
            if (state == ScanState::SingleQuoted || state == ScanState::DoubleQuoted) {
                // An escaping backslash of a string directly before the reference escapes itself, so
                // the inserted text cannot pair with it.
                int backslashes = 0;
                for (int k = piece.literal.size() - 1; k >= 0 && piece.literal.at(k) == QLatin1Char('\\'); --k)
                    ++backslashes;
                if (backslashes % 2) {
                    piece.literal += QLatin1Char('\\');
                    variablesFit = false;
                }
                StringSpan &span = strings.last();
                span.hasReferences = true;
                // Closes the string, joins the variable and opens the string again: 'a\1b' becomes
                // 'a'+(__capture0)+'b'. The plus concatenates because captureValues passes
                // captures inside strings as text.
                edits.append({i, length, span.quote + QLatin1Char('+') + variable + QLatin1Char('+') + span.quote});
            } else if (state == ScanState::Code) {
                const QChar before = i > 0 ? script.at(i - 1) : QChar();
                const QChar after = i + length < size ? script.at(i + length) : QChar();
                // Remembered for captures with a sign of their own: x-\1 with -5 reads x--5 as
                // text but x-(-5) with a variable, so captureValues refuses this pair.
                piece.afterSign = before == QLatin1Char('+') || before == QLatin1Char('-');
                // References that touch have no variable form either: \1\2 with 1 and 2 is the
                // number 12 as text, but (__capture0)(__capture1) is a call.
                if (isWordLike(before) || isWordLike(after)
                    || (next + 1 < references.size() && references.at(next + 1).position - scriptOffset == i + length))
                    variablesFit = false;
                edits.append({i, length, variable});
            } else if (state == ScanState::LineComment || state == ScanState::BlockComment) {
                edits.append({i, length, QString()});
            } else {
                variablesFit = false;
            }
            pieces.append(piece);
            i += length;
            literalStart = i;
            // Makes a slash after the reference a division, as in \1/2.
            previous = QLatin1Char('0');
            ++next;
            continue;
        }
        const QChar c = script.at(i);
        const QChar following = i + 1 < size ? script.at(i + 1) : QChar();
        switch (state) {
        case ScanState::Code:
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                state = c == QLatin1Char('\'') ? ScanState::SingleQuoted : ScanState::DoubleQuoted;
                StringSpan span;
                span.open = i;
                span.quote = c;
                strings.append(span);
            } else if (c == QLatin1Char('/') && following == QLatin1Char('/')) {
                state = ScanState::LineComment;
                ++i;
            } else if (c == QLatin1Char('/') && following == QLatin1Char('*')) {
                state = ScanState::BlockComment;
                ++i;
            } else if (c == QLatin1Char('/') && slashStartsRegularExpression(previous)) {
                state = ScanState::RegularExpression;
            } else if (!c.isSpace()) {
                previous = c;
            }
            if (state != ScanState::Code)
                previous = QLatin1Char('0');
            break;
        case ScanState::SingleQuoted:
        case ScanState::DoubleQuoted:
        case ScanState::RegularExpression:
        case ScanState::RegularExpressionClass:
            if (c == QLatin1Char('\\')) {
                // The escaped character is skipped, so \' does not end the string, unless a
                // reference starts there, which the top of the loop has to see.
                if (!isReferenceAt(i + 1))
                    ++i;
            } else if (state == ScanState::RegularExpression && c == QLatin1Char('[')) {
                state = ScanState::RegularExpressionClass;
            } else if (state == ScanState::RegularExpressionClass && c == QLatin1Char(']')) {
                state = ScanState::RegularExpression;
            } else if ((state == ScanState::SingleQuoted && c == QLatin1Char('\''))
                       || (state == ScanState::DoubleQuoted && c == QLatin1Char('"'))) {
                strings.last().close = i;
                state = ScanState::Code;
            } else if (state == ScanState::RegularExpression && c == QLatin1Char('/')) {
                state = ScanState::Code;
            }
            break;
        case ScanState::LineComment:
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029))
                state = ScanState::Code;
            break;
        case ScanState::BlockComment:
            if (c == QLatin1Char('*') && following == QLatin1Char('/')) {
                state = ScanState::Code;
                ++i;
            }
            break;
        }
        context = state == ScanState::Code                                           ? Context::Code
            : (state == ScanState::SingleQuoted || state == ScanState::DoubleQuoted) ? Context::String
                                                                                     : Context::Other;
        ++i;
    }
    // The text after the last reference, without a group. So pieces has one entry more than there
    // are references, which captureValues relies on for its size.
    Piece last;
    last.literal = script.mid(literalStart);
    pieces.append(last);

    // The program with variables: a string holding references becomes a parenthesized concatenation.
    for (const StringSpan &span : qAsConst(strings)) {
        if (!span.hasReferences)
            continue;
        if (span.close < 0) {
            variablesFit = false;
            break;
        }
        const QChar before = span.open > 0 ? script.at(span.open - 1) : QChar();
        int after = span.close + 1;
        while (after < size && script.at(after).isSpace())
            ++after;
        // Parentheses directly after a word, ) or ] would make a call, and a property name before
        // a colon cannot be parenthesized, as in {'a\1': 2}.
        if (isWordLike(before) || before == QLatin1Char(')') || before == QLatin1Char(']')
            || (after < size && script.at(after) == QLatin1Char(':')))
            variablesFit = false;
        edits.append({span.open, 0, QStringLiteral("(")});
        edits.append({span.close + 1, 0, QStringLiteral(")")});
    }
    if (references.size() == 1) {
        native = NativeCondition(script, references.first().position - scriptOffset, references.first().length);
        nativeGroup = references.first().group;
    }
    if (!variablesFit)
        return;
    // The parentheses were appended after the replacements, so the edits are sorted before the
    // single copying pass. 'a\1' == \2 comes out as ('a'+(__capture0)+'') == (__capture1).
    std::stable_sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.position < b.position; });
    int copied = 0;
    for (const Edit &edit : qAsConst(edits)) {
        variableProgram += script.midRef(copied, edit.position - copied);
        variableProgram += edit.text;
        copied = edit.position + edit.length;
    }
    variableProgram += script.midRef(copied);
}

namespace {

// A number whose text means its value wherever a number may stand: no octal-looking leading zero
// and no exponent without letter. Sets signed when it has a sign.
bool readPlainNumber(QStringView text, double *value, bool *hasSign)
{
    int begin = 0, end = int(text.size());
    while (begin < end && (text.at(begin) == QLatin1Char(' ') || text.at(begin) == QLatin1Char('\t')))
        ++begin;
    while (end > begin && (text.at(end - 1) == QLatin1Char(' ') || text.at(end - 1) == QLatin1Char('\t')))
        --end;
    // At most 64 characters go into the buffer of 72, which leaves room for the zero put before a
    // leading point.
    if (end - begin > 64)
        return false;
    char buffer[72];
    int out = 0;
    *hasSign = false;
    int i = begin;
    bool negative = false;
    if (i < end && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        *hasSign = true;
        ++i;
    }
    // 007 is refused, since a script may read it as octal; 0 and 0.7 pass.
    if (i + 1 < end && text.at(i) == QLatin1Char('0') && text.at(i + 1).isDigit())
        return false;
    for (; i < end; ++i) {
        const char16_t c = text.at(i).unicode();
        // isNumber lets 1+5 pass as a number whose e is missing, but in a script it is a sum, so
        // it has to go in as text.
        if (c == '+' || c == '-') {
            if (out == 0 || (buffer[out - 1] != 'e' && buffer[out - 1] != 'E'))
                return false; // an exponent without letter
        } else if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E')) {
            return false;
        }
        buffer[out++] = char(c);
    }
    if (out > 0 && buffer[0] == '.') {
        std::memmove(buffer + 1, buffer, size_t(out));
        buffer[0] = '0';
        ++out;
    }
    double result = 0;
    const auto [last, error] = std::from_chars(buffer, buffer + out, result);
    // Characters left over, as in 1e, or no digits at all mean that this is no plain number.
    if (last != buffer + out || (error != std::errc() && error != std::errc::result_out_of_range))
        return false;
    // 1e999 fits no double and is left to the text form.
    if (error == std::errc::result_out_of_range)
        return false;
    *value = negative ? -result : result;
    return true;
}

} // namespace

// Fills one value for each reference, values[k] belonging to the variable with number k. False
// means that some capture could act differently as a variable than as text; the caller then uses
// text for the whole script.
bool CaptureScript::captureValues(const QRegularExpressionMatch &match, QVector<DScriptEngine::Capture> &values) const
{
    values.resize(pieces.size() - 1);
    for (int k = 0; k + 1 < pieces.size(); ++k) {
        const Piece &piece = pieces.at(k);
        DScriptEngine::Capture &value = values[k];
        if (piece.context == Context::Other)
            continue;
        const QStringRef captured = match.capturedRef(piece.group);
        value.isNumber = false;
        // The same choice as in text: in code a number stays a number and other captures become
        // strings, while inside a string even 12 is text.
        if (piece.context == Context::Code && isNumber(captured)) {
            bool hasSign = false;
            if (!readPlainNumber(captured, &value.number, &hasSign) || (hasSign && piece.afterSign))
                return false;
            value.isNumber = true;
        } else {
            value.text = captured.toString();
        }
    }
    return true;
}

// Tries three ways in turn: the native test, if it can decide; the program with variables, if
// there is one and the captures suit it; and last the script with the captures written into it.
bool CaptureScript::holds(const QRegularExpressionMatch &match) const
{
    if (native.isValid()) {
        bool decided = false;
        const bool result = native.holds(match.capturedRef(nativeGroup), &decided);
        if (decided)
            return result;
    }
    QVector<DScriptEngine::Capture> values;
    if (!variableProgram.isEmpty() && captureValues(match, values))
        return DScriptEngine::evaluateCondition(variableProgram, values);
    return DScriptEngine::evaluateCondition(text(match));
}

QString CaptureScript::evaluate(const QRegularExpressionMatch &match, bool *ok) const
{
    QVector<DScriptEngine::Capture> values;
    if (!variableProgram.isEmpty() && captureValues(match, values))
        return DScriptEngine::evaluateText(variableProgram, values, ok);
    return DScriptEngine::evaluateText(text(match), ok);
}

// Accepts blanks, a sign, digits with an optional point, and an exponent whose letter may be
// missing: 5., .5, 1e3 and 1.5+3 pass; a lone point, 1e and 12px do not. In code such a text goes
// into the script unquoted; readPlainNumber is stricter.
bool CaptureScript::isNumber(QStringView text)
{
    int i = 0;
    const int size = int(text.size());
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

// Serves strings, regular expressions and comments alike. An escaped quote does not end a string,
// an escaped slash ends neither a regular expression nor a block comment, and a line break written
// as an escape does not end a line comment.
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

// Builds the script with the captures written in. For \1 == 'x' the capture 12 gives 12 == 'x',
// and the capture it's gives 'it\'s' == 'x'.
QString CaptureScript::text(const QRegularExpressionMatch &match) const
{
    QString script;
    for (const Piece &piece : pieces) {
        script += piece.literal;
        if (piece.group < 0)
            continue;
        const QStringRef captured = match.capturedRef(piece.group);
        if (piece.context != Context::Code) {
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

// Splits the pattern into what QRegularExpression matches and the scripts that judge its matches.
// From (\d+)~\1 > 5~px the base gets (\d+)px, and the script \1 > 5 is kept as the part with start
// 5 and length 8. A script sees the finished match, wherever in the pattern it stands.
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
    if (remaining == pattern)
        return;
    enhanced = true;
    // Without a valid rest there are no groups to resolve references against, so conditions and
    // scripts stay empty.
    if (!QRegularExpression::isValid() || remaining.isEmpty())
        return;

    // The index of a name is its group number; entry 0, the whole match, has no name.
    const QStringList names = namedCaptureGroups();
    const int groupCount = captureCount();
    auto compiled = QSharedPointer<QVector<CaptureScript>>::create();
    for (const auto &part : parts) {
        ScriptCondition condition;
        condition.start = part.first;
        condition.length = part.second;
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
                // With 5 groups \12 means \1 followed by the digit 2: group 12 becomes 1 and the
                // reference gives back one character. \{12} is not split.
                if (group > groupCount && group > 9 && !braced) {
                    group /= 10;
                    reference.length -= 1;
                }
                // A number beyond the last group is no reference; its text stays in the script as
                // written.
                if (group > groupCount)
                    continue;
                reference.group = group;
            } else {
                const int group = names.indexOf(ref.captured(2));
                // Bare words that name no group, such as script keywords and functions, end here.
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
    // Set once complete. Copies of this object share the vector instead of compiling the scripts
    // again.
    scripts = compiled;
}

// pattern() is the pattern without its scripts. When nothing is left, as for ~\0 > 5~, the base
// would take the empty expression as valid and match at each position.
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

// Turns the base's offset, counted without the scripts, into one in the source pattern. For a~1~(
// the base sees a( and an offset of 2 there becomes 5, as the part at 1 adds its length of 3.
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
        if (part.capturedStart() > offset)
            break;
        offset += part.capturedLength();
    }
    return offset;
}

// A pattern without scripts accepts each match of the base. Otherwise all scripts must hold, and
// the first that fails ends the check.
bool DRegularExpression::conditionsHold(const QRegularExpressionMatch &match) const
{
    if (!scripts)
        return true;
    for (const CaptureScript &script : *scripts) {
        if (!script.holds(match))
            return false;
    }
    return true;
}

// Qt marks a match invalid when its expression is invalid or when matching ended in an error;
// ruling out the first leaves the second, such as PCRE's match limit.
bool DRegularExpression::reachedLimit(const QRegularExpressionMatch &match)
{
    return !match.isValid() && match.regularExpression().isValid();
}

bool DRegularExpression::reachedLimit(const QRegularExpressionMatchIterator &iterator, int resume, int end)
{
    return resume < end && !iterator.isValid() && iterator.regularExpression().isValid();
}

namespace {

QStringRef leftPart(const QString &subject, int end)
{
    return QStringRef(&subject, 0, end);
}

QStringRef leftPart(const QStringRef &subject, int end)
{
    return subject.left(end);
}

// Finds the line at which matching that begins at from reaches the limit, by matching beginnings
// of the subject that stop at line ends. Returns where that line starts and where the next one
// does. The latter lies beyond from unless from is at the end of the text, so callers that resume
// there make progress.
template<typename Subject>
DRegularExpression::LimitLine locateLimitIn(const QRegularExpression &expression, const Subject &subject, int from,
                                            QRegularExpression::MatchType matchType,
                                            QRegularExpression::MatchOptions matchOptions)
{
    const int size = subject.size();
    from = qBound(0, from, size);
    // lastIndexOf takes -1 as the last character, so a from of 0 needs its own case.
    const int firstStart = from == 0 ? 0 : subject.lastIndexOf(QLatin1Char('\n'), from - 1) + 1;
    // The ends of the lines from the one that holds from, found as the search needs them.
    QVector<int> ends;
    int scanned = from;
    // The offset after the line feed of the given line, or the end of the text for the last line;
    // -1 when there is no such line.
    const auto endOf = [&](int line) {
        while (ends.size() <= line && scanned < size) {
            const int lineFeed = subject.indexOf(QLatin1Char('\n'), scanned);
            scanned = lineFeed < 0 ? size : lineFeed + 1;
            ends.append(scanned);
        }
        return line < ends.size() ? ends.at(line) : -1;
    };
    // Matched without the start-up checks (such as whether a character the pattern needs comes
    // later): the text up to a line's end is tried as the whole text tried it.
    const QRegularExpression probe(QStringLiteral("(*NO_START_OPT)") + expression.pattern(),
                                   expression.patternOptions());
    const auto stops = [&](int end) {
        return DRegularExpression::reachedLimit(probe.match(leftPart(subject, end), from, matchType, matchOptions));
    };
    // Steps that double over the lines until the text up to a line's end stops the matching, then
    // halving between the last line that did not and that one.
    int fits = -1;
    int found = -1;
    for (int step = 1;; step *= 2) {
        int line = fits + step;
        if (endOf(line) < 0)
            line = ends.size() - 1;
        if (line <= fits)
            break;
        if (stops(ends.at(line))) {
            found = line;
            break;
        }
        fits = line;
    }
    // No beginning reached the limit by itself, so the rest counts as one line and callers stop
    // there.
    if (found < 0)
        return {firstStart, size};
    while (found - fits > 1) {
        const int middle = (fits + found) / 2;
        if (stops(ends.at(middle)))
            found = middle;
        else
            fits = middle;
    }
    return {found == 0 ? firstStart : ends.at(found - 1), ends.at(found)};
}

// Moves an iterator that reached the limit to the line after the one that caused it. False means
// that the search is over: it ended normally, no text follows, or maximumLimitLines lines were
// used up, which state.stopped records for later calls.
template<typename Subject>
bool resumeAfterLimitIn(QRegularExpressionMatchIterator &iterator, const Subject &subject, int &resume,
                        DRegularExpression::LimitState &state)
{
    if (state.stopped || !DRegularExpression::reachedLimit(iterator, resume, subject.size()))
        return false;
    const QRegularExpression expression = iterator.regularExpression();
    const DRegularExpression::LimitLine line
        = DRegularExpression::locateLimit(expression, subject, resume, iterator.matchType(), iterator.matchOptions());
    if (!state.reached())
        state.firstLine = line.start;
    ++state.lines;
    if (line.next >= subject.size())
        return false;
    if (state.lines >= DRegularExpression::maximumLimitLines) {
        state.stopped = true;
        return false;
    }
    // The iterator and resume must move together, as the next call looks for its line from resume
    // on.
    iterator = expression.globalMatch(subject, line.next, iterator.matchType(), iterator.matchOptions());
    resume = line.next;
    return true;
}

} // namespace

DRegularExpression::LimitLine DRegularExpression::locateLimit(const QRegularExpression &expression,
                                                              const QString &subject, int from, MatchType matchType,
                                                              MatchOptions matchOptions)
{
    return locateLimitIn(expression, subject, from, matchType, matchOptions);
}

DRegularExpression::LimitLine DRegularExpression::locateLimit(const QRegularExpression &expression,
                                                              const QStringRef &subject, int from, MatchType matchType,
                                                              MatchOptions matchOptions)
{
    return locateLimitIn(expression, subject, from, matchType, matchOptions);
}

bool DRegularExpression::resumeAfterLimit(QRegularExpressionMatchIterator &iterator, const QString &subject,
                                          int &resume, LimitState &state)
{
    return resumeAfterLimitIn(iterator, subject, resume, state);
}

bool DRegularExpression::resumeAfterLimit(QRegularExpressionMatchIterator &iterator, const QStringRef &subject,
                                          int &resume, LimitState &state)
{
    return resumeAfterLimitIn(iterator, subject, resume, state);
}

QString DRegularExpression::limitSkipReport(const QString &name, int line, const QString &pattern)
{
    if (pattern.isEmpty())
        return QCoreApplication::translate("DRegularExpression",
                                           "ERROR: the expression backtracks too much on line %2 of '%1': the search "
                                           "passed over that line and went on after it")
            .arg(name)
            .arg(line);
    return QCoreApplication::translate("DRegularExpression",
                                       "ERROR: the expression '%3' backtracks too much on line %2 of '%1': the search "
                                       "passed over that line and went on after it")
        .arg(name)
        .arg(line)
        .arg(pattern);
}

QString DRegularExpression::limitReport(const QString &name, int line, const QString &pattern)
{
    if (pattern.isEmpty())
        return QCoreApplication::translate(
                   "DRegularExpression",
                   "ERROR: the expression could not be matched to the end of '%1' (line %2): it backtracks too much")
            .arg(name)
            .arg(line);
    return QCoreApplication::translate("DRegularExpression",
                                       "ERROR: the expression '%3' could not be matched to the end of '%1' (line %2): "
                                       "it backtracks too much")
        .arg(name)
        .arg(line)
        .arg(pattern);
}

int DRegularExpression::limitLine(QStringView text, int position)
{
    int at = qBound(0, position, int(text.size()));
    while (at < text.size() && (text.at(at) == QLatin1Char('\n') || text.at(at) == QLatin1Char('\r')))
        ++at;
    const QStringView before = text.left(qMin(at, int(text.size()) - 1));
    return int(std::count(before.begin(), before.end(), QLatin1Char('\n'))) + 1;
}

namespace {

void keepSubject(DRegularExpressionMatchIterator &iterator, const QString &subject)
{
    iterator.subjectText = subject;
}

// hasNext needs the subject again to go on after a limit. A QStringRef does not own its text, so
// the string behind it must outlive the iterator.
void keepSubject(DRegularExpressionMatchIterator &iterator, const QStringRef &subject)
{
    iterator.subjectPart = subject;
    iterator.isPart = true;
}

// The match and global match of a whole string and of a part of one alike.
template<typename Subject>
DRegularExpressionMatchIterator globalMatchIn(const DRegularExpression &expression, const Subject &subject, int offset,
                                              QRegularExpression::MatchType matchType,
                                              QRegularExpression::MatchOptions matchOptions)
{
    if (expression.enhanced && expression.pattern().isEmpty())
        return DRegularExpressionMatchIterator(QRegularExpressionMatchIterator(), expression);
    // A negative offset counts from the end: -3 in 10 characters gives the iterator a resumeOffset
    // of 7.
    DRegularExpressionMatchIterator iterator(
        expression.QRegularExpression::globalMatch(subject, offset, matchType, matchOptions), expression,
        offset < 0 ? qMax(0, offset + subject.size()) : offset);
    keepSubject(iterator, subject);
    return iterator;
}

} // namespace

template<typename Subject>
DRegularExpressionMatch DRegularExpression::matchIn(const Subject &subject, int offset, MatchType matchType,
                                                    MatchOptions matchOptions) const
{
    if (enhanced && pattern().isEmpty())
        return DRegularExpressionMatch();
    // With scripts the first match of the base may be refused, so the iterator looks on until one
    // holds.
    if (!conditions.isEmpty()) {
        DRegularExpressionMatchIterator it = globalMatchIn(*this, subject, offset, matchType, matchOptions);
        if (it.hasNext()) {
            DRegularExpressionMatch found = it.next();
            found.limitOffset = it.limitOffset;
            return found;
        }
        DRegularExpressionMatch none(QRegularExpression::match(subject, offset, matchType, matchOptions), *this, false);
        none.limitOffset = it.limitOffset;
        none.limitStopped = it.limitStopped();
        return none;
    }
    DRegularExpressionMatch found(QRegularExpression::match(subject, offset, matchType, matchOptions), *this);
    if (!reachedLimit(found))
        return found;
    // The first match after the lines that exhaust the limit.
    int from = qMax(0, offset < 0 ? offset + subject.size() : offset);
    int firstLine = -1;
    // Passes over lines as resumeAfterLimitIn does, for a single match: each round drops one line
    // and matches again after it. Giving up yields an empty match, with limitStopped set when the
    // allowed number of lines was reached.
    for (int lines = 1; reachedLimit(found); ++lines) {
        const LimitLine line = locateLimit(*this, subject, from, matchType, matchOptions);
        if (firstLine < 0)
            firstLine = line.start;
        const bool stopped = lines >= maximumLimitLines;
        if (line.next >= subject.size() || stopped) {
            found = DRegularExpressionMatch();
            found.limitStopped = stopped;
            break;
        }
        from = line.next;
        found = DRegularExpressionMatch(QRegularExpression::match(subject, from, matchType, matchOptions), *this);
    }
    // Set on success too, so a caller can learn that lines were passed over before the match.
    found.limitOffset = firstLine;
    return found;
}

DRegularExpressionMatch DRegularExpression::match(const QString &subject, int offset, MatchType matchType,
                                                  MatchOptions matchOptions) const
{
    return matchIn(subject, offset, matchType, matchOptions);
}

DRegularExpressionMatch DRegularExpression::match(const QStringRef &subjectRef, int offset, MatchType matchType,
                                                  MatchOptions matchOptions) const
{
    return matchIn(subjectRef, offset, matchType, matchOptions);
}

DRegularExpressionMatchIterator DRegularExpression::globalMatch(const QString &subject, int offset, MatchType matchType,
                                                                MatchOptions matchOptions) const
{
    return globalMatchIn(*this, subject, offset, matchType, matchOptions);
}

DRegularExpressionMatchIterator DRegularExpression::globalMatch(const QStringRef &subjectRef, int offset,
                                                                MatchType matchType, MatchOptions matchOptions) const
{
    return globalMatchIn(*this, subjectRef, offset, matchType, matchOptions);
}

// ---------------------------------------------------------------------------------------------

DRegularExpressionMatch::DRegularExpressionMatch(const QRegularExpressionMatch &match,
                                                 const DRegularExpression &expression)
    : QRegularExpressionMatch(match),
      expression(expression),
      matched(match.hasMatch() && expression.conditionsHold(match))
{
}

// For a verdict already reached, so that the scripts do not run again.
DRegularExpressionMatch::DRegularExpressionMatch(const QRegularExpressionMatch &match,
                                                 const DRegularExpression &expression, bool matched)
    : QRegularExpressionMatch(match), expression(expression), matched(matched)
{
}

// ---------------------------------------------------------------------------------------------

DRegularExpressionMatchIterator::DRegularExpressionMatchIterator(const QRegularExpressionMatchIterator &iterator,
                                                                 const DRegularExpression &expression, int offset)
    : QRegularExpressionMatchIterator(iterator), expression(expression), resumeOffset(offset)
{
}

// Looks ahead: base matches are drawn until one passes the scripts, and that one waits in pending.
// Calling it again before next changes nothing.
bool DRegularExpressionMatchIterator::hasNext()
{
    if (hasPending)
        return true;
    for (;;) {
        while (QRegularExpressionMatchIterator::hasNext()) {
            const QRegularExpressionMatch candidate = QRegularExpressionMatchIterator::next();
            // Refused candidates move it too: a limit is looked for from the end of the last match
            // drawn.
            resumeOffset = candidate.capturedEnd();
            if (expression.conditionsHold(candidate)) {
                pending = DRegularExpressionMatch(candidate, expression, true);
                hasPending = true;
                return true;
            }
        }
        // Assigning through the base reference replaces just the base iterator; the subject,
        // expression and limits kept here survive the restart.
        QRegularExpressionMatchIterator &base = *this;
        const bool resumed = isPart ? DRegularExpression::resumeAfterLimit(base, subjectPart, resumeOffset, limits)
                                    : DRegularExpression::resumeAfterLimit(base, subjectText, resumeOffset, limits);
        limitOffset = limits.firstLine;
        if (!resumed)
            return false;
    }
}

// Asks hasNext itself, so it can be called without a check before it and gives an empty match at
// the end.
DRegularExpressionMatch DRegularExpressionMatchIterator::next()
{
    if (!hasNext())
        return DRegularExpressionMatch();
    // Handed over as it is: a match made empty again would be made afresh.
    hasPending = false;
    return std::move(pending);
}
