#include "search/progresshold.h"

#include "search/toolprogressdialog.h"

ProgressHold::ProgressHold(ToolProgressDialog *progress, Reason reason)
    : held(progress && (reason == Box || !progress->isVisible()) ? progress : nullptr)
{
    if (held)
        held->hold();
}

ProgressHold::~ProgressHold()
{
    if (held)
        held->release();
}
