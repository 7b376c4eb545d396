/*
 * Cuts a text into runs of at most pieceLength UTF-16 units and streams them in order.
 */
#include "core/file/streampieces.h"

#include <QTextStream>

void StreamPieces::write(QTextStream &stream, const QStringRef &text, bool crlf)
{
    QString replaced;
    for (int start = 0; start < text.size();) {
        int end = qMin(text.size(), start + pieceLength);
        // With a high surrogate at index 65535 the first piece ends at 65535, and the whole pair
        // opens the next.
        if (end < text.size() && text.at(end - 1).isHighSurrogate())
            --end;
        const QStringRef piece = text.mid(start, end - start);
        if (crlf) {
            replaced.resize(0);
            replaced.append(piece);
            stream << replaced.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        } else {
            stream << piece;
        }
        start = end;
    }
}
