/*
 * Replaces a dialog's window flags, which hides a visible window, so apply() comes before show().
 */
#include "editor/progresswindowframe.h"

#include <QDialog>

void ProgressWindowFrame::apply(QDialog *window, bool closable)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closable)
        flags |= Qt::WindowCloseButtonHint;
    window->setWindowFlags(flags);
}
