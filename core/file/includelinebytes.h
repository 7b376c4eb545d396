#ifndef INCLUDELINEBYTES_H
#define INCLUDELINEBYTES_H

#include <QString>

// Whether a file's text has a line that begins with INCLUDE or $INCLUDE, in any letter case (the
// keyword as IncludeScan::keywordLength finds it), told from the file's bytes a piece at a time:
// the text is neither decoded nor held. Carriage returns count as removed, as a text-mode read
// removes them. Only for encodings in which every line feed is the byte 0x0A and the keyword's
// letters are their ASCII bytes whatever stands around them: UTF-8 and Latin-1.
class IncludeLineBytes
{
public:
    enum Answer { Absent, Present, Unknown };

    // The answer for the file read with that encoding, a leading byte-order mark choosing it when
    // detectMark is set (as a text-mode read does); Unknown for another encoding and when the file
    // cannot be read to its end.
    static Answer ofFile(const QString &path, int mib, bool detectMark);

    // The bytes of a text, from its first, in pieces of any size; true once such a line was found.
    bool feed(const char *data, int size);
    bool found() const { return present; }

private:
    // The start of the current line read so far: whether it began with "$", the keyword's letters
    // that follow it, and whether it turned out to be no keyword (the rest of the line is passed).
    bool dollar = false;
    int letters = 0;
    bool elsewhere = false;
    bool present = false;
};

#endif // INCLUDELINEBYTES_H
