#include "checks/syntaxdialog.h"

#include "core/file/dfile.h"
#include "core/settings/settingstable.h"
#include "core/text/ddocument.h"
#include "search/widgetbinding.h"
#include "ui_syntaxdialog.h"

#include <QCoreApplication>

SyntaxDialog::SyntaxDialog(MdiArea *mdiArea, QWidget *parent)
    : ToolDialog(mdiArea, SettingsTable::groupPrefix(SettingsTable::Group::Syntax), parent), ui(new Ui::SyntaxDialog)
{
    Q_INIT_RESOURCE(checks);
    ui->setupUi(this);
    properties.progressLabel = tr("Checking syntax...");
    setupFrame(ScopeBox::Scopes(31), ui->scopeBox);
}

SyntaxDialog::~SyntaxDialog()
{
    delete ui;
}

SyntaxCheck::Counts SyntaxDialog::checkSelection(QSharedPointer<DFile> file, QTextCursor selection, bool ignoreWarnings)
{
    report->status(QStringLiteral("Checking card syntax in current selection"), 0);
    const QString path = file->path();
    report->cursor(path, selection, tr(" Checking selection in file: ") + path);
    return walkDocument(file, selection.selectionStart(), selection.selectionEnd(), ignoreWarnings);
}

SyntaxCheck::Counts SyntaxDialog::checkDocument(QSharedPointer<DFile> file, bool ignoreWarnings)
{
    const QString path = file->path();
    report->status(QStringLiteral("Checking card syntax in file: ") + path, 0);
    QCoreApplication::processEvents();
    file->document();
    report->file(path, tr(" Checking file: ") + path);
    return walkDocument(file, -1, -1, ignoreWarnings);
}

SyntaxCheck::Counts SyntaxDialog::checkFile(QSharedPointer<DFile> file, bool ignoreWarnings)
{
    const QString path = file->path();
    report->status(QStringLiteral("Checking card syntax in file: ") + path, 0);
    QCoreApplication::processEvents();
    const QString text = file->text(true);
    report->file(path, tr(" Checking file: ") + path);
    if (text.isEmpty() && !file->errorString.isEmpty()) {
        // A file that could not be read must not pass for a clean one.
        report->file(path, tr("   ERROR: cannot read file - ") + file->errorString);
        SyntaxCheck::Counts unread;
        unread.errors = 1;
        return unread;
    }
    const SyntaxCheck::Counts counts = SyntaxCheck::checkText(
        text, ignoreWarnings,
        [this, &path](const QString &line, int position, int length) {
            report->filePosition(path, line, position, length);
        },
        [this]() { return pollCancel(); });
    report->text(SyntaxCheck::summaryLine(counts));
    return counts;
}

SettingBindings SyntaxDialog::ownSettings() const
{
    return {WidgetBinding::checked(ui->cbIgnoreWarnings, SettingsTable::key(SettingsTable::Key::IgnoreWarnings))};
}

ToolJob::Lines SyntaxDialog::headerLines(ScopeBox::Scope scope) const
{
    return scopeHeader(
        scope,
        {tr("Actions: Check card syntax in current selection"), tr("Actions: Check card syntax in active file"),
         tr("Actions: Check card syntax in all open files"), tr("Actions: Check card syntax in current model"),
         tr("Actions: Check card syntax in folder of files ")});
}

ScopeFiles::Request SyntaxDialog::scopeRequest() const
{
    // The files of the model's card table: INCLUDE files before "BEGIN BULK" hold no bulk data.
    ScopeFiles::Request request;
    request.model = ScopeFiles::BulkDataFiles;
    return request;
}

void SyntaxDialog::startWalk(const ScopeFiles::List &list)
{
    Q_UNUSED(list)
    runCounts = SyntaxCheck::Counts();
}

void SyntaxDialog::processEntry(const ScopeFiles::Entry &entry)
{
    switch (entry.kind) {
    case ScopeFiles::Selection:
        runCounts += checkSelection(entry.file, editCursor(entry), ignoreWarnings());
        break;
    case ScopeFiles::OpenFile:
        runCounts += checkDocument(entry.file, ignoreWarnings());
        break;
    default:
        runCounts += checkFile(entry.file, ignoreWarnings());
        break;
    }
}

QStringList SyntaxDialog::totalLines() const
{
    return {SyntaxCheck::totalLine(runCounts)};
}

void SyntaxDialog::finishRun()
{
    report->status(QStringLiteral("Finished checking card syntax"), 3000);
}

bool SyntaxDialog::ignoreWarnings() const
{
    return ui->cbIgnoreWarnings->isChecked();
}

SyntaxCheck::Counts SyntaxDialog::walkDocument(const QSharedPointer<DFile> &file, int first, int end,
                                               bool ignoreWarnings)
{
    const QString path = file->path();
    const SyntaxCheck::Counts counts = SyntaxCheck::checkDocument(
        file->document(), first, end, ignoreWarnings,
        [this, &path](const QString &line, const QTextCursor &card) { report->cursor(path, card, line); },
        [this]() { return pollCancel(); });
    report->text(SyntaxCheck::summaryLine(counts));
    return counts;
}
