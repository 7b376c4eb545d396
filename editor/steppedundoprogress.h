#ifndef STEPPEDUNDOPROGRESS_H
#define STEPPEDUNDOPROGRESS_H

#include <QPointer>
#include <QProgressDialog>

class QAction;

// The window-modal progress of an undo (redo) that goes in steps (SteppedUndo). It cannot be
// stopped part way, and the file stays read-only until it has ended. The window it blocks gets no
// keys meanwhile: a Close or Quit key, wherever the focus is, is taken for that window's command,
// which follows once the steps have ended; a close of the dialog itself says why it stays.
class SteppedUndoProgress : public QProgressDialog
{
    Q_OBJECT

public:
    SteppedUndoProgress(const QString &label, int steps, QWidget *window);
    // The steps have ended: a command asked meanwhile follows.
    ~SteppedUndoProgress() override;

    void reject() override;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    // The window's enabled command with a key of the standard command follows the steps; where
    // there is none, the dialog says why it stays.
    void ask(QKeySequence::StandardKey command);
    void note(const QString &text);

    QString label;
    QPointer<QAction> asked;
};

#endif // STEPPEDUNDOPROGRESS_H
