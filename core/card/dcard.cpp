#include "core/card/dcard.h"

#include "core/card/cardlibrary.h"
#include "core/regex/dscriptengine.h"

#include <QCoreApplication>
#include <QStringView>
#include <QVarLengthArray>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

inline bool isTrimmedChar(ushort c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Blanks, tabs and line ends off both ends. The field paths read views of the card's text: no
// string behind them to look up per character.
inline QStringView trimmedField(QStringView text)
{
    const QChar *begin = text.data();
    const QChar *end = begin + text.size();
    while (begin < end && isTrimmedChar(begin->unicode()))
        ++begin;
    while (end > begin && isTrimmedChar((end - 1)->unicode()))
        --end;
    return QStringView(begin, end - begin);
}

// A part of a reference, without the out-of-line QStringRef::mid.
inline QStringRef subRef(const QStringRef &text, int position, int length)
{
    return QStringRef(text.string(), text.position() + position, length);
}

inline bool isAsciiLetter(ushort c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline bool isLetterStart(QChar c)
{
    return isAsciiLetter(c.unicode()) || (c.unicode() > 127 && c.isLetter());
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

quint8 problemKind(const FieldValue &value)
{
    if (value.failure & 0x7f)
        return CardProblem::FieldNotResolved;
    if (value.failure == FieldValue::NotBlank)
        return CardProblem::FieldNotBlank;
    return CardProblem::UnknownError;
}

inline bool isContinuation(int field)
{
    const int last = field % 10;
    return last == 0 || last == 1;
}

} // namespace

// FieldValue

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

// CardProblem

QString CardProblem::warningText() const
{
    if (kind == NoProblem || (kind & ~(CardNotFound | CardIncomplete)))
        return QString();
    const QString name = card ? card->name() : QString();
    if (kind & CardNotFound)
        return QCoreApplication::translate("DCard", "'%1' card reference not found in library").arg(name);
    return QCoreApplication::translate("DCard", "'%1' card reference is incomplete").arg(name);
}

QString CardProblem::errorText() const
{
    if (!(kind & ~(CardNotFound | CardIncomplete)))
        return QString();
    const QString name = card ? card->name() : QString();
    const QString number = QString::number(field);
    // A message holds at most the start of a field's text.
    const int shownLength = 64;
    const QString shown
        = fieldText.size() > shownLength ? fieldText.left(shownLength) + QLatin1String("...") : fieldText;
    if (kind & FieldsEmpty)
        return QCoreApplication::translate("DCard", "'%1' fields are all empty").arg(name);
    if (kind & FieldNotBlank)
        return QCoreApplication::translate("DCard", "'%1' field #%2 '%3' should be blank.").arg(name, number, shown);
    if (kind & FieldNotResolved) {
        const FieldValue value = card ? card->values.value(field) : FieldValue();
        const FieldDefinition *definition = card ? card->fieldDefinition(value) : nullptr;
        if (!definition) {
            if (field == 0)
                return QCoreApplication::translate("DCard", "Unknown problem reporting 'field not resolved' error");
            return QCoreApplication::translate("DCard", "'%1' field #%2 '%3' is unable to be resolved.")
                .arg(name, number, shown);
        }
        if (value.failure & FieldValue::RequiredEmpty)
            return QCoreApplication::translate("DCard", "'%1' field #%2 is empty but a '%3' is required")
                .arg(name, number, definition->typeText());
        if (value.failure & (FieldValue::NotInt | FieldValue::NotReal | FieldValue::NotChar | FieldValue::NotIntDof))
            return QCoreApplication::translate("DCard", "'%1' field #%2 '%3' cannot be resolved to '%4'")
                .arg(name, number, shown, definition->typeText());
        if (value.failure & FieldValue::BeyondLimit)
            return QCoreApplication::translate("DCard", "'%1' field #%2 '%3' is beyond the specified limit '%4'")
                .arg(name, number, shown, definition->limitText());
        if (value.failure & FieldValue::NotInCharList)
            return QCoreApplication::translate("DCard", "'%1' field #%2 '%3' is not in the permitted char list '%4'")
                .arg(name, number, shown, definition->charListText(definition->valueType != FieldDefinition::Char));
        return QCoreApplication::translate("DCard", "Unknown problem reporting 'field not resolved' error");
    }
    if (detail == CardTooLong)
        return QCoreApplication::translate("DCard", "'%1' card has more than %2 lines: it is too long to be read")
            .arg(name)
            .arg(DCard::maximumLines);
    if (detail == IdRangeTooLarge)
        return QCoreApplication::translate("DCard", "'%1' field #%2 '%3': the ID range is too large")
            .arg(name, number, shown);
    return QCoreApplication::translate("DCard", "'%1' field #%2 '%3' caused an unknown error").arg(name, number, shown);
}

// DCard

DCard::DCard()
{
    std::memset(storedName, 0, sizeof storedName);
    definition = nullptr;
}

DCard::DCard(const QStringRef &text) : DCard()
{
    parse(text);
}

bool DCard::parse(const QStringRef &text, CardProblem *problem)
{
    values.clear();
    rawTexts.clear();
    flags = 0;
    id = 0;
    storeName(text);
    if (isTooLong(text)) {
        if (problem) {
            *problem = CardProblem();
            problem->card = this;
            problem->kind = CardProblem::UnknownError;
            problem->detail = CardProblem::CardTooLong;
        }
        return false;
    }
    // The slices of one card at a time per thread; the room of a very long card is given back.
    thread_local QVector<FieldSlice> slices;
    const int count = splitInto(text, slices);
    const bool ok = validateSlices(text, slices.constData(), count, problem);
    if (slices.capacity() > 65536)
        slices = QVector<FieldSlice>();
    return ok;
}

bool DCard::parse(const QString *text, CardProblem *problem)
{
    if (!text) {
        const QString empty;
        return parse(QStringRef(&empty), problem);
    }
    return parse(QStringRef(text), problem);
}

QString DCard::parseName(const QStringRef &text)
{
    storeName(text);
    return name();
}

void DCard::storeName(const QStringRef &text)
{
    flags &= ~Resolved;
    std::memset(storedName, 0, sizeof storedName);
    // "^[A-Za-z][^ \t,*\n]{1,7}"
    int length = 0;
    if (!text.isEmpty() && isAsciiLetter(text.at(0).unicode())) {
        length = 1;
        while (length < 8 && length < text.size()) {
            const ushort c = text.at(length).unicode();
            if (c == ' ' || c == '\t' || c == ',' || c == '*' || c == '\n')
                break;
            ++length;
        }
        if (length < 2)
            length = 0;
    }
    const QChar *data = text.constData();
    for (int i = 0; i < length; ++i) {
        const ushort c = data[i].unicode();
        storedName[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c < 128 ? char(c) : data[i].toUpper().toLatin1();
    }
}

bool DCard::isTooLong(const QStringRef &text)
{
    // More line breaks than maximumLines: every line but the last takes one.
    return text.size() > maximumLines
        && QStringView(text.constData(), text.size()).count(QLatin1Char('\n')) > maximumLines;
}

QString DCard::name() const
{
    if (flags & Resolved) {
        const QByteArray &name = definition->name;
        return QString::fromLatin1(name.constData(), std::min(name.size(), 8));
    }
    return QString::fromLatin1(storedName, int(qstrnlen(storedName, sizeof storedName)));
}

namespace {

// Column regions of the fixed-field line kinds: field numbers (within a logical line, 0 = ignored)
// and the first column of each region; the last region runs to the end of the line.
struct LineLayout
{
    int regions;
    int field[10];
    int column[10];
};

const LineLayout smallLine = {10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 8, 16, 24, 32, 40, 48, 56, 64, 72}};
const LineLayout largeFirstLine = {6, {1, 2, 3, 4, 5, 0}, {0, 8, 24, 40, 56, 72}};
const LineLayout largeSecondLine = {6, {0, 6, 7, 8, 9, 10}, {0, 8, 24, 40, 56, 72}};

// The first line feed, "$" or tab at or after a position, or the end.
int nextMarkAt(const QChar *text, int position, int end)
{
#ifdef __SSE2__
    const __m128i lineFeed = _mm_set1_epi16('\n');
    const __m128i dollar = _mm_set1_epi16('$');
    const __m128i tab = _mm_set1_epi16('\t');
    for (; position + 8 <= end; position += 8) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + position));
        const __m128i marks
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(chars, lineFeed), _mm_cmpeq_epi16(chars, dollar)),
                           _mm_cmpeq_epi16(chars, tab));
        if (const int mask = _mm_movemask_epi8(marks))
            return position + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    for (; position < end; ++position) {
        const ushort c = text[position].unicode();
        if (c == '\n' || c == '$' || c == '\t')
            return position;
    }
    return end;
}

