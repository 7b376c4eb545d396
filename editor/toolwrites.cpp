/*
 * Brings a tool's reads and writes of files in line with the documents open in the area.
 * Constructor and destructor bracket the run, holding the area's file questions and letting them
 * go. In between, a document without unsaved changes is edited and saved itself, while for other
 * files the text goes through the file's stream and a window, if there is one, is told of the
 * write.
 */
#include "editor/toolwrites.h"

#include "core/ddocument.h"
#include "core/dfile.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"

#include <QTextCursor>

#include <algorithm>

ToolWrites::ToolWrites(MdiArea *area, const QString &tool) : area(area), tool(tool)
{
    if (area)
        area->holdFileQuestions(true);
}

// The area may be destroyed during the run; the QPointer is then null and there is no hold to end.
ToolWrites::~ToolWrites()
{
    if (area)
        area->holdFileQuestions(false);
}

bool ToolWrites::refreshClean(MdiArea *area, const QSharedPointer<DFile> &file)
{
    DDocument *document = file->loadedDocument;
    // Unsaved changes are never replaced here: such a document counts as success and stays as it
    // is.
    if (!document || file->isDocumentModified() || !(file->isExternallyChanged || file->differsOnDisk()))
        return true;
    if (MdiSubWindow *window = area ? area->subWindowForFile(file) : nullptr)
        return window->reload();
    // A document that no window shows goes with the old text.
    if (!file->load(true))
        return false;
    document->deleteLater();
    return true;
}

SaveRequest::Outcome ToolWrites::write(const QSharedPointer<DFile> &file, const QString &text,
                                       const SaveRequest::Ask &ask, QString *error) const
{
    DDocument *document = file->loadedDocument;
    if (document && !file->isDocumentModified()) {
        // Taken before the edit, so that a failed save takes back this edit alone and not the
        // user's earlier steps.
        const int undoBase = document->availableUndoSteps();
        replaceText(document, text);
        SaveRequest saving(file, SaveRequest::Document, ask);
        const SaveRequest::Outcome outcome = saving.save();
        if (outcome != SaveRequest::Saved) {
            *error = saving.error();
            // When the text was already equal, replaceText added no step and the loop does not
            // run.
            while (document->availableUndoSteps() > undoBase && document->isUndoAvailable())
                document->undo();
        }
        // The document holds the file's text; a text read from disk before is no longer it.
        file->clearStream();
        return outcome;
    }
    file->setText(text, false);
    SaveRequest saving(file, SaveRequest::Stream, ask);
    const SaveRequest::Outcome outcome = saving.save();
    if (outcome != SaveRequest::Saved) {
        *error = saving.error();
        // Drops the text set above, so that the file does not go on holding text whose save did
        // not succeed.
        file->clearStream();
        return outcome;
    }
    noteWrite(file);
    return outcome;
}

void ToolWrites::fileWritten(const QSharedPointer<DFile> &file) const
{
    if (!file->loadedDocument)
        return;
    if (file->isDocumentModified())
        noteWrite(file);
    else
        refreshClean(area, file);
}

void ToolWrites::replaceText(DDocument *document, const QString &text)
{
    const QString current = document->text();
    if (current == text)
        return;
    const int shorter = qMin(current.size(), text.size());
    const int prefix
        = int(std::mismatch(current.cbegin(), current.cbegin() + shorter, text.cbegin()).first - current.cbegin());
    // The suffix may not reach into the prefix. From "aaa" to "aa" the prefix is 2, which leaves 0
    // characters to compare, so just the third "a" is removed; an unlimited suffix of 2 would
    // overlap the prefix.
    const int suffix
        = int(std::mismatch(current.crbegin(), current.crbegin() + (shorter - prefix), text.crbegin()).first
              - current.crbegin());
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setPosition(prefix);
    // From "one two six" to "one ten six" the prefix is 5 and the suffix 4, so "wo" at 5 to 7 is
    // selected and "en" takes its place.
    cursor.setPosition(current.size() - suffix, QTextCursor::KeepAnchor);
    cursor.insertText(text.mid(prefix, text.size() - prefix - suffix));
    cursor.endEditBlock();
}

void ToolWrites::noteWrite(const QSharedPointer<DFile> &file) const
{
    if (!file->loadedDocument || !area)
        return;
    if (MdiSubWindow *window = area->subWindowForFile(file))
        window->noteToolWrite(tool);
}
