#include "search/toolprogressdialog.h"

ToolProgressDialog::ToolProgressDialog(const QString &label, QWidget *parent) : QProgressDialog(parent)
{
    setWindowModality(Qt::WindowModal);
    setAutoReset(false);
    setAutoClose(false);
    setLabelText(label);
    setRange(0, 0);
    connect(this, &QProgressDialog::canceled, this, [this]() { latched = true; });
}

bool ToolProgressDialog::canceledByUser()
{
    latched = latched || wasCanceled();
    return latched;
}
