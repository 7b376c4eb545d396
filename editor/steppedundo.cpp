#include "editor/steppedundo.h"

#include "core/text/undogroups.h"
#include "editor/progresswindowframe.h"
#include "editor/steppedundoprogress.h"

#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QTextDocument>
#include <QTimer>

bool SteppedUndo::undo(QPlainTextEdit *editor, const QString &name)
{
    return run(editor, true, name);
}

bool SteppedUndo::redo(QPlainTextEdit *editor, const QString &name)
{
    return run(editor, false, name);
}

bool SteppedUndo::run(QPlainTextEdit *editor, bool undoing, const QString &name)
{
    QTextDocument *document = editor->document();
    const UndoGroups::Group group = undoing ? UndoGroups::undoable(document) : UndoGroups::redoable(document);
    if (!group.isValid())
        return false;
    // A group done in one step needs no progress.
    if (UndoGroups::step(document, undoing, stepMilliseconds))
        return true;
    const QString label = undoing ? tr("Undoing the last edit of %1...") : tr("Redoing the edit of %1...");
    // The window may go while the steps go, and the dialog with it.
    const QPointer<QProgressDialog> progress = new SteppedUndoProgress(
        label.arg(name.isEmpty() ? editor->windowTitle() : name), group.to - group.from, editor->window());
    ProgressWindowFrame::apply(progress, false);
    const int start = undoing ? group.to : group.from;
    progress->setValue(qAbs(document->availableUndoSteps() - start));
    progress->show();
    const QPointer<QTextDocument> alive(document);
    const QPointer<QPlainTextEdit> shown(editor);
    const bool wasReadOnly = editor->isReadOnly();
    editor->setReadOnly(true);
    // The steps go from a timer of the event loop, so that its other timers keep their turn.
    QEventLoop loop;
    QTimer stepper;
    stepper.setInterval(0);
    QObject::connect(&stepper, &QTimer::timeout, &loop, [&] {
        if (!alive || !shown || UndoGroups::step(document, undoing, stepMilliseconds)) {
            stepper.stop();
            loop.quit();
            return;
        }
        if (progress)
            progress->setValue(qAbs(document->availableUndoSteps() - start));
    });
    stepper.start();
    loop.exec();
    delete progress;
    if (shown)
        editor->setReadOnly(wasReadOnly);
    return true;
}
