#include "search/runprogress.h"

#include "core/dfile.h"
#include "editor/mdiarea.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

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
    QMessageBox box(icon, owner->windowTitle(), text, QMessageBox::Ok | QMessageBox::Cancel, owner);
    box.setDefaultButton(byDefault);
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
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

FileSave::Ask RunProgress::whileAsking(const FileSave::Ask &ask)
{
    return [this, ask](const FileSave::Question &question) {
        suppressed = true;
        const FileSave::Answer answer = ask(question);
        suppressed = false;
        if (answer == FileSave::Cancel)
            progress.cancel();
        return answer;
    };
}

bool RunProgress::confirmInFilesReplace(const QVector<ScopeFiles::Entry> &entries)
{
    const QString question = QCoreApplication::translate(
        "RunProgress",
        "With the 'In files' option set, INCLUDE files will not be opened and all occurrences will be "
        "replaced directly in the files.\nThis is faster, BUT IT CANNOT BE UNDONE!\n\nOK to continue?");
    if (ask(QMessageBox::Information, question, QMessageBox::Cancel) != QMessageBox::Ok)
        return false;
    QStringList outside;
    for (const ScopeFiles::Entry &entry : entries) {
        if (entry.outsideRoot)
            outside << QDir::toNativeSeparators(entry.file->path());
    }
    if (outside.isEmpty())
        return true;
    const QString text = QCoreApplication::translate(
        "RunProgress", "These files lie outside the model's folder and would also be changed:\n%1\n\nOK to continue?");
    return ask(QMessageBox::Information, text.arg(outside.join(QLatin1Char('\n'))), QMessageBox::Cancel)
        == QMessageBox::Ok;
}

bool RunProgress::folderExists(const QString &folder)
{
    if (!folder.isEmpty() && QDir(folder).exists())
        return true;
    QMessageBox::warning(owner, owner->windowTitle(),
                         QCoreApplication::translate("RunProgress", "Specified search folder does not exist!"));
    return false;
}

bool RunProgress::confirmFolderReplace()
{
    const QString question = QCoreApplication::translate(
        "RunProgress",
        "This will replace all occurrences directly in the files within the folder\nTHIS CANNOT BE "
        "UNDONE!\n\nOK to continue?");
    return ask(QMessageBox::Information, question, QMessageBox::Cancel) == QMessageBox::Ok;
}
