/*
 * Plays a scripted HTTP peer: a script call stores a behaviour and its data, and the bytes of a
 * connection are gathered until the blank line after the request headers, then recorded and
 * answered by whatever script is set at that moment. The script belongs to the server, not to a
 * connection, so a call between two requests changes the second answer. The certificate is looked
 * up as a connection comes in, so useTls() has to come before the client connects. Endless answers
 * run on a timer owned by their socket.
 */
#include "tests/app/updateserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QSslSocket>
#include <QTimer>

UpdateServer::UpdateServer(QObject *parent, const QHostAddress &host) : QTcpServer(parent)
{
    if (!listen(host, 0) && host == QHostAddress(QHostAddress::LocalHost))
        qFatal("update server: %s", qPrintable(errorString()));
}

void UpdateServer::answer(const QByteArray &replyBody, int replyStatus, bool replyWithLength)
{
    behaviour = Behaviour::Answer;
    body = replyBody;
    status = replyStatus;
    withLength = replyWithLength;
}

void UpdateServer::answerRaw(const QByteArray &reply, bool close)
{
    behaviour = Behaviour::Raw;
    body = reply;
    closeAfterRaw = close;
}

void UpdateServer::redirectTo(const QUrl &url)
{
    behaviour = Behaviour::Redirect;
    location = url;
}

void UpdateServer::stayQuiet()
{
    behaviour = Behaviour::Quiet;
}

void UpdateServer::closeAtOnce()
{
    behaviour = Behaviour::Close;
}

void UpdateServer::sendEndlessHeaders()
{
    behaviour = Behaviour::EndlessHeaders;
}

void UpdateServer::dripHeaders()
{
    behaviour = Behaviour::DripHeaders;
}

void UpdateServer::sendEndlessBody()
{
    behaviour = Behaviour::EndlessBody;
}

int UpdateServer::openConnections() const
{
    // Accepted sockets are children of the server, so the child list serves as the connection
    // list; a socket that is disconnected and waits for its deletion is not counted.
    int open = 0;
    for (const QTcpSocket *socket : findChildren<QTcpSocket *>())
        open += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return open;
}

void UpdateServer::keepSending(QTcpSocket *socket, const QByteArray &filler, int intervalMs)
{
    auto *timer = new QTimer(socket);
    // The timeout slot holds a copy of this pointer, so its runs measure from one start time.
    // QElapsedTimer is no QObject and has no parent to free it; the timer's destruction does.
    QElapsedTimer *since = new QElapsedTimer;
    since->start();
    connect(timer, &QTimer::destroyed, [since] { delete since; });
    connect(timer, &QTimer::timeout, socket, [socket, timer, since, filler] {
        if (since->elapsed() > 20000 || socket->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            // abort() drops the unsent backlog, while disconnectFromHost() would first wait for a
            // client that may not read.
            socket->abort();
            return;
        }
        // Only as much as the client takes: a small backlog is kept in flight.
        if (socket->bytesToWrite() < 256 * 1024)
            socket->write(filler);
    });
    timer->start(intervalMs);
}

bool UpdateServer::useTls(const QString &certificatePath, const QString &keyPath)
{
    QFile certificateFile(certificatePath);
    QFile keyFile(keyPath);
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return false;
    certificate = QSslCertificate(&certificateFile, QSsl::Pem);
    key = QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem);
    return !certificate.isNull() && !key.isNull();
}

QString UpdateServer::address() const
{
    const QString host = serverAddress().protocol() == QAbstractSocket::IPv6Protocol
        ? QLatin1Char('[') + serverAddress().toString() + QLatin1Char(']')
        : serverAddress().toString();
    return QStringLiteral("%1://%2:%3/").arg(certificate.isNull() ? "http" : "https", host).arg(serverPort());
}

QString UpdateServer::closedAddress()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("update server: %s", qPrintable(probe.errorString()));
    // The port was free a moment ago and is released again, so connections to it are refused as
    // long as no other program takes it.
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}

void UpdateServer::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        // Entries are keyed by pointer: one left behind could hand old bytes to a later socket at
        // the same address.
        received.remove(socket);
        socket->deleteLater();
    });
    if (!certificate.isNull()) {
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(key);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        socket->startServerEncryption();
    }
}

void UpdateServer::readRequest(QTcpSocket *socket)
{
    QByteArray &data = received[socket];
    data += socket->readAll();
    const int end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return;

    const QList<QByteArray> lines = data.left(end).split('\n');
    // respond() may abort the socket, and the disconnected handler then removes this entry, so
    // data must not be used after that call.
    data.clear();
    Request request;
    request.line = lines.value(0).trimmed();
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        request.headers.append({lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
    }
    requests.append(request);
    respond(socket);
}

void UpdateServer::respond(QTcpSocket *socket)
{
    // Apart from Close, the cases that return leave the connection open; those that break reach
    // disconnectFromHost(), which sends what is pending before it closes.
    switch (behaviour) {
    case Behaviour::Quiet:
        return;
    case Behaviour::Close:
        socket->abort();
        return;
    case Behaviour::Raw:
        socket->write(body);
        if (!closeAfterRaw)
            return;
        break;
    case Behaviour::Redirect:
        socket->write("HTTP/1.1 302 Found\r\nLocation: " + location.toEncoded()
                      + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        break;
    case Behaviour::EndlessHeaders:
        socket->write("HTTP/1.1 200 OK\r\n");
        // One batch is 16 lines of 10 + 4000 + 2 bytes, 64192 bytes in all.
        keepSending(socket, QByteArray("X-Filler: ").append(QByteArray(4000, 'f')).append("\r\n").repeated(16), 0);
        return;
    case Behaviour::DripHeaders:
        socket->write("HTTP/1.1 200 OK\r\n");
        keepSending(socket, "X-Drip: d\r\n", 50);
        return;
    case Behaviour::EndlessBody:
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
        keepSending(socket, QByteArray(64 * 1024, '1'), 0);
        return;
    case Behaviour::Answer:
        socket->write("HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found")
                      + "\r\nContent-Type: text/plain; charset=utf-8\r\n"
                      + (withLength ? "Content-Length: " + QByteArray::number(body.size()) + "\r\n" : QByteArray())
                      + "Connection: close\r\n\r\n" + body);
        break;
    }
    socket->disconnectFromHost();
}
