#ifndef STEPPEDUNDO_H
#define STEPPEDUNDO_H

#include <QCoreApplication>

class QPlainTextEdit;

// Undo and redo of a tool's edit of a large document, which the document holds as a group of undo
// steps (UndoGroups): taken back, or done again, a step at a time behind a window-modal progress
// dialog, the event loop running between the steps; the window stays live, and the editor is
// read-only meanwhile. The editor's cursor and view keep their lines and columns. Out of memory,
// the document stays as it was and a message says so.
class SteppedUndo
{
    Q_DECLARE_TR_FUNCTIONS(SteppedUndo)

public:
    // About the time of one step (set lower by tests).
    static inline int stepMilliseconds = 50;

    // False, doing nothing, when the next undo (redo) of the editor's document is no group's. The
    // progress names the document by name (by the editor's title where none is given).
    static bool undo(QPlainTextEdit *editor, const QString &name = QString());
    static bool redo(QPlainTextEdit *editor, const QString &name = QString());

private:
    static bool run(QPlainTextEdit *editor, bool undoing, const QString &name);
};

#endif // STEPPEDUNDO_H