// One line of a card without its "$" comment: [begin, end), and whether it holds a tab.
struct Line
{
    int begin;
    int end;
    bool tabs;
};

// Splits one fixed-field line [begin, end) of text into slices[base + field].
void splitFixedLine(const QChar *text, int begin, int end, bool tabs, const LineLayout &layout, FieldSlice *slices)
{
    if (!tabs && &layout == &smallLine) {
        // The common line: ten fields of 8 characters, the last one taking the rest.
        for (int r = 0; r < 9; ++r) {
            const int from = std::min(begin + 8 * r, end);
            slices[r + 1] = {from, std::min(from + 8, end) - from};
        }
        const int from = std::min(begin + 72, end);
        slices[10] = {from, end - from};
        return;
    }
    int starts[11];
    starts[0] = begin;
    if (!tabs) {
        // Without tabs a column is a character.
        for (int r = 1; r < layout.regions; ++r)
            starts[r] = std::min(begin + layout.column[r], end);
    } else {
        int region = 0;
        int column = 0;
        for (int i = begin; i < end; ++i) {
            while (region + 1 < layout.regions && column >= layout.column[region + 1])
                starts[++region] = i;
            column = text[i].unicode() == '\t' ? (column / 8 + 1) * 8 : column + 1;
        }
        while (region + 1 < layout.regions)
            starts[++region] = end;
    }
    starts[layout.regions] = end;
    for (int r = 0; r < layout.regions; ++r) {
        if (layout.field[r])
            slices[layout.field[r]] = {starts[r], starts[r + 1] - starts[r]};
    }
}

