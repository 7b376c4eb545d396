#ifndef POSTGRESSERVER_H
#define POSTGRESSERVER_H

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A throw-away PostgreSQL cluster for the tests: made with initdb in a temporary folder, listening on
// 127.0.0.1 only, on a free port, with a superuser of ours and a random password. When the process
// runs as root (CI does), the folder belongs to the "postgres" user and the programs run as that
// user. The server is stopped and the folder removed by stop() or the destructor.
//
//     PostgresServer server;
//     CORVALE_REQUIRE_POSTGRES(server); // in initTestCase: skips, or fails under CI, without one
class PostgresServer
{
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    // The server programs and Qt's PostgreSQL driver are installed.
    static bool isAvailable();
    static QString missingText();

    // Makes and starts the cluster; false with errorString() set when it could not.
    bool start();
    void stop();
    bool isRunning() const { return running; }

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return serverPort; }
    QString user() const { return QStringLiteral("corvale"); }
    QString password() const { return serverPassword; }
    // The database every cluster has; createDatabase() adds others.
    QString database() const { return QStringLiteral("postgres"); }
    bool createDatabase(const QString &name);
    QString errorString() const { return error; }

private:
    // initdb and pg_ctl: on PATH, else in the folder "pg_config --bindir" names; empty when missing.
    static QString program(const QString &name);
    bool run(const QString &program, const QStringList &arguments, int timeoutMs = 120000);
    bool handToServerUser(const QString &path);
    bool startOnFreePort();

    std::unique_ptr<QTemporaryDir> folder;
    QString serverPassword;
    int serverPort = 0;
    bool asServerUser = false;
    bool running = false;
    QString error;
};

// In initTestCase(): skips the test program when the server programs or the driver are missing,
// fails instead when the variable CI is set; fails when the server does not start.
#define CORVALE_REQUIRE_POSTGRES(server)                                                                               \
    do {                                                                                                               \
        if (!PostgresServer::isAvailable()) {                                                                          \
            if (qEnvironmentVariableIsSet("CI"))                                                                       \
                QFAIL(qPrintable(PostgresServer::missingText()));                                                      \
            QSKIP(qPrintable(PostgresServer::missingText()));                                                          \
        }                                                                                                              \
        QVERIFY2((server).start(), qPrintable((server).errorString()));                                                \
    } while (false)

#endif // POSTGRESSERVER_H
