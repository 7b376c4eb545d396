#include "testtooldialog.h"

#include "core/file/dfile.h"
#include "core/settings/dsettings.h"
#include "editor/mdisubwindow.h"
#include "search/toolprogressdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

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
    setupFrame(scopes, scopeWidget);
}

ToolJob::Lines TestToolDialog::headerLines(ScopeBox::Scope scope) const
{
    return {QStringLiteral("Actions: Test %1").arg(int(scope))};
}

bool TestToolDialog::acceptRun()
{
    properties.writesFiles = writing;
    properties.progressSteps = steps;
    return true;
}

void TestToolDialog::processEntry(const ScopeFiles::Entry &entry)
{
    kinds << entry.kind;
    if (entry.kind == ScopeFiles::Selection) {
        ++filesDone;
        emit outputCursor(entry.path, editCursor(entry), QStringLiteral(" Testing selection: %2"));
        return;
    }
    reached(entry.file->path(), QStringLiteral(" Testing file: ") + entry.file->fileInfo.fileName());
}

void TestToolDialog::finishRun()
{
    maximumAtEnd = progress()->maximum();
    valueAtEnd = progress()->value();
}

QStringList TestToolDialog::totalLines() const
{
    return {QStringLiteral("TOTAL files = %1").arg(filesDone)};
}

void TestToolDialog::loadOwnSettings(const DSettings &settings)
{
    option->setChecked(settings.value(QStringLiteral("test/optOption"), false).toBool());
}

void TestToolDialog::saveOwnSettings(DSettings &settings) const
{
    settings.setValue(QStringLiteral("test/optOption"), option->isChecked());
}

void TestToolDialog::reached(const QString &path, const QString &line)
{
    ++filesDone;
    if (onFile)
        onFile(filesDone);
    emit outputFile(path, line);
}
