/*
 * Runs a table of find and replace rows over one entry after another and reports the counts.
 * processEntry() chooses the route by entry kind: an open editor goes through searchEditor(), a
 * file on its own through an InFilesReplace step in rowsInFile(), and both search by way of
 * runRows(), which loads each row into the one shared engine. Counts collect in total until
 * finish(). A cancel is polled before each row, and cancelReported stops finish() from writing its
 * line a second time.
 */
#include "search/batchsearchjob.h"

#include "core/file/dfile.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "search/infilesreplace.h"
#include "search/progresshold.h"
#include "search/search.h"
#include "search/toolprogressdialog.h"
#include "search/toolreport.h"

BatchSearchJob::BatchSearchJob(ToolReport &report, const Plan &plan, const Setup &setup)
    : ToolJob(report, plan),
      setup(setup),
      search(setup.search),
      word(setup.replace ? tr("replaced") : tr("found")),
      verb(setup.replace ? QStringLiteral("Replaced") : QStringLiteral("Found"))
{
    MdiSubWindow *window = setup.area ? setup.area->currentSubWindow() : nullptr;
    // The selection mode is settled once for all rows: block only when the editor is in block mode
    // with something selected, else stream. It is added to the engine's other options.
    if (setup.scope == ScopeBox::CurrentSelection && window) {
        const Editor *editor = window->editor;
        const bool block = editor->blockMode && editor->editCursor().hasSelection();
        search->setOptions(search->options() | (block ? Search::BlockSelection : Search::StreamSelection));
    }
}

QString BatchSearchJob::skipLine(const ScopeFiles::Entry &entry) const
{
    if (entry.skip != ScopeFiles::OutsideFolder)
        return QString();
    return tr(" batch searching file: '%1'").arg(entry.name) + tr(", skipped - outside the folder");
}

void BatchSearchJob::processEntry(const ScopeFiles::Entry &entry)
{
    switch (entry.kind) {
    case ScopeFiles::Selection:
    case ScopeFiles::OpenFile:
        fileLine(entry.file, entry.name);
        // These two kinds need entry.window set; the other routes add to total themselves.
        total += searchEditor(entry.window->editor);
        break;
    case ScopeFiles::ModelFile:
        runModelFile(entry);
        break;
    default:
        runFolderFile(entry);
        break;
    }
}

QStringList BatchSearchJob::finish()
{
    // A cancel after the last row of a file, or while a file without matches was tested.
    if (!cancelReported && run().pollCancel())
        cancelLine();
    // The selection and active-file runs, and a model run without a model, end without one.
    const ScopeBox::Scope scope = setup.scope;
    const bool withTotal = scope == ScopeBox::AllFiles || scope == ScopeBox::FolderFiles
        || (scope == ScopeBox::ModelFiles && setup.hasModel);
    if (!withTotal)
        return {};
    return {tr("TOTAL %1 = %L2").arg(verb).arg(total)};
}

void BatchSearchJob::cancelLine()
{
    report.text(tr("  *** CANCELED BY USER ***"));
    cancelReported = true;
}

bool BatchSearchJob::nextRow()
{
    // Each row counts one step, which is why stepPast() advances by the number of rows at once.
    run().progress()->setValue(run().progress()->value() + 1);
    return run().pollCancel();
}

void BatchSearchJob::setRow(int row)
{
    search->setFindText(setup.rows.at(row).find);
    if (setup.replace)
        search->setReplaceText(setup.rows.at(row).replace);
}

void BatchSearchJob::rowLine(int row, int count)
{
    // Rows are reported from 1: row 2 with 12 hits gives "exp. #3 found 12 occurrences". The
    // checks below read the engine's current state, so call this right after the row has run.
    report.text(tr("  exp. #%1 %3 %L2 occurrences").arg(row + 1).arg(count).arg(word));
    if (setup.replace && search->failedReplacements())
        report.text(
            tr("   ERROR: replacement script failed in row %1 - %2").arg(row + 1).arg(search->replacementError()));
    if (search->limitReached())
        report.text(QStringLiteral("   ") + search->limitReport());
}

void BatchSearchJob::fileLine(const QSharedPointer<DFile> &file, const QString &name, const QString &tail)
{
    report.file(file->path(), tr(" batch searching file: '%1'").arg(name) + tail);
}

// runRow receives no texts: it works with what setRow() has just put into the engine, so setRow()
// must come first.
int BatchSearchJob::runRows(const std::function<int()> &runRow)
{
    int fileTotal = 0;
    for (int row = 0; row < setup.rows.size(); ++row) {
        // A cancel here leaves this row unrun, but the total line still follows: with counts 4 and
        // 3 before a cancel at the third row, the file total is 7.
        if (nextRow()) {
            cancelLine();
            break;
        }
        setRow(row);
        const int count = runRow();
        rowLine(row, count);
        fileTotal += count;
    }
    report.text(tr("  file %1 %L2 total").arg(word).arg(fileTotal));
    return fileTotal;
}

