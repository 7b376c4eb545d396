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
    return QString();
}

QStringList ToolJob::finish()
{
    return {};
}

bool ToolJob::pollCancel()
{
    return run && run->pollCancel();
}

ToolProgressDialog *ToolJob::progress() const
{
    return run ? run->progress() : nullptr;
}

void ToolJob::stopWalk()
{
    if (run)
        run->stopWalk();
}

void ToolJob::showEntryShare(int percent)
{
    if (run)
        run->showEntryShare(percent);
}

bool ToolJob::walkCanceled() const
{
    return run && run->walkCanceled();
}

void ToolJob::startStage(const QString &label, int steps)
{
    if (run)
        run->startStage(label, steps);
}

const OpenDocuments *ToolJob::documents() const
{
    return run ? &run->documents() : nullptr;
}

SaveRequest::Ask ToolJob::saveQuestions() const
{
    return run ? run->saveQuestions() : SaveRequest::Ask();
}

int ToolJob::entryCount() const
{
    return run ? run->entryCount() : 0;
}
