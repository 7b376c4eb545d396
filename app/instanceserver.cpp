/*
 * Accepts connections on a local socket and turns the bytes of each one into signals. A connection
 * sends one init frame, checked against the block name, and then message frames; both kinds are an
 * 8-byte length followed by a body. dispatch() steps a connection through the stages kept in its
 * ConnectionRecord, and the read methods tell it whether they moved on. The connections hash holds
 * this state: a socket that is missing from it or marked as closing is no longer read.
 */
#include "app/instanceserver.h"

#include "app/locallistener.h"
#include "app/singleapplication.h"
#include "app/singleapplicationprivate.h"
#include "core/run/freedmemory.h"

#include <QDataStream>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

InstanceServer::InstanceServer(const QString &blockName, int options) : blockName(blockName), options(options)
{
    // Started once and not restarted, so the lastFrame values of different connections can be
    // compared.
    clock.start();
}

InstanceServer::~InstanceServer()
{
    // The handlers change connections and largeFrameHolders, so the sockets are cut off from them
    // before those members go. The sockets themselves are deleted later, as children of the
    // listener.
    for (QLocalSocket *connection : connections.keys())
        disconnect(connection, nullptr, this, nullptr);
    connections.clear();
}

bool InstanceServer::listen(const QString &path)
{
    listener = new LocalListener(this);
    if (!listener->listen(path, options & SingleApplication::User)) {
        // The text is copied first, since it goes with the listener.
        error = listener->errorString();
        delete listener;
        listener = nullptr;
        return false;
    }
    connect(listener, &LocalListener::newConnection, this, &InstanceServer::slotConnectionEstablished);
    return true;
}

void InstanceServer::slotConnectionEstablished(QLocalSocket *connection)
{
    // The kernel's word on the peer, not anything it sends: files of other users are never opened.
    if ((options & SingleApplication::User)
        && !SingleApplicationPrivate::peerHasSameUser(connection->socketDescriptor())) {
        connection->abort();
        connection->deleteLater();
        return;
    }
    // Idle connections must not use up the process's descriptors, nor keep the next start out.
    if (connections.size() >= MaximumConnections)
        closeIdlest();
    ConnectionRecord record;
    record.lastFrame = clock.elapsed();
    // A child of the connection: the timer is deleted with it, and the pointer in the record needs
    // no cleaning up.
    record.idleTimer = new QTimer(connection);
    record.idleTimer->setSingleShot(true);
    record.idleTimer->start(IdleTimeout);
    connect(record.idleTimer, &QTimer::timeout, this, [this, connection]() {
        const auto found = connections.constFind(connection);
        if (found != connections.constEnd() && !found->closing)
            closeConnection(connection);
    });
    connections.insert(connection, record);

    // Emitted while the buffered bytes can still be read, which gives a last message its chance.
    connect(connection, &QLocalSocket::aboutToClose, this, [this, connection]() {
        const auto found = connections.constFind(connection);
        if (found != connections.constEnd())
            slotClientConnectionClosed(connection, found->instanceNumber);
    });
    connect(connection, &QLocalSocket::disconnected, connection, &QLocalSocket::deleteLater);
    // The socket is a bare QObject by now, so its address serves as a key and nothing is called on
    // it.
    connect(connection, &QObject::destroyed, this, [this, connection]() {
        connections.remove(connection);
        // Its buffers are freed after this signal: the memory goes back once they are.
        if (largeFrameHolders.remove(connection) && largeFrameHolders.isEmpty())
            QMetaObject::invokeMethod(
                this, [] { FreedMemory::giveBack(); }, Qt::QueuedConnection);
    });
    connect(connection, &QLocalSocket::readyRead, this, [this, connection]() { dispatch(connection); });
    // Bytes that came with the connection are read at once.
    if (connection->bytesAvailable() > 0)
        dispatch(connection);
}

void InstanceServer::closeIdlest()
{
    QLocalSocket *idlest = nullptr;
    qint64 oldest = std::numeric_limits<qint64>::max();
    for (auto it = connections.constBegin(); it != connections.constEnd(); ++it) {
        // Closing connections are passed over, as they are on their way out already. Of two
        // equally old ones the first met stays chosen.
        if (!it->closing && it->lastFrame < oldest) {
            oldest = it->lastFrame;
            idlest = it.key();
        }
    }
    if (idlest) {
        // This must come before the removal: closeConnection() looks the record up with
        // operator[], which would insert a fresh one for a removed socket.
        closeConnection(idlest);
        // Out of the count at once: its deletion follows later.
        connections.remove(idlest);
    }
}

void InstanceServer::dispatch(QLocalSocket *connection)
{
    // Several frames may arrive in one read, so go on while a complete one is buffered.
    const QPointer<QLocalSocket> guard(connection);
    bool progressed = true;
    // A step may close the connection, and a receiver of its signals may do more, so the socket
    // and its record are looked up afresh before each step. A step that lacks bytes returns false
    // and ends the loop until the next readyRead.
    while (progressed && guard && connections.contains(connection) && !connections[connection].closing) {
        switch (connections[connection].stage) {
        case ConnectionRecord::InitHeader:
            progressed = readFrameHeader(connection, ConnectionRecord::InitBody);
            break;
        case ConnectionRecord::InitBody:
            progressed = readFrameBody(connection);
            break;
        case ConnectionRecord::MessageHeader:
            progressed = readFrameHeader(connection, ConnectionRecord::MessageBody);
            break;
        default:
            progressed = slotDataAvailable(connection, connections[connection].instanceNumber);
            break;
        }
    }
}

