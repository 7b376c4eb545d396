#ifndef DATABASERUN_H
#define DATABASERUN_H

#include "tests/support/modalanswerer.h"

#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class ParseDialog;

// Runs the parse dialog's database output as a user would: the parser rows and connection fields
// are filled in the shown dialog, Ok is clicked and the boxes that follow are answered in order.
class DatabaseRun
{
public:
    // A parser row: Name and patterns.
    using Parsers = QList<QStringList>;
    using Setup = std::function<void(ParseDialog &)>;

    // One box of the run: the button pressed, after an optional look at the state at that moment.
    struct Answer
    {
        Answer(QMessageBox::StandardButton button = QMessageBox::NoButton, const std::function<void()> &before = {})
            : button(button), before(before)
        {
        }
        QMessageBox::StandardButton button;
        std::function<void()> before;
    };

    // The connection of the "Database Output" tab; the escape mode is the combo box index.
    struct Connection
    {
        QString driverText = QStringLiteral("SQLite");
        QString database;
        QString user;
        QString password;
        QString host;
        int port = -1;
        int escapeMode = 1;
    };

    // The rows numbered in unchecked are left unchecked.
    static void setParsers(ParseDialog &dialog, const Parsers &rows, const QList<int> &unchecked = {});
    // Name and patterns of every row of the default parser files beside the program.
    static Parsers defaultParsers();
    // The Names and row counts of the report lines "  n rows parsed to table 'Name'", summed per Name.
    static QMap<QString, int> reportedRows(const QStringList &lines);
    static void setConnection(ParseDialog &dialog, const Connection &connection);
    static void setChecks(ParseDialog &dialog, bool createTables, bool createIndexes, bool uniqueIndex);
    // Every text a settings value holds, lists taken apart.
    static QStringList storedTexts(const QVariant &value);
    // Cancels the progress dialog once a report line starts with the text.
    static void cancelOn(ParseDialog &dialog, const QString &start);

    // The dialog is shown on the active-file scope with the database tab current; refused: the run
    // keeps the dialog open, so it is closed after the last answer. False (with a warning) when a
    // scripted box did not appear or an unexpected one did; the boxes are in answerer.
    static bool run(ParseDialog &dialog, const Setup &setup, const QList<Answer> &answers, ModalAnswerer &answerer,
                    bool refused = false);

    // The rows of a query, each row's values joined by "|" (NULL as "NULL").
    static QStringList rows(const QSqlDatabase &db, const QString &statement);
};

// An SQLite file opened under a connection of its own while the object lives.
class SqliteFile
{
public:
    explicit SqliteFile(const QString &path, const QString &connection = QStringLiteral("sqlite-check"));
    ~SqliteFile();
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;
    QSqlDatabase db() const;
    QStringList rows(const QString &statement) const { return DatabaseRun::rows(db(), statement); }
    bool exec(const QString &statement) const;

private:
    QString connection;
};

#endif // DATABASERUN_H
