#include "search/runprogress.h"

#include "core/file/dfile.h"
#include "editor/mdiarea.h"
#include "search/runquestions.h"

#include <QCoreApplication>

#include <climits>

RunProgress::RunProgress(QWidget *owner, const QString &label, int delayMs, int maximum)
    : owner(owner), progress(label, owner)
{
    progress.setRange(0, maximum);
    progress.setMinimumDuration(INT_MAX);
    progress.setValue(0);
    owner->setEnabled(false);
    // A window stays usable when its parent is disabled only when enabled again after it: else its
    // Cancel could not be pressed.
    progress.setEnabled(true);
    QObject::connect(&timer, &QTimer::timeout, [this]() {
        if (suppressed)
            return;
        progress.show();
        timer.stop();
    });
    timer.start(delayMs);
}

RunProgress::~RunProgress()
{
    timer.stop();
    progress.reset();
    owner->setEnabled(true);
}

QMessageBox::StandardButton RunProgress::ask(QMessageBox::Icon icon, const QString &text,
                                             QMessageBox::StandardButton byDefault)
{
    suppressed = true;
    const QMessageBox::StandardButton answer = RunQuestions::ask(owner, icon, text, byDefault);
    suppressed = false;
    return answer;
}

bool RunProgress::addFile(MdiArea *area, const QSharedPointer<DFile> &file)
{
    suppressed = true;
    const bool added = area->addFile(file);
    suppressed = false;
    return added;
}

SaveRequest::Ask RunProgress::whileAsking(const SaveRequest::Ask &ask)
{
    return [this, ask](const SaveRequest::Question &question) {
        suppressed = true;
        const SaveRequest::Answer answer = ask(question);
        suppressed = false;
        if (answer == SaveRequest::Cancel)
            progress.cancel();
        return answer;
    };
}

bool RunProgress::confirmInFilesReplace(const QVector<ScopeFiles::Entry> &entries)
{
    suppressed = true;
    const bool confirmed = RunQuestions::confirmInFilesReplace(owner, entries);
    suppressed = false;
    return confirmed;
}

bool RunProgress::folderExists(const QString &folder)
{
    return RunQuestions::folderExists(owner, folder);
}

bool RunProgress::confirmFolderReplace()
{
    suppressed = true;
    const bool confirmed = RunQuestions::confirmFolderReplace(owner);
    suppressed = false;
    return confirmed;
}
