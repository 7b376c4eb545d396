/*
 * Turns the text of one card into typed field values, flags and an ID, and words the messages for
 * what went wrong. A parse stores the name, cuts the text into slices numbered by field, then
 * matches these slices against the card's definition from the library; rows of delimited text make
 * their own slices and join at the matching step. The main field layout is tried first and the
 * alternate one only when that fails. The slices are positions into the caller's text, so that
 * text must stay unchanged until validation is done. Working buffers are kept per thread and
 * reused from card to card, which is why counts are passed along with them. Error messages and the
 * expansion of ID lists read the values, flags and definition that validation left in the card.
 */
#include "core/card/dcard.h"

#include "core/card/cardlibrary.h"
#include "core/card/fieldchars.h"

#include <QCoreApplication>
#include <QStringView>
#include <QVarLengthArray>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

namespace {

// A part of a reference, without the out-of-line QStringRef::mid.
inline QStringRef subRef(const QStringRef &text, int position, int length)
{
    return QStringRef(text.string(), text.position() + position, length);
}

// Maps a failed field value to the problem kind to report. The low seven failure bits are tested
// first, so NotBlank counts only when none of them is set.
quint8 problemKind(const FieldValue &value)
{
    if (value.failure & 0x7f)
        return CardProblem::FieldNotResolved;
    if (value.failure == FieldValue::NotBlank)
        return CardProblem::FieldNotBlank;
    return CardProblem::UnknownError;
}

// True for the field numbers 10, 11, 20, 21 and so on: the last field of one line and the first of
// the next, which join lines and hold no data. Field 1, the name, also matches, but the validation
// loop starts at 2.
inline bool isContinuation(int field)
{
    const int last = field % 10;
    return last == 0 || last == 1;
}

} // namespace

// CardProblem

QString CardProblem::warningText() const
{
    // One kind bit beyond these two makes the problem an error, and errorText() has the text for
    // it instead.
    if (kind == NoProblem || (kind & ~(CardNotFound | CardIncomplete)))
        return QString();
    const QString name = card ? card->name() : QString();
    if (kind & CardNotFound)
        return QCoreApplication::translate("DCard", "'%1' card reference not found in library").arg(name);
    return QCoreApplication::translate("DCard", "'%1' card reference is incomplete").arg(name);
}

// Words the problem from its kind and, for an unresolved field, from the failure bits that the
// card still holds for that field. The card must therefore live on and not be parsed again before
// the text is asked for.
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
        // Works because a validation pass stores the failing value before it stops. Without a
        // stored value the lookup yields a default one, and the more general messages below are
        // used when no definition is found for it.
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
    // UnknownError is refined by the detail: the two known ones come from parse() and expandIds(),
    // which stop at a size limit.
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

// Resets the card completely before reading, so nothing of an earlier text survives, the Lenient
// flag included. A text with too many lines is refused before any slice is made; the card then
// holds its name but no values.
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
    // The vector only grows while it is reused, so slots from count on may hold slices of an
    // earlier card. That is why the count is passed on instead of the vector's size.
    const int count = splitInto(text, slices);
    const bool ok = validateSlices(text, slices.constData(), count, problem);
    if (slices.capacity() > 65536)
        slices = QVector<FieldSlice>();
    return ok;
}

bool DCard::parse(const QString *text, CardProblem *problem)
{
    // A null pointer is read as an empty text; the local string outlives the call that refers to
    // it.
    if (!text) {
        const QString empty;
        return parse(QStringRef(&empty), problem);
    }
    return parse(QStringRef(text), problem);
}

// Reads the name alone, without splitting or validating. Values of an earlier parse stay in place,
// but the link to the definition is dropped.
QString DCard::parseName(const QStringRef &text)
{
    storeName(text);
    return name();
}

