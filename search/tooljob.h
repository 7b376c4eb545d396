#ifndef TOOLJOB_H
#define TOOLJOB_H

#include "search/scopefiles.h"
#include "search/toolruncontext.h"

#include <QString>
#include <QStringList>
#include <QVector>

class ToolReport;
class ToolRun;

// One run of a tool: the dialog makes it when Ok is accepted, with what the run needs copied from
// the form. It states its plan, answers for each entry of the walk and finishes the work with its
// totals; its constructor and destructor begin and end the work. It writes to the dialog's report;
// what the run under way offers it is run() (ToolRunContext).
class ToolJob
{
public:
    // A report line, linked to a whole file when it has a path.
    struct Line
    {
        Line(const QString &text, const QString &path = QString()) : text(text), path(path) { }
        QString text;
        QString path;
    };
    using Lines = QVector<Line>;

    // What the run needs to know of the job before it starts.
    struct Plan
    {
        // Lines beginning "Actions:" that name what the run works on.
        Lines header;
        // What the walk visits of the scope box's current scope.
        ScopeFiles::Request request;
        // The entries of a tool without a scope box.
        ScopeFiles::List entries;
        // The progress steps of one entry, which the job moves through itself; 0: the run moves the
        // value one step per entry of a scope of several files; ToolRun::Busy: a busy indicator.
        int progressSteps = 0;
        // Whether a cancel ends the walk; a job that goes on reports the cancel for each entry left.
        bool stopsOnCancel = true;
    };

    ToolJob(ToolReport &report, const Plan &plan);
    virtual ~ToolJob();
    ToolJob(const ToolJob &) = delete;
    ToolJob &operator=(const ToolJob &) = delete;

    const Plan &plan() const { return planned; }

    // The line of an entry with a skip reason, linked to it; an empty line lets the entry be
    // visited. By default " Checking file: %1, skipped - not a text file." and " Checking file: %1,
    // skipped - linked from outside the folder." in the frame's words (%1 the path).
    virtual QString skipLine(const ScopeFiles::Entry &entry) const;
    virtual void processEntry(const ScopeFiles::Entry &entry) = 0;
    // After the walk: the end of the work, then the lines beginning "TOTAL" over the entries done.
    virtual QStringList finish();

protected:
    // What the run under way offers the job; outside a run, ToolRunContext's defaults.
    ToolRunContext &run() const;

    ToolReport &report;
    Plan planned;

private:
    friend class ToolRun;
    ToolRunContext *context = nullptr;
};

#endif // TOOLJOB_H
