#ifndef TOOLRUN_H
#define TOOLRUN_H

#include "core/file/saverequest.h"
#include "search/scopefiles.h"
#include "search/toolreport.h"
#include "search/toolruncontext.h"

#include <QString>

#include <memory>

class ToolJob;
class ToolProgressDialog;
class OpenDocuments;
class SaveQuestions;
class QWidget;

// One accepted run of a tool: it writes the report block of a job over a list of entries (the
// "Actions:" header, the walk of the entries with the one cancel question between them, the line
// of a cut INCLUDE tree, the cancellation line, the totals, the closing "~" row and the final
// status message) and owns the window-modal progress dialog and its range. While it runs it is
// what the job's run() answers (ToolRunContext).
class ToolRun : public ToolRunContext
{
public:
    // What a tool states of its runs.
    struct Properties
    {
        // An empty label: the run shows no progress dialog.
        QString progressLabel;
        // The progress dialog's minimum duration in milliseconds; 0 shows it as the run starts.
        int progressDelay = 0;
        // The progress dialog takes the dialog's object name: help asked for in it is help on the tool.
        bool progressNamedAfterTool = false;
        // Posted when the walk starts; empty: none.
        QString walkStatus;
        // Written after a cancelled walk; empty: none.
        QString cancelLine;
        // 0: no closing row.
        int closingRowLength = 20;
        // Posted for 3 s after the closing row (after a cancelled run the cancel status, where the
        // tool has one); empty: none.
        QString finishStatus;
        QString cancelStatus;
        // Whether a cancelled run saves the settings.
        bool savesCanceledRun = true;
        // The tool refuses a folder scope's missing folder in its own words; the frame refuses an
        // empty folder field for every tool, and a missing folder for the others.
        bool refusesMissingFolder = false;
        // The kinds of line (and status message) that the tool's report writes, which the main
        // window takes from it to "Tool Output" and the status bar, or, for a report that goes to
        // "Search Results" (batch search), the tool sends there itself; the kinds whose lines
        // bring that dock forward; and whether the dialog follows the model tree's model file.
        ToolReport::Kinds outputs;
        bool reportsToSearchResults = false;
        ToolReport::Kinds shownOutputs = ToolReport::TextLines;
        bool followsModelFile = true;
    };
    static constexpr int Busy = -1;

    ToolRun(const Properties &properties, ToolReport &report, const OpenDocuments &documents, QWidget *dialog);
    ~ToolRun() override;
    ToolRun(const ToolRun &) = delete;
    ToolRun &operator=(const ToolRun &) = delete;

    // The job's report over the entries; whether the run was cancelled when the job finished.
    bool run(ToolJob &job, const ScopeFiles::List &list);

    ToolProgressDialog *progress() const override;
    bool pollCancel() override;
    void stopWalk() override;
    void showEntryShare(int percent) override;
    bool walkCanceled() const override { return canceledBeforeEnd; }
    void startStage(const QString &label, int steps) override;
    const OpenDocuments *documents() const override;
    SaveRequest::Ask saveQuestions() const override;
    int entryCount() const override;

private:
    // The answer of the last event loop, without running it again: the walk's end is no place for
    // the work that a changed document has posted.
    bool canceled() const;
    void setRange(const ScopeFiles::List &list, int steps);
    void walk(ToolJob &job, const ScopeFiles::List &list);

    const Properties properties;
    ToolReport &report;
    const OpenDocuments &openDocuments;
    QWidget *dialog;
    std::unique_ptr<ToolProgressDialog> progressDialog;
    const std::unique_ptr<SaveQuestions> questions;
    int entries = 0;
    // The value where the entry under way begins, and its steps (0: no steps of its own).
    int entryStart = 0;
    int entrySteps = 0;
    bool walkStopped = false;
    bool canceledBeforeEnd = false;
};

#endif // TOOLRUN_H
