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

    // While held back the dialog stays hidden, also when its minimum duration passes: a message
    // box of the run is then not covered by it. Releasing shows it again when it was shown before.
    void holdBack(bool on);
    void setVisible(bool visible) override;

private:
    bool latched = false;
    bool heldBack = false;
    bool shownWhenHeld = false;
};

#endif // TOOLPROGRESSDIALOG_H
