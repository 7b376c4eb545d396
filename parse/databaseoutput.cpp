/*
 * Stores the rows that parse tables find in texts in an SQL database, over one named Qt
 * connection. A run calls prepare, then write for each text and table, then finish: prepare opens
 * the database, makes or extends the tables and readies an insert for each; finish commits or
 * rolls back and builds indexes on request. The caller's table list is held by pointer from
 * prepare on, and inserts and textsWithRows use its index. An SQLite database to be overwritten is
 * built in a separate file that replaces the old one only after the commit.
 */
#include "parse/databaseoutput.h"

#include "core/save/filewriter.h"
#include "parse/parsetable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>

namespace {

// One fixed name for the connection: close removes whatever connection bears it, so two of these
// objects cannot be open at once.
const QString connectionName = QStringLiteral("cvParser");

bool isSqliteFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The header is 15 characters and a null byte, so the size is given; a shorter or empty file
    // does not match.
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

bool endsInId(const QString &column)
{
    // Case does not count: EID, SubcaseId and grid all pass. Such columns get the indexes and form
    // the unique key.
    return column.endsWith(QLatin1String("ID"), Qt::CaseInsensitive);
}

// A statement refused because a unique key holds its values already, by the driver's code.
bool isUniqueViolation(const QSqlError &error, const QString &driver)
{
    const QString code = error.nativeErrorCode();
    // For SQLite the code alone does not decide: the message must name UNIQUE as well.
    if (driver == QLatin1String("QSQLITE"))
        return (code == QLatin1String("19") || code == QLatin1String("2067") || code == QLatin1String("1555"))
            && error.databaseText().contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive);
    if (driver == QLatin1String("QPSQL"))
        return code == QLatin1String("23505");
    if (driver == QLatin1String("QMYSQL"))
        return code == QLatin1String("1062");
    // ODBC: the SQLSTATE class of integrity constraints.
    return driver == QLatin1String("QODBC") && code.startsWith(QLatin1String("23"));
}

} // namespace

// Opens nothing yet; the connection is made by open, which prepare calls for a run.
DatabaseOutput::DatabaseOutput(const Connection &connection, const Options &options, const Callbacks &callbacks,
                               const Progress &progress)
    : ParseOutput(callbacks), connection(connection), options(options), progress(progress)
{
}

DatabaseOutput::~DatabaseOutput()
{
    // After finish or abandon the handle is no longer valid and nothing is left to undo. A run
    // that ended neither way is rolled back here and its build file removed.
    if (!database.isValid())
        return;
    inserts.clear();
    if (database.isOpen())
        database.rollback();
    close();
    discardSqliteFile();
}

int DatabaseOutput::identifierLimit(const QString &driver)
{
    // Qt does not tell the drivers' limits: these are the servers'. PostgreSQL counts bytes and
    // cuts longer names silently; MySQL counts characters and refuses longer names.
    if (driver == QLatin1String("QPSQL"))
        return 63;
    if (driver == QLatin1String("QMYSQL"))
        return 64;
    // 0 stands for a driver whose names are not checked.
    return 0;
}

// Stops at the first name that is too long, after telling the user. Index names are checked too,
// as they are longer than the names they are made of; their patterns must stay the same as in
// buildIndexes.
bool DatabaseOutput::checkIdentifierLengths(const QList<ParseTable> &runTables) const
{
    const QString &driver = connection.driver;
    const int limit = identifierLimit(driver);
    if (limit == 0)
        return true;
    const bool bytes = driver == QLatin1String("QPSQL");
    auto tooLong = [this, limit, bytes](const QString &kind, const QString &name) {
        // 40 letters of two UTF-8 bytes each are 80 bytes, too long for PostgreSQL's 63, though
        // they are only 40 characters.
        const int length = bytes ? name.toUtf8().size() : name.size();
        if (length <= limit)
            return false;
        warn(tr("The %1 name '%2' is %3 %4 long; %5 allows %6 at most.")
                 .arg(kind, name)
                 .arg(length)
                 .arg(bytes ? tr("bytes") : tr("characters"), connection.driverText)
                 .arg(limit),
             ParseQuestion::Ok);
        return true;
    };
    for (const ParseTable &table : runTables) {
        if (tooLong(tr("table"), table.name))
            return false;
        QStringList ids;
        for (const QString &column : table.columnNames()) {
            if (tooLong(tr("column"), column))
                return false;
            if (!endsInId(column))
                continue;
            ids.append(column);
            // Table Stress with column EID gives cvI_Stress_EID, 14 characters.
            if (options.createIndexes && tooLong(tr("index"), QStringLiteral("cvI_%1_%2").arg(table.name, column)))
                return false;
        }
        // The unique key spans all ID columns of the table, so its name grows with each:
        // cvK_Stress_EID_CID for two of them.
        if (options.createIndexes && options.uniqueIndex && !ids.isEmpty()
            && tooLong(tr("index"), QStringLiteral("cvK_%1_%2").arg(table.name, ids.join(QLatin1Char('_')))))
            return false;
    }
    return true;
}

