/*
 * Recognizes a script that is a single native call on the captured text, compared with a literal
 * unless the native itself answers yes or no, and then answers it in C++. The constructor walks
 * the script once with a reader whose steps share one position. It sets the kind last, so a script
 * refused midway leaves the condition invalid. Later calls to holds() work from the stored literal
 * alone and clear the decided flag where the engine has to evaluate instead. The reader keeps only
 * a view, so the script's characters must stay alive during construction.
 */
#include "core/regex/nativecondition.h"

#include <charconv>
#include <cmath>

namespace {

bool isDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}

// Every unit from 0x80 up counts as part of a name, so a non-ASCII character directly after a
// number or a backslash makes the script refused rather than misread.
bool isIdentifierPart(char16_t c)
{
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c >= 0x80;
}

// Reads the script's parts in order; every step skips the blanks before it.
class ScriptReader
{
public:
    explicit ScriptReader(QStringView script) : script(script) { }

    int position() const { return at; }

    bool atEnd()
    {
        skipBlanks();
        return at == script.size();
    }

    bool take(QLatin1String word)
    {
        skipBlanks();
        if (!script.mid(at).startsWith(word))
            return false;
        at += word.size();
        return true;
    }

    // Takes the longest run of name characters, so "get_integer" is compared as a whole and never
    // passes for "get_int". The position has moved even when false is returned; a caller gives up
    // then instead of trying another form.
    bool identifier(QStringView *name)
    {
        skipBlanks();
        const int start = at;
        while (at < script.size() && isIdentifierPart(script.at(at).unicode()))
            ++at;
        if (at == start || isDigit(script.at(start).unicode()))
            return false;
        *name = script.mid(start, at - start);
        return true;
    }

    // "==" or "===": the same for two numbers or two strings.
    bool equality() { return take(QLatin1String("===")) || take(QLatin1String("==")); }

    // A quoted string; its text between the quotes, unread.
    bool quoted(int *contentStart, int *contentEnd)
    {
        skipBlanks();
        if (at >= script.size() || (script.at(at) != QLatin1Char('\'') && script.at(at) != QLatin1Char('"')))
            return false;
        const QChar quote = script.at(at);
        *contentStart = ++at;
        while (at < script.size() && script.at(at) != quote) {
            // A backslash takes the next character with it, so an escaped quote does not close the
            // string. If the backslash is the script's last character, the position ends up beyond
            // the size, which is why the test after the loop uses >=.
            if (script.at(at) == QLatin1Char('\\'))
                ++at;
            ++at;
        }
        if (at >= script.size())
            return false;
        *contentEnd = at++;
        return true;
    }

    // A string literal's value. Of the escapes only those that the card search writes are read
    // (\uXXXX, \n, \r, \t and a backslash before a character that is no letter or digit); a line
    // break, any other escape or an unclosed literal gives false.
    bool string(QString *value)
    {
        int start = 0, end = 0;
        if (!quoted(&start, &end))
            return false;
        value->clear();
        for (int i = start; i < end; ++i) {
            const char16_t c = script.at(i).unicode();
            if (c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029)
                return false;
            if (c != '\\') {
                value->append(QChar(c));
                continue;
            }
            // This index stays inside the content: quoted() stepped over each backslash together
            // with its successor, so a backslash is never the last content character.
            const char16_t e = script.at(++i).unicode();
            if (e == 'n') {
                value->append(QLatin1Char('\n'));
            } else if (e == 'r') {
                value->append(QLatin1Char('\r'));
            } else if (e == 't') {
                value->append(QLatin1Char('\t'));
            } else if (e == 'u') {
                // Four hexadecimal digits.
                char digits[4];
                for (int k = 0; k < 4; ++k) {
                    const char16_t d = i + 1 + k < end ? script.at(i + 1 + k).unicode() : char16_t(0);
                    // Units beyond ASCII become a null character, at which from_chars stops. A
                    // plain cast would keep only the low byte and read U+0141 as the hexadecimal
                    // digit "A".
                    digits[k] = d < 0x80 ? char(d) : '\0';
                }
                unsigned code = 0;
                const auto [last, error] = std::from_chars(digits, digits + 4, code, 16);
                if (last != digits + 4 || error != std::errc())
                    return false;
                value->append(QChar(char16_t(code)));
                // Moves to the last of the four digits; the loop's own increment then steps past
                // it.
                i += 4;
            } else if (isIdentifierPart(e) || e == '\n' || e == '\r' || e == 0x2028 || e == 0x2029) {
                return false;
            } else {
                value->append(QChar(e)); // an escaped sign stands for itself
            }
        }
        return true;
    }

