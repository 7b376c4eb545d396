#ifndef SYNTAXDIALOG_H
#define SYNTAXDIALOG_H

#include "checks/syntaxcheck.h"
#include "search/tooldialog.h"

namespace Ui {
class SyntaxDialog;
}

// "Check Syntax": parses every bulk-data card of the scope against the card library and reports
// the cards whose problem is an error or (unless ignored) a warning, linked to the card
// (SyntaxJob).
class SyntaxDialog : public ToolDialog
{
    Q_OBJECT

public:
    explicit SyntaxDialog(MdiArea *mdiArea, QWidget *parent = nullptr);
    ~SyntaxDialog() override;

    // The cards of the file's text, reported as a run reports them; a file that cannot be read is
    // one error.
    SyntaxCheck::Counts checkFile(const QSharedPointer<DFile> &file, bool ignoreWarnings);

protected:
    std::unique_ptr<ToolJob> makeJob() override;
    SettingBindings ownSettings() const override;

private:
    Ui::SyntaxDialog *ui;
};

#endif // SYNTAXDIALOG_H
