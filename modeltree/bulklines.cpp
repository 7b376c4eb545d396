/*
 * Finds the lines of a bulk data text that are no cards: those that start with "=" and the section
 * lines that begin a part, by their position in the text. ofText() picks where to start, scan()
 * walks line by line to the end data line or the given end, and partOf() turns a section line into
 * the part number that hasParts() later looks at.
 */
#include "modeltree/bulklines.h"

#include "core/card/cardrule.h"
#include "core/card/cardsplitter.h"

#include <QHash>
#include <QStringList>

#include <limits>

BulkLines BulkLines::scan(const QString &text, int from, int to)
{
    BulkLines lines;
    const int end = to < 0 ? text.size() : qMin(to, text.size());
    const QChar *data = text.constData();
    // Backs up to the start of the line that holds from: with a newline at 2, a from of 4 gives 3.
    int position = from > 0 ? text.lastIndexOf(QLatin1Char('\n'), from - 1) + 1 : 0;
    while (position < end) {
        int lineEnd = text.indexOf(QLatin1Char('\n'), position);
        if (lineEnd < 0)
            lineEnd = text.size();
        const ushort first = data[position].unicode();
        if (first == '=' || first == 'B' || first == 'b' || first == 'E' || first == 'e') {
            const QStringRef line(&text, position, lineEnd - position);
            const int length = qMin(lineEnd + 1, text.size()) - position;
            if (first == '=') {
                // A line that runs past end, its newline counted, is left out.
                if (position + length <= end)
                    lines.replications.append({position, length});
            } else if (first == 'E' || first == 'e') {
                if (CardRule::isEndData(line))
                    break;
            } else if (CardRule::isSectionLine(line)) {
                const int part = partOf(line);
                if (part != noPart)
                    lines.partStarts.append({position, part});
            }
        }
        position = lineEnd + 1;
    }
    return lines;
}

BulkLines BulkLines::ofText(const QString &text)
{
    // Stepping back one character lands in the line before start, and scan() then goes back to
    // where that line begins.
    const int start = CardSplitter::bulkDataStart(text);
    // The "BEGIN BULK" line itself may begin a part.
    return scan(text, start > 0 ? start - 1 : 0);
}

int BulkLines::partOf(const QStringRef &line)
{
    const int comment = line.indexOf(QLatin1Char('$'));
    QString words = (comment < 0 ? line : line.left(comment)).toString().toUpper();
    // Both separators become blanks, so "begin super=3 $ x" gives the tokens BEGIN, SUPER and 3,
    // and thus part 3.
    words.replace(QLatin1Char('='), QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char(' '));
    const QStringList tokens = words.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (tokens.size() < 2 || tokens.at(0) != QLatin1String("BEGIN"))
        return noPart;
    int at = 1;
    if (tokens.at(1) == QLatin1String("BULK")) {
        if (tokens.size() == 2)
            return 0;
        at = 2;
    }
    // The rest is keywords, each with its number.
    if ((tokens.size() - at) % 2 != 0)
        return noPart;
    QHash<QString, int> numbers;
    for (; at < tokens.size(); at += 2) {
        bool ok = false;
        const int number = tokens.at(at + 1).toInt(&ok);
        // A number that is negative or does not fit an int, or a repeated keyword, voids the whole
        // line.
        if (!ok || number < 0 || numbers.contains(tokens.at(at)))
            return noPart;
        numbers.insert(tokens.at(at), number);
    }
    const QString super = QStringLiteral("SUPER");
    // An alternate mass of a superelement goes with the superelement's own cards and points.
    if (numbers.contains(super)
        && (numbers.size() == 1 || (numbers.size() == 2 && numbers.contains(QStringLiteral("MASSID")))))
        return numbers.value(super);
    const QString auxiliary = QStringLiteral("AUXMODEL");
    if (numbers.size() == 1 && numbers.contains(auxiliary)
        && numbers.value(auxiliary) < std::numeric_limits<int>::max())
        return auxiliaryModelPart(numbers.value(auxiliary));
    return noPart;
}

// Part 0 is that of a plain BEGIN BULK, so a text with no other section line has no parts.
bool BulkLines::hasParts() const
{
    for (const PartStart &start : partStarts) {
        if (start.part != 0)
            return true;
    }
    return false;
}
