/*
 * Runs find, tag and replace over the chosen scope. searchNext() and searchAll() prepare the
 * engine, refuse a repeat that can find nothing new, set up the progress and hand over to the
 * method of the scope, which searches, writes the output lines and sets the status. Afterwards
 * they show a limit that was reached and add the texts to the histories. The scope methods share
 * the engine, whose options must be set before they search, and runLimit, which collects the first
 * limit report. lastNextScope and savedCursor carry the state of the last find-next over to the
 * next run.
 */
#include "search/searchdialog.h"

#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "core/text/ddocument.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "editor/opendocuments.h"
#include "editor/savequestions.h"
#include "search/dstatusbar.h"
#include "search/infilesreplace.h"
#include "search/runprogress.h"
#include "search/scopefiles.h"
#include "search/search.h"
#include "ui_searchdialog.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>

namespace {

// Handles waiting events between files, so that the status text just set can be painted and a
// click on Cancel is seen by the next canceled() test.
void runEvents(int times)
{
    for (int i = 0; i < times; ++i)
        QCoreApplication::processEvents();
}

QString fileName(const QSharedPointer<DFile> &file)
{
    return file->fileInfo.fileName();
}

// A model run's status, followed by the cut report when its walk stopped where the INCLUDE tree was cut.
QString modelStatus(const QString &status, bool cut)
{
    return cut ? status + QLatin1Char(' ') + DFileTree::cutReport() : status;
}

// For its lifetime the engine's long calls let the event loop run, and the run's Cancel stops them.
class EngineProgress
{
public:
    // The callback keeps a reference to the run, so the run has to outlive this object. Both
    // callers create the run first, which makes it the last to be destroyed. The callback's answer
    // is true once the user has cancelled.
    EngineProgress(Search *search, RunProgress &run) : search(search)
    {
        search->setProgress([&run]() {
            QCoreApplication::processEvents();
            return run.canceled();
        });
    }
    ~EngineProgress() { search->setProgress({}); }
    // The destructor of a copy would take the callback away while the first object still needs it.
    EngineProgress(const EngineProgress &) = delete;
    EngineProgress &operator=(const EngineProgress &) = delete;

private:
    Search *search;
};

} // namespace

// Has to follow an engine call directly, because the next call brings its own outcome. runLimit is
// emptied at the start of a run, so the first report of the run is the one that stays.
void SearchDialog::noteLimit()
{
    if (runLimit.isEmpty() && search->limitReached())
        runLimit = search->limitReport();
}

// Behind "Replaced and" or "Tagged and" the not-found text no longer begins the status, so
// repeatsNotFound() lets the next run go ahead.
QString SearchDialog::notFoundStatus(bool replaced, bool tag) const
{
    if (replaced)
        return tr("Replaced and %1").arg(search->notFoundText());
    if (tag)
        return tr("Tagged and %1").arg(search->notFoundText());
    return search->notFoundText();
}

// startsWith() also accepts a status with the cut report behind it. isCopyOf() is stricter than a
// comparison of positions: once the cursor has moved, even there and back, it no longer matches
// savedCursor and the search runs again.
bool SearchDialog::repeatsNotFound(ScopeBox::Scope scope, const Editor *editor) const
{
    return editor && statusBar->fullMessage().startsWith(search->notFoundText()) && scope == lastNextScope
        && !search->findTextHasChanged() && !search->optionsHaveChanged() && editor->editCursor().isCopyOf(savedCursor);
}

