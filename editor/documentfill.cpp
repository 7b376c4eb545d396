#include "editor/documentfill.h"

#include "core/text/ddocument.h"

DocumentFill::DocumentFill(DDocument *document, const QString &text)
    : document(document), text(text), cursor(document), undoWasEnabled(document->isUndoRedoEnabled())
{
    document->setUndoRedoEnabled(false);
    document->filling = true;
    if (text.isEmpty())
        finish();
}

int DocumentFill::percent() const
{
    return text.isEmpty() ? 100 : int(qint64(position) * 100 / text.size());
}

bool DocumentFill::step()
{
    if (done)
        return false;
    // Whole lines, so that a carriage return and its line feed stay in one piece.
    int end = position + stepCharacters;
    if (end >= text.size()) {
        end = text.size();
    } else {
        const int lineEnd = text.indexOf(QLatin1Char('\n'), end);
        end = lineEnd < 0 ? text.size() : lineEnd + 1;
    }
    QElapsedTimer timer;
    timer.start();
    const QString piece = text.mid(position, end - position);
    plain = plain && DDocument::isPlainLines(piece);
    cursor.insertText(piece);
    position = end;
    // The step's length follows the time it took, growing at most four times a step.
    const qint64 elapsed = qMax<qint64>(1, timer.elapsed());
    const qint64 next = qMin(qint64(stepCharacters) * stepMilliseconds / elapsed, qint64(stepCharacters) * 4);
    stepCharacters = int(qBound<qint64>(1 << 12, next, 1 << 24));
    // Steps add to the document; none of them is a change of the user's.
    document->setModified(false);
    if (position >= text.size())
        finish();
    return !done;
}

void DocumentFill::finish()
{
    document->setUndoRedoEnabled(undoWasEnabled);
    document->setModified(false);
    if (plain)
        document->cacheText(text, true);
    document->filling = false;
    done = true;
}
