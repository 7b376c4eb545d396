/*
 * Splits an ID text into items and files each under one of three stores: a hash set for single IDs
 * and short runs, whole ranges for long runs, and stepped ranges tested by remainder. Membership
 * asks the three in turn, while listing merges them into one set, so overlapping items count once.
 * Parsing adds to what is already held; only setText() empties the stores first.
 */
#include "core/regex/idlist.h"

#include "core/regex/dscriptengine.h"

#include <QRegularExpression>

#include <algorithm>

IdList::IdList(const QString &text)
{
    parse(text);
}

void IdList::clear()
{
    singleIds.clear();
    ranges.clear();
    steppedRanges.clear();
}

bool IdList::setText(const QString &text)
{
    clear();
    return parse(text);
}

bool IdList::parse(const QString &text)
{
    static const QRegularExpression separator(QStringLiteral("[ ,]"));
    const QStringList items = text.split(separator);
    // Two separators in a row, as in "1, 5", give an empty item; it does not read as an integer
    // and is skipped without failing the text.
    for (const QString &item : items) {
        if (item.contains(QLatin1Char(':'))) {
            if (!parseRange(item))
                return false;
            continue;
        }
        bool ok = false;
        const int id = DScriptEngine::toInt(item, &ok);
        if (ok)
            singleIds.insert(id);
    }
    return true;
}

bool IdList::parseRange(const QString &item)
{
    const QVector<QStringRef> parts = item.splitRef(QLatin1Char(':'));
    bool firstOk = false, lastOk = false;
    qint64 first = DScriptEngine::toInt(parts.at(0), &firstOk);
    qint64 last = DScriptEngine::toInt(parts.at(1), &lastOk);
    if (!firstOk || !lastOk)
        return false;
    qint64 step = 1;
    if (parts.size() > 2) {
        bool stepOk = false;
        step = DScriptEngine::toInt(parts.at(2), &stepOk);
        if (!stepOk || step == 0)
            return false;
    }
    // "20:10:-5" becomes 10 to 20 with step 5; in 64 bits even the smallest int can be negated.
    if (step < 0) {
        step = -step;
        std::swap(first, last);
    }
    // A range without members, such as "10:5", is well-formed and adds nothing.
    if (last < first)
        return true;
    if (step == 1) {
        if (last - first > rangeThreshold) {
            ranges.append({int(first), int(last)});
        } else {
            for (qint64 id = first; id <= last; ++id)
                singleIds.insert(int(id));
        }
        return true;
    }
    // Pulls the end back to the last member: "1:10:4" gives 1 + 9 / 4 * 4 = 9, for 1, 5 and 9.
    const qint64 end = first + (last - first) / step * step;
    if (end == first)
        singleIds.insert(int(first));
    else
        steppedRanges.append({int(first), int(end), step});
    return true;
}

bool IdList::contains(int id) const
{
    for (const auto &range : ranges) {
        if (range.first <= id && id <= range.second)
            return true;
    }
    for (const SteppedRange &range : steppedRanges) {
        if (range.first <= id && id <= range.last && (qint64(id) - range.first) % range.step == 0)
            return true;
    }
    return singleIds.contains(id);
}

QList<int> IdList::toList(bool sorted) const
{
    QSet<int> ids = singleIds;
    for (const auto &range : ranges) {
        // The 64-bit counter can pass a range end of INT_MAX, where an int would overflow.
        for (qint64 id = range.first; id <= range.second; ++id)
            ids.insert(int(id));
    }
    for (const SteppedRange &range : steppedRanges) {
        for (qint64 id = range.first; id <= range.last; id += range.step)
            ids.insert(int(id));
    }
    QList<int> list = ids.values();
    if (sorted)
        std::sort(list.begin(), list.end());
    return list;
}
