#ifndef PROCESSDIALOG_H
#define PROCESSDIALOG_H

#include "search/tooldialog.h"

#include <QString>
#include <QStringList>

class QComboBox;

namespace Ui {
class ProcessDialog;
}

// "Process Files": one command per file of a scope, "executable file arguments", written into a
// new unsaved "batch" document or started at once, detached, in a terminal window where there is
// one, else with their output in a log file (ProcessJob). Works on the GUI thread without a
// progress dialog; the started programs are not followed.
class ProcessDialog : public ToolDialog
{
    Q_OBJECT

public:
    explicit ProcessDialog(MdiArea *mdiArea, QWidget *parent = nullptr);
    ~ProcessDialog() override;

protected:
    std::unique_ptr<ToolJob> makeJob() override;
    SettingBindings ownSettings() const override;
    // The histories' current texts move to their tops first.
    void saveOwnSettings(DSettings &settings) override;

private slots:
    void on_pbBrowseExe_clicked();
    void on_comboExePath_currentTextChanged(const QString &text);

private:
    // Moves the combo box's current text to the top of its entries.
    static void pushComboHistory(QComboBox *combo);

    Ui::ProcessDialog *ui;
};

#endif // PROCESSDIALOG_H