// Splits one free-field line: parts[0..count) get the comma-separated texts of [begin, end),
// the last one taking the rest of the line.
void splitFreeLine(const QChar *text, int begin, int end, int count, FieldSlice *parts)
{
    int start = begin;
    int part = 0;
    for (int i = begin; i < end && part < count - 1; ++i) {
        if (text[i].unicode() == ',') {
            parts[part++] = {start, i - start};
            start = i + 1;
        }
    }
    if (part < count) {
        parts[part++] = {start, end - start};
        while (part < count)
            parts[part++] = {end, 0};
    }
}

bool isBlankRange(const QChar *text, int begin, int end)
{
    for (int i = begin; i < end; ++i) {
        if (!isTrimmedChar(text[i].unicode()))
            return false;
    }
    return true;
}

// The end of a fixed-field line's first field (columns 0-7, tabs stopping at multiples of 8).
int firstFieldEnd(const QChar *text, int begin, int end, bool tabs)
{
    if (!tabs)
        return std::min(begin + 8, end);
    int column = 0;
    int i = begin;
    for (; i < end && column < 8; ++i)
        column = text[i].unicode() == '\t' ? (column / 8 + 1) * 8 : column + 1;
    return i;
}

// Whether a character stands in [begin, end).
bool holds(const QChar *text, int begin, int end, ushort wanted)
{
#ifdef __SSE2__
    if (end - begin >= 8) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + begin));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(chars, _mm_set1_epi16(short(wanted)))))
            return true;
        begin += 8;
    }
#endif
    for (int i = begin; i < end; ++i) {
        if (text[i].unicode() == wanted)
            return true;
    }
    return false;
}

bool hasStar(const QChar *text, int begin, int end)
{
    return holds(text, begin, end, '*');
}

} // namespace

QVector<FieldSlice> DCard::splitFields(const QStringRef &text)
{
    QVector<FieldSlice> slices;
    slices.resize(splitInto(text, slices));
    return slices;
}

int DCard::splitInto(const QStringRef &text, QVector<FieldSlice> &slices)
{
    flags &= ~(FreeField | LargeField | Split | Validated);
    const QChar *data = text.constData();
    const int size = text.size();

    // Lines with their "$" comments cut: [begin, end). Comment lines inside the card are skipped.
    QVarLengthArray<Line, 16> lines;
    for (int begin = 0;;) {
        int end = begin;
        int cut = -1;
        bool tabs = false;
        while (end < size) {
            end = nextMarkAt(data, end, size);
            if (end >= size)
                break;
            const ushort c = data[end].unicode();
            if (c == '\n')
                break;
            if (cut < 0 && c == '$')
                cut = end;
            else if (cut < 0)
                tabs = true;
            ++end;
        }
        if (cut < 0)
            cut = end;
        const bool commentLine = cut == begin && cut < end;
        if (!commentLine)
            lines.append({begin, cut, tabs});
        if (end >= size)
            break;
        begin = end + 1;
    }
    if (!lines.isEmpty() && isBlankRange(data, lines.last().begin, lines.last().end))
        lines.removeLast();

    bool free = false;
    if (!lines.isEmpty()) {
        const int begin = lines.first().begin;
        free = holds(data, begin, std::min(lines.first().end, begin + 9), ',');
    }
    if (free)
        flags |= FreeField;

    // Room for every line at once (each adds at most ten fields); every slot up to the count
    // returned is written.
    const int room = 1 + 10 * lines.size();
    if (slices.size() < room)
        slices.resize(room);
    FieldSlice *const all = slices.data();
    all[0] = FieldSlice();
    int used = 1;
    for (int l = 0; l < lines.size(); ++l) {
        const int begin = lines[l].begin;
        const int end = lines[l].end;
        const int base = used - 1;
        used = base + 11;
        FieldSlice *line = all + base;
        bool large;
        if (free) {
            int firstEnd = begin;
            while (firstEnd < end && data[firstEnd].unicode() != ',')
                ++firstEnd;
            large = hasStar(data, begin, firstEnd);
            if (!large) {
                splitFreeLine(data, begin, end, 10, line + 1);
            } else {
                FieldSlice parts[6];
                splitFreeLine(data, begin, end, 6, parts);
                std::copy(parts, parts + 5, line + 1);
            }
        } else {
            large = hasStar(data, begin, firstFieldEnd(data, begin, end, lines[l].tabs));
            splitFixedLine(data, begin, end, lines[l].tabs, large ? largeFirstLine : smallLine, line);
        }
        if (!large)
            continue;
        flags |= LargeField;
        if (l + 1 >= lines.size()) {
            used = base + 6;
            break;
        }
        ++l;
        const int secondBegin = lines[l].begin;
        const int secondEnd = lines[l].end;
        if (free) {
            FieldSlice parts[6];
            splitFreeLine(data, secondBegin, secondEnd, 6, parts);
            std::copy(parts + 1, parts + 6, line + 6);
        } else {
            splitFixedLine(data, secondBegin, secondEnd, lines[l].tabs, largeSecondLine, line);
        }
    }
    flags |= Split;
    return used;
}