void SearchDialog::searchNext(bool tag, bool replace)
{
    MdiSubWindow *window = mdiArea ? mdiArea->currentSubWindow() : nullptr;
    if (!window) {
        QMessageBox::information(this, windowTitle(), tr("No open files."));
        return;
    }
    const int options = searchOptions() | (tag ? Search::Tag : 0) | (replace ? Search::Replace : 0);
    if (!prepareSearch(options, true))
        return;
    const ScopeBox::Scope scope = ui->scopeBox->currentScope();
    // Has to come before the "Searching next..." status, which replaces the message that this
    // check reads.
    if (repeatsNotFound(scope, window->editor)) {
        QMessageBox::information(this, windowTitle(),
                                 tr("Nothing found.%1")
                                     .arg(options & Search::WrapSearch
                                              ? QString()
                                              : tr("\nTry 'Wrap search' or 'Reverse direction' option.")));
        return;
    }

    RunProgress run(this, tr("Searching next..."), progressDelay);
    // The last run's result is not shown as though it were this one's.
    showStatus(tr("Searching next..."), 0);
    const OpenDocuments documents(mdiArea, windowTitle());
    runLimit.clear();
    // A scope that has no find-next method leaves this at the current window's editor, so there is
    // a cursor to save below.
    Editor *last = window->editor;
    {
        // The inner block takes the callback away from the engine as soon as the search is over,
        // before the results and histories are dealt with.
        EngineProgress engineProgress(search, run);
        if (scope == ScopeBox::ActiveFile)
            last = nextInActiveFile(options);
        else if (scope == ScopeBox::AllFiles)
            last = nextInAllFiles(run, options);
        else if (scope == ScopeBox::ModelFiles)
            last = nextInModel(run, options);
    }
    if (!runLimit.isEmpty())
        showStatus(runLimit, statusTimeout);
    // Kept for repeatsNotFound(): when scope, texts, options and cursor are unchanged after a
    // not-found result, the next call does not search again.
    lastNextScope = scope;
    savedCursor = last->editCursor();
    // Reached after a fruitless or cancelled run too; the early returns above add nothing to the
    // histories.
    if (appendHistory(replace))
        saveHistory();
}

// Leaves the engine options as prepareSearch() was given them, so wrapping and reverse direction
// apply inside this one file. The methods for several files take options out first.
Editor *SearchDialog::nextInActiveFile(int options)
{
    Editor *editor = mdiArea->currentSubWindow()->editor;
    if (options & Search::OutputResults)
        search->outputHeader(tr("search next in active file"), true);
    const int before = editor->editCursor().position();
    // The engine's answer tells whether a next match was found, not whether the current one was
    // replaced. A growth of the undo steps, say from 4 to 5, shows the replacement.
    const int undoSteps = editor->document()->availableUndoSteps();
    const bool found = search->searchNextInEditor(editor);
    noteLimit();
    const bool replaced = (options & Search::Replace) && editor->document()->availableUndoSteps() > undoSteps;
    if (!found) {
        showStatus(notFoundStatus(replaced, options & Search::Tag), statusTimeout);
        QApplication::beep();
        return editor;
    }
    QString text = replaced     ? tr("Replaced and found next")
        : options & Search::Tag ? tr("Tagged and found next")
                                : tr("Found next");
    const int after = editor->editCursor().position();
    // A forward search that starts at 120 and ends at 40 has gone past the end of the file;
    // backwards, 40 to 120 shows that it has gone past the beginning. An unchanged position counts
    // as wrapped in both directions.
    if ((options & Search::ReverseDirection) && after >= before) {
        text += tr(" (wrapped to end of file)");
        QApplication::beep();
    } else if (!(options & Search::ReverseDirection) && before >= after) {
        text += tr(" (wrapped to beginning of file)");
        QApplication::beep();
    }
    showStatus(text + QLatin1Char('.'), statusTimeout);
    return editor;
}

void SearchDialog::showNextResult(bool canceled, bool replaced, bool tag, bool cut, bool wrapped)
{
    QString text = canceled ? tr("STOPPED by user.")
        : replaced          ? tr("Replaced and found next.")
        : tag               ? tr("Tagged and found next")
                            : tr("Found next.");
    // As in the active file: the match lies before where the walk started.
    if (wrapped && !canceled) {
        // The full stop moves behind the addition: "Found next." becomes "Found next (wrapped to
        // the top of the model)." The text for tagging has no full stop and gets none.
        const bool fullStop = text.endsWith(QLatin1Char('.'));
        if (fullStop)
            text.chop(1);
        text += tr(" (wrapped to the top of the model)") + (fullStop ? QStringLiteral(".") : QString());
        QApplication::beep();
    }
    showStatus(modelStatus(text, cut), statusTimeout);
}

