#ifndef TOOLRUNCONTEXT_H
#define TOOLRUNCONTEXT_H

#include "core/file/saverequest.h"

class OpenDocuments;
class QString;
class ToolProgressDialog;

// What a tool run offers its job (ToolJob::run()). ToolRun is the run under way; these defaults
// answer outside one (a job used on its own, or before its run starts): no cancel, no progress
// dialog, no stage, no document access and no save question (a concern of a save is answered No).
class ToolRunContext
{
public:
    virtual ~ToolRunContext() = default;

    // The progress dialog (null in a run without one).
    virtual ToolProgressDialog *progress() const { return nullptr; }
    // The one question of the run's cancellation: whether the user cancelled it, asked after the
    // event loop ran, so that a click on Cancel is seen.
    virtual bool pollCancel() { return false; }
    // The walk ends after the entry under way, as after a cancel but without one.
    virtual void stopWalk() { }
    // The share (0 to 100) of the entry under way that is done, for a job whose entries have
    // progress steps: the bar moves through the entry's steps with it.
    virtual void showEntryShare(int percent) { Q_UNUSED(percent) }
    // Whether a cancel ended the walk before its last entry (the job's finish may then keep back
    // work that holds only a part of the entries).
    virtual bool walkCanceled() const { return false; }
    // A stage after the walk (such as the indexes of a database output) with its own label and
    // number of steps, counted from 0 by the job.
    virtual void startStage(const QString &label, int steps)
    {
        Q_UNUSED(label)
        Q_UNUSED(steps)
    }
    // How the run meets the open documents (null: no access).
    virtual const OpenDocuments *documents() const { return nullptr; }
    // The questions of the run's saves, over the dialog and titled with its title, with the
    // progress dialog held back while one is open: Yes to All and No to All hold for the rest of
    // the run, Cancel ends it.
    virtual SaveRequest::Ask saveQuestions() const { return SaveRequest::Ask(); }
    virtual int entryCount() const { return 0; }
};

#endif // TOOLRUNCONTEXT_H
