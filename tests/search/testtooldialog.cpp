/*
 * A small ToolDialog with one option and a scope box, and the job it makes for a run. The job
 * writes its findings into the dialog's fields, where they can still be read once the job is gone,
 * and takes from the same fields what to do for each entry. It holds the dialog by reference, so
 * the dialog must outlive it.
 */
#include "testtooldialog.h"

#include "core/file/dfile.h"
#include "core/settings/dsettings.h"
#include "search/toolprogressdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace {

// The test tool's run: it records what it meets in the dialog.
class TestJob : public ToolJob
{
public:
    TestJob(ToolReport &report, const Plan &plan, TestToolDialog &dialog) : ToolJob(report, plan), dialog(dialog) { }

    // The base part still exists here, so the progress dialog's last values can be read. Clearing
    // runProgress keeps the dialog from holding a pointer beyond the run.
    ~TestJob() override
    {
        if (run().progress()) {
            dialog.maximumAtEnd = run().progress()->maximum();
            dialog.valueAtEnd = run().progress()->value();
        }
        dialog.runProgress = nullptr;
    }

    void processEntry(const ScopeFiles::Entry &entry) override
    {
        dialog.runProgress = run().progress();
        // kinds is empty only at the first entry, so this test must come before the entry's kind
        // is added.
        if (dialog.kinds.isEmpty())
            dialog.shownAtFirstEntry = run().progress() && run().progress()->isVisible();
        dialog.kinds << entry.kind;
        // A negative share turns this step off.
        if (dialog.share >= 0 && run().progress()) {
            run().showEntryShare(dialog.share);
            dialog.valuesAtShare << run().progress()->value();
        }
        if (dialog.asksSave) {
            // Visibility is taken on both sides of the question, so the three lines must keep
            // their order.
            dialog.shownBeforeQuestion = run().progress() && run().progress()->isVisible();
            dialog.saveAnswer = run().saveQuestions()({SaveRequest::OutsideChange, entry.path, {}, {}});
            dialog.shownAfterQuestion = run().progress() && run().progress()->isVisible();
        }
        if (entry.kind == ScopeFiles::Selection) {
            ++dialog.filesDone;
            report.cursor(entry.path, ScopeFiles::editCursor(entry), QStringLiteral(" Testing selection: %2"));
            // Selections count in filesDone but return before onFile is called.
            return;
        }
        ++dialog.filesDone;
        // The count is raised first, so the callback sees 1 for the first entry, with earlier
        // selections included.
        if (dialog.onFile)
            dialog.onFile(dialog.filesDone);
        report.file(entry.file->path(), QStringLiteral(" Testing file: ") + entry.file->fileInfo.fileName());
    }

    QStringList finish() override { return {QStringLiteral("TOTAL files = %1").arg(dialog.filesDone)}; }

private:
    TestToolDialog &dialog;
};

} // namespace

TestToolDialog::TestToolDialog(MdiArea *area, ScopeBox::Scopes scopes, QWidget *parent)
    : ToolDialog(area, QStringLiteral("test/"), parent)
{
    setWindowTitle(QStringLiteral("Test Tool"));
    auto *layout = new QVBoxLayout(this);
    option = new QCheckBox(QStringLiteral("Option"), this);
    option->setObjectName(QStringLiteral("cbOption"));
    auto *scopeWidget = new ScopeBox(this);
    scopeWidget->setObjectName(QStringLiteral("scopeBox"));
    auto *buttonWidget = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonWidget->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(option);
    layout->addWidget(scopeWidget);
    layout->addWidget(buttonWidget);
    properties.progressLabel = QStringLiteral("Testing...");
    properties.outputs = ToolReport::TextLines | ToolReport::FileLines | ToolReport::FilePositionLines
        | ToolReport::CursorLines | ToolReport::StatusMessages;
    setupFrame(scopes, scopeWidget);
}

std::unique_ptr<ToolJob> TestToolDialog::makeJob()
{
    ToolJob::Plan plan;
    plan.header = {QStringLiteral("Actions: Test %1").arg(int(scopeBox->currentScope()))};
    plan.request.access = writing ? ScopeFiles::Writing : ScopeFiles::Reading;
    plan.progressSteps = steps;
    return std::make_unique<TestJob>(*report, plan, *this);
}

void TestToolDialog::loadOwnSettings(const DSettings &settings)
{
    // An option that was never stored loads as unchecked.
    option->setChecked(settings.value(QStringLiteral("test/optOption"), false).toBool());
}

void TestToolDialog::saveOwnSettings(DSettings &settings)
{
    settings.setValue(QStringLiteral("test/optOption"), option->isChecked());
}
