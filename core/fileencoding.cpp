#include "core/fileencoding.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QTextCodec>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

const int Utf8 = 106;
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

// UTF-16 code units are taken as they stand, lone surrogates too, so that they are written back
// unchanged. Appends the whole units of [data, data + size) to text; returns the bytes used.
int appendUtf16(const uchar *data, int size, bool little, QString &text)
{
    const int units = size / 2;
    const int start = text.size();
    text.resize(start + units);
    QChar *out = text.data() + start;
    for (int i = 0; i < units; ++i)
        out[i] = QChar(ushort(readUnit(data + 2 * i, 2, little)));
    return units * 2;
}

int appendUtf32(const uchar *data, int size, bool little, FileEncoding::Decoded *decoded)
{
    QString &text = decoded->text;
    const int units = size / 4;
    for (int i = 0; i < units; ++i) {
        const quint32 code = readUnit(data + 4 * i, 4, little);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            text.append(QChar::ReplacementCharacter);
            decoded->replaced = true;
        } else if (QChar::requiresSurrogates(code)) {
            text.append(QChar(QChar::highSurrogate(code)));
            text.append(QChar(QChar::lowSurrogate(code)));
        } else {
            text.append(QChar(ushort(code)));
        }
    }
    return units * 4;
}

const int pieceSize = 1 << 20;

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
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decode(&buffer, mib, detectMark, false);
}

FileEncoding::Decoded FileEncoding::decode(QIODevice *device, int mib, bool detectMark, bool removeCarriageReturns,
                                           std::atomic<qint64> *bytesRead)
{
    Decoded decoded;
    const int marked = markedMib(device->peek(4));
    decoded.hasBom = marked != 0;
    decoded.mib = detectMark && marked ? marked : knownMib(mib);

    // The encoding's own mark is no text. UTF-16 and UTF-32 without a named byte order follow it.
    int skip = 0;
    bool little = isLittleEndian(decoded.mib);
    if (marked
        && (marked == decoded.mib || (decoded.mib == Utf16 && isUtf16(marked))
            || (decoded.mib == Utf32 && isUtf32(marked)))) {
        skip = markLength(marked);
        little = isLittleEndian(marked);
        decoded.mib = marked; // the byte order found, which a save writes again
    }
    // Another encoding's mark is text of this one: only the own mark counts as one (never written
    // twice), and a mark read by an encoding without marks is kept as its text.
    decoded.hasBom = marked && (skip > 0 || !isUnicode(decoded.mib));
    device->skip(skip);

    const bool utf16 = isUtf16(decoded.mib);
    const bool utf32 = isUtf32(decoded.mib);
    const int width = utf16 ? 2 : utf32 ? 4 : 1;
    // One character per byte at most, one per two bytes in UTF-16 and UTF-32 (a UTF-32 code
    // beyond the Basic Multilingual Plane takes two); one more for a replaced tail.
    const qint64 remaining = qMax<qint64>(0, device->size() - device->pos());
    const qint64 bound = (width > 1 ? remaining / 2 : remaining) + 1;
    decoded.text.reserve(int(qMin<qint64>(bound, std::numeric_limits<int>::max() / 2)));

    QTextCodec *textCodec = width == 1 ? codec(decoded.mib) : nullptr;
    const bool utf8 = decoded.mib == Utf8;
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QTextCodec::ConverterState back(QTextCodec::IgnoreHeader);
    QByteArray unmatched; // bytes whose decoded text was not encoded back yet (other codecs)
    QByteArray buffer(pieceSize, Qt::Uninitialized);
    int carried = 0; // bytes of an incomplete UTF-16 or UTF-32 unit at the buffer's start
    for (;;) {
        const qint64 read = device->read(buffer.data() + carried, pieceSize - carried);
        if (read <= 0)
            break;
        if (bytesRead)
            bytesRead->fetch_add(read, std::memory_order_relaxed);
        const int size = carried + int(read);
        const bool removeHere = removeCarriageReturns && std::memchr(buffer.constData(), '\r', size_t(size));
        QString &text = decoded.text;
        const int start = text.size();
        if (width > 1) {
            const auto *data = reinterpret_cast<const uchar *>(buffer.constData());
            const int used = utf16 ? appendUtf16(data, size, little, text) : appendUtf32(data, size, little, &decoded);
            carried = size - used;
            std::memmove(buffer.data(), buffer.constData() + used, size_t(carried));
            // In UTF-16 and UTF-32 a 0x0D byte may belong to another character.
            if (removeHere) {
                QChar *kept = std::remove(text.data() + start, text.data() + text.size(), QChar('\r'));
                text.truncate(int(kept - text.constData()));
            }
        } else {
            QString part = textCodec->toUnicode(buffer.constData(), size, &state);
            if (!utf8 && !decoded.replaced) {
                // Not every codec counts what it replaced: a byte that does not come back is one.
                unmatched.append(buffer.constData(), size);
                const QByteArray again = textCodec->fromUnicode(part.constData(), part.size(), &back);
                if (unmatched.startsWith(again))
                    unmatched.remove(0, again.size());
                else
                    decoded.replaced = true;
            }
            if (removeHere)
                part.remove(QLatin1Char('\r'));
            text.append(part);
        }
    }
    if (carried) {
        decoded.text.append(QChar::ReplacementCharacter);
        decoded.replaced = true;
    }
    if (utf8)
        decoded.replaced = state.invalidChars > 0 || state.remainingChars > 0;
    else if (width == 1 && !unmatched.isEmpty())
        decoded.replaced = true;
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
