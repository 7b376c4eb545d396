#ifndef TEXTREPLACEMENT_H
#define TEXTREPLACEMENT_H

#include <QString>

// The characters [start, end) of a text replaced by text.
struct TextReplacement
{
    int start = 0;
    int end = 0;
    QString text;
};

#endif // TEXTREPLACEMENT_H
