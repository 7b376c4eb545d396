#ifndef STREAMPIECES_H
#define STREAMPIECES_H

#include <QStringRef>

class QTextStream;

// Writes a long text to a text stream a piece at a time. A stream copies what it is given into its
// buffer before it encodes it, so one write of a large text holds the text twice more, in memory
// never touched before; pieces of a bounded size are encoded and written as they come, and the
// bytes are the same (a piece never ends between the two halves of a surrogate pair).
class StreamPieces
{
public:
    static const int pieceLength = 1 << 16;

    // With crlf every line feed is written as CR LF.
    static void write(QTextStream &stream, const QStringRef &text, bool crlf = false);
};

#endif // STREAMPIECES_H