const FieldDefinition *DCard::definitionFor(int index, bool searchForward, bool alternate) const
{
    if (!(flags & Resolved) || !definition)
        return nullptr;
    const QMap<int, FieldDefinition> &layout = alternate ? definition->altFields : definition->fields;
    auto found = layout.constFind(index);
    if (found != layout.constEnd() && !found->isIgnored)
        return &found.value();
    if (!searchForward)
        return nullptr;
    for (found = layout.upperBound(index); found != layout.constEnd(); ++found) {
        if (!found->isIgnored)
            return &found.value();
    }
    return nullptr;
}

namespace {

inline __attribute__((always_inline)) bool convert(FieldValue &value, int valueType, QStringView text, bool lenient,
                                                   quint8 *failure)
{
    switch (valueType) {
    case FieldDefinition::Int:
        *failure = FieldValue::NotInt;
        return value.parseInt(text);
    case FieldDefinition::Real:
        *failure = FieldValue::NotReal;
        return lenient ? value.parseReal(text) : value.parseNastranReal(text);
    case FieldDefinition::Char:
        *failure = FieldValue::NotChar;
        return value.parseChar(text);
    case FieldDefinition::IntDof:
        *failure = FieldValue::NotIntDof;
        return value.parseIntDof(text);
    default:
        *failure = 0;
        return true;
    }
}

bool inCharList(QStringView text, const QList<QByteArray> &list)
{
    char upper[64];
    if (text.size() > int(sizeof upper))
        return false;
    for (int i = 0; i < text.size(); ++i)
        upper[i] = text.at(i).toUpper().toLatin1();
    for (const QByteArray &entry : list) {
        if (entry.size() == text.size() && std::memcmp(entry.constData(), upper, size_t(entry.size())) == 0)
            return true;
    }
    return false;
}

} // namespace

namespace {

// resolveField of a text already trimmed; wide: the untrimmed text is longer than 8 characters.
inline __attribute__((always_inline)) FieldValue resolveTrimmed(const FieldDefinition *definition, QStringView trimmed,
                                                                bool wide, bool lenient)
{
    FieldValue value;
    if (!definition)
        return value;
    value.index = quint16(definition->index);
    if (wide)
        value.flags |= FieldValue::DoublePrecision;
    if (trimmed.isEmpty()) {
        value.flags |= FieldValue::Blank;
        if (definition->isRequired)
            value.failure = FieldValue::RequiredEmpty;
        return value;
    }
    if (definition->mustBeBlank) {
        value.failure = FieldValue::NotBlank;
        return value;
    }
    quint8 failure = 0;
    if (!convert(value, definition->valueType, trimmed, lenient, &failure)) {
        if (!definition->hasAlternate) {
            value.failure = failure;
            return value;
        }
        FieldValue alternate = value;
        quint8 alternateFailure = 0;
        // The Int alternate of an IntDof field (0 for a scalar point) keeps the field's limit,
        // which IntDof values themselves never use.
        if (definition->altValueType == FieldDefinition::NoValueType
            || !convert(alternate, definition->altValueType, trimmed, lenient, &alternateFailure)
            || (definition->valueType == FieldDefinition::IntDof && (alternate.flags & FieldValue::IntValue)
                && !alternate.isWithinLimit(definition, false))) {
            value.failure = failure;
            return value;
        }
        value = alternate;
        value.flags |= FieldValue::Alternate;
    }
    const bool alternateUsed = value.flags & FieldValue::Alternate;
    if (value.flags & (FieldValue::IntValue | FieldValue::RealValue)) {
        if (definition->limitType != 0 && !alternateUsed && !value.isWithinLimit(definition, false)) {
            value.failure = FieldValue::BeyondLimit;
            return value;
        }
    } else if (value.flags & FieldValue::CharValue) {
        const QList<QByteArray> &list = alternateUsed ? definition->altCharList : definition->charList;
        if (!list.isEmpty() && !inCharList(trimmed, list)) {
            value.failure = FieldValue::NotInCharList;
            return value;
        }
    }
    if ((value.flags & FieldValue::IntValue) && value.intValue != 0
        && definition->keyKind == FieldDefinition::ForeignKey)
        value.flags |= FieldValue::ForeignRef;
    return value;
}

} // namespace

