/*
 * Runs a GET over a plain or TLS socket and reports its end through finished(). start() connects,
 * the request goes out once the connection is ready, and arriving bytes pass through
 * readAvailable() to the parser; follow() then acts on the headers once and on the parser's state.
 * A redirect goes back to connectToServer() for a new socket and parser, while the redirect count
 * carries on. Outcomes are recorded in finish(), which closes the socket before it signals.
 */
#include "app/httpget.h"

#include "app/httpreplyparser.h"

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
    // The exception holds for the present socket only; a redirect opens a new one, which reports
    // its certificate errors afresh.
    if (socket)
        socket->ignoreSslErrors();
}

void HttpGet::connectToServer()
{
    closeSocket();
    parser = std::make_unique<HttpReplyParser>(maximumBodySize, maximumHeaderSize);
    headersHandled = false;
    content.clear();

    const bool secure = address.scheme() == QLatin1String("https");
    // For an address of another scheme, finished is emitted inside start() itself, so it must be
    // connected before that call.
    if (!secure && address.scheme() != QLatin1String("http")) {
        finish(Failed, QCoreApplication::translate("HttpGet", "Protocol \"%1\" is unknown").arg(address.scheme()));
        return;
    }
    socket = new QSslSocket(this);
    // What the server sends before it is read waits in this buffer, not in an unbounded one.
    socket->setReadBufferSize(maximumHeaderSize + maximumBodySize);
    connect(socket, qOverload<const QList<QSslError> &>(&QSslSocket::sslErrors), this,
            [this](const QList<QSslError> &errors) { emit sslErrors(errors); });
    const auto sendRequest = [this] {
        QByteArray target = address.path(QUrl::FullyEncoded).toLatin1();
        // An address with no path but the query q=1 asks for "/?q=1".
        if (target.isEmpty())
            target = "/";
        if (address.hasQuery())
            target += '?' + address.query(QUrl::FullyEncoded).toLatin1();
        QByteArray host = address.host(QUrl::FullyEncoded).toLatin1();
        // An IPv6 literal is written in brackets, as in the address.
        if (host.contains(':'))
            host = '[' + host + ']';
        // port() is -1 when the address names no port, and Host then omits it.
        if (address.port() >= 0)
            host += ':' + QByteArray::number(address.port());
        // "identity" is asked for because nothing here decompresses a body; "Connection: close"
        // lets the disconnect mark the end of a body without a length.
        socket->write("GET " + target + " HTTP/1.1\r\nHost: " + host
                      + "\r\nConnection: close\r\nAccept-Encoding: identity\r\nAccept-Language: en-US,*\r\n"
                        "User-Agent: Mozilla/5.0\r\n\r\n");
    };
    // With TLS, connected comes before the handshake, so the request waits for encrypted.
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
        if (done || !parser)
            return;
        parser->close();
        follow();
    });
    const quint16 port = quint16(address.port(secure ? 443 : 80));
    if (secure)
        socket->connectToHostEncrypted(address.host(), port);
    else
        socket->connectToHost(address.host(), port);
}

void HttpGet::readAvailable()
{
    if (done || !socket || !parser)
        return;
    parser->feed(socket->readAll());
    follow();
}

void HttpGet::follow()
{
    if (done || !parser)
        return;
    // The status is judged before the parser's state: a 404 whose declared length passes the bound
    // ends as Failed with the server's status, not as TooLarge.
    if (parser->headersComplete() && !headersHandled) {
        headersHandled = true;
        if (!headersAccepted())
            return;
    }
    switch (parser->state()) {
    case HttpReplyParser::Reading:
        return;
    case HttpReplyParser::Done:
        // Copied only from a complete reply, so body() stays empty after any other outcome.
        content = parser->body();
        finish(NoError);
        return;
    case HttpReplyParser::TooLarge:
        finish(TooLarge);
        return;
    case HttpReplyParser::Failed:
        finish(Failed, parser->errorString());
        return;
    }
}

bool HttpGet::headersAccepted()
{
    const int status = parser->status();
    if (followRedirects && isRedirect(status)) {
        // As Qt's client: a redirect without a usable address is an error, not a reply.
        const QUrl location = QUrl::fromEncoded(parser->location());
        if (!parser->hasLocation() || parser->location().isEmpty() || !location.isValid()) {
            finish(Failed, QCoreApplication::translate("QHttp", "Unknown protocol specified"));
            return false;
        }
        const QUrl target = address.resolved(location);
        if (address.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https")) {
            finish(Failed, QCoreApplication::translate("HttpGet", "Insecure redirect"));
        } else if (++redirects > maximumRedirects) {
            // Ten redirects are followed; the eleventh ends the request.
            finish(Failed, QCoreApplication::translate("HttpGet", "Too many redirects"));
        } else {
            address = target;
            emit redirected(target);
            connectToServer();
        }
        return false;
    }
    // When redirects are not followed, a 3xx reply passes here and is delivered like a normal one.
    if (status >= 400) {
        finish(Failed,
               QCoreApplication::translate("QNetworkReply", "Error transferring %1 - server replied: %2")
                   .arg(address.toString(), QString::fromLatin1(parser->reasonPhrase())));
        return false;
    }
    return true;
}

void HttpGet::finish(Error error, const QString &text)
{
    // The first outcome stands; later calls neither change it nor signal again.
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
    // Disconnecting comes first, since abort() can emit disconnected at once and would re-enter
    // the handlers. Deletion is deferred because the call may come from one of the socket's own
    // signals.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    socket = nullptr;
}
