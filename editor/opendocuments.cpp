/*
 * Gives a run one route to each file, chosen by whether the file has a loaded document and whether
 * that document is modified. A clean document is edited and saved as a document; otherwise the
 * passes work on the file's stream. Both branches of rewrite end in a SaveRequest and take their
 * change back when its outcome is not Saved. Windows are found through the area, so with a null
 * area files are still rewritten, but no window is told.
 */
#include "editor/opendocuments.h"

#include "core/card/replacementsink.h"
#include "core/file/dfile.h"
#include "core/run/offthread.h"
#include "core/text/ddocument.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"

#include <QCoreApplication>
#include <QPair>

#include <new>

OpenDocuments::OpenDocuments(MdiArea *area, const QString &tool) : area(area), tool(tool)
{
    if (area)
        area->holdFileQuestions(true);
}

OpenDocuments::~OpenDocuments()
{
    // The QPointer is null by now if the area was deleted while this object lived, so the hold is
    // released only on an area that still exists.
    if (area)
        area->holdFileQuestions(false);
}

bool OpenDocuments::refreshClean(MdiArea *area, const QSharedPointer<DFile> &file)
{
    DDocument *document = file->loadedDocument;
    // True here means that nothing had to be read. The disk is compared only when
    // isExternallyChanged is not already set.
    if (!document || file->isDocumentModified() || !(file->isExternallyChanged || file->differsOnDisk()))
        return true;
    if (MdiSubWindow *window = area ? area->subWindowForFile(file) : nullptr)
        return window->reload();
    // A document that no window shows goes with the old text.
    if (!file->load(true))
        return false;
    // The old document was fetched before the load. deleteLater keeps it alive until control is
    // back in the event loop.
    document->deleteLater();
    return true;
}

SaveRequest::Outcome OpenDocuments::rewrite(const QSharedPointer<DFile> &file, const DocumentRewrite::Passes &passes,
                                            const SaveRequest::Ask &ask, const DocumentRewrite::Pause &pause,
                                            bool *changed, QString *error, const QSharedPointer<DFile> &source) const
{
    *changed = false;
    DDocument *document = file->loadedDocument;
    if (document && !file->isDocumentModified()) {
        // The mark for the way back: with 3 undo steps before the passes and 4 after them, a save
        // that does not succeed undoes one step.
        const int undoBase = document->availableUndoSteps();
        int edits = 0;
        if (!DocumentRewrite::run(document, passes, pause, &edits)) {
            *error = QCoreApplication::translate("OpenDocuments", "out of memory");
            return SaveRequest::Failed;
        }
        *changed = edits > 0;
        if (!*changed)
            return SaveRequest::Saved;
        SaveRequest saving(file, SaveRequest::Document, ask);
        if (source)
            saving.addSource(source);
        const SaveRequest::Outcome outcome = saving.save();
        if (outcome != SaveRequest::Saved) {
            *error = saving.error();
            while (document->availableUndoSteps() > undoBase && document->isUndoAvailable())
                document->undo();
        }
        // The document holds the file's text; a text read from disk before is no longer it.
        file->clearStream();
        return outcome;
    }
    // The lambda copies the shared pointer, so the file stays alive while the other thread reads
    // it.
    if (!file->streamLoaded && !callOffThread([file] { return file->stream(); })) {
        *error = file->errorString;
        return SaveRequest::Failed;
    }
    const QString before = file->text(false);
    // A read that failed on the way must not pass for an empty file.
    if (before.isEmpty() && !file->errorString.isEmpty()) {
        *error = file->errorString;
        return SaveRequest::Failed;
    }
    // Only the number of replacements matters here; the new text is what passes returns.
    struct Counter : ReplacementSink
    {
        int edits = 0;
        void add(TextReplacement) override { ++edits; }
    };
    const auto result = callOffThread([&passes, before]() -> QPair<QString, int> {
        Counter counter;
        try {
            QString text = passes(before, counter);
            return {text, counter.edits};
        } catch (const std::bad_alloc &) {
            // No count can be negative, so -1 carries the lack of memory back as a plain value
            // instead of an exception.
            return {QString(), -1};
        }
    });
    if (result.second < 0) {
        *error = QCoreApplication::translate("OpenDocuments", "out of memory");
        return SaveRequest::Failed;
    }
    *changed = result.second > 0 && result.first != before;
    // Edits that cancel each other out count as no change: two replacements, a to b and b to a,
    // give 2 edits but an equal text.
    if (!*changed)
        return SaveRequest::Saved;
    file->setText(result.first, false);
    SaveRequest saving(file, SaveRequest::Stream, ask);
    if (source)
        saving.addSource(source);
    const SaveRequest::Outcome outcome = saving.save();
    if (outcome != SaveRequest::Saved) {
        *error = saving.error();
        file->clearStream();
        return outcome;
    }
    // Matters for a document with unsaved changes, which still shows its own text; without a
    // document the call does nothing.
    noteWrite(file);
    return outcome;
}

void OpenDocuments::fileWritten(const QSharedPointer<DFile> &file) const
{
    if (!file->loadedDocument)
        return;
    // Unsaved changes are never replaced here; the window only learns the tool's name.
    if (file->isDocumentModified())
        noteWrite(file);
    else
        refreshClean(area, file);
}

void OpenDocuments::noteWrite(const QSharedPointer<DFile> &file) const
{
    if (!file->loadedDocument || !area)
        return;
    if (MdiSubWindow *window = area->subWindowForFile(file))
        window->noteToolWrite(tool);
}
