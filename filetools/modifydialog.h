#ifndef MODIFYDIALOG_H
#define MODIFYDIALOG_H

#include "filetools/modifyjob.h"
#include "filetools/textmodifier.h"
#include "search/tooldialog.h"

#include <QSharedPointer>
#include <QString>

class DFile;
class Editor;

namespace Ui {
class ModifyDialog;
}

// "Modify Files": the final line break, tabs to blanks, the card format and trailing blanks over
// a scope (ModifyJob). Open files change in their editors as one undo step, unsaved; the model's
// files with "In files" and the files of a folder change on disk after a confirmation.
class ModifyDialog : public ToolDialog
{
    Q_OBJECT

public:
    explicit ModifyDialog(MdiArea *mdiArea, QWidget *parent = nullptr);
    ~ModifyDialog() override;

    // The chosen operations, as "'Ensure newline at end of file' & ..." for the header.
    QString actionsText() const;
    TextModifier::Options options() const;

    // The changes of the options chosen, outside a run: an open document without unsaved changes
    // takes the new text of its file, and no question is asked (a concern skips the file).
    ModifyJob::Result modifyDocument(Editor *editor, bool selectionOnly);
    ModifyJob::Result modifyText(QSharedPointer<DFile> file, bool checkOnly);

public slots:
    void updateUi();

protected:
    std::unique_ptr<ToolJob> makeJob() override;
    void loadOwnSettings(const DSettings &settings) override;
    SettingBindings ownSettings() const override;

private slots:
    void on_cbCleanWhitespace_clicked();
    void on_cbEnsureNewlineAtEnd_clicked();
    void on_cbConvertTabs_clicked();
    void on_cbConvertCards_clicked();

private:
    // The refusals and confirmations of the scope before a run; false keeps the dialog open.
    bool confirmScope(ScopeBox::Scope scope);
    ModifyJob::Setup jobSetup() const;

    Ui::ModifyDialog *ui;
};

#endif // MODIFYDIALOG_H
