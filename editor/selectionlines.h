#ifndef SELECTIONLINES_H
#define SELECTIONLINES_H

#include "editor/editor.h"

#include <QString>
#include <QVector>

// The lines that selections stand on, found in a copy of a document's text (its lines joined by
// line feeds) one selection at a time, so that they can be taken later whatever becomes of the
// document meanwhile: the line holding a selection's start and every following line that starts
// before its end, and the number of the first of them.
class SelectionLines
{
public:
    struct Lines
    {
        int number = 0; // of the first line, from 0
        int position = 0; // where the first line starts
        QString shown; // the lines, each one after the first behind a pilcrow
        Editor::Selection selection;
    };

    // firstLine: the number of the line that holds the start of the first selection.
    SelectionLines(const QString &text, int firstLine, const QVector<Editor::Selection> &selections);

    bool atEnd() const { return next >= selections.size(); }
    // The lines of the next selection.
    Lines take();

private:
    const QString text;
    const QVector<Editor::Selection> selections;
    int next = 0;
    // The line of the last selection taken: its number and where it starts (-1: none taken yet).
    int lineNumber;
    int lineStart = -1;
};

#endif // SELECTIONLINES_H
