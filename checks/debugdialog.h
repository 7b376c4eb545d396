#ifndef DEBUGDIALOG_H
#define DEBUGDIALOG_H

#include "search/tooldialog.h"

class CrossReferenceDialog;

namespace Ui {
class DebugDialog;
}

// "Debug Model Files": treats every file of the scope as a model file and checks its INCLUDE tree
// for missing and duplicate files, lists its cards with syntax problems, and cross-references it
// with the checks and options of the cross-reference dialog (DebugJob). Changes no file.
class DebugDialog : public ToolDialog
{
    Q_OBJECT

public:
    DebugDialog(MdiArea *mdiArea, CrossReferenceDialog *crossReference, QWidget *parent = nullptr);
    ~DebugDialog() override;

signals:
    void crossRefDlgRequested();

public slots:
    void activateModelScope();
    void on_label_linkActivated(const QString &link);
    void on_pbBrowseFolder_clicked();
    void on_leRootDir_textChanged(const QString &text);
    void on_cbRootDir_toggled(bool checked);
    void on_comboSteps_currentIndexChanged(int index);

protected:
    std::unique_ptr<ToolJob> makeJob() override;
    void loadOwnSettings(const DSettings &settings) override;
    SettingBindings ownSettings() const override;

private:
    // The refusals before a run; false keeps the dialog open.
    bool acceptRun();

    Ui::DebugDialog *ui;
    CrossReferenceDialog *crossReference;
    // The root folder that the model tree's request put into the form, applied after exec() read the settings.
    bool rootFromModelTree = false;
    bool modelTreeChangeRoot = false;
    QString modelTreeRootDir;
};

#endif // DEBUGDIALOG_H
