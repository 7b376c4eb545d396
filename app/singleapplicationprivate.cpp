/*
 * Decides at start which role a process takes in its group, and carries messages to the primary.
 * joinGroup attaches the shared block, whose lock lets one start at a time choose, and then starts
 * the server, registers a secondary, or notifies the primary and exits. Each change to the block
 * ends by renewing its checksum, so that a later start can notice a change that was broken off. A
 * sender connects to the path derived from the block name, introduces itself with an init message
 * and sends frames, waiting for an acknowledgement after header and body.
 */
#include "app/singleapplicationprivate.h"

#include "app/instanceserver.h"
#include "app/runtimefolder.h"
#include "app/sharedblock.h"
#include "app/singleapplication.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

// Processes map the same bytes, so the layout must not shift: the user name ends at 16 + 128 =
// 144, and the checksum with its padding fills 8 more, giving 152.
static_assert(sizeof(InstancesBlock) == 152, "the shared block is 152 bytes");
static_assert(offsetof(InstancesBlock, secondaryCount) == 4, "secondary count at offset 4");
static_assert(offsetof(InstancesBlock, primaryPid) == 8, "process id at offset 8");
static_assert(offsetof(InstancesBlock, primaryUser) == 16, "user name at offset 16");
static_assert(offsetof(InstancesBlock, checksum) == 144, "checksum at offset 144");

