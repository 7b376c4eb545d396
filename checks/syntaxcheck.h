#ifndef SYNTAXCHECK_H
#define SYNTAXCHECK_H

#include <QString>
#include <QTextCursor>

#include <functional>

class CardProblem;
class DDocument;

// The card syntax check of one text or document: which card problems it reports, its report lines
// and the two walks over the cards, without widgets.
class SyntaxCheck
{
public:
    struct Counts
    {
        int cards = 0;
        int errors = 0;
        int warnings = 0;
        Counts &operator+=(const Counts &other);
        bool hasFindings() const { return errors > 0 || warnings > 0; }
    };

    // A finding of the file walk: its line and the card's characters in the text.
    using TextFinding = std::function<void(const QString &line, int position, int length)>;
    // A finding of the document walk: its line and the card's lines in the document.
    using CursorFinding = std::function<void(const QString &line, const QTextCursor &card)>;
    // Asked every pollInterval cards; true stops the walk after the cards checked so far.
    using StopRequest = std::function<bool()>;
    static const int pollInterval = 10000;

    // Kinds with any of the bits 0x3c are errors, other kinds but 0 warnings.
    static bool isError(int kind);
    static bool isWarning(int kind);

    // The walk over a file's text: the cards after "BEGIN BULK" (the whole text without one),
    // each a line beginning with a letter and the blank, '+', '*', ',' and empty lines after it.
    // Where the card pattern's matching stops at a limit of the regular-expression library, an
    // error finding naming the text (name) ends the walk.
    static Counts checkText(const QString &text, bool ignoreWarnings, const TextFinding &finding,
                            const StopRequest &stop = StopRequest(), const QString &name = QString());
    // The walk over a document's cards after the cursor, up to the card that ends beyond end
    // (-1: to the document's end).
    static Counts checkDocument(const DDocument *document, const QTextCursor &from, int end, bool ignoreWarnings,
                                const CursorFinding &finding, const StopRequest &stop = StopRequest());
    // Where the walks of a text or document begin: after the "BEGIN BULK" match.
    static QTextCursor bulkStart(const DDocument *document);

    // "  Finished: Problems found ..." after findings, else "  Skipped: No problems found ...".
    static QString summaryLine(const Counts &counts);
    static QString totalLine(const Counts &counts);

private:
    // The line of a card's problem, empty when it is none or an ignored warning; counts it.
    static QString findingLine(const CardProblem &problem, bool ignoreWarnings, Counts *counts);
};

#endif // SYNTAXCHECK_H
