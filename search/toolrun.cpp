#include "search/toolrun.h"

#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "search/tooljob.h"
#include "search/toolprogressdialog.h"

#include <QCoreApplication>

void ToolJob::startWalk(const ScopeFiles::List &list)
{
    Q_UNUSED(list)
}

void ToolJob::endWalk() { }

void ToolJob::finishRun() { }

ToolRun::ToolRun(const Properties &properties, ToolJob &job, QWidget *dialog) : properties(properties), job(job)
{
    if (!properties.progressLabel.isEmpty())
        progressDialog = std::make_unique<ToolProgressDialog>(properties.progressLabel, dialog);
}

ToolRun::~ToolRun() = default;

void ToolRun::run(const ScopeFiles::List &list)
{
    for (const ToolJob::Line &line : job.headerLines(list.scope)) {
        if (line.path.isEmpty())
            job.writeLine(line.text);
        else
            job.writeFileLine(line.path, line.text);
    }
    setRange(list);
    job.startWalk(list);
    walk(list);
    job.endWalk();
    if (progressDialog)
        progressDialog->setValue(progressDialog->maximum());
    // A model walk stopped where the INCLUDE tree was cut: the report says so.
    if (list.model && list.model->fileTree()->isCut())
        job.writeLine(QLatin1Char(' ') + DFileTree::cutReport());
    if (!properties.cancelLine.isEmpty() && canceled())
        job.writeLine(properties.cancelLine);
    for (const QString &line : job.totalLines())
        job.writeLine(line);
    if (properties.closingRowLength > 0)
        job.writeLine(QString(properties.closingRowLength, QLatin1Char('~')));
    job.finishRun();
}

ToolProgressDialog *ToolRun::progress() const
{
    return progressDialog.get();
}

bool ToolRun::pollCancel()
{
    QCoreApplication::processEvents();
    return canceled();
}

bool ToolRun::canceled() const
{
    return progressDialog && progressDialog->canceledByUser();
}

void ToolRun::stopWalk()
{
    walkStopped = true;
}

void ToolRun::startStage(const QString &label, int steps)
{
    if (!progressDialog)
        return;
    progressDialog->setLabelText(label);
    progressDialog->setRange(0, steps);
    progressDialog->setValue(0);
}

// A scope of several files counts its entries (times the steps of each); a single entry counts
// the tool's own steps, or shows a busy indicator.
void ToolRun::setRange(const ScopeFiles::List &list)
{
    const int steps = properties.progressSteps;
    if (!progressDialog || steps == Busy)
        return;
    if (list.several())
        progressDialog->setMaximum(list.entries.size() * qMax(1, steps));
    else if (steps > 0)
        progressDialog->setMaximum(steps);
}

// Between entries the event loop runs and the run's cancellation is asked. The value shows the
// entry under way, or where the steps of a tool that moves it itself begin.
void ToolRun::walk(const ScopeFiles::List &list)
{
    const int count = list.entries.size();
    const bool counted = list.several() && properties.progressSteps != Busy;
    const int steps = qMax(0, properties.progressSteps);
    walkStopped = false;
    for (int i = 0; i < count && !walkStopped; ++i) {
        if (pollCancel() && properties.stopsOnCancel)
            break;
        if (progressDialog && properties.progressSteps != Busy)
            progressDialog->setValue(!counted ? 0 : steps > 0 ? i * steps : i + 1);
        const ScopeFiles::Entry &entry = list.entries.at(i);
        const QString skipped = entry.skip == ScopeFiles::Visit ? QString() : job.skipLine(entry);
        if (skipped.isEmpty())
            job.processEntry(entry);
        else
            job.writeFileLine(entry.path, skipped);
    }
}