// The document area steps through its windows only while one of them is active, which it is not
// while this dialog is the active window: the run steps through them itself, in creation order.
Editor *SearchDialog::nextInAllFiles(RunProgress &run, int options)
{
    // With wrapping on, a search could go round inside one file instead of passing on to the next
    // window. Reverse direction stays in, as the windows can be walked backwards too.
    search->setOptions(options & ~(Search::WrapSearch | Search::ExtendSelection));
    const bool reverse = options & Search::ReverseDirection;
    const bool replace = options & Search::Replace;
    if (options & Search::OutputResults)
        search->outputHeader(tr("search next in all open files"), true);
    MdiSubWindow *window = mdiArea->currentSubWindow();
    Editor *first = window->editor;
    Editor *editor = first;
    const int undoSteps = first->document()->availableUndoSteps();
    bool firstPass = true;
    bool replaced = false;
    bool canceled = false;
    // The first file is searched from its cursor, the others from their start or, in reverse, from
    // their end. When the circle comes back to the first file, that file is searched again, now as
    // a whole, and only then does the run give up. A single open window is therefore searched
    // twice.
    for (;;) {
        const bool found = search->searchNextInEditor(editor);
        noteLimit();
        if (found)
            break;
        // undoSteps was counted on the first document, so the comparison holds only before the
        // walk changes to another window.
        if (firstPass && replace)
            replaced = editor->document()->availableUndoSteps() > undoSteps;
        if (!firstPass && editor == first) {
            showStatus(notFoundStatus(replaced, options & Search::Tag), statusTimeout);
            QApplication::beep();
            return editor;
        }
        // Read anew at each step, because the events handled during the walk can open or close
        // windows.
        const QList<MdiSubWindow *> windows = mdiArea->subWindowList();
        const int index = windows.indexOf(window);
        const int count = windows.size();
        // In C++ the remainder of a negative number is negative, so count is added before the
        // second remainder. With three windows, going back from index 0 gives (-1 + 3) % 3 = 2,
        // and going forward from 2 gives 0.
        window = windows.at(((reverse ? index - 1 : index + 1) % count + count) % count);
        mdiArea->setActiveSubWindow(window);
        editor = window->editor;
        editor->moveCursor(reverse ? QTextCursor::End : QTextCursor::Start);
        showStatus(tr("Searching: %1").arg(fileName(window->file())), 0);
        runEvents(2);
        firstPass = false;
        if (run.canceled()) {
            if (options & Search::OutputResults)
                emit search->outputText(tr(" *** STOPPED by user ***"));
            canceled = true;
            break;
        }
    }
    // A match in the first pass leaves the loop before the comparison above, so a replacement made
    // in that pass is looked for here.
    if (firstPass && replace && first->document()->availableUndoSteps() > undoSteps)
        replaced = true;
    showNextResult(canceled, replaced, options & Search::Tag);
    return editor;
}

