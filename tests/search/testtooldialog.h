#ifndef TESTTOOLDIALOG_H
#define TESTTOOLDIALOG_H

#include "search/tooldialog.h"

#include <functional>

class QCheckBox;

// A tool that only reports the files it visits: "Actions: Test <scope>", one line per file or
// selection, "TOTAL files = n". Its own key "test/optOption" holds the check box "cbOption".
class TestToolDialog : public ToolDialog
{
    Q_OBJECT

public:
    TestToolDialog(MdiArea *area, ScopeBox::Scopes scopes, QWidget *parent = nullptr);

    ScopeBox *box() const { return scopeBox; }
    QDialogButtonBox *buttons() const { return buttonBox; }
    ToolProgressDialog *runProgress() const { return progress(); }

    QCheckBox *option;
    bool writing = false;
    // Called with the 1-based number of each file reached, before the file's line.
    std::function<void(int)> onFile;
    int filesDone = 0;

protected:
    Lines headerLines(ScopeBox::Scope scope) const override;
    bool acceptRun() override;
    void processEntry(const ScopeFiles::Entry &entry) override;
    QStringList totalLines() const override;
    void loadOwnSettings(const DSettings &settings) override;
    void saveOwnSettings(DSettings &settings) const override;

private:
    void reached(const QString &path, const QString &line);
};

#endif // TESTTOOLDIALOG_H
