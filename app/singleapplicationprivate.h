#ifndef SINGLEAPPLICATIONPRIVATE_H
#define SINGLEAPPLICATIONPRIVATE_H

#include <QObject>
#include <QStringList>

class InstanceServer;
class QLocalSocket;
class QThread;
class SharedBlock;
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

class SingleApplicationPrivate : public QObject
{
    Q_OBJECT

public:
    enum ConnectionType : quint8 { InvalidConnection = 0, NewInstance = 1, SecondaryInstance = 2, Reconnect = 3 };

    explicit SingleApplicationPrivate(SingleApplication *application);
    ~SingleApplicationPrivate() override;

    static QString composeBlockName(int options, const QString &applicationName, const QString &organizationName,
                                    const QString &organizationDomain, const QStringList &userData,
                                    const QString &version, const QByteArray &executable, const QString &userName);
    // The socket path of the primary's local server for a block name, in the runtime folder; empty
    // when that folder cannot be used.
    static QString serverPath(const QString &blockName);
    // The path of the group's shared block, in the runtime folder; empty when that folder cannot
    // be used.
    static QString blockPath(const QString &blockName);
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
    // Makes this instance the primary: the server listens on a thread of its own.
    void startServer();
    // Stops the server and waits for its thread.
    void stopServer();
    void registerSecondary();
    bool connectToPrimaryInstance(int msecs, quint8 type);
    bool sendFramedMessage(int msecs, const QByteArray &body);
    bool sendAcknowledgedFrame(int msecs, const QByteArray &bytes);

    // Joins or founds the group (construction steps 3 to 7); may end the process.
    void joinGroup(bool allowSecondary, int timeout);

    InstancesBlock *block() const;
    [[noreturn]] void fatal(const char *text);

    SingleApplication *q;
    int options = 0;
    QString blockName;
    SharedBlock *memory = nullptr;
    QLocalSocket *socket = nullptr;
    // Non-null exactly in the primary; it lives on serverThread.
    InstanceServer *server = nullptr;
    QThread *serverThread = nullptr;
    quint32 instanceNumber = 0;
    QStringList appData;
    // No usable group (no runtime folder, a block of another user, or a server that could not listen): this
    // instance runs on its own and sends nothing.
    bool independent = false;

private:
    void writePrimary();
};

#endif // SINGLEAPPLICATIONPRIVATE_H
