#include "app/filehandover.h"
#include "app/heapsettings.h"
#include "app/instanceserver.h"
#include "app/sharedblock.h"
#include "app/singleapplication.h"
#include "app/singleapplicationprivate.h"
#include "tests/support/modalanswerer.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSharedMemory>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const char instanceArgument[] = "--instance";

class TestApplication : public SingleApplication
{
public:
    using SingleApplication::SingleApplication;
    QString blockName() const { return d->blockName; }
};

void say(const QByteArray &line)
{
    std::fprintf(stdout, "%s\n", line.constData());
    std::fflush(stdout);
}

// A group member as start-up uses it: the primary reports what it receives, a secondary with
// files hands them over, and an instance that keeps running reports the files it opens itself.
// A primary started with CORVALE_TEST_BUSY_UNTIL keeps its GUI thread busy, once it runs, until the
// file named there exists.
// It ends when its standard input closes.
int runInstance(int argc, char *argv[])
{
    TestApplication application(argc, argv, true, SingleApplication::User, 100);
    say("name:" + application.blockName().toLatin1());
    const QStringList files = application.arguments().mid(2);
    if (application.isPrimaryInstance()) {
        QObject::connect(&application, &SingleApplication::receivedMessage,
                         [](quint32, const QByteArray &message) { say("received:" + message.toBase64()); });
        say("primary");
        const QString busyUntil = qEnvironmentVariable("CORVALE_TEST_BUSY_UNTIL");
        if (!busyUntil.isEmpty()) {
            QTimer::singleShot(0, [busyUntil] {
                say("busy");
                while (!QFileInfo::exists(busyUntil))
                    QThread::msleep(10);
                say("idle");
            });
        }
    } else if (!files.isEmpty()) {
        // The step of start-up; the boxes it shows are closed, and reported.
        ModalAnswerer answerer;
        const int code = FileHandOver::atStartUp(application, files);
        for (const ModalAnswerer::Box &box : answerer.boxes())
            say("box:" + box.title.toUtf8() + ":" + box.text.toUtf8());
        if (code >= 0)
            return code;
        say("running " + QByteArray::number(application.instanceNumber()));
    } else {
        say("running " + QByteArray::number(application.instanceNumber()));
    }
    for (const QString &file : files)
        say("open:" + QFileInfo(file).absoluteFilePath().toUtf8());
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input]() {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return application.exec();
}

// One helper process of the test, with its output collected line by line.
class Instance
{
public:
    Instance(const QString &program, const QStringList &files, const QString &folder = QString(),
             const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        if (!folder.isEmpty())
            process.setWorkingDirectory(folder);
        process.setProcessEnvironment(environment);
        process.start(program, QStringList(instanceArgument) + files);
    }
    ~Instance() { end(); }

    qint64 pid() const { return process.processId(); }

    // The waits are generous: they end as soon as the line comes, and the helpers start slowly
    // beside a load.
    bool waitForLine(const QByteArray &line, int msecs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!hasLine(line)) {
            if (timer.elapsed() > msecs || process.state() == QProcess::NotRunning)
                return hasLine(line);
            process.waitForReadyRead(50);
        }
        return true;
    }

    QByteArray lineStartingWith(const QByteArray &prefix, int msecs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            collect();
            for (const QByteArray &line : lines)
                if (line.startsWith(prefix))
                    return line.mid(prefix.size());
            if (timer.elapsed() > msecs || process.state() == QProcess::NotRunning)
                return QByteArray();
            process.waitForReadyRead(50);
        }
    }

    QByteArray errors()
    {
        stderrText += process.readAllStandardError();
        return stderrText;
    }

    void end()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGCONT);
        process.closeWriteChannel();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

    QProcess process;

private:
    void collect()
    {
        buffer += process.readAllStandardOutput();
        int end;
        while ((end = buffer.indexOf('\n')) >= 0) {
            lines.append(buffer.left(end));
            buffer.remove(0, end + 1);
        }
    }
    bool hasLine(const QByteArray &line)
    {
        collect();
        return lines.contains(line);
    }

    QByteArray buffer;
    QByteArrayList lines;
    QByteArray stderrText;
};

QByteArray frame(const QByteArray &body, quint64 announced)
{
    QByteArray header;
    QDataStream stream(&header, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_6);
    stream << announced;
    return header + body;
}

QByteArray frame(const QByteArray &body)
{
    return frame(body, quint64(body.size()));
}

QByteArray initMessage(const QString &name, bool rightChecksum = true)
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_6);
    stream << name.toLatin1() << quint8(3) << quint32(7);
    stream << quint16(qChecksum(body.constData(), uint(body.size())) ^ (rightChecksum ? 0 : 1));
    return body;
}
} // namespace

