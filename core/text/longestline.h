#ifndef LONGESTLINE_H
#define LONGESTLINE_H

#include <QStringView>

// The longest line of a text whose lines end in line feeds (the first of the longest when several
// are as long), and the test of whether a text holds a line longer than a limit.
class LongestLine
{
public:
    qsizetype number = 1; // of the line, from 1
    qsizetype length = 0; // characters, without the line feed

    // A pass over the whole text.
    static LongestLine of(QStringView text);
    // Whether a line holds more than limit characters. Looks at about one stretch of the text per
    // limit characters, each from a line start back to the last line feed before the limit, so
    // that a text of short lines costs little more than its size divided by the limit.
    static bool exceeds(QStringView text, qsizetype limit);
};

#endif // LONGESTLINE_H
