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

    QCheckBox *option;
    bool writing = false;
    // The tool states that it refuses a missing folder itself.
    void setRefusesMissingFolder(bool on) { properties.refusesMissingFolder = on; }
    // The progress steps of each entry the tool states for its runs.
    int steps = 0;
    // What the run under way records: the kind of each entry visited, the progress range and value
    // when the run ends, and its progress dialog.
    QVector<ScopeFiles::Kind> kinds;
    int maximumAtEnd = -1;
    int valueAtEnd = -1;
    // Given (0 to 100): each entry shows that share of it done, and the value it gave is recorded;
    // with whether the progress dialog was shown when the first entry began.
    int share = -1;
    QVector<int> valuesAtShare;
    bool shownAtFirstEntry = false;
    ToolProgressDialog *runProgress = nullptr;
    // Set: each entry asks the run's save questions about an outside change of its file, and the
    // answer is kept, with whether the progress dialog was up just before and just after.
    bool asksSave = false;
    SaveRequest::Answer saveAnswer = SaveRequest::No;
    bool shownBeforeQuestion = false;
    bool shownAfterQuestion = false;
    // Called with the 1-based number of each file reached, before the file's line.
    std::function<void(int)> onFile;
    int filesDone = 0;

protected:
    std::unique_ptr<ToolJob> makeJob() override;
    void loadOwnSettings(const DSettings &settings) override;
    void saveOwnSettings(DSettings &settings) override;
};

#endif // TESTTOOLDIALOG_H
