#include "editor/undonerevisions.h"

#include <QTextDocument>

#include <algorithm>

void UndoneRevisions::reset(const QTextDocument *document)
{
    ranges.clear();
    settledTo = 0;
    lastRevision = document ? document->revision() : 0;
    lastUndoSteps = document ? document->availableUndoSteps() : 0;
}

void UndoneRevisions::observe(const QTextDocument *document)
{
    const int revision = document->revision();
    const int undoSteps = document->availableUndoSteps();
    // An undo leaves a step less to undo and one to redo (stacks cleared leave none to redo). The
    // lines it wrote have the revisions since the change before it.
    if (undoSteps < lastUndoSteps && document->isRedoAvailable() && revision > lastRevision) {
        if (!ranges.empty() && ranges.back().to == lastRevision)
            ranges.back().to = revision;
        else
            ranges.push_back({lastRevision + 1, revision});
    }
    lastRevision = revision;
    lastUndoSteps = undoSteps;
    if (!document->isModified())
        settle(revision);
}

void UndoneRevisions::settle(int revision)
{
    settledTo = qMax(settledTo, revision);
}

bool UndoneRevisions::holdsTextBefore(int revision) const
{
    if (revision > settledTo)
        return false;
    const auto after = std::upper_bound(ranges.cbegin(), ranges.cend(), revision,
                                        [](int value, const Range &range) { return value < range.from; });
    return after != ranges.cbegin() && revision <= std::prev(after)->to;
}
