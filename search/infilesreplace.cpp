/*
 * Takes one file through a count or a replace: check() finds out whether it can be worked on,
 * apply() adds one expression's matches to the result, and save() writes the changes or handles a
 * refusal. Whether the run replaces and whether the file is open are read once, at construction,
 * and steer the later steps. apply() does not look at the skip itself, so callers must go on only
 * after NotSkipped.
 */
#include "search/infilesreplace.h"

#include "core/file/dfile.h"
#include "core/text/ddocument.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "editor/opendocuments.h"
#include "search/search.h"

InFilesReplace::InFilesReplace(Search *search, const QSharedPointer<DFile> &file, MdiArea *mdiArea, bool preferDocument,
                               SaveRequest::Ask ask)
    : search(search),
      file(file),
      mdiArea(mdiArea),
      preferDocument(preferDocument),
      replace(search->options() & Search::Replace),
      open(file->loadedDocument != nullptr),
      ask(std::move(ask))
{
}

InFilesReplace::Skip InFilesReplace::check()
{
    if (checked)
        return outcome.skipped;
    checked = true;
    // An open document without unsaved changes shows what is on disk: read again first when the
    // file changed there.
    if (!OpenDocuments::refreshClean(mdiArea, file)) {
        outcome.skipped = ReadFailed;
        outcome.error = file->errorString;
    } else if (!file->isText) {
        outcome.skipped = NotText;
    } else if (replace && open) {
        // Saving would write the user's unsaved edits along with the replacements.
        if (file->isDocumentModified())
            outcome.skipped = UnsavedChanges;
    } else if (!(preferDocument && open) && !file->streamLoaded && !file->stream()) {
        outcome.skipped = ReadFailed;
        outcome.error = file->errorString;
    }
    return outcome.skipped;
}

int InFilesReplace::apply()
{
    int count = 0;
    // Taken before the first replacement only; later expressions keep the mark, so that save() can
    // undo them all.
    if (replace && open && undoBase < 0)
        undoBase = file->loadedDocument->availableUndoSteps();
    if (replace && open) {
        MdiSubWindow *window = mdiArea ? mdiArea->subWindowForFile(file) : nullptr;
        count = window ? search->searchAllInEditor(window->editor, true, false) : search->replaceAllInText(file, true);
    } else {
        count = search->replaceAllInText(file, preferDocument && open);
    }
    if (search->failedReplacements() && outcome.scriptError.isEmpty())
        outcome.scriptError = search->replacementError();
    if (search->limitReached() && outcome.limitError.isEmpty())
        outcome.limitError = search->limitReport();
    outcome.count += count;
    return count;
}

bool InFilesReplace::save()
{
    // Nothing to write counts as success, with saved left false.
    if (!replace || outcome.count == 0)
        return true;
    SaveRequest saving(file, open ? SaveRequest::Document : SaveRequest::Stream, ask);
    const SaveRequest::Outcome saved = saving.save();
    if (saved == SaveRequest::Saved) {
        outcome.saved = true;
        return true;
    }
    // The count is not reset here, so a caller adding up totals must look at saveFailed.
    outcome.saveFailed = true;
    outcome.canceled = saved == SaveRequest::Canceled;
    outcome.error = saving.error();
    // After a Failed save neither branch touches an open document: its replacements stay in it,
    // unsaved.
    if (!open) {
        file->clearStream();
    } else if (saved != SaveRequest::Failed && file->loadedDocument) {
        // Not saved by the user's word (or for want of one): the document is left as it was.
        DDocument *document = file->loadedDocument;
        // With 5 steps before the run and two expressions that added one each, this goes from 7
        // back to 5.
        while (document->availableUndoSteps() > undoBase && document->isUndoAvailable())
            document->undo();
    }
    return false;
}

InFilesReplace::Result InFilesReplace::run(Search *search, const QSharedPointer<DFile> &file, MdiArea *mdiArea,
                                           SaveRequest::Ask ask)
{
    InFilesReplace step(search, file, mdiArea, false, std::move(ask));
    if (step.check() == NotSkipped) {
        step.apply();
        step.save();
    }
    return step.result();
}
