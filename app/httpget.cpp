#include "app/httpget.h"

#include <QCoreApplication>
#include <QSslSocket>

namespace {

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

HttpGet::HttpGet(const QUrl &url, bool followRedirects, qint64 maximumBodySize, QObject *parent)
    : QObject(parent), address(url), followRedirects(followRedirects), maximumBodySize(maximumBodySize)
{
}

HttpGet::~HttpGet()
{
    closeSocket();
}

void HttpGet::start()
{
    connectToServer();
}

void HttpGet::abort()
{
    finish(Aborted);
}

void HttpGet::ignoreSslErrors()
{
    if (socket)
        socket->ignoreSslErrors();
}

void HttpGet::connectToServer()
{
    closeSocket();
    received.clear();
    headersDone = false;
    status = 0;
    reasonPhrase.clear();
    contentLength = -1;
    chunked = false;
    content.clear();

    const bool secure = address.scheme() == QLatin1String("https");
    if (!secure && address.scheme() != QLatin1String("http")) {
        finish(Failed, QCoreApplication::translate("HttpGet", "Protocol \"%1\" is unknown").arg(address.scheme()));
        return;
    }
    socket = new QSslSocket(this);
    connect(socket, qOverload<const QList<QSslError> &>(&QSslSocket::sslErrors), this,
            [this](const QList<QSslError> &errors) { emit sslErrors(errors); });
    const auto sendRequest = [this] {
        QByteArray target = address.path(QUrl::FullyEncoded).toLatin1();
        if (target.isEmpty())
            target = "/";
        if (address.hasQuery())
            target += '?' + address.query(QUrl::FullyEncoded).toLatin1();
        QByteArray host = address.host(QUrl::FullyEncoded).toLatin1();
        if (address.port() >= 0)
            host += ':' + QByteArray::number(address.port());
        socket->write("GET " + target + " HTTP/1.1\r\nHost: " + host
                      + "\r\nConnection: close\r\nAccept-Encoding: identity\r\nAccept-Language: en-US,*\r\n"
                        "User-Agent: Mozilla/5.0\r\n\r\n");
    };
    if (secure)
        connect(socket, &QSslSocket::encrypted, this, sendRequest);
    else
        connect(socket, &QAbstractSocket::connected, this, sendRequest);
    connect(socket, &QIODevice::readyRead, this, &HttpGet::readAvailable);
    connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A close by the server ends a body without length: the disconnect decides.
        if (error != QAbstractSocket::RemoteHostClosedError)
            finish(Failed, socket->errorString());
    });
    connect(socket, &QAbstractSocket::disconnected, this, [this] {
        readAvailable();
        if (done)
            return;
        if (headersDone && !chunked && contentLength < 0)
            finish(NoError);
        else
            finish(Failed, QCoreApplication::translate("HttpGet", "Connection closed"));
    });
    const quint16 port = quint16(address.port(secure ? 443 : 80));
    if (secure)
        socket->connectToHostEncrypted(address.host(), port);
    else
        socket->connectToHost(address.host(), port);
}

void HttpGet::readAvailable()
{
    if (done || !socket)
        return;
    received += socket->readAll();
    if (!headersDone && !parseHeaders())
        return;
    if (!done)
        readBody();
}

bool HttpGet::parseHeaders()
{
    const int end = received.indexOf("\r\n\r\n");
    if (end < 0 || end + 4 > maximumHeaderSize) {
        if (end >= 0 || received.size() > maximumHeaderSize)
            finish(TooLarge);
        return false;
    }
    const QList<QByteArray> lines = received.left(end).split('\n');
    received.remove(0, end + 4);
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    bool numeric = false;
    status = statusLine.value(1).toInt(&numeric);
    if (!statusLine.value(0).startsWith("HTTP/") || !numeric) {
        finish(Failed, QCoreApplication::translate("HttpGet", "Error parsing the server's reply"));
        return false;
    }
    const QByteArray first = lines.value(0).trimmed();
    const int secondBlank = first.indexOf(' ', first.indexOf(' ') + 1);
    reasonPhrase = secondBlank < 0 ? QByteArray() : first.mid(secondBlank + 1);
    QByteArray location;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            contentLength = value.toLongLong();
        else if (name == "transfer-encoding")
            chunked = value.toLower().contains("chunked");
        else if (name == "location")
            location = value;
    }
    headersDone = true;

    if (followRedirects && isRedirect(status) && !location.isEmpty()) {
        const QUrl target = address.resolved(QUrl::fromEncoded(location));
        if (address.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https")) {
            finish(Failed, QCoreApplication::translate("HttpGet", "Insecure redirect"));
        } else if (++redirects > maximumRedirects) {
            finish(Failed, QCoreApplication::translate("HttpGet", "Too many redirects"));
        } else {
            address = target;
            emit redirected(target);
            connectToServer();
        }
        return false;
    }
    if (status >= 400) {
        finish(Failed,
               QCoreApplication::translate("QNetworkReply", "Error transferring %1 - server replied: %2")
                   .arg(address.toString(), QString::fromLatin1(reasonPhrase)));
        return false;
    }
    if (contentLength > maximumBodySize) {
        finish(TooLarge);
        return false;
    }
    return true;
}

bool HttpGet::readBody()
{
    if (chunked) {
        for (;;) {
            const int lineEnd = received.indexOf("\r\n");
            if (lineEnd < 0) {
                if (received.size() <= maximumHeaderSize)
                    return true;
                finish(TooLarge);
                return false;
            }
            bool valid = false;
            const qint64 size = received.left(lineEnd).split(';').value(0).trimmed().toLongLong(&valid, 16);
            if (!valid || size < 0) {
                finish(Failed, QCoreApplication::translate("HttpGet", "Error parsing the server's reply"));
                return false;
            }
            if (size == 0) {
                finish(NoError);
                return true;
            }
            if (content.size() + size > maximumBodySize) {
                finish(TooLarge);
                return false;
            }
            if (received.size() < lineEnd + 2 + size + 2)
                return true;
            content += received.mid(lineEnd + 2, int(size));
            received.remove(0, lineEnd + 2 + int(size) + 2);
        }
    }
    content += received;
    received.clear();
    if (contentLength >= 0 && content.size() >= contentLength) {
        content.truncate(int(contentLength));
        finish(NoError);
        return true;
    }
    if (content.size() > maximumBodySize) {
        finish(TooLarge);
        return false;
    }
    return true;
}

void HttpGet::finish(Error error, const QString &text)
{
    if (done)
        return;
    done = true;
    failure = error;
    reason = text;
    closeSocket();
    emit finished();
}

void HttpGet::closeSocket()
{
    if (!socket)
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    socket = nullptr;
}