    // A decimal number literal, with an optional sign before it.
    bool number(double *value)
    {
        skipBlanks();
        bool negative = false;
        if (at < script.size() && (script.at(at) == QLatin1Char('-') || script.at(at) == QLatin1Char('+'))) {
            negative = script.at(at) == QLatin1Char('-');
            ++at;
            skipBlanks();
        }
        char buffer[64];
        int length = 0;
        // Counts characters even when the buffer is full, without storing them. The length test
        // further down then refuses a literal that did not fit, before from_chars is given a range
        // beyond the buffer.
        const auto put = [&](char16_t c) {
            if (length < int(sizeof buffer))
                buffer[length] = char(c);
            ++length;
        };
        // Copies a run of digits into the buffer and returns how many there were; zero lets the
        // caller refuse "." alone or an exponent without digits.
        const auto digitsFrom = [&]() {
            int count = 0;
            for (; at < script.size() && isDigit(script.at(at).unicode()); ++at, ++count)
                put(script.at(at).unicode());
            return count;
        };
        const auto peek = [&]() { return at < script.size() ? script.at(at).unicode() : char16_t(0); };
        put('0'); // so that ".5" reads
        const int first = at;
        const int whole = digitsFrom();
        // A leading zero before further digits is an octal literal.
        if (whole > 1 && script.at(first) == QLatin1Char('0'))
            return false;
        int fraction = 0;
        if (peek() == '.') {
            put('.');
            ++at;
            fraction = digitsFrom();
        }
        if (!whole && !fraction)
            return false;
        if (peek() == 'e' || peek() == 'E') {
            put('e');
            ++at;
            if (peek() == '+' || peek() == '-') {
                put(peek());
                ++at;
            }
            if (!digitsFrom())
                return false;
        }
        // A name character right after the number, as in "5px", means that this is not a plain
        // literal, so the engine gets the script.
        if (isIdentifierPart(peek()) || length > int(sizeof buffer))
            return false;
        double result = 0;
        const auto [end, error] = std::from_chars(buffer, buffer + length, result);
        if (end != buffer + length || error != std::errc())
            return false;
        *value = negative ? -result : result;
        return true;
    }

private:
    void skipBlanks()
    {
        while (at < script.size() && (script.at(at) == QLatin1Char(' ') || script.at(at) == QLatin1Char('\t')))
            ++at;
    }

    QStringView script;
    int at = 0;
};

// The number that the script language reads from a field's text when the text is blanks around an
// optional sign and at most 15 digits (all blanks read as 0); false for any other text.
bool plainInteger(QStringView text, double *value)
{
    int begin = 0, end = int(text.size());
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    if (begin == end) {
        *value = 0;
        return true;
    }
    bool negative = false;
    if (text.at(begin) == QLatin1Char('+') || text.at(begin) == QLatin1Char('-')) {
        negative = text.at(begin) == QLatin1Char('-');
        ++begin;
    }
    // Fifteen digits stay below 2^53, so the value converts to double exactly, and the sum below
    // cannot overflow 64 bits. A sign without digits is refused as well.
    if (begin == end || end - begin > 15)
        return false;
    qint64 digits = 0;
    for (int i = begin; i < end; ++i) {
        const char16_t c = text.at(i).unicode();
        if (!isDigit(c))
            return false;
        digits = digits * 10 + (c - '0');
    }
    *value = negative ? -double(digits) : double(digits);
    return true;
}

} // namespace

NativeCondition::NativeCondition(QStringView script, int referenceStart, int referenceLength)
{
    ScriptReader reader(script);
    QStringView name;
    int start = 0, end = 0;
    // The quoted content must coincide with the reference: in "get_int('x')==5" both start at
    // position 9 with length 1. In "get_int(' x')==5" the content starts one character earlier
    // than the reference, so the script is refused.
    if (!reader.identifier(&name) || !reader.take(QLatin1String("(")) || !reader.quoted(&start, &end)
        || start != referenceStart || end != referenceStart + referenceLength)
        return;
    Kind found = Kind::None;
    if (name == QLatin1String("get_int")) {
        found = Kind::GetInt;
    } else if (name == QLatin1String("get_real")) {
        found = Kind::GetReal;
        double argument = 0;
        if (reader.take(QLatin1String(","))) {
            if (!reader.number(&argument))
                return;
            // Without a second argument digits stays 0 and the value is compared unrounded; an
            // argument of 3.7 is cut to 3.
            digits = DScriptEngine::toInt32(argument);
        }
    } else if (name == QLatin1String("get_char")) {
        found = Kind::GetChar;
    } else if (name == QLatin1String("check_id")) {
        found = Kind::CheckId;
        if (!reader.take(QLatin1String(",")) || !reader.string(&text))
            return;
    } else {
        return;
    }
    if (!reader.take(QLatin1String(")")))
        return;
    // "check_id" is a truth value by itself and takes no comparison; one written after it is
    // refused by the end test below.
    if (found != Kind::CheckId) {
        if (!reader.equality())
            return;
        if (found == Kind::GetChar ? !reader.string(&text) : !reader.number(&number))
            return;
    }
    // Nothing may follow, the reference may stand nowhere else.
    if (!reader.atEnd())
        return;
    kind = found;
}

bool NativeCondition::holds(QStringView captured, bool *decided) const
{
    *decided = kind != Kind::None && DScriptEngine::nativeIsOwn(native());
    if (!*decided)
        return false;
    switch (kind) {
    case Kind::GetInt:
        // The integer is widened rather than the literal cut, so a comparison with 1.5 never
        // holds. Text that does not read as an integer counts as 0 and therefore equals a literal
        // 0.
        return double(DScriptEngine::toInt(captured)) == number;
    case Kind::GetReal:
        return DScriptEngine::toReal(captured, digits) == number;
    case Kind::GetChar:
        // White space around the captured text is ignored, but the literal is taken as written: "
        // A " equals 'A' and not ' A'.
        return captured.trimmed() == text;
    case Kind::CheckId: {
        double value = 0;
        // Text such as "1.5" is handed back to the engine: decided is cleared, and the false
        // returned with it is no answer.
        if (!plainInteger(captured, &value)) {
            *decided = false;
            return false;
        }
        return DScriptEngine::checkId(DScriptEngine::toInt32(value), text);
    }
    case Kind::None:
        break;
    }
    return false;
}

// The default also covers an invalid condition, for which holds() never gets here because it tests
// the kind first.
DScriptEngine::Native NativeCondition::native() const
{
    switch (kind) {
    case Kind::GetReal:
        return DScriptEngine::Native::GetReal;
    case Kind::GetChar:
        return DScriptEngine::Native::GetChar;
    case Kind::CheckId:
        return DScriptEngine::Native::CheckId;
    default:
        return DScriptEngine::Native::GetInt;
    }
}