int BatchSearchJob::searchEditor(Editor *editor)
{
    return runRows([this, editor]() { return search->searchAllInEditor(editor, true, false); });
}

bool BatchSearchJob::fileMatches(const QSharedPointer<DFile> &file)
{
    // This leaves the engine with the find text of the last row tested; runRows() sets the texts
    // anew before it searches.
    for (const Row &row : setup.rows) {
        search->setFindText(row.find);
        if (search->matchesFile(file, true))
            return true;
    }
    return false;
}

void BatchSearchJob::passOver(const QSharedPointer<DFile> &file, const QString &name, const QString &tail)
{
    fileLine(file, name, tail);
    stepPast();
}

void BatchSearchJob::stepPast()
{
    run().progress()->setValue(run().progress()->value() + setup.rows.size());
    QCoreApplication::processEvents();
}

bool BatchSearchJob::skippedLine(InFilesReplace &step, const QSharedPointer<DFile> &file, const QString &name)
{
    // A true result means the line is written and the progress taken, so the caller must return
    // without running the rows.
    switch (step.check()) {
    case InFilesReplace::NotSkipped:
        return false;
    case InFilesReplace::NotText:
        passOver(file, name, tr(", skipped - not a text file."));
        break;
    case InFilesReplace::UnsavedChanges:
        passOver(file, name, tr(", skipped - open with unsaved changes"));
        break;
    case InFilesReplace::ReadFailed:
        fileLine(file, name);
        report.text(tr("   ERROR: can't read file - ") + step.result().error);
        stepPast();
        break;
    }
    return true;
}

int BatchSearchJob::rowsInFile(InFilesReplace &step)
{
    const int fileTotal = runRows([&step]() { return step.apply(); });
    // Saving comes once, after the rows, and also after a cancel, so replacements made by then are
    // still written. On failure the file's total line already stands in the report, but returning
    // 0 keeps its count out of the grand total.
    if (!step.save()) {
        report.text(tr("   ERROR: can't save file - ") + step.result().error);
        return 0;
    }
    return fileTotal;
}

bool BatchSearchJob::addFile(const QSharedPointer<DFile> &file)
{
    // A progress dialog not shown yet does not come up over what opening the file asks.
    const ProgressHold hold(run().progress(), ProgressHold::Open);
    return setup.area->addFile(file);
}

void BatchSearchJob::runModelFile(const ScopeFiles::Entry &entry)
{
    MdiArea *area = setup.area;
    const bool inFiles = setup.inFiles;
    const QSharedPointer<DFile> &file = entry.file;
    // A file left by a cancel is named with the cancel line, as an open file is, and not read.
    if (run().pollCancel()) {
        fileLine(file, entry.name);
        cancelLine();
        report.text(tr("  file %1 %L2 total").arg(word).arg(0));
        run().progress()->setValue(run().progress()->value() + setup.rows.size());
        return;
    }
    // Without 'In files' an open file is searched in its editor or document as it is.
    const bool tested = inFiles || !file->loadedDocument;
    InFilesReplace step(search, file, area, !inFiles);
    if (tested && skippedLine(step, file, entry.name))
        return;
    // Testing first means that a replace does not open a file in which no row matches.
    if (tested && !fileMatches(file)) {
        passOver(file, entry.name, tr(", No occurrences found"));
        return;
    }
    // Without "In files" a replace is made in an editor window, opened if need be; a find, or a
    // replace in files, goes through the step.
    if (setup.replace && !inFiles) {
        MdiSubWindow *window = area ? area->subWindowForFile(file) : nullptr;
        if (!window && area) {
            if (file->type != DFile::NastranModel)
                file->setIsNastranModel(true);
            if (addFile(file))
                window = area->subWindowForFile(file);
        }
        // Still null when there is no document area, addFile() failed or the file got no window.
        if (!window) {
            passOver(file, entry.name, tr(", skipped - cannot be opened."));
            return;
        }
        fileLine(file, entry.name);
        total += searchEditor(window->editor);
    } else {
        fileLine(file, entry.name);
        total += rowsInFile(step);
    }
}

void BatchSearchJob::runFolderFile(const ScopeFiles::Entry &entry)
{
    // Unlike a model file, a folder file is not tested with fileMatches(), so one without matches
    // still gets its row lines.
    InFilesReplace step(search, entry.file, setup.area);
    if (skippedLine(step, entry.file, entry.name))
        return;
    fileLine(entry.file, entry.name);
    total += rowsInFile(step);
}
