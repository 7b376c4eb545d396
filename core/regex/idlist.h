#ifndef IDLIST_H
#define IDLIST_H

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

// A set of integer IDs parsed from a text such as "1 5 10:20 100:200:10": items separated by blanks
// or commas, a range written first:last with an optional :step.
class IdList
{
public:
    // A range first, first + step, ... up to last, with last a member and step > 1.
    struct SteppedRange
    {
        int first;
        int last;
        qint64 step;
    };

    IdList() = default;
    explicit IdList(const QString &text);

    void clear();
    // Adds the IDs of the text (without clearing first); false at the first malformed range item,
    // the IDs read before it stay.
    bool parse(const QString &text);
    bool setText(const QString &text);
    bool contains(int id) const;
    // Every ID once, the ranges expanded; ascending when sorted is true.
    QList<int> toList(bool sorted) const;

    // IDs listed singly or as part of a short range of step 1.
    QSet<int> singleIds;
    // A range of step 1 longer than this is stored whole instead of being expanded.
    static constexpr int rangeThreshold = 100;
    // Ranges of step 1 stored whole, in reading order.
    QVector<QPair<int, int>> ranges;
    // Ranges of a step other than 1, stored whole and tested arithmetically.
    QVector<SteppedRange> steppedRanges;

private:
    bool parseRange(const QString &item);
};

#endif // IDLIST_H