void InstanceServer::closeConnection(QLocalSocket *connection)
{
    // Set before close(), which emits aboutToClose: the handler must find the flag and deliver
    // nothing from a connection dropped here.
    connections[connection].closing = true;
    connection->close();
    // A peer that never hangs up is still let go of.
    connection->deleteLater();
}

void InstanceServer::frameCompleted(QLocalSocket *connection)
{
    const auto found = connections.find(connection);
    if (found == connections.end())
        return;
    found->lastFrame = clock.elapsed();
    if (found->idleTimer)
        found->idleTimer->start(IdleTimeout);
}

bool InstanceServer::parseFrameHeader(const QByteArray &header, quint64 *length)
{
    // QDataStream reads big-endian: the bytes 0 0 0 0 0 0 1 2 give 258. Fewer than eight bytes
    // leave the stream in an error state, so the result is false.
    QDataStream stream(header);
    stream.setVersion(QDataStream::Qt_5_6);
    stream >> *length;
    return stream.status() == QDataStream::Ok && *length <= SingleApplication::MaximumFrameLength;
}

bool InstanceServer::parseInitMessage(const QByteArray &body, const QString &blockName, quint8 *type, quint32 *instance)
{
    // The body is the name as a 4-byte length with its bytes, then 1 byte of type, 4 of instance
    // and 2 of checksum. A name of 3 bytes makes 14 in all, and the checksum covers the first 12.
    QDataStream stream(body);
    stream.setVersion(QDataStream::Qt_5_6);
    QByteArray name;
    quint16 checksum = 0;
    stream >> name >> *type >> *instance >> checksum;
    // The name ends at its first NUL, so it matches with or without a terminator.
    const int nul = name.indexOf('\0');
    if (nul >= 0)
        name.truncate(nul);
    return stream.status() == QDataStream::Ok && body.size() >= 2 && QString::fromLatin1(name) == blockName
        && qChecksum(body.constData(), uint(body.size() - 2)) == checksum;
}

bool InstanceServer::readFrameHeader(QLocalSocket *connection, quint8 next)
{
    // A partial header is left in the buffer and read whole once the rest has come.
    if (!connections.contains(connection) || connection->bytesAvailable() < 8)
        return false;
    quint64 length = 0;
    if (!parseFrameHeader(connection->read(8), &length)) {
        closeConnection(connection);
        return false;
    }
    if (length >= LargeFrame)
        largeFrameHolders.insert(connection);
    ConnectionRecord &record = connections[connection];
    record.messageLength = length;
    record.stage = next;
    // The header counts as a frame of its own, so one message restarts the idle timer twice and is
    // answered with two newlines.
    frameCompleted(connection);
    sendAcknowledgement(connection);
    return true;
}

bool InstanceServer::hasCompleteFrame(QLocalSocket *connection) const
{
    const auto found = connections.constFind(connection);
    // A length of 0 is complete at once: an empty message is still emitted, while an empty init
    // body fails to parse and closes the connection.
    return found != connections.constEnd() && quint64(connection->bytesAvailable()) >= found->messageLength;
}

bool InstanceServer::readFrameBody(QLocalSocket *connection)
{
    if (!hasCompleteFrame(connection))
        return false;
    const QByteArray body = connection->read(qint64(connections[connection].messageLength));
    quint8 type = SingleApplicationPrivate::InvalidConnection;
    quint32 instance = 0;
    if (!parseInitMessage(body, blockName, &type, &instance)) {
        closeConnection(connection);
        return false;
    }
    ConnectionRecord &record = connections[connection];
    record.instanceNumber = instance;
    record.stage = ConnectionRecord::MessageHeader;
    frameCompleted(connection);
    // Other connection types are accepted and acknowledged without the signal.
    if (type == SingleApplicationPrivate::NewInstance
        || (type == SingleApplicationPrivate::SecondaryInstance
            && (options & SingleApplication::SecondaryNotification)))
        emit instanceStarted();
    sendAcknowledgement(connection);
    return true;
}

bool InstanceServer::slotDataAvailable(QLocalSocket *connection, quint32 instance)
{
    if (!hasCompleteFrame(connection))
        return false;
    ConnectionRecord &record = connections[connection];
    const QByteArray message = connection->read(qint64(record.messageLength));
    // Back to waiting for a header before the signal goes out, so receivers find the record ready
    // for the next message.
    record.stage = ConnectionRecord::MessageHeader;
    frameCompleted(connection);
    sendAcknowledgement(connection);
    emit receivedMessage(instance, message);
    return true;
}

void InstanceServer::slotClientConnectionClosed(QLocalSocket *connection, quint32 instance)
{
    const auto found = connections.constFind(connection);
    if (found == connections.constEnd() || found->closing)
        return;
    // A complete final message that came with the closing is still delivered.
    if (found->stage == ConnectionRecord::MessageBody && connection->bytesAvailable() > 0)
        slotDataAvailable(connection, instance);
}

void InstanceServer::sendAcknowledgement(QLocalSocket *connection)
{
    connection->putChar('\n');
    // Writes the byte out now instead of when the event loop next turns.
    connection->flush();
}
