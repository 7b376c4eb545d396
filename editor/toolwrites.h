#ifndef TOOLWRITES_H
#define TOOLWRITES_H

#include "core/saverequest.h"

#include <QPointer>
#include <QSharedPointer>
#include <QString>

class DDocument;
class DFile;
class MdiArea;

// How a tool run meets the files that are open in the document area, in one place.
// - While the object lives the area holds its windows' questions about changes on disk; they are
//   asked when the run is over, never under the run's progress dialog.
// - Before a tool reads a file, an open document without unsaved changes whose file changed on
//   disk takes the text on disk, without a question (refreshClean).
// - A tool's new text for a file goes into its open document when that has no unsaved changes,
//   as one undo step saved from the document, so that the tool's write is no change on disk for
//   the window (write). With unsaved changes the text goes to disk only, and the window asks,
//   after the run, whether to reload what the tool wrote; so it does for a file that the tool
//   wrote by other means (fileWritten), a window without unsaved changes reloading at once.
class ToolWrites
{
public:
    // tool names the run in the question asked after it; the area may be null.
    ToolWrites(MdiArea *area, const QString &tool);
    ~ToolWrites();
    ToolWrites(const ToolWrites &) = delete;
    ToolWrites &operator=(const ToolWrites &) = delete;

    // False when the read failed; the file's errorString says why.
    static bool refreshClean(MdiArea *area, const QSharedPointer<DFile> &file);

    // Saves text as the file's text through SaveRequest with the run's questions; on any outcome
    // but Saved, error gets why and the file (and its document) are left as they were.
    SaveRequest::Outcome write(const QSharedPointer<DFile> &file, const QString &text, const SaveRequest::Ask &ask,
                               QString *error) const;
    // The tool wrote the file's path itself.
    void fileWritten(const QSharedPointer<DFile> &file) const;

private:
    // The document's text made equal to text by one edit of the part that differs.
    static void replaceText(DDocument *document, const QString &text);
    void noteWrite(const QSharedPointer<DFile> &file) const;

    QPointer<MdiArea> area;
    QString tool;
};

#endif // TOOLWRITES_H
