#ifndef DOCUMENTREPLACEMENTS_H
#define DOCUMENTREPLACEMENTS_H

#include "core/card/replacementsink.h"

#include <QTextCharFormat>
#include <QTextCursor>

#include <functional>

class QTextDocument;
class ReplacementRecord;

// Puts the edits of passes over a document's text into the document, as they come: in one edit
// block (OneStep), or in steps (Steps), each an undo step of its own that a ReplacementRecord
// keeps. Together the edits of all passes are one undo step, or one group of them (UndoGroups).
// Positions are those of the text the pass found, the document as the passes before left it.
class DocumentReplacements : public ReplacementSink
{
public:
    enum Steps { OneStep, InSteps };

    explicit DocumentReplacements(QTextDocument *document, Steps steps = OneStep);
    ~DocumentReplacements() override;
    DocumentReplacements(const DocumentReplacements &) = delete;
    DocumentReplacements &operator=(const DocumentReplacements &) = delete;

    void add(TextReplacement edit) override;
    void endPass() override;
    // InSteps: the edits that edits() adds are one step, after which the document reports and lays
    // out what changed; an undo takes it back in as little time as the step took. The document
    // must not be inside an edit block.
    void step(const std::function<void()> &edits);
    // Ends the edit block of OneStep (done by the destructor otherwise).
    void finish();

    int applied() const { return count; }
    // The undo steps the edits so far are in.
    int undoSteps() const { return count > 0 ? steps : 0; }
    // Where the pass under way has come to, in the positions of the text it found.
    int passPosition() const { return reached; }

private:
    QTextCursor cursor;
    QTextCharFormat format;
    ReplacementRecord *record = nullptr; // of the step under way
    bool open;
    int delta = 0; // what the pass's edits so far added to the positions after them
    int reached = 0;
    int count = 0;
    int steps;
};

#endif // DOCUMENTREPLACEMENTS_H
