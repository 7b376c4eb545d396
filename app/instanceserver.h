#ifndef INSTANCESERVER_H
#define INSTANCESERVER_H

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

class LocalListener;
class QLocalSocket;
class QTimer;

// One accepted connection of the primary's local server.
struct ConnectionRecord
{
    enum Stage : quint8 { InitHeader = 0, InitBody = 1, MessageHeader = 2, MessageBody = 3 };

    quint64 messageLength = 0;
    quint32 instanceNumber = 0;
    quint8 stage = InitHeader;
    bool closing = false;
    // Restarted by every complete frame; a connection that sends none in time is closed.
    QTimer *idleTimer = nullptr;
    // When the connection was accepted or last completed a frame, on the server's clock.
    qint64 lastFrame = 0;
};

// The primary instance's side of the single-instance protocol: it listens on the group's local
// socket, reads the frames of each connection, answers each frame with its acknowledgement and
// emits the messages. It runs on a thread of its own, so that a second start is answered while
// the GUI thread is busy; its signals reach the GUI thread queued.
class InstanceServer : public QObject
{
    Q_OBJECT

public:
    // A connection that sends no complete frame for this long is closed.
    static const int IdleTimeout = 5000;
    // At most this many connections are open: a further one takes the place of the one that has
    // been idle longest, so that idle connections cannot keep a second start out.
    static const int MaximumConnections = 64;
    // Once the last connection that announced a frame of this size or more is gone, the memory
    // that held its bytes is given back to the system.
    static const quint64 LargeFrame = 64 * 1024;

    // options: the option word of SingleApplication (user scope, secondary notification).
    InstanceServer(const QString &blockName, int options);
    ~InstanceServer() override;

    // Binds and listens at path; false with errorString() when that failed. Called on the
    // server's thread.
    Q_INVOKABLE bool listen(const QString &path);
    QString errorString() const { return error; }

    // The fields of an init message for this block name; false for a malformed or foreign one.
    static bool parseInitMessage(const QByteArray &body, const QString &blockName, quint8 *type, quint32 *instance);
    // The body length of an 8-byte frame header; false when it is beyond the largest frame.
    static bool parseFrameHeader(const QByteArray &header, quint64 *length);

signals:
    void instanceStarted();
    void receivedMessage(quint32 instanceId, const QByteArray &message);

private:
    void slotConnectionEstablished(QLocalSocket *connection);
    bool slotDataAvailable(QLocalSocket *socket, quint32 instance);
    void slotClientConnectionClosed(QLocalSocket *socket, quint32 instance);
    void dispatch(QLocalSocket *socket);
    bool readFrameHeader(QLocalSocket *socket, quint8 next);
    bool readFrameBody(QLocalSocket *socket);
    bool hasCompleteFrame(QLocalSocket *socket) const;
    void sendAcknowledgement(QLocalSocket *socket);
    void closeConnection(QLocalSocket *socket);
    void frameCompleted(QLocalSocket *socket);
    // Closes the connection that completed a frame longest ago.
    void closeIdlest();

    const QString blockName;
    const int options;
    LocalListener *listener = nullptr;
    QHash<QLocalSocket *, ConnectionRecord> connections;
    // Connections that announced a large frame, until they are deleted.
    QSet<QLocalSocket *> largeFrameHolders;
    QElapsedTimer clock;
    QString error;
};

#endif // INSTANCESERVER_H
