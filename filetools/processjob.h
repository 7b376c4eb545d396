#ifndef PROCESSJOB_H
#define PROCESSJOB_H

#include "filetools/processcommandbuilder.h"
#include "search/tooljob.h"

#include <QCoreApplication>

class MdiArea;

// A run of "Process Files": the paths of the scope collected, then each reported and the commands
// written into a new unsaved "batch" document or started at once, detached, with the outcome
// reported (linked to the log file of a run without a terminal).
class ProcessJob : public ToolJob
{
    Q_DECLARE_TR_FUNCTIONS(ProcessDialog)

public:
    // The request's paths are those of the walk; keepOpen: the terminal stays open after the run.
    ProcessJob(ToolReport &report, const Plan &plan, MdiArea *area, const ProcessCommandBuilder::Request &request,
               bool keepOpen);

    void processEntry(const ScopeFiles::Entry &entry) override;
    QStringList finish() override;

private:
    MdiArea *area;
    ProcessCommandBuilder::Request request;
    const bool keepOpen;
};

#endif // PROCESSJOB_H
