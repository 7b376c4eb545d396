#ifndef PATTERNTITLE_H
#define PATTERNTITLE_H

#include <QString>

// The title a pattern names: the longest text that every match of the pattern holds word for word
// (the letter-spaced title of a result page, such as "D I S P L A C E M E N T   V E C T O R").
// Characters under a quantifier, in optional, alternative or look-around groups and in classes
// do not count; a pattern that changes letter case or blanks with an option names none.
class PatternTitle
{
public:
    // Shorter texts are too common to name a page.
    static const int minimumLength = 8;

    // The title without blanks around it, or an empty text.
    static QString of(const QString &pattern);
};

#endif // PATTERNTITLE_H
