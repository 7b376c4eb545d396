#include "modeltree/findall.h"

FindAll::FindAll(const QString &text, const QSharedPointer<QAtomicInt> &stop) : text(text), stop(stop) { }

QVector<DRegularExpressionMatch> FindAll::operator()(const DRegularExpression &expression) const
{
    QVector<DRegularExpressionMatch> matches;
    if (!expression.isValid())
        return matches;
    // The candidates of the plain pattern one by one, so that a stop is seen between two of them even
    // while every candidate fails its conditions; a failed candidate's text is not searched again.
    QRegularExpressionMatchIterator it = expression.QRegularExpression::globalMatch(text);
    int resume = 0;
    while ((!stop || stop->loadRelaxed() == 0) && it.hasNext()) {
        const DRegularExpressionMatch match(it.next(), expression);
        resume = match.capturedEnd();
        if (match.hasMatch())
            matches.append(match);
    }
    if ((!stop || stop->loadRelaxed() == 0) && DRegularExpression::reachedLimit(it, resume, text.size())) {
        DRegularExpressionMatch limit;
        limit.limitOffset = resume;
        matches.append(limit);
    }
    return matches;
}