FieldValue DCard::resolveField(const FieldDefinition *definition, const QStringRef &text, bool lenient)
{
    return resolveTrimmed(definition, trimmedField(text), text.size() > 8, lenient);
}

const FieldDefinition *DCard::fieldDefinition(const FieldValue &value) const
{
    if (!(flags & Resolved) || !definition)
        return nullptr;
    const QMap<int, FieldDefinition> &layout = (flags & AlternateLayout) ? definition->altFields : definition->fields;
    const auto found = layout.constFind(value.index);
    return found == layout.constEnd() ? nullptr : &found.value();
}

struct DCard::PassResult
{
    bool ok = true;
    int field = 0;
    quint8 kind = CardProblem::NoProblem;
    FieldSlice slice;
};

// The values and raw texts of one validation pass, in ascending field order; reused per thread.
struct DCard::PassBuffer
{
    std::vector<int> keys;
    std::vector<FieldValue> values;
    std::vector<int> textKeys;
    std::vector<QString> texts;

    void clear()
    {
        keys.clear();
        values.clear();
        textKeys.clear();
        texts.clear();
    }
    void insert(int key, const FieldValue &value)
    {
        if (!keys.empty() && keys.back() == key) {
            values.back() = value;
            return;
        }
        keys.push_back(key);
        values.push_back(value);
    }
    void insertText(int key, QStringView text)
    {
        if (!textKeys.empty() && textKeys.back() == key) {
            texts.back() = text.toString();
            return;
        }
        textKeys.push_back(key);
        texts.push_back(text.toString());
    }
    // Gives back the room a very long card took.
    void trim()
    {
        if (keys.capacity() > 65536)
            *this = PassBuffer();
    }
};

DCard::PassResult DCard::runPass(const QStringRef &text, const FieldSlice *slices, int count, bool alternate,
                                 PassBuffer &buffer) const
{
    const bool lenient = flags & Lenient;
    const QMap<int, FieldDefinition> &layout = alternate ? definition->altFields : definition->fields;
    const QChar *const characters = text.constData();
    PassResult result;
    int d = 2;
    QVarLengthArray<const FieldDefinition *, 8> group;
    int p = 0;
    bool resync = false;
    bool pending = false;
    FieldValue v;

    auto store = [&buffer](int n, const FieldValue &value, const FieldDefinition *def, QStringView trimmed)
        __attribute__((always_inline))
    {
        if ((value.flags & FieldValue::Blank) && !value.failure)
            return;
        buffer.insert(n, value);
        if (!value.failure && !(value.flags & FieldValue::TypeBits) && def
            && (def->valueType < FieldDefinition::Int || def->valueType > FieldDefinition::IntDof))
            buffer.insertText(n, trimmed);
    };
    auto fail = [&](int n, quint8 kind) {
        result.ok = false;
        result.field = n;
        result.kind = kind;
        result.slice = slices[n];
        return result;
    };
    // definitionFor on this pass's layout. A pass mostly asks for the field after the one it
    // asked for last: a step or two along the map from there finds it.
    QMap<int, FieldDefinition>::const_iterator last = layout.constEnd();
    auto definitionAt = [&](int index, bool searchForward) -> const FieldDefinition * {
        QMap<int, FieldDefinition>::const_iterator at = last;
        if (at != layout.constEnd() && at.key() < index) {
            for (int step = 0; at != layout.constEnd() && at.key() < index && step < 3; ++step)
                ++at;
            if (at != layout.constEnd() && at.key() < index)
                at = layout.lowerBound(index);
        } else {
            at = layout.lowerBound(index);
        }
        last = at;
        if (at != layout.constEnd() && at.key() == index) {
            if (!at->isIgnored)
                return &at.value();
            ++at;
        }
        if (!searchForward)
            return nullptr;
        for (; at != layout.constEnd(); ++at) {
            if (!at->isIgnored)
                return &at.value();
        }
        return nullptr;
    };

    for (int n = 2; n < count; ++n) {
        if (isContinuation(n)) {
            if (group.isEmpty() && !resync)
                ++d;
            continue;
        }
        const FieldSlice &slice = slices[n];
        const QStringView t(characters + slice.position, slice.length);
        const QStringView trimmed = trimmedField(t);
        const bool wide = t.size() > 8;
        const bool empty = trimmed.isEmpty();

        if (!group.isEmpty()) {
            const FieldDefinition *member = group[p];
            if (member->isNestedRepeat) {
                v = resolveTrimmed(member, trimmed, wide, lenient);
                if (!v.failure) {
                    store(n, v, member, trimmed);
                    continue;
                }
                p = (p + 1) % group.size();
                member = group[p];
            }
            v = resolveTrimmed(member, trimmed, wide, lenient);
            p = (p + 1) % group.size();
            if (!v.failure) {
                store(n, v, member, trimmed);
                continue;
            }
            if ((v.failure & FieldValue::RequiredEmpty) && group.size() == 1)
                continue;
            group.clear();
            resync = true;
            pending = true;
        }

        const FieldDefinition *def = definitionAt(d, resync);
        if (!def) {
            if (empty) {
                ++d;
                continue;
            }
            if (pending) {
                buffer.insert(n, v);
                return fail(n, problemKind(v));
            }
            return fail(n, CardProblem::FieldNotBlank);
        }
        d = def->index;
        if (resync && empty) {
            if (def->mustBeBlank)
                ++d;
            continue;
        }
        v = resolveTrimmed(def, trimmed, wide, lenient);
        if (resync && v.failure) {
            for (const FieldDefinition *next = definitionFor(d + 1, true, alternate); next;
                 next = definitionFor(next->index + 1, true, alternate)) {
                const FieldValue candidate = resolveTrimmed(next, trimmed, wide, lenient);
                if (!candidate.failure) {
                    def = next;
                    v = candidate;
                    d = next->index;
                    break;
                }
            }
        }
        store(n, v, def, trimmed);
        if (v.failure)
            return fail(n, problemKind(v));
        if (def->isRepeated) {
            auto member = layout.constFind(def->index);
            for (; member != layout.constEnd() && member->isRepeated; ++member)
                group.append(&member.value());
            d = group.last()->index + 1;
            p = group.size() > 1 ? 1 : 0;
        } else {
            ++d;
        }
        pending = false;
    }
    return result;
}

