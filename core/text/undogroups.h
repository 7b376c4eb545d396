#ifndef UNDOGROUPS_H
#define UNDOGROUPS_H

#include <QObject>

#include <vector>

class QTextDocument;

// A tool's edit of a large document goes in as several undo steps of Qt's, one for each step in
// which the document took its edits (DocumentRewrite), so that taking it back can go in steps as
// well: the groups of a document say which undo steps undo and redo together, as one step for the
// user. A group is the range of QTextDocument::availableUndoSteps() that it spans; it goes when
// the redo stack that holds it is dropped (an edit after an undo) or the stacks are cleared.
class UndoGroups : public QObject
{
    Q_OBJECT

public:
    struct Group
    {
        int from = -1;
        int to = -1;
        bool isValid() const { return from >= 0 && to > from; }
    };

    // The document's groups, made on first use as a child of the document.
    static UndoGroups *of(QTextDocument *document);
    // The group that an undo of the document would take back now, or an invalid one (no group
    // is made for the question).
    static Group undoable(const QTextDocument *document);
    static Group redoable(const QTextDocument *document);

    // The undo steps from from to to (availableUndoSteps() before and after) undo together.
    void add(int from, int to);

    // Takes back (undoing) or does again one undo step of the document after another, within
    // budgetMs (the next step taken while the last one's time fits in what is left), at least
    // one; true once the group of the document's next undo (redo) is done, and at once when the
    // next undo (redo) is no group's: then nothing was done. A step that runs out of memory ends
    // the group's undo (redo) with the steps of it done before done again (taken back), so that
    // the document is as it was before the group's undo (redo) began.
    static bool step(QTextDocument *document, bool undoing, int budgetMs);

    enum Failure { NoFailure, Restored, PartlyDone };
    // How the last group's undo (redo) that step() ended went.
    static Failure failure(const QTextDocument *document);

private:
    explicit UndoGroups(QTextDocument *document);
    static UndoGroups *find(const QTextDocument *document);
    Group undoable() const;
    Group redoable() const;

    QTextDocument *const document;
    std::vector<Group> groups; // ascending
    // availableUndoSteps() after the last change the document reported.
    int observed = 0;
    // The group that step() goes through, and where it ends.
    Group stepping;
    bool steppingBack = false;
    Failure failed = NoFailure;
};

#endif // UNDOGROUPS_H
