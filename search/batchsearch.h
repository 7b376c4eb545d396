#ifndef BATCHSEARCH_H
#define BATCHSEARCH_H

#include "search/tooldialog.h"

#include <QSharedPointer>
#include <QString>

#include <functional>

class ComboItemDelegate;
class DFile;
class Editor;
class InFilesReplace;
class QPushButton;
class QStandardItemModel;
class Search;
class ToolProgressDialog;

namespace Ui {
class BatchSearch;
}

// "Batch Search": a table of find expressions with their replacements, run one after the other in
// table order over one scope, finding (counting) or replacing. It has no engine of its own: it works
// through the search dialog's, and every report line goes out through that engine's output signals
// to "Search Results".
class BatchSearch : public ToolDialog
{
    Q_OBJECT

public:
    BatchSearch(MdiArea *mdiArea, Search *search, QWidget *parent = nullptr);
    ~BatchSearch() override;

    // Refuses an empty table, an empty find text and, with "Regular expression", a row whose
    // expression or scripts do not parse: a warning box, the row selected.
    bool validateExpressions();
    // Every row over the open editor, one undo step per row; the file's total.
    int searchEditor(ToolProgressDialog *progress, Editor *editor);
    // Whether some row matches the file's text (the open document's when there is one).
    bool fileMatches(const QSharedPointer<DFile> &file);
    // Every row over the file's text without opening it; in replace mode (not preferDocument) the
    // file is saved. The file's total, without a failed save's replacements.
    int replaceInFile(ToolProgressDialog *progress, const QSharedPointer<DFile> &file, bool preferDocument);

    QStandardItemModel *expressions;
    ComboItemDelegate *findDelegate;
    ComboItemDelegate *replaceDelegate;
    QPushButton *findAllButton;
    QPushButton *replaceAllButton;
    bool replaceMode = false;
    // The progress dialog shows after this many milliseconds of a run.
    const int progressDelay = 4000;

protected:
    void loadOwnSettings(const DSettings &settings) override;
    SettingBindings ownSettings() const override;
    bool acceptRun() override;
    Lines headerLines(ScopeBox::Scope scope) const override;
    ScopeFiles::Request scopeRequest() const override;
    QString skipLine(const ScopeFiles::Entry &entry) const override;
    void startWalk(const ScopeFiles::List &list) override;
    void processEntry(const ScopeFiles::Entry &entry) override;
    QStringList totalLines() const override;

private:
    QString findText(int row) const;
    QString replaceText(int row) const;
    // Refuses with a warning box, the row selected when it is not -1.
    bool refuse(const QString &text, int row);
    // Lets the event loop run after advancing the progress by one; whether the run was cancelled.
    bool nextRow(ToolProgressDialog *progress);
    // The row's texts set into the engine.
    void setRow(int row);
    void rowLine(int row, int count);
    void fileLine(const QSharedPointer<DFile> &file, const QString &name, const QString &tail = QString());
    // The confirmations of the scope before a run; false for a refusal, which keeps the dialog open.
    bool confirmScope();
    // One file of the model scope: an open file in its editor or document, any other tested first.
    void runModelFile(const ScopeFiles::Entry &entry);
    void runFolderFile(const ScopeFiles::Entry &entry);
    // Opens the file in the document area, the progress held back meanwhile.
    bool addFile(const QSharedPointer<DFile> &file);
    // A file's line with the tail, and the progress advanced past its rows.
    void passOver(ToolProgressDialog *progress, const QSharedPointer<DFile> &file, const QString &name,
                  const QString &tail);
    // The line of a file that the per-file step leaves alone; false when it does not.
    bool skippedLine(ToolProgressDialog *progress, InFilesReplace &step, const QSharedPointer<DFile> &file,
                     const QString &name);
    // Every row in table order (unless cancelled) with its line, then the file's total line.
    int runRows(ToolProgressDialog *progress, const std::function<int()> &runRow);
    // Every row through the per-file step, the file's total line, and the save of a replace.
    int rowsInFile(ToolProgressDialog *progress, InFilesReplace &step);

    Ui::BatchSearch *ui;
    Search *search;
    QString word; // "found" or "replaced"
    QString verb; // "Found" or "Replaced"
    // The run under way: its scope and total.
    ScopeBox::Scope runScope = ScopeBox::None;
    int runTotal = 0;
};

#endif // BATCHSEARCH_H
