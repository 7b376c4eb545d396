#include "filetools/templatejob.h"

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/save/saverequest.h"
#include "filetools/templatetable.h"
#include "search/search.h"
#include "search/toolprogressdialog.h"
#include "search/toolreport.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

TemplateJob::TemplateJob(ToolReport &report, const Plan &plan, const Setup &setup)
    : ToolJob(report, plan),
      setup(setup),
      templateText(setup.templateFile->text(true)),
      search(std::make_unique<Search>(nullptr))
{
    search->setOptions(Search::Replace | setup.searchOptions);
}

TemplateJob::~TemplateJob() = default;

// One row: the template's text with the row's values in place of the tags, saved under its name.
void TemplateJob::processEntry(const ScopeFiles::Entry &entry)
{
    const int current = row++;
    const QString rowNote = tr(" (row %1)").arg(current + 1);
    const QString &path = entry.path;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        report.text(tr("  Skipped: Cannot create directory: ") + native(folder) + rowNote);
        return;
    }
    if (!TemplateTable::isValidName(entry.name, path)) {
        report.text(tr("  Skipped: Invalid file name: ") + native(path) + rowNote);
        return;
    }
    const QSharedPointer<DFile> file = DFileFactory::getFile(path, false);
    file->setText(templateText, false);
    int replaced = 0;
    const QStringList &values = setup.values.at(current);
    for (int column = 0; column < setup.tags.size(); ++column) {
        search->setFindText(setup.tags.at(column));
        search->setReplaceText(values.value(column));
        replaced += search->replaceAllInText(file, false);
    }
    SaveRequest saving(file, SaveRequest::Given, saveQuestions());
    saving.addSource(setup.templateFile);
    const SaveRequest::Outcome saved = saving.save();
    if (saved == SaveRequest::Saved) {
        report.file(path, tr("  Created (%1 tags replaced): %2").arg(replaced).arg(native(path)));
        ++created;
    } else {
        report.text(tr("  Skipped: Error saving file '%1': %2").arg(entry.name, saving.error()) + rowNote);
        file->clearStream();
        if (saved == SaveRequest::Canceled)
            progress()->cancel();
    }
}

QStringList TemplateJob::finish()
{
    return {tr(" TOTAL created %1 files from template").arg(created)};
}
