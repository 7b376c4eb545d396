#ifndef CARDCONVERSION_H
#define CARDCONVERSION_H

#include "core/card/conversionnotes.h"
#include "core/card/conversionoptions.h"
#include "core/text/replacementsink.h"

#include <QString>
#include <QStringList>

// The card conversion of a range of a text (DUtilities::convertCards): the cards are taken in
// rounds of chunks, each card's new text is found, and the edits go to the sink in the text's
// order after each round. The tools' string form (file cards, changed cards counted) converts a
// round's chunks on the pool, as many as it has threads; the other forms take one chunk at a time
// on the calling thread.
class CardConversion
{
public:
    CardConversion(const QString &text, ConversionOptions::Form form, int format, bool forceAll,
                   ConversionOptions::Count count, ConversionNotes *notes);
    CardConversion(const CardConversion &) = delete;
    CardConversion &operator=(const CardConversion &) = delete;

    // The cards that begin at or after from and end by to; the count that DUtilities gives.
    int run(int from, int to, ReplacementSink &sink);

private:
    struct Chunk;

    void convert(Chunk &chunk) const;
    void convertFileCard(const QStringRef &cardText, Chunk &chunk) const;
    void handOn(Chunk &chunk, ReplacementSink &sink);

    const QString &text;
    const ConversionOptions::Form form;
    const int format;
    const bool forceAll;
    const ConversionOptions::Count count;
    ConversionNotes *const notes;
    const QString tag; // before the comment of a card that stays against its will
    TextReplacement previous; // the last edit handed on, while hasPrevious
    bool hasPrevious = false;
    int counted = 0;
    int met = 0;
};

#endif // CARDCONVERSION_H
