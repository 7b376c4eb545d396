#ifndef RUNPROGRESS_H
#define RUNPROGRESS_H

#include "core/file/saverequest.h"
#include "search/scopefiles.h"
#include "search/toolprogressdialog.h"

#include <QMessageBox>
#include <QSharedPointer>
#include <QString>
#include <QTimer>

class DFile;
class MdiArea;

// A search run under way, for its lifetime: the owner disabled, and a window-modal progress dialog
// that never shows by itself but once the delay has passed, and not while a question box is open
// or a file is being opened (ProgressHold; the next tick after that shows it).
class RunProgress
{
public:
    RunProgress(QWidget *owner, const QString &label, int delayMs, int maximum = 0);
    ~RunProgress();
    RunProgress(const RunProgress &) = delete;
    RunProgress &operator=(const RunProgress &) = delete;

    ToolProgressDialog *dialog() { return &progress; }
    bool canceled() { return progress.canceledByUser(); }

    // The boxes of RunQuestions, with the progress held back while they are open (ProgressHold).
    QMessageBox::StandardButton ask(QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButton byDefault);
    bool addFile(MdiArea *area, const QSharedPointer<DFile> &file);
    // The save questions of the run, asked with the progress held back; Cancel cancels the run.
    // The returned asker is valid while this object and the one given live.
    SaveRequest::Ask whileAsking(const SaveRequest::Ask &ask);
    bool confirmInFilesReplace(const QVector<ScopeFiles::Entry> &entries);
    bool folderExists(const QString &folder);
    bool confirmFolderReplace();

private:
    QWidget *owner;
    ToolProgressDialog progress;
    QTimer timer;
};

#endif // RUNPROGRESS_H
