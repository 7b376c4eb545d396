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
        return fail("the file is too short to be a card library");
    const quint32 hint = qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(container.constData()));
    const quint64 limit = qMin<quint64>(maximumDataSize, quint64(container.size()) * 1000u);
    if (hint > limit)
        return fail("the data size it states is out of range (it is no card library)");

    QByteArray data(int(hint) + 1, Qt::Uninitialized);
    z_stream stream {};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(container.constData() + 4));
    stream.avail_in = uInt(container.size() - 4);
    stream.next_out = reinterpret_cast<Bytef *>(data.data());
    stream.avail_out = uInt(data.size());
    if (inflateInit(&stream) != Z_OK)
        return fail("the data cannot be decompressed");
    const int result = inflate(&stream, Z_FINISH);
    const quint64 produced = stream.total_out;
    const bool inputUsedUp = stream.avail_in == 0;
    inflateEnd(&stream);
    if (result != Z_STREAM_END) {
        if (result == Z_BUF_ERROR && produced > hint)
            return fail("the data is larger than the size it states");
        // The stream wanted more than the file holds: the file was cut short.
        if (result == Z_BUF_ERROR && inputUsedUp)
            return fail("the compressed data ends early (the file is cut short)");
        return fail("the compressed data is damaged");
    }
    if (produced != hint)
        return fail("the data is smaller than the size it states");
    data.resize(int(hint));
    return data;
}