// With test set, the connection is only tried: no overwrite question is asked and no SQLite file
// is made. Otherwise an existing SQLite file is appended to in place or, on Yes, rebuilt in a file
// of its own.
bool DatabaseOutput::open(bool test)
{
    // The connection name must be free before addDatabase takes it again.
    close();
    database = QSqlDatabase::addDatabase(connection.driver, connectionName);
    database.setDatabaseName(connection.databaseName);
    database.setHostName(connection.host);
    database.setPort(connection.port);

    if (connection.driver == QLatin1String("QSQLITE")) {
        const QString &path = connection.databaseName;
        const bool exists = QFileInfo::exists(path);
        if (!test && exists) {
            const ParseQuestion::Answer answer = ask(
                tr("Specified database path already exists:\n'%1'\n\nDo you want to overwrite this database (click "
                   "'No' to append)?")
                    .arg(path),
                ParseQuestion::Yes | ParseQuestion::No | ParseQuestion::Cancel, ParseQuestion::Cancel);
            if (answer == ParseQuestion::Cancel)
                return false;
            if (answer == ParseQuestion::Yes) {
                // A file of another kind chosen by mistake is left alone, even though the user
                // agreed to overwrite.
                if (!isSqliteFile(path)) {
                    warn(tr("'%1' is not an SQLite database and is not overwritten.").arg(path), ParseQuestion::Ok);
                    return false;
                }
                // The new database is built apart from the old file, which takes its bytes only when kept.
                QTemporaryFile build(path + QStringLiteral(".XXXXXX"));
                // The file has to outlast this object: SQLite fills it after open has returned,
                // and replaceSqliteFile or discardSqliteFile removes it.
                build.setAutoRemove(false);
                // Second choice when no file can be made beside the target, as in a folder without
                // write permission.
                QTemporaryFile elsewhere(QDir::temp().filePath(QFileInfo(path).fileName() + QStringLiteral(".XXXXXX")));
                elsewhere.setAutoRemove(false);
                QTemporaryFile *opened = &build;
                while (!build.open() && !(opened = &elsewhere)->open()) {
                    // When both attempts failed, opened points to elsewhere; it must point to
                    // build again in case the retry succeeds there.
                    opened = &build;
                    if (warn(tr("Error creating a temporary database for '%1':\n%2").arg(path, build.errorString()),
                             ParseQuestion::Retry | ParseQuestion::Abort)
                        != ParseQuestion::Retry)
                        return false;
                }
                // From here on a set sqliteBuildPath tells the ending methods that there is a
                // build file to copy or remove.
                sqliteTargetPath = path;
                sqliteBuildPath = opened->fileName();
                // Closing keeps the file and its name; only the handle is given up before SQLite
                // opens the empty file as a new database.
                opened->close();
                database.setDatabaseName(sqliteBuildPath);
            }
        } else if (test && !exists) {
            // SQLite creates a missing file when it opens one, so the test has to stop before
            // that.
            inform(tr("Specified database path does not exist:\n'%1'\n\nA new database will be created on dialog "
                      "execution.")
                       .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
            return false;
        }
    }

    while (!database.open(connection.user, connection.password)) {
        if (warn(tr("Error opening database:\n%1").arg(database.lastError().text()),
                 ParseQuestion::Retry | ParseQuestion::Abort)
            != ParseQuestion::Retry) {
            // The empty build file made above would otherwise stay behind.
            discardSqliteFile();
            return false;
        }
    }
    return true;
}

// Can be called at any time, also twice. It does not end a transaction itself; callers commit or
// roll back first.
void DatabaseOutput::close()
{
    // The prepared queries refer to the connection and have to go before it.
    inserts.clear();
    if (tables) {
        // The driver belongs to the connection; a table that kept the pointer would refer to a
        // deleted object. The caller's list must therefore live at least until this point.
        for (ParseTable &table : *tables)
            table.driver = nullptr;
    }
    if (database.isOpen())
        database.close();
    // removeDatabase wants no handle in use any more, so the member lets go of the connection
    // first.
    database = QSqlDatabase();
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
}

void DatabaseOutput::discardSqliteFile()
{
    if (!sqliteBuildPath.isEmpty()) {
        // The file is closed before its removal, as some platforms refuse to remove an open one.
        close();
        QFile::remove(sqliteBuildPath);
    }
    sqliteBuildPath.clear();
    sqliteTargetPath.clear();
}

// Must run after close, when SQLite has written everything to the build file. Without a build
// file, as when rows were appended, there is nothing to do.
void DatabaseOutput::replaceSqliteFile()
{
    if (sqliteBuildPath.isEmpty())
        return;
    for (;;) {
        // Opened anew for each attempt, so that a retry copies from the first byte again.
        QFile built(sqliteBuildPath);
        QString error;
        // Copied a piece at a time: a database of any size arrives whole.
        if (!built.open(QIODevice::ReadOnly))
            error = built.errorString();
        else if (FileWriter::writeFrom(sqliteTargetPath, built.handle(), &error) == FileWriter::Saved)
            break;
        if (warn(tr("Error writing the new database to '%1':\n%2\n\nThe old database is kept.")
                     .arg(sqliteTargetPath, error),
                 ParseQuestion::Retry | ParseQuestion::Abort)
            != ParseQuestion::Retry)
            break;
    }
    // Reached after success and after Abort alike: the build file does not stay in either case.
    QFile::remove(sqliteBuildPath);
    sqliteBuildPath.clear();
    sqliteTargetPath.clear();
}

// The way out of a prepare that fails or is cancelled once the database is open. The rollback
// takes back schema statements only where the server keeps them in a transaction; MySQL has
// committed them already.
void DatabaseOutput::abandon()
{
    inserts.clear();
    if (database.isOpen())
        database.rollback();
    close();
    discardSqliteFile();
}

bool DatabaseOutput::isDatabaseTable(const QStringList &databaseTables, const ParseTable &table) const
{
    const QString driver = database.driverName();
    for (const QString &existing : databaseTables) {
        if (driver == QLatin1String("QSQLITE")) {
            if (existing.compare(table.name, Qt::CaseInsensitive) == 0)
                return true;
        } else if (driver == QLatin1String("QPSQL")) {
            // The server folds a name written without quotes to small letters.
            const bool plain = escapeSqlIdentifier(table, table.name, QSqlDriver::TableName) == table.name;
            // A plain name Stress stands as stress on the server; one that needs quotes keeps its
            // letters and is compared as it is.
            if (existing == (plain ? table.name.toLower() : table.name))
                return true;
        } else if (existing == table.name) {
            return true;
        }
    }
    return false;
}

// Repeats the statement for as long as failureBox answers Retry; returns true once it has run and
// false on any other answer.
bool DatabaseOutput::executeStatement(const QString &statement, const FailureBox &failureBox,
                                      ParseQuestion::Answer *answer)
{
    // A failed statement aborts a PostgreSQL transaction unless it is rolled back to a savepoint:
    // without one, a retry and every later statement of the run would fail as well.
    const bool savepoints = database.driverName() == QLatin1String("QPSQL");
    QSqlQuery query(database);
    for (;;) {
        if (savepoints)
            QSqlQuery(database).exec(QStringLiteral("SAVEPOINT cv_statement"));
        if (query.exec(statement)) {
            if (savepoints)
                QSqlQuery(database).exec(QStringLiteral("RELEASE SAVEPOINT cv_statement"));
            return true;
        }
        // Sent through a query of its own, so that query still holds the failed statement and its
        // error for failureBox.
        if (savepoints)
            QSqlQuery(database).exec(QStringLiteral("ROLLBACK TO SAVEPOINT cv_statement"));
        const ParseQuestion::Answer chosen = failureBox(query);
        // Written only after a failure: a caller that reads it must set a value beforehand.
        if (answer)
            *answer = chosen;
        if (chosen != ParseQuestion::Retry)
            return false;
    }
}

// Returns false when the user gives up on a failing commit or rollback. message has one place for
// the error text; arg fills the lowest-numbered marker, so %2 works as well as %1.
bool DatabaseOutput::endTransaction(bool commit, const QString &message)
{
    while (!(commit ? database.commit() : database.rollback())) {
        if (warn(message.arg(database.lastError().text()), ParseQuestion::Retry | ParseQuestion::Ignore)
            != ParseQuestion::Retry)
            return false;
    }
    return true;
}

// Returns true with one insert per table and a transaction begun. On false, the connection is
// closed and a build file, if there was one, is removed.
bool DatabaseOutput::prepare(QList<ParseTable> &runTables)
{
    // Set before open, since the close in there goes through this list.
    tables = &runTables;
    if (!open(false)) {
        close();
        return false;
    }
    // MySQL commits its schema statements implicitly: its data transaction begins after them.
    const bool lateTransaction = database.driverName() == QLatin1String("QMYSQL");
    // Where the server allows it, the transaction covers the schema statements too, so that
    // abandon also undoes dropped and new tables.
    if (!lateTransaction)
        database.transaction();
    // Read once, before any change: exists below tells what stood in the database when the run
    // began.
    const QStringList databaseTables = database.tables(QSql::Tables);
    // These carry the answers given for all tables to the tables after them; aborted is remembered
    // and acted on only after the loop.
    bool dropAll = false;
    bool keepAll = false;
    bool createAll = false;
    bool aborted = false;
    const ParseQuestion::Answers retryAbort = ParseQuestion::Retry | ParseQuestion::Abort;

    for (ParseTable &table : *tables) {
        table.driver = database.driver();
        const QString escapedName = escapeSqlIdentifier(table, table.name, QSqlDriver::TableName);
        const bool exists = isDatabaseTable(databaseTables, table);
        bool dropped = false;
        if (options.createTables && exists && !keepAll) {
            // Yes stands when an earlier YesToAll spares the question. No and NoToAll leave the
            // table, and its columns are then compared with those needed.
            ParseQuestion::Answer answer = ParseQuestion::Yes;
            if (!dropAll)
                answer = ask(
                    tr("Table '%1' already exists in the database.\nDo you want to drop it (click 'No' to append)?")
                        .arg(table.name),
                    ParseQuestion::Yes | ParseQuestion::YesToAll | ParseQuestion::No | ParseQuestion::NoToAll);
            dropAll = dropAll || answer == ParseQuestion::YesToAll;
            keepAll = answer == ParseQuestion::NoToAll;
            if (answer == ParseQuestion::Yes || answer == ParseQuestion::YesToAll) {
                dropped = executeStatement(QStringLiteral("DROP TABLE %1").arg(escapedName),
                                           [this, &table, retryAbort](const QSqlQuery &query) {
                                               return warn(
                                                   tr("Error dropping database table '%1' with SQL query:\n%2\n\n%3")
                                                       .arg(table.name, query.lastQuery(), query.lastError().text()),
                                                   retryAbort);
                                           });
                aborted = aborted || !dropped;
            }
        } else if (!options.createTables && !exists && !createAll) {
            const ParseQuestion::Answer answer
                = ask(tr("Table '%1' does not exist in the database.\nDo you want to create it?").arg(table.name),
                      ParseQuestion::Yes | ParseQuestion::YesToAll | ParseQuestion::Cancel);
            if (answer != ParseQuestion::Yes && answer != ParseQuestion::YesToAll) {
                abandon();
                return false;
            }
            createAll = answer == ParseQuestion::YesToAll;
        }

        // columns and definitions run in parallel: position i in one belongs to position i in the
        // other.
        const QStringList columns = table.columnNames();
        const QStringList definitions
            = table.columnDefinitions(QStringLiteral("INT"), QStringLiteral("REAL"), QStringLiteral("VARCHAR(255)"));
        // A table that stays, because it was kept or its drop failed, only gets the fields it
        // lacks; the other branch makes a new table.
        if (!dropped && exists) {
            // The name as the statements write it; PostgreSQL folds a plain one to small letters.
            const bool folded = database.driverName() == QLatin1String("QPSQL") && escapedName == table.name;
            const QSqlRecord record = database.record(folded ? escapedName.toLower() : escapedName);
            QList<int> missing;
            QStringList missingNames;
            for (int i = 0; i < columns.size(); ++i) {
                // indexOf ignores case, so a column that PostgreSQL folded to small letters is
                // found all the same.
                if (record.indexOf(columns.at(i)) < 0) {
                    missing.append(i);
                    missingNames.append(columns.at(i));
                }
            }
            if (!missing.isEmpty()) {
                const ParseQuestion::Answer answer = ask(
                    tr("The following fields are missing from table '%1':\n%2\n\nDo you want to create the missing "
                       "fields?\nOtherwise, you can adjust the patterns to remove the named capture groups.")
                        .arg(table.name, missingNames.join(QStringLiteral("; "))),
                    ParseQuestion::Yes | ParseQuestion::Cancel);
                if (answer != ParseQuestion::Yes) {
                    abandon();
                    return false;
                }
                // One statement per field: with columns EID, SXX and SYY and only EID in the
                // table, missing is 1 and 2 and two fields are added.
                for (const int column : qAsConst(missing)) {
                    const bool added = executeStatement(
                        QStringLiteral("ALTER TABLE %1 ADD %2").arg(escapedName, definitions.at(column)),
                        [this, &table, retryAbort](const QSqlQuery &query) {
                            return warn(tr("Error adding field to table '%1' with SQL query:\n%2\n\n%3")
                                            .arg(table.name, query.lastQuery(), query.lastError().text()),
                                        retryAbort);
                        });
                    aborted = aborted || !added;
                }
            }
        } else {
            const bool created = executeStatement(
                QStringLiteral("CREATE TABLE %1 (%2)").arg(escapedName, definitions.join(QLatin1Char(','))),
                [this, &table, retryAbort](const QSqlQuery &query) {
                    return warn(tr("Error creating database table '%1' with SQL query:\n%2\n\n%3")
                                    .arg(table.name, query.lastQuery(), query.lastError().text()),
                                retryAbort);
                });
            aborted = aborted || !created;
        }

        // One mark per column, in the order of the column names: three columns give "?, ?, ?".
        QString placeholders = QStringLiteral("?");
        for (int i = 1; i < columns.size(); ++i)
            placeholders += QStringLiteral(", ?");
        auto insert = std::make_unique<QSqlQuery>(database);
        insert->setForwardOnly(true);
        // PostgreSQL prepares on the server: a table that could not be made must not abort the
        // transaction here either.
        const bool savepoint = database.driverName() == QLatin1String("QPSQL");
        if (savepoint)
            QSqlQuery(database).exec(QStringLiteral("SAVEPOINT cv_statement"));
        const bool prepared
            = insert->prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(escapedName, table.escapedColumnNames().join(QLatin1Char(',')), placeholders));
        if (savepoint)
            QSqlQuery(database).exec(prepared ? QStringLiteral("RELEASE SAVEPOINT cv_statement")
                                              : QStringLiteral("ROLLBACK TO SAVEPOINT cv_statement"));
        // Added for every table, whatever went wrong before: write finds the insert by the table's
        // index.
        inserts.push_back(std::move(insert));
    }
    // Starts every table at 0 texts, also when the object has been used for an earlier run.
    textsWithRows.assign(size_t(runTables.size()), 0);

    if (aborted) {
        abandon();
        return false;
    }
    // The tables stand now, so only the rows fall under MySQL's transaction and can be rolled
    // back.
    if (lateTransaction)
        database.transaction();
    return true;
}