// Stores the name in upper case, or an empty name when the text does not begin with one. "grid*,1"
// gives "GRID", since the star ends the name. Resolved is cleared first, because a definition
// found for the former name must not be used for the new one.
void DCard::storeName(const QStringRef &text)
{
    flags &= ~Resolved;
    std::memset(storedName, 0, sizeof storedName);
    // "^[A-Za-z][^ \t,*\n]{1,7}"
    int length = 0;
    if (!text.isEmpty() && FieldChars::isAsciiLetter(text.at(0).unicode())) {
        length = 1;
        while (length < 8 && length < text.size()) {
            const ushort c = text.at(length).unicode();
            if (c == ' ' || c == '\t' || c == ',' || c == '*' || c == '\n')
                break;
            ++length;
        }
        // A single letter is no name: the pattern asks for at least two characters.
        if (length < 2)
            length = 0;
    }
    const QChar *data = text.constData();
    for (int i = 0; i < length; ++i) {
        const ushort c = data[i].unicode();
        storedName[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c < 128 ? char(c) : data[i].toUpper().toLatin1();
    }
}

// The length is compared first because a text with more than maximumLines line breaks must also
// have more characters than that; short texts thus skip the count.
bool DCard::isTooLong(const QStringRef &text)
{
    // More line breaks than maximumLines: every line but the last takes one.
    return text.size() > maximumLines
        && QStringView(text.constData(), text.size()).count(QLatin1Char('\n')) > maximumLines;
}

// Once resolved, the name comes from the definition, cut to 8 characters; until then it is the one
// read from the text. The bounded length matters because a name that filled the array would have
// no closing zero.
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

// Field 2 takes columns 8 to 15, field 3 columns 16 to 23, and field 10 whatever follows from
// column 72.
const LineLayout smallLine = {10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 8, 16, 24, 32, 40, 48, 56, 64, 72}};
// A large-field card line is a pair of text lines. The first holds the name and fields 2 to 5, 16
// columns each, so field 2 takes columns 8 to 23; the text from column 72 on is ignored.
const LineLayout largeFirstLine = {6, {1, 2, 3, 4, 5, 0}, {0, 8, 24, 40, 56, 72}};
// The second line of the pair fills the remaining slots: its first 8 columns are ignored, field 6
// begins at column 8 and field 10 at column 72.
const LineLayout largeSecondLine = {6, {0, 6, 7, 8, 9, 10}, {0, 8, 24, 40, 56, 72}};

// The first line feed, "$" or tab at or after a position, or the end.
int nextMarkAt(const QChar *text, int position, int end)
{
#ifdef __SSE2__
    const __m128i lineFeed = _mm_set1_epi16('\n');
    const __m128i dollar = _mm_set1_epi16('$');
    const __m128i tab = _mm_set1_epi16('\t');
    // Eight UTF-16 characters are compared at once, and only while eight remain, so nothing beyond
    // end is read. The rest is left to the loop below.
    for (; position + 8 <= end; position += 8) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + position));
        const __m128i marks
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(chars, lineFeed), _mm_cmpeq_epi16(chars, dollar)),
                           _mm_cmpeq_epi16(chars, tab));
        // The mask has two bits per character, so the bit position is halved: a mark in the third
        // character sets bits 4 and 5, and 4 / 2 gives offset 2.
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
    // Set only for a tab before the comment; it decides whether columns must be counted or can be
    // taken as character offsets.
    bool tabs;
};

// Splits one fixed-field line [begin, end) of text into slices[base + field].
void splitFixedLine(const QChar *text, int begin, int end, bool tabs, const LineLayout &layout, FieldSlice *slices)
{
    // The layout is recognised by its address, so this shortcut needs smallLine itself to be
    // passed. Starts and ends are capped at the line's end: a line of 20 characters gives lengths
    // 8, 8 and 4, then empty slices.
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
        // Walks the characters with their display column, a tab jumping to the next multiple of 8.
        // In "GRID", tab, "1" the tab stands at column 4 and moves on to 8, so "1" starts the
        // second region and the tab stays in the first.
        int region = 0;
        int column = 0;
        for (int i = begin; i < end; ++i) {
            while (region + 1 < layout.regions && column >= layout.column[region + 1])
                starts[++region] = i;
            column = text[i].unicode() == '\t' ? (column / 8 + 1) * 8 : column + 1;
        }
        // Regions that the line does not reach become empty slices at its end.
        while (region + 1 < layout.regions)
            starts[++region] = end;
    }
    // One more start than regions, so that the last region's length comes out of the same
    // subtraction.
    starts[layout.regions] = end;
    for (int r = 0; r < layout.regions; ++r) {
        // Field 0 must be skipped: slot 0 of this line is slot 10 of the line before it, which
        // would otherwise be overwritten.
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
    // Stops one part early, so further commas stay inside the last part. With ten parts,
    // "GRID,1,,0." gives "GRID", "1", an empty part and "0.".
    for (int i = begin; i < end && part < count - 1; ++i) {
        if (text[i].unicode() == ',') {
            parts[part++] = {start, i - start};
            start = i + 1;
        }
    }
    if (part < count) {
        parts[part++] = {start, end - start};
        // The missing parts are written as empty slices, because the slots may still hold those of
        // an earlier card.
        while (part < count)
            parts[part++] = {end, 0};
    }
}

