#ifndef TEXTDIGEST_H
#define TEXTDIGEST_H

#include <QString>
#include <QtGlobal>

// A text's length and a 64-bit hash of its characters: whether a file's text is still, or again,
// the one its cards were read from. A digest that is not known equals none.
class TextDigest
{
public:
    TextDigest() = default;
    static TextDigest of(const QString &text);

    bool isKnown() const { return length >= 0; }
    bool operator==(const TextDigest &other) const { return isKnown() && length == other.length && hash == other.hash; }
    bool operator!=(const TextDigest &other) const { return !(*this == other); }

private:
    qint64 length = -1;
    quint64 hash = 0;
};

#endif // TEXTDIGEST_H
