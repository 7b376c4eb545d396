#ifndef PARSEDIALOG_H
#define PARSEDIALOG_H

#include "parse/parseoutput.h"
#include "parse/parsetable.h"
#include "search/tooldialog.h"

#include <QList>
#include <QMessageBox>
#include <QPalette>
#include <QStringList>
#include <memory>

class DatabaseOutput;
class FilesOutput;
class QComboBox;
class QStandardItemModel;
class QVariant;

namespace Ui {
class ParseDialog;
}

// "Parse Files": the checked rows of the parser table, grouped by Name into output tables, are
// matched over the texts of the scope; the rows go to new editor windows or to delimited files
// named by a mask, or to the tables of an SQL database through the connection "cvParser" (the
// outputs: WindowsOutput, FilesOutput, DatabaseOutput). The dialog keeps the form, the connection
// records and the run's report; the output keeps or drops what it took when the run ends.
class ParseDialog : public ToolDialog
{
    Q_OBJECT

public:
    ParseDialog(MdiArea *area, QWidget *parent = nullptr);
    ~ParseDialog() override;

    // Checks a file mask (a path whose file-name part holds one '*') and appends the verdict.
    static bool checkFileMask(const QString &mask, QString *message);
    // Whether a Name (or, with the star allowed, a mask's file-name part) may name a file.
    static bool isLegalFileName(const QString &name, bool starAllowed);
    // Moves the combo's current text to the top of its items, with the data (or the item's own).
    static void pushComboHistory(QComboBox *combo, const QVariant &data);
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
    // Stage 2: the output of the chosen mode, prepared; false when the run stops before it starts.
    bool prepareOutputs();
    // The boxes and report lines of the outputs.
    ParseOutput::Callbacks outputCallbacks();
    // The database session of the tab's fields.
    std::unique_ptr<DatabaseOutput> databaseOutput();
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
    // Runs the output over every table for one text, a progress step each; returns the rows written.
    int writeTables(const QString &text);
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
    // A box of the kind over the dialog, the run's progress held back while it waits.
    int showBox(ParseOutput::BoxKind kind, const QString &text, QMessageBox::StandardButtons buttons,
                QMessageBox::StandardButton defaultButton);

    Ui::ParseDialog *ui;
    QStandardItemModel *parserModel;
    bool loadingParser = false;
    QString errorString;
    // The run's error is an output that could not be written.
    bool outputWriteFailed = false;

    // The run under way.
    QList<ParseTable> tables;
    OutputMode mode = NewWindows;
    std::unique_ptr<ParseOutput> output;
    // The output when it writes files: its files are not inputs of the run.
    FilesOutput *filesOutput = nullptr;
    int totalRows = 0;
    QPalette normalMaskPalette;
};

#endif // PARSEDIALOG_H