Editor *SearchDialog::nextInModel(RunProgress &run, int options)
{
    // The walk follows the tree in one direction, so a reverse search is turned into a forward one
    // here. Wrapping goes too: the walk itself returns to the top of the model.
    search->setOptions(options & ~(Search::ReverseDirection | Search::WrapSearch | Search::ExtendSelection));
    const bool replace = options & Search::Replace;
    const bool tag = options & Search::Tag;
    Editor *editor = mdiArea->currentSubWindow()->editor;
    if (options & Search::OutputResults)
        search->outputHeader(tr("search next in active model"), true);
    if (!modelAnchored) {
        if (run.ask(QMessageBox::Information,
                    tr("Model searching requires the model tree anchor to be set.\nClick OK to set the anchor for the "
                       "active model and continue searching."),
                    QMessageBox::Ok)
            != QMessageBox::Ok)
            return editor;
        emit modelAnchorRequested(true);
    }
    // Tested after the signal, because a receiver may set the model while the signal is being
    // handled. Without a model there is nothing to walk.
    if (!modelFile)
        return editor;
    DFileTree *tree = modelFile->fileTree();
    // The first top-level item, where the walk goes on after the last file.
    const QModelIndex root = tree->index(0, 0);
    QSharedPointer<DFile> first = editor->file;
    QModelIndex index = tree->indexOf(first);
    if (!index.isValid()) {
        if (run.ask(QMessageBox::Warning,
                    tr("The active file is not in the current anchored model.\nClick OK to ignore the active file and "
                       "search from the beginning of the current model."),
                    QMessageBox::Ok)
            != QMessageBox::Ok)
            return editor;
        // The file at the top of the model takes over the role of the first file, and with it the
        // end condition of the walk. If it cannot be opened, the run ends here.
        index = root;
        first = tree->fileAt(index);
        if (!first || !run.addFile(mdiArea, first))
            return editor;
        editor = mdiArea->currentSubWindow()->editor;
        editor->moveCursor(QTextCursor::Start);
    }

    const int undoSteps = editor->document()->availableUndoSteps();
    bool firstPass = true;
    bool replaced = false;
    bool canceled = false;
    // The first file was searched from the cursor only: it is searched once more from its start.
    bool firstFromStart = false;
    // The walk ended where the INCLUDE tree was cut and went on from the top.
    bool reachedCut = false;
    // The walk went on from the top of the model after its last file.
    bool wrapped = false;
    // The items the walk has stepped on: coming back to one, it has passed every file of the chosen
    // levels, also when the first file is not among them (deeper, or commented out).
    QSet<QPersistentModelIndex> walked;
    // The window of the first file comes to the front again, whichever file the walk searched
    // last.
    const auto notFound = [&]() {
        mdiArea->setActiveSubWindowFromFile(first);
        showStatus(modelStatus(notFoundStatus(replaced, tag), reachedCut), statusTimeout);
        QApplication::beep();
        return editor;
    };
    // Take a model A, B, C with the cursor in B and no match. B is searched from the cursor, then
    // C, then A from the top of the model, then B from its start; the next step meets C, which is
    // in walked, and the run ends. In a model of B alone, the second meeting with the first file
    // ends it.
    for (;;) {
        const bool found = search->searchNextInEditor(editor);
        noteLimit();
        if (found)
            break;
        if (firstPass && replace)
            replaced = editor->document()->availableUndoSteps() > undoSteps;
        firstPass = false;
        QSharedPointer<DFile> file;
        for (;;) {
            index = tree->nextFileIndex(index, ui->scopeBox->maxIncludeLevel());
            if (!index.isValid()) {
                index = root;
                // reachedCut keeps the report to one line, however often the walk returns to the
                // top.
                if (!reachedCut && tree->isCut()) {
                    reachedCut = true;
                    if (options & Search::OutputResults)
                        emit search->outputText(QLatin1Char(' ') + DFileTree::cutReport());
                }
            }
            if (index == root)
                wrapped = true;
            file = tree->fileAt(index);
            // An item without a file is passed over: index already stands on it, so the next step
            // starts behind it.
            if (!file)
                continue;
            if (file == first) {
                if (firstFromStart)
                    return notFound();
                firstFromStart = true;
                break;
            }
            if (walked.contains(index))
                return notFound();
            walked.insert(index);
            showStatus(tr("Searching: ") + tree->data(index).toString(), 0);
            runEvents(2);
            // An open file goes straight to its editor. A closed one is tested first, so that a
            // window is opened only for a file that passes the test.
            if (run.canceled() || file->loadedDocument)
                break;
            const bool matches = search->matchesFile(file, false);
            noteLimit();
            if (matches)
                break;
        }
        if (run.canceled()) {
            if (options & Search::OutputResults)
                emit search->outputText(tr(" *** STOPPED by user ***"));
            canceled = true;
            break;
        }
        if (file->type != DFile::NastranModel)
            file->setIsNastranModel(true);
        // When the file is not opened, the walk later goes on behind it, because index already
        // stands on it.
        if (!run.addFile(mdiArea, file))
            continue;
        // The file just added is in the current sub-window. Its cursor goes to the start, so that
        // a file that was open already is searched from the top as well.
        editor = mdiArea->currentSubWindow()->editor;
        editor->moveCursor(QTextCursor::Start);
        if ((options & Search::OutputResults) && file != first)
            emit search->outputFile(file->path(), tr(" file: '%1'").arg(fileName(file)));
    }
    showNextResult(canceled, replaced, tag, reachedCut, wrapped);
    return editor;
}

