#include "core/text/replacementrecord.h"

#include <QTextCursor>

#include <new>

ReplacementRecord::ReplacementRecord(QTextDocument *document, const QTextCharFormat &format)
    : table(document), format(format)
{
}

bool ReplacementRecord::run(QTextDocument *document, const QTextCharFormat &format,
                            const std::function<void(ReplacementRecord &record)> &edits)
{
    if (!document->isUndoRedoEnabled())
        return false;
    auto *record = new ReplacementRecord(document, format);
    record->firstRun = edits;
    // The stack owns the record from here. Undone before it ran it does nothing; redone, it runs
    // the edits, which Qt does not record while it redoes. (Outside an edit block the record is an
    // undo step of its own.)
    document->appendUndoItem(record);
    document->undo();
    document->redo();
    if (record->outOfMemory)
        throw std::bad_alloc();
    return true;
}

void ReplacementRecord::replace(QTextCursor &cursor, const QString &text)
{
    const int position = cursor.selectionStart();
    const size_t first = pieces.size();
    table.collect(position, cursor.selectionEnd(), pieces);
    if (text.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(text, format);
    edits.push_back({position, cursor.position() - position, first, pieces.size() - first});
}

void ReplacementRecord::undo()
{
    if (inDocument)
        swap(true);
}

void ReplacementRecord::redo()
{
    if (firstRun) {
        const std::function<void(ReplacementRecord &)> edits = std::move(firstRun);
        firstRun = nullptr;
        inDocument = true;
        // Out of memory, the edits end here: Qt's undo is not left half way.
        try {
            edits(*this);
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
        fit();
        return;
    }
    if (!inDocument)
        swap(false);
}

bool ReplacementRecord::takeFailure()
{
    const bool was = failed;
    failed = false;
    return was;
}

void ReplacementRecord::exchange(Edit &edit, const std::vector<DocumentPieces::Piece> &from,
                                 std::vector<DocumentPieces::Piece> &taken)
{
    const size_t first = taken.size();
    try {
        table.collect(edit.position, edit.position + edit.length, taken);
    } catch (const std::bad_alloc &) {
        taken.resize(first);
        throw;
    }
    table.remove(edit.position, edit.length);
    int inserted = 0;
    try {
        table.insert(edit.position, from.data() + edit.first, from.data() + edit.first + edit.count, inserted);
    } catch (const std::bad_alloc &) {
        // What went in goes out, and what came out goes back: the document's pieces freed by the
        // removal serve again.
        table.remove(edit.position, inserted);
        table.insert(edit.position, taken.data() + first, taken.data() + taken.size(), inserted);
        taken.resize(first);
        throw;
    }
    edit = {edit.position, inserted, first, taken.size() - first};
}

void ReplacementRecord::swap(bool undoing)
{
    // Each replacement's characters stand where they stood once the replacements before it were
    // made; a replacement is undone after those after it, and done again before them.
    std::vector<Edit> swapped;
    std::vector<DocumentPieces::Piece> taken;
    size_t done = 0;
    try {
        swapped = edits;
        taken.reserve(pieces.size());
        for (; done < edits.size(); ++done)
            exchange(swapped[undoing ? edits.size() - 1 - done : done], pieces, taken);
    } catch (const std::bad_alloc &) {
        // The replacements exchanged go back, in the other order: the document is as it was. They
        // take the document's pieces that the exchange freed, so that nothing more is asked for.
        failed = true;
        try {
            while (done > 0) {
                --done;
                const Edit &edit = swapped[undoing ? edits.size() - 1 - done : done];
                int inserted = 0;
                table.remove(edit.position, edit.length);
                table.insert(edit.position, taken.data() + edit.first, taken.data() + edit.first + edit.count,
                             inserted);
            }
        } catch (const std::bad_alloc &) {
        }
        return;
    }
    edits = std::move(swapped);
    pieces = std::move(taken);
    inDocument = !undoing;
    fit();
}

void ReplacementRecord::fit()
{
    // Out of memory, the vectors stay as large as they are.
    try {
        edits.shrink_to_fit();
        pieces.shrink_to_fit();
    } catch (const std::bad_alloc &) {
    }
}
