/*
 * Sets up a private PostgreSQL cluster, runs it and takes it down again. start() makes the
 * temporary folder, writes the password file, runs initdb and then lets startOnFreePort()
 * configure and launch the server; stop() reverses this. The programs go through run(), which
 * needs the folder to exist and asServerUser to be settled, and which leaves the reason for a
 * failure in error. createDatabase() connects as an ordinary client with the host, port and
 * password that start() settled, so it needs a running server.
 */
#include "tests/parse/postgresserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const char serverUser[] = "postgres";

bool isRoot()
{
    // The effective user counts, since that is the identity child programs and file access work
    // with.
    return geteuid() == 0;
}

QString runuser()
{
    return QStandardPaths::findExecutable(QStringLiteral("runuser"));
}

// A port nobody listens on now; 0 when none could be had.
int freePort()
{
    // Listening on port 0 lets the system pick a free one. The probe closes when the function
    // returns, so the number is a hint and not a reservation.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

QString randomPassword()
{
    QString password;
    // Four 64-bit numbers in hex give up to 64 characters; leading zeros are not padded, so it can
    // be shorter. Only 0-9 and a-f occur, so the conversion to Latin-1 in start() loses nothing.
    for (int i = 0; i < 4; ++i)
        password += QString::number(QRandomGenerator::system()->generate64(), 16);
    return password;
}

} // namespace

PostgresServer::PostgresServer() = default;

PostgresServer::~PostgresServer()
{
    stop();
}

QString PostgresServer::program(const QString &name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    // Some installations keep the server programs in a folder that is not on PATH; pg_config knows
    // that folder.
    const QString config = QStandardPaths::findExecutable(QStringLiteral("pg_config"));
    if (config.isEmpty())
        return QString();
    QProcess process;
    process.start(config, {QStringLiteral("--bindir")});
    // waitForFinished() is false both when the program could not be started and when it took
    // longer than ten seconds.
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return QString();
    const QString folder = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    const QFileInfo candidate(QDir(folder).filePath(name));
    return candidate.isExecutable() ? candidate.absoluteFilePath() : QString();
}

bool PostgresServer::isAvailable()
{
    if (program(QStringLiteral("initdb")).isEmpty() || program(QStringLiteral("pg_ctl")).isEmpty())
        return false;
    // Run as root, the cluster also needs the account to hand the files to and runuser to switch
    // to it; without either one start() could not get through.
    if (isRoot() && (!getpwnam(serverUser) || runuser().isEmpty()))
        return false;
    return QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"));
}

QString PostgresServer::missingText()
{
    return QStringLiteral("PostgreSQL server programs or the Qt PostgreSQL driver not found (scripts/install-deps "
                          "installs them)");
}

bool PostgresServer::handToServerUser(const QString &path)
{
    const passwd *account = getpwnam(serverUser);
    // chown() changes this one path and not what lies below it, so start() calls it for the folder
    // and for each entry made in it so far.
    if (account && ::chown(QFile::encodeName(path).constData(), account->pw_uid, account->pw_gid) == 0)
        return true;
    error = QStringLiteral("cannot give '%1' to the user %2").arg(path, QLatin1String(serverUser));
    return false;
}

bool PostgresServer::run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    // The server's user may have no access to the directory the tests were started from, but it
    // owns this folder by the time a program runs as that user.
    process.setWorkingDirectory(folder->path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The "--" ends runuser's own options, so that arguments such as -D reach the program instead
    // of being taken by runuser.
    if (asServerUser)
        process.start(runuser(),
                      QStringList {QStringLiteral("-u"), QLatin1String(serverUser), QStringLiteral("--"), program}
                          + arguments);
    else
        process.start(program, arguments);
    const bool finished = process.waitForFinished(timeoutMs);
    // Three things make a success: the program ended in time, it did not crash, and its exit code
    // is 0.
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    if (!finished)
        process.kill();
    // Both output channels are merged, so the message holds what the program printed to either
    // one, after its name and arguments.
    error = QStringLiteral("%1 %2 failed: %3\n%4")
                .arg(QFileInfo(program).fileName(), arguments.join(QLatin1Char(' ')), process.errorString(),
                     QString::fromLocal8Bit(process.readAll()));
    return false;
}