void SearchDialog::searchAll(bool tag, bool replace)
{
    MdiSubWindow *window = mdiArea ? mdiArea->currentSubWindow() : nullptr;
    const ScopeBox::Scope scope = ui->scopeBox->currentScope();
    // A folder can be searched without an open file, so a missing window ends the run for the
    // other scopes only.
    if (!window && scope != ScopeBox::FolderFiles) {
        QMessageBox::information(this, windowTitle(), tr("No open files."));
        return;
    }
    const int options = searchOptions() | (tag ? Search::Tag : 0) | (replace ? Search::Replace : 0);
    if (!prepareSearch(options, false))
        return;
    // The scope is tested first, because window can be null in a folder run and must not be
    // followed then.
    if (scope != ScopeBox::FolderFiles && repeatsNotFound(scope, window->editor)) {
        QMessageBox::information(this, windowTitle(), tr("Nothing found."));
        return;
    }

    // Taken before the new status overwrites it; allInSelection() compares it with its own
    // message.
    const QString lastStatus = statusBar->fullMessage();
    RunProgress run(this, tr("Searching all..."), progressDelay);
    // The last run's result is not shown as though it were this one's.
    showStatus(tr("Searching all..."), 0);
    const OpenDocuments documents(mdiArea, windowTitle());
    EngineProgress engineProgress(search, run);
    runLimit.clear();
    // Sets the options once more after prepareSearch(), without direction, wrapping and extending
    // of the selection, which matter for stepping from match to match. allInSelection() adds its
    // own flag to this word later, so this line has to come first.
    search->setOptions(options & ~(Search::ReverseDirection | Search::WrapSearch | Search::ExtendSelection));
    const QString verb = replace ? QStringLiteral("Replaced")
        : tag                    ? QStringLiteral("Tagged")
                                 : QStringLiteral("Found");
    // A scope method that returns false was refused or had nothing to search. The beep for a
    // fruitless search is left out then.
    bool finished = true;
    switch (scope) {
    case ScopeBox::CurrentSelection:
        finished = allInSelection(run, options, verb, lastStatus);
        break;
    case ScopeBox::ActiveFile:
        allInActiveFile(run, options, verb);
        break;
    case ScopeBox::AllFiles:
        allInAllFiles(run, options, verb);
        break;
    case ScopeBox::ModelFiles:
        finished = allInModel(run, options, verb);
        break;
    case ScopeBox::FolderFiles:
        finished = allInFolder(run, options, verb);
        break;
    case ScopeBox::None:
        break;
    }
    if (finished && statusBar->fullMessage().startsWith(search->notFoundText()))
        QApplication::beep();
    // The limit comes with the result, and stays as the result does.
    if (!runLimit.isEmpty())
        showStatus(statusBar->fullMessage() + QStringLiteral(" - ") + runLimit, resultTimeout);
    if (appendHistory(replace))
        saveHistory();
}

