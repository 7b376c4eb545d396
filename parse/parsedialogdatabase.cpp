// The database output of the parse tool: the "Database Output" tab, its connection records and the
// database steps of a run.

#include "parse/parsedialog.h"

#include "core/dsettings.h"
#include "core/filewriter.h"
#include "core/settingstable.h"
#include "editor/fixedpitchfont.h"
#include "search/toolprogressdialog.h"
#include "search/widgetbinding.h"
#include "ui_ParseDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>

namespace {

const QString connectionHistoryKey
    = SettingsTable::groupKey(SettingsTable::Group::Parse, QStringLiteral("connectionHistory"));

const QString connectionName = QStringLiteral("cvParser");
const QString sqliteText = QStringLiteral("SQLite");
const QString odbcText = QStringLiteral("ODBC");

// The installed drivers are offered in this order.
const QList<QPair<QString, QString>> driverTexts {{QStringLiteral("QSQLITE"), sqliteText},
                                                  {QStringLiteral("QODBC"), odbcText},
                                                  {QStringLiteral("QMYSQL"), QStringLiteral("MySQL")},
                                                  {QStringLiteral("QPSQL"), QStringLiteral("PostgreSQL")}};

// The fields of a connection record.
enum RecordField { NameField, DriverField, DatabaseField, UserField, PasswordField, HostField, PortField, EscapeField };
const int recordFields = 8;

QString recordField(const QStringList &record, int field)
{
    static const QStringList fallbacks {QString(), sqliteText, QStringLiteral("myDB.db"), QString(),
                                        QString(), QString(),  QStringLiteral("-1"),      QStringLiteral("1")};
    return field < record.size() ? record.at(field) : fallbacks.at(field);
}

// A PWD= or Password= pair of an ODBC connection string, with its value (braced or up to ';').
const QRegularExpression odbcPassword(QStringLiteral(R"((?:^|(?<=;))\s*(?:pwd|password)\s*=\s*)"
                                                     R"((?:\{(?:[^}]|\}\})*\}|[^;]*)\s*(?:;|$))"),
                                      QRegularExpression::CaseInsensitiveOption);

bool isSqliteFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

bool endsInId(const QString &column)
{
    return column.endsWith(QLatin1String("ID"), Qt::CaseInsensitive);
}

} // namespace

void ParseDialog::fillDrivers()
{
    const QStringList installed = QSqlDatabase::drivers();
    const QSignalBlocker blocker(ui->comboDbDrivers);
    for (const auto &driver : driverTexts) {
        if (installed.contains(driver.first))
            ui->comboDbDrivers->addItem(driver.second, driver.first);
    }
    // The quote characters of the escape modes are told apart best in a fixed-pitch font.
    ui->comboDbEscape->setFont(FixedPitchFont::font(ui->comboDbEscape->font().pointSize()));
}

SettingBindings ParseDialog::databaseSettings() const
{
    return {WidgetBinding::checked(ui->cbCreateTables, ownKey("createTables"), true),
            WidgetBinding::checked(ui->cbCreateIndexes, ownKey("createIndexes"), true),
            WidgetBinding::checked(ui->cbUniqueIndex, ownKey("createUniqueIndex"), true)};
}

