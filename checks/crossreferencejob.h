#ifndef CROSSREFERENCEJOB_H
#define CROSSREFERENCEJOB_H

#include "checks/crossreferencechoice.h"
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
    struct Setup
    {
        QSharedPointer<DFile> model;
        CrossReferenceChoice checks;
    };

    CrossReferenceJob(ToolReport &report, const Plan &plan, const Setup &setup);

    // Loads the card table with those INCLUDE levels and waits for it in a local event loop; the
    // progress dialog's Cancel cancels the load. True unless the load was cancelled.
    static bool loadModel(DModel *model, int levels, ToolProgressDialog *progress);

    // The references of every top-level card, fetched on the pool while the event loop runs; the
    // progress dialog's Cancel (when there is one) stops the fetch. False when it was stopped.
    static bool fetchReferences(DModel *model, QProgressDialog *progress);
    // The chosen checks on a loaded model, for the debug run: without header, status or settings,
    // each followed by its TOTAL line (indented by three blanks) when it found more than one; the
    // number of all findings. A check is left out once canceled() holds (none: every check runs); the
    // Cancel of the run's progress dialog (when given) also stops the fetch of the references.
    static int checkLoadedModel(ToolReport &report, const QSharedPointer<DFile> &model,
                                const CrossReferenceChoice &checks, const std::function<bool()> &canceled,
                                QProgressDialog *progress = nullptr);

    void processEntry(const ScopeFiles::Entry &entry) override;
    QStringList finish() override;

private:
    // The texts of one check's part of the report.
    struct Texts
    {
        QString label; // of the progress dialog
        QString header;
        QString status;
        QString total; // with n > 0 findings
        QString none;
    };
    static Texts textsOf(CrossReferenceChoice::Kind kind);
    // A check run on the pool while the event loop runs; its number of findings.
    static int runCheck(const std::function<int()> &check);

    const Setup setup;
    bool canceled = false;
};

#endif // CROSSREFERENCEJOB_H
