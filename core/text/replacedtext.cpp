#include "core/text/replacedtext.h"

namespace {

// The most characters a string holds.
const qint64 largestString = (qint64(1) << 30) - 64;

} // namespace

ReplacedText::ReplacedText(const QString &input, ReplacementSink *next, qint64 reserve, Result result)
    : input(input), next(next), reserve(reserve > 0 ? reserve : input.size()), building(result == Result::Built)
{
}

void ReplacedText::add(TextReplacement edit)
{
    if (building) {
        // Memory that the text never fills is not taken from the system: a generous reserve costs
        // nothing, a short one a copy of the whole text each time it grows.
        if (count == 0)
            output.reserve(int(qMin(reserve, largestString)));
        output.append(input.constData() + copied, edit.start - copied);
        output.append(edit.text);
        copied = edit.end;
    }
    ++count;
    if (!next)
        return;
    // The characters that the edit keeps at its ends stay untouched: a card rewritten in another
    // layout keeps the line of its first characters, so that the line's marks stay with it.
    const QChar *old = input.constData() + edit.start;
    int oldLength = edit.end - edit.start;
    int newLength = edit.text.size();
    const QChar *written = edit.text.constData();
    int prefix = 0;
    while (prefix < oldLength && prefix < newLength && old[prefix] == written[prefix])
        ++prefix;
    int suffix = 0;
    while (suffix < oldLength - prefix && suffix < newLength - prefix
           && old[oldLength - 1 - suffix] == written[newLength - 1 - suffix])
        ++suffix;
    if (prefix == oldLength && prefix == newLength)
        return;
    // A kept end that holds a line feed is kept from its first line feed on: the edit then ends
    // where a line of the text ends, and the document does not split that line's characters.
    for (int i = oldLength - suffix; i < oldLength; ++i) {
        if (old[i] == QLatin1Char('\n')) {
            suffix = oldLength - i;
            break;
        }
    }
    if (prefix > 0 || suffix > 0) {
        edit.text = edit.text.mid(prefix, newLength - prefix - suffix);
        edit.start += prefix;
        edit.end -= suffix;
    }
    next->add(std::move(edit));
}

QString ReplacedText::finish()
{
    if (next)
        next->endPass();
    if (!building)
        return QString();
    if (count == 0)
        return input;
    output.append(input.constData() + copied, input.size() - copied);
    copied = input.size();
    output.squeeze();
    return output;
}
