#ifndef FILEENCODING_H
#define FILEENCODING_H

#include <QByteArray>
#include <QString>

#include <atomic>

class QIODevice;
class QTextCodec;

// How a file's bytes become text and back. Encodings are named by their MIB numbers; an unknown or
// missing number means UTF-8. UTF-16 and UTF-32 are decoded and encoded here rather than by Qt's
// codecs, so that every byte order and mark is exact and a save writes back what was read.
class FileEncoding
{
public:
    struct Decoded
    {
        QString text;
        int mib = 0; // the encoding that was used (the mark's, when one was detected)
        bool hasBom = false; // the bytes began with a Unicode byte-order mark
        bool replaced = false; // some bytes were not valid in the encoding: a save would change them
        QString error; // why the bytes could not all be read; empty when they were
    };

    // With detectMark, a leading byte-order mark (UTF-32 before UTF-16 before UTF-8) chooses the
    // encoding; without it the mark of the given encoding itself is still skipped. UTF-16 and
    // UTF-32 without a mark are read big-endian unless their MIB names the byte order.
    static Decoded decode(const QByteArray &bytes, int mib, bool detectMark);
    // The same, read from a device in pieces of at most 1 MiB into one reused buffer and decoded
    // into a text sized once for an upper bound, the decoder's state carried across pieces: the
    // bytes are never held whole. With removeCarriageReturns every CR is dropped from the text,
    // looked for only in pieces that hold a 0x0D byte.
    // A local file of UTF-8 or Latin-1 is decoded in ranges on the thread pool, each range from a
    // line start into its own part of the text: ranges gives their count, 0 one per 2 MiB up to
    // the pool's width (one range, read in pieces as above, for a small file).
    // The bytes read so far go to bytesRead when it is given (another thread may watch them).
    static Decoded decode(QIODevice *device, int mib, bool detectMark, bool removeCarriageReturns,
                          std::atomic<qint64> *bytesRead = nullptr, int ranges = 0);
    // The bytes of the text; a mark is written only for Unicode encodings. False (with a reason in
    // error) when the file would read back as other text.
    static bool encode(const QString &text, int mib, bool writeBom, QByteArray *bytes, QString *error);
    // Whether a save writes a mark, for the setting "file/unicodeBom" (0 as read, 1 always, 2 and 3
    // never) and whether the file had one. A UTF-16 or UTF-32 file keeps the mark it had: without
    // it the file reads back in another byte order or as no text at all.
    static bool writesBom(int mib, bool hadBom, int bomSetting);

    // The MIB of the byte-order mark the bytes begin with, 0 when none.
    static int markedMib(const QByteArray &bytes);
    static int markLength(int mib);
    static bool isUnicode(int mib);
    // UTF-16 or UTF-32: bytes 0x0D and 0x0A are no line ends there.
    static bool isWide(int mib);
    // The codec of a MIB, UTF-8 for an unknown one.
    static QTextCodec *codec(int mib);
    // The codec's name, as in "UTF-8".
    static QString name(int mib);
    // The MIB that codec() resolves to.
    static int knownMib(int mib);
};

#endif // FILEENCODING_H
