/*
 * Decides once, in the constructor, whether there is a dialog to hold, so that hold() and
 * release() stay paired even when the dialog's visibility changes in between.
 */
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

SaveRequest::Ask ProgressHold::whileAsking(ToolProgressDialog *progress, const SaveRequest::Ask &ask)
{
    return [progress, ask](const SaveRequest::Question &question) {
        const ProgressHold hold(progress, Box);
        return ask(question);
    };
}
