#include "core/text/undogroups.h"

#include "core/text/replacementrecord.h"

#include <QElapsedTimer>
#include <QTextDocument>

#include <algorithm>

UndoGroups::UndoGroups(QTextDocument *document) : QObject(document), document(document)
{
    observed = document->availableUndoSteps();
    // Every change of the stacks reports a change of the contents, after it added its command.
    connect(document, &QTextDocument::contentsChange, this,
            [this] { observed = this->document->availableUndoSteps(); });
    // A command added where the groups above stood drops the redo stack that held them.
    connect(document, &QTextDocument::undoCommandAdded, this, [this] {
        groups.erase(
            std::remove_if(groups.begin(), groups.end(), [this](const Group &group) { return group.to > observed; }),
            groups.end());
        if (stepping.to > observed)
            stepping = Group();
    });
    // Both stacks empty: they were cleared.
    const auto clearedStacks = [this] {
        if (!this->document->isUndoAvailable() && !this->document->isRedoAvailable()) {
            groups.clear();
            stepping = Group();
        }
    };
    connect(document, &QTextDocument::undoAvailable, this, clearedStacks);
    connect(document, &QTextDocument::redoAvailable, this, clearedStacks);
}

UndoGroups *UndoGroups::find(const QTextDocument *document)
{
    return document ? document->findChild<UndoGroups *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

UndoGroups *UndoGroups::of(QTextDocument *document)
{
    UndoGroups *found = find(document);
    return found ? found : new UndoGroups(document);
}

void UndoGroups::add(int from, int to)
{
    if (to <= from)
        return;
    groups.erase(std::remove_if(groups.begin(), groups.end(), [from](const Group &group) { return group.to > from; }),
                 groups.end());
    groups.push_back({from, to});
    observed = document->availableUndoSteps();
}

UndoGroups::Group UndoGroups::undoable() const
{
    const int steps = document->availableUndoSteps();
    if (!document->isUndoAvailable())
        return Group();
    for (const Group &group : groups) {
        if (group.to == steps)
            return group;
    }
    return Group();
}

UndoGroups::Group UndoGroups::redoable() const
{
    const int steps = document->availableUndoSteps();
    if (!document->isRedoAvailable())
        return Group();
    for (const Group &group : groups) {
        if (group.from == steps)
            return group;
    }
    return Group();
}

UndoGroups::Group UndoGroups::undoable(const QTextDocument *document)
{
    const UndoGroups *groups = find(document);
    return groups ? groups->undoable() : Group();
}

UndoGroups::Group UndoGroups::redoable(const QTextDocument *document)
{
    const UndoGroups *groups = find(document);
    return groups ? groups->redoable() : Group();
}

bool UndoGroups::step(QTextDocument *document, bool undoing, int budgetMs)
{
    UndoGroups *groups = find(document);
    if (!groups)
        return true;
    const int steps = document->availableUndoSteps();
    // Under way: where the steps before left the document, inside the group.
    const Group &under = groups->stepping;
    if (!under.isValid() || groups->steppingBack != undoing || steps <= under.from || steps >= under.to) {
        groups->stepping = undoing ? groups->undoable() : groups->redoable();
        groups->steppingBack = undoing;
    }
    groups->failed = NoFailure;
    const Group group = groups->stepping;
    if (!group.isValid())
        return true;
    const int target = undoing ? group.from : group.to;
    const auto move = [document](bool back) {
        const int before = document->availableUndoSteps();
        if (back)
            document->undo();
        else
            document->redo();
        // A stack that does not move has nothing more to give.
        return document->availableUndoSteps() != before;
    };
    ReplacementRecord::takeFailure();
    QElapsedTimer clock;
    clock.start();
    bool stuck = false;
    qint64 last = 0; // what the last step took: the next one is taken while it fits the budget
    do {
        const qint64 before = clock.elapsed();
        stuck = !move(undoing);
        last = clock.elapsed() - before;
        if (ReplacementRecord::takeFailure()) {
            // The step that failed left the document as it was and Qt's stack a step further: the
            // way back starts with it.
            const int start = undoing ? group.to : group.from;
            groups->failed = Restored;
            while (document->availableUndoSteps() != start && move(!undoing)) {
                if (ReplacementRecord::takeFailure()) {
                    groups->failed = PartlyDone;
                    break;
                }
            }
            groups->stepping = Group();
            return true;
        }
    } while (!stuck && document->availableUndoSteps() != target && clock.elapsed() + last < budgetMs);
    const bool done = stuck || document->availableUndoSteps() == target || !groups->stepping.isValid();
    if (done)
        groups->stepping = Group();
    return done;
}

UndoGroups::Failure UndoGroups::failure(const QTextDocument *document)
{
    const UndoGroups *groups = find(document);
    return groups ? groups->failed : NoFailure;
}
