#ifndef CONVERSIONOPTIONS_H
#define CONVERSIONOPTIONS_H

// The choices that the callers of a card conversion make.
struct ConversionOptions
{
    // FileCards finds and rewrites cards as the string form of the conversion does (a card that
    // cannot be written kept after a tag comment), DocumentCards as the document forms.
    enum Form { FileCards, DocumentCards };

    // What the conversion counts. CardsMet: the cards met. CardsChanged: only the cards whose text
    // the conversion changed; a card that cannot be validated or written is kept as it stands,
    // without a comment, in every form, and a rewrite equal to the card's text is not applied.
    enum Count { CardsMet, CardsChanged };
};

#endif // CONVERSIONOPTIONS_H
