#ifndef DFILECARD_H
#define DFILECARD_H

#include "core/card/cardsplitter.h"
#include "core/card/dcard.h"

#include <QSharedPointer>
#include <QVector>

#include <functional>

class DFile;

// One entry of a file's card index: the parsed card, where its text stands and its problem class.
struct DFileCard
{
    DCard card;
    DFile *file = nullptr; // not owning
    int position = 0; // of the card's first character, in the text with LF line ends
    int length = 0; // of the card's text, line breaks and trailing empty lines included
    bool hasWarning = false;
    bool hasError = false;

    // The card index of a text: the bulk-data cards (CardRule) after "BEGIN BULK", or of the
    // whole text without one, up to and including the first ENDDATA card; each parsed against
    // the loaded card library, one record per ID of a card that lists several, resolved INCLUDE
    // statements left out. DFile::cards builds with it.
    static QSharedPointer<QVector<DFileCard>> index(const QString &text, DFile *file);
    // The same index built in chunks on the global thread pool and the calling thread: the text
    // is cut into that many parts of about equal length, each cut moved to the next line start;
    // each chunk finds and parses the cards that begin in its part.
    static QSharedPointer<QVector<DFileCard>> index(const QString &text, DFile *file, int chunks);
    // The same with the cuts at the first card starts at or after the given positions.
    static QSharedPointer<QVector<DFileCard>> index(const QString &text, DFile *file, const QVector<int> &cuts);
    // The cards of the index between two positions of a text (from a line start), one by one:
    // the cards of CardRule, cards that end beyond the end position left out, up to and including
    // the first ENDDATA card, without the INCLUDE statements that the loaded library resolves. The
    // index and the syntax check walk these; visit returns false to stop the walk.
    static void walkCardSpans(const QString &text, int from, int to,
                              const std::function<bool(const CardSplitter::Span &)> &visit);
    // The chunk count for a text of that length: one under 4 Mi characters, else one per Mi
    // characters, at most four per thread of the global pool.
    static int chunksFor(int textLength);

    // The most records that the ID ranges of one file's cards add to its index.
    static constexpr int maximumRangeRecords = 5000000;
};
Q_DECLARE_TYPEINFO(DFileCard, Q_MOVABLE_TYPE);

#endif // DFILECARD_H