bool DCard::validate(const QStringRef &text, const QVector<FieldSlice> &slices, CardProblem *problem)
{
    return validateSlices(text, slices.constData(), slices.size(), problem);
}

bool DCard::validateSlices(const QStringRef &text, const FieldSlice *slices, int count, CardProblem *problem)
{
    flags &= ~(Validated | AlternateLayout);
    if (problem) {
        problem->card = this;
        problem->fieldText.clear();
        problem->kind = CardProblem::NoProblem;
        problem->field = 0;
        problem->detail = CardProblem::NoDetail;
    }
    auto early = [problem](quint8 kind) {
        if (problem)
            problem->kind = kind;
        return false;
    };
    if (!(flags & Resolved)) {
        const CardDefinition *found = CardLibrary::cardDefinition(storedName);
        if (!found)
            return early(CardProblem::CardNotFound);
        definition = found;
        flags |= Resolved;
    }
    if (definition->fields.isEmpty())
        return early(CardProblem::CardIncomplete);
    if (count == 0)
        return early(CardProblem::FieldsEmpty);

    thread_local PassBuffer buffers[2];
    PassBuffer *winner = &buffers[0];
    winner->clear();
    PassResult result = runPass(text, slices, count, false, *winner);
    if (!result.ok && !definition->altFields.isEmpty()) {
        PassBuffer &alternate = buffers[1];
        alternate.clear();
        const PassResult altResult = runPass(text, slices, count, true, alternate);
        if (altResult.ok || altResult.field > result.field) {
            result = altResult;
            winner = &alternate;
            flags |= AlternateLayout;
        }
    }
    values = FieldMap<FieldValue>::fromSorted(winner->keys.data(), winner->values.data(), int(winner->keys.size()));
    rawTexts
        = FieldMap<QString>::fromSorted(winner->textKeys.data(), winner->texts.data(), int(winner->textKeys.size()));
    buffers[0].trim();
    buffers[1].trim();

    flags |= Validated;
    int keyIndex = 0;
    if (definition->primaryKeyIndex > 0) {
        keyIndex = definition->primaryKeyIndex;
        flags |= PrimaryKeyId;
    } else if (definition->secondaryKeyIndex > 0) {
        keyIndex = definition->secondaryKeyIndex;
        flags |= SecondaryKeyId;
    }
    if (keyIndex > 0) {
        const auto key = values.constFind(keyIndex);
        id = (key != values.constEnd() && (key->flags & (FieldValue::IntValue | FieldValue::IntDofValue)))
            ? key->intValue
            : 0;
        if (definition->hasMultipleKeys && key != values.constEnd() && !(flags & AlternateLayout)) {
            const auto keyDefinition = definition->fields.constFind(key->index);
            if (keyDefinition != definition->fields.constEnd()
                && (keyDefinition->keyKind == FieldDefinition::PrimaryKey
                    || keyDefinition->keyKind == FieldDefinition::SecondaryKey))
                flags |= MultipleIds;
        }
    }
    if (definition->hasForeignKey) {
        for (const FieldValue &value : qAsConst(values)) {
            if (value.flags & FieldValue::ForeignRef) {
                flags |= ForeignRefs;
                break;
            }
        }
    }
    if (problem && !result.ok) {
        problem->kind = result.kind;
        problem->field = result.field;
        problem->fieldText = subRef(text, result.slice.position, result.slice.length).toString();
    }
    return result.ok;
}

