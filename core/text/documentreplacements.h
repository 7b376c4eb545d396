#ifndef DOCUMENTREPLACEMENTS_H
#define DOCUMENTREPLACEMENTS_H

#include "core/text/replacementsink.h"

#include <QTextCharFormat>
#include <QTextCursor>

class QTextDocument;

// Puts the edits of passes over a document's text into the document, as they come, in one edit
// block, or one a step (endStep): the edits of all passes are one undo step, or one group of them
// (UndoGroups). Positions are those of the text the pass found, the document as the passes before
// left it.
class DocumentReplacements : public ReplacementSink
{
public:
    explicit DocumentReplacements(QTextDocument *document);
    ~DocumentReplacements() override;
    DocumentReplacements(const DocumentReplacements &) = delete;
    DocumentReplacements &operator=(const DocumentReplacements &) = delete;

    void add(TextReplacement edit) override;
    void endPass() override;
    // Ends the edit block so far, so that the document reports and lays out what changed, and
    // begins the next: each step is an undo step of its own, which an undo takes back in as
    // little time as the step took. Nothing before the first edit.
    void endStep();
    // Ends the edit block (done by the destructor otherwise).
    void finish();

    int applied() const { return count; }
    // The undo steps the edits so far are in.
    int undoSteps() const { return count > 0 ? steps : 0; }
    // Where the pass under way has come to, in the positions of the text it found.
    int passPosition() const { return reached; }

private:
    QTextCursor cursor;
    QTextCharFormat format;
    bool open = true;
    int delta = 0; // what the pass's edits so far added to the positions after them
    int reached = 0;
    int count = 0;
    int steps = 1;
};

#endif // DOCUMENTREPLACEMENTS_H
