#ifndef REPLACEMENTRECORD_H
#define REPLACEMENTRECORD_H

#include "core/text/mappedtext.h"

#include <QString>
#include <QTextCharFormat>
#include <QTextDocument>

#include <functional>
#include <vector>

class QTextCursor;

// The undo record of one step of replacements in a document: one item on Qt's undo stack in place
// of Qt's own commands, which take several for every line changed in one vector that grows by
// copying itself whole, so that a tool's edit of millions of lines would pause the window for that
// copy and raise its memory by half the document's. It keeps the text each replacement took out:
// undo puts it back (keeping the text it takes out in its place), redo takes it out again. Qt
// records no edit made while it undoes or redoes an item, so the record is the step's only one.
class ReplacementRecord : public QAbstractUndoItem
{
public:
    // The replacements that edits makes (through replace()) as one undo step of the document's,
    // with this record as its only command; false, and nothing done, where the document keeps no
    // undo steps.
    static bool run(QTextDocument *document, const QTextCharFormat &format,
                    const std::function<void(ReplacementRecord &record)> &edits);

    // Replaces the selection of cursor by text (inserted in the record's format), keeping the
    // characters it took out.
    void replace(QTextCursor &cursor, const QString &text);

    void undo() override;
    void redo() override;

private:
    ReplacementRecord(QTextDocument *document, const QTextCharFormat &format);
    // Puts back the characters kept in place of those each replacement left, last replacement
    // first when undoing.
    void swap(bool undoing);

    // A replacement: the characters from position that the document holds now, and where the
    // characters it holds in their place stand in kept.
    struct Edit
    {
        int position;
        int length;
        int keptStart;
        int keptLength;
    };

    // Keeps chars as the characters the replacements keep.
    void keep(const QString &chars);
    QString keptChars(const Edit &edit) const;

    QTextDocument *const document;
    const QTextCharFormat format;
    std::vector<Edit> edits;
    // The characters the replacements keep: in memory of their own, or in the heap while they are
    // taken out or where none could be mapped.
    MappedText kept;
    QString taking;
    std::function<void(ReplacementRecord &record)> firstRun;
    bool inDocument = false;
    bool outOfMemory = false;
};

#endif // REPLACEMENTRECORD_H
