#ifndef TOOLRUN_H
#define TOOLRUN_H

#include "search/scopefiles.h"

#include <QString>

#include <memory>

class ToolJob;
class ToolProgressDialog;
class QWidget;

// One accepted run of a tool: it writes the report block of a job over a list of entries (the
// "Actions:" header, the walk of the entries with the one cancel question between them, the line
// of a cut INCLUDE tree, the cancellation line, the totals and the closing "~" row) and owns the
// window-modal progress dialog and its range.
class ToolRun
{
public:
    // What a tool states of its runs.
    struct Properties
    {
        // An empty label: the run shows no progress dialog.
        QString progressLabel;
        // Written after a cancelled walk; empty: none.
        QString cancelLine;
        // 0: no closing row.
        int closingRowLength = 20;
        // The progress steps of one entry, which the tool moves through itself; 0: the run moves the
        // value one step per entry of a scope of several files; Busy: a busy indicator throughout.
        int progressSteps = 0;
        // Whether a cancel ends the walk; a tool that goes on reports the cancel for each entry left.
        bool stopsOnCancel = true;
        // A tool that writes the files: the folder's links out of the folder are given apart.
        bool writesFiles = false;
    };
    static constexpr int Busy = -1;

    ToolRun(const Properties &properties, ToolJob &job, QWidget *dialog);
    ~ToolRun();
    ToolRun(const ToolRun &) = delete;
    ToolRun &operator=(const ToolRun &) = delete;

    void run(const ScopeFiles::List &list);

    // The progress dialog (null in a run without one).
    ToolProgressDialog *progress() const;
    // The one question of the run's cancellation: whether the user cancelled it, asked after the
    // event loop ran, so that a click on Cancel is seen.
    bool pollCancel();
    // The walk ends after the entry under way, as after a cancel but without one.
    void stopWalk();
    // A stage after the walk (such as the indexes of a database output) with its own label and
    // number of steps, counted from 0 by the tool.
    void startStage(const QString &label, int steps);

private:
    // The answer of the last event loop, without running it again: the walk's end is no place for
    // the work that a changed document has posted.
    bool canceled() const;
    void setRange(const ScopeFiles::List &list);
    void walk(const ScopeFiles::List &list);

    const Properties properties;
    ToolJob &job;
    std::unique_ptr<ToolProgressDialog> progressDialog;
    bool walkStopped = false;
};

#endif // TOOLRUN_H
