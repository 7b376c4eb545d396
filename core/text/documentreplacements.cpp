#include "core/text/documentreplacements.h"

#include <QTextDocument>

DocumentReplacements::DocumentReplacements(QTextDocument *document) : cursor(document)
{
    // A plain text has one character format: taken once, it spares every insertion the look-up of
    // the format at its position.
    format = cursor.charFormat();
    format.clearProperty(QTextFormat::ObjectType);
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
    if (edit.text.isEmpty())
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

void DocumentReplacements::endStep()
{
    if (!open || count == 0 || cursor.isNull())
        return;
    cursor.endEditBlock();
    cursor.beginEditBlock();
    ++steps;
}

void DocumentReplacements::finish()
{
    if (!open)
        return;
    open = false;
    cursor.endEditBlock();
}
