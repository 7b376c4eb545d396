#ifndef CARDRULE_H
#define CARDRULE_H

#include <QString>
#include <QStringRef>

// Where bulk-data cards and INCLUDE statements stand in a text. The card index, the document's
// card boundaries, the card conversion and the card helper all follow this one rule:
//
// - A card starts at a line that begins with an ASCII letter (LetterStart: the index and the
//   conversion of a text) or with a letter followed by a character other than blank, tab, ","
//   or "*" (NameStart: the document, so a card name has at least two characters). A section
//   line, one that begins with the word BEGIN in any letter case (BEGIN BULK, BEGIN SUPER=n),
//   is never a card: it ends the card above it and starts none.
// - A following line belongs to the card when it is empty or begins with a blank, a tab, "+",
//   "*" or ",". Empty lines directly after the card belong to it.
// - A comment line (first character "$") belongs to the card when a line of the last kind, not
//   empty, follows it after any further comment or empty lines; otherwise the card ends before
//   it. A line that begins with anything else ends the card.
// - An INCLUDE statement is a line that begins with INCLUDE in any letter case, and, when that
//   line holds exactly one single quote, the following lines up to the one that holds the next
//   single quote (its closing quote), whatever they begin with. A quote that does not close
//   within maximumPathLength characters, or not at all, leaves the statement its first line.
// - Bulk data begins on the line after the first line that begins with BEGIN BULK (any letter
//   case); the whole text is bulk data without one. The index ends with the first ENDDATA card.
//
// An object of this class follows one card (or statement) from its first line: it is given the
// following lines in order and says for each whether it belongs.
class CardRule
{
public:
    enum StartRule { LetterStart, NameStart };
    enum Verdict {
        Belongs, // the line and every pending line before it belong to the card
        Pending, // the line belongs only when a later line belongs
        Ends // the card ended before the first pending line
    };

    // The longest INCLUDE path (from its opening to its closing quote) that goes on over lines.
    static constexpr int maximumPathLength = 4096;

    explicit CardRule(const QStringRef &firstLine);
    Verdict take(const QStringRef &line);
    // The verdict on a line of a card that is no INCLUDE statement, by its first character (-1
    // for an empty line); pending carries what the earlier lines left open.
    static Verdict takeCardLine(int first, bool &pending)
    {
        if (first < 0)
            return pending ? Pending : Belongs;
        if (first == '$') {
            pending = true;
            return Pending;
        }
        if (first == ' ' || first == '\t' || first == '+' || first == '*' || first == ',') {
            pending = false;
            return Belongs;
        }
        return Ends;
    }
    bool isInclude() const { return include; }

    // Line kinds, by the line's own text without its line break.
    static bool isCardStart(const QStringRef &line, StartRule rule);
    static bool isIncludeStatement(const QStringRef &line);
    // An INCLUDE line whose quote stays open at its end: exactly one single quote.
    static bool opensIncludePath(const QStringRef &line);
    static bool isEndData(const QStringRef &line);
    // BEGIN BULK, BEGIN SUPER=n and the other section delimiters.
    static bool isSectionLine(const QStringRef &line);
    static bool isCommentLine(const QStringRef &line);

    // The end of the line at a position of a text with LF line ends: the position of its "\n",
    // or the text's size.
    static int lineEnd(const QString &text, int position);

private:
    bool include = false;
    bool pathOpen = false;
    int pathLength = 0; // characters after the opening quote taken so far
    bool pending = false;
};

#endif // CARDRULE_H
