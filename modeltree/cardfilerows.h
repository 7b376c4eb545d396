#ifndef CARDFILEROWS_H
#define CARDFILEROWS_H

#include "core/card/dfilecard.h"
#include "modeltree/cardidindex.h"
#include "modeltree/rowfindings.h"

#include <QSharedPointer>
#include <QVector>

#include <memory>

class DModelItem;

// The top-level rows of one file's cards, made in slices by the pool thread that read the file
// and the pool, with what they show of the cards by row of the file and their run of the ID
// index; a card table takes them over. ENDDATA, with which the card index ends, is no row.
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
    // The items as the table lists them, the index of each row's type in CardTypes::names(), and
    // whether its card has reference fields.
    QVector<DModelItem *> rows;
    QVector<quint8> types;
    QVector<bool> expandable;
    RowFindings findings;
    // The rows' IDs by row, and their records sorted for the ID index.
    QVector<int> ids;
    std::unique_ptr<CardIdIndex::FileRun> run;

private:
    // Makes the items of one slice and notes their findings, counting in made the items made
    // also when it throws.
    void makeSlice(int slice, int records, DModelItem *root, RowFindings &found, int &made);
    void freeItems();
};

#endif // CARDFILEROWS_H