// Runs work in a child process as the user uid (the same user when uid is negative); its result
// is the child's exit code, or -1.
int runAs(int uid, const std::function<int()> &work)
{
    const pid_t child = fork();
    if (child == 0) {
        alarm(10);
        if (uid >= 0 && (setgid(gid_t(uid)) != 0 || setuid(uid_t(uid)) != 0))
            _exit(100);
        _exit(work());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The resident memory of the process, in MiB.
qint64 residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE) / (1 << 20);
}

// The highest descriptor the process holds.
int highestDescriptor()
{
    int highest = 2;
    for (const QString &name :
         QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        highest = qMax(highest, name.toInt());
    return highest;
}

class TestSingleApplication : public QObject
{
    Q_OBJECT

    // A client that sends the init and one message gets both acknowledged and the message delivered.
    void expectMessageDelivered()
    {
        QSignalSpy received(&application, &SingleApplication::receivedMessage);
        QLocalSocket client;
        client.connectToServer(SingleApplicationPrivate::serverPath(application.blockName()));
        QVERIFY(client.waitForConnected(1000));
        client.write(frame(initMessage(application.blockName())) + frame("still here"));
        client.flush();
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(1).toByteArray(), QByteArray("still here"));
    }

public:
    explicit TestSingleApplication(TestApplication &application) : application(application) { }

private slots:
    void initTestCase()
    {
        QVERIFY(application.isPrimaryInstance());
        QCOMPARE(application.instanceNumber(), 0u);
        QCOMPARE(application.primaryProcessId(), QCoreApplication::applicationPid());
        QCOMPARE(application.primaryUserName(), SingleApplication::currentUserName());
        QVERIFY(!application.sendToPrimary("x", 100));
    }

    void blockName_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<QStringList>("identity"); // application, organisation, domain, version
        QTest::addColumn<QStringList>("userData");
        QTest::addColumn<QByteArray>("executable");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("user scope") << 0x01 << QStringList {"Corvale", "", "", ""} << QStringList()
                                    << QByteArray("/opt/corvale/corvale") << "alice"
                                    << "jiCHe5+AspKIsdR+M0c75PQsJZ4LP+N3Pj8aZFBzvkw=";
        QTest::newRow("no version, no path, user data")
            << 0x19 << QStringList {"corvale", "Varnek", "varnek.example", "1.2.1"} << QStringList {"ab", "c"}
            << QByteArray("/x") << "bob"
            << "OfcO+4BZ3_vk0Bc1j7F_vKvwRgnmAFIGEDL8kuqxI+w=";
        QTest::newRow("no user") << 0x00 << QStringList {"Corvale", "", "", "1.2.1"} << QStringList()
                                 << QByteArray("/usr/bin/corvale") << "carol"
                                 << "BkPMgNaLlhsow8OC3JouTtT0t+GochlmepBVAgoKJP4=";
    }

    void blockName()
    {
        QFETCH(int, options);
        QFETCH(QStringList, identity);
        QFETCH(QStringList, userData);
        QFETCH(QByteArray, executable);
        QFETCH(QString, userName);
        QFETCH(QString, expected);
        QCOMPARE(SingleApplicationPrivate::composeBlockName(options, identity[0], identity[1], identity[2], userData,
                                                            identity[3], executable, userName),
                 expected);
    }

    void rawFrames_data()
    {
        const QString name = application.blockName();
        const QByteArray init = frame(initMessage(name));
        QTest::addColumn<QByteArrayList>("writes");
        QTest::addColumn<int>("acknowledgements");
        QTest::addColumn<QByteArrayList>("messages");
        QTest::addColumn<bool>("closed");
        QTest::newRow("init") << QByteArrayList {init.left(8), init.mid(8)} << 2 << QByteArrayList() << false;
        QTest::newRow("message") << QByteArrayList {init, frame("a\nb")} << 4 << QByteArrayList {"a\nb"} << false;
        QTest::newRow("wrong name") << QByteArrayList {frame(initMessage(name + "x"))} << 1 << QByteArrayList() << true;
        QTest::newRow("wrong checksum") << QByteArrayList {frame(initMessage(name, false))} << 1 << QByteArrayList()
                                        << true;
        QTest::newRow("oversized init header")
            << QByteArrayList {frame(QByteArray(), 1048577)} << 0 << QByteArrayList() << true;
        QTest::newRow("oversized message header")
            << QByteArrayList {init, frame(QByteArray(), 1048577)} << 2 << QByteArrayList() << true;
        QTest::newRow("empty message") << QByteArrayList {init, frame(QByteArray())} << 4 << QByteArrayList {""}
                                       << false;
        QTest::newRow("header and body at once, more behind")
            << QByteArrayList {init + frame("abc") + "xyz"} << 4 << QByteArrayList {"abc"} << false;
        QTest::newRow("two messages at once")
            << QByteArrayList {init + frame("one") + frame("two")} << 6 << QByteArrayList {"one", "two"} << false;
        QTest::newRow("body in pieces") << QByteArrayList {init, frame("abcdef").left(11), "def"} << 4
                                        << QByteArrayList {"abcdef"} << false;
    }

    void rawFrames()
    {
        QFETCH(QByteArrayList, writes);
        QFETCH(int, acknowledgements);
        QFETCH(QByteArrayList, messages);
        QFETCH(bool, closed);

        QSignalSpy received(&application, &SingleApplication::receivedMessage);
        QLocalSocket client;
        client.connectToServer(SingleApplicationPrivate::serverPath(application.blockName()));
        QVERIFY(client.waitForConnected(1000));
        QByteArray answers;
        for (const QByteArray &bytes : writes) {
            client.write(bytes);
            client.flush();
            QTest::qWait(30);
            answers += client.readAll();
        }
        QTest::qWait(100);
        answers += client.readAll();
        QCOMPARE(answers, QByteArray(acknowledgements, '\n'));
        QCOMPARE(client.state() == QLocalSocket::UnconnectedState, closed);
        QCOMPARE(received.count(), messages.size());
        for (int i = 0; i < messages.size(); ++i) {
            QCOMPARE(received.at(i).at(0).value<quint32>(), 7u);
            QCOMPARE(received.at(i).at(1).toByteArray(), messages.at(i));
        }
    }

    // Idle connections neither pile up nor stay: the hand-over keeps working for the next start.
    void idleConnections()
    {
        const QString path = SingleApplicationPrivate::serverPath(application.blockName());
        QVector<QLocalSocket *> idle;
        for (int i = 0; i < 80; ++i) {
            auto *client = new QLocalSocket(this);
            client->connectToServer(path);
            QVERIFY(client->waitForConnected(1000));
            idle.append(client);
        }
        QTest::qWait(300);
        int open = 0;
        for (QLocalSocket *client : qAsConst(idle)) {
            client->waitForReadyRead(0);
            open += client->state() == QLocalSocket::ConnectedState;
        }
        QVERIFY2(open <= InstanceServer::MaximumConnections, qPrintable(QString::number(open)));
        QVERIFY(open > 0);

        // After five seconds without a complete frame every one of them is closed.
        QTest::qWait(InstanceServer::IdleTimeout + 500);
        for (QLocalSocket *client : qAsConst(idle)) {
            client->waitForReadyRead(0);
            QCOMPARE(client->state(), QLocalSocket::UnconnectedState);
        }
        qDeleteAll(idle);
        expectMessageDelivered();
    }

    // A flood of idle connections, more than the server keeps, does not keep a hand-over out.
    void idleFlood()
    {
        const QString path = SingleApplicationPrivate::serverPath(application.blockName());
        QVector<QLocalSocket *> idle;
        for (int i = 0; i < 2 * InstanceServer::MaximumConnections; ++i) {
            auto *client = new QLocalSocket(this);
            client->connectToServer(path);
            QVERIFY(client->waitForConnected(1000));
            idle.append(client);
        }
        QTest::qWait(100);
        expectMessageDelivered();
        qDeleteAll(idle);
    }

    // The server itself refuses a peer of another user that reached its socket: no acknowledgement
    // and no message.
    void serverChecksPeer()
    {
        if (geteuid() != 0)
            QSKIP("connecting as another user needs root");
        const QString path = SingleApplicationPrivate::serverPath(application.blockName());
        const QByteArray socketName = QFile::encodeName(path);
        const QByteArray folderName = QFile::encodeName(QFileInfo(path).absolutePath());
        const QByteArray bytes = frame(initMessage(application.blockName())) + frame("/home/other/planted.bdf");
        QSignalSpy received(&application, &SingleApplication::receivedMessage);
        // The socket made reachable for the other user, as a mistaken folder mode would.
        QCOMPARE(::chmod(folderName.constData(), 0711), 0);
        QCOMPARE(::chmod(socketName.constData(), 0777), 0);
        const pid_t child = fork();
        if (child == 0) {
            alarm(10);
            signal(SIGPIPE, SIG_IGN);
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(100);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            qstrncpy(address.sun_path, socketName.constData(), sizeof address.sun_path);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
                _exit(101);
            // A connection closed at once refuses the bytes: no acknowledgement either.
            if (::write(fd, bytes.constData(), size_t(bytes.size())) != ssize_t(bytes.size()))
                _exit(0);
            int acknowledgements = 0;
            pollfd wait = {fd, POLLIN, 0};
            char byte;
            while (::poll(&wait, 1, 1000) > 0 && ::read(fd, &byte, 1) == 1)
                ++acknowledgements;
            _exit(acknowledgements);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ::chmod(folderName.constData(), 0700);
        ::chmod(socketName.constData(), 0700);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QTest::qWait(200);
        QCOMPARE(received.count(), 0);
        expectMessageDelivered();
    }

    // A process out of descriptors cannot accept: the server stays, and accepts once it can.
    void acceptFailureKeepsServer()
    {
        const QString path = SingleApplicationPrivate::serverPath(application.blockName());
        const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(client >= 0);
        rlimit saved;
        getrlimit(RLIMIT_NOFILE, &saved);
        rlimit tight = saved;
        tight.rlim_cur = rlim_t(highestDescriptor() + 1);
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &tight), 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
        const bool connected = ::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        QTest::qWait(300); // accepting fails meanwhile
        setrlimit(RLIMIT_NOFILE, &saved);
        QVERIFY(connected);
        QVERIFY(QFileInfo::exists(path));
        QTest::qWait(300);
        ::close(client);
        expectMessageDelivered();
    }

    // The memory that held the frames of connections that went away goes back to the system.
    void heldFramesGiveMemoryBack()
    {
#ifdef CORVALE_SANITIZED
        QSKIP("The sanitizers' allocator keeps freed memory in quarantine, so the resident size does not fall.");
#endif
        const QByteArray path = QFile::encodeName(SingleApplicationPrivate::serverPath(application.blockName()));
        // Each announces a frame of the largest size and sends all of it but its last byte.
        const QByteArray bytes = frame(QByteArray(int(SingleApplication::MaximumFrameLength) - 1, 'x'),
                                       SingleApplication::MaximumFrameLength);
        const qint64 before = residentMiB();
        std::vector<int> clients;
        const auto closeClients = qScopeGuard([&clients] {
            for (int client : clients)
                ::close(client);
        });
        for (int i = 0; i < InstanceServer::MaximumConnections; ++i) {
            const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
            QVERIFY(::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
            clients.push_back(client);
            // The server reads on its own thread while this one waits in the write.
            QCOMPARE(::write(client, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        }
        QTRY_VERIFY2(residentMiB() > before + 48, qPrintable(QString::number(residentMiB() - before)));
        for (int client : clients)
            ::close(client);
        clients.clear();
        QTRY_VERIFY2(residentMiB() < before + 16, qPrintable(QString::number(residentMiB() - before)));
        expectMessageDelivered();
    }

    void peerCheck_data()
    {
        QTest::addColumn<int>("uid");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same user") << -1 << true;
        QTest::newRow("other user") << 65534 << false;
    }

    // The peer's identity comes from the kernel, not from anything it sends.
    void peerCheck()
    {
        QFETCH(int, uid);
        QFETCH(bool, accepted);
        if (uid >= 0 && geteuid() != 0)
            QSKIP("switching to another user needs root");
        const QString path = QStringLiteral("/tmp/corvale-peer-%1").arg(QCoreApplication::applicationPid());
        QLocalServer::removeServer(path);
        QLocalServer server;
        server.setSocketOptions(QLocalServer::WorldAccessOption);
        QVERIFY(server.listen(path));

        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            alarm(10);
            if (uid >= 0 && (setgid(gid_t(uid)) != 0 || setuid(uid_t(uid)) != 0))
                _exit(3);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            qstrncpy(address.sun_path, path.toLocal8Bit().constData(), sizeof address.sun_path);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
                _exit(4);
            char byte;
            while (::read(fd, &byte, 1) > 0) { }
            _exit(0);
        }
        const bool connected = server.waitForNewConnection(5000);
        QLocalSocket *connection = server.nextPendingConnection();
        const bool result = connection && SingleApplicationPrivate::peerHasSameUser(connection->socketDescriptor());
        if (connection)
            connection->abort();
        int status = 0;
        waitpid(child, &status, 0);
        QVERIFY(connected);
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(result, accepted);
    }

    void handOver()
    {
        const QString program = copyProgram();
        QVERIFY(QDir(folder.path()).mkdir("work"));
        const QString work = folder.path() + "/work";
        QVERIFY(touch(work + "/a.bdf") && touch(work + "/b.bdf"));

        Instance primary(program, {});
        QVERIFY(primary.waitForLine("primary"));
        Instance second(program, {"a.bdf", "b.bdf"}, work);
        QVERIFY(second.process.waitForFinished(60000));
        QCOMPARE(second.process.exitCode(), 0);
        QVERIFY(!second.errors().contains(FileHandOver::failureText()));
        QCOMPARE(QByteArray::fromBase64(primary.lineStartingWith("received:")),
                 QString(work + "/a.bdf\n" + work + "/b.bdf").toUtf8());
    }

    // A primary that lives but does not answer (stopped) is never joined by a second window: the
    // second start tries for a while, says so and opens nothing.
    void failedHandOver()
    {
        const QString program = copyProgram();
        const QString file = folder.path() + "/a.bdf";
        QVERIFY(touch(file));
        Instance primary(program, {});
        QVERIFY(primary.waitForLine("primary"));
        ::kill(pid_t(primary.pid()), SIGSTOP);
        Instance second(program, {file});
        QVERIFY(second.process.waitForFinished(10000));
        ::kill(pid_t(primary.pid()), SIGCONT);
        QCOMPARE(second.process.exitCode(), 1);
        QVERIFY(!second.waitForLine("open:" + file.toUtf8(), 0));
        QVERIFY(!second.errors().contains(FileHandOver::failureText()));
        const QByteArray reason = "the running instance (process " + QByteArray::number(primary.pid())
            + ") did not take the files; they were not opened.";
        QVERIFY(second.errors().contains("Corvale: " + reason));
        // Also in a box, for a start from a file manager.
        QCOMPARE(second.lineStartingWith("box:", 0), QFileInfo(program).fileName().toUtf8() + ":T" + reason.mid(1));
    }

    // A list of files too long for one frame is not sent: the second start says so on stderr and
    // in a box, and opens nothing.
    void tooLongListOfFiles()
    {
        const QString program = copyProgram();
        Instance primary(program, {});
        QVERIFY(primary.waitForLine("primary"));
        QStringList files;
        for (int i = 0; i < 600; ++i)
            files << QString(2000, QLatin1Char('a' + i % 26));
        Instance second(program, files, folder.path());
        QVERIFY(second.process.waitForFinished(10000));
        QCOMPARE(second.process.exitCode(), 1);
        const QByteArray reason = "the list of files is too long to pass to the running instance (process "
            + QByteArray::number(primary.pid()) + "); they were not opened.";
        QVERIFY(second.errors().contains("Corvale: " + reason));
        QCOMPARE(second.lineStartingWith("box:", 0), QFileInfo(program).fileName().toUtf8() + ":T" + reason.mid(1));
        QVERIFY(primary.lineStartingWith("received:", 500).isEmpty());
    }

    // The listener answers on its own thread: a hand-over ends while the primary's GUI thread is
    // busy, and the files arrive once it is free again.
    void handOverWhileBusy()
    {
        const QString program = copyProgram();
        const QString file = folder.path() + "/a.bdf";
        QVERIFY(touch(file));
        const QString free = folder.path() + "/free";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("CORVALE_TEST_BUSY_UNTIL", free);
        Instance primary(program, {}, QString(), environment);
        QVERIFY(primary.waitForLine("busy"));
        // The GUI thread stays busy until the test frees it: only the listener can have answered.
        Instance second(program, {file});
        QVERIFY(second.process.waitForFinished(60000));
        QCOMPARE(second.process.exitCode(), 0);
        QVERIFY(!primary.waitForLine("idle", 0));
        QVERIFY(!primary.waitForLine("received:" + file.toUtf8().toBase64(), 0));
        QVERIFY(touch(free));
        QVERIFY(primary.waitForLine("idle"));
        QCOMPARE(QByteArray::fromBase64(primary.lineStartingWith("received:")), file.toUtf8());
    }

    void deadPrimaryIsReplaced()
    {
        const QString program = copyProgram();
        const QString first = folder.path() + "/a.bdf";
        const QString second = folder.path() + "/b.bdf";
        QVERIFY(touch(first) && touch(second));
        Instance primary(program, {});
        QVERIFY(primary.waitForLine("primary"));
        Instance further(program, {});
        QVERIFY(further.waitForLine("running 1"));
        primary.process.kill();
        QVERIFY(primary.process.waitForFinished(3000));

        Instance replacement(program, {first});
        QVERIFY(replacement.waitForLine("primary"));
        QVERIFY(replacement.waitForLine("open:" + first.toUtf8()));
        Instance last(program, {second});
        QVERIFY(last.process.waitForFinished(60000));
        QCOMPARE(last.process.exitCode(), 0);
        QCOMPARE(QByteArray::fromBase64(replacement.lineStartingWith("received:")), second.toUtf8());
    }

    // A start that cannot listen leaves the primary role free for the next one.
    void listenFailure()
    {
        const QString program = copyProgram();
        const QString path = SingleApplicationPrivate::serverPath(blockNameOf(program));
        QVERIFY(QDir().mkpath(path + "/blocker"));
        Instance first(program, {});
        const bool independent = first.waitForLine("running 0");
        QTRY_VERIFY(first.errors().contains("could not listen on " + path.toUtf8()));
        QDir(path).removeRecursively();
        QVERIFY(independent);
        Instance second(program, {});
        QVERIFY(second.waitForLine("primary"));
    }

    void foreignSystemVBlock_data()
    {
        QTest::addColumn<int>("uid"); // of the block's maker; negative: this user
        QTest::addColumn<int>("mode");
        QTest::newRow("another user's, mode 0600") << 65534 << 0600;
        QTest::newRow("another user's, mode 0666") << 65534 << 0666;
        QTest::newRow("this user's, mode 0666") << -1 << 0666;
    }

    // The group is not kept in a block that anyone can make first: a System V block at the key of
    // the group's name (as QSharedMemory makes it) that records a living primary changes nothing.
    void foreignSystemVBlock()
    {
        QFETCH(int, uid);
        QFETCH(int, mode);
        if (uid >= 0 && geteuid() != 0)
            QSKIP("making a block as another user needs root");
        const QString program = copyProgram();
        const QByteArray keyFile = QFile::encodeName(QSharedMemory(blockNameOf(program)).nativeKey());
        const InstancesBlock planted = blockOfPrimary(1);
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t maker = fork();
        if (maker == 0) {
            ::close(ready[0]);
            alarm(60);
            if (uid >= 0 && (setgid(gid_t(uid)) != 0 || setuid(uid_t(uid)) != 0))
                _exit(1);
            const int key = ::open(keyFile.constData(), O_CREAT | O_EXCL | O_RDWR, 0640);
            const int segment = shmget(ftok(keyFile.constData(), 'Q'), sizeof planted, mode | IPC_CREAT | IPC_EXCL);
            void *at = segment >= 0 ? shmat(segment, nullptr, 0) : reinterpret_cast<void *>(-1);
            if (key < 0 || at == reinterpret_cast<void *>(-1))
                _exit(2);
            std::memcpy(at, &planted, sizeof planted);
            // Attached while it lives: a detach elsewhere does not remove the block.
            if (::write(ready[1], "!", 1) != 1)
                _exit(3);
            pause();
            _exit(0);
        }
        ::close(ready[1]);
        char byte = 0;
        const bool made = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        const auto removeBlock = qScopeGuard([maker, &keyFile] {
            ::kill(maker, SIGKILL);
            waitpid(maker, nullptr, 0);
            shmctl(shmget(ftok(keyFile.constData(), 'Q'), 0, 0), IPC_RMID, nullptr);
            ::unlink(keyFile.constData());
        });
        QVERIFY(made);

        const QString file = folder.path() + "/a.bdf";
        QVERIFY(touch(file));
        Instance primary(program, {});
        QVERIFY(primary.waitForLine("primary"));
        Instance second(program, {file});
        QVERIFY(second.process.waitForFinished(60000));
        QCOMPARE(second.process.exitCode(), 0);
        QCOMPARE(QByteArray::fromBase64(primary.lineStartingWith("received:")), file.toUtf8());
    }

    void blockFile_data()
    {
        QTest::addColumn<QString>("made"); // how the block file is made
        QTest::addColumn<QString>("fault"); // empty: the start becomes the primary
        QTest::newRow("left by ended processes, naming a living primary") << "left"
                                                                          << "";
        QTest::newRow("another user's") << "other user"
                                        << "is owned by user 65534";
        QTest::newRow("mode 0644") << "mode"
                                   << "has mode 0644, not 0600";
        QTest::newRow("a link in its place") << "link"
                                             << ": Too many levels of symbolic links";
    }

    // The block file is used only when it is this user's with mode 0600; one that no process is
    // attached to is begun afresh, whatever it records.
    void blockFile()
    {
        QFETCH(QString, made);
        QFETCH(QString, fault);
        if (made == "other user" && geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        const QString program = copyProgram();
        const QString path = SingleApplicationPrivate::blockPath(blockNameOf(program));
        const auto removeFile = qScopeGuard([&path] { QFile::remove(path); });
        const InstancesBlock left = blockOfPrimary(QCoreApplication::applicationPid());
        QFile file(made == "link" ? folder.path() + "/block" : path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(reinterpret_cast<const char *>(&left), sizeof left), qint64(sizeof left));
        file.close();
        const QByteArray name = QFile::encodeName(file.fileName());
        QCOMPARE(::chmod(name.constData(), made == "mode" ? 0644 : 0600), 0);
        if (made == "other user")
            QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
        if (made == "link")
            QVERIFY(QFile::link(file.fileName(), path));

        Instance first(program, {});
        if (fault.isEmpty()) {
            QVERIFY(first.waitForLine("primary"));
            return;
        }
        QVERIFY(first.waitForLine("running 0"));
        QTRY_VERIFY2(first.errors().contains("the shared block is not used: " + QFile::encodeName(path)
                                             + (fault.startsWith(':') ? "" : " ") + fault.toUtf8()),
                     first.errors().constData());
    }

    void unusableRuntimeFolder_data()
    {
        QTest::addColumn<QString>("made"); // how the runtime folder is made
        QTest::addColumn<QString>("fault");
        QTest::newRow("runtime-<user> and every folder after it of another user")
            << "other user"
            << "is owned by user 65534, and so are %1.1 to .9";
        QTest::newRow("XDG_RUNTIME_DIR of mode 0755") << "mode"
                                                      << "has mode 0755, not 0700";
    }

    // Without a folder of its own the group is not formed: every start says so and runs on its own
    // (a second start opens its files itself); no socket is bound in the working folder.
    void unusableRuntimeFolder()
    {
        QFETCH(QString, made);
        QFETCH(QString, fault);
        if (made == "other user" && geteuid() != 0)
            QSKIP("making the folder as another user needs root");
        const QString program = copyProgram();
        QTemporaryDir temporary;
        QCOMPARE(::chmod(QFile::encodeName(temporary.path()).constData(), 01777), 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", temporary.path());
        environment.remove("XDG_RUNTIME_DIR");
        QString runtime = temporary.path() + "/runtime-" + SingleApplication::currentUserName();
        if (made == "other user") {
            for (int number = 0; number <= 9; ++number) {
                const QByteArray name = QFile::encodeName(runtime + (number ? "." + QString::number(number) : ""));
                QCOMPARE(runAs(65534, [&name] { return ::mkdir(name.constData(), 0700); }), 0);
            }
            fault = fault.arg(runtime);
        } else {
            runtime = temporary.path() + "/runtime";
            QVERIFY(QDir().mkdir(runtime));
            QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0755), 0);
            environment.insert("XDG_RUNTIME_DIR", runtime);
        }
        const QString work = folder.path() + "/work";
        QVERIFY(QDir().mkdir(work));
        const QString file = folder.path() + "/a.bdf";
        QVERIFY(touch(file));

        Instance first(program, {}, work, environment);
        QVERIFY(first.waitForLine("running 0"));
        QTRY_VERIFY2(first.errors().contains("the runtime folder " + QFile::encodeName(runtime) + " " + fault.toUtf8()),
                     first.errors().constData());
        Instance second(program, {file}, QString(), environment);
        QVERIFY(second.waitForLine("open:" + file.toUtf8()));
        QTRY_VERIFY(second.errors().contains(FileHandOver::failureText()));
        QCOMPARE(QDir(work).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList());
    }

    void runtimeFolderTakenFirst_data()
    {
        QTest::addColumn<QString>("made"); // what holds the name runtime-<user> in the temporary folder
        QTest::addColumn<int>("taken"); // how many of the names after it another user holds too
        QTest::addColumn<QString>("fault");
        QTest::newRow("a folder of another user") << "other user" << 0 << "is owned by user 65534";
        QTest::newRow("a folder of another user, and the next name too")
            << "other user" << 1 << "is owned by user 65534";
        QTest::newRow("a link to a folder of this user") << "link" << 0 << "is a symbolic link";
    }

    // Without XDG_RUNTIME_DIR, a name that another user (or a link) holds first in the temporary
    // folder does not split the group: the instances meet in the first folder after it that is
    // this user's own (mode 0700), and a second start hands its files over.
    void runtimeFolderTakenFirst()
    {
        QFETCH(QString, made);
        QFETCH(int, taken);
        QFETCH(QString, fault);
        if (made == "other user" && geteuid() != 0)
            QSKIP("making the folder as another user needs root");
        const QString program = copyProgram();
        // A short path: the socket's path must fit in 108 bytes.
        QTemporaryDir temporary(QStringLiteral("/tmp/rt-XXXXXX"));
        QCOMPARE(::chmod(QFile::encodeName(temporary.path()).constData(), 01777), 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", temporary.path());
        environment.remove("XDG_RUNTIME_DIR");
        const QString runtime = temporary.path() + "/runtime-" + SingleApplication::currentUserName();
        if (made == "other user") {
            for (int number = 0; number <= taken; ++number) {
                const QByteArray name = QFile::encodeName(runtime + (number ? "." + QString::number(number) : ""));
                QCOMPARE(runAs(65534, [&name] { return ::mkdir(name.constData(), 0700); }), 0);
            }
        } else {
            QVERIFY(QDir().mkdir(temporary.path() + "/mine"));
            QVERIFY(QFile::link(temporary.path() + "/mine", runtime));
        }
        const QString meeting = runtime + "." + QString::number(taken + 1);
        const QString file = folder.path() + "/a.bdf";
        QVERIFY(touch(file));

        Instance primary(program, {}, QString(), environment);
        QVERIFY2(primary.waitForLine("primary"), primary.errors().constData());
        QTRY_VERIFY2(primary.errors().contains("the runtime folder " + QFile::encodeName(runtime) + " " + fault.toUtf8()
                                               + "; the instances meet in " + QFile::encodeName(meeting) + " instead."),
                     primary.errors().constData());
        struct stat status;
        QCOMPARE(::lstat(QFile::encodeName(meeting).constData(), &status), 0);
        QVERIFY(S_ISDIR(status.st_mode));
        QCOMPARE(status.st_uid, geteuid());
        QCOMPARE(status.st_mode & 07777, mode_t(0700));
        for (int start = 0; start < 2; ++start) {
            Instance second(program, {file}, QString(), environment);
            QVERIFY(second.process.waitForFinished(10000));
            QCOMPARE(second.process.exitCode(), 0);
            QVERIFY(!second.errors().contains(FileHandOver::failureText()));
        }
        QVERIFY(primary.waitForLine("received:" + file.toUtf8().toBase64()));
    }

    // Slow: a start waits five seconds for a block that stays inconsistent.
    void inconsistentBlock()
    {
        const QString program = copyProgram();
        Instance primary(program, {});
        QVERIFY(primary.waitForLine("primary"));
        // Attached here, the block is not begun afresh when the primary is gone.
        SharedBlock memory(SingleApplicationPrivate::blockPath(QString::fromLatin1(primary.lineStartingWith("name:"))),
                           sizeof(InstancesBlock));
        QVERIFY(memory.attachLocked());
        memory.unlock();
        primary.process.kill();
        QVERIFY(primary.process.waitForFinished(3000));
        QVERIFY(memory.lock());
        static_cast<InstancesBlock *>(memory.data())->checksum ^= 0x5a5a;
        memory.unlock();

        QElapsedTimer timer;
        timer.start();
        Instance next(program, {});
        QVERIFY(next.waitForLine("primary", 15000));
        QVERIFY(timer.elapsed() >= 5000);
        QVERIFY(next.errors().contains("Shared memory block has been in an inconsistent state from more than 5s. "
                                       "Assuming primary instance failure."));
    }

    void cleanup()
    {
        folder.reset();
    }

private:
    // The block name of the group of a copy of this program.
    static QString blockNameOf(const QString &program)
    {
        return SingleApplicationPrivate::composeBlockName(
            SingleApplication::User, QFileInfo(program).fileName(), QString(), QString(), QStringList(), QString(),
            QFileInfo(program).canonicalFilePath().toUtf8(), SingleApplication::currentUserName());
    }

    // A consistent block whose primary is the process pid.
    static InstancesBlock blockOfPrimary(qint64 pid)
    {
        InstancesBlock block = {};
        block.primary = 1;
        block.primaryPid = pid;
        block.checksum = qChecksum(reinterpret_cast<const char *>(&block), offsetof(InstancesBlock, checksum));
        return block;
    }

    // A copy of this program in a folder of its own forms a group of its own.
    QString copyProgram()
    {
        folder.reset(new QTemporaryDir);
        const QString program = folder->path() + "/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        if (!QFile::copy(QCoreApplication::applicationFilePath(), program))
            return QString();
        return program;
    }
    static bool touch(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    }

    struct Folder
    {
        QScopedPointer<QTemporaryDir> dir;
        void reset(QTemporaryDir *next = nullptr) { dir.reset(next); }
        QString path() const { return dir->path(); }
        QTemporaryDir *operator->() const { return dir.data(); }
    };

    TestApplication &application;
    Folder folder;
};

int main(int argc, char *argv[])
{
    // The heaps keep little free memory, as in the program.
    HeapSettings::keepFreedMemoryLittle();
    if (argc > 1 && qstrcmp(argv[1], instanceArgument) == 0)
        return runInstance(argc, argv);
    // The temporary files of the run and its children in a folder of its own, where the tests may
    // let another user make files too.
    QTemporaryDir scratch(QDir::tempPath() + "/cvs-XXXXXX");
    ::chmod(QFile::encodeName(scratch.path()).constData(), 01777);
    qputenv("TMPDIR", QFile::encodeName(scratch.path()));
    // The group's socket in a folder of this run, which the tests may open to another user.
    QTemporaryDir runtime(scratch.path() + "/cvr-XXXXXX");
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    TestApplication application(argc, argv, true, SingleApplication::User, 100);
    TestSingleApplication test(application);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleapplication.moc"
