/*
 * Adds two things to Qt's progress dialog: a cancel that is never forgotten, and counted holds
 * that keep it hidden.
 */
#include "search/toolprogressdialog.h"

#include "editor/progresswindowframe.h"

ToolProgressDialog::ToolProgressDialog(const QString &label, QWidget *parent) : QProgressDialog(parent)
{
    ProgressWindowFrame::apply(this, true);
    setWindowModality(Qt::WindowModal);
    setAutoReset(false);
    setAutoClose(false);
    setLabelText(label);
    setRange(0, 0);
    // A reset clears wasCanceled(), so the signal is recorded as well.
    connect(this, &QProgressDialog::canceled, this, [this]() { latched = true; });
}

bool ToolProgressDialog::canceledByUser()
{
    latched = latched || wasCanceled();
    return latched;
}

void ToolProgressDialog::hold()
{
    // A nested hold would find the dialog already hidden and overwrite the remembered state.
    if (holds++ > 0)
        return;
    shownWhenHeld = isVisible();
    // The override would set shownWhenHeld to false here, as holds is already 1.
    QProgressDialog::setVisible(false);
}

void ToolProgressDialog::release()
{
    if (--holds > 0)
        return;
    if (shownWhenHeld)
        QProgressDialog::setVisible(true);
}

void ToolProgressDialog::setVisible(bool visible)
{
    if (holds > 0) {
        // Shown by its timer while held back: it comes up once released.
        shownWhenHeld = visible;
        if (visible)
            return;
    }
    QProgressDialog::setVisible(visible);
}
