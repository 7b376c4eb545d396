#ifndef MODELSECTIONS_H
#define MODELSECTIONS_H

#include "core/card/bulklines.h"

#include <QHash>
#include <QVector>

class CardTable;
class DFile;
struct DFileCard;
class DFileTree;
class DFileTreeItem;

// What the lines of a loaded model's bulk data that are no cards say about its rows: the part of
// each top-level row with IDs of its own (0: the residual; a superelement's or an auxiliary
// model's, BulkLines), as the part lines and the INCLUDE statements of the model's files put it
// (an INCLUDE file goes on in the part of its statement and may begin another, which goes on after
// the statement), and the replication lines after its cards, which the table does not read.
class ModelSections
{
public:
    struct FileReplications
    {
        DFile *file;
        QVector<BulkLines::Line> lines; // in text order
    };

    // Gathers them for the table's rows from the files of the tree to those levels (0: all), in
    // the order the table loaded them, from the lines the load read (CardTable::bulkLines). On the
    // GUI thread; the texts of files that the load did not read are scanned on the pool.
    void build(DFileTree *tree, int levels, const CardTable &table);
    void clear();
    bool isBuilt() const { return built; }

    bool hasParts() const { return !runs.isEmpty(); }
    int partOfRow(int row) const;
    // The replication lines that follow a card record's text, before the next card; 0 for none.
    int replicationsAfter(const DFileCard *card) const { return replicated.value(card); }
    // The files with replication lines, in load order.
    const QVector<FileReplications> &replicationFiles() const { return files; }

private:
    struct Occurrence
    {
        DFile *file;
        QVector<BulkLines::PartStart> starts;
    };
    struct Run
    {
        int firstRow;
        int part;
    };

    // Walks an item's file and the files it includes, noting where parts start in each occurrence;
    // the part in force at the end of the item's text.
    int flow(const DFileTreeItem *item, int depth, bool listing, int entry);
    void gatherLines(const CardTable &table);
    void buildRuns(const CardTable &table);
    void noteReplications(const CardTable &table);

    // The walk's own state.
    int levels = 0;
    int bulkStart = 0;
    const DFileTreeItem *topItem = nullptr;
    QVector<Occurrence> occurrences;
    QHash<const DFile *, int> fileIndex;
    QVector<DFile *> distinctFiles;
    QVector<BulkLines> lines;

    QVector<Run> runs;
    QHash<const DFileCard *, int> replicated;
    QVector<FileReplications> files;
    bool built = false;
};

#endif // MODELSECTIONS_H
