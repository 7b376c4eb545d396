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
    while ((!stop || stop->loadRelaxed() == 0) && it.hasNext()) {
        const DRegularExpressionMatch match(it.next(), expression);
        if (match.hasMatch())
            matches.append(match);
    }
    return matches;
}
