#ifndef UNDONEREVISIONS_H
#define UNDONEREVISIONS_H

#include <vector>

class QTextDocument;

// The revisions that undos gave the lines they wrote. Qt's own undo gives a line back the revision
// it had before the edit; an undo record of ours (a tool's edit) writes the lines it puts back
// anew, with a new revision. Once the document is unmodified again (at the text as bound or as
// saved), a line of such a revision holds what it held before the edit that was taken back, and
// the change bars show it as unchanged; while the document is modified it counts as changed.
class UndoneRevisions
{
public:
    // Starts anew: the revisions so far are the document's text as bound.
    void reset(const QTextDocument *document);
    // After each change of the document's contents: the revisions of an undo are kept.
    void observe(const QTextDocument *document);
    // The document is unmodified at this revision: the lines undos wrote up to it are unchanged.
    void settle(int revision);
    // A line of this revision holds what it held before an undone edit.
    bool holdsTextBefore(int revision) const;

private:
    struct Range
    {
        int from;
        int to;
    };

    std::vector<Range> ranges; // ascending, apart
    int settledTo = 0;
    int lastRevision = 0;
    int lastUndoSteps = 0;
};

#endif // UNDONEREVISIONS_H
