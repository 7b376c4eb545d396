#ifndef FINDALL_H
#define FINDALL_H

#include "core/regex/dregularexpression.h"

#include <QAtomicInt>
#include <QSharedPointer>
#include <QString>
#include <QVector>

// The work of one pool task of a contents search: every match of one expression in the text whose
// conditions hold, in the order found. A set stop flag ends the walk between two candidates; the
// matches found so far are returned. Lines where the matching stops at a limit of the
// regular-expression library are passed over; an element without match, in text order, then tells
// where the first of them starts (DRegularExpressionMatch::limitOffset) and whether the matching
// gave up there.
class FindAll
{
public:
    using result_type = QVector<DRegularExpressionMatch>;

    explicit FindAll(const QString &text, const QSharedPointer<QAtomicInt> &stop = {});

    QVector<DRegularExpressionMatch> operator()(const DRegularExpression &expression) const;

    QString text;
    QSharedPointer<QAtomicInt> stop;
};

#endif // FINDALL_H
