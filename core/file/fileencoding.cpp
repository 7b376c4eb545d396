#include "core/file/fileencoding.h"

#include "core/run/pooljobs.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextCodec>
#include <QVector>

#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

const int Utf8 = 106;
const int Latin1 = 4;
const int Utf16Be = 1013, Utf16Le = 1014, Utf16 = 1015;
const int Utf32 = 1017, Utf32Be = 1018, Utf32Le = 1019;

bool isUtf16(int mib)
{
    return mib == Utf16Be || mib == Utf16Le || mib == Utf16;
}

bool isUtf32(int mib)
{
    return mib == Utf32 || mib == Utf32Be || mib == Utf32Le;
}

bool isLittleEndian(int mib)
{
    return mib == Utf16Le || mib == Utf32Le;
}

quint32 readUnit(const uchar *at, int width, bool little)
{
    quint32 value = 0;
    for (int i = 0; i < width; ++i)
        value |= quint32(at[little ? i : width - 1 - i]) << (8 * i);
    return value;
}

void appendUnit(QByteArray *bytes, quint32 value, int width, bool little)
{
    for (int i = 0; i < width; ++i) {
        const int shift = 8 * (little ? i : width - 1 - i);
        bytes->append(char((value >> shift) & 0xFF));
    }
}

const int pieceSize = 1 << 20;
// The pieces of a range, small enough to stay in the cache while they are decoded.
const int rangePieceSize = 1 << 18;
// The smallest range of a file that is decoded on a thread of its own.
const qint64 minimumRange = 2 << 20;

// How the bytes after a leading mark are read.
struct Reading
{
    int mib = 0; // the encoding used (the mark's, when one was detected)
    bool hasBom = false;
    int skip = 0; // bytes of the mark that are no text
    bool little = false; // UTF-16 and UTF-32 byte order
    int width = 1; // bytes of a UTF-16 or UTF-32 unit; 1 for the byte codecs
};

Reading readingOf(const QByteArray &head, int mib, bool detectMark)
{
    Reading reading;
    const int marked = FileEncoding::markedMib(head);
    reading.mib = detectMark && marked ? marked : FileEncoding::knownMib(mib);
    // The encoding's own mark is no text. UTF-16 and UTF-32 without a named byte order follow it.
    reading.little = isLittleEndian(reading.mib);
    if (marked
        && (marked == reading.mib || (reading.mib == Utf16 && isUtf16(marked))
            || (reading.mib == Utf32 && isUtf32(marked)))) {
        reading.skip = FileEncoding::markLength(marked);
        reading.little = isLittleEndian(marked);
        reading.mib = marked; // the byte order found, which a save writes again
    }
    // Another encoding's mark is text of this one: only the own mark counts as one (never written
    // twice), and a mark read by an encoding without marks is kept as its text.
    reading.hasBom = marked && (reading.skip > 0 || !FileEncoding::isUnicode(reading.mib));
    reading.width = isUtf16(reading.mib) ? 2 : isUtf32(reading.mib) ? 4 : 1;
    return reading;
}

// Where decoded characters go: a run of characters of a text, written from its start. Characters
// not yet written are uninitialised. A sink over a whole text grows it when its room runs out.
class TextSink
{
public:
    // The whole text, with room for that many characters to begin with.
    TextSink(QString &text, qint64 room) : text(&text)
    {
        text.resize(clampedSize(room));
        begin = text.data();
        end = begin + text.size();
    }
    // Characters from begin on, which the caller guarantees will do.
    TextSink(QChar *begin, qint64 room) : begin(begin), end(begin + room) { }

