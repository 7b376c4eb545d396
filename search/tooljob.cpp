/*
 * Gives a job its fallbacks: stock skip wording, no totals, and a run context that answers even
 * when no run is attached.
 */
#include "search/tooljob.h"

#include "search/toolruncontext.h"

#include <QCoreApplication>

ToolJob::ToolJob(ToolReport &report, const Plan &plan) : report(report), planned(plan) { }

ToolJob::~ToolJob() = default;

QString ToolJob::skipLine(const ScopeFiles::Entry &entry) const
{
    switch (entry.skip) {
    case ScopeFiles::NotText:
        return QCoreApplication::translate("ToolDialog", " Checking file: %1, skipped - not a text file.")
            .arg(entry.path);
    case ScopeFiles::OutsideFolder:
        return QCoreApplication::translate("ToolDialog",
                                           " Checking file: %1, skipped - linked from outside the folder.")
            .arg(entry.path);
    case ScopeFiles::Visit:
        break;
    }
    // Only entries marked Visit end here; ToolRun::walk() takes an empty line as leave to call
    // processEntry().
    return QString();
}

QStringList ToolJob::finish()
{
    return {};
}

ToolRunContext &ToolJob::run() const
{
    // Stateless: one answers for every job outside a run.
    static ToolRunContext outsideRun;
    // ToolRun::run() attaches the context, so a job's constructor still gets the defaults.
    return context ? *context : outsideRun;
}
