/*
 * Builds a regular expression that finds a value in one 8-character field of a card, and the
 * template that writes the same or another field. findPattern() starts at the card name, skips to
 * the lower of the two fields, then captures that field, the gap and the higher field;
 * replaceTemplate() puts the captured parts back around the new value. Both must get the same
 * Input, because the group numbers depend on which field comes first.
 */
#include "search/cardsearchpattern.h"

#include "core/regex/dregularexpression.h"
#include "core/regex/dscriptengine.h"
#include "core/regex/idlist.h"

#include <QLocale>
#include <QRegularExpression>

const QString CardSearchPattern::allCards = QStringLiteral("[ALL]");

namespace {

// The rest of a line, its line break and the continuation marker field of the next line.
const QString lineSkip = QStringLiteral(".*\\n[ +].{7}");
const QLatin1Char tilde('~');

QString shortestReal(double value)
{
    // Gives the fewest digits that read back as the same double, so 0.10 becomes 0.1.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The gap between the end of field first (at position in its line) and the start of field last.
QString gapGroup(int first, int last, int position)
{
    // Adjacent fields have no gap, but the empty group keeps the numbers of the groups after it.
    if (last - first < 2)
        return QStringLiteral("()");
    // The right side is the number of the last field on this line. For fields 3 and 6 at position
    // 3 it is 10, and the gap is 8 * 2 = 16 characters.
    if (last <= first - position + 10)
        return QStringLiteral("(.{%1})").arg(8 * (last - first - 1));
    QString gap = QStringLiteral("(");
    int target = position + (last - first);
    // Each lineSkip ends behind the marker field, so the rest is counted from field 2. For fields
    // 8 and 13 at position 8, target 13 takes one line skip and becomes 3, leaving 8 * 3 - 16 = 8
    // characters.
    while (target > 10) {
        gap += lineSkip;
        target -= 10;
    }
    return gap + QStringLiteral(".{%1})").arg(8 * target - 16);
}

} // namespace

QString CardSearchPattern::refuse(const QString &message, bool *ok)
{
    *ok = false;
    return message;
}

QString CardSearchPattern::fieldRefusal(int field)
{
    // Refuses 11 and 21 but lets 10 and 20 pass. For field 11, fieldSkip() would arrive at a width
    // of 8 * 1 - 16 = -8.
    if (field > 10 && field % 10 == 1)
        return tr("Field %1 is a continuation field and cannot be used").arg(field);
    return QString();
}

QString CardSearchPattern::charValue(const QString &text, bool *ok)
{
    // Trimmed as get_char compares the field.
    const QString value = text.trimmed();
    // Measured after trimming, so surrounding blanks do not count toward the field width.
    if (value.size() > 8)
        return refuse(tr("'Char' option requires no more than 8 characters"), ok);
    if (value.contains(tilde))
        return refuse(tr("'Char' option does not accept the character '~'"), ok);
    *ok = true;
    return value;
}

QString CardSearchPattern::scriptLiteral(const QString &value, bool forTemplate)
{
    QString literal;
    for (const QChar c : value) {
        // A letter written as a word could be read as the name of a capture group.
        if (c.isLetter())
            literal += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            CaptureScript::appendEscaped(literal, QStringView(&c, 1));
    }
    if (forTemplate)
        literal.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return literal;
}

QString CardSearchPattern::findValue(int type, const QString &text, bool *ok)
{
    *ok = true;
    switch (type) {
    case FindAsIs:
        if (text.size() != 8)
            return refuse(tr("'As Is' option requires exactly 8 characters"), ok);
        // The text goes in as pattern text, unescaped, so it may hold groups of its own, which
        // replaceTemplate() has to count.
        return QLatin1Char('(') + text + QLatin1Char(')');
    case FindChar: {
        const QString value = charValue(text, ok);
        if (!*ok)
            return value;
        // The range .{1,8} also accepts a field cut short by the end of the line, but not a
        // missing one.
        return QStringLiteral("(?<x>~get_char('x')=='%1'~.{1,8})").arg(scriptLiteral(value, false));
    }
    case FindInteger: {
        bool converted = false;
        const int value = DScriptEngine::toInt(text, &converted);
        if (!converted)
            return refuse(tr("Unable to convert '%1' to integer").arg(text), ok);
        return QStringLiteral("(?<x>~get_int('x')==%1~.{1,8})").arg(value);
    }
    case FindReal:
    case FindFuzzy: {
        bool converted = false;
        const double value = text.toDouble(&converted);
        if (!converted)
            return refuse(tr("Unable to convert '%1' to real number").arg(text), ok);
        // An exact search writes the converted number; a fuzzy one writes the text as typed and
        // passes its count of significant digits to get_real().
        if (type == FindReal)
            return QStringLiteral("(?<x>~get_real('x')==%1~.{1,8})").arg(shortestReal(value));
        return QStringLiteral("(?<x>~get_real('x',%2)==%1~.{1,8})").arg(text, QString::number(significantDigits(text)));
    }
    case FindIdList:
        // A "~" would end the condition; no ID list holds one.
        if (!IdList().setText(text) || text.contains(tilde))
            return refuse(tr("Error processing the ID list"), ok);
        return QStringLiteral("(?<x>~check_id('x', '%1')~.{1,8})").arg(scriptLiteral(text, false));
    default:
        return refuse(tr("Unknown option"), ok);
    }
}

QString CardSearchPattern::replaceValue(int type, const QString &text, bool *ok)
{
    *ok = true;
    switch (type) {
    case ReplaceAsIs: {
        // An empty text blanks the field: eight blanks, not none, keep the following fields in
        // their columns.
        const QString value = text.isEmpty() ? QString(8, QLatin1Char(' ')) : text;
        if (value.size() != 8)
            return refuse(tr("'As Is' option requires exactly 8 characters"), ok);
        return value;
    }
    case ReplaceChar: {
        const QString value = charValue(text, ok);
        if (!*ok)
            return value;
        return QStringLiteral("~put_char('%1')~").arg(scriptLiteral(value, true));
    }
    case ReplaceInteger: {
        bool converted = false;
        const int value = DScriptEngine::toInt(text, &converted);
        if (!converted)
            return refuse(tr("Unable to convert '%1' to integer").arg(text), ok);
        return QStringLiteral("~put_int(%1,true)~").arg(value);
    }
    case ReplaceReal: {
        bool converted = false;
        const double value = text.toDouble(&converted);
        if (!converted)
            return refuse(tr("Unable to convert '%1' to real number").arg(text), ok);
        return QStringLiteral("~put_real(%1)~").arg(shortestReal(value));
    }
    case ReplaceIntEq:
        // The text is the script's argument as typed, not converted first, so it can be an
        // expression.
        return QStringLiteral("~put_int(") + text + QStringLiteral(",true)~");
    case ReplaceRealEq:
        return QStringLiteral("~put_real(") + text + QStringLiteral(")~");
    default:
        return refuse(tr("Unknown option"), ok);
    }
}

QString CardSearchPattern::cardNamePart(const QStringList &names)
{
    // Any card's first line: a name beginning with a letter in column 1 (in small, large or free
    // field), never a continuation line or a comment line.
    if (names.contains(allCards))
        return QStringLiteral("(?:[A-Za-z].{7})");
    QStringList padded;
    // Padding to the full field keeps "CBAR" from matching a "CBARAO" card and puts field 2 right
    // behind the name.
    for (const QString &name : names)
        padded << name.leftJustified(8, QLatin1Char(' '));
    return QStringLiteral("(?:") + padded.join(QLatin1Char('|')) + QLatin1Char(')');
}

QString CardSearchPattern::fieldSkip(int field, int *position)
{
    if (field <= 2) {
        *position = field;
        return QString();
    }
    QString skip;
    while (field > 10) {
        skip += lineSkip;
        field -= 10;
    }
    *position = field;
    // Counted from field 2, as the name or marker field is already behind. Field 5 gives .{24};
    // field 13 takes one line skip, becomes 3 and gives .{8}.
    return skip + QStringLiteral(".{%1}").arg(8 * field - 16);
}

QString CardSearchPattern::findPattern(const Input &input, bool replaceLayout, bool *ok)
{
    const QString value = findValue(input.findType, input.findText, ok);
    if (!*ok)
        return value;
    QString refusal = fieldRefusal(input.findField);
    if (refusal.isEmpty() && replaceLayout)
        refusal = fieldRefusal(input.replaceField);
    if (!refusal.isEmpty())
        return refuse(refusal, ok);

    const int u = input.findField;
    const int v = replaceLayout ? input.replaceField : u;
    const int first = qMin(u, v);
    const int last = qMax(u, v);
    int position = 0;
    // \K drops the card name and the skipped fields from the match, so a replacement rewrites only
    // what comes after them.
    QString pattern = QLatin1Char('^') + cardNamePart(input.cardNames) + QStringLiteral("(?:")
        + fieldSkip(first, &position) + QStringLiteral(")\\K");
    const QString anyField = QStringLiteral("(.{1,8})");
    pattern += u <= v ? value : anyField;
    if (u != v)
        pattern += gapGroup(first, last, position) + (u < v ? anyField : value);
    return pattern;
}

QString CardSearchPattern::replaceTemplate(const Input &input, bool *ok)
{
    *ok = true;
    const QString refusal = fieldRefusal(input.replaceField);
    if (!refusal.isEmpty())
        return refuse(refusal, ok);
    const QString value = replaceValue(input.replaceType, input.replaceText, ok);
    if (!*ok)
        return value;
    const int u = input.findField;
    const int v = input.replaceField;
    if (u < v) {
        // The groups of an "As is" value come before the gap.
        const int inner = input.findType == FindAsIs ? qMax(0, QRegularExpression(input.findText).captureCount()) : 0;
        // With the find text 12(34)56 the whole value is group 1 and (34) is group 2, so inner is
        // 1 and the gap is \{3}.
        const QString gap = inner ? QStringLiteral("\\{%1}").arg(2 + inner) : QStringLiteral("\\2");
        return QStringLiteral("\\1") + gap + value;
    }
    // Here the found value stands behind the gap, so groups inside it cannot shift \2, and \3 is
    // the whole found field.
    if (u > v)
        return value + QStringLiteral("\\2\\3");
    return value;
}