bool SearchDialog::allInSelection(RunProgress &run, int options, const QString &verb, const QString &lastStatus)
{
    MdiSubWindow *window = mdiArea->currentSubWindow();
    Editor *editor = window->editor;
    if (!editor->editCursor().hasSelection()) {
        const QString nothing = tr("Nothing selected!");
        // The first try without a selection shows the message in the status line. A second try
        // right after it finds the same message in lastStatus and brings up a box instead.
        if (lastStatus != nothing)
            showStatus(nothing, statusTimeout);
        else
            QMessageBox::information(this, windowTitle(), nothing);
        return false;
    }
    // Adds to the options that searchAll() has set, so those stay in force. The editor's block
    // mode decides which of the two kinds of selection the engine is told to search.
    search->setOptions(search->options() | (editor->blockMode ? Search::BlockSelection : Search::StreamSelection));
    if (options & Search::OutputResults) {
        search->outputHeader(tr("search all in current selection"), false);
        emit search->outputFile(window->file()->path(), tr(" file: '%1'").arg(fileName(window->file())));
    }
    const int count = search->searchAllInEditor(editor, false, false);
    noteLimit();
    if (search->wasStopped() && (options & Search::OutputResults))
        emit search->outputText(tr(" *** STOPPED by user ***"));
    showStatus(allStatus(tr("%1 %2 occurrence(s) in current selection").arg(verb).arg(count), count, run.canceled()),
               resultTimeout);
    return true;
}

QString SearchDialog::allStatus(const QString &found, int count, bool canceled) const
{
    // Three matches and no cancel give the found text, and with a cancel "STOPPED by user." comes
    // before it. No match and a cancel give that sentence alone: the not-found text would claim
    // too much for an unfinished search.
    if (!canceled)
        return count > 0 ? found : search->notFoundText();
    const QString stopped = tr("STOPPED by user.");
    return count > 0 ? stopped + QLatin1Char(' ') + found : stopped;
}

// Has no result to return, because with an open window nothing keeps this scope from being
// searched.
void SearchDialog::allInActiveFile(RunProgress &run, int options, const QString &verb)
{
    MdiSubWindow *window = mdiArea->currentSubWindow();
    if (options & Search::OutputResults) {
        search->outputHeader(tr("search all in active file"), false);
        emit search->outputFile(window->file()->path(), tr(" file: '%1'").arg(fileName(window->file())));
    }
    const int count = search->searchAllInEditor(window->editor, false, false);
    noteLimit();
    // The output line depends on the engine having stopped in the middle, while the status below
    // depends on the run's Cancel.
    if (search->wasStopped() && (options & Search::OutputResults))
        emit search->outputText(tr(" *** STOPPED by user ***"));
    showStatus(allStatus(tr("%1 %2 occurrence(s) in active file").arg(verb).arg(count), count, run.canceled()),
               resultTimeout);
}

void SearchDialog::allInAllFiles(RunProgress &run, int options, const QString &verb)
{
    const bool output = options & Search::OutputResults;
    if (output)
        search->outputHeader(tr("search all in all open files"), false);
    int total = 0;
    for (const ScopeFiles::Entry &entry : ScopeFiles::list(*ui->scopeBox, mdiArea, modelFile).entries) {
        showStatus(tr("Searching: %1").arg(entry.name), 0);
        runEvents(2);
        // Cancel ends the loop between two files. The total reached so far is still written and
        // shown.
        if (run.canceled())
            break;
        if (output)
            emit search->outputFile(entry.path, tr(" file: '%1'").arg(entry.name));
        total += search->searchAllInEditor(entry.window->editor, false, false);
        // Stands inside the loop because the search in the next file brings an outcome of its own.
        noteLimit();
    }
    if (output) {
        if (run.canceled())
            emit search->outputText(tr(" *** STOPPED by user ***"));
        emit search->outputText(tr("TOTAL found = %1").arg(total));
    }
    showStatus(allStatus(tr("%1 %2 occurrence(s) in all open files").arg(verb).arg(total), total, run.canceled()),
               resultTimeout);
}

