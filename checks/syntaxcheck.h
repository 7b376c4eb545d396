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

    // The walk over the cards of a text that the card index finds (CardRule): from a line start
    // up to the card that ends beyond end (-1: to the text's end) or up to the first ENDDATA card,
    // section lines, resolved INCLUDE statements and ENDDATA left out; a replication line among
    // them is a warning, also when the warnings are ignored. Cards that begin
    // before the position first are not checked (the walk finds them so that a card or an INCLUDE
    // path that began above stays whole). Positions are those of the text.
    static Counts checkCards(const QString &text, int from, int first, int end, bool ignoreWarnings,
                             const TextFinding &finding, const StopRequest &stop = StopRequest());
    // A file's text: the cards after "BEGIN BULK" (the whole text without one).
    static Counts checkText(const QString &text, bool ignoreWarnings, const TextFinding &finding,
                            const StopRequest &stop = StopRequest());
    // An open document, over its plain text, whose positions are the document's: the cards
    // from the position first up to end (-1: the document's end) with findings linked to the
    // card's lines. A first position of -1 begins after "BEGIN BULK".
    static Counts checkDocument(const DDocument *document, int first, int end, bool ignoreWarnings,
                                const CursorFinding &finding, const StopRequest &stop = StopRequest());

    // "  Finished: Problems found ..." after findings, else "  Skipped: No problems found ...".
    static QString summaryLine(const Counts &counts);
    // The warning at a replication line, which stands for cards that the check does not read.
    static QString replicationLine(const QStringRef &line);
    static QString totalLine(const Counts &counts);
    // "   ERROR: " and why the card library could not be loaded, for a check's header; empty while
    // one is loaded.
    static QString libraryErrorLine();
    // The text of a box of a tool that finds no card library: what it cannot do, why the library
    // could not be loaded (when that is known) and where one is chosen.
    static QString libraryMissingText(const QString &consequence);

private:
    // The line of a card's problem, empty when it is none or an ignored warning; counts it.
    static QString findingLine(const CardProblem &problem, bool ignoreWarnings, Counts *counts);
};

#endif // SYNTAXCHECK_H