    // Room for n more characters.
    QChar *room(qint64 n)
    {
        if (n > end - begin - written) {
            if (!text)
                throw std::length_error("decoded text beyond its range");
            text->resize(clampedSize(qMax(written + n, qint64(text->size()) * 3 / 2 + 16)));
            begin = text->data();
            end = begin + text->size();
        }
        return begin + written;
    }
    void wrote(qint64 n) { written += n; }
    qint64 size() const { return written; }
    QChar *data() const { return begin; }
    // The text is as long as what was written.
    void close()
    {
        if (!text)
            return;
        text->resize(int(written));
        if (text->capacity() - written > 1 << 16)
            text->squeeze();
    }

private:
    // A size beyond what a text can hold makes the resize fail as out of memory.
    static int clampedSize(qint64 room) { return int(qMin<qint64>(room, std::numeric_limits<int>::max() / 2)); }

    QString *text = nullptr;
    QChar *begin = nullptr;
    QChar *end = nullptr;
    qint64 written = 0;
};

// The characters a text of that many bytes takes at most (a byte codec that makes several of
// one byte, which the sink grows for, aside); one more for a replaced tail.
qint64 roomFor(qint64 bytes, int width)
{
    return (width > 1 ? bytes / 2 : bytes) + 1;
}

bool isAscii(const char *data, int size)
{
    int i = 0;
#ifdef __SSE2__
    __m128i bits = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16)
        bits = _mm_or_si128(bits, _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i)));
    if (_mm_movemask_epi8(bits))
        return false;
#endif
    uchar rest = 0;
    for (; i < size; ++i)
        rest |= uchar(data[i]);
    return rest < 0x80;
}

// Each byte as the character of the same number, CRs left out when asked; returns the count.
int widen(const char *data, int size, QChar *out, bool removeCarriageReturns)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data);
    if (removeCarriageReturns) {
        int n = 0;
        for (int i = 0; i < size; ++i) {
            if (bytes[i] != '\r')
                out[n++] = QChar(ushort(bytes[i]));
        }
        return n;
    }
    int i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(chunk, zero));
    }
#endif
    for (; i < size; ++i)
        out[i] = QChar(ushort(bytes[i]));
    return size;
}

// Decodes the successive pieces of one run of bytes, the decoder's state carried across them.
class PieceDecoder
{
public:
    PieceDecoder(const Reading &reading, bool removeCarriageReturns)
        : reading(reading),
          textCodec(reading.width == 1 ? FileEncoding::codec(reading.mib) : nullptr),
          utf8(reading.mib == Utf8),
          latin1(textCodec && textCodec->mibEnum() == Latin1),
          removeCarriageReturns(removeCarriageReturns)
    {
    }

    // Writes the text of [data, data + size) to the sink; returns the bytes used, all of them
    // but a UTF-16 or UTF-32 unit cut at the end, which belongs to the next piece.
    int feed(const char *data, int size, TextSink &sink)
    {
        const bool removeHere = removeCarriageReturns && std::memchr(data, '\r', size_t(size));
        if (reading.width > 1) {
            const qint64 start = sink.size();
            const auto *units = reinterpret_cast<const uchar *>(data);
            const int used = reading.width == 2 ? appendUtf16(units, size, sink) : appendUtf32(units, size, sink);
            // In UTF-16 and UTF-32 a 0x0D byte may belong to another character.
            if (removeHere) {
                QChar *first = sink.data() + start;
                QChar *kept = std::remove(first, sink.data() + sink.size(), QChar('\r'));
                sink.wrote(-(sink.data() + sink.size() - kept));
            }
            return used;
        }
        // Each byte of ASCII text is its own character in UTF-8 (between whole sequences) and in
        // Latin-1: no codec needed.
        if (latin1 || (utf8 && state.remainingChars == 0 && isAscii(data, size))) {
            sink.wrote(widen(data, size, sink.room(size), removeHere));
            return size;
        }
        QString part = textCodec->toUnicode(data, size, &state);
        if (!utf8 && !replaced) {
            // Not every codec counts what it replaced: a byte that does not come back is one.
            unmatched.append(data, size);
            const QByteArray again = textCodec->fromUnicode(part.constData(), part.size(), &back);
            if (unmatched.startsWith(again))
                unmatched.remove(0, again.size());
            else
                replaced = true;
        }
        if (removeHere)
            part.remove(QLatin1Char('\r'));
        std::copy(part.constBegin(), part.constEnd(), sink.room(part.size()));
        sink.wrote(part.size());
        return size;
    }

