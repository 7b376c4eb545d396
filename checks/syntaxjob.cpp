/*
 * Runs the syntax check over the entries of a scope and writes the results to the report.
 * processEntry picks the selection, the open document or the file's text by the kind of entry, and
 * adds the counts to the total that finish prints. Selections and documents share walkDocument,
 * which links findings by cursor, while checkFile links them by path and position.
 */
#include "checks/syntaxjob.h"

#include "core/file/dfile.h"
#include "core/text/ddocument.h"
#include "search/toolreport.h"

SyntaxJob::SyntaxJob(ToolReport &report, const Plan &plan, bool ignoreWarnings)
    : ToolJob(report, plan), ignoreWarnings(ignoreWarnings)
{
}

SyntaxCheck::Counts SyntaxJob::checkSelection(const QSharedPointer<DFile> &file, const QTextCursor &selection)
{
    report.status(QStringLiteral("Checking card syntax in current selection"), 0);
    const QString path = file->path();
    report.cursor(path, selection, tr(" Checking selection in file: ") + path);
    // Qt gives the start as the smaller position, whichever way the selection was dragged.
    return walkDocument(file, selection.selectionStart(), selection.selectionEnd());
}

void SyntaxJob::announce(const QString &path)
{
    report.status(QStringLiteral("Checking card syntax in file: ") + path, 0);
    // Lets the status message appear before a long check keeps the event loop waiting.
    QCoreApplication::processEvents();
}

SyntaxCheck::Counts SyntaxJob::checkDocument(const QSharedPointer<DFile> &file)
{
    const QString path = file->path();
    announce(path);
    // Asked for before the heading is written; walkDocument fetches it again for the walk.
    file->document();
    report.file(path, tr(" Checking file: ") + path);
    return walkDocument(file, -1, -1);
}

SyntaxCheck::Counts SyntaxJob::checkFile(const QSharedPointer<DFile> &file)
{
    const QString path = file->path();
    announce(path);
    const QString text = file->text(true);
    report.file(path, tr(" Checking file: ") + path);
    // Both conditions are needed: an empty file without an error goes through the normal check and
    // ends with 0 cards.
    if (text.isEmpty() && !file->errorString.isEmpty()) {
        // A file that could not be read must not pass for a clean one.
        report.file(path, tr("   ERROR: cannot read file - ") + file->errorString);
        SyntaxCheck::Counts unread;
        // The total then shows 0 cards and 1 error for this file.
        unread.errors = 1;
        return unread;
    }
    const SyntaxCheck::Counts found = SyntaxCheck::checkText(
        text, ignoreWarnings,
        [this, &path](const QString &line, int position, int length) {
            report.filePosition(path, line, position, length);
        },
        [this]() { return run().pollCancel(); });
    report.text(SyntaxCheck::summaryLine(found));
    return found;
}

void SyntaxJob::processEntry(const ScopeFiles::Entry &entry)
{
    switch (entry.kind) {
    case ScopeFiles::Selection:
        counts += checkSelection(entry.file, ScopeFiles::editCursor(entry));
        break;
    case ScopeFiles::OpenFile:
        counts += checkDocument(entry.file);
        break;
    default:
        counts += checkFile(entry.file);
        break;
    }
}

QStringList SyntaxJob::finish()
{
    // After a cancel this is the total of what was checked up to then.
    return {SyntaxCheck::totalLine(counts)};
}

// A cancel ends the walk early, and the summary line then covers the cards checked so far.
SyntaxCheck::Counts SyntaxJob::walkDocument(const QSharedPointer<DFile> &file, int first, int end)
{
    const QString path = file->path();
    const SyntaxCheck::Counts found = SyntaxCheck::checkDocument(
        file->document(), first, end, ignoreWarnings,
        [this, &path](const QString &line, const QTextCursor &card) { report.cursor(path, card, line); },
        [this]() { return run().pollCancel(); });
    report.text(SyntaxCheck::summaryLine(found));
    return found;
}
