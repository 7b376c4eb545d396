#include "core/card/fieldvalue.h"

#include "core/card/cardformat.h"
#include "core/card/cardlibrary.h"
#include "core/card/fieldchars.h"
#include "core/regex/dscriptengine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

inline bool isLetterStart(QChar c)
{
    return FieldChars::isAsciiLetter(c.unicode()) || (c.unicode() > 127 && c.isLetter());
}

// The common forms of a real, read without a copy: digits with at most one point (which a Nastran
// real needs), a sign before them and an exponent after them (a letter, or for a Nastran real a
// sign alone), with at most 15 significant digits and a decimal exponent within 22, so that one
// multiplication or division of exact numbers gives the value correctly rounded. False for
// anything else, which is then read the general way (and may still be a real).
bool readSimpleReal(const QChar *c, int size, bool nastran, double *value, bool *dExponent)
{
    static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    int i = 0;
    const bool negative = i < size && c[i].unicode() == '-';
    if (i < size && (c[i].unicode() == '+' || c[i].unicode() == '-'))
        ++i;
    quint64 mantissa = 0;
    int significant = 0;
    int fraction = 0;
    bool point = false;
    bool digit = false;
    for (; i < size; ++i) {
        const ushort u = c[i].unicode();
        if (u >= '0' && u <= '9') {
            if (mantissa || u != '0')
                ++significant;
            mantissa = mantissa * 10 + (u - '0');
            fraction += point;
            digit = true;
        } else if (u == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digit || significant > 15 || (nastran && !point))
        return false;
    int exponent = 0;
    if (i < size) {
        const ushort u = c[i].unicode();
        const bool letter = u == 'e' || u == 'E' || u == 'd' || u == 'D';
        if (!letter && !(nastran && (u == '+' || u == '-')))
            return false;
        *dExponent = u == 'd' || u == 'D';
        if (letter)
            ++i;
        const bool below = i < size && c[i].unicode() == '-';
        if (i < size && (c[i].unicode() == '+' || c[i].unicode() == '-'))
            ++i;
        int digits = 0;
        for (; i < size && c[i].unicode() >= '0' && c[i].unicode() <= '9' && digits <= 3; ++i, ++digits)
            exponent = exponent * 10 + (c[i].unicode() - '0');
        if (digits == 0 || digits > 3 || i < size)
            return false;
        if (below)
            exponent = -exponent;
    }
    exponent -= fraction;
    if (exponent < -22 || exponent > 22)
        return false;
    const double magnitude = exponent < 0 ? double(mantissa) / powers[-exponent] : double(mantissa) * powers[exponent];
    *value = negative ? -magnitude : magnitude;
    return true;
}

// The commonest real, read in one pass: a sign, digits with one point, no exponent and at most 15
// digits in all; what readSimpleReal gives for it. False for anything else.
inline bool readPlainReal(const QChar *c, int size, double *value)
{
    static const double powers[]
        = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    int i = 0;
    const bool negative = size > 0 && c[0].unicode() == '-';
    if (size > 0 && (c[0].unicode() == '+' || c[0].unicode() == '-'))
        ++i;
    quint64 mantissa = 0;
    int digits = 0;
    int point = -1;
    for (; i < size; ++i) {
        const ushort digit = c[i].unicode() - '0';
        if (digit <= 9) {
            mantissa = mantissa * 10 + digit;
            ++digits;
        } else if (c[i].unicode() == '.' && point < 0) {
            point = digits;
        } else {
            return false;
        }
    }
    if (digits == 0 || digits > 15 || point < 0)
        return false;
    const double magnitude = double(mantissa) / powers[digits - point];
    *value = negative ? -magnitude : magnitude;
    return true;
}

bool readGeneralReal(QStringView text, bool nastran, double *result, bool *dExponentFound);

// Reads a real in C syntax ("1", "-2.5", "1.5e3", also "1.5d3"); a Nastran form without exponent
// letter ("1.5-3") gets its "e" first when nastran is set. Reals of single precision must fit a float.
bool readReal(QStringView text, bool nastran, bool *isDouble, double *result)
{
    const int size = int(text.size());
    if (size == 0 || size > 120)
        return false;
    double value = 0;
    bool dExponent = false;
    if (!readPlainReal(text.data(), size, &value) && !readSimpleReal(text.data(), size, nastran, &value, &dExponent)
        && !readGeneralReal(text, nastran, &value, &dExponent))
        return false;
    if (dExponent)
        *isDouble = true;
    if (!*isDouble && std::fabs(value) > double(std::numeric_limits<float>::max()))
        return false;
    // A value below the single-precision range is kept in double precision, as written, rather
    // than turned into 0.
    if (!*isDouble && value != 0 && std::fabs(value) < double(std::numeric_limits<float>::min()))
        *isDouble = true;
    *result = value;
    return true;
}

// readReal's syntax by the general rules: the text is copied with its exponent letter made an "e"
// (and put before a Nastran exponent's sign) and read by std::from_chars.
bool readGeneralReal(QStringView text, bool nastran, double *result, bool *dExponentFound)
{
    const int size = int(text.size());
    char buffer[128];
    int length = 0;
    int point = -1;
    bool exponent = false;
    bool dExponent = false;
    for (int i = 0; i < size; ++i) {
        const ushort c = text.at(i).unicode();
        char out;
        if (c >= '0' && c <= '9')
            out = char(c);
        else if (c == '.')
            out = '.';
        else if (c == '+' || c == '-')
            out = char(c);
        else if (c == 'e' || c == 'E')
            out = 'e';
        else if (c == 'd' || c == 'D')
            out = 'e';
        else
            return false;
        if (out == '.' && point < 0)
            point = length;
        if (out == 'e') {
            exponent = true;
            dExponent |= (c == 'd' || c == 'D');
        }
        buffer[length++] = out;
    }
    if (nastran) {
        if (point < 0)
            return false;
        if (!exponent) {
            int sign = -1;
            for (int i = point + 1; i < length && sign < 0; ++i) {
                if (buffer[i] == '+')
                    sign = i;
            }
            for (int i = point + 1; i < length && sign < 0; ++i) {
                if (buffer[i] == '-')
                    sign = i;
            }
            if (sign >= 0) {
                std::memmove(buffer + sign + 1, buffer + sign, size_t(length - sign));
                buffer[sign] = 'e';
                ++length;
            }
        }
    }
    const char *first = buffer;
    const char *last = buffer + length;
    bool negative = false;
    if (first < last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    if (first == last || *first == '+' || *first == '-')
        return false;
    double value = 0;
    const auto parsed = std::from_chars(first, last, value, std::chars_format::general);
    if (parsed.ec != std::errc() || parsed.ptr != last)
        return false;
    *result = negative ? -value : value;
    *dExponentFound = dExponent;
    return true;
}

// Whether a written field text reads back as a real within the range of the precision that its
// width gives.
bool readsAsReal(const QString &text)
{
    bool isDouble = text.size() > 8;
    double value = 0;
    return readReal(QStringRef(&text).trimmed(), true, &isDouble, &value) && std::isfinite(value);
}

// The significant digits of a written Nastran real: those of its mantissa, before the sign of an
// exponent written without a letter, leading zeros not counted.
int significantDigitsWritten(const QString &text)
{
    int count = 0;
    bool leading = true;
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if ((c == '+' || c == '-') && count > 0)
            break;
        if (c < '0' || c > '9')
            continue;
        if (leading && c == '0')
            continue;
        leading = false;
        ++count;
    }
    return count;
}

// A real's text with the last digit after its point one lower; empty when there is none or it is 0.
QString roundedDown(QString text)
{
    const int point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return QString();
    int end = point + 1;
    while (end < text.size() && text.at(end).isDigit())
        ++end;
    const int last = end - 1;
    if (last == point || text.at(last) == QLatin1Char('0'))
        return QString();
    text[last] = QChar(text.at(last).unicode() - 1);
    return text;
}

// A limit value compared with an Int: truncated toward zero, clamped to the int range.
int intLimit(float limit)
{
    if (std::isnan(limit))
        return 0;
    if (limit >= 2147483647.0f)
        return std::numeric_limits<int>::max();
    if (limit <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return int(limit);
}

template<typename T> bool passesLimit(int limitType, T v, T lo, T hi)
{
    switch (limitType) {
    case 3:
        return v > lo;
    case 4:
        return v < lo;
    case 5:
        return v >= lo;
    case 6:
        return v <= lo;
    case 7:
        return lo < v && v < hi;
    case 8:
        return lo <= v && v < hi;
    case 9:
        return lo < v && v <= hi;
    case 10:
        return lo <= v && v <= hi;
    default:
        return true;
    }
}

bool nearlyEqual(float v, float limit)
{
    const double a = double(v) + 1.0;
    const double b = double(limit) + 1.0;
    return std::fabs(a - b) * 100000.0 <= std::min(std::fabs(a), std::fabs(b));
}

} // namespace

bool FieldValue::parseInt(QStringView text)
{
    clearType();
    const QChar *c = text.data();
    const QChar *end = c + text.size();
    // The common form first: a sign and at most 9 digits, which cannot overflow.
    {
        const QChar *p = c;
        const bool negative = p < end && p->unicode() == '-';
        if (p < end && (p->unicode() == '+' || p->unicode() == '-'))
            ++p;
        if (p < end && end - p <= 9) {
            int value = 0;
            for (; p < end; ++p) {
                const ushort digit = p->unicode() - '0';
                if (digit > 9)
                    break;
                value = value * 10 + digit;
            }
            if (p == end) {
                flags |= IntValue;
                intValue = negative ? -value : value;
                return true;
            }
        }
    }
    for (const QChar *p = c; p < end; ++p) {
        if (p->unicode() == '.')
            return false;
    }
    flags |= IntValue;
    intValue = 0;
    bool negative = false;
    if (c < end && (c->unicode() == '+' || c->unicode() == '-')) {
        negative = c->unicode() == '-';
        ++c;
    }
    if (c == end)
        return false;
    qint64 value = 0;
    for (; c < end; ++c) {
        const ushort digit = c->unicode() - '0';
        if (digit > 9)
            return false;
        value = value * 10 + digit;
        if (value > 2147483648LL)
            return false;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        return false;
    intValue = int(value);
    return true;
}

bool FieldValue::parseReal(QStringView text)
{
    clearType();
    return storeReal(text, false);
}

bool FieldValue::parseNastranReal(QStringView text)
{
    clearType();
    if (std::find(text.begin(), text.end(), QLatin1Char('.')) == text.end())
        return false;
    return storeReal(text, true);
}

bool FieldValue::storeReal(QStringView text, bool nastranForm)
{
    flags |= RealValue;
    bool isDouble = flags & DoublePrecision;
    double value = 0;
    const bool ok = readReal(text, nastranForm, &isDouble, &value);
    if (isDouble)
        flags |= DoublePrecision;
    if (!ok)
        value = 0;
    if (flags & DoublePrecision)
        doubleValue = value;
    else
        floatValue = float(value);
    return ok;
}

bool FieldValue::parseChar(QStringView text)
{
    clearType();
    if (text.isEmpty() || text.size() > 8 || !isLetterStart(text.at(0)))
        return false;
    // The value is held in Latin-1 up to its first NUL: a text it cannot hold whole is no Char, so
    // that a card that validates is written as it reads.
    for (const QChar c : text) {
        if (c.unicode() == 0 || c.unicode() > 0xFF)
            return false;
    }
    std::memset(charValue, 0, sizeof charValue);
    for (int i = 0; i < text.size(); ++i)
        charValue[i] = text.at(i).toLatin1();
    flags |= CharValue;
    return true;
}

bool FieldValue::parseIntDof(QStringView text)
{
    clearType();
    uint value = 0;
    bool digits = false;
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        if (c.unicode() < '1' || c.unicode() > '6')
            return false;
        value = value * 10 + (c.unicode() - '0');
        digits = true;
    }
    if (!digits)
        return false;
    intValue = int(value);
    flags |= IntDofValue;
    return true;
}

float FieldValue::toFloat() const
{
    if (!(flags & RealValue))
        return 0;
    return (flags & DoublePrecision) ? float(doubleValue) : floatValue;
}

double FieldValue::toDouble() const
{
    if (!(flags & RealValue))
        return 0;
    return (flags & DoublePrecision) ? doubleValue : double(floatValue);
}

QString FieldValue::toChar() const
{
    if (!(flags & CharValue))
        return QString();
    return QString::fromLatin1(charValue, int(qstrnlen(charValue, sizeof charValue)));
}

bool FieldValue::isWithinLimit(const FieldDefinition *definition, bool alternateUsed) const
{
    if (alternateUsed || !definition || definition->limitType == 0)
        return true;
    const int type = definition->limitType;
    if (flags & IntValue) {
        const int v = intValue;
        const int lo = intLimit(definition->limitValue);
        if (type == 1)
            return v == lo;
        if (type == 2)
            return v != lo;
        return passesLimit<int>(type, v, lo, intLimit(definition->limitValue2));
    }
    if (flags & RealValue) {
        const float v = toFloat();
        if (type == 1)
            return nearlyEqual(v, definition->limitValue);
        if (type == 2)
            return !nearlyEqual(v, definition->limitValue);
        return passesLimit<float>(type, v, definition->limitValue, definition->limitValue2);
    }
    return true;
}

// Writing

QString FieldValue::toText() const
{
    if (flags & (IntValue | IntDofValue))
        return QString::number(intValue);
    if (flags & CharValue)
        return toChar();
    if (flags & RealValue)
        return (flags & DoublePrecision) ? QString::number(doubleValue, 'g', 15)
                                         : QString::number(double(floatValue), 'g', 7);
    return QString();
}

QString FieldValue::toFieldText(int format) const
{
    return toFieldText(format, nullptr);
}

QString FieldValue::realFieldText(bool maxPrecision, int format, bool *fits) const
{
    const QString text = (flags & DoublePrecision) ? DScriptEngine::formatReal(doubleValue, maxPrecision, format)
                                                   : DScriptEngine::formatReal(floatValue, maxPrecision, format);
    // Rounded up to the field's digits, a value at the end of the range the field is read in
    // (single precision up to 8 characters) may read beyond it: its last digit goes down.
    if (std::fabs(toDouble()) < double(std::numeric_limits<float>::max()) * 0.999 || readsAsReal(text))
        return text;
    const QString lower = roundedDown(text);
    if (readsAsReal(lower))
        return lower;
    *fits = false;
    return text;
}

QString FieldValue::toFieldText(int format, bool *ok) const
{
    if (ok)
        *ok = true;
    if (flags & (IntValue | IntDofValue))
        return DScriptEngine::formatInt(intValue, false, format, ok);
    if (flags & CharValue)
        return DScriptEngine::formatChar(toChar(), false, format, ok);
    if (flags & RealValue) {
        bool fits = true;
        QString text = realFieldText(CardFormat::hasMaxPrecision(format), format, &fits);
        if (!CardFormat::hasMaxPrecision(format)) {
            // A positive value keeps its blank sign column only where that costs no digit: the
            // field's every column holds one when the value has more digits than the blank leaves
            // room for (123.4568, 7483648.).
            bool wideFits = true;
            const QString wide = realFieldText(true, format, &wideFits);
            if (wideFits && (!fits || significantDigitsWritten(wide) > significantDigitsWritten(text))) {
                text = wide;
                fits = true;
            }
        }
        if (ok)
            *ok = fits;
        return text;
    }
    if (CardFormat::isFree(format))
        return QString();
    return QString(CardFormat::fieldWidth(format), QLatin1Char(' '));
}