bool DCard::parseDelimited(const QStringRef &row, QChar delimiter, bool lenient, CardProblem *problem)
{
    values.clear();
    rawTexts.clear();
    flags = FreeField | (lenient ? Lenient : 0);
    id = 0;
    std::memset(storedName, 0, sizeof storedName);
    if (problem) {
        problem->card = this;
        problem->kind = CardProblem::FieldsEmpty;
        problem->field = 0;
        problem->fieldText.clear();
        problem->detail = CardProblem::NoDetail;
    }
    if (row.isEmpty())
        return false;
    const int first = row.indexOf(delimiter);
    const int nameLength = first < 0 ? row.size() : first;
    for (int i = 0; i < std::min(nameLength, 8); ++i)
        storedName[i] = row.at(i).toUpper().toLatin1();
    if (first < 0)
        return false;

    QVector<FieldSlice> slices;
    slices.append(FieldSlice());
    slices.append({0, nameLength});
    int start = first + 1;
    for (int i = start; i <= row.size(); ++i) {
        if (i == row.size() || row.at(i) == delimiter) {
            slices.append({start, i - start});
            start = i + 1;
        }
    }
    flags |= Split;
    return validate(row, slices, problem);
}

QVector<DCard> DCard::expandIds() const
{
    return expandIds(nullptr);
}

QVector<DCard> DCard::expandIds(CardProblem *problem) const
{
    return expandIds(problem, maximumExpandedIds);
}

