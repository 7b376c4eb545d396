#ifndef REPLACEMENTSINK_H
#define REPLACEMENTSINK_H

#include "core/card/textreplacement.h"

// How a tool's passes over a text reach the text and the document that shows it (the three
// classes below are in core/text/):
//   a pass (card conversion, tab expansion, trimming; on the pool) finds its replacements and hands
//   them to a ReplacementSink, in order:
//   ReplacedText      builds the text after the pass and hands each replacement on, cut to what
//                     changes;
//   DocumentRewrite   runs the passes over an open document off its thread and queues their
//                     replacements for it (its ReplacementQueue), in steps between which the event
//                     loop runs;
//   DocumentReplacements puts the replacements into the QTextDocument, all of them one undo step,
//                     or in steps, each kept by a ReplacementRecord on the document's undo stack.

// Receives the replacements of passes over a text. Within a pass they come in ascending order and apart,
// in the positions of the text as the pass found it, that is after the replacements of the passes before.
class ReplacementSink
{
public:
    virtual ~ReplacementSink() = default;
    virtual void add(TextReplacement replacement) = 0;
    // The replacements of one pass are complete.
    virtual void endPass() { }
};

#endif // REPLACEMENTSINK_H
