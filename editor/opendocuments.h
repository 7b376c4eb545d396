#ifndef OPENDOCUMENTS_H
#define OPENDOCUMENTS_H

#include "core/file/saverequest.h"
#include "core/text/documentrewrite.h"

#include <QPointer>
#include <QSharedPointer>
#include <QString>

class DFile;
class MdiArea;

// How a run of a tool (or of the search dialog) meets the files that are open in the document
// area, in one place.
// - While the object lives the area holds its windows' questions about changes on disk; they are
//   asked when the run is over, never under the run's progress dialog.
// - Before a tool reads a file, an open document without unsaved changes whose file changed on
//   disk takes the text on disk, without a question (refreshClean).
// - A tool's change of a file goes into its open document when that has no unsaved changes, as
//   one undo step saved from the document, so that the tool's write is no change on disk for the
//   window (rewrite). With unsaved changes the text goes to disk only, and the window asks, after
//   the run, whether to reload what the tool wrote; so it does for a file that the tool wrote by
//   other means (fileWritten), a window without unsaved changes reloading at once.
// The work on a large file runs while the event loop runs.
class OpenDocuments
{
public:
    // tool names the run in the question asked after it; the area may be null.
    OpenDocuments(MdiArea *area, const QString &tool);
    ~OpenDocuments();
    OpenDocuments(const OpenDocuments &) = delete;
    OpenDocuments &operator=(const OpenDocuments &) = delete;

    // False when the read failed; the file's errorString says why.
    static bool refreshClean(MdiArea *area, const QSharedPointer<DFile> &file);

    // The text that passes make of the file's text is saved through SaveRequest with the run's
    // questions. An open document without unsaved changes takes their edits (DocumentRewrite,
    // pause between its steps) and is saved; else they run on the pool over the file's text as
    // read from disk (the stream, read first when needed), which is saved. changed receives
    // whether they changed anything; nothing is written when not (Saved). On any other outcome
    // than Saved, error gets why and the file (and its document) are left as they were. A source
    // is a file whose text the new text holds (SaveRequest::addSource).
    SaveRequest::Outcome rewrite(const QSharedPointer<DFile> &file, const DocumentRewrite::Passes &passes,
                                 const SaveRequest::Ask &ask, const DocumentRewrite::Pause &pause, bool *changed,
                                 QString *error, const QSharedPointer<DFile> &source = QSharedPointer<DFile>()) const;
    // The tool wrote the file's path itself.
    void fileWritten(const QSharedPointer<DFile> &file) const;

private:
    void noteWrite(const QSharedPointer<DFile> &file) const;

    QPointer<MdiArea> area;
    QString tool;
};

#endif // OPENDOCUMENTS_H