    // After the last piece, with the bytes of a unit cut at the end. True when some bytes were
    // not valid in the encoding.
    bool finish(int carried, TextSink &sink)
    {
        if (carried) {
            *sink.room(1) = QChar::ReplacementCharacter;
            sink.wrote(1);
            replaced = true;
        }
        if (utf8)
            replaced = state.invalidChars > 0 || state.remainingChars > 0;
        else if (reading.width == 1 && !unmatched.isEmpty())
            replaced = true;
        return replaced;
    }

private:
    // UTF-16 code units are taken as they stand, lone surrogates too, so that they are written
    // back unchanged. Writes the whole units of [data, data + size); returns the bytes used.
    int appendUtf16(const uchar *data, int size, TextSink &sink)
    {
        const int units = size / 2;
        QChar *out = sink.room(units);
        for (int i = 0; i < units; ++i)
            out[i] = QChar(ushort(readUnit(data + 2 * i, 2, reading.little)));
        sink.wrote(units);
        return units * 2;
    }

    int appendUtf32(const uchar *data, int size, TextSink &sink)
    {
        const int units = size / 4;
        QChar *out = sink.room(2 * qint64(units));
        int n = 0;
        for (int i = 0; i < units; ++i) {
            const quint32 code = readUnit(data + 4 * i, 4, reading.little);
            if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
                out[n++] = QChar::ReplacementCharacter;
                replaced = true;
            } else if (QChar::requiresSurrogates(code)) {
                out[n++] = QChar(QChar::highSurrogate(code));
                out[n++] = QChar(QChar::lowSurrogate(code));
            } else {
                out[n++] = QChar(ushort(code));
            }
        }
        sink.wrote(n);
        return units * 4;
    }

    const Reading reading;
    QTextCodec *const textCodec;
    const bool utf8;
    const bool latin1;
    const bool removeCarriageReturns;
    bool replaced = false;
    QTextCodec::ConverterState state {QTextCodec::IgnoreHeader};
    QTextCodec::ConverterState back {QTextCodec::IgnoreHeader};
    QByteArray unmatched; // bytes whose decoded text was not encoded back yet (other codecs)
};

// Reads up to size bytes at an offset of a file; -1 on an error (errno tells which).
qint64 readAt(int handle, char *data, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t read = ::pread(handle, data + done, size_t(size - done), off_t(offset + done));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return -1;
        if (read == 0)
            break;
        done += read;
    }
    return done;
}