bool PostgresServer::start()
{
    // A second call while the server runs keeps the cluster, its port and its password.
    if (running)
        return true;
    error.clear();
    const QString initdb = program(QStringLiteral("initdb"));
    if (initdb.isEmpty() || program(QStringLiteral("pg_ctl")).isEmpty()) {
        error = missingText();
        return false;
    }
    // Assigning a new folder deletes one left over from an earlier failed start.
    folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/corvale-pg-XXXXXX"));
    if (!folder->isValid()) {
        error = QStringLiteral("cannot make a temporary folder: ") + folder->errorString();
        return false;
    }
    // initdb refuses to run as root: the cluster then belongs to the server's own user.
    asServerUser = isRoot();
    const QString sockets = folder->filePath(QStringLiteral("sockets"));
    const QString passwordFile = folder->filePath(QStringLiteral("password"));
    serverPassword = randomPassword();
    {
        // The block closes the file, and so writes out its buffer, before initdb reads the
        // password from it.
        QFile file(passwordFile);
        // The steps run from left to right: the permissions are narrowed to the owner before the
        // password goes in.
        if (!QDir().mkdir(sockets) || !file.open(QIODevice::WriteOnly)
            || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || file.write(serverPassword.toLatin1() + '\n') <= 0) {
            error = QStringLiteral("cannot write the cluster's set-up files in ") + folder->path();
            return false;
        }
    }
    // The temporary folder is private to its owner, so the server's user has to own it to reach
    // anything in it. The data folder is not in the list because initdb makes it later, as that
    // user already.
    if (asServerUser
        && !(handToServerUser(folder->path()) && handToServerUser(sockets) && handToServerUser(passwordFile)))
        return false;
    const bool made = run(initdb,
                          {QStringLiteral("-D"), folder->filePath(QStringLiteral("data")), QStringLiteral("-U"), user(),
                           QStringLiteral("--pwfile=") + passwordFile, QStringLiteral("--auth-host=scram-sha-256"),
                           QStringLiteral("--auth-local=scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                           QStringLiteral("--locale=C"), QStringLiteral("--no-sync")});
    // initdb has read the password by now, so the file goes whether it succeeded or not.
    QFile::remove(passwordFile);
    return made && startOnFreePort();
}

bool PostgresServer::startOnFreePort()
{
    const QString data = folder->filePath(QStringLiteral("data"));
    // A port found free may be taken before the server binds it: one more try then.
    for (int attempt = 0; attempt < 2; ++attempt) {
        serverPort = freePort();
        if (serverPort == 0) {
            error = QStringLiteral("no free port on 127.0.0.1");
            return false;
        }
        QFile config(QDir(data).filePath(QStringLiteral("postgresql.conf")));
        if (!config.open(QIODevice::Append)) {
            error = QStringLiteral("cannot write ") + config.fileName();
            return false;
        }
        // Later lines win: each try appends its own port.
        config.write(QStringLiteral("\nlisten_addresses = '127.0.0.1'\nport = %1\nunix_socket_directories = '%2'\n"
                                    "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n")
                         .arg(serverPort)
                         .arg(folder->filePath(QStringLiteral("sockets")))
                         .toUtf8());
        config.close();
        // With -w pg_ctl waits until the server accepts connections, for at most the 60 seconds of
        // -t. That is below the 120 seconds run() allows, so pg_ctl gets to report its own failure
        // before it would be killed.
        if (run(program(QStringLiteral("pg_ctl")),
                {QStringLiteral("start"), QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                 QStringLiteral("-D"), data, QStringLiteral("-l"), folder->filePath(QStringLiteral("server.log"))})) {
            running = true;
            return true;
        }
        // pg_ctl says little about why a start failed, so the last 4000 bytes of the server's log
        // are added to the error run() has just set.
        QFile log(folder->filePath(QStringLiteral("server.log")));
        if (log.open(QIODevice::ReadOnly))
            error += QStringLiteral("\nserver log:\n") + QString::fromLocal8Bit(log.readAll().right(4000));
    }
    return false;
}

void PostgresServer::stop()
{
    if (running) {
        // The fast mode ends open sessions instead of waiting for the clients to leave, so a
        // connection a test still holds does not delay the stop.
        run(program(QStringLiteral("pg_ctl")),
            {QStringLiteral("stop"), QStringLiteral("-w"), QStringLiteral("-m"), QStringLiteral("fast"),
             QStringLiteral("-D"), folder->filePath(QStringLiteral("data"))});
        running = false;
    }
    // The folder goes after the server, which works in it and whose pg_ctl call uses it as working
    // directory. Without a running server this still clears up after a start that failed halfway.
    folder.reset();
}

bool PostgresServer::createDatabase(const QString &name)
{
    const QString connection = QStringLiteral("corvale-postgres-fixture");
    bool created = false;
    {
        // The inner block ends the life of the database handle and the query before
        // removeDatabase() is called, which warns about a connection still in use otherwise.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(host());
        db.setPort(port());
        // A session needs an existing database to connect to, so the new one is created from the
        // one initdb makes.
        db.setDatabaseName(database());
        db.setUserName(user());
        db.setPassword(password());
        if (db.open()) {
            QSqlQuery query(db);
            // Quoting the name keeps its capitals and special characters: Results stays Results,
            // where PostgreSQL would fold the unquoted word to results.
            created = query.exec(QStringLiteral("CREATE DATABASE ")
                                 + db.driver()->escapeIdentifier(name, QSqlDriver::TableName));
            if (!created)
                error = query.lastError().text();
        } else {
            error = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return created;
}
