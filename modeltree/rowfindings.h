#ifndef ROWFINDINGS_H
#define ROWFINDINGS_H

#include <QByteArray>
#include <QHash>
#include <QVector>

class CardDefinition;
struct DFileCard;

// What rows of a card table hold beyond the rows themselves: the cards with errors and with
// warnings, in row order, and the first row of each distinct definition, unresolved name and type
// and of the smallest and largest ID. Noted row by row, in slices that are appended in row order.
class RowFindings
{
public:
    RowFindings();

    // Notes the card of the row after those noted, and the index of its type.
    void note(const DFileCard *card, int row, int type);
    // Appends the findings of the rows after these, whose rows are counted from first.
    void append(const RowFindings &later, int first);

    QVector<const DFileCard *> errors;
    QVector<const DFileCard *> warnings;
    QHash<const CardDefinition *, int> definitions;
    QHash<QByteArray, int> unresolvedNames;
    QVector<int> typeRows;
    int smallestIdRow = -1;
    int largestIdRow = -1;

private:
    int smallestId = 0;
    int largestId = 0;
    // Cards of one kind come in runs: a definition is looked up once per run.
    const CardDefinition *lastDefinition = nullptr;
};

#endif // ROWFINDINGS_H