namespace {
// The checksum covers bytes 0 to 143, padding included, and stops before itself.
constexpr int checkedBytes = offsetof(InstancesBlock, checksum);

// A file of the group in the runtime folder; empty when that folder cannot be used.
QString runtimeFile(const QString &name)
{
    const QString folder = RuntimeFolder::path();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

// Eight bytes, most significant first: a length of 55 becomes seven zero bytes and 0x37.
QByteArray lengthHeader(quint64 length)
{
    QByteArray header;
    QDataStream stream(&header, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_6);
    stream << length;
    return header;
}
} // namespace

SingleApplicationPrivate::SingleApplicationPrivate(SingleApplication *application)
    : QObject(application), q(application)
{
}

SingleApplicationPrivate::~SingleApplicationPrivate()
{
    if (socket) {
        socket->close();
        delete socket;
        socket = nullptr;
    }
    if (!memory)
        return;
    // The lock is held until the server is stopped and the block cleared, so a start waiting for
    // it finds no primary and can take over. Where this process already holds the lock, as on the
    // way through fatal(), taking it again does not block, because both requests come from the
    // same open file.
    memory->lock();
    if (server) {
        stopServer();
        clearPrimary();
    }
    memory->unlock();
    delete memory;
    memory = nullptr;
}

QString SingleApplicationPrivate::composeBlockName(int options, const QString &applicationName,
                                                   const QString &organizationName, const QString &organizationDomain,
                                                   const QStringList &userData, const QString &version,
                                                   const QByteArray &executable, const QString &userName)
{
    // Every member must feed the same pieces in the same order to arrive at the same name; a
    // changed order or an added piece would split the group from instances already running.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData("SingleApplication", 17);
    hash.addData(applicationName.toUtf8());
    hash.addData(organizationName.toUtf8());
    hash.addData(organizationDomain.toUtf8());
    if (!userData.isEmpty())
        hash.addData(userData.join(QString()).toUtf8());
    if (!(options & SingleApplication::ExcludeAppVersion))
        hash.addData(version.toUtf8());
    if (!(options & SingleApplication::ExcludeAppPath))
        hash.addData(executable);
    if (options & SingleApplication::User)
        hash.addData(userName.toUtf8());
    // The 32 bytes of the hash become 44 Base64 characters. A slash among them would act as a
    // folder separator in the paths built from the name.
    return QString::fromLatin1(hash.result().toBase64().replace('/', '_'));
}

QString SingleApplicationPrivate::serverPath(const QString &blockName)
{
    return runtimeFile(blockName);
}

QString SingleApplicationPrivate::blockPath(const QString &blockName)
{
    return runtimeFile(blockName + QStringLiteral(".block"));
}

bool SingleApplicationPrivate::peerHasSameUser(qintptr descriptor)
{
    struct ucred credentials;
    socklen_t length = sizeof credentials;
    // The kernel supplies these credentials, not the peer. An unconnected socket has descriptor -1
    // and counts as another user.
    if (descriptor < 0 || getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return length == sizeof credentials && credentials.uid == geteuid();
}

bool SingleApplicationPrivate::processIsGone(qint64 pid)
{
    // Signal 0 delivers nothing and only tests for the process. A failure with EPERM means that it
    // exists, so only ESRCH counts as gone. The test for pid > 0 matters because kill() takes 0
    // and -1 as groups of processes, and -1 is what a block without a primary holds.
    return pid > 0 && ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}

QString SingleApplicationPrivate::currentUserName()
{
    QString name;
    if (const struct passwd *entry = getpwuid(geteuid()))
        name = QString::fromLocal8Bit(entry->pw_name);
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    return name;
}

void SingleApplicationPrivate::sleepRandomly()
{
    // bounded(10) yields 0 to 9, so the pause is 8 to 17 ms; the random part keeps processes
    // started together from retrying in step.
    QThread::msleep(8 + QRandomGenerator::global()->bounded(10));
}

void SingleApplicationPrivate::appendAppData(const QString &data)
{
    appData.append(data);
}

void SingleApplicationPrivate::computeBlockName()
{
    // An AppImage is mounted at a new place on each start, so the program's own path would differ
    // between instances; APPIMAGE holds the path of the image file, which stays the same.
    QByteArray executable = qgetenv("APPIMAGE");
    if (executable.isEmpty())
        executable = QCoreApplication::applicationFilePath().toUtf8();
    blockName = composeBlockName(options, QCoreApplication::applicationName(), QCoreApplication::organizationName(),
                                 QCoreApplication::organizationDomain(), appData,
                                 QCoreApplication::applicationVersion(), executable, currentUserName());
}

InstancesBlock *SingleApplicationPrivate::block() const
{
    return static_cast<InstancesBlock *>(memory->data());
}

quint16 SingleApplicationPrivate::computeBlockChecksum() const
{
    return qChecksum(static_cast<const char *>(memory->data()), checkedBytes);
}

void SingleApplicationPrivate::clearPrimary()
{
    // secondaryCount is kept, so secondaries registered under the next primary do not repeat the
    // numbers of those still running.
    InstancesBlock *b = block();
    b->primary = 0;
    b->primaryPid = -1;
    std::memset(b->primaryUser, 0, sizeof b->primaryUser);
    b->checksum = computeBlockChecksum();
}

void SingleApplicationPrivate::initBlock()
{
    InstancesBlock *b = block();
    // Clears the padding too, since the checksum covers it. Secondary numbers begin again at 1
    // after this.
    std::memset(b, 0, sizeof *b);
    b->primary = 0;
    b->secondaryCount = 0;
    b->primaryPid = -1;
    b->checksum = computeBlockChecksum();
}

void SingleApplicationPrivate::writePrimary()
{
    InstancesBlock *b = block();
    b->primary = 1;
    b->primaryPid = QCoreApplication::applicationPid();
    std::memset(b->primaryUser, 0, sizeof b->primaryUser);
    // At most 127 of the 128 bytes are used, so the cleared field still ends in a zero byte.
    const QByteArray user = currentUserName().toUtf8().left(int(sizeof b->primaryUser) - 1);
    std::memcpy(b->primaryUser, user.constData(), size_t(user.size()));
    b->checksum = computeBlockChecksum();
}

void SingleApplicationPrivate::startServer()
{
    // The caller holds the block's lock until the server listens or has failed, so no other start
    // can act on this entry before the outcome is known.
    writePrimary();
    instanceNumber = 0;
    const QString path = serverPath(blockName);
    server = new InstanceServer(blockName, options);
    serverThread = new QThread;
    serverThread->setObjectName(QStringLiteral("SingleApplication server"));
    serverThread->start();
    if (serverThread->isRunning()) {
        server->moveToThread(serverThread);
        // A finishing thread still carries out deferred deletions, so the server is destroyed on
        // its own thread before wait() in stopServer() returns.
        connect(serverThread, &QThread::finished, server, &QObject::deleteLater);
    } else {
        // No thread could be made (a limit of the system): the server answers on this one.
        delete serverThread;
        serverThread = nullptr;
    }
    connect(server, &InstanceServer::receivedMessage, q, &SingleApplication::receivedMessage);
    connect(server, &InstanceServer::instanceStarted, q, &SingleApplication::instanceStarted);
    bool listening = false;
    // listen() has to run on the thread the server lives on, and the blocking call brings its
    // result back. With the server on this thread such a call would deadlock, hence the direct one
    // below.
    if (serverThread)
        QMetaObject::invokeMethod(
            server, [this, path] { return server->listen(path); }, Qt::BlockingQueuedConnection, &listening);
    else
        listening = server->listen(path);
    if (!listening) {
        // The error text belongs to the server and must be read before stopServer() deletes it.
        std::fprintf(stderr, "SingleApplication: could not listen on %s: %s\n", qPrintable(path),
                     qPrintable(server->errorString()));
        stopServer();
        clearPrimary();
        independent = true;
    }
}

void SingleApplicationPrivate::stopServer()
{
    // The server goes with its thread, and with it the listener and its connections.
    if (serverThread) {
        // The order matters: a QThread must not be deleted while it runs, and wait() also ensures
        // that the server is gone.
        serverThread->quit();
        serverThread->wait();
        delete serverThread;
        serverThread = nullptr;
    } else {
        delete server;
    }
    server = nullptr;
}

void SingleApplicationPrivate::registerSecondary()
{
    InstancesBlock *b = block();
    // Counts registrations, not living secondaries: nothing lowers it when one ends. With 2 in the
    // block this instance becomes number 3; 0 is the primary's.
    b->secondaryCount += 1;
    b->checksum = computeBlockChecksum();
    instanceNumber = b->secondaryCount;
}

void SingleApplicationPrivate::fatal(const char *text)
{
    qCritical("%s", text);
    // Reads the error from the block, so memory must be set here and the deletion has to come
    // after.
    qCritical("SingleApplication: %d %s", int(memory->error()), qPrintable(memory->errorString()));
    delete this;
    std::exit(1);
}

void SingleApplicationPrivate::joinGroup(bool allowSecondary, int timeout)
{
    // The members of a group meet only in a folder that nobody else can reach.
    QString problem;
    QString passedOver;
    const QString folder = RuntimeFolder::path(&problem, &passedOver);
    if (!passedOver.isEmpty())
        std::fprintf(stderr, "SingleApplication: the runtime folder %s; the instances meet in %s instead.\n",
                     qPrintable(passedOver), qPrintable(folder));
    if (folder.isEmpty()) {
        std::fprintf(stderr,
                     "SingleApplication: the runtime folder %s; running as an independent instance, without "
                     "hand-over of files. XDG_RUNTIME_DIR should name a folder of this user with mode 0700.\n",
                     qPrintable(problem));
        independent = true;
        return;
    }

    // The block lies in that folder too, so no other user can make it first or write it.
    memory = new SharedBlock(blockPath(blockName), int(sizeof(InstancesBlock)));
    // On success the lock is held from here to the end, apart from the pauses in the checksum
    // loop, so two starts cannot both find the group without a primary.
    if (!memory->attachLocked()) {
        if (memory->error() != SharedBlock::NotOwn)
            fatal("SingleApplication: Unable to create block.");
        std::fprintf(stderr,
                     "SingleApplication: the shared block is not used: %s; running as an independent instance.\n",
                     qPrintable(memory->errorString()));
        delete memory;
        memory = nullptr;
        independent = true;
        return;
    }
    // Nobody else attached: the block is new, or left by processes that ended without cleaning up.
    if (memory->wasAlone())
        initBlock();

    QElapsedTimer wait;
    wait.start();
    // The lock is released during each pause so that another member can get at the block. After 5
    // seconds the block is begun afresh, which makes the checksum match and ends the loop at the
    // next test.
    while (block()->checksum != computeBlockChecksum()) {
        if (wait.elapsed() > 5000) {
            qWarning("SingleApplication: Shared memory block has been in an inconsistent state from more than 5s. "
                     "Assuming primary instance failure.");
            initBlock();
        }
        memory->unlock();
        sleepRandomly();
        if (!memory->lock())
            fatal("SingleApplication: Unable to lock memory after random wait.");
    }

    InstancesBlock *b = block();
    // A primary that was killed leaves its mark set, and wasAlone() does not reveal it while
    // secondaries stay attached; its missing process does.
    if (b->primary == 0 || processIsGone(b->primaryPid)) {
        if (b->primary != 0)
            initBlock();
        startServer();
    } else if (allowSecondary) {
        registerSecondary();
        if (options & SingleApplication::SecondaryNotification)
            connectToPrimaryInstance(timeout, SecondaryInstance);
    } else {
        // Released first, so that other starts need not wait out this connection. The process ends
        // with code 0 whether or not the primary was reached.
        memory->unlock();
        connectToPrimaryInstance(timeout, NewInstance);
        delete this;
        std::exit(0);
    }
    memory->unlock();
}

bool SingleApplicationPrivate::connectToPrimaryInstance(int msecs, quint8 type)
{
    QElapsedTimer timer;
    timer.start();
    if (!socket)
        socket = new QLocalSocket(this);
    // The init message has already gone out on an open connection and is not repeated.
    if (socket->state() == QLocalSocket::ConnectedState)
        return true;

    const QString path = serverPath(blockName);
    for (;;) {
        sleepRandomly();
        if (socket->state() == QLocalSocket::UnconnectedState)
            socket->connectToServer(path, QIODevice::ReadWrite);
        // msecs covers the whole call: of 100 ms, a first pause of 12 leaves 88 for connecting. A
        // refused attempt returns the socket to the unconnected state, and the next round tries
        // again until the time is used up.
        const int remaining = msecs - int(timer.elapsed());
        if (socket->state() == QLocalSocket::ConnectingState && remaining > 0)
            socket->waitForConnected(remaining);
        if (socket->state() == QLocalSocket::ConnectedState)
            break;
        if (timer.elapsed() >= msecs)
            return false;
    }

    // The server at this path must be our own user's process: the bytes we send become files it opens.
    if ((options & SingleApplication::User) && !peerHasSameUser(socket->socketDescriptor())) {
        socket->abort();
        return false;
    }

    QByteArray init;
    QDataStream stream(&init, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_6);
    stream << blockName.toLatin1() << type << instanceNumber;
    // Computed over the bytes written so far, before it is appended itself: 4 for the length of
    // the name, 44 for the name, 1 for the type and 4 for the number make 53, and the message is
    // 55 bytes long.
    stream << qChecksum(init.constData(), uint(init.size()));
    return sendFramedMessage(msecs - int(timer.elapsed()), init);
}

bool SingleApplicationPrivate::sendFramedMessage(int msecs, const QByteArray &body)
{
    QElapsedTimer timer;
    timer.start();
    if (!sendAcknowledgedFrame(msecs, lengthHeader(quint64(body.size()))))
        return false;
    // The body follows only once the header is acknowledged, and gets the time left: 70 ms if the
    // header took 30 of 100.
    return sendAcknowledgedFrame(msecs - int(timer.elapsed()), body);
}

bool SingleApplicationPrivate::sendAcknowledgedFrame(int msecs, const QByteArray &bytes)
{
    socket->write(bytes);
    socket->flush();
    // An acknowledgement that is already here is taken even when no time is left. One byte is
    // consumed per frame, so the next frame waits for its own.
    if (socket->bytesAvailable() < 1) {
        if (msecs <= 0 || !socket->waitForReadyRead(msecs))
            return false;
    }
    char acknowledgement;
    return socket->getChar(&acknowledgement);
}
