#ifndef UTF16VALIDITY_H
#define UTF16VALIDITY_H

#include <QRegularExpression>
#include <QStringView>

// Whether a text is well-formed UTF-16: every high surrogate followed by a low one, no low one on
// its own. Decoded files keep lone surrogates as they stand, so a text may hold some.
class Utf16Validity
{
public:
    // A long text is scanned on the global pool, in parts.
    static bool isValid(QStringView text);
    // The options for matching a subject: PCRE2 checks the whole subject before the first match,
    // one thread reading every character; a subject found valid here is matched without that check.
    static QRegularExpression::MatchOptions
    matchOptions(QStringView subject, QRegularExpression::MatchOptions options = QRegularExpression::NoMatchOption);
};

#endif // UTF16VALIDITY_H
