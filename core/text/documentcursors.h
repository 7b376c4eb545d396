#ifndef DOCUMENTCURSORS_H
#define DOCUMENTCURSORS_H

class QTextDocument;

// The cursors that point into a document, wherever they are kept.
class DocumentCursors
{
public:
    // Leaves every cursor into the document without a document, as its destruction does, so that
    // the document may be destroyed on another thread while the cursors live on in this one.
    static void detachAll(QTextDocument *document);
};

#endif // DOCUMENTCURSORS_H
