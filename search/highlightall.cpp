/*
 * Paints each whole block with the stored format; a new format shows only after the next
 * rehighlight.
 */
#include "search/highlightall.h"

HighlightAll::HighlightAll(QTextDocument *document) : QSyntaxHighlighter(document) { }

void HighlightAll::setFormat(const QTextCharFormat &format)
{
    blockFormat = format;
}

void HighlightAll::highlightBlock(const QString &text)
{
    // Qualified, since the setFormat() of this class hides the base's.
    QSyntaxHighlighter::setFormat(0, text.length(), blockFormat);
}
