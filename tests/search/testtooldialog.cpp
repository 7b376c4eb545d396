#include "testtooldialog.h"

#include "core/dfile.h"
#include "core/dsettings.h"
#include "editor/mdisubwindow.h"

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
    setupFrame(scopes, scopeWidget);
}

QString TestToolDialog::progressLabel() const
{
    return QStringLiteral("Testing...");
}

QStringList TestToolDialog::headerLines(ScopeBox::Scope scope) const
{
    return {QStringLiteral("Actions: Test %1").arg(int(scope))};
}

void TestToolDialog::processSelection(MdiSubWindow *window, const QTextCursor &selection)
{
    ++filesDone;
    emit outputCursor(window->file()->path(), selection, QStringLiteral(" Testing selection: %2"));
}

void TestToolDialog::processOpenFile(MdiSubWindow *window)
{
    reached(window->file()->path(), QStringLiteral(" Testing file: ") + window->file()->fileInfo.fileName());
}

void TestToolDialog::processFile(const QSharedPointer<DFile> &file)
{
    reached(file->path(), QStringLiteral(" Testing file: ") + file->fileInfo.fileName());
}

bool TestToolDialog::writesFiles() const
{
    return writing;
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
