#include "search/toolrun.h"

#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "editor/savequestions.h"
#include "search/progresshold.h"
#include "search/tooljob.h"
#include "search/toolprogressdialog.h"
#include "search/toolreport.h"

#include <QCoreApplication>

ToolRun::ToolRun(const Properties &properties, ToolReport &report, const OpenDocuments &documents, QWidget *dialog)
    : properties(properties),
      report(report),
      openDocuments(documents),
      dialog(dialog),
      questions(std::make_unique<SaveQuestions>(dialog, SaveQuestions::ManyFiles, dialog->windowTitle()))
{
    if (!properties.progressLabel.isEmpty())
        progressDialog = std::make_unique<ToolProgressDialog>(properties.progressLabel, dialog);
}

ToolRun::~ToolRun() = default;

bool ToolRun::run(ToolJob &job, const ScopeFiles::List &list)
{
    job.context = this;
    entries = list.entries.size();
    for (const ToolJob::Line &line : job.plan().header) {
        if (line.path.isEmpty())
            report.text(line.text);
        else
            report.file(line.path, line.text);
    }
    // A folder scope that found nothing says so, not a clean run of no file.
    if (list.scope == ScopeBox::FolderFiles && list.entries.isEmpty())
        report.text(ScopeFiles::noFilesLine(list.folderFilter));
    setRange(list, job.plan().progressSteps);
    if (progressDialog && properties.progressNamedAfterTool)
        progressDialog->setObjectName(dialog->objectName());
    if (progressDialog) {
        progressDialog->setMinimumDuration(properties.progressDelay);
        // Shown from the first moment, so that a run can be cancelled all along.
        if (properties.progressDelay == 0)
            progressDialog->show();
    }
    if (!properties.walkStatus.isEmpty())
        report.status(properties.walkStatus, 0);
    walk(job, list);
    const QStringList totals = job.finish();
    const bool canceledAtFinish = canceled();
    if (progressDialog)
        progressDialog->setValue(progressDialog->maximum());
    // A model walk stopped where the INCLUDE tree was cut: the report says so.
    if (list.model && list.model->fileTree()->isCut())
        report.text(QLatin1Char(' ') + DFileTree::cutReport());
    if (!properties.cancelLine.isEmpty() && canceled())
        report.text(properties.cancelLine);
    for (const QString &line : totals)
        report.text(line);
    if (properties.closingRowLength > 0)
        report.text(QString(properties.closingRowLength, QLatin1Char('~')));
    const QString &status
        = canceledAtFinish && !properties.cancelStatus.isEmpty() ? properties.cancelStatus : properties.finishStatus;
    if (!status.isEmpty())
        report.status(status, 3000);
    return canceledAtFinish;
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

void ToolRun::showEntryShare(int percent)
{
    if (progressDialog && entrySteps > 0)
        progressDialog->setValue(entryStart + entrySteps * qBound(0, percent, 100) / 100);
}

void ToolRun::startStage(const QString &label, int steps)
{
    if (!progressDialog)
        return;
    progressDialog->setLabelText(label);
    progressDialog->setRange(0, steps);
    progressDialog->setValue(0);
}

const OpenDocuments *ToolRun::documents() const
{
    return &openDocuments;
}

SaveRequest::Ask ToolRun::saveQuestions() const
{
    return ProgressHold::whileAsking(progressDialog.get(), questions->asker());
}

int ToolRun::entryCount() const
{
    return entries;
}

// A scope of several files counts its entries (times the steps of each); a single entry counts
// the tool's own steps, or shows a busy indicator.
void ToolRun::setRange(const ScopeFiles::List &list, int steps)
{
    if (!progressDialog || steps == Busy)
        return;
    if (list.several())
        progressDialog->setMaximum(list.entries.size() * qMax(1, steps));
    else if (steps > 0)
        progressDialog->setMaximum(steps);
}

// Between entries the event loop runs and the run's cancellation is asked. The value shows the
// entry under way, or where the steps of a tool that moves it itself begin.
void ToolRun::walk(ToolJob &job, const ScopeFiles::List &list)
{
    const int count = list.entries.size();
    const int progressSteps = job.plan().progressSteps;
    const bool counted = list.several() && progressSteps != Busy;
    const int steps = qMax(0, progressSteps);
    walkStopped = false;
    canceledBeforeEnd = false;
    for (int i = 0; i < count && !walkStopped; ++i) {
        if (pollCancel() && job.plan().stopsOnCancel) {
            canceledBeforeEnd = true;
            break;
        }
        entryStart = !counted ? 0 : steps > 0 ? i * steps : i + 1;
        entrySteps = progressSteps != Busy ? steps : 0;
        if (progressDialog && progressSteps != Busy)
            progressDialog->setValue(entryStart);
        const ScopeFiles::Entry &entry = list.entries.at(i);
        const QString skipped = entry.skip == ScopeFiles::Visit ? QString() : job.skipLine(entry);
        if (skipped.isEmpty())
            job.processEntry(entry);
        else
            report.file(entry.path, skipped);
    }
}
