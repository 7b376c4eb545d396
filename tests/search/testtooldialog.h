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
    // The progress steps of each entry the tool states for its runs.
    int steps = 0;
    // The kind of each entry visited, and the progress range and value when the run ends.
    QVector<ScopeFiles::Kind> kinds;
    int maximumAtEnd = -1;
    int valueAtEnd = -1;
    // Called with the 1-based number of each file reached, before the file's line.
    std::function<void(int)> onFile;
    int filesDone = 0;

protected:
    Lines headerLines(ScopeBox::Scope scope) const override;
    bool acceptRun() override;
    void processEntry(const ScopeFiles::Entry &entry) override;
    void finishRun() override;
    QStringList totalLines() const override;
    void loadOwnSettings(const DSettings &settings) override;
    void saveOwnSettings(DSettings &settings) const override;

private:
    void reached(const QString &path, const QString &line);
};

#endif // TESTTOOLDIALOG_H
