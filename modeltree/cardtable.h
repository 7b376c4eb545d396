#ifndef CARDTABLE_H
#define CARDTABLE_H

#include "core/card/bulklines.h"
#include "modeltree/cardidindex.h"
#include "modeltree/dmodelitem.h"
#include "modeltree/rowfindings.h"

#include <QFuture>
#include <QHash>
#include <QSharedPointer>
#include <QVector>

#include <memory>

class CardFileRows;
class DFile;

using DModelLoadResult = QVector<QSharedPointer<QVector<DFileCard>>>;

// The rows of a card table load and everything they point to: the cards of each file, one item
// per top-level row, the rows' IDs and type indexes, the ID index, the cards with errors and
// warnings, the first row of each distinct name, type and file, and the lines of the files' bulk
// data that are no cards (BulkLines). A load takes its files' rows over in file order as they
// come, then joins their lists and builds the ID index at once.
class CardTable
{
public:
    CardTable();
    ~CardTable();
    CardTable(const CardTable &) = delete;
    CardTable &operator=(const CardTable &) = delete;
    void swap(CardTable &other);

    // Takes over the next file's cards and rows, numbered by row; their lists by row are joined
    // when the table is finished.
    void takeFile(CardFileRows &rows);
    // Joins the lists of the files taken and builds the ID index, on the pool and the calling
    // thread (a pool thread: a large table takes a while).
    void finish();
    int rowCount() const { return root->children.size(); }
    DModelItem *topItem(int row) const { return root->children.at(row); }

    DModelLoadResult cards; // owns every card the rest points to
    DModelItem *root;
    QVector<int> ids;
    QVector<quint8> types;
    QVector<bool> expandable;
    CardIdIndex idIndex;
    RowFindings findings;
    QHash<const DFile *, int> files;
    // The bulk lines of the files read from a known text: of the text their cards were read from.
    QHash<const DFile *, BulkLines> bulkLines;

private:
    // The top-level items of one file, not owned by the root item, and its run of the ID index
    // until the index is built.
    struct Block
    {
        DModelItem *items;
        int count;
        int firstRow;
        std::shared_ptr<CardIdIndex::FileRun> run;
    };
    QVector<Block> blocks;
    // The lists by row of the files taken, until the table is finished.
    struct Lists
    {
        QVector<DModelItem *> rows;
        QVector<int> ids;
        QVector<quint8> types;
        QVector<bool> expandable;
    };
    QVector<Lists> pending;
    int takenRows = 0;
    void joinLists();
    // The items of the files taken are numbered on the pool until the table is finished.
    QVector<QFuture<void>> numbering;
    void waitForNumbering();
};

#endif // CARDTABLE_H
