/*
 * Runs the cross-reference checks over a model's card table in two ways. processEntry drives the
 * full run: it loads the table if it is not current, has the references fetched when a check needs
 * them, then sends each chosen check through runCheck between a header and a result line; finish
 * adds a warning about syntax problems. checkLoadedModel is the plainer way, for a table its
 * caller has loaded, and calls the checks directly. Both fetch references before the first check
 * and take their wording from textsOf.
 */
#include "checks/crossreferencejob.h"

#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "core/run/offthread.h"
#include "modeltree/dmodel.h"
#include "search/toolprogressdialog.h"
#include "search/toolreport.h"

#include <QEventLoop>
#include <QFutureWatcher>

#include <atomic>
#include <memory>

CrossReferenceJob::CrossReferenceJob(ToolReport &report, const Plan &plan, const Setup &setup)
    : ToolJob(report, plan), setup(setup)
{
}

// The Cancel connection is made before the load starts, so that a press during the load reaches
// the watcher. It is taken off by hand because neither end belongs to this function: left in
// place, a press later in the run would still cancel the watcher. Without a dialog the connection
// is empty and disconnecting it does nothing.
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
    // Turns false at the first cancellation seen and is not set back: from then on step returns at
    // once, so no further check starts.
    bool going = true;
    if (!model->isCurrent(0)) {
        report.status(tr("Loading model..."), 0);
        loadModel(model, 0, bar);
        going = !run().pollCancel();
    }
    if (going && !model->stopReason().isEmpty())
        report.text(tr(" ERROR: %1").arg(model->stopReason()));
    CrossReferenceChecks checks(report, entry.file, setup.checks.buffer);
    if (going)
        checks.reportReplications(QStringLiteral(" "));
    // Stands first in each condition below, ahead of the test whether the work is wanted, so the
    // bar advances and Cancel is polled for checks that are not chosen too. An empty label leaves
    // the dialog's present text as it is.
    const auto step = [&](const QString &label, int value) {
        if (!going)
            return false;
        if (!label.isEmpty())
            bar->setLabelText(label);
        bar->setValue(value);
        going = !run().pollCancel();
        return going;
    };
    if (step(tr("Cross-referencing model..."), 1) && setup.checks.needsReferences()) {
        report.status(tr("Cross-referencing..."), 0);
        fetchReferences(model, bar);
    }
    checks.nameModelFiles();
    const QString indent = QStringLiteral("  ");
    // Starts at 1 again, the value the reference step has just set. value++ hands over the old
    // number, so the four kinds get 1, 2, 3 and 4, and the closing call sets 5.
    int value = 1;
    for (const CrossReferenceChoice::Kind kind : CrossReferenceChoice::kinds) {
        const Texts texts = textsOf(kind);
        const CrossReferenceChoice::Check &check = setup.checks[kind];
        if (step(texts.label, value++) && check.chosen) {
            // Only the secondary check's header has two places. Passing both summaries to one arg
            // call fills them in a single pass; with chained calls a "%2" inside the first summary
            // would be taken for a place.
            report.text(kind == CrossReferenceChoice::SecondaryDuplicates
                            ? texts.header.arg(check.summary, check.rightSummary)
                            : texts.header.arg(check.summary));
            report.status(texts.status, 0);
            const int n = runCheck([&] { return setup.checks.run(kind, checks, indent); });
            report.text(n > 0 ? texts.total.arg(n) : texts.none);
        }
    }
    step(QString(), 5);
}

int CrossReferenceJob::checkLoadedModel(ToolReport &report, const QSharedPointer<DFile> &model,
                                        const CrossReferenceChoice &checks, const std::function<bool()> &canceled,
                                        QProgressDialog *progress)
{
    if (!model)
        return 0;
    if (checks.needsReferences())
        fetchReferences(model->fileTree()->cardModel, progress);
    CrossReferenceChecks on(report, model, checks.buffer);
    const QString indent = QStringLiteral("   ");
    int total = 0;
    // These checks run on the calling thread, without runCheck. canceled is asked before each
    // chosen check, so one already under way runs to its end.
    for (const CrossReferenceChoice::Kind kind : CrossReferenceChoice::kinds) {
        if (!checks[kind].chosen || (canceled && canceled()))
            continue;
        // A single finding gets no TOTAL line but still counts: results of 1, 0 and 3 write one
        // line, for the 3, and return 4.
        const int n = checks.run(kind, on, indent);
        if (n > 1)
            report.text(QStringLiteral("  ") + textsOf(kind).total.arg(n));
        total += n;
    }
    return total;
}

