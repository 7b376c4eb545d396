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

bool RunProgress::confirmOutsideFiles(const QVector<ScopeFiles::ModelEntry> &entries)
{
    QStringList outside;
    for (const ScopeFiles::ModelEntry &entry : entries) {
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