void ParseDialog::loadConnections(const DSettings &settings)
{
    QVariantList records = settings.value(connectionHistoryKey).toList();
    if (records.isEmpty()) {
        records.append(QStringList {QStringLiteral("Default"), sqliteText, QStringLiteral("mydatabase.db"), QString(),
                                    QString(), QString(), QStringLiteral("-1"), QStringLiteral("1")});
        if (QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
            records.append(QStringList {
                QStringLiteral("MS Access (ODBC)"), odbcText,
                QStringLiteral("Driver={Microsoft Access Driver (*.mdb, *.accdb)};Dbq=C:\\mydatabase.mdb;"), QString(),
                QString(), QString(), QStringLiteral("-1"), QStringLiteral("3")});
    }
    // The passwords typed since the program started stay with their records.
    QHash<QString, QString> typedPasswords;
    for (int i = 0; i < ui->comboConnection->count(); ++i) {
        const QStringList record = ui->comboConnection->itemData(i).toStringList();
        if (!recordField(record, PasswordField).isEmpty())
            typedPasswords.insert(record.first(), record.at(PasswordField));
    }
    const QSignalBlocker blocker(ui->comboConnection);
    ui->comboConnection->clear();
    for (const QVariant &value : qAsConst(records)) {
        QStringList record = value.toStringList();
        if (record.isEmpty())
            continue;
        if (recordField(record, PasswordField).isEmpty() && typedPasswords.contains(record.first())) {
            while (record.size() <= PasswordField)
                record.append(recordField(record, record.size()));
            record[PasswordField] = typedPasswords.value(record.first());
        }
        ui->comboConnection->addItem(record.first(), record);
    }
    ui->comboConnection->setCurrentIndex(ui->comboConnection->count() > 0 ? 0 : -1);
    on_comboConnection_currentIndexChanged(ui->comboConnection->currentIndex());
}

void ParseDialog::saveConnections(DSettings &settings) const
{
    QVariantList records;
    for (int i = 0; i < ui->comboConnection->count(); ++i)
        records.append(storedRecord(ui->comboConnection->itemData(i).toStringList()));
    settings.setValue(connectionHistoryKey, records);
}

QStringList ParseDialog::storedRecord(const QStringList &record)
{
    QStringList stored;
    for (int field = 0; field < recordFields; ++field)
        stored.append(recordField(record, field));
    stored[PasswordField].clear();
    if (stored.at(DriverField) == odbcText)
        stored[DatabaseField].remove(odbcPassword);
    return stored;
}

QStringList ParseDialog::currentRecord() const
{
    return {ui->comboConnection->currentText(),
            ui->comboDbDrivers->currentText(),
            ui->leDbName->text(),
            ui->leUser->text(),
            ui->lePwd->text(),
            ui->leHost->text(),
            QString::number(ui->sbPort->value()),
            QString::number(ui->comboDbEscape->currentIndex())};
}

bool ParseDialog::isDatabaseTableName(const QString &name)
{
    for (const QChar c : name) {
        if (!c.isLetterOrNumber() && c != QLatin1Char(' ') && c != QLatin1Char('_') && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

void ParseDialog::on_pbBrowseDb_clicked()
{
    const QString caption = parentWidget() ? parentWidget()->window()->windowTitle() : windowTitle();
    const QString filter = ui->comboDbDrivers->currentText() == sqliteText ? tr("Database files (*.db);;All files (*)")
                                                                           : tr("All files (*)");
    const QString path = QFileDialog::getSaveFileName(this, caption, ui->leDbName->text(), filter, nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (!path.isEmpty())
        ui->leDbName->setText(QDir::toNativeSeparators(path));
}

void ParseDialog::on_comboConnection_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    const QStringList record = ui->comboConnection->itemData(index).toStringList();
    const int driver = ui->comboDbDrivers->findText(recordField(record, DriverField));
    if (driver >= 0)
        ui->comboDbDrivers->setCurrentIndex(driver);
    ui->leDbName->setText(recordField(record, DatabaseField));
    ui->leUser->setText(recordField(record, UserField));
    ui->lePwd->setText(recordField(record, PasswordField));
    ui->leHost->setText(recordField(record, HostField));
    ui->sbPort->setValue(recordField(record, PortField).toInt());
    ui->comboDbEscape->setCurrentIndex(recordField(record, EscapeField).toInt());
    updateUi();
}

void ParseDialog::on_comboDbDrivers_currentIndexChanged(int index)
{
    Q_UNUSED(index)
    updateUi();
}

void ParseDialog::on_comboConnection_activated(int index)
{
    Q_UNUSED(index)
    updateUi();
}

void ParseDialog::on_pbTest_clicked()
{
    if (openDatabase(true))
        QMessageBox::information(this, windowTitle(), tr("Successfully connected!"), QMessageBox::Ok);
    closeDatabase();
}

void ParseDialog::on_cbCreateIndexes_stateChanged(int state)
{
    Q_UNUSED(state)
    updateUi();
}

bool ParseDialog::openDatabase(bool test)
{
    closeDatabase();
    database = QSqlDatabase::addDatabase(ui->comboDbDrivers->currentData().toString(), connectionName);
    database.setDatabaseName(ui->leDbName->text());
    database.setHostName(ui->leHost->text());
    database.setPort(ui->sbPort->value());

    if (ui->comboDbDrivers->currentText() == sqliteText) {
        const QString path = ui->leDbName->text();
        const bool exists = QFileInfo::exists(path);
        if (!test && exists) {
            const int answer = QMessageBox::question(
                this, windowTitle(),
                tr("Specified database path already exists:\n'%1'\n\nDo you want to overwrite this database (click "
                   "'No' to append)?")
                    .arg(path),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
            if (answer == QMessageBox::Cancel)
                return false;
            if (answer == QMessageBox::Yes) {
                if (!isSqliteFile(path)) {
                    warning(tr("'%1' is not an SQLite database and is not overwritten.").arg(path), QMessageBox::Ok);
                    return false;
                }
                // The new database is built apart from the old file, which takes its bytes only when kept.
                QTemporaryFile build(path + QStringLiteral(".XXXXXX"));
                build.setAutoRemove(false);
                QTemporaryFile elsewhere(QDir::temp().filePath(QFileInfo(path).fileName() + QStringLiteral(".XXXXXX")));
                elsewhere.setAutoRemove(false);
                QTemporaryFile *opened = &build;
                while (!build.open() && !(opened = &elsewhere)->open()) {
                    opened = &build;
                    if (warning(tr("Error creating a temporary database for '%1':\n%2").arg(path, build.errorString()),
                                QMessageBox::Retry | QMessageBox::Abort)
                        != QMessageBox::Retry)
                        return false;
                }
                sqliteTargetPath = path;
                sqliteBuildPath = opened->fileName();
                opened->close();
                database.setDatabaseName(sqliteBuildPath);
            }
        } else if (test && !exists) {
            QMessageBox::information(this, windowTitle(),
                                     tr("Specified database path does not exist:\n'%1'\n\nA new database will be "
                                        "created on dialog execution.")
                                         .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
                                     QMessageBox::Ok);
            return false;
        }
    }

    while (!database.open(ui->leUser->text(), ui->lePwd->text())) {
        if (warning(tr("Error opening database:\n%1").arg(database.lastError().text()),
                    QMessageBox::Retry | QMessageBox::Abort)
            != QMessageBox::Retry) {
            discardSqliteFile();
            return false;
        }
    }
    return true;
}

void ParseDialog::closeDatabase()
{
    inserts.clear();
    for (ParseTable &table : tables)
        table.driver = nullptr;
    if (database.isOpen())
        database.close();
    database = QSqlDatabase();
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
}

void ParseDialog::discardSqliteFile()
{
    if (!sqliteBuildPath.isEmpty()) {
        closeDatabase();
        QFile::remove(sqliteBuildPath);
    }
    sqliteBuildPath.clear();
    sqliteTargetPath.clear();
}

void ParseDialog::replaceSqliteFile()
{
    if (sqliteBuildPath.isEmpty())
        return;
    for (;;) {
        QFile built(sqliteBuildPath);
        QString error;
        // Copied a piece at a time: a database of any size arrives whole.
        if (!built.open(QIODevice::ReadOnly))
            error = built.errorString();
        else if (FileWriter::writeFrom(sqliteTargetPath, built.handle(), &error) == FileWriter::Saved)
            break;
        if (warning(tr("Error writing the new database to '%1':\n%2\n\nThe old database is kept.")
                        .arg(sqliteTargetPath, error),
                    QMessageBox::Retry | QMessageBox::Abort)
            != QMessageBox::Retry)
            break;
    }
    QFile::remove(sqliteBuildPath);
    sqliteBuildPath.clear();
    sqliteTargetPath.clear();
}

void ParseDialog::abandonDatabase()
{
    inserts.clear();
    if (database.isOpen())
        database.rollback();
    closeDatabase();
    discardSqliteFile();
}

int ParseDialog::identifierLimit(const QString &driver)
{
    // Qt does not tell the drivers' limits: these are the servers'. PostgreSQL counts bytes and
    // cuts longer names silently; MySQL counts characters and refuses longer names.
    if (driver == QLatin1String("QPSQL"))
        return 63;
    if (driver == QLatin1String("QMYSQL"))
        return 64;
    return 0;
}

bool ParseDialog::checkIdentifierLengths()
{
    const QString driver = ui->comboDbDrivers->currentData().toString();
    const int limit = identifierLimit(driver);
    if (limit == 0)
        return true;
    const bool bytes = driver == QLatin1String("QPSQL");
    auto tooLong = [this, limit, bytes](const QString &kind, const QString &name) {
        const int length = bytes ? name.toUtf8().size() : name.size();
        if (length <= limit)
            return false;
        warning(tr("The %1 name '%2' is %3 %4 long; %5 allows %6 at most.")
                    .arg(kind, name)
                    .arg(length)
                    .arg(bytes ? tr("bytes") : tr("characters"), ui->comboDbDrivers->currentText())
                    .arg(limit),
                QMessageBox::Ok);
        return true;
    };
    for (const ParseTable &table : qAsConst(tables)) {
        if (tooLong(tr("table"), table.name))
            return false;
        QStringList ids;
        for (const QString &column : table.columnNames()) {
            if (tooLong(tr("column"), column))
                return false;
            if (!endsInId(column))
                continue;
            ids.append(column);
            if (ui->cbCreateIndexes->isChecked()
                && tooLong(tr("index"), QStringLiteral("cvI_%1_%2").arg(table.name, column)))
                return false;
        }
        if (ui->cbCreateIndexes->isChecked() && ui->cbUniqueIndex->isChecked() && !ids.isEmpty()
            && tooLong(tr("index"), QStringLiteral("cvK_%1_%2").arg(table.name, ids.join(QLatin1Char('_')))))
            return false;
    }
    return true;
}

bool ParseDialog::isDatabaseTable(const QStringList &databaseTables, const ParseTable &table) const
{
    const QString driver = database.driverName();
    for (const QString &existing : databaseTables) {
        if (driver == QLatin1String("QSQLITE")) {
            if (existing.compare(table.name, Qt::CaseInsensitive) == 0)
                return true;
        } else if (driver == QLatin1String("QPSQL")) {
            // The server folds a name written without quotes to small letters.
            const bool plain = escapeSqlIdentifier(table, table.name, QSqlDriver::TableName) == table.name;
            if (existing == (plain ? table.name.toLower() : table.name))
                return true;
        } else if (existing == table.name) {
            return true;
        }
    }
    return false;
}

bool ParseDialog::executeStatement(const QString &statement, const FailureBox &failureBox, int *answer)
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
        if (savepoints)
            QSqlQuery(database).exec(QStringLiteral("ROLLBACK TO SAVEPOINT cv_statement"));
        const int chosen = failureBox(query);
        if (answer)
            *answer = chosen;
        if (chosen != QMessageBox::Retry)
            return false;
    }
}

bool ParseDialog::endTransaction(bool commit, const QString &message)
{
    while (!(commit ? database.commit() : database.rollback())) {
        if (warning(message.arg(database.lastError().text()), QMessageBox::Retry | QMessageBox::Ignore)
            != QMessageBox::Retry)
            return false;
    }
    return true;
}

bool ParseDialog::prepareDatabase()
{
    if (!openDatabase(false)) {
        closeDatabase();
        return false;
    }
    // MySQL commits its schema statements implicitly: its data transaction begins after them.
    const bool lateTransaction = database.driverName() == QLatin1String("QMYSQL");
    if (!lateTransaction)
        database.transaction();
    const QStringList databaseTables = database.tables(QSql::Tables);
    bool dropAll = false;
    bool keepAll = false;
    bool createAll = false;
    bool aborted = false;
    const QMessageBox::StandardButtons retryAbort = QMessageBox::Retry | QMessageBox::Abort;

    for (ParseTable &table : tables) {
        table.driver = database.driver();
        const QString escapedName = escapeSqlIdentifier(table, table.name, QSqlDriver::TableName);
        const bool exists = isDatabaseTable(databaseTables, table);
        bool dropped = false;
        if (ui->cbCreateTables->isChecked() && exists && !keepAll) {
            int answer = QMessageBox::Yes;
            if (!dropAll)
                answer = QMessageBox::question(
                    this, windowTitle(),
                    tr("Table '%1' already exists in the database.\nDo you want to drop it (click 'No' to append)?")
                        .arg(table.name),
                    QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll,
                    QMessageBox::NoButton);
            dropAll = dropAll || answer == QMessageBox::YesToAll;
            keepAll = answer == QMessageBox::NoToAll;
            if (answer == QMessageBox::Yes || answer == QMessageBox::YesToAll) {
                dropped = executeStatement(QStringLiteral("DROP TABLE %1").arg(escapedName),
                                           [this, &table, retryAbort](const QSqlQuery &query) {
                                               return warning(
                                                   tr("Error dropping database table '%1' with SQL query:\n%2\n\n%3")
                                                       .arg(table.name, query.lastQuery(), query.lastError().text()),
                                                   retryAbort);
                                           });
                aborted = aborted || !dropped;
            }
        } else if (!ui->cbCreateTables->isChecked() && !exists && !createAll) {
            const int answer = QMessageBox::question(
                this, windowTitle(),
                tr("Table '%1' does not exist in the database.\nDo you want to create it?").arg(table.name),
                QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::Cancel, QMessageBox::NoButton);
            if (answer != QMessageBox::Yes && answer != QMessageBox::YesToAll) {
                abandonDatabase();
                return false;
            }
            createAll = answer == QMessageBox::YesToAll;
        }

        const QStringList columns = table.columnNames();
        const QStringList definitions
            = table.columnDefinitions(QStringLiteral("INT"), QStringLiteral("REAL"), QStringLiteral("VARCHAR(255)"));
        if (!dropped && exists) {
            // The name as the statements write it; PostgreSQL folds a plain one to small letters.
            const bool folded = database.driverName() == QLatin1String("QPSQL") && escapedName == table.name;
            const QSqlRecord record = database.record(folded ? escapedName.toLower() : escapedName);
            QList<int> missing;
            QStringList missingNames;
            for (int i = 0; i < columns.size(); ++i) {
                if (record.indexOf(columns.at(i)) < 0) {
                    missing.append(i);
                    missingNames.append(columns.at(i));
                }
            }
            if (!missing.isEmpty()) {
                const int answer = QMessageBox::question(
                    this, windowTitle(),
                    tr("The following fields are missing from table '%1':\n%2\n\nDo you want to create the missing "
                       "fields?\nOtherwise, you can adjust the patterns to remove the named capture groups.")
                        .arg(table.name, missingNames.join(QStringLiteral("; "))),
                    QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::NoButton);
                if (answer != QMessageBox::Yes) {
                    abandonDatabase();
                    return false;
                }
                for (const int column : qAsConst(missing)) {
                    const bool added = executeStatement(
                        QStringLiteral("ALTER TABLE %1 ADD %2").arg(escapedName, definitions.at(column)),
                        [this, &table, retryAbort](const QSqlQuery &query) {
                            return warning(tr("Error adding field to table '%1' with SQL query:\n%2\n\n%3")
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
                    return warning(tr("Error creating database table '%1' with SQL query:\n%2\n\n%3")
                                       .arg(table.name, query.lastQuery(), query.lastError().text()),
                                   retryAbort);
                });
            aborted = aborted || !created;
        }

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
        inserts.push_back(std::move(insert));
    }

    if (aborted) {
        abandonDatabase();
        return false;
    }
    if (lateTransaction)
        database.transaction();
    output = [this](const QString &text, int table) {
        // A failed insert aborts a PostgreSQL transaction: the rows of earlier outputs are kept
        // behind a savepoint, so that the user may still keep them.
        const bool savepoint = database.driverName() == QLatin1String("QPSQL");
        if (savepoint)
            QSqlQuery(database).exec(QStringLiteral("SAVEPOINT cv_rows"));
        const int rows = tables[table].parseToDatabase(text, inserts.at(size_t(table)).get());
        if (savepoint)
            QSqlQuery(database).exec(rows < 0 ? QStringLiteral("ROLLBACK TO SAVEPOINT cv_rows")
                                              : QStringLiteral("RELEASE SAVEPOINT cv_rows"));
        return rows;
    };
    return true;
}

void ParseDialog::finishDatabase(bool discard)
{
    inserts.clear();
    if (discard) {
        endTransaction(false, tr("Error rolling back database transaction:\n%2"));
        closeDatabase();
        discardSqliteFile();
        return;
    }
    const bool committed = endTransaction(true, tr("Error committing transaction to database:\n%2"));
    if (committed && ui->cbCreateIndexes->isChecked())
        buildIndexes();
    closeDatabase();
    if (committed)
        replaceSqliteFile();
    else
        discardSqliteFile();
}

void ParseDialog::buildIndexes()
{
    ToolProgressDialog *bar = progress();
    bar->setLabelText(tr("Indexing..."));
    bar->setRange(0, tables.size());
    bar->setValue(0);
    database.transaction();
    bool abort = false;
    // A failed index shows its box without the progress dialog in front.
    auto failed = [this, bar](const QString &text) {
        const int value = bar->value();
        bar->hide();
        const int answer = warning(text, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
        bar->setValue(value);
        bar->show();
        return answer;
    };
    for (int t = 0; t < tables.size() && !abort; ++t) {
        const ParseTable &table = tables.at(t);
        emit postStatus(tr("Indexing table '%1'").arg(table.name), 0);
        const QString escapedName = escapeSqlIdentifier(table, table.name, QSqlDriver::TableName);
        QStringList ids;
        for (const QString &column : table.columnNames()) {
            if (!endsInId(column))
                continue;
            ids.append(column);
            const QString statement
                = QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                      .arg(escapeSqlIdentifier(table, QStringLiteral("cvI_%1_%2").arg(table.name, column),
                                               QSqlDriver::TableName),
                           escapedName, escapeSqlIdentifier(table, column));
            int answer = QMessageBox::Ignore;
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
                emit outputText(
                    tr("  Warning: no index on field '%1' of table '%2': %3").arg(column, table.name, error));
            if (!built && answer == QMessageBox::Abort) {
                abort = true;
                break;
            }
        }
        if (abort)
            break;
        if (!ids.isEmpty() && ui->cbUniqueIndex->isChecked()) {
            QStringList escapedIds;
            for (const QString &id : qAsConst(ids))
                escapedIds.append(escapeSqlIdentifier(table, id));
            const QString key = QStringLiteral("cvK_%1_%2").arg(table.name, ids.join(QLatin1Char('_')));
            const QString statement = QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                                          .arg(escapeSqlIdentifier(table, key, QSqlDriver::TableName), escapedName,
                                               escapedIds.join(QLatin1Char(',')));
            int answer = QMessageBox::Ignore;
            QString error;
            const bool built = executeStatement(
                statement,
                [&table, &failed, &error](const QSqlQuery &query) {
                    error = query.lastError().text();
                    return failed(tr("Error adding unique key to table '%1' with SQL query:\n%3\n\n%4")
                                      .arg(table.name)
                                      .arg(query.lastQuery(), error));
                },
                &answer);
            // The rows stay; the report says that their IDs are not kept unique.
            if (!built)
                emit outputText(tr("  Warning: no unique key on the ID fields (%1) of table '%2': %3")
                                    .arg(ids.join(QStringLiteral(", ")), table.name, error));
            if (!built && answer == QMessageBox::Abort)
                break;
        }
        bar->setValue(t + 1);
    }
    bar->setValue(bar->maximum());
    endTransaction(true, tr("Error committing index transaction to database:\n%2"));
}
