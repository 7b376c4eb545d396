#include "core/fileencoding.h"

#include <QCoreApplication>
#include <QTextCodec>
#include <QVector>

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
// unchanged; only an odd last byte has no character.
void decodeUtf16(const uchar *data, int size, bool little, FileEncoding::Decoded *decoded)
{
    QString &text = decoded->text;
    text.resize(size / 2);
    QChar *out = text.data();
    for (int i = 0; i + 1 < size; i += 2)
        *out++ = QChar(ushort(readUnit(data + i, 2, little)));
    if (size % 2) {
        text.append(QChar::ReplacementCharacter);
        decoded->replaced = true;
    }
}

void decodeUtf32(const uchar *data, int size, bool little, FileEncoding::Decoded *decoded)
{
    QString &text = decoded->text;
    text.reserve(size / 4);
    for (int i = 0; i + 3 < size; i += 4) {
        const quint32 code = readUnit(data + i, 4, little);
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
    if (size % 4) {
        text.append(QChar::ReplacementCharacter);
        decoded->replaced = true;
    }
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
    const int marked = markedMib(bytes);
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
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData()) + skip;
    const int size = bytes.size() - skip;

    if (isUtf16(decoded.mib)) {
        decodeUtf16(data, size, little, &decoded);
    } else if (isUtf32(decoded.mib)) {
        decodeUtf32(data, size, little, &decoded);
    } else {
        QTextCodec *textCodec = codec(decoded.mib);
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        decoded.text = textCodec->toUnicode(reinterpret_cast<const char *>(data), size, &state);
        if (decoded.mib == Utf8) {
            decoded.replaced = state.invalidChars > 0 || state.remainingChars > 0;
        } else {
            // Not every codec counts what it replaced: a byte that does not come back is one.
            QTextCodec::ConverterState back(QTextCodec::IgnoreHeader);
            const QByteArray again = textCodec->fromUnicode(decoded.text.constData(), decoded.text.size(), &back);
            decoded.replaced = again.size() != size || memcmp(again.constData(), data, size_t(size)) != 0;
        }
    }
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