// A local file of UTF-8 or Latin-1 from start to end, in ranges that begin after a line feed:
// the decoder's state is the same at every line start, so each range is decoded on its own into
// the part of the text that its bytes bound, and the parts are then moved together.
void decodeRanges(QFile *file, const Reading &reading, qint64 start, qint64 end, bool removeCarriageReturns,
                  std::atomic<qint64> *bytesRead, int ranges, FileEncoding::Decoded *decoded)
{
    const int handle = file->handle();
    QVector<qint64> bounds {start};
    {
        QByteArray window(1 << 16, Qt::Uninitialized);
        for (int i = 1; i < ranges; ++i) {
            const qint64 cut = qMax(bounds.last(), start + (end - start) * i / ranges);
            const qint64 read = readAt(handle, window.data(), qMin<qint64>(window.size(), end - cut), cut);
            const void *lineFeed = read > 0 ? std::memchr(window.constData(), '\n', size_t(read)) : nullptr;
            const qint64 after = lineFeed ? cut + (static_cast<const char *>(lineFeed) - window.constData()) + 1 : -1;
            if (after > bounds.last() && after < end)
                bounds.append(after);
        }
        bounds.append(end);
    }
    const int count = bounds.size() - 1;
    TextSink whole(decoded->text, roomFor(end - start, 1));
    std::vector<qint64> lengths(size_t(count), 0);
    std::vector<char> replaced(size_t(count), 0);
    std::vector<int> errors(size_t(count), 0);
    PoolJobs::run(count, [&](int range) {
        const qint64 from = bounds.at(range);
        const qint64 to = bounds.at(range + 1);
        TextSink sink(whole.data() + (from - start), to - from);
        PieceDecoder decoder(reading, removeCarriageReturns);
        QByteArray buffer(int(qMin<qint64>(rangePieceSize, to - from)), Qt::Uninitialized);
        for (qint64 at = from; at < to;) {
            const qint64 read = readAt(handle, buffer.data(), qMin<qint64>(buffer.size(), to - at), at);
            if (read < 0)
                errors[size_t(range)] = errno;
            if (read <= 0)
                break;
            if (bytesRead)
                bytesRead->fetch_add(read, std::memory_order_relaxed);
            decoder.feed(buffer.constData(), int(read), sink);
            at += read;
        }
        replaced[size_t(range)] = decoder.finish(0, sink);
        lengths[size_t(range)] = sink.size();
    });
    // Every part is at most as long as its bytes: moved down, in order, behind the one before.
    qint64 size = 0;
    for (int range = 0; range < count; ++range) {
        QChar *part = whole.data() + (bounds.at(range) - start);
        if (part != whole.data() + size)
            std::memmove(whole.data() + size, part, size_t(lengths[size_t(range)]) * sizeof(QChar));
        size += lengths[size_t(range)];
        decoded->replaced = decoded->replaced || replaced[size_t(range)];
        if (errors[size_t(range)] && decoded->error.isEmpty())
            decoded->error = qt_error_string(errors[size_t(range)]);
    }
    whole.wrote(size);
    whole.close();
}

} // namespace

QTextCodec *FileEncoding::codec(int mib)
{
    QTextCodec *found = mib ? QTextCodec::codecForMib(mib) : nullptr;
    return found ? found : QTextCodec::codecForMib(Utf8);
}

QString FileEncoding::name(int mib)
{
    return QString::fromLatin1(codec(mib)->name());
}

int FileEncoding::knownMib(int mib)
{
    return codec(mib)->mibEnum();
}

bool FileEncoding::isUnicode(int mib)
{
    return mib == Utf8 || isUtf16(mib) || isUtf32(mib);
}

bool FileEncoding::isWide(int mib)
{
    return isUtf16(mib) || isUtf32(mib);
}

int FileEncoding::markedMib(const QByteArray &bytes)
{
    if (bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4)))
        return Utf32Be;
    if (bytes.startsWith(QByteArray("\xFF\xFE\x00\x00", 4)))
        return Utf32Le;
    if (bytes.startsWith("\xFE\xFF"))
        return Utf16Be;
    if (bytes.startsWith("\xFF\xFE"))
        return Utf16Le;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return Utf8;
    return 0;
}

int FileEncoding::markLength(int mib)
{
    if (mib == Utf8)
        return 3;
    if (isUtf16(mib))
        return 2;
    if (isUtf32(mib))
        return 4;
    return 0;
}

FileEncoding::Decoded FileEncoding::decode(const QByteArray &bytes, int mib, bool detectMark)
{
    Decoded decoded;
    const Reading reading = readingOf(bytes.left(4), mib, detectMark);
    decoded.mib = reading.mib;
    decoded.hasBom = reading.hasBom;
    const int size = bytes.size() - reading.skip;
    TextSink sink(decoded.text, roomFor(size, reading.width));
    PieceDecoder decoder(reading, false);
    const int used = decoder.feed(bytes.constData() + reading.skip, size, sink);
    decoded.replaced = decoder.finish(size - used, sink);
    sink.close();
    return decoded;
}

