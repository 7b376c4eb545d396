#ifndef BULKLINES_H
#define BULKLINES_H

#include <QString>
#include <QStringRef>
#include <QVector>

// The lines of a text's bulk data that are no cards but bear on its cards: the lines that begin a
// part of the model with IDs of its own (a superelement's: "BEGIN SUPER=n", "BEGIN BULK SUPER=n",
// "BEGIN SUPER n", and its alternate mass "BEGIN SUPER=n MASSID=m", all part n; an auxiliary
// model's: "BEGIN BULK AUXMODEL=n"; "BEGIN BULK" alone begins the residual's, part 0), and the
// replication lines ("=", "=2", "=,*1,,*1.,==" ...), which stand for copies of the card above them
// and which nothing expands.
class BulkLines
{
public:
    struct PartStart
    {
        int position; // of the line's start
        int part;
    };
    struct Line
    {
        int position; // of the line's start
        int length; // its line break included
    };

    QVector<PartStart> partStarts;
    QVector<Line> replications;
    // Where the text's bulk data begins (CardSplitter::bulkDataStart); set by ofText.
    int bulkStart = 0;

    // The lines from the start of the line that holds from up to the first ENDDATA card, or to
    // the position to (-1: the text's end).
    static BulkLines scan(const QString &text, int from, int to = -1);
    // The lines of a file's bulk data: from its "BEGIN BULK" line, or its start without one. A
    // large text is read in parts at once, on the pool and the calling thread; parts 0 takes as
    // many as are worth it.
    static BulkLines ofText(const QString &text, int parts = 0);
    // The part that a "BEGIN" line begins; noPart for one that begins none (its cards go on in
    // the part before it).
    static int partOf(const QStringRef &line);
    static constexpr int noPart = -1;
    // The part of auxiliary model n: below noPart, apart from every superelement's.
    static constexpr int auxiliaryModelPart(int model) { return noPart - 1 - model; }
    // A part other than the residual's begins.
    bool hasParts() const;
};

#endif // BULKLINES_H
