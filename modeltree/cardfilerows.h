#ifndef CARDFILEROWS_H
#define CARDFILEROWS_H

#include "core/dfilecard.h"
#include "modeltree/cardidindex.h"

#include <QByteArray>
#include <QHash>
#include <QSharedPointer>
#include <QVector>

#include <memory>

class CardDefinition;
class DModelItem;

// The top-level rows of one file's cards, made on the pool thread that read the file, with what
// they show of the cards by row of the file and their run of the ID index; a card table takes
// them over. ENDDATA, with which the card index ends, is no row.
class CardFileRows
{
public:
    // Makes the rows of the cards under root, not yet numbered.
    CardFileRows(QSharedPointer<QVector<DFileCard>> cards, DModelItem *root);
    ~CardFileRows();
    CardFileRows(const CardFileRows &) = delete;
    CardFileRows &operator=(const CardFileRows &) = delete;

    // The items, handed over with their block (one allocation: free it with std::free).
    DModelItem *takeItems();

    QSharedPointer<QVector<DFileCard>> cards;
    DModelItem *items = nullptr;
    int count = 0;
    // The index of each row's type in cardTypeNames, with expandable set when its card has
    // reference fields.
    static constexpr quint8 expandable = 0x80;
    QVector<quint8> types;
    QVector<const DFileCard *> errors;
    QVector<const DFileCard *> warnings;
    // The first row of each distinct name, type and ID extreme.
    QHash<const CardDefinition *, int> definitions;
    QHash<QByteArray, int> unresolvedNames;
    QVector<int> typeRows;
    int smallestIdRow = -1;
    int largestIdRow = -1;
    // The rows' IDs by row, and their records sorted for the ID index.
    QVector<int> ids;
    std::unique_ptr<CardIdIndex::FileRun> run;

private:
    void freeItems();
};

#endif // CARDFILEROWS_H