FileEncoding::Decoded FileEncoding::decode(QIODevice *device, int mib, bool detectMark, bool removeCarriageReturns,
                                           std::atomic<qint64> *bytesRead, int ranges)
{
    Decoded decoded;
    const Reading reading = readingOf(device->peek(4), mib, detectMark);
    decoded.mib = reading.mib;
    decoded.hasBom = reading.hasBom;
    device->skip(reading.skip);

    const qint64 start = device->pos();
    const qint64 remaining = qMax<qint64>(0, device->size() - start);
    auto *file = qobject_cast<QFile *>(device);
    if (file && !file->isSequential() && file->handle() >= 0 && (reading.mib == Utf8 || reading.mib == Latin1)) {
        if (ranges <= 0)
            ranges = int(qBound<qint64>(1, remaining / minimumRange, PoolJobs::width()));
        if (ranges > 1) {
            decodeRanges(file, reading, start, start + remaining, removeCarriageReturns, bytesRead, ranges, &decoded);
            return decoded;
        }
    }

    TextSink sink(decoded.text, roomFor(remaining, reading.width));
    PieceDecoder decoder(reading, removeCarriageReturns);
    const int bufferSize = device->isSequential() ? pieceSize : int(qBound<qint64>(64, remaining + 4, pieceSize));
    QByteArray buffer(bufferSize, Qt::Uninitialized);
    int carried = 0; // bytes of an incomplete UTF-16 or UTF-32 unit at the buffer's start
    for (;;) {
        const qint64 read = device->read(buffer.data() + carried, buffer.size() - carried);
        if (read < 0)
            decoded.error = device->errorString();
        if (read <= 0)
            break;
        if (bytesRead)
            bytesRead->fetch_add(read, std::memory_order_relaxed);
        const int size = carried + int(read);
        const int used = decoder.feed(buffer.constData(), size, sink);
        carried = size - used;
        std::memmove(buffer.data(), buffer.constData() + used, size_t(carried));
    }
    decoded.replaced = decoder.finish(carried, sink);
    sink.close();
    return decoded;
}

bool FileEncoding::encode(const QString &text, int mib, bool writeBom, QByteArray *bytes, QString *error)
{
    const int known = knownMib(mib);
    const bool mark = writeBom && isUnicode(known);
    const bool little = isLittleEndian(known);
    bytes->clear();
    if (isUtf16(known)) {
        // FF FE followed by U+0000 is the mark of UTF-32LE.
        if (mark && little && text.startsWith(QChar(0))) {
            if (error)
                *error = QCoreApplication::translate(
                    "DFile",
                    "The text begins with the character U+0000, which after a UTF-16LE byte-order mark reads "
                    "back as UTF-32. Save it without a byte-order mark or in another encoding");
            return false;
        }
        bytes->reserve(2 * (text.size() + 1));
        if (mark)
            appendUnit(bytes, 0xFEFF, 2, little);
        for (const QChar c : text)
            appendUnit(bytes, c.unicode(), 2, little);
        return true;
    }
    if (isUtf32(known)) {
        const QVector<uint> codes = text.toUcs4();
        bytes->reserve(4 * (codes.size() + 1));
        if (mark)
            appendUnit(bytes, 0xFEFF, 4, little);
        for (const uint code : codes)
            appendUnit(bytes, code, 4, little);
        return true;
    }
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    if (mark)
        bytes->append("\xEF\xBB\xBF");
    bytes->append(codec(known)->fromUnicode(text.constData(), text.size(), &state));
    return true;
}

bool FileEncoding::writesBom(int mib, bool hadBom, int bomSetting)
{
    if (!isUnicode(knownMib(mib)))
        return false;
    if (bomSetting == 1)
        return true;
    if (bomSetting == 0 || isWide(knownMib(mib)))
        return hadBom;
    return false;
}
