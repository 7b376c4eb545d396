#ifndef BATCHSEARCHJOB_H
#define BATCHSEARCHJOB_H

#include "search/scopebox.h"
#include "search/tooljob.h"

#include <QCoreApplication>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <functional>

class DFile;
class Editor;
class InFilesReplace;
class MdiArea;
class Search;

// A run of "Batch Search": the rows of the table, each a find expression with its replacement, run
// one after the other in table order over each entry through the search dialog's engine, finding
// (counting) or replacing, with a line per row and a total per file.
class BatchSearchJob : public ToolJob
{
    Q_DECLARE_TR_FUNCTIONS(BatchSearch)

public:
    struct Row
    {
        QString find;
        QString replace;
    };
    // What the run takes from the form.
    struct Setup
    {
        Search *search = nullptr;
        MdiArea *area = nullptr;
        QVector<Row> rows;
        bool replace = false;
        bool inFiles = false;
        ScopeBox::Scope scope = ScopeBox::None;
        // Whether the run has a model (a model run without one ends without a total).
        bool hasModel = false;
    };

    BatchSearchJob(ToolReport &report, const Plan &plan, const Setup &setup);

    QString skipLine(const ScopeFiles::Entry &entry) const override;
    void processEntry(const ScopeFiles::Entry &entry) override;
    QStringList finish() override;

private:
    // Lets the event loop run after advancing the progress by one; whether the run was cancelled.
    bool nextRow();
    void cancelLine();
    // The row's texts set into the engine.
    void setRow(int row);
    void rowLine(int row, int count);
    void fileLine(const QSharedPointer<DFile> &file, const QString &name, const QString &tail = QString());
    // One file of the model scope: an open file in its editor or document, any other tested first.
    void runModelFile(const ScopeFiles::Entry &entry);
    void runFolderFile(const ScopeFiles::Entry &entry);
    // Whether some row matches the file's text (the open document's when there is one).
    bool fileMatches(const QSharedPointer<DFile> &file);
    // Opens the file in the document area, the progress held back meanwhile.
    bool addFile(const QSharedPointer<DFile> &file);
    // A file's line with the tail, and the progress advanced past its rows.
    void passOver(const QSharedPointer<DFile> &file, const QString &name, const QString &tail);
    // The progress past a file whose rows are not searched, then the event loop.
    void stepPast();
    // The line of a file that the per-file step leaves alone; false when it does not.
    bool skippedLine(InFilesReplace &step, const QSharedPointer<DFile> &file, const QString &name);
    // Every row in table order (unless cancelled) with its line, then the file's total line.
    int runRows(const std::function<int()> &runRow);
    // Every row over the open editor, one undo step per row; the file's total.
    int searchEditor(Editor *editor);
    // Every row through the per-file step, the file's total line, and the save of a replace.
    int rowsInFile(InFilesReplace &step);

    const Setup setup;
    Search *const search;
    const QString word; // "found" or "replaced"
    const QString verb; // "Found" or "Replaced"
    int total = 0;
    bool cancelReported = false;
};

#endif // BATCHSEARCHJOB_H
