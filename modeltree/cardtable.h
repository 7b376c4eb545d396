#ifndef CARDTABLE_H
#define CARDTABLE_H

#include "modeltree/cardidindex.h"
#include "modeltree/dmodelitem.h"

#include <QByteArray>
#include <QHash>
#include <QSharedPointer>
#include <QVector>

class CardDefinition;
class CardFileRows;
class DFile;

using DModelLoadResult = QVector<QSharedPointer<QVector<DFileCard>>>;

// The rows of a card table load and everything they point to: the cards of each file, one item
// per top-level row, the rows' IDs and type indexes, the ID index, the cards with errors and
// warnings, and the first row of each distinct name, type and file. A load takes its files' rows
// over in file order, then finishes the table at once.
class CardTable
{
public:
    CardTable();
    ~CardTable();
    CardTable(const CardTable &) = delete;
    CardTable &operator=(const CardTable &) = delete;
    void swap(CardTable &other);

    // Takes over the next file's cards and rows.
    void beginFile(CardFileRows &rows);
    // Lists the rows taken by row, numbered, and builds the ID index: on the pool and the calling
    // thread, whose heap holds the lists.
    void finish();
    int rowCount() const { return root->children.size(); }
    DModelItem *topItem(int row) const { return root->children.at(row); }

    DModelLoadResult cards; // owns every card the rest points to
    DModelItem *root;
    QVector<int> ids;
    QVector<quint8> types;
    QVector<bool> expandable;
    CardIdIndex idIndex;
    QVector<const DFileCard *> errors;
    QVector<const DFileCard *> warnings;
    QHash<const CardDefinition *, int> definitions;
    QHash<QByteArray, int> unresolvedNames;
    QHash<const DFile *, int> files;
    QVector<int> typeRows;
    int smallestIdRow = -1;
    int largestIdRow = -1;

private:
    // The top-level items of one file, not owned by the root item.
    struct Block
    {
        DModelItem *items;
        int count;
        int firstRow;
        QVector<quint8> types;
        QVector<bool> expandable;
    };
    QVector<Block> blocks;
    int taken = 0;
};

#endif // CARDTABLE_H
