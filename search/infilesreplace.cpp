#include "search/infilesreplace.h"

#include "core/ddocument.h"
#include "core/dfile.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "search/search.h"

#include <QTextCursor>

InFilesReplace::Result InFilesReplace::run(Search *search, const QSharedPointer<DFile> &file, MdiArea *mdiArea)
{
    Result result;
    if (!file->isText) {
        result.skipped = NotText;
        return result;
    }
    const bool replace = search->options() & Search::Replace;
    const bool open = file->loadedDocument != nullptr;
    if (replace && open) {
        if (file->isDocumentModified()) {
            result.skipped = UnsavedChanges;
            return result;
        }
        MdiSubWindow *window = mdiArea ? mdiArea->subWindowForFile(file) : nullptr;
        result.count
            = window ? search->searchAllInEditor(window->editor, true, false) : search->replaceAllInText(file, true);
    } else {
        if (!file->streamLoaded && !file->stream()) {
            result.skipped = ReadFailed;
            result.error = file->errorString;
            return result;
        }
        result.count = search->replaceAllInText(file, false);
    }
    if (search->failedReplacements())
        result.scriptError = search->replacementError();
    if (!replace || result.count == 0)
        return result;
    if (file->save(open)) {
        result.saved = true;
        return result;
    }
    result.saveFailed = true;
    result.error = file->errorString;
    if (!open)
        file->clearStream();
    return result;
}
