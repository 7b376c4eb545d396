/*
 * Describes a range of a document as offsets into Qt's character buffer and later puts the range
 * back from them. Collecting walks the fragments and joins neighbours whose offsets and formats
 * agree; inserting splits each piece at its line breaks again and hands the parts to Qt's private
 * insertion members. A range has to be collected before it is removed, since its fragments are
 * read from the live document. Pieces hold no characters, so they are good only for the same
 * document while its buffer keeps those offsets.
 */
#include "core/text/documentpieces.h"

#include "core/text/privatemember.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QtGui/private/qtextdocument_p.h>

#include <algorithm>
#include <new>

// Qt's undo puts back characters its buffer holds through two members it keeps private.
struct DocumentPiecesString
{
    using Type = void (QTextDocumentPrivate::*)(int, uint, uint, int, QTextUndoCommand::Operation);
    friend Type opened(DocumentPiecesString);
};
struct DocumentPiecesBlock
{
    using Type = int (QTextDocumentPrivate::*)(int, uint, int, int, QTextUndoCommand::Operation, int);
    friend Type opened(DocumentPiecesBlock);
};
// An explicit instantiation may name private members, which ordinary code may not; this is what
// lets the member pointers be taken here.
template struct PrivateMember<DocumentPiecesString, &QTextDocumentPrivate::insert_string>;
template struct PrivateMember<DocumentPiecesBlock, &QTextDocumentPrivate::insert_block>;

namespace {

// A line break of the document, or the character in the text that stands for one.
bool isLineBreak(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

} // namespace

DocumentPieces::DocumentPieces(QTextDocument *document) : document(document) { }

void DocumentPieces::collect(int from, int to, std::vector<Piece> &pieces) const
{
    if (to <= from)
        return;
    const QTextDocumentPrivate *table = document->docHandle();
    const QString buffer = table->buffer();
    // A format of -1 is not set yet and agrees with any other, so a piece that began with a break
    // can still take the format of its first text.
    const auto fits = [](int kept, int added) { return kept < 0 || added < 0 || kept == added; };
    // Pieces that follow each other in the buffer are one, within this range only.
    const size_t begin = pieces.size();
    int lastBreaks = 0; // the line breaks the last piece holds
    // The fragment found may begin before the range and the last one may run past it, hence the
    // clipping of each to first and length below.
    auto fragment = table->find(from);
    int position = fragment.position();
    for (; !fragment.atEnd() && position < to; ++fragment) {
        const int size = fragment.size();
        const int first = std::max(from, position);
        const int length = std::min(position + size, to) - first;
        const quint32 start = quint32(fragment->stringPosition + (first - position));
        const int format = fragment->format;
        Piece *last = pieces.size() > begin ? &pieces.back() : nullptr;
        const quint32 end = last ? last->start + last->length : 0;
        // A line break stands alone in its fragment; the line after it keeps its own format.
        if (size == 1 && buffer.at(int(start)) == QChar::ParagraphSeparator) {
            // The block format belongs to the line that begins after the break, so it is looked up
            // one position further on.
            const int blockFormat = document->findBlock(first + 1).blockFormatIndex();
            if (last && int(end) < buffer.size() && isLineBreak(buffer.at(int(end))) && fits(last->breakFormat, format)
                && fits(last->blockFormat, blockFormat)) {
                // At its own place, or the next of the breaks kept apart.
                const bool inPlace = start == end && (last->breaks < 0 || lastBreaks == 0);
                // Say the buffer holds "ab\ncd\nef" from 10 and the two separators at 18 and 19.
                // The piece {10, 2} ends at 12, a line feed, so the break at 18 joins it with
                // breaks = 18; "cd" at 13 then continues it, the break at 19 is 18 + 1, and "ef"
                // at 16 completes one piece of length 8.
                const bool apart = start != end
                    && (lastBreaks == 0 || (last->breaks >= 0 && start == quint32(last->breaks + lastBreaks)));
                if (inPlace || apart) {
                    if (lastBreaks == 0)
                        last->breaks = inPlace ? -1 : qint32(start);
                    ++last->length;
                    ++lastBreaks;
                    last->breakFormat = format;
                    last->blockFormat = blockFormat;
                    position += size;
                    continue;
                }
            }
            pieces.push_back({start, 1, -1, -1, format, blockFormat});
            lastBreaks = 1;
        } else if (last && end == start && fits(last->format, format)) {
            last->length += quint32(length);
            last->format = format;
        } else {
            pieces.push_back({start, quint32(length), -1, format, -1, -1});
            lastBreaks = 0;
        }
        position += size;
    }
}

void DocumentPieces::remove(int position, int length)
{
    if (length > 0)
        document->docHandle()->remove(position, length, QTextUndoCommand::KeepCursor);
}

void DocumentPieces::insert(int position, const Piece *first, const Piece *last, int &inserted)
{
    inserted = 0;
    QTextDocumentPrivate *table = document->docHandle();
    // Keeping this string keeps the character pointers taken from it below valid throughout the
    // insertions.
    const QString buffer = table->buffer();
    const auto insertString = opened(DocumentPiecesString());
    const auto insertBlock = opened(DocumentPiecesBlock());
    // Marks the lines from position up to the one holding the last character put in. With nothing
    // inserted, that lookup would land before position, hence the early return.
    const auto changedLines = [&] {
        if (inserted <= 0)
            return;
        const int revision = document->revision();
        const QTextBlock end = document->findBlock(position + inserted - 1).next();
        for (QTextBlock line = document->findBlock(position); line.isValid() && line != end; line = line.next())
            line.setRevision(revision);
    };
    try {
        for (const Piece *piece = first; piece != last; ++piece) {
            // A count of 2 lets two pieces in and throws before the third, which leaves the
            // counter at -1 and so switched off again.
            if (piecesBeforeFailure >= 0 && piecesBeforeFailure-- == 0)
                throw std::bad_alloc();
            const QChar *chars = buffer.constData() + piece->start;
            const QChar *const end = chars + piece->length;
            qint32 nextBreak = piece->breaks;
            while (chars < end) {
                const QChar *lineEnd = std::find_if(chars, end, isLineBreak);
                if (lineEnd > chars) {
                    const int length = int(lineEnd - chars);
                    (table->*insertString)(position + inserted, quint32(chars - buffer.constData()), uint(length),
                                           piece->format, QTextUndoCommand::KeepCursor);
                    inserted += length;
                }
                if (lineEnd < end) {
                    // Breaks kept apart are used up one after another, whatever text lies between
                    // them; otherwise the break's own offset in the piece serves.
                    const quint32 at = nextBreak >= 0 ? quint32(nextBreak++) : quint32(lineEnd - buffer.constData());
                    (table->*insertBlock)(position + inserted, at, piece->breakFormat, piece->blockFormat,
                                          QTextUndoCommand::KeepCursor, QTextUndoCommand::BlockRemoved);
                    ++inserted;
                    ++lineEnd;
                }
                chars = lineEnd;
            }
        }
    } catch (const std::bad_alloc &) {
        // The part that did go in is marked as well before the exception goes on, and inserted
        // tells the caller how much that is.
        changedLines();
        throw;
    }
    changedLines();
}

qint64 DocumentPieces::bufferSize(const QTextDocument *document)
{
    // Counted in UTF-16 units, not bytes.
    return document->docHandle()->buffer().size();
}
