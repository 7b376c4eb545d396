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

    // Whether a ProgressHold holds it back: it stays hidden, also when its minimum duration passes.
    bool isHeldBack() const { return holds > 0; }
    void setVisible(bool visible) override;

private:
    friend class ProgressHold;
    // The first hold hides it; the last release shows it again when it was shown before, or when
    // it was shown meanwhile.
    void hold();
    void release();

    bool latched = false;
    int holds = 0;
    bool shownWhenHeld = false;
};

#endif // TOOLPROGRESSDIALOG_H
