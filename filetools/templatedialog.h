#ifndef TEMPLATEDIALOG_H
#define TEMPLATEDIALOG_H

#include "filetools/templatetable.h"
#include "search/tooldialog.h"

#include <QString>
#include <QStringList>
#include <QVector>

class MyTableView;
class QComboBox;
class QStandardItemModel;

namespace Ui {
class TemplateDialog;
}

// "Files from Template": one new file per row of a CSV table, made from the active file with the
// row's values in place of the column tags and saved under the row's name in the output folder.
// The table can be viewed and edited in a window of its own and each row previewed first. The
// run is a TemplateJob.
class TemplateDialog : public ToolDialog
{
    Q_OBJECT

public:
    TemplateDialog(MdiArea *mdiArea, QWidget *parent = nullptr);
    ~TemplateDialog() override;

    // The template's window (the document area's current one), null when no file is open.
    MdiSubWindow *templateWindow() const;
    QStandardItemModel *tableModel() const { return model; }
    QStringList tags() const;
    QStringList fileNames() const;
    QString value(int row, int column) const;
    // Search::MatchCase and Search::RegularExpression as the check boxes say.
    int searchOptions() const;
    // Table text as the engine gets it: with regular expressions no "~" starts a script.
    QString engineText(const QString &text) const;
    bool isManuallyEdited() const { return manuallyEdited; }

public slots:
    int exec() override;
    void tableEdited();
    void on_comboCsvPath_currentTextChanged(const QString &text);
    void on_pbBrowseCsvFile_clicked();
    void on_pbViewTable_toggled(bool checked);
    void on_comboFolderPath_currentTextChanged(const QString &text);
    void on_pbBrowseFolder_clicked();
    void on_pbPreview_clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    std::unique_ptr<ToolJob> makeJob() override;
    void loadOwnSettings(const DSettings &settings) override;
    SettingBindings ownSettings() const override;
    // The histories' current texts move to their tops first.
    void saveOwnSettings(DSettings &settings) override;

private:
    bool loadCsvTable();
    bool checkTable();
    void setStatus(const QString &text);
    void pushComboHistory(QComboBox *combo);
    void editTagHeader(int section);
    void editFileNameHeader(int section);

    // The table is read (unless edited by hand) and checked; a warning box when it fails.
    bool prepareTable();
    // The refusals of the output names before a run, with their resolved paths; false keeps the
    // dialog open.
    bool checkNames(const QVector<TemplateTable::Name> &names);
    void warnNoTemplate();
    void elideTemplateName();
    void closeTableView();
    QString folderText() const;

    Ui::TemplateDialog *ui;
    QStandardItemModel *model;
    MyTableView *tableView = nullptr;
    QString templateName;
    bool loading = false;
    bool manuallyEdited = false;
    bool refilling = false;
};

#endif // TEMPLATEDIALOG_H
