#ifndef PROGRESSHOLD_H
#define PROGRESSHOLD_H

#include "core/file/saverequest.h"

class ToolProgressDialog;

// Holds a run's progress dialog back while a box or an open is under way, for the holder's
// lifetime: the dialog does not come up meanwhile, and a show that its timer asked for comes once
// released. A box also hides a progress dialog that is up, and shows it again afterwards; an open
// leaves one that is up as it is, so that it does not flicker.
class ProgressHold
{
public:
    enum Reason { Box, Open };

    // Nothing is held without a progress dialog.
    ProgressHold(ToolProgressDialog *progress, Reason reason);
    ~ProgressHold();
    ProgressHold(const ProgressHold &) = delete;
    // The asker with the progress held back for a box while it asks (none without a dialog); it is
    // valid while the progress dialog and what the asker refers to live.
    static SaveRequest::Ask whileAsking(ToolProgressDialog *progress, const SaveRequest::Ask &ask);
    ProgressHold &operator=(const ProgressHold &) = delete;

private:
    ToolProgressDialog *held;
};

#endif // PROGRESSHOLD_H