CrossReferenceJob::Texts CrossReferenceJob::textsOf(CrossReferenceChoice::Kind kind)
{
    switch (kind) {
    case CrossReferenceChoice::Missing:
        return {tr("Checking for Missing cards..."), tr(" Missing card check [%1]:"),
                tr("Checking for missing cards..."), tr(" TOTAL missing = %L1\n"), tr("  No missing cards found.\n")};
    case CrossReferenceChoice::Orphans:
        return {tr("Checking for Orphaned cards..."), tr(" Orphaned card check [%1]:"),
                tr("Checking for orphaned cards..."), tr(" TOTAL orphans = %L1\n"), tr("  No orphaned cards found.\n")};
    case CrossReferenceChoice::Duplicates:
        return {tr("Checking for Duplicate cards..."), tr(" Duplicate card check [%1]:"),
                tr("Checking for duplicate cards..."), tr(" TOTAL duplicates = %L1\n"),
                tr("  No duplicate cards found.\n")};
    // Leaves the switch for the return below, so the function ends in a return whatever value
    // comes in. Having no default label lets the compiler warn when a new kind is added without
    // its texts.
    case CrossReferenceChoice::SecondaryDuplicates:
        break;
    }
    return {tr("Checking for Secondary Duplicate cards..."), tr(" Secondary duplicate card check [%1] and [%2]:"),
            tr("Checking for secondary duplicate cards..."), tr(" TOTAL secondary duplicates = %L1\n"),
            tr("  No secondary duplicate cards found.\n")};
}

QStringList CrossReferenceJob::finish()
{
    canceled = run().pollCancel();
    const DModel *model = setup.model->fileTree()->cardModel;
    const int errors = model->errorCards().size();
    const int warnings = model->warningCards().size();
    // A cancelled run gets no warning. Otherwise either count is enough: 0 errors and 3 warnings
    // still produce the line.
    if (canceled || (!errors && !warnings))
        return {};
    return {tr(" Warning: There were card syntax issues found that may affect the cross-referencing "
               "results (%1 errors, %2 warnings). Run the 'Check Syntax' tool for more information.")
                .arg(errors)
                .arg(warnings)};
}

// Cancel reaches the fetch through a flag that one lambda sets and the other reads. It is atomic
// because the two may run on different threads, and shared so that it lives as long as either
// lambda. It starts from wasCanceled() because a press made before the connection exists would
// otherwise go unnoticed.
bool CrossReferenceJob::fetchReferences(DModel *model, QProgressDialog *progress)
{
    // The run is modal: nothing but the progress dialog takes input, and nothing changes the
    // table meanwhile.
    const auto canceled = std::make_shared<std::atomic<bool>>(progress && progress->wasCanceled());
    QMetaObject::Connection cancel;
    if (progress)
        cancel = QObject::connect(progress, &QProgressDialog::canceled, [canceled] { *canceled = true; });
    const bool fetched = model->concurrentFetchMore(
        QModelIndex(), [canceled] { return canceled->load(); }, EventWait::InputHandled);
    QObject::disconnect(cancel);
    return fetched;
}

int CrossReferenceJob::runCheck(const std::function<int()> &check)
{
    // The check reads the table and the files' texts on the pool, and the names of the files that
    // nameModelFiles took before. Its lines reach the dock in their order.
    const int found = callOffThread(check);
    // Delivers the queued calls still waiting for this thread before returning. Without it,
    // processEntry could write the total line ahead of findings that the check had queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return found;
}
