#ifndef SYNTAXDIALOG_H
#define SYNTAXDIALOG_H

#include "checks/syntaxcheck.h"
#include "search/tooldialog.h"

namespace Ui {
class SyntaxDialog;
}

// "Check Syntax": parses every bulk-data card of the scope against the card library and reports
// the cards whose problem is an error or (unless ignored) a warning, linked to the card.
class SyntaxDialog : public ToolDialog
{
    Q_OBJECT

public:
    explicit SyntaxDialog(MdiArea *mdiArea, QWidget *parent = nullptr);
    ~SyntaxDialog() override;

    // The cards inside the selection of the file's document.
    SyntaxCheck::Counts checkSelection(QSharedPointer<DFile> file, QTextCursor selection, bool ignoreWarnings);
    // The cards of the file's open document.
    SyntaxCheck::Counts checkDocument(QSharedPointer<DFile> file, bool ignoreWarnings);
    // The cards of the file's text; a file that cannot be read is one error.
    SyntaxCheck::Counts checkFile(QSharedPointer<DFile> file, bool ignoreWarnings);

protected:
    SettingBindings ownSettings() const override;
    Lines headerLines(ScopeBox::Scope scope) const override;
    ScopeFiles::Request scopeRequest() const override;
    void startWalk(const ScopeFiles::List &list) override;
    void processEntry(const ScopeFiles::Entry &entry) override;
    QStringList totalLines() const override;
    void finishRun() override;

private:
    bool ignoreWarnings() const;
    // The document walk from the position first to end (-1 for both: the bulk data), with its
    // summary line.
    SyntaxCheck::Counts walkDocument(const QSharedPointer<DFile> &file, int first, int end, bool ignoreWarnings);

    Ui::SyntaxDialog *ui;
    SyntaxCheck::Counts runCounts;
};

#endif // SYNTAXDIALOG_H
