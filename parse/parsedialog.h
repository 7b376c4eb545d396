#ifndef PARSEDIALOG_H
#define PARSEDIALOG_H

#include "parse/databaseoutput.h"
#include "parse/parsejob.h"
#include "parse/parseoutput.h"
#include "parse/parsequestion.h"
#include "parse/parsetable.h"
#include "search/tooldialog.h"

#include <QList>
#include <QPalette>
#include <QStringList>
#include <memory>

class QComboBox;
class QStandardItemModel;
class QVariant;

namespace Ui {
class ParseDialog;
}

// "Parse Files": the checked rows of the parser table, grouped by Name into output tables, are
// matched over the texts of the scope; the rows go to new editor windows or to delimited files
// named by a mask, or to the tables of an SQL database through the connection "cvParser" (the
// outputs: WindowsOutput, FilesOutput, DatabaseOutput). The dialog keeps the form and the connection
// records; the run (ParseJob) prepares the output, reports, and the output keeps or drops what it
// took when the run ends.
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
    std::unique_ptr<ToolJob> makeJob() override;
    void loadOwnSettings(const DSettings &settings) override;
    SettingBindings ownSettings() const override;
    void saveOwnSettings(DSettings &settings) override;

private:
    // Stage 1: the output tables of the checked rows; false after a refusal box.
    bool buildTables(QList<ParseTable> *tables);
    // The output mode that the form chooses.
    ParseJob::OutputMode outputMode() const;
    // The database connection and options of the tab's fields, and a session of them whose
    // questions are boxes over the dialog (for the Test button and the checks before a run).
    DatabaseOutput::Connection databaseConnection() const;
    DatabaseOutput::Options databaseOptions() const;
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
    static QString modeLabel(ParseJob::OutputMode mode);
    // How the SQL identifiers of the run's tables are quoted.
    int escapeMode() const;
    void warning(const QString &text);
    // The question asked as a box over the dialog, with its texts, buttons, icon and default.
    ParseQuestion::Answer askBox(const ParseQuestion &question);

    Ui::ParseDialog *ui;
    QStandardItemModel *parserModel;
    bool loadingParser = false;
    QPalette normalMaskPalette;
};

#endif // PARSEDIALOG_H
