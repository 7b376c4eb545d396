#include "core/card/bulklines.h"

#include "core/card/cardrule.h"
#include "core/card/cardsplitter.h"
#include "core/run/pooljobs.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

// Characters worth a part of their own when a text is read in parts.
const int partCharacters = 1 << 20;

// The start of the line that holds a position.
int lineStartOf(const QString &text, int position)
{
    return position > 0 ? text.lastIndexOf(QLatin1Char('\n'), position - 1) + 1 : 0;
}

// The first line start at or after a position.
int lineStartFrom(const QString &text, int position)
{
    if (position <= 0 || text.at(position - 1) == QLatin1Char('\n'))
        return position;
    const int lineEnd = text.indexOf(QLatin1Char('\n'), position);
    return lineEnd < 0 ? text.size() : lineEnd + 1;
}

// Reads the lines that begin in [from, end), from a line start: a replication line only when it
// ends by end. An ENDDATA line ends the reading when endData is null; otherwise the starts of
// the ENDDATA lines go there and the reading goes on.
void readLines(const QString &text, int from, int end, BulkLines &lines, QVector<int> *endData)
{
    const QChar *data = text.constData();
    for (int position = from; position < end;) {
        int lineEnd = text.indexOf(QLatin1Char('\n'), position);
        if (lineEnd < 0)
            lineEnd = text.size();
        const ushort first = data[position].unicode();
        if (first == '=' || first == 'B' || first == 'b' || first == 'E' || first == 'e') {
            const QStringRef line(&text, position, lineEnd - position);
            const int length = qMin(lineEnd + 1, text.size()) - position;
            if (first == '=') {
                if (position + length <= end)
                    lines.replications.append({position, length});
            } else if (first == 'E' || first == 'e') {
                if (CardRule::isEndData(line)) {
                    if (!endData)
                        return;
                    endData->append(position);
                }
            } else if (CardRule::isSectionLine(line)) {
                const int part = BulkLines::partOf(line);
                if (part != BulkLines::noPart)
                    lines.partStarts.append({position, part});
            }
        }
        position = lineEnd + 1;
    }
}

// The entries of a list from the first at or after from to the last before to, in order.
template<typename Entry> void appendBetween(QVector<Entry> &to, const QVector<Entry> &from, int first, int end)
{
    for (const Entry &entry : from) {
        if (entry.position >= first && entry.position < end)
            to.append(entry);
    }
}

} // namespace

BulkLines BulkLines::scan(const QString &text, int from, int to)
{
    BulkLines lines;
    const int end = to < 0 ? text.size() : qMin(to, text.size());
    readLines(text, lineStartOf(text, from), end, lines, nullptr);
    return lines;
}

BulkLines BulkLines::ofText(const QString &text, int parts)
{
    if (parts <= 0)
        parts = qBound(1, text.size() / partCharacters, 4 * PoolJobs::width());
    if (parts == 1) {
        const int start = CardSplitter::bulkDataStart(text);
        // The "BEGIN BULK" line itself may begin a part.
        BulkLines lines = scan(text, start > 0 ? start - 1 : 0);
        lines.bulkStart = start;
        return lines;
    }
    // Each part, from a line start to the next part's, is read whole: where the bulk data begins
    // and ends is known once every part has been read.
    struct Part
    {
        int begin = 0;
        int end = 0;
        int bulkStart = -1;
        QVector<int> endData;
        BulkLines lines;
    };
    QVector<Part> read(parts);
    for (int k = 0; k < parts; ++k) {
        read[k].begin = k == 0 ? 0 : read.at(k - 1).end;
        read[k].end = k + 1 == parts
            ? text.size()
            : qMax(read.at(k).begin, lineStartFrom(text, int(qint64(text.size()) * (k + 1) / parts)));
    }
    PoolJobs::run(parts, [&text, &read](int k) {
        Part &part = read[k];
        part.bulkStart = CardSplitter::bulkDataStart(text, part.begin, part.end);
        readLines(text, part.begin, part.end, part.lines, &part.endData);
    });
    BulkLines lines;
    for (const Part &part : qAsConst(read)) {
        if (part.bulkStart >= 0) {
            lines.bulkStart = part.bulkStart;
            break;
        }
    }
    const int from = lineStartOf(text, lines.bulkStart > 0 ? lines.bulkStart - 1 : 0);
    int end = text.size();
    for (const Part &part : qAsConst(read)) {
        const auto after = std::lower_bound(part.endData.cbegin(), part.endData.cend(), from);
        if (after != part.endData.cend()) {
            end = *after;
            break;
        }
    }
    for (const Part &part : qAsConst(read)) {
        if (part.begin >= end)
            break;
        appendBetween(lines.partStarts, part.lines.partStarts, from, end);
        appendBetween(lines.replications, part.lines.replications, from, end);
    }
    return lines;
}

int BulkLines::partOf(const QStringRef &line)
{
    const int comment = line.indexOf(QLatin1Char('$'));
    QString words = (comment < 0 ? line : line.left(comment)).toString().toUpper();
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

bool BulkLines::hasParts() const
{
    for (const PartStart &start : partStarts) {
        if (start.part != 0)
            return true;
    }
    return false;
}
