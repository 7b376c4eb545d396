#include "filetools/consolidateencoder.h"

#include "core/file/dfile.h"

#include <QFileDevice>
#include <QTextStream>

namespace {

// Pieces of a bounded size keep the encoded bytes small and in the cache.
const int pieceLength = 1 << 16;

} // namespace

ConsolidateEncoder::ConsolidateEncoder(QIODevice *device, const DFile *setupFile) : device(device)
{
    // The format a text stream of the file would write in; the stream itself writes nothing.
    QTextStream format(device);
    DFile::setupWriteStream(format, setupFile);
    codec = format.codec();
    // As a text stream does: the codec writes the mark before the first bytes unless told not to.
    if (!format.generateByteOrderMark())
        state.flags |= QTextCodec::IgnoreHeader;
    // The device's text mode translates line ends on Windows only; CR LF is written here.
    crlf = device->isTextModeEnabled();
    device->setTextModeEnabled(false);
}

void ConsolidateEncoder::write(const QStringRef &text)
{
    for (int start = 0; start < text.size();) {
        int end = qMin(text.size(), start + pieceLength);
        // A surrogate pair stays in one piece.
        if (end < text.size() && text.at(end - 1).isHighSurrogate())
            --end;
        const QStringRef piece = text.mid(start, end - start);
        if (crlf && piece.contains(QLatin1Char('\n'))) {
            lineEnds.resize(0);
            lineEnds.append(piece);
            lineEnds.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
            put(lineEnds.constData(), lineEnds.size());
        } else {
            put(piece.constData(), piece.size());
        }
        start = end;
    }
}

void ConsolidateEncoder::put(const QChar *characters, int count)
{
    const QByteArray bytes = codec->fromUnicode(characters, count, &state);
    if (!bytes.isEmpty() && device->write(bytes) != bytes.size())
        ok = false;
}

bool ConsolidateEncoder::finish()
{
    // What a file device still buffers reaches the file now, so that a failure is known here.
    if (auto *file = qobject_cast<QFileDevice *>(device)) {
        if (!file->flush())
            ok = false;
    }
    return ok;
}
