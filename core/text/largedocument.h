#ifndef LARGEDOCUMENT_H
#define LARGEDOCUMENT_H

#include <QTextDocument>

// What the program counts as a large document: one of 50,000 lines or more, the size of a line of
// 80 columns taken for a text or file not yet split into lines. The work on a large document that
// would walk its every line on the GUI thread (layout for a new width, emptying it at close,
// reloading it, keeping its released text) goes in steps or is left out.
class LargeDocument
{
public:
    static constexpr int lines = 50000;
    static constexpr qint64 characters = qint64(lines) * 80;

    static bool hasLines(int lineCount) { return lineCount >= lines; }
    static bool hasCharacters(qint64 count) { return count >= characters; }
    static bool holds(const QTextDocument *document) { return hasLines(document->blockCount()); }
};

#endif // LARGEDOCUMENT_H