// Parses one text into the table at this index and returns what parseToDatabase returns: below 0
// for a failure, else the number of rows. Needs a successful prepare before it.
int DatabaseOutput::write(const QString &text, int table)
{
    // A failed insert aborts a PostgreSQL transaction: the rows of earlier outputs are kept behind
    // a savepoint, so that the user may still keep them.
    const bool savepoint = database.driverName() == QLatin1String("QPSQL");
    if (savepoint)
        QSqlQuery(database).exec(QStringLiteral("SAVEPOINT cv_rows"));
    QSqlQuery *insert = inserts.at(size_t(table)).get();
    const int rows = (*tables)[table].parseToDatabase(text, insert);
    // Remembered by table name, so that failure can add its advice when the message is put
    // together later.
    if (rows < 0 && isUniqueViolation(insert->lastError(), connection.driver))
        uniqueViolations.insert((*tables)[table].name);
    if (savepoint)
        QSqlQuery(database).exec(rows < 0 ? QStringLiteral("ROLLBACK TO SAVEPOINT cv_rows")
                                          : QStringLiteral("RELEASE SAVEPOINT cv_rows"));
    // Counts texts, not rows: two files with 500 rows each make 2. buildIndexes decides by this
    // number whether a unique key is possible.
    if (rows > 0)
        ++textsWithRows.at(size_t(table));
    return rows;
}

