#ifndef TOOLPROGRESSDIALOG_H
#define TOOLPROGRESSDIALOG_H

#include <QProgressDialog>

// The window-modal progress of a tool run: a busy indicator until the tool knows its number of
// files, Qt's default Cancel button and minimum duration. It neither resets nor closes itself at
// the maximum, and a cancel stays latched whatever the tool does with the dialog afterwards.
class ToolProgressDialog : public QProgressDialog
{
    Q_OBJECT

public:
    ToolProgressDialog(const QString &label, QWidget *parent);

    // The user cancelled at some point of the run.
    bool canceledByUser();

private:
    bool latched = false;
};

#endif // TOOLPROGRESSDIALOG_H
