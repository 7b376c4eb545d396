#ifndef HTTPREPLYPARSER_H
#define HTTPREPLYPARSER_H

#include <QByteArray>
#include <QString>

// Reads the bytes of an HTTP/1.x reply to a GET as they arrive: the status line and headers
// within maximumHeaderSize bytes, then the body by its chunks, its Content-Length or the close of
// the connection, never more than maximumBodySize bytes of it. Interim 1xx replies are skipped;
// lines may end in CR LF or in LF alone; a 204 or 304 reply has no body; a Content-Length that is
// no number counts as none, as in Qt's client.
class HttpReplyParser
{
public:
    enum State {
        Reading, // more bytes are needed
        Done, // the reply is complete
        Failed, // the reply is malformed or the connection closed early: errorString() says why
        TooLarge // the headers or the body passed their bound
    };

    HttpReplyParser(qint64 maximumBodySize, int maximumHeaderSize);

    // Takes the next bytes of the connection; nothing changes once the state is not Reading.
    State feed(const QByteArray &bytes);
    // The server closed the connection: a body without length ends here, anything else failed.
    State close();

    State state() const { return current; }
    // The status line and headers of the final reply have been read.
    bool headersComplete() const { return phase > Headers; }
    int status() const { return statusCode; }
    QByteArray reasonPhrase() const { return reason; }
    bool hasLocation() const { return locationSeen; }
    QByteArray location() const { return locationValue; }
    QByteArray body() const { return content; }
    QString errorString() const { return error; }

private:
    enum Phase {
        StatusLine,
        Headers,
        ChunkSize,
        ChunkData,
        ChunkDataEnd,
        ChunkTrailer,
        LengthBody,
        BodyToClose,
        Finished
    };

    // The next line of the buffer without its line end, or false when no whole line is there yet.
    bool takeLine(QByteArray *line);
    // Drops the bytes read so far from the buffer.
    void compact();
    bool parseStatusLine(const QByteArray &line);
    void parseHeaderLine(const QByteArray &line);
    void finishHeaders();
    void readChunkSize(const QByteArray &line);
    State fail(const QString &text);
    State end(State state);

    const qint64 maximumBodySize;
    const int maximumHeaderSize;
    State current = Reading;
    Phase phase = StatusLine;
    QByteArray buffer;
    int offset = 0; // of the first byte of the buffer not read yet
    int headerBytes = 0; // of the reply being read, interim replies included
    int statusCode = 0;
    QByteArray reason;
    QByteArray lastHeaderName;
    qint64 contentLength = -1;
    bool lengthSeen = false;
    bool chunked = false;
    bool locationSeen = false;
    QByteArray locationValue;
    qint64 chunkLeft = 0;
    QByteArray content;
    QString error;
};

#endif // HTTPREPLYPARSER_H