// Adds the advice on unique keys only for a table whose insert was refused for one during write.
QString DatabaseOutput::failure(const ParseTable &table) const
{
    QString text = tr("Table '%1': %2").arg(table.name, table.errorString);
    if (uniqueViolations.contains(table.name))
        text += tr("\n\nA unique key of the table (made by an earlier run with 'Unique') holds rows with the same "
                   "IDs already. To keep the rows of this run, check 'Make tables' to drop the table and make it anew, "
                   "or give the parser row another Name.");
    return text;
}

// Ends the run that prepare began; the table list must still be alive. Every ending other than
// Discarded commits the rows.
void DatabaseOutput::finish(Ending ending)
{
    // Prepared statements still in use can keep a commit or rollback from succeeding.
    inserts.clear();
    if (ending == Discarded) {
        endTransaction(false, tr("Error rolling back database transaction:\n%2"));
        close();
        // Removes a build file, if any; the database at the target path was not touched until
        // then.
        discardSqliteFile();
        report(tr("  Database changes rolled back."));
        return;
    }
    const bool committed = endTransaction(true, tr("Error committing transaction to database:\n%2"));
    // Comes after the rows are committed, so that a failing index cannot cost them, and before
    // close, as it needs the connection.
    if (committed && options.createIndexes)
        buildIndexes();
    close();
    // Only a committed build may take the old file's place; otherwise the old database stays as it
    // was.
    if (committed)
        replaceSqliteFile();
    else
        discardSqliteFile();
    // What became of the rows the run wrote, when the user was asked.
    if (ending == Kept)
        report(tr("  Data parsed so far kept in the database."));
}

