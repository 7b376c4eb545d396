/*
 * Shows the progress of a run of steps in a dialog that refuses to close and remembers one command
 * asked for meanwhile. A Close or Quit key leads to ask(), which seeks a matching action in the
 * blocked window and keeps it; without a match, and on a close of the dialog, reject() shows a
 * note instead. The destructor queues the kept action.
 */
#include "editor/steppedundoprogress.h"

#include <QAction>
#include <QCloseEvent>
#include <QShortcut>

#include <algorithm>

SteppedUndoProgress::SteppedUndoProgress(const QString &label, int steps, QWidget *window)
    : QProgressDialog(label, QString(), 0, steps, window), label(label)
{
    setWindowModality(Qt::WindowModal);
    // With these on, reaching the last step would reset and hide the dialog before its owner
    // destroys it.
    setAutoClose(false);
    setAutoReset(false);
    setMinimumDuration(0);
    // Application-wide: the keys may go to the blocked window, which drops them.
    for (const QKeySequence::StandardKey command : {QKeySequence::Close, QKeySequence::Quit}) {
        for (const QKeySequence &keys : QKeySequence::keyBindings(command)) {
            auto *shortcut = new QShortcut(keys, this, nullptr, nullptr, Qt::ApplicationShortcut);
            connect(shortcut, &QShortcut::activated, this, [this, command] { ask(command); });
        }
    }
}

SteppedUndoProgress::~SteppedUndoProgress()
{
    // After the steps' caller has given the editor back: queued.
    if (asked)
        QMetaObject::invokeMethod(asked.data(), &QAction::trigger, Qt::QueuedConnection);
}

void SteppedUndoProgress::reject()
{
    note(tr("This cannot be stopped part way: the file stays read-only until it has ended."));
}

void SteppedUndoProgress::closeEvent(QCloseEvent *e)
{
    e->ignore();
    reject();
}

void SteppedUndoProgress::ask(QKeySequence::StandardKey command)
{
    const QWidget *window = parentWidget() ? parentWidget()->window() : nullptr;
    const QList<QAction *> actions = window ? window->findChildren<QAction *>() : QList<QAction *>();
    const QList<QKeySequence> keys = QKeySequence::keyBindings(command);
    for (QAction *action : actions) {
        const QList<QKeySequence> own = action->shortcuts();
        if (action->isEnabled()
            && std::any_of(own.cbegin(), own.cend(), [&keys](const QKeySequence &k) { return keys.contains(k); })) {
            // A later key replaces an earlier one, so at most one command follows. The QPointer
            // turns null if the action is deleted before then.
            asked = action;
            note(tr("%1 follows once this has ended.").arg(action->text().remove(QLatin1Char('&'))));
            return;
        }
    }
    reject();
}

void SteppedUndoProgress::note(const QString &text)
{
    // Built from the first label each time, so that a new note replaces the last one.
    setLabelText(label + QStringLiteral("\n\n") + text);
}
