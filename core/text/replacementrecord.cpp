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
    const int keptStart = taking.size();
    if (cursor.hasSelection())
        taking += cursor.selectedText();
    if (text.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(text, format);
    edits.push_back({position, cursor.position() - position, keptStart, int(taking.size()) - keptStart});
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
        keep(taking);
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
        const QString back = keptChars(edit);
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
    keep(taken);
    inDocument = !undoing;
}

void ReplacementRecord::keep(const QString &chars)
{
    // Where no memory can be mapped for them, they stay in the heap.
    try {
        kept = MappedText(chars);
        taking = QString();
    } catch (const std::bad_alloc &) {
        kept = MappedText();
        taking = chars;
    }
}

QString ReplacementRecord::keptChars(const Edit &edit) const
{
    if (kept.size() > 0)
        return kept.mid(edit.keptStart, edit.keptLength);
    return QString::fromRawData(taking.constData() + edit.keptStart, edit.keptLength);
}