// Makes an index for each ID column and, if asked for, one unique key over all ID columns of a
// table. The rows are committed already, so failures here end in a warning or an early stop, not
// in lost rows.
void DatabaseOutput::buildIndexes()
{
    const QList<ParseTable> &runTables = *tables;
    // The progress callbacks are optional; an empty one must not be called.
    if (progress.begin)
        progress.begin(tr("Indexing..."), runTables.size());
    database.transaction();
    bool abort = false;
    // Ignore leaves out one index and goes on, Abort ends the indexing; both make executeStatement
    // return false, so the answer tells them apart.
    auto failed = [this](const QString &text) {
        return warn(text, ParseQuestion::Abort | ParseQuestion::Retry | ParseQuestion::Ignore);
    };
    for (int t = 0; t < runTables.size() && !abort; ++t) {
        const ParseTable &table = runTables.at(t);
        if (progress.status)
            progress.status(tr("Indexing table '%1'").arg(table.name));
        const QString escapedName = escapeSqlIdentifier(table, table.name, QSqlDriver::TableName);
        QStringList ids;
        for (const QString &column : table.columnNames()) {
            if (!endsInId(column))
                continue;
            ids.append(column);
            // The index name is put together from the plain names and escaped as a whole, as a
            // table name, since Qt has no identifier type for indexes.
            const QString statement
                = QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                      .arg(escapeSqlIdentifier(table, QStringLiteral("cvI_%1_%2").arg(table.name, column),
                                               QSqlDriver::TableName),
                           escapedName, escapeSqlIdentifier(table, column));
            // executeStatement leaves this alone on success; Ignore makes sure that nothing is
            // taken for an Abort.
            ParseQuestion::Answer answer = ParseQuestion::Ignore;
            // Filled by the failure box, because the query is gone when the report is written.
            QString error;
            const bool built = executeStatement(
                statement,
                [&table, &column, &failed, &error](const QSqlQuery &query) {
                    error = query.lastError().text();
                    return failed(tr("Error adding index to table '%1', field '%2' with SQL query:\n%3\n\n%4")
                                      .arg(table.name, column, query.lastQuery(), error));
                },
                &answer);
            if (!built)
                report(tr("  Warning: no index on field '%1' of table '%2': %3").arg(column, table.name, error));
            if (!built && answer == ParseQuestion::Abort) {
                // break leaves only the loop over the columns; the flag carries the stop to the
                // loop over the tables.
                abort = true;
                break;
            }
        }
        if (abort)
            break;
        // The rows of several files share their IDs (each file's subcases and elements): no key
        // keeps them apart, the table has no column of their file.
        const int files = textsWithRows.size() > size_t(t) ? textsWithRows.at(size_t(t)) : 0;
        const bool uniqueKey = !ids.isEmpty() && options.uniqueIndex;
        // A table filled from 3 files gets no key but a warning in the report; with rows from one
        // file or none the key is tried.
        if (uniqueKey && files > 1) {
            report(tr("  Warning: no unique key on the ID fields (%1) of table '%2': %3")
                       .arg(ids.join(QStringLiteral(", ")), table.name,
                            tr("its rows come from %n files, whose IDs may repeat (a unique key is made for the "
                               "rows of one file)",
                               nullptr, files)));
        } else if (uniqueKey) {
            QStringList escapedIds;
            for (const QString &id : qAsConst(ids))
                escapedIds.append(escapeSqlIdentifier(table, id));
            // The same pattern as in checkIdentifierLengths, with the columns in table order:
            // cvK_Stress_EID_CID.
            const QString key = QStringLiteral("cvK_%1_%2").arg(table.name, ids.join(QLatin1Char('_')));
            const QString statement = QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                                          .arg(escapeSqlIdentifier(table, key, QSqlDriver::TableName), escapedName,
                                               escapedIds.join(QLatin1Char(',')));
            ParseQuestion::Answer answer = ParseQuestion::Ignore;
            QString error;
            const QString driver = connection.driver;
            const bool built = executeStatement(
                statement,
                [&table, &failed, &error, &driver](const QSqlQuery &query) {
                    error = query.lastError().text();
                    // The first arg fills %1, the second fills %3 and %4 at once, so that a
                    // percent marker inside the SQL text is not filled by the error.
                    QString text = tr("Error adding unique key to table '%1' with SQL query:\n%3\n\n%4")
                                       .arg(table.name)
                                       .arg(query.lastQuery(), error);
                    // Existing duplicates do not go away by trying again, so the box says what the
                    // answers lead to.
                    if (isUniqueViolation(query.lastError(), driver))
                        text += tr("\n\nRows of the table share their IDs, so no unique key can be made of them: "
                                   "Retry fails the same way. Ignore keeps the rows without the key; uncheck 'Unique' "
                                   "to make none.");
                    return failed(text);
                },
                &answer);
            // The rows stay; the report says that their IDs are not kept unique.
            if (!built)
                report(tr("  Warning: no unique key on the ID fields (%1) of table '%2': %3")
                           .arg(ids.join(QStringLiteral(", ")), table.name, error));
            if (!built && answer == ParseQuestion::Abort)
                break;
        }
        if (progress.step)
            progress.step(t + 1);
    }
    // Brings the progress to its end even when Abort left the loop early.
    if (progress.step)
        progress.step(runTables.size());
    // Also reached after an Abort, so the indexes made up to then are kept. The result can be
    // ignored, as the rows do not depend on this transaction.
    endTransaction(true, tr("Error committing index transaction to database:\n%2"));
}
