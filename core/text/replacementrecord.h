#ifndef REPLACEMENTRECORD_H
#define REPLACEMENTRECORD_H

#include "core/text/documentpieces.h"

#include <QString>
#include <QTextCharFormat>
#include <QTextDocument>

#include <functional>
#include <vector>

class QTextCursor;

// The undo record of one step of replacements in a document: one item on Qt's undo stack in place
// of Qt's own commands, which take several for every line changed in one vector that grows by
// copying itself whole, so that a tool's edit of millions of lines would pause the window for that
// copy and raise its memory by half the document's. It keeps, for each replacement, the pieces of
// the document's buffer that hold the characters it took out (DocumentPieces): undo puts them back
// and keeps those of the characters it takes out in their place, redo takes them out again; no
// character is copied and the buffer does not grow, however often the step goes and comes. Qt
// records no edit made while it undoes or redoes an item, so the record is the step's only one.
class ReplacementRecord : public QAbstractUndoItem
{
public:
    // The replacements that edits makes (through replace()) as one undo step of the document's,
    // with this record as its only command; false, and nothing done, where the document keeps no
    // undo steps.
    static bool run(QTextDocument *document, const QTextCharFormat &format,
                    const std::function<void(ReplacementRecord &record)> &edits);

    // Replaces the selection of cursor by text (inserted in the record's format), keeping the
    // pieces of the characters it took out.
    void replace(QTextCursor &cursor, const QString &text);

    // An undo or a redo that ran out of memory leaves the document as it was, and Qt's undo stack
    // one step further than the document, which the record's next undo or redo makes up for.
    void undo() override;
    void redo() override;

    // Whether an undo or redo of a record ran out of memory since the last call (which forgets it).
    static bool takeFailure();

private:
    ReplacementRecord(QTextDocument *document, const QTextCharFormat &format);
    // Puts back the pieces kept in place of the characters each replacement left, last replacement
    // first when undoing; all of them or, out of memory, none.
    void swap(bool undoing);

    // A replacement: the characters from position that the document holds now, and the pieces
    // (from first, count of them) of those it holds in their place.
    struct Edit
    {
        int position;
        int length;
        size_t first;
        size_t count;
    };

    // Exchanges edit's characters for its pieces, appending the pieces of the characters it takes
    // out to taken; edit then describes the exchange. Out of memory it throws with the document
    // and taken as they were.
    void exchange(Edit &edit, const std::vector<DocumentPieces::Piece> &from,
                  std::vector<DocumentPieces::Piece> &taken);

    // Gives back what the vectors hold beyond their elements.
    void fit();

    DocumentPieces table;
    const QTextCharFormat format;
    std::vector<Edit> edits;
    std::vector<DocumentPieces::Piece> pieces;
    std::function<void(ReplacementRecord &record)> firstRun;
    bool inDocument = false;
    bool outOfMemory = false;
    static inline bool failed = false;
};

#endif // REPLACEMENTRECORD_H
