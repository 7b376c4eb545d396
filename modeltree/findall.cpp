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
    DRegularExpression::LimitState limits;
    int limitEntry = -1;
    const auto going = [this] { return !stop || stop->loadRelaxed() == 0; };
    // Lines where the matching stops at a limit are passed over; the element that tells of the
    // first one stands in text order.
    const auto noteLimit = [&] {
        if (limitEntry < 0 && limits.reached()) {
            limitEntry = matches.size();
            matches.append(DRegularExpressionMatch());
            matches.last().limitOffset = limits.firstLine;
        }
    };
    for (;;) {
        while (going() && it.hasNext()) {
            const DRegularExpressionMatch match(it.next(), expression);
            resume = match.capturedEnd();
            if (match.hasMatch())
                matches.append(match);
        }
        const bool resumed = going() && DRegularExpression::resumeAfterLimit(it, text, resume, limits);
        noteLimit();
        if (!resumed)
            break;
    }
    if (limitEntry >= 0)
        matches[limitEntry].limitStopped = limits.stopped;
    return matches;
}
