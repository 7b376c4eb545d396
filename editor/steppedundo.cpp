#include "editor/steppedundo.h"

#include "core/text/undogroups.h"
#include "editor/progresswindowframe.h"
#include "editor/steppedundoprogress.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

namespace {

// Where the editor's cursor and view stand, in lines and columns, so that they stay there while
// the text changes under them.
class KeptView
{
public:
    explicit KeptView(QPlainTextEdit *editor)
        : editor(editor),
          position(at(editor->textCursor().position())),
          anchor(at(editor->textCursor().anchor())),
          top(editor->verticalScrollBar()->value()),
          left(editor->horizontalScrollBar()->value())
    {
    }

    void restore() const
    {
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(from(anchor));
        cursor.setPosition(from(position), QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        editor->verticalScrollBar()->setValue(top);
        editor->horizontalScrollBar()->setValue(left);
    }

private:
    struct Place
    {
        int line;
        int column;
    };

    Place at(int position) const
    {
        const QTextBlock block = editor->document()->findBlock(position);
        return {block.blockNumber(), position - block.position()};
    }

    int from(const Place &place) const
    {
        const QTextDocument *document = editor->document();
        const QTextBlock block = document->findBlockByNumber(qMin(place.line, document->blockCount() - 1));
        return block.position() + qBound(0, place.column, block.length() - 1);
    }

    QPlainTextEdit *const editor;
    const Place position;
    const Place anchor;
    const int top;
    const int left;
};

// Puts the cursor and view back and says when the undo (redo) ran out of memory.
void finish(QPlainTextEdit *editor, bool undoing, const QString &name, const KeptView &view)
{
    view.restore();
    const UndoGroups::Failure failure = UndoGroups::failure(editor->document());
    if (failure == UndoGroups::NoFailure)
        return;
    const QString file = name.isEmpty() ? editor->windowTitle() : name;
    QString text;
    if (failure == UndoGroups::Restored)
        text = undoing
            ? SteppedUndo::tr("Not enough memory to undo the last edit of %1.\nThe text is as it was before the undo.")
            : SteppedUndo::tr("Not enough memory to redo the edit of %1.\nThe text is as it was before the redo.");
    else
        text = undoing ? SteppedUndo::tr("Not enough memory to undo the last edit of %1.\nPart of it is undone.")
                       : SteppedUndo::tr("Not enough memory to redo the edit of %1.\nPart of it is redone.");
    QMessageBox::warning(editor->window(),
                         QCoreApplication::applicationName()
                             + (undoing ? SteppedUndo::tr(" - Undo") : SteppedUndo::tr(" - Redo")),
                         text.arg(file));
}

} // namespace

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
    // The cursor and the view stay where they are, as they do where a typing edit is taken back.
    const KeptView view(editor);
    // A group done in one step needs no progress.
    if (UndoGroups::step(document, undoing, stepMilliseconds)) {
        finish(editor, undoing, name, view);
        return true;
    }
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
    if (shown) {
        editor->setReadOnly(wasReadOnly);
        if (alive)
            finish(editor, undoing, name, view);
    }
    return true;
}
