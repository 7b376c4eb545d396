#ifndef DOCUMENTPIECES_H
#define DOCUMENTPIECES_H

#include <QtGlobal>

#include <vector>

class QTextDocument;

// A document's characters as pieces of its piece table: Qt keeps every character a document was
// given in one buffer that only grows while the document keeps undo steps, and shows them through
// pieces of it. A piece names characters the buffer already holds, so that an edit taken back or
// done again puts them back without a copy and adds nothing to the buffer, as Qt's own undo does:
// the buffer stays the size of what the document was given, however often its edits go and come.
class DocumentPieces
{
public:
    // Characters from start of the buffer, their text in one character format. Each line break
    // among them stands for a line break of the document: at breaks and after, one a character,
    // where the buffer keeps them apart from the text (as Qt does for a text inserted with line
    // breaks), or at its own place (breaks -1). The breaks are in breakFormat, the lines that
    // begin after them in blockFormat (-1 while the piece holds none).
    struct Piece
    {
        quint32 start;
        quint32 length;
        qint32 breaks;
        int format;
        int breakFormat;
        int blockFormat;
    };

    explicit DocumentPieces(QTextDocument *document);

    // Appends the pieces of the characters from from to to (none of them joined to those before).
    void collect(int from, int to, std::vector<Piece> &pieces) const;
    // Takes out the characters from position on; cursors in them go to position.
    void remove(int position, int length);
    // Puts the pieces in at position, cursors there staying before them, and marks their lines as
    // changed now; inserted counts the characters put in, so far when it throws. Only inside an edit
    // block (as the undo and redo of an undo item are).
    void insert(int position, const Piece *first, const Piece *last, int &inserted);

    // The characters the document's buffer holds: what its text costs, whatever it shows.
    static qint64 bufferSize(const QTextDocument *document);

    // Tests: the pieces that go in before an insertion runs out of memory (-1: never).
    static inline int piecesBeforeFailure = -1;

private:
    QTextDocument *const document;
};

#endif // DOCUMENTPIECES_H
