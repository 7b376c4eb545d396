#ifndef FIELDCHARS_H
#define FIELDCHARS_H

#include <QChar>
#include <QStringView>

// Character tests of field texts, shared by the reading of values and the splitting of cards.
struct FieldChars
{
    static bool isTrimmedChar(ushort c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // Blanks, tabs and line ends off both ends. The field paths read views of the card's text: no
    // string behind them to look up per character.
    static QStringView trimmedField(QStringView text)
    {
        const QChar *begin = text.data();
        const QChar *end = begin + text.size();
        while (begin < end && isTrimmedChar(begin->unicode()))
            ++begin;
        while (end > begin && isTrimmedChar((end - 1)->unicode()))
            --end;
        return QStringView(begin, end - begin);
    }

    static bool isAsciiLetter(ushort c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
};

#endif // FIELDCHARS_H
