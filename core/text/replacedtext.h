#ifndef REPLACEDTEXT_H
#define REPLACEDTEXT_H

#include "core/card/replacementsink.h"

#include <QString>

// One pass over a text: builds the text that the pass's edits make, as they come, and hands each
// edit on to a further sink (the document that shows the text), cut to the characters that change.
class ReplacedText : public ReplacementSink
{
public:
    // Whether the pass's text is built, or only its edits handed on (the last pass over a document
    // whose text nobody reads afterwards).
    enum class Result { Built, Dropped };

    // reserve: the characters the result is expected to need at most (0: the input's size).
    explicit ReplacedText(const QString &input, ReplacementSink *next = nullptr, qint64 reserve = 0,
                         Result result = Result::Built);

    void add(TextReplacement edit) override;
    // The text after the pass (a null string when dropped); ends the pass of the further sink.
    QString finish();
    int edits() const { return count; }

private:
    const QString &input;
    ReplacementSink *next;
    qint64 reserve;
    bool building;
    QString output;
    int copied = 0; // the input before this position is in the output
    int count = 0;
};

#endif // REPLACEDTEXT_H
