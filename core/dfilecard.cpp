#include "core/dfilecard.h"

#include "core/cardlibrary.h"
#include "core/cardrule.h"

QSharedPointer<QVector<DFileCard>> DFileCard::index(const QString &text, DFile *file)
{
    QSharedPointer<QVector<DFileCard>> cards = QSharedPointer<QVector<DFileCard>>::create();
    cards->reserve(text.size() / 80);
    DCard card;
    CardProblem problem;
    for (int position = CardRule::nextCardStart(text, CardRule::bulkDataStart(text), CardRule::LetterStart);
         position >= 0;) {
        const int end = CardRule::cardEnd(text, position);
        const int length = end - position;
        const QStringRef cardText(&text, position, length);
        card.parse(cardText, &problem);
        const bool endData = CardRule::isEndData(cardText);
        if (!(card.flags & DCard::Resolved) || card.definition->name != "INCLUDE") {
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
        // The solver reads nothing after the first ENDDATA.
        if (endData)
            break;
        position = CardRule::nextCardStart(text, end, CardRule::LetterStart);
    }
    cards->squeeze();
    return cards;
}
