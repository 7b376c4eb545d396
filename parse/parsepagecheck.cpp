/*
 * Checks a result text against what one table read from it. Construction collects the titles of
 * the table's first patterns and cuts the text into titled parts in one pass over its lines. As
 * rows are read, rowRead adds each to the part that holds its position, and findings, called after
 * the last row, compares those counts with the row lines seen. Only for a part without rows are
 * the first patterns matched again, to tell an unread header from unread rows.
 */
#include "parse/parsepagecheck.h"

#include "parse/parsetable.h"
#include "parse/patterntitle.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const int linesPerStopQuestion = 4096;

int firstNonBlank(const QStringRef &line, int from)
{
    while (from < line.size() && line.at(from) == QLatin1Char(' '))
        ++from;
    return from;
}

bool isCapital(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

} // namespace

// Chains whose first patterns name the same title share one entry: if chains 0 and 2 do, titles
// holds it once and its titleChains entry is {0, 2}. Without a title the text is not scanned.
ParsePageCheck::ParsePageCheck(const ParseTable &table, const QString &text, const std::function<bool()> &stop)
    : table(table), text(text)
{
    for (int chain = 0; chain < table.chains.size(); ++chain) {
        if (table.chains.at(chain).isEmpty())
            continue;
        const QString title = PatternTitle::of(table.chains.at(chain).first().expression.pattern());
        if (title.isEmpty())
            continue;
        int index = titles.indexOf(title);
        if (index < 0) {
            index = titles.size();
            titles.append(title);
            titleChains.append(QVector<int>());
        }
        titleChains[index].append(chain);
    }
    if (!titles.isEmpty())
        findParts(stop);
}

bool ParsePageCheck::endsPart(const QStringRef &line)
{
    if (line.isEmpty())
        return false;
    if (line.at(0) == QLatin1Char('1'))
        return true;
    // A "0" line with other text, such as "0   12  1.5", can be a row and must not end the part.
    if (line.at(0) == QLatin1Char('0')
        && (firstNonBlank(line, 1) == line.size() || line.contains(QLatin1String("SUBCASE"))))
        return true;
    // Six characters from the first nonblank are examined, so "S T R E S S" passes, while "A B C"
    // with nothing after it is too short.
    const int f = firstNonBlank(line, 0);
    if (f + 5 >= line.size())
        return false;
    return isCapital(line.at(f)) && line.at(f + 1) == QLatin1Char(' ') && isCapital(line.at(f + 2))
        && line.at(f + 3) == QLatin1Char(' ') && isCapital(line.at(f + 4)) && line.at(f + 5) == QLatin1Char(' ');
}

bool ParsePageCheck::isRowLine(const QStringRef &line)
{
    int i = firstNonBlank(line, 1);
    const int digits = i;
    while (i < line.size() && line.at(i).isDigit())
        ++i;
    return i > digits && i < line.size() && line.at(i) == QLatin1Char(' ');
}

int ParsePageCheck::titleAt(const QStringRef &line) const
{
    const int f = firstNonBlank(line, 0);
    const QStringRef rest = line.mid(f);
    // Where one title begins with another, the one listed first wins.
    for (int i = 0; i < titles.size(); ++i) {
        if (rest.startsWith(titles.at(i)))
            return i;
    }
    return -1;
}

void ParsePageCheck::findParts(const std::function<bool()> &stop)
{
    const int size = text.size();
    int start = 0;
    int line = 0;
    int pageStart = 0;
    // The part being read, and where the rows of the next part begin.
    Part *open = nullptr;
    int nextFrom = 0;
    const auto close = [&open, &nextFrom](int at) {
        if (open) {
            open->end = at;
            nextFrom = at;
        }
        open = nullptr;
    };
    while (start < size) {
        if (stop && line % linesPerStopQuestion == 0 && stop())
            break;
        int end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = size;
        const QStringRef current = text.midRef(start, end - start);
        const int title = titleAt(current);
        // Tested before endsPart, which a letter-spaced title also satisfies: the other order
        // would lose the part.
        if (title >= 0) {
            // Closing comes first: it sets nextFrom for the new part and drops the pointer into
            // parts, which the append may invalidate.
            close(start);
            Part part;
            // With a page at 1000 and the last part ended at 1400, a title at 1600 gives 1400; a
            // page begun since then at 2000 gives 2000.
            part.from = std::max(pageStart, nextFrom);
            part.titleStart = start;
            part.titleLength = current.size();
            part.line = line;
            part.title = title;
            parts.append(part);
            open = &parts.last();
        } else if (endsPart(current)) {
            close(start);
            if (current.at(0) == QLatin1Char('1'))
                pageStart = start;
        } else if (open && isRowLine(current)) {
            ++open->rowLines;
        }
        start = end + 1;
        ++line;
    }
    close(size);
}

void ParsePageCheck::rowRead(int position)
{
    if (parts.isEmpty())
        return;
    const auto holds = [position](const Part &part) { return position >= part.from && position < part.end; };
    if (!holds(parts.at(lastPart))) {
        // Parts are disjoint and ascend by from: with parts from 0, 1400 and 3000, position 1500
        // finds the third, and the one before it is the candidate.
        const auto next = std::upper_bound(parts.cbegin(), parts.cend(), position,
                                           [](int at, const Part &part) { return at < part.from; });
        if (next == parts.cbegin())
            return;
        lastPart = int(next - parts.cbegin()) - 1;
        if (!holds(parts.at(lastPart)))
            return;
    }
    ++parts[lastPart].rows;
}

bool ParsePageCheck::headerRead(const Part &part) const
{
    const QStringRef range = text.midRef(part.from, part.end - part.from);
    const int title = part.titleStart - part.from;
    for (const int chain : titleChains.at(part.title)) {
        QRegularExpressionMatchIterator it = table.chains.at(chain).first().expression.globalMatch(range);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            // Matches come in ascending order, so none after this can cover the title.
            if (match.capturedStart(0) > title)
                break;
            if (match.capturedEnd(0) > title)
                return true;
        }
    }
    return false;
}

QVector<ParsePageCheck::Finding> ParsePageCheck::findings() const
{
    QVector<Finding> found;
    for (const Part &part : parts) {
        // A part without rows is reported even if it has no row lines.
        if (part.rows > 0 && part.rows >= part.rowLines)
            continue;
        Finding finding;
        finding.shortfall = part.rows > 0 ? RowsMissing : headerRead(part) ? NoRowRead : HeaderNotRead;
        finding.position = part.titleStart;
        finding.length = part.titleLength;
        finding.line = part.line;
        finding.rows = part.rows;
        finding.rowLines = part.rowLines;
        found.append(finding);
    }
    return found;
}
