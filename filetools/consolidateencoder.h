#ifndef CONSOLIDATEENCODER_H
#define CONSOLIDATEENCODER_H

#include <QByteArray>
#include <QString>
#include <QStringRef>
#include <QTextCodec>

class DFile;
class QIODevice;

// The consolidated text's bytes, written to a device as the text comes: each piece is encoded
// straight from where it stands, in the codec, byte-order mark and line ends that
// DFile::setupWriteStream gives a file (or the settings), without a text stream's copy of it.
// Write failures are remembered; the device keeps what it took.
class ConsolidateEncoder
{
public:
    // setupFile may be null: the settings' format.
    ConsolidateEncoder(QIODevice *device, const DFile *setupFile);
    ConsolidateEncoder(const ConsolidateEncoder &) = delete;
    ConsolidateEncoder &operator=(const ConsolidateEncoder &) = delete;

    void write(const QStringRef &text);
    void write(const QString &text) { write(QStringRef(&text)); }
    // Puts what a file device still buffers into its file; true when every byte reached it.
    bool finish();

private:
    void put(const QChar *characters, int count);

    QIODevice *device;
    QTextCodec *codec = nullptr;
    QTextCodec::ConverterState state;
    bool crlf = false;
    bool ok = true;
    QString lineEnds; // a piece with CR LF line ends, reused
};

#endif // CONSOLIDATEENCODER_H
