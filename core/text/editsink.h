#ifndef EDITSINK_H
#define EDITSINK_H

#include <QString>

// The characters [start, end) of a text replaced by text.
struct TextEdit
{
    int start = 0;
    int end = 0;
    QString text;
};

// Receives the edits of passes over a text. Within a pass they come in ascending order and apart,
// in the positions of the text as the pass found it, that is after the edits of the passes before.
class EditSink
{
public:
    virtual ~EditSink() = default;
    virtual void add(TextEdit edit) = 0;
    // The edits of one pass are complete.
    virtual void endPass() { }
};

#endif // EDITSINK_H
