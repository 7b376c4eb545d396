#ifndef RUNPROGRESS_H
#define RUNPROGRESS_H

#include "core/filesave.h"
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
// or a file is being opened (the next tick after that shows it).
class RunProgress
{
public:
    RunProgress(QWidget *owner, const QString &label, int delayMs, int maximum = 0);
    ~RunProgress();
    RunProgress(const RunProgress &) = delete;
    RunProgress &operator=(const RunProgress &) = delete;

    ToolProgressDialog *dialog() { return &progress; }
    bool canceled() { return progress.canceledByUser(); }

    // A box with Ok and Cancel, titled with the owner's window title.
    QMessageBox::StandardButton ask(QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButton byDefault);
    bool addFile(MdiArea *area, const QSharedPointer<DFile> &file);
    // The save questions of the run, asked with the progress held back; Cancel cancels the run.
    // The returned asker is valid while this object and the one given live.
    FileSave::Ask whileAsking(const FileSave::Ask &ask);
    // Before a replace in a model's files with 'In files': the question whether to go on, then the
    // files outside the model's folder and root path (a received deck's INCLUDE paths may reach
    // anywhere), named in a second question. True to go on.
    bool confirmInFilesReplace(const QVector<ScopeFiles::Entry> &entries);
    // The folder of a folder run: a warning when it is empty or missing; false then.
    bool folderExists(const QString &folder);
    // Before a replace in a folder's files: true to go on.
    bool confirmFolderReplace();

private:
    QWidget *owner;
    ToolProgressDialog progress;
    QTimer timer;
    bool suppressed = false;
};

#endif // RUNPROGRESS_H
