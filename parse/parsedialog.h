#ifndef PARSEDIALOG_H
#define PARSEDIALOG_H

#include "parse/parsetable.h"
#include "search/tooldialog.h"

#include <QList>
#include <QMessageBox>
#include <QPalette>
#include <QSqlDatabase>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QSaveFile;
class QSqlQuery;
class QStandardItemModel;
class QVariant;

namespace Ui {
class ParseDialog;
}

// "Parse Files": the checked rows of the parser table, grouped by Name into output tables, are
// matched over the texts of the scope; the rows go to new editor windows or to delimited files
// named by a mask, or to the tables of an SQL database through the connection "cvParser". Saved
// files are written through temporary files that replace the old files only when the user keeps the
// data; the database rows go into one transaction that a failure or a discard rolls back.
class ParseDialog : public ToolDialog
{
    Q_OBJECT

public:
    // Parses a text into the output of the table with the index; negative when that output failed.
    using OutputFunction = std::function<int(const QString &text, int table)>;

    ParseDialog(MdiArea *area, QWidget *parent = nullptr);
    ~ParseDialog() override;

    // Checks a file mask (a path whose file-name part holds one '*') and appends the verdict.
    static bool checkFileMask(const QString &mask, QString *message);
    // Whether a Name (or, with the star allowed, a mask's file-name part) may name a file.
    static bool isLegalFileName(const QString &name, bool starAllowed);
    // Moves the combo's current text to the top of its items, with the data (or the item's own).
    static void pushComboHistory(QComboBox *combo, const QVariant &data);
    // Runs the output function over every table for one text, a progress step each; returns the
    // rows written.
    int writeTables(const QString &text, QList<ParseTable> &tables, const OutputFunction &output);

    // Registers and opens "cvParser" from the tab's fields; a test leaves SQLite files alone.
    bool openDatabase(bool test);
    // Closes the connection, drops the handle and removes the name "cvParser".
    void closeDatabase();
    // A connection record as the settings file keeps it: no password, none in an ODBC string.
    static QStringList storedRecord(const QStringList &record);
    // Whether a Name can name a database table whatever the driver's quoting.
    static bool isDatabaseTableName(const QString &name);

public slots:
    void updateUi();
    void on_rbSaveFiles_toggled(bool checked);
    void on_comboFileMask_currentTextChanged(const QString &text);
    void on_pbBrowse_clicked();
    void on_comboParsers_currentIndexChanged(int index);
    void on_pbBrowseDb_clicked();
    void on_comboConnection_currentIndexChanged(int index);
    void on_comboDbDrivers_currentIndexChanged(int index);
    void on_comboConnection_activated(int index);
    void on_tabWidget_currentChanged(int index);
    void on_pbTest_clicked();
    void on_cbCreateIndexes_stateChanged(int state);

protected:
    void loadOwnSettings(const DSettings &settings) override;
    SettingBindings ownSettings() const override;
    bool acceptRun() override;
    QString progressLabel() const override;
    QStringList headerLines(ScopeBox::Scope scope) const override;
    ScopeFiles::Request scopeRequest() const override;
    void startWalk(const ScopeFiles::List &list) override;
    int progressSteps() const override;
    QString skipLine(const ScopeFiles::Entry &entry) const override;
    void processSelection(MdiSubWindow *window, const QTextCursor &selection) override;
    void processOpenFile(MdiSubWindow *window) override;
    void processFile(const QSharedPointer<DFile> &file) override;
    void endWalk() override;
    QStringList totalLines() const override;
    void finishRun() override;
    void saveOwnSettings(DSettings &settings) const override;

private:
    enum OutputMode { NewWindows, SavedFiles, Database };

    // Stage 1: the output tables of the checked rows; false after a refusal box.
    bool buildTables();
    // Stage 2: the output state of the chosen mode; false when the run stops before it starts.
    bool prepareOutputs();
    bool prepareSavedFiles();
    // The database tables and one insert statement per output table, inside the run's transaction.
    bool prepareDatabase();
    // Rollback, or commit and the indexes; then the connection is closed.
    void finishDatabase(bool discard);
    void buildIndexes();
    // Shows the box of a failed statement and returns the answer; Retry executes it again.
    using FailureBox = std::function<int(const QSqlQuery &)>;
    // Executes a statement until it succeeds or the box gives another answer than Retry; the answer
    // is kept when asked for. PostgreSQL runs it under a savepoint, so that a failure leaves the
    // transaction usable.
    bool executeStatement(const QString &statement, const FailureBox &failureBox, int *answer = nullptr);
    // Ends a transaction until it succeeds or Ignore is chosen; true when it succeeded.
    bool endTransaction(bool commit, const QString &message);
    // The longest table, column and index name the driver's server takes; 0 for no known limit.
    static int identifierLimit(const QString &driver);
    // Stage 1 for the database: a name the server would cut or refuse is refused with a box.
    bool checkIdentifierLengths();
    // Whether the database's table list holds the Name, as the driver compares names.
    bool isDatabaseTable(const QStringList &databaseTables, const ParseTable &table) const;
    // Stops the preparation: rollback, close, and the SQLite file left as it was.
    void abandonDatabase();
    // After a kept run on an overwritten SQLite file: the new database's bytes are written over the
    // old file by a safe save, which keeps its mode, owner, links and the file a link points to.
    void replaceSqliteFile();
    void discardSqliteFile();
    // The installed drivers of the database tab, and its escape combo's font.
    void fillDrivers();
    // The settings of the output tab (true for the database), the text and database tabs, and the
    // connection records, which are kept by hand.
    SettingBinding outputSetting() const;
    SettingBindings textSettings() const;
    SettingBindings databaseSettings() const;
    void loadConnections(const DSettings &settings);
    void saveConnections(DSettings &settings) const;
    QStringList currentRecord() const;
    // The paths the scope would parse, as far as they are known before the run.
    QStringList scopePaths() const;
    bool isOutputPath(const QString &path) const;
    // Parses one file's text (or reports it skipped); the walk stops after a failed output.
    void parseFile(const QSharedPointer<DFile> &file, bool preferDocument, const QString &shownPath);
    // name: the text's name in error reports.
    void parseText(const QString &text, const QString &name);
    // Stage 4 up to the report's last lines: error box, keep question and the outputs' end.
    void finishOutputs();
    QString modeLabel() const;
    // How the SQL identifiers of the run's tables are quoted.
    int escapeMode() const;
    int warning(const QString &text, QMessageBox::StandardButtons buttons);

    Ui::ParseDialog *ui;
    QStandardItemModel *parserModel;
    bool loadingParser = false;
    QString errorString;
    // The run's error is an output that could not be written.
    bool outputWriteFailed = false;
    QSqlDatabase database;
    // An overwritten SQLite file: the new database is built in sqliteBuildPath, beside it or, in a
    // folder that takes no new file, in the temporary folder.
    QString sqliteTargetPath;
    QString sqliteBuildPath;

    // The run under way.
    QList<ParseTable> tables;
    OutputMode mode = NewWindows;
    OutputFunction output;
    QStringList documents;
    QStringList outputPaths;
    std::vector<std::unique_ptr<QSaveFile>> files;
    std::vector<std::unique_ptr<QSqlQuery>> inserts;
    int totalRows = 0;
    QPalette normalMaskPalette;
};

#endif // PARSEDIALOG_H