QVector<DCard> DCard::expandIds(CardProblem *problem, int limit) const
{
    QVector<DCard> cards;
    if (!(flags & MultipleIds) || !(flags & Resolved))
        return cards;
    const int keyIndex = (flags & PrimaryKeyId) ? definition->primaryKeyIndex : definition->secondaryKeyIndex;
    bool through = false;
    int running = id;
    auto append = [&cards, this](int value) {
        cards.append(*this);
        cards.last().id = value;
    };
    for (auto value = values.upperBound(keyIndex); value != values.constEnd(); ++value) {
        if (value->flags & FieldValue::CharValue) {
            if (value->toChar().compare(QLatin1String("THRU"), Qt::CaseInsensitive) == 0)
                through = true;
            continue;
        }
        if (!(value->flags & FieldValue::IntValue))
            continue;
        const auto keyDefinition = definition->fields.constFind(value->index);
        const bool isKey = keyDefinition != definition->fields.constEnd()
            && (keyDefinition->keyKind == FieldDefinition::PrimaryKey
                || keyDefinition->keyKind == FieldDefinition::SecondaryKey);
        if (isKey) {
            const int last = value->intValue;
            bool truncated = false;
            if (!through) {
                running = last;
                truncated = cards.size() >= limit;
                if (!truncated)
                    append(running);
            } else {
                // Compared before the increment, so that a range ending at INT_MAX cannot overflow.
                while (running < last && !truncated) {
                    truncated = cards.size() >= limit;
                    if (!truncated)
                        append(++running);
                }
            }
            if (truncated) {
                if (problem) {
                    problem->card = this;
                    problem->kind = CardProblem::UnknownError;
                    problem->detail = CardProblem::IdRangeTooLarge;
                    problem->field = value.key();
                    problem->fieldText = QString::number(last);
                }
                return cards;
            }
        }
        through = false;
    }
    return cards;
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

namespace {

// A text written into field "field" so that it reads back as it is, ok false when it cannot: it
// holds no comment sign or line end, no comma or tab in free field, no tab in fixed field, and
// fits the field's width. Field 2 lies within the columns where a comma makes the line free
// field: a blank before a leading comma keeps the line fixed.
QString textField(const QString &text, int field, int format, bool *ok)
{
    const bool readable = !text.contains(QLatin1Char('$')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\t'));
    if (CardFormat::isFree(format)) {
        *ok = readable && !text.contains(QLatin1Char(','));
        return text;
    }
    const int width = CardFormat::fieldWidth(format);
    const bool shifted = field == 2 && text.startsWith(QLatin1Char(','));
    const QString written = shifted ? QLatin1Char(' ') + text : text;
    *ok = readable && written.size() <= width;
    return written.leftJustified(width);
}

// Whether a decimal number holds only the digits 1 to 6: written, it reads as an Int and as an IntDof.
bool isDofDigits(int value)
{
    if (value <= 0)
        return false;
    for (; value; value /= 10) {
        const int digit = value % 10;
        if (digit < 1 || digit > 6)
            return false;
    }
    return true;
}

} // namespace

bool DCard::mayResolveOtherwise() const
{
    // A value that its field's main type took reads back so; one that the alternate took, one of
    // the alternate layout or one of a repeated group may not, when its digits fit both types.
    bool ambiguous = false;
    bool alternate = flags & AlternateLayout;
    for (const FieldValue &value : values) {
        if ((value.flags & (FieldValue::IntValue | FieldValue::IntDofValue)) && isDofDigits(value.intValue)) {
            ambiguous = true;
            alternate |= bool(value.flags & FieldValue::Alternate);
        }
    }
    if (!ambiguous)
        return false;
    if (alternate)
        return true;
    for (const FieldDefinition &field : definition->fields) {
        if (field.isRepeated)
            return true;
    }
    return false;
}

bool DCard::resolvesAs(const DCard &other) const
{
    if ((flags & AlternateLayout) != (other.flags & AlternateLayout) || values.keys() != other.values.keys())
        return false;
    for (auto value = values.constBegin(); value != values.constEnd(); ++value) {
        const FieldValue &again = other.values.value(value.key());
        const int kind = FieldValue::TypeBits | FieldValue::Alternate;
        if (value->index != again.index || (value->flags & kind) != (again.flags & kind))
            return false;
        if ((value->flags & (FieldValue::IntValue | FieldValue::IntDofValue)) && value->intValue != again.intValue)
            return false;
    }
    return true;
}

// The text of one field; ok false when it does not fit the field or would not read back.
QString DCard::fieldText(int field, const FieldValue &value, int format, bool *ok) const
{
    const auto raw = rawTexts.constFind(field);
    const bool untyped = raw != rawTexts.constEnd() && !(value.flags & FieldValue::TypeBits);
    if (untyped)
        return textField(raw.value(), field, format, ok);
    if (value.flags & FieldValue::CharValue)
        return textField(value.toChar(), field, format, ok);
    return value.toFieldText(format, ok);
}

QString DCard::toText(int format) const
{
    if (!(flags & Validated) || !(flags & Resolved))
        return QString();
    QString name = QString::fromLatin1(definition->name.left(8));
    // A card without data fields is its name alone in every format.
    if (values.isEmpty())
        return name + QLatin1Char('\n');
    int layout = format;
    // An 8-character name leaves no room for the large-field "*" that marks large lines (the
    // free-field "*," form would put its comma beyond the 9 characters that mark free field):
    // such a card is written in free field with 8 fields a line, with the texts of large field.
    if (CardFormat::isLarge(format) && name.size() == 8) {
        layout = CardFormat::FreeField;
        format |= CardFormat::FreeField;
    }
    const bool free = CardFormat::isFree(layout);
    const bool large = CardFormat::isLarge(layout);
    if (large && name.size() < 8)
        name += QLatin1Char('*');
    if (!free)
        name = name.leftJustified(8, QLatin1Char(' '), true);

    const QString emptyField = free ? QStringLiteral(",") : QString(large ? 16 : 8, QLatin1Char(' '));
    const QString lineBreak = free ? (large ? QStringLiteral(",*\n*") : QStringLiteral(",\n"))
                                   : (large ? QStringLiteral("*\n*       ") : QStringLiteral("\n        "));

    QString text = name;
    text.reserve(name.size() + values.size() * (large ? 17 : 9) + 16);
    int j = 2;
    for (auto value = values.constBegin(); value != values.constEnd(); ++value) {
        const int n = value.key();
        while (j < n) {
            if (j % 10 == 0) {
                text += lineBreak;
                j += 2;
                // A small-field line without a value would be blank, and a reader that skips
                // blank lines would read the next line in its place: its continuation mark stays.
                if (!free && !large && n >= j + 8) {
                    text[text.size() - 8] = QLatin1Char('+');
                    j += 8;
                }
                continue;
            }
            if (large && j % 10 == 6)
                text += lineBreak;
            text += emptyField;
            ++j;
        }
        if (large && j % 10 == 6)
            text += lineBreak;
        if (free)
            text += QLatin1Char(',');
        bool ok = true;
        text += fieldText(n, value.value(), format, &ok);
        if (!ok)
            return QString();
        ++j;
    }
    text += QLatin1Char('\n');
    // Where a field's definition depends on what its text converts to, a dof code written as
    // plain digits (or an integer without its sign or zeros) may resolve to another definition.
    if (mayResolveOtherwise()) {
        DCard again;
        if (!again.parse(&text) || !resolvesAs(again))
            return QString();
    }
    return text;
}

QString DCard::fieldsText(QChar delimiter) const
{
    if (!(flags & Validated) || !(flags & Resolved))
        return QString();
    QString text = QString::fromLatin1(definition->name.left(8));
    const int last = values.isEmpty() ? 1 : values.lastKey();
    for (int n = 2; n <= last; ++n) {
        text += delimiter;
        const auto value = values.constFind(n);
        if (value == values.constEnd())
            continue;
        const auto raw = rawTexts.constFind(n);
        text += (raw != rawTexts.constEnd() && !(value->flags & FieldValue::TypeBits)) ? raw.value() : value->toText();
    }
    return text;
}
