/*
 * Sets up a run's surroundings in the constructor and puts them back in the destructor; in
 * between, file openings and the boxes that ask a question go through a ProgressHold. A repeating
 * timer brings the dialog up: a tick while it is held back does nothing, and the first free one
 * shows it and ends the timer.
 */
#include "search/runprogress.h"

#include "core/file/dfile.h"
#include "editor/mdiarea.h"
#include "search/progresshold.h"
#include "search/runquestions.h"

#include <QCoreApplication>

#include <climits>

RunProgress::RunProgress(QWidget *owner, const QString &label, int delayMs, int maximum)
    : owner(owner), progress(label, owner)
{
    progress.setRange(0, maximum);
    // Puts the dialog's own showing out of reach, which leaves it to the timer below.
    progress.setMinimumDuration(INT_MAX);
    progress.setValue(0);
    owner->setEnabled(false);
    // A window stays usable when its parent is disabled only when enabled again after it: else its
    // Cancel could not be pressed.
    progress.setEnabled(true);
    QObject::connect(&timer, &QTimer::timeout, [this]() {
        if (progress.isHeldBack())
            return;
        progress.show();
        timer.stop();
    });
    timer.start(delayMs);
}

RunProgress::~RunProgress()
{
    timer.stop();
    // The timer is stopped before this, so that no tick can show the dialog again after the reset.
    progress.reset();
    owner->setEnabled(true);
}

QMessageBox::StandardButton RunProgress::ask(QMessageBox::Icon icon, const QString &text,
                                             QMessageBox::StandardButton byDefault)
{
    const ProgressHold hold(&progress, ProgressHold::Box);
    return RunQuestions::ask(owner, icon, text, byDefault);
}

bool RunProgress::addFile(MdiArea *area, const QSharedPointer<DFile> &file)
{
    const ProgressHold hold(&progress, ProgressHold::Open);
    return area->addFile(file);
}

SaveRequest::Ask RunProgress::whileAsking(const SaveRequest::Ask &ask)
{
    const SaveRequest::Ask held = ProgressHold::whileAsking(&progress, ask);
    // The held asker is captured by value, since the returned function outlives this call.
    return [this, held](const SaveRequest::Question &question) {
        const SaveRequest::Answer answer = held(question);
        if (answer == SaveRequest::Cancel)
            progress.cancel();
        return answer;
    };
}

bool RunProgress::confirmInFilesReplace(const QVector<ScopeFiles::Entry> &entries)
{
    const ProgressHold hold(&progress, ProgressHold::Box);
    return RunQuestions::confirmInFilesReplace(owner, entries);
}

bool RunProgress::folderExists(const QString &folder)
{
    return RunQuestions::folderExists(owner, folder);
}

bool RunProgress::confirmFolderReplace()
{
    const ProgressHold hold(&progress, ProgressHold::Box);
    return RunQuestions::confirmFolderReplace(owner);
}
