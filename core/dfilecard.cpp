#include "core/dfilecard.h"

#include "core/cardlibrary.h"

#include <QRegularExpression>

namespace {

// A line beginning with a letter and every following line that is empty or begins with a blank,
// a tab, "+", "*" or ",", with the final line break. Possessive: never backtracks into a card.
const char cardPattern[] = "^[A-Za-z](?:[^\\n]++|\\n(?![^ \\t+*\\n,]))*+(\\n|\\Z)";

} // namespace

QSharedPointer<QVector<DFileCard>> DFileCard::index(const QString &text, DFile *file)
{
    const QRegularExpression beginBulk(QStringLiteral("^BEGIN BULK\\b"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QRegularExpression cardExpression(QLatin1String(cardPattern), QRegularExpression::MultilineOption);
    cardExpression.optimize();

    const QRegularExpressionMatch bulk = beginBulk.match(text);
    const int start = bulk.hasMatch() ? bulk.capturedEnd() : 0;

    QSharedPointer<QVector<DFileCard>> cards = QSharedPointer<QVector<DFileCard>>::create();
    cards->reserve(text.size() / 80);
    DCard card;
    CardProblem problem;
    QRegularExpressionMatchIterator matches = cardExpression.globalMatch(text, start);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const int position = match.capturedStart();
        const int length = match.capturedLength();
        card.parse(QStringRef(&text, position, length), &problem);
        if ((card.flags & DCard::Resolved) && card.definition->name == "INCLUDE")
            continue;
        DFileCard record;
        record.card = card;
        record.file = file;
        record.position = position;
        record.length = length;
        record.hasError = problem.kind & (4 | 8 | 16 | 32);
        record.hasWarning = !record.hasError && (problem.kind & (1 | 2));
        cards->append(record);
        if (card.flags & DCard::MultipleIds) {
            for (const DCard &copy : card.expandIds()) {
                record.card = copy;
                cards->append(record);
            }
        }
    }
    cards->squeeze();
    return cards;
}