// Writes one line for the file and further lines for errors, without a look at the OutputResults
// option. Files that were skipped or could not be read or saved return 0, so the caller can add up
// the results without telling the cases apart.
int SearchDialog::inFilesStep(const QSharedPointer<DFile> &file, const QString &name, const QString &verb, bool folder,
                              const SaveRequest::Ask &ask)
{
    const InFilesReplace::Result result = InFilesReplace::run(search, file, mdiArea, ask);
    const QString path = file->path();
    switch (result.skipped) {
    case InFilesReplace::NotText:
        emit search->outputFile(path, tr(" file: '%1', skipped - not a text file.").arg(name));
        return 0;
    case InFilesReplace::UnsavedChanges:
        emit search->outputFile(path, tr(" file: '%1', skipped - open with unsaved changes").arg(name));
        return 0;
    case InFilesReplace::ReadFailed:
        emit search->outputFile(path, tr(" file: '%1'").arg(name));
        emit search->outputText(tr("  ERROR: can't read file - ") + result.error);
        return 0;
    case InFilesReplace::NotSkipped:
        break;
    }
    if (result.count == 0) {
        emit search->outputFile(path,
                                folder ? tr(" file: '%1',  No occurrences found").arg(name)
                                       : tr(" file: '%1', No occurrences found").arg(name));
    } else if (result.saveFailed) {
        // Replacements that were not saved are none: the error line below says why.
        emit search->outputFile(path, tr(" file: '%1'").arg(name));
    } else {
        emit search->outputFile(path, tr(" file: '%1',  %2 %3 occurrences").arg(name, verb).arg(result.count));
    }
    // Independent of the count, so a file can show both its occurrences and a script error.
    if (!result.scriptError.isEmpty())
        emit search->outputText(tr("  ERROR: replacement script failed - %1").arg(result.scriptError));
    // InFilesReplace::run() hands the limit back in its result, which is used here instead of
    // noteLimit(). As there, the first report of a run is kept.
    if (!result.limitError.isEmpty()) {
        emit search->outputText(QStringLiteral("  ") + result.limitError);
        if (runLimit.isEmpty())
            runLimit = result.limitError;
    }
    if (result.saveFailed) {
        emit search->outputText(tr("  ERROR: can't save file - ") + result.error);
        // Five replacements that could not be saved add nothing to the total, as the error line
        // stands in place of a count.
        return 0;
    }
    return result.count;
}

bool SearchDialog::allInModel(RunProgress &run, int options, const QString &verb)
{
    const bool inFiles = ui->scopeBox->inFiles();
    const bool replace = options & Search::Replace;
    // The model asked about: the files the walk opens come to the front, and the model tree may
    // follow them while the walk goes on.
    const QSharedPointer<DFile> model = modelFile;
    if (!model)
        return false;
    // The QPointer becomes null when this window is closed during the walk, which the test before
    // returning to it relies on.
    const QPointer<MdiSubWindow> start = mdiArea->currentSubWindow();
    ScopeFiles::Request request;
    // A file that the model includes in several places is searched and counted once.
    request.model = ScopeFiles::EachFileOnce;
    const QVector<ScopeFiles::Entry> entries = ScopeFiles::list(*ui->scopeBox, mdiArea, model, request).entries;
    // Asked before the first file is touched. A refusal returns false, so the run ends without a
    // total and without a beep.
    if (inFiles && replace && !run.confirmInFilesReplace(entries))
        return false;
    const bool output = options & Search::OutputResults;
    if (output)
        search->outputHeader(tr("search all in active model"), false);
    if (entries.isEmpty())
        emit search->outputText(ScopeFiles::noFilesLine(ui->scopeBox->fileFilter()));
    SaveQuestions questions(this, SaveQuestions::ManyFiles, windowTitle());
    const SaveRequest::Ask ask = run.whileAsking(questions.asker());
    int total = 0;
    for (const ScopeFiles::Entry &entry : entries) {
        const QSharedPointer<DFile> &file = entry.file;
        showStatus(tr("Searching: ") + entry.name, 0);
        runEvents(1);
        if (run.canceled())
            break;
        if (inFiles) {
            total += inFilesStep(file, entry.name, verb, false, ask);
        } else if (!file->loadedDocument && !search->matchesFile(file, false)) {
            if (output)
                emit search->outputFile(file->path(), tr(" file: '%1', No occurrences found").arg(entry.name));
        } else {
            // A file whose test stopped at a limit is searched in its editor, which reports it.
            if (file->type != DFile::NastranModel)
                file->setIsNastranModel(true);
            if (run.addFile(mdiArea, file)) {
                if (output)
                    emit search->outputFile(file->path(), tr(" file: '%1'").arg(entry.name));
                // The window is looked up by its file and may be missing; the file then adds
                // nothing to the total.
                if (MdiSubWindow *window = mdiArea->subWindowForFile(file)) {
                    total += search->searchAllInEditor(window->editor, false, false);
                    noteLimit();
                }
            }
        }
    }
    // The tab the run began in comes to the front again, and with it the model it searched.
    if (start && mdiArea->currentSubWindow() != start)
        mdiArea->setActiveSubWindow(start);
    // The walk stopped where the INCLUDE tree was cut: the report says so.
    const bool cut = model->fileTree()->isCut();
    if (output) {
        if (cut)
            emit search->outputText(QLatin1Char(' ') + DFileTree::cutReport());
        // A cancelled run keeps its total: the lines after this one report what was counted up to
        // the stop.
        if (run.canceled())
            emit search->outputText(tr(" *** STOPPED by user ***"));
        emit search->outputText(tr("TOTAL %1 = %2").arg(verb).arg(total));
    }
    showStatus(
        modelStatus(allStatus(tr("%1 %2 occurrence(s) in current model").arg(verb).arg(total), total, run.canceled()),
                    cut),
        resultTimeout);
    return true;
}

