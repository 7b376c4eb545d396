#ifndef UPDATESERVER_H
#define UPDATESERVER_H

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QVector>

class QTcpSocket;

// A loopback HTTP server for the update check, on 127.0.0.1 and a free port, optionally over TLS.
// It answers every request as its script says and records each request line with its headers.
class UpdateServer : public QTcpServer
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray line; // "GET /path?query HTTP/1.1"
        QList<QPair<QByteArray, QByteArray>> headers; // names and values, in order
    };

    // Listens on host, 127.0.0.1 by default; a host that cannot be listened on leaves the server
    // not listening (see isListening).
    explicit UpdateServer(QObject *parent = nullptr, const QHostAddress &host = QHostAddress::LocalHost);

    // Script: every request gets the same treatment. Answers status and body by default ("1.2.1").
    void answer(const QByteArray &body, int status = 200, bool withLength = true);
    void redirectTo(const QUrl &url); // a 302 to url
    void answerRaw(const QByteArray &reply, bool close = true); // these bytes as the whole reply
    void stayQuiet(); // reads the request and never answers
    void closeAtOnce(); // closes the connection once the request has arrived
    // Hostile answers, each given up after 20 s at most: header lines without end, as fast as the
    // client reads them; a header line every 50 ms; a body without end and without a length.
    void sendEndlessHeaders();
    void dripHeaders();
    void sendEndlessBody();

    // Connections that the client has not closed yet.
    int openConnections() const;

    // Serves TLS with this certificate and key (PEM files).
    bool useTls(const QString &certificatePath, const QString &keyPath);

    // "http://127.0.0.1:port/" (the host in brackets for IPv6), or https with TLS.
    QString address() const;

    // A loopback address where nothing listens: refused connections.
    static QString closedAddress();

    QVector<Request> requests;

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    enum class Behaviour { Answer, Raw, Redirect, Quiet, Close, EndlessHeaders, DripHeaders, EndlessBody };

    void readRequest(QTcpSocket *socket);
    void respond(QTcpSocket *socket);
    // Writes the filler of a hostile answer while the client takes it.
    void keepSending(QTcpSocket *socket, const QByteArray &filler, int intervalMs);

    Behaviour behaviour = Behaviour::Answer;
    int status = 200;
    QByteArray body = "1.2.1";
    bool withLength = true;
    bool closeAfterRaw = true;
    QUrl location;
    QSslCertificate certificate;
    QSslKey key;
    QHash<QTcpSocket *, QByteArray> received;
};

#endif // UPDATESERVER_H
