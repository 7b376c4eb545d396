#include "editor/selectionlines.h"

#include <algorithm>

SelectionLines::SelectionLines(const QString &text, int firstLine, const QVector<Editor::Selection> &selections)
    : text(text), selections(selections), lineNumber(firstLine)
{
}

SelectionLines::Lines SelectionLines::take()
{
    const Editor::Selection selection = selections.at(next++);
    const int start = qBound(0, selection.start, text.size());
    const QChar *chars = text.constData();
    const int startLine = start > 0 ? text.lastIndexOf(QLatin1Char('\n'), start - 1) + 1 : 0;
    // The line number follows from the line breaks between this line and the one before.
    if (lineStart >= 0 && startLine > lineStart)
        lineNumber += int(std::count(chars + lineStart, chars + startLine, QLatin1Char('\n')));
    else if (lineStart >= 0 && startLine < lineStart)
        lineNumber -= int(std::count(chars + startLine, chars + lineStart, QLatin1Char('\n')));
    lineStart = startLine;
    // Up to the end of the line holding the last selected character.
    const int last = qMin(qMax(start, selection.start + selection.length - 1), text.size());
    int end = text.indexOf(QLatin1Char('\n'), last);
    if (end < 0)
        end = text.size();
    QString shown = text.mid(startLine, end - startLine);
    shown.replace(QLatin1Char('\n'), QChar(0x00b6));
    return {lineNumber, startLine, shown, selection};
}
