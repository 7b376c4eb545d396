#ifndef DOCUMENTREWRITE_H
#define DOCUMENTREWRITE_H

#include <QString>

#include <functional>

class DDocument;
class ReplacementSink;

// Passes over a document's text run on the pool, and their edits go into the document on its own
// thread as they come, for about stepMilliseconds at a time; between those times the caller's
// pause lets the event loop run, so that the window stays live while a large document changes.
// The edits go in in steps of at most about stepCharacters characters taken out and put in (an
// edit larger than that in parts, a step each), each an undo step of Qt's that a ReplacementRecord holds, and together
// they are one group (UndoGroups): one step for the user, which an undo takes back in steps as well, each costing about
// what its step cost, however long the step took beside other work on the machine. The file learns of the change once,
// at the end (DDocument::rewritten()). The document is shown meanwhile but not edited otherwise (a modal run). Without
// a pause the edits go in at once on the calling thread, as one undo step, the passes on a thread of their own
// meanwhile (on the calling thread when none takes them up).
class DocumentRewrite
{
public:
    static const int stepMilliseconds = 50;
    static const int stepCharacters = 1 << 18;

    // The passes get the document's lines (DDocument::linesText) and a sink for their edits (each
    // pass ended by ReplacementSink::endPass) and give back the text after the last pass, which the
    // document keeps as its text; or a null string, and the document takes its text again when it
    // is asked for it.
    using Passes = std::function<QString(const QString &text, ReplacementSink &sink)>;
    // Between steps, with the share of the pass under way that is in the document (0 to 100).
    using Pause = std::function<void(int percent)>;

    // False when the passes ran out of memory or the document went away: the document then holds
    // what it held before. applied receives the number of edits that went in.
    static bool run(DDocument *document, const Passes &passes, const Pause &pause = Pause(), int *applied = nullptr);
};

#endif // DOCUMENTREWRITE_H
