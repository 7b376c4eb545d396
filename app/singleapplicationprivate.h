#ifndef SINGLEAPPLICATIONPRIVATE_H
#define SINGLEAPPLICATIONPRIVATE_H

#include <QHash>
#include <QObject>
#include <QStringList>

class LocalListener;
class QLocalSocket;
class QSharedMemory;
class QTimer;
class SingleApplication;

// The shared block of a group, 152 bytes in native byte order.
struct InstancesBlock
{
    quint8 primary;
    quint8 padding1[3];
    quint32 secondaryCount;
    qint64 primaryPid;
    char primaryUser[128];
    quint16 checksum;
    quint8 padding2[6];
};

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
};

class SingleApplicationPrivate : public QObject
{
    Q_OBJECT

public:
    enum ConnectionType : quint8 { InvalidConnection = 0, NewInstance = 1, SecondaryInstance = 2, Reconnect = 3 };

    // A connection that sends no complete frame for this long is closed.
    static const int IdleTimeout = 5000;
    // Connections beyond this many are closed at once.
    static const int MaximumConnections = 64;

    explicit SingleApplicationPrivate(SingleApplication *application);
    ~SingleApplicationPrivate() override;

    static QString composeBlockName(int options, const QString &applicationName, const QString &organizationName,
                                    const QString &organizationDomain, const QStringList &userData,
                                    const QString &version, const QByteArray &executable, const QString &userName);
    // The socket path of the primary's local server for a block name.
    static QString serverPath(const QString &blockName);
    // Whether the process at the other end of a connected local socket runs as this effective user.
    static bool peerHasSameUser(qintptr descriptor);
    static bool processIsGone(qint64 pid);
    static QString currentUserName();
    static void sleepRandomly();

    void appendAppData(const QString &data);
    void computeBlockName();
    quint16 computeBlockChecksum() const;
    void initBlock();
    // Marks the block as having no primary instance; the caller holds the block's lock.
    void clearPrimary();
    void startServer();
    void registerSecondary();
    bool connectToPrimaryInstance(int msecs, quint8 type);
    bool sendFramedMessage(int msecs, const QByteArray &body);
    bool sendAcknowledgedFrame(int msecs, const QByteArray &bytes);

    // The fields of an init message for this block name; false for a malformed or foreign one.
    static bool parseInitMessage(const QByteArray &body, const QString &blockName, quint8 *type, quint32 *instance);
    // The body length of an 8-byte frame header; false when it is beyond the largest frame.
    static bool parseFrameHeader(const QByteArray &header, quint64 *length);

    bool readFrameHeader(QLocalSocket *socket, quint8 next);
    bool readFrameBody(QLocalSocket *socket);
    bool hasCompleteFrame(QLocalSocket *socket) const;
    void sendAcknowledgement(QLocalSocket *socket);

    // Joins or founds the group (construction steps 3 to 7); may end the process.
    void joinGroup(bool allowSecondary, int timeout);

    InstancesBlock *block() const;
    [[noreturn]] void fatal(const char *text);

    SingleApplication *q;
    int options = 0;
    QString blockName;
    QSharedMemory *memory = nullptr;
    QLocalSocket *socket = nullptr;
    LocalListener *server = nullptr;
    quint32 instanceNumber = 0;
    QStringList appData;
    QHash<QLocalSocket *, ConnectionRecord> connections;
    // No usable group (a block of another user, or a server that could not listen): this
    // instance runs on its own and sends nothing.
    bool independent = false;

public slots:
    void slotConnectionEstablished(QLocalSocket *connection);
    bool slotDataAvailable(QLocalSocket *socket, quint32 instance);
    void slotClientConnectionClosed(QLocalSocket *socket, quint32 instance);

private:
    void dispatch(QLocalSocket *socket);
    void closeConnection(QLocalSocket *socket);
    void frameCompleted(QLocalSocket *socket);
    void writePrimary();
};

#endif // SINGLEAPPLICATIONPRIVATE_H
