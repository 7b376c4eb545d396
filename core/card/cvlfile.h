#ifndef CVLFILE_H
#define CVLFILE_H

#include <QByteArray>
#include <QString>

// The card-library container: a 4-byte big-endian length of the uncompressed data, then one
// zlib stream (the layout of qCompress). Uses QtCore only, so that the packing tool shares it.
class CvlFile
{
public:
    // Refused size hints: above this, or above 1000 times the container's own size.
    static constexpr quint32 maximumDataSize = 256u * 1024u * 1024u;

    static QByteArray pack(const QByteArray &data);
    // The inflated data; empty with an error text for a refused or broken container.
    static QByteArray unpack(const QByteArray &container, QString *errorString = nullptr);
};

#endif // CVLFILE_H
