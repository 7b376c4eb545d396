#ifndef HTTPGET_H
#define HTTPGET_H

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QUrl>

class QSslSocket;

// One HTTP or HTTPS GET on the GUI thread, bounded: the status line and headers may take at most
// maximumHeaderSize bytes and the body at most the size given, and abort() closes the connection at
// once. Nothing reads on after it has finished: the socket is closed then. Redirects are followed
// when asked for, never from HTTPS to HTTP.
class HttpGet : public QObject
{
    Q_OBJECT

public:
    enum Error { NoError, Aborted, TooLarge, Failed };
    static constexpr int maximumHeaderSize = 16 * 1024;
    static constexpr int maximumRedirects = 10;

    HttpGet(const QUrl &url, bool followRedirects, qint64 maximumBodySize, QObject *parent = nullptr);
    ~HttpGet() override;

    // Connects and sends the request.
    void start();
    // Ends the request with Aborted and closes its connection; nothing when it has finished.
    void abort();
    // Called from a slot of sslErrors: the handshake goes on.
    void ignoreSslErrors();

    QUrl url() const { return address; }
    bool isFinished() const { return done; }
    Error error() const { return failure; }
    // Of Failed: the socket's error, or the server's status as Qt words it.
    QString errorString() const { return reason; }
    QByteArray body() const { return content; }

signals:
    void sslErrors(const QList<QSslError> &errors);
    void redirected(const QUrl &url);
    void finished();

private:
    void connectToServer();
    void readAvailable();
    bool parseHeaders();
    bool readBody();
    void finish(Error error, const QString &text = QString());
    void closeSocket();

    QUrl address;
    const bool followRedirects;
    const qint64 maximumBodySize;
    QSslSocket *socket = nullptr;
    QByteArray received;
    bool headersDone = false;
    int status = 0;
    QByteArray reasonPhrase;
    qint64 contentLength = -1;
    bool chunked = false;
    QByteArray content;
    int redirects = 0;
    bool done = false;
    Error failure = NoError;
    QString reason;
};

#endif // HTTPGET_H
