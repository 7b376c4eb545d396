#include "checks/crossreferencejob.h"

#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "core/run/offthread.h"
#include "modeltree/dmodel.h"
#include "search/toolprogressdialog.h"
#include "search/toolreport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>

CrossReferenceJob::CrossReferenceJob(ToolReport &report, const Plan &plan, const Setup &setup)
    : ToolJob(report, plan), setup(setup)
{
}

bool CrossReferenceJob::loadModel(DModel *model, int levels, ToolProgressDialog *progress)
{
    QFutureWatcher<void> *watcher = model->loadWatcher();
    QMetaObject::Connection cancel;
    if (progress)
        cancel = QObject::connect(progress, &QProgressDialog::canceled, watcher, &QFutureWatcher<void>::cancel);
    model->loadModel(levels);
    QEventLoop loop;
    QObject::connect(watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    // A load that has ended already is not waited for; a superseded load's notice waits on.
    while (model->isLoading())
        loop.exec();
    QObject::disconnect(cancel);
    return !watcher->isCanceled();
}

void CrossReferenceJob::processEntry(const ScopeFiles::Entry &entry)
{
    DModel *model = entry.file->fileTree()->cardModel;
    ToolProgressDialog *bar = run().progress();
    bool going = true;
    if (!model->isCurrent(0)) {
        report.status(tr("Loading model..."), 0);
        loadModel(model, 0, bar);
        going = !run().pollCancel();
    }
    if (going && !model->stopReason().isEmpty())
        report.text(tr(" ERROR: %1").arg(model->stopReason()));
    CrossReferenceChecks checks(report, entry.file, setup.buffer);
    if (going)
        checks.reportReplications(QStringLiteral(" "));
    const auto step = [&](const QString &label, int value) {
        if (!going)
            return false;
        if (!label.isEmpty())
            bar->setLabelText(label);
        bar->setValue(value);
        going = !run().pollCancel();
        return going;
    };
    const bool references = setup.missing.chosen || setup.orphans.chosen || setup.secondaryDuplicates.chosen;
    if (step(tr("Cross-referencing model..."), 1) && references) {
        report.status(tr("Cross-referencing..."), 0);
        fetchReferences(model);
    }
    checks.nameModelFiles();
    const QString indent = QStringLiteral("  ");
    if (step(tr("Checking for Missing cards..."), 1) && setup.missing.chosen) {
        report.text(tr(" Missing card check [%1]:").arg(setup.missing.summary));
        report.status(tr("Checking for missing cards..."), 0);
        const int n = runCheck([&] { return checks.missing(setup.missing.definitions, indent); });
        report.text(n > 0 ? tr(" TOTAL missing = %L1\n").arg(n) : tr("  No missing cards found.\n"));
    }
    if (step(tr("Checking for Orphaned cards..."), 2) && setup.orphans.chosen) {
        report.text(tr(" Orphaned card check [%1]:").arg(setup.orphans.summary));
        report.status(tr("Checking for orphaned cards..."), 0);
        const int n = runCheck([&] { return checks.orphans(setup.orphans.definitions, indent); });
        report.text(n > 0 ? tr(" TOTAL orphans = %L1\n").arg(n) : tr("  No orphaned cards found.\n"));
    }
    if (step(tr("Checking for Duplicate cards..."), 3) && setup.duplicates.chosen) {
        report.text(tr(" Duplicate card check [%1]:").arg(setup.duplicates.summary));
        report.status(tr("Checking for duplicate cards..."), 0);
        const int n = runCheck([&] { return checks.duplicates(setup.duplicates.definitions, indent); });
        report.text(n > 0 ? tr(" TOTAL duplicates = %L1\n").arg(n) : tr("  No duplicate cards found.\n"));
    }
    const Check &secondary = setup.secondaryDuplicates;
    if (step(tr("Checking for Secondary Duplicate cards..."), 4) && secondary.chosen) {
        report.text(
            tr(" Secondary duplicate card check [%1] and [%2]:").arg(secondary.summary, secondary.rightSummary));
        report.status(tr("Checking for secondary duplicate cards..."), 0);
        const int n = runCheck(
            [&] { return checks.secondaryDuplicates(secondary.definitions, secondary.rightDefinitions, indent); });
        report.text(n > 0 ? tr(" TOTAL secondary duplicates = %L1\n").arg(n)
                          : tr("  No secondary duplicate cards found.\n"));
    }
    step(QString(), 5);
}

QStringList CrossReferenceJob::finish()
{
    canceled = run().pollCancel();
    const DModel *model = setup.model->fileTree()->cardModel;
    const int errors = model->errorCards().size();
    const int warnings = model->warningCards().size();
    if (canceled || (!errors && !warnings))
        return {};
    return {tr(" Warning: There were card syntax issues found that may affect the cross-referencing "
               "results (%1 errors, %2 warnings). Run the 'Check Syntax' tool for more information.")
                .arg(errors)
                .arg(warnings)};
}

void CrossReferenceJob::fetchReferences(DModel *model)
{
    // Row by row on the GUI thread, as the card view fetches them; the event loop runs between
    // slices (nothing else changes the table meanwhile: the run is modal).
    const int rows = model->rowCount();
    QElapsedTimer slice;
    slice.start();
    for (int row = 0; row < rows; ++row) {
        model->fetchToDepth(model->index(row, 0), 0);
        if ((row & 1023) == 1023 && slice.elapsed() >= sliceMilliseconds) {
            if (run().pollCancel() || model->rowCount() != rows)
                return;
            slice.restart();
        }
    }
}

int CrossReferenceJob::runCheck(const std::function<int()> &check)
{
    // The check reads the table and the files' texts on the pool, and the names of the files that
    // nameModelFiles took before. Its lines reach the dock in their order.
    const int found = callOffThread(check);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return found;
}
