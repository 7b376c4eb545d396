#ifndef HTTPGET_H
#define HTTPGET_H

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QUrl>

#include <memory>

class HttpReplyParser;
class QSslSocket;

// One HTTP or HTTPS GET on the GUI thread, bounded: the status line and headers may take at most
// maximumHeaderSize bytes and the body at most the size given (HttpReplyParser reads the reply),
// and abort() closes the connection at once. Nothing reads on after it has finished: the socket is
// closed then. Redirects are followed when asked for, never from HTTPS to HTTP.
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
    // What the parser's state asks for after it took bytes or the close.
    void follow();
    // The final reply's status and headers: false when they end the attempt (a redirect, an error).
    bool headersAccepted();
    void finish(Error error, const QString &text = QString());
    void closeSocket();

    QUrl address;
    const bool followRedirects;
    const qint64 maximumBodySize;
    QSslSocket *socket = nullptr;
    std::unique_ptr<HttpReplyParser> parser;
    bool headersHandled = false;
    QByteArray content;
    int redirects = 0;
    bool done = false;
    Error failure = NoError;
    QString reason;
};

#endif // HTTPGET_H
