#ifndef DATABASEOUTPUT_H
#define DATABASEOUTPUT_H

#include "parse/parseoutput.h"

#include <QCoreApplication>
#include <QSet>
#include <QSqlDatabase>
#include <QStringList>

#include <memory>
#include <vector>

class QSqlQuery;

// The rows of each table inserted into the database table of its Name through the connection
// "cvParser", all in one transaction that a failure or a discard rolls back. Before the run the
// session makes, drops or widens the tables as the answers to its questions say; a kept run
// commits and may index the ID columns. An overwritten SQLite file is built apart and takes the
// new bytes only when the run is kept.
class DatabaseOutput : public ParseOutput
{
    Q_DECLARE_TR_FUNCTIONS(DatabaseOutput)

public:
    struct Connection
    {
        QString driver; // the Qt driver, "QSQLITE"
        QString driverText; // its name in the tab, "SQLite"
        QString databaseName;
        QString user;
        QString password;
        QString host;
        int port = -1;
    };
    struct Options
    {
        bool createTables = true;
        bool createIndexes = true;
        bool uniqueIndex = true;
    };
    // The indexing of a kept run: its steps begin, one is done; the status line.
    struct Progress
    {
        std::function<void(const QString &label, int steps)> begin;
        std::function<void(int done)> step;
        std::function<void(const QString &text)> status;
    };

    DatabaseOutput(const Connection &connection, const Options &options, const Callbacks &callbacks,
                   const Progress &progress = Progress());
    // Rolls back what was not finished and closes the connection.
    ~DatabaseOutput() override;

    // The longest table, column and index name the driver's server takes; 0 for no known limit.
    static int identifierLimit(const QString &driver);
    // A name of the tables that the server would cut or refuse is refused with a box.
    bool checkIdentifierLengths(const QList<ParseTable> &tables) const;

    // Registers and opens "cvParser"; a test (the tab's Test button) leaves SQLite files alone.
    bool open(bool test);
    // Closes the connection, drops the handle and removes the name "cvParser".
    void close();

    // Opens the connection, then the database tables and one insert statement per table, inside
    // the run's transaction.
    bool prepare(QList<ParseTable> &tables) override;
    int write(const QString &text, int table) override;
    // Rollback, or commit and the indexes; then the connection is closed.
    void finish(Ending ending) override;
    QString failure(const ParseTable &table) const override;

private:
    // Asks the question of a failed statement and returns the answer; Retry executes it again.
    using FailureBox = std::function<ParseQuestion::Answer(const QSqlQuery &)>;
    // Executes a statement until it succeeds or the question gets another answer than Retry; the answer
    // is kept when asked for. PostgreSQL runs it under a savepoint, so that a failure leaves the
    // transaction usable.
    bool executeStatement(const QString &statement, const FailureBox &failureBox,
                          ParseQuestion::Answer *answer = nullptr);
    // Ends a transaction until it succeeds or Ignore is chosen; true when it succeeded.
    bool endTransaction(bool commit, const QString &message);
    // Whether the database's table list holds the Name, as the driver compares names.
    bool isDatabaseTable(const QStringList &databaseTables, const ParseTable &table) const;
    // Stops the preparation: rollback, close, and the SQLite file left as it was.
    void abandon();
    void buildIndexes();
    // After a kept run on an overwritten SQLite file: the new database's bytes are written over the
    // old file by a safe save, which keeps its mode, owner, links and the file a link points to.
    void replaceSqliteFile();
    void discardSqliteFile();

    Connection connection;
    Options options;
    Progress progress;
    QSqlDatabase database;
    std::vector<std::unique_ptr<QSqlQuery>> inserts;
    // Per table: the texts (files) that gave it rows.
    std::vector<int> textsWithRows;
    // The Names of the tables whose rows a unique key refused.
    QSet<QString> uniqueViolations;
    // An overwritten SQLite file: the new database is built in sqliteBuildPath, beside it or, in a
    // folder that takes no new file, in the temporary folder.
    QString sqliteTargetPath;
    QString sqliteBuildPath;
};

#endif // DATABASEOUTPUT_H
