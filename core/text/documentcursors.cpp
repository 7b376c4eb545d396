/*
 * Reaches the cursor set in a document's private data through a member pointer, nulls each
 * registered cursor's pointer back to that data, then empties the set, so that neither side refers
 * to the other afterwards.
 */
#include "core/text/documentcursors.h"

#include "core/text/privatemember.h"

#include <QTextDocument>
#include <QtGui/private/qtextcursor_p.h>
#include <QtGui/private/qtextdocument_p.h>

// The document's own list of the cursors into it, which Qt keeps private.
struct DocumentCursorsList
{
    using Type = QSet<QTextCursorPrivate *> QTextDocumentPrivate::*;
    friend Type opened(DocumentCursorsList);
};
template struct PrivateMember<DocumentCursorsList, &QTextDocumentPrivate::cursors>;

void DocumentCursors::detachAll(QTextDocument *document)
{
    QSet<QTextCursorPrivate *> &cursors = document->docHandle()->*opened(DocumentCursorsList());
    for (QTextCursorPrivate *cursor : qAsConst(cursors))
        cursor->priv = nullptr;
    cursors.clear();
}
