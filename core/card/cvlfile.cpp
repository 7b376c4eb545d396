#include "core/card/cvlfile.h"

#include <QtEndian>

#include <zlib.h>

QByteArray CvlFile::pack(const QByteArray &data)
{
    return qCompress(data, 9);
}

// Inflates into a buffer of exactly the hinted size, so that no stream, however it lies about
// its size, makes the reader allocate more than the hint that passed the limit.
QByteArray CvlFile::unpack(const QByteArray &container, QString *errorString)
{
    auto fail = [errorString](const char *text) {
        if (errorString)
            *errorString = QString::fromLatin1(text);
        return QByteArray();
    };
    if (container.size() < 4)
        return fail("file too short");
    const quint32 hint = qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(container.constData()));
    const quint64 limit = qMin<quint64>(maximumDataSize, quint64(container.size()) * 1000u);
    if (hint > limit)
        return fail("size hint too large");

    QByteArray data(int(hint) + 1, Qt::Uninitialized);
    z_stream stream {};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(container.constData() + 4));
    stream.avail_in = uInt(container.size() - 4);
    stream.next_out = reinterpret_cast<Bytef *>(data.data());
    stream.avail_out = uInt(data.size());
    if (inflateInit(&stream) != Z_OK)
        return fail("data cannot be decompressed");
    const int result = inflate(&stream, Z_FINISH);
    const quint64 produced = stream.total_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return fail(result == Z_BUF_ERROR && produced > hint ? "data larger than its size hint"
                                                             : "data cannot be decompressed");
    if (produced != hint)
        return fail("data size does not match its size hint");
    data.resize(int(hint));
    return data;
}
