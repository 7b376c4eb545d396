#ifndef TEXTREWRITE_H
#define TEXTREWRITE_H

#include "core/editsink.h"

#include <QString>

// One pass over a text: builds the text that the pass's edits make, as they come, and hands each
// edit on to a further sink (the document that shows the text), cut to the characters that change.
class TextRewrite : public EditSink
{
public:
    // reserve: the characters the result is expected to need at most (0: the input's size).
    explicit TextRewrite(const QString &input, EditSink *next = nullptr, qint64 reserve = 0);

    void add(TextEdit edit) override;
    // The text after the pass; ends the pass of the further sink.
    QString finish();
    int edits() const { return count; }

private:
    const QString &input;
    EditSink *next;
    qint64 reserve;
    QString output;
    int copied = 0; // the input before this position is in the output
    int count = 0;
};

#endif // TEXTREWRITE_H
