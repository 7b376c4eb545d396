#include "editor/steppedundo.h"

#include "core/text/undogroups.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QTextDocument>

bool SteppedUndo::undo(QPlainTextEdit *editor)
{
    return run(editor, true);
}

bool SteppedUndo::redo(QPlainTextEdit *editor)
{
    return run(editor, false);
}

bool SteppedUndo::run(QPlainTextEdit *editor, bool undoing)
{
    QTextDocument *document = editor->document();
    const UndoGroups::Group group = undoing ? UndoGroups::undoable(document) : UndoGroups::redoable(document);
    if (!group.isValid())
        return false;
    // A group done in one step needs no progress.
    if (UndoGroups::step(document, undoing, stepMilliseconds))
        return true;
    // The editor's title is its file's name.
    const QString label = undoing ? tr("Undoing the last edit of %1...") : tr("Redoing the edit of %1...");
    QProgressDialog progress(label.arg(editor->windowTitle()), QString(), 0, group.to - group.from, editor->window());
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
    const int start = undoing ? group.to : group.from;
    progress.setValue(qAbs(document->availableUndoSteps() - start));
    progress.show();
    const QPointer<QTextDocument> alive(document);
    const QPointer<QPlainTextEdit> shown(editor);
    const bool wasReadOnly = editor->isReadOnly();
    editor->setReadOnly(true);
    while (!UndoGroups::step(document, undoing, stepMilliseconds)) {
        progress.setValue(qAbs(document->availableUndoSteps() - start));
        QCoreApplication::processEvents();
        if (!alive || !shown)
            return true;
    }
    editor->setReadOnly(wasReadOnly);
    return true;
}
