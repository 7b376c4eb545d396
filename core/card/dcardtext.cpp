#include "core/card/dcard.h"

#include "core/card/cardlibrary.h"
#include "core/regex/dscriptengine.h"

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

int DCard::valueFormat(int format) const
{
    // An 8-character name leaves no room for the large-field "*" that marks large lines (the
    // free-field "*," form would put its comma beyond the 9 characters that mark free field):
    // such a card is written in free field with 8 fields a line, with the texts of large field.
    if (CardFormat::isLarge(format) && (flags & Resolved) && definition->name.size() >= 8)
        return format | CardFormat::FreeField;
    return format;
}

QString DCard::toText(int format) const
{
    if (!(flags & Validated) || !(flags & Resolved))
        return QString();
    QString name = QString::fromLatin1(definition->name.left(8));
    // A card without data fields is its name alone in every format.
    if (values.isEmpty())
        return name + QLatin1Char('\n');
    // A card whose values take the texts of large field in free field has the layout of free field.
    const int layout = CardFormat::isLarge(format) && name.size() == 8 ? int(CardFormat::FreeField) : format;
    format = valueFormat(format);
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
