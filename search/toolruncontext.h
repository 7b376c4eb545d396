#ifndef TOOLRUNCONTEXT_H
#define TOOLRUNCONTEXT_H

#include "core/file/saverequest.h"

class OpenDocuments;
class QString;
class ToolProgressDialog;

// What a tool run under way offers its job (ToolRun is the one that does).
class ToolRunContext
{
public:
    virtual ~ToolRunContext() = default;

    // The progress dialog (null in a run without one).
    virtual ToolProgressDialog *progress() const = 0;
    // The one question of the run's cancellation: whether the user cancelled it, asked after the
    // event loop ran, so that a click on Cancel is seen.
    virtual bool pollCancel() = 0;
    // The walk ends after the entry under way, as after a cancel but without one.
    virtual void stopWalk() = 0;
    // The share (0 to 100) of the entry under way that is done, for a job whose entries have
    // progress steps: the bar moves through the entry's steps with it.
    virtual void showEntryShare(int percent) = 0;
    // Whether a cancel ended the walk before its last entry.
    virtual bool walkCanceled() const = 0;
    // A stage after the walk (such as the indexes of a database output) with its own label and
    // number of steps, counted from 0 by the job.
    virtual void startStage(const QString &label, int steps) = 0;
    virtual const OpenDocuments &documents() const = 0;
    // The questions of the run's saves, over the dialog and titled with its title: Yes to All and
    // No to All hold for the rest of the run, Cancel ends it.
    virtual SaveRequest::Ask saveQuestions() const = 0;
    virtual int entryCount() const = 0;
};

#endif // TOOLRUNCONTEXT_H
