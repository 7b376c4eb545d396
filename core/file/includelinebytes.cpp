#include "core/file/includelinebytes.h"

#include "core/file/fileencoding.h"
#include "core/file/regularfile.h"

#include <QByteArray>
#include <QFile>

#include <cstring>

namespace {

const int utf8Mib = 106;
const int latin1Mib = 4;

// Small enough to stay in the cache, and to cost a pool thread few fresh pages.
const int pieceSize = 1 << 16;

const char keywordLetters[] = "include";
const int keywordLength = 7;

} // namespace

IncludeLineBytes::Answer IncludeLineBytes::ofFile(const QString &path, int mib, bool detectMark)
{
    QFile file(path);
    QString error;
    if (!RegularFile::openForReading(file, &error, QIODevice::Unbuffered))
        return Unknown;
    QByteArray piece(pieceSize, Qt::Uninitialized);
    qint64 read = file.read(piece.data(), piece.size());
    if (read < 0)
        return Unknown;
    // The encoding a read takes: a mark's when it is detected; a mark of that encoding is no text.
    const int marked = FileEncoding::markedMib(piece.left(int(qMin<qint64>(read, 4))));
    const int used = FileEncoding::knownMib(detectMark && marked ? marked : mib);
    if (used != utf8Mib && used != latin1Mib)
        return Unknown;
    int skip = used == utf8Mib && marked == utf8Mib ? FileEncoding::markLength(utf8Mib) : 0;

    IncludeLineBytes lines;
    while (read > 0) {
        if (lines.feed(piece.constData() + skip, int(read) - skip))
            return Present;
        skip = 0;
        read = file.read(piece.data(), piece.size());
    }
    return read < 0 ? Unknown : Absent;
}

bool IncludeLineBytes::feed(const char *data, int size)
{
    const char *const end = data + size;
    for (const char *at = data; at < end && !present; ++at) {
        if (elsewhere) {
            at = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
            if (!at)
                break;
        }
        const char c = *at;
        if (c == '\n') {
            dollar = false;
            letters = 0;
            elsewhere = false;
        } else if (c == '\r') {
            // Removed from the text: the line goes on with the next byte.
        } else if (c == '$' && !dollar && letters == 0) {
            dollar = true;
        } else if ((c | 0x20) == keywordLetters[letters]) {
            present = ++letters == keywordLength;
        } else {
            elsewhere = true;
        }
    }
    return present;
}
