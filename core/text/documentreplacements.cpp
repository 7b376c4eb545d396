#include "core/text/documentreplacements.h"

#include "core/text/replacementrecord.h"

#include <QScopeGuard>
#include <QTextDocument>

DocumentReplacements::DocumentReplacements(QTextDocument *document, Steps steps)
    : cursor(document), open(steps == OneStep), steps(steps == OneStep ? 1 : 0)
{
    // A plain text has one character format: taken once, it spares every insertion the look-up of
    // the format at its position.
    format = cursor.charFormat();
    format.clearProperty(QTextFormat::ObjectType);
    if (open)
        cursor.beginEditBlock();
}

DocumentReplacements::~DocumentReplacements()
{
    finish();
}

void DocumentReplacements::add(TextReplacement edit)
{
    if (cursor.isNull())
        return;
    // Inside the edit block a cursor that moves neither lays out its line nor notifies anyone.
    cursor.setPosition(edit.start + delta);
    if (edit.end > edit.start)
        cursor.setPosition(edit.end + delta, QTextCursor::KeepAnchor);
    if (record)
        record->replace(cursor, edit.text);
    else if (edit.text.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(edit.text, format);
    delta += edit.text.size() - (edit.end - edit.start);
    reached = edit.end;
    ++count;
}

void DocumentReplacements::endPass()
{
    delta = 0;
    reached = 0;
}

void DocumentReplacements::step(const std::function<void()> &edits)
{
    if (cursor.isNull())
        return;
    const int before = count;
    // A document without undo steps takes the edits in an edit block of their own.
    if (!ReplacementRecord::run(cursor.document(), format, [this, &edits](ReplacementRecord &stepRecord) {
            record = &stepRecord;
            const auto done = qScopeGuard([this] { record = nullptr; });
            edits();
        })) {
        cursor.beginEditBlock();
        edits();
        cursor.endEditBlock();
    }
    if (count > before)
        ++steps;
}

void DocumentReplacements::finish()
{
    if (!open)
        return;
    open = false;
    cursor.endEditBlock();
}
