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

public slots:
    void done(int result) override;

protected:
    void loadOwnSettings(const DSettings &settings) override;
    void saveOwnSettings(DSettings &settings) const override;
    QString progressLabel() const override;
    QStringList headerLines(ScopeBox::Scope scope) const override;
    QStringList totalLines() const override;

private slots:
    void on_pbBrowseExe_clicked();
    void on_comboExePath_currentTextChanged(const QString &text);

private:
    // The paths of the scope's files, in the order they are processed.
    QStringList scopePaths(ScopeBox::Scope scope) const;
    // Reports each path, then writes the batch document or starts the commands, and reports the
    // outcome (linked to the log file of a run without a terminal).
    void processFiles(const QStringList &paths);
    // Moves the combo box's current text to the top of its entries.
    static void pushComboHistory(QComboBox *combo);
    static void loadHistory(QComboBox *combo, const QStringList &entries, int maxCount);

    Ui::ProcessDialog *ui;
};

#endif // PROCESSDIALOG_H