bool isBlankRange(const QChar *text, int begin, int end)
{
    for (int i = begin; i < end; ++i) {
        if (!FieldChars::isTrimmedChar(text[i].unicode()))
            return false;
    }
    return true;
}

// The end of a fixed-field line's first field (columns 0-7, tabs stopping at multiples of 8).
int firstFieldEnd(const QChar *text, int begin, int end, bool tabs)
{
    if (!tabs)
        return std::min(begin + 8, end);
    // A tab can close the field early: in "GRID", tab, "*" the end lies right after the tab, so
    // the star does not belong to the first field and does not make the line a large-field one.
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
    // One vector comparison settles the first eight characters when there are that many; the loop
    // goes on behind them or, for a shorter range, checks them all.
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

// The split leaves the vector with room for all lines; resizing to the returned count cuts off the
// slots that were not written. Slot 0 is a placeholder, so even an empty text gives one slice.
QVector<FieldSlice> DCard::splitFields(const QStringRef &text)
{
    QVector<FieldSlice> slices;
    slices.resize(splitInto(text, slices));
    return slices;
}

// Fills the slices so that slot n is field n of the card, ten per logical line, and returns the
// number of slots in use, which is at least 1. Sets FreeField and LargeField on the way. Slots
// beyond the returned count must not be read.
int DCard::splitInto(const QStringRef &text, QVector<FieldSlice> &slices)
{
    flags &= ~(FreeField | LargeField | Split | Validated);
    const QChar *data = text.constData();
    const int size = text.size();

    // Lines with their "$" comments cut: [begin, end). Comment lines inside the card are skipped.
    QVarLengthArray<Line, 16> lines;
    // Each round takes one text line. Only the first "$" cuts it; marks behind the cut are passed
    // over until the line feed, so a tab in a comment does not set tabs.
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
        // A line that begins with "$" is dropped entirely and takes up no field numbers. An empty
        // line also has its cut at its beginning, but nothing behind it, so it is kept and counts
        // as ten empty fields.
        const bool commentLine = cut == begin && cut < end;
        if (!commentLine)
            lines.append({begin, cut, tabs});
        if (end >= size)
            break;
        begin = end + 1;
    }
    // A text that ends in a line break yields one more, empty line; without this it would add ten
    // fields to the card. Only one blank last line is removed.
    if (!lines.isEmpty() && isBlankRange(data, lines.last().begin, lines.last().end))
        lines.removeLast();

    bool free = false;
    if (!lines.isEmpty()) {
        const int begin = lines.first().begin;
        // Nine characters are searched, so that a comma right after a name of eight is still seen.
        // The first line decides for the whole card; later lines are not examined again.
        free = holds(data, begin, std::min(lines.first().end, begin + 9), ',');
    }
    if (free)
        flags |= FreeField;

    // Room for every line at once (each adds at most ten fields); every slot up to the count
    // returned is written.
    const int room = 1 + 10 * lines.size();
    if (slices.size() < room)
        slices.resize(room);
    // Taken once after the resize; the pointer stays valid because the vector does not change size
    // below.
    FieldSlice *const all = slices.data();
    all[0] = FieldSlice();
    int used = 1;
    for (int l = 0; l < lines.size(); ++l) {
        const int begin = lines[l].begin;
        const int end = lines[l].end;
        // The line's field 1 goes to base + 1. The first line has base 0 and fills slots 1 to 10,
        // the second has base 10 and fills 11 to 20, so field 12 is the second line's first data
        // field.
        const int base = used - 1;
        used = base + 11;
        FieldSlice *line = all + base;
        bool large;
        if (free) {
            int firstEnd = begin;
            while (firstEnd < end && data[firstEnd].unicode() != ',')
                ++firstEnd;
            // Decided anew for each logical line, so one card may mix small and large lines.
            large = hasStar(data, begin, firstEnd);
            if (!large) {
                splitFreeLine(data, begin, end, 10, line + 1);
            } else {
                // Six parts match the fixed layout: name and four data fields are kept, and the
                // sixth, with the rest of the line, is dropped.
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
        // The second half of the pair is not there, so only slots base + 1 to base + 5 were
        // written and the count ends behind them: a card of one large line returns 6.
        if (l + 1 >= lines.size()) {
            used = base + 6;
            break;
        }
        ++l;
        const int secondBegin = lines[l].begin;
        const int secondEnd = lines[l].end;
        if (free) {
            // The first part is the continuation field and is dropped; the other five become
            // fields 6 to 10.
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

// Finds the definition at an index, or with searchForward the next one behind it that is not
// ignored. Returns null before the card is resolved. The pointer leads into the definition's own
// map and is not owned by the caller.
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
    // The failure code is set before each attempt and has a meaning only when false is returned. A
    // field without one of these types is accepted as it stands, and the validation pass then
    // keeps its raw text.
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

// Compares the text in upper case with the entries as they are, so an entry must be in upper case
// to match. A text longer than the 64-character buffer matches none.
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
    // Without a definition the result is a default value that reports no failure.
    if (!definition)
        return value;
    // This is the index in the definition, not the field number on the card. In a repeated group
    // many fields share one index, and fieldDefinition() finds its way back by it.
    value.index = quint16(definition->index);
    if (wide)
        value.flags |= FieldValue::DoublePrecision;
    // Blank is settled before mustBeBlank and the type, so an empty field can fail only by being
    // required.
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
        // The alternate type is tried on a copy. If it does not fit either, the failure reported
        // is that of the field's main type.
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
    // A value read by the alternate type is judged by the alternate character list, and the
    // numeric limit below is not applied to it.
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
    // An integer 0 in a foreign-key field is no reference. Validation later looks for this flag to
    // mark the card as holding references.
    if ((value.flags & FieldValue::IntValue) && value.intValue != 0
        && definition->keyKind == FieldDefinition::ForeignKey)
        value.flags |= FieldValue::ForeignRef;
    return value;
}

} // namespace

// The width is measured before trimming, so a 16-character field holding just "1" is still marked
// DoublePrecision.
FieldValue DCard::resolveField(const FieldDefinition *definition, const QStringRef &text, bool lenient)
{
    return resolveTrimmed(definition, FieldChars::trimmedField(text), text.size() > 8, lenient);
}

// Must use the layout that the last validation settled on, because the same index can mean another
// field in the alternate one.
const FieldDefinition *DCard::fieldDefinition(const FieldValue &value) const
{
    if (!(flags & Resolved) || !definition)
        return nullptr;
    const QMap<int, FieldDefinition> &layout = (flags & AlternateLayout) ? definition->altFields : definition->fields;
    const auto found = layout.constFind(value.index);
    return found == layout.constEnd() ? nullptr : &found.value();
}

// How far one pass came: when it fails, the field number, kind and slice of the first field it
// could not accept. The field number also serves to compare two failed passes.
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
    // Two pairs of parallel vectors, the keys being field numbers. The text keys are a subset of
    // the value keys, since a text is stored only next to a value.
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
    // Callers must come in ascending field order, as nothing is sorted here; a repeat of the last
    // key replaces its value. The sorted maps are built straight from these vectors.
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

// Matches the slices with one layout in a single walk, stopping at the first field that fails. Two
// counters run side by side: n is the field number on the card and d the index in the layout. They
// stay level until a repeated group takes more fields than it has definitions. The card itself is
// not changed; values go into the buffer.
DCard::PassResult DCard::runPass(const QStringRef &text, const FieldSlice *slices, int count, bool alternate,
                                 PassBuffer &buffer) const
{
    const bool lenient = flags & Lenient;
    const QMap<int, FieldDefinition> &layout = alternate ? definition->altFields : definition->fields;
    const QChar *const characters = text.constData();
    PassResult result;
    int d = 2;
    // While this holds members, fields are matched with them in turn and p is the member due next.
    QVarLengthArray<const FieldDefinition *, 8> group;
    int p = 0;
    // Set when a group ends and kept for the rest of the pass. From then on d is only the lowest
    // index that may come next, so definitions are searched forward from it.
    bool resync = false;
    // While set, v holds the failure that ended a group. It is reported only if no later
    // definition accepts a field; one that does shows that the list simply ended there.
    bool pending = false;
    FieldValue v;

    auto store = [&buffer](int n, const FieldValue &value, const FieldDefinition *def, QStringView trimmed)
        __attribute__((always_inline))
    {
        // Blank fields that are allowed leave no entry, so the card's value map holds filled and
        // failed fields only.
        if ((value.flags & FieldValue::Blank) && !value.failure)
            return;
        buffer.insert(n, value);
        // For fields of no known type the value carries no content, so their trimmed text is kept
        // beside it.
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
        // Gives the same answer as definitionFor(), but starts at the place of the last lookup.
        // After three steps short of the index, or when asked for one that is not further on, it
        // falls back to a search of the map.
        QMap<int, FieldDefinition>::const_iterator at = last;
        if (at != layout.constEnd() && at.key() < index) {
            for (int step = 0; at != layout.constEnd() && at.key() < index && step < 3; ++step)
                ++at;
            if (at != layout.constEnd() && at.key() < index)
                at = layout.lowerBound(index);
        } else {
            at = layout.lowerBound(index);
        }
        // Remembered before ignored definitions are skipped, so the next lookup does not start too
        // far on.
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
        // Layout indexes count continuation fields too, so d moves along with n: d is 10 at field
        // 10, 11 at field 11 and 12 at the next data field. Inside or after a group d no longer
        // follows n and must stay.
        if (isContinuation(n)) {
            if (group.isEmpty() && !resync)
                ++d;
            continue;
        }
        const FieldSlice &slice = slices[n];
        const QStringView t(characters + slice.position, slice.length);
        const QStringView trimmed = FieldChars::trimmedField(t);
        const bool wide = t.size() > 8;
        const bool empty = trimmed.isEmpty();

        if (!group.isEmpty()) {
            const FieldDefinition *member = group[p];
            // A nested member keeps taking fields as long as they fit it. Once p stands at a
            // nested N followed by M, the fields 1, 2, X, where X fits only M, go to N, N and M,
            // and N is due again.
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
            // In a list with a single member an empty field is just a gap, even if the member is
            // required, and the list goes on behind it.
            if ((v.failure & FieldValue::RequiredEmpty) && group.size() == 1)
                continue;
            // The field fits no due member, so the group is over. The same field is now tried
            // below against the definitions that follow the group.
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
            // The group's own failure says more than "should be blank", so it is reported, and its
            // value is stored for errorText() to read.
            if (pending) {
                buffer.insert(n, v);
                return fail(n, problemKind(v));
            }
            return fail(n, CardProblem::FieldNotBlank);
        }
        d = def->index;
        // After a group, blank fields are passed over without using up a definition, so the next
        // filled field can still meet it. A definition that must be blank is the exception, as
        // such a field is what it waits for.
        if (resync && empty) {
            if (def->mustBeBlank)
                ++d;
            continue;
        }
        v = resolveTrimmed(def, trimmed, wide, lenient);
        // After a group the position is uncertain, so the later definitions are tried in order and
        // the first that fits wins. If index 8 wants an integer and index 9 a text, "ABC" goes to
        // 9 and d continues at 10. If none fits, the first failure stands.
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
        // Stored before the failure is checked, because the error message takes the failure bits
        // from the card's values.
        store(n, v, def, trimmed);
        if (v.failure)
            return fail(n, problemKind(v));
        // Gathers the run of repeated definitions from this one on. With 5 and 6 repeated and 7
        // not, the group is 5 and 6, d becomes 7 for the time after it, and p is 1, since the
        // current field has already used 5.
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

// For slices made beforehand: they must belong to this same text, with slot n for field n and the
// name in slot 1. The card's name must already be stored, as the definition is looked up by it.
bool DCard::validate(const QStringRef &text, const QVector<FieldSlice> &slices, CardProblem *problem)
{
    return validateSlices(text, slices.constData(), slices.size(), problem);
}

// Finds the definition, runs the main and if need be the alternate layout, takes over the values
// of the better pass and derives the ID and key flags from them. The three early exits leave
// values and Validated unset by this run.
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
    // A card that is validated again keeps the definition found before; storing a name clears the
    // flag and forces a new lookup.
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

    // Two buffers, because the values of the main pass must survive a try of the alternate layout
    // that comes off worse.
    thread_local PassBuffer buffers[2];
    PassBuffer *winner = &buffers[0];
    winner->clear();
    PassResult result = runPass(text, slices, count, false, *winner);
    if (!result.ok && !definition->altFields.isEmpty()) {
        PassBuffer &alternate = buffers[1];
        alternate.clear();
        const PassResult altResult = runPass(text, slices, count, true, alternate);
        // The alternate layout wins when it fits or gets further. If the main one fails at field 5
        // and the alternate at 12, the latter's error is reported; on a tie the main layout stays.
        if (altResult.ok || altResult.field > result.field) {
            result = altResult;
            winner = &alternate;
            flags |= AlternateLayout;
        }
    }
    // Also taken over after a failed pass: the card then holds the values up to the failing field,
    // which the error message needs.
    values = FieldMap<FieldValue>::fromSorted(winner->keys.data(), winner->values.data(), int(winner->keys.size()));
    rawTexts
        = FieldMap<QString>::fromSorted(winner->textKeys.data(), winner->texts.data(), int(winner->textKeys.size()));
    // Only after the maps are built, since trimming can replace the vectors that winner points to.
    buffers[0].trim();
    buffers[1].trim();

    // Says that a layout was run, not that the card is correct; that is told by the return value.
    flags |= Validated;
    int keyIndex = 0;
    // The primary key has precedence, and the flag records which kind the ID is, so that
    // expandIds() can start from the same field.
    if (definition->primaryKeyIndex > 0) {
        keyIndex = definition->primaryKeyIndex;
        flags |= PrimaryKeyId;
    } else if (definition->secondaryKeyIndex > 0) {
        keyIndex = definition->secondaryKeyIndex;
        flags |= SecondaryKeyId;
    }
    if (keyIndex > 0) {
        const auto key = values.constFind(keyIndex);
        // A key field that is missing or holds no integer gives ID 0.
        id = (key != values.constEnd() && (key->flags & (FieldValue::IntValue | FieldValue::IntDofValue)))
            ? key->intValue
            : 0;
        // Several IDs are recognised in the main layout only, and only when the key field's value
        // was read by a key definition.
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

// Reads one row of delimited text as a card. The name is the first column, cut to 8 characters and
// put in upper case, without the pattern check of storeName(). Columns count as card fields, so
// the tenth and eleventh are passed over as continuation fields.
bool DCard::parseDelimited(const QStringRef &row, QChar delimiter, bool lenient, CardProblem *problem)
{
    values.clear();
    rawTexts.clear();
    flags = FreeField | (lenient ? Lenient : 0);
    id = 0;
    std::memset(storedName, 0, sizeof storedName);
    if (problem) {
        problem->card = this;
        // Preset for the two exits below, an empty row and a row with no delimiter; validation
        // resets it.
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
    // An empty slot 0 and the name in slot 1 give the same numbering as splitInto().
    slices.append(FieldSlice());
    slices.append({0, nameLength});
    int start = first + 1;
    // Runs one step beyond the last character to close the last column. With ";" the row
    // "GRID;5;;1" gives "5", an empty text and "1" as fields 2 to 4, and a trailing delimiter adds
    // an empty field.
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

// Returns a copy of this card for each further ID in its list; the card's own ID is not among
// them. The IDs 1, THRU, 4, 9 give copies with 2, 3, 4 and 9. The result is empty unless
// validation has set MultipleIds. The problem is written to only when the limit cuts the list
// short, so callers must clear it beforehand.
QVector<DCard> DCard::expandIds(CardProblem *problem, int limit) const
{
    QVector<DCard> cards;
    if (!(flags & MultipleIds) || !(flags & Resolved))
        return cards;
    const int keyIndex = (flags & PrimaryKeyId) ? definition->primaryKeyIndex : definition->secondaryKeyIndex;
    bool through = false;
    // The last ID reached, from which a THRU range continues.
    int running = id;
    auto append = [&cards, this](int value) {
        cards.append(*this);
        // Only the ID differs; the copy keeps the values and flags of the whole card.
        cards.last().id = value;
    };
    // Starts behind the key field, whose ID this card already has.
    for (auto value = values.upperBound(keyIndex); value != values.constEnd(); ++value) {
        // Words other than THRU are passed over. Both this and the skip below leave through as it
        // is, so it holds until the next integer.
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
        // An integer in a field that is no key makes no card, but it still ends a pending THRU.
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
                    // Checked before each copy: with a limit of 3, the range 1 THRU 10 gives 2, 3
                    // and 4 and then stops.
                    truncated = cards.size() >= limit;
                    if (!truncated)
                        append(++running);
                }
            }
            // The copies made so far are still returned, so only the problem tells a caller that
            // the list is incomplete. Its text is the range's end, not the field as written.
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
