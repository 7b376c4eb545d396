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
class QProgressDialog;
class QSaveFile;
class QStandardItemModel;
class QVariant;

namespace Ui {
class ParseDialog;
}

// "Parse Files": the checked rows of the parser table, grouped by Name into output tables, are
// matched over the texts of the scope; the rows go to new editor windows or to delimited files
// named by a mask. Saved files are written through temporary files that replace the old files only
// when the user keeps the data.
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
    // Runs the output function over every table for one text; returns the rows written.
    int writeTables(QProgressDialog *progress, const QString &text, QList<ParseTable> &tables,
                    const OutputFunction &output);

public slots:
    void updateUi();
    void on_rbSaveFiles_toggled(bool checked);
    void on_comboFileMask_currentTextChanged(const QString &text);
    void on_pbBrowse_clicked();
    void on_comboParsers_currentIndexChanged(int index);
    void on_tabWidget_currentChanged(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;

    void loadOwnSettings(const DSettings &settings) override;
    bool acceptRun() override;
    QString progressLabel() const override;
    QStringList headerLines(ScopeBox::Scope scope) const override;
    void work(ScopeBox::Scope scope) override;
    QStringList totalLines() const override;
    void finishRun() override;
    void saveOwnSettings(DSettings &settings) const override;

private:
    enum OutputMode { NewWindows, SavedFiles, Database };

    // Stage 1: the output tables of the checked rows; false after a refusal box.
    bool buildTables();
    // Stage 2: the output state of the chosen mode; false when the run stops before it starts.
    bool prepareOutputs(ScopeBox::Scope scope);
    bool prepareSavedFiles(ScopeBox::Scope scope);
    // The paths the scope would parse, as far as they are known before the run.
    QStringList scopePaths(ScopeBox::Scope scope) const;
    bool isOutputPath(const QString &path) const;
    // Parses one file's text (or reports it skipped); false when it was skipped.
    bool parseFile(const QSharedPointer<DFile> &file, bool preferDocument, const QString &shownPath);
    void parseText(const QString &text);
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
    QSqlDatabase database;

    // The run under way.
    QList<ParseTable> tables;
    OutputMode mode = NewWindows;
    OutputFunction output;
    QStringList documents;
    QStringList outputPaths;
    std::vector<std::unique_ptr<QSaveFile>> files;
    int totalRows = 0;
    QPalette normalMaskPalette;
};

#endif // PARSEDIALOG_H
