#include "core/text/replacementrecord.h"

#include <QTextCursor>

#include <new>

ReplacementRecord::ReplacementRecord(QTextDocument *document, const QTextCharFormat &format)
    : document(document), format(format)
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
    const int keptStart = kept.size();
    if (cursor.hasSelection())
        kept += cursor.selectedText();
    if (text.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(text, format);
    edits.push_back({position, cursor.position() - position, keptStart, int(kept.size()) - keptStart});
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
        kept.squeeze();
        this->edits.shrink_to_fit();
        return;
    }
    if (!inDocument)
        swap(false);
}

void ReplacementRecord::swap(bool undoing)
{
    // Each replacement's characters stand where they stood once the replacements before it were
    // made; a replacement is undone after those after it, and done again before them.
    QTextCursor cursor(document);
    QString taken;
    const auto swapOne = [&](Edit &edit) {
        cursor.setPosition(edit.position);
        cursor.setPosition(edit.position + edit.length, QTextCursor::KeepAnchor);
        const int takenStart = taken.size();
        if (edit.length > 0)
            taken += cursor.selectedText();
        const QString back = QString::fromRawData(kept.constData() + edit.keptStart, edit.keptLength);
        if (back.isEmpty())
            cursor.removeSelectedText();
        else
            cursor.insertText(back, format);
        edit = {edit.position, cursor.position() - edit.position, takenStart, int(taken.size()) - takenStart};
    };
    if (undoing) {
        for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit)
            swapOne(*edit);
    } else {
        for (Edit &edit : edits)
            swapOne(edit);
    }
    taken.squeeze();
    kept = taken;
    inDocument = !undoing;
}
