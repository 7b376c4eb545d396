#ifndef CARDSPLITTER_H
#define CARDSPLITTER_H

#include "core/card/cardrule.h"

#include <QString>
#include <QVector>

// Finds the cards of a text with LF line ends by the rules of CardRule, in one pass over its
// characters: the card index and the card conversions split their texts with it.
class CardSplitter
{
public:
    struct Span
    {
        int start = 0;
        int end = 0; // after the line break of the card's last line, or the text's end
    };

    CardSplitter(const QString &text, CardRule::StartRule rule);

    // The first line start at or after a line start from which a card begins; -1 when none.
    int nextCardStart(int from) const;
    // The end of the card or INCLUDE statement whose first line begins at start.
    int cardEnd(int start) const;
    // The cards from a line start up to the end position (cards that end beyond it are left
    // out), or, when stopAtEndData is set, up to and including the first ENDDATA card.
    QVector<Span> cards(int from, int to, bool stopAtEndData) const;

    // Where bulk data begins: the line after the first line that begins with BEGIN BULK in any
    // letter case, followed by a character that is no ASCII letter, digit or "_" (or the line's
    // end); 0 without such a line.
    static int bulkDataStart(const QString &text);
    // The same among the lines that begin in [from, to), from a line start; -1 without one there.
    static int bulkDataStart(const QString &text, int from, int to);

private:
    int lineEnd(int position) const;
    bool isCardStart(int position, int end) const;
    bool isSectionLine(int position) const;

    const QChar *data;
    int size;
    CardRule::StartRule rule;
};

#endif // CARDSPLITTER_H
