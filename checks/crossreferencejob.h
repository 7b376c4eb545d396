#ifndef CROSSREFERENCEJOB_H
#define CROSSREFERENCEJOB_H

#include "checks/crossreferencechecks.h"
#include "search/tooljob.h"

#include <QCoreApplication>
#include <QSharedPointer>
#include <QString>

#include <functional>

class DFile;
class DModel;
class QProgressDialog;
class ToolProgressDialog;

// A run of "Cross-Reference Model" on its one entry, the model: the card table loaded, the
// references of its cards fetched, and each check chosen run with its header and total lines.
class CrossReferenceJob : public ToolJob
{
    Q_DECLARE_TR_FUNCTIONS(CrossReferenceDialog)

public:
    // One check as the form chose it: whether it runs, the summary of its card list and the
    // definitions it selects (for the secondary duplicates also those of the right-hand list).
    struct Check
    {
        bool chosen = false;
        QString summary;
        CrossReferenceChecks::Definitions definitions;
        QString rightSummary;
        CrossReferenceChecks::Definitions rightDefinitions;
    };
    struct Setup
    {
        QSharedPointer<DFile> model;
        int buffer = 0;
        Check missing;
        Check orphans;
        Check duplicates;
        Check secondaryDuplicates;
    };

    CrossReferenceJob(ToolReport &report, const Plan &plan, const Setup &setup);

    // Loads the card table with those INCLUDE levels and waits for it in a local event loop; the
    // progress dialog's Cancel cancels the load. True unless the load was cancelled.
    static bool loadModel(DModel *model, int levels, ToolProgressDialog *progress);

    // The references of every top-level card, fetched on the pool while the event loop runs; the
    // progress dialog's Cancel (when there is one) stops the fetch. False when it was stopped.
    static bool fetchReferences(DModel *model, QProgressDialog *progress);

    void processEntry(const ScopeFiles::Entry &entry) override;
    QStringList finish() override;

private:
    // A check run on the pool while the event loop runs; its number of findings.
    static int runCheck(const std::function<int()> &check);

    const Setup setup;
    bool canceled = false;
};

#endif // CROSSREFERENCEJOB_H