bool SearchDialog::allInFolder(RunProgress &run, int options, const QString &verb)
{
    const bool replace = options & Search::Replace;
    const QString folder = ui->scopeBox->folder();
    // The order matters: the question about replacing is asked only after the folder check has
    // passed, and only in a replace run.
    if (!run.folderExists(folder) || (replace && !run.confirmFolderReplace()))
        return false;
    const QDir directory(folder);
    // The header is written without a look at OutputResults, as are the other lines of a folder
    // run.
    search->outputHeader(tr("search all in folder: %1\n file filters: %2;  search subfolders: %3")
                             .arg(QDir::toNativeSeparators(directory.absolutePath()), ui->scopeBox->fileFilter(),
                                  ui->scopeBox->includeSubfolders() ? tr("yes") : tr("no")),
                         false);
    ScopeFiles::Request request;
    // Tells the listing whether the files are going to be written or just read.
    request.access = replace ? ScopeFiles::Writing : ScopeFiles::Reading;
    const QVector<ScopeFiles::Entry> entries = ScopeFiles::list(*ui->scopeBox, mdiArea, modelFile, request).entries;
    // The files reached through a link out of the folder come first.
    int first = 0;
    // Leaves first at the number of these entries. With 2 of 10 outside the folder it ends at 2,
    // and the loop below gets the other 8 from mid(2). This depends on the order of the list: an
    // entry of this kind further down would be searched.
    for (; first < entries.size() && entries.at(first).skip == ScopeFiles::OutsideFolder; ++first) {
        const ScopeFiles::Entry &entry = entries.at(first);
        emit search->outputFile(entry.path, tr(" file: '%1', skipped - outside the folder").arg(entry.name));
    }
    // Looks at the whole list: when it holds nothing but files outside the folder, their own lines
    // explain the empty result and this one is left out.
    if (entries.isEmpty())
        emit search->outputText(ScopeFiles::noFilesLine(ui->scopeBox->fileFilter()));
    SaveQuestions questions(this, SaveQuestions::ManyFiles, windowTitle());
    const SaveRequest::Ask ask = run.whileAsking(questions.asker());
    int total = 0;
    for (const ScopeFiles::Entry &entry : entries.mid(first)) {
        showStatus(tr("Searching: ") + entry.name, 0);
        runEvents(1);
        // Tested after the events were handled and before the file is touched, so a cancelled
        // replace run leaves this file and the remaining ones alone.
        if (run.canceled()) {
            emit search->outputText(tr(" *** STOPPED by user ***"));
            break;
        }
        total += inFilesStep(entry.file, entry.name, verb, true, ask);
    }
    emit search->outputText(tr("TOTAL %1 = %2").arg(verb).arg(total));
    showStatus(allStatus(tr("%1 %2 occurrence(s) in selected folder").arg(verb).arg(total), total, run.canceled()),
               resultTimeout);
    return true;
}
