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
// one, else with their output in a log file. Works on the GUI thread without a progress dialog;
// the started programs are not followed.
class ProcessDialog : public ToolDialog
{
    Q_OBJECT

public:
    explicit ProcessDialog(MdiArea *mdiArea, QWidget *parent = nullptr);
    ~ProcessDialog() override;

protected:
    SettingBindings ownSettings() const override;
    bool acceptRun() override;
    Lines headerLines(ScopeBox::Scope scope) const override;
    ScopeFiles::Request scopeRequest() const override;
    void startWalk(const ScopeFiles::List &list) override;
    void processEntry(const ScopeFiles::Entry &entry) override;
    void endWalk() override;
    QStringList totalLines() const override;
    void finishRun() override;

private slots:
    void on_pbBrowseExe_clicked();
    void on_comboExePath_currentTextChanged(const QString &text);

private:
    // Reports each path, then writes the batch document or starts the commands, and reports the
    // outcome (linked to the log file of a run without a terminal).
    void processFiles(const QStringList &paths);
    // Moves the combo box's current text to the top of its entries.
    static void pushComboHistory(QComboBox *combo);

    Ui::ProcessDialog *ui;
    // The paths of the run under way, in the order they are processed.
    QStringList runPaths;
};

#endif // PROCESSDIALOG_H
