#include "core/dfilecard.h"

#include "core/cardlibrary.h"
#include "core/cardrule.h"

QSharedPointer<QVector<DFileCard>> DFileCard::index(const QString &text, DFile *file)
{
    QSharedPointer<QVector<DFileCard>> cards = QSharedPointer<QVector<DFileCard>>::create();
    cards->reserve(text.size() / 80);
    DCard card;
    CardProblem problem;
    int rangeRoom = maximumRangeRecords;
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
            QVector<DCard> copies;
            if (card.flags & DCard::MultipleIds) {
                // The ID ranges of a file add a bounded number of records: a card whose range is
                // cut, and every card past the bound, has the "ID range is too large" error.
                CardProblem rangeProblem;
                copies = card.expandIds(&rangeProblem, qMin(int(DCard::maximumExpandedIds), rangeRoom));
                rangeRoom -= copies.size();
                if (rangeProblem.detail == CardProblem::IdRangeTooLarge)
                    record.hasError = true;
            }
            record.hasWarning = !record.hasError && (problem.kind & (1 | 2));
            cards->append(record);
            for (const DCard &copy : qAsConst(copies)) {
                record.card = copy;
                cards->append(record);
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
