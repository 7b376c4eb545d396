/*
 * Creates one file per table row by replacing the tags in the template's text with the row's
 * values. processEntry() prepares the folder, gets the text from rowText() and hands it to
 * write(), which goes through the open document if there is one and otherwise saves directly. A
 * row that fails is reported as skipped and the next can follow, while a canceled save also
 * cancels the progress dialog. finish() reports the number of files saved.
 */
#include "filetools/templatejob.h"

#include "core/card/replacementsink.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/saverequest.h"
#include "editor/opendocuments.h"
#include "filetools/templatetable.h"
#include "search/search.h"
#include "search/toolprogressdialog.h"
#include "search/toolreport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// The template's text is read once, here, so changes to the template during the run do not reach
// later rows. One Search and one working file serve all rows.
TemplateJob::TemplateJob(ToolReport &report, const Plan &plan, const Setup &setup)
    : ToolJob(report, plan),
      setup(setup),
      templateText(setup.templateFile->text(true)),
      search(std::make_unique<Search>(nullptr)),
      rowFile(DFileFactory::getFile(QStringLiteral("template row"), true))
{
    search->setOptions(Search::Replace | setup.searchOptions);
}

TemplateJob::~TemplateJob() = default;

// One row: the template's text with the row's values in place of the tags, saved under its name.
void TemplateJob::processEntry(const ScopeFiles::Entry &entry)
{
    // Counted up before any early return, so a skipped row still uses up its number: if entry 0 is
    // skipped, the next one takes the values at index 1.
    const int current = row++;
    const QString rowNote = tr(" (row %1)").arg(current + 1);
    const QString &path = entry.path;
    const QString folder = QFileInfo(path).absolutePath();
    // A name may contain subfolders, and mkpath() creates the missing ones. It also succeeds when
    // the folder already exists.
    if (!QDir().mkpath(folder)) {
        report.text(tr("  Skipped: Cannot create directory: ") + native(folder) + rowNote);
        return;
    }
    if (!TemplateTable::isValidName(entry.name, path)) {
        report.text(tr("  Skipped: Invalid file name: ") + native(path) + rowNote);
        return;
    }
    int replaced = 0;
    const QString text = rowText(current, &replaced);
    const QSharedPointer<DFile> file = DFileFactory::getFile(path, false);
    QString error;
    const SaveRequest::Outcome saved = write(file, text, &error);
    if (saved == SaveRequest::Saved) {
        report.file(path, tr("  Created (%1 tags replaced): %2").arg(replaced).arg(native(path)));
        ++created;
    } else {
        report.text(tr("  Skipped: Error saving file '%1': %2").arg(entry.name, error) + rowNote);
        if (saved == SaveRequest::Canceled && run().progress())
            run().progress()->cancel();
    }
}

QString TemplateJob::rowText(int row, int *replaced)
{
    // Starts from the untouched template text again, since the previous row's replacements were
    // made in this same file.
    rowFile->setText(templateText, false);
    const QStringList &values = setup.values.at(row);
    // Tags are replaced in column order, each on the result of the one before. With plain tags A
    // and B and values B and x, a template "A" becomes "B" and then "x", which counts as two
    // replacements.
    for (int column = 0; column < setup.tags.size(); ++column) {
        search->setFindText(setup.tags.at(column));
        search->setReplaceText(values.value(column));
        *replaced += search->replaceAllInText(rowFile, false);
    }
    const QString text = rowFile->text(false);
    rowFile->clearStream();
    return text;
}

SaveRequest::Outcome TemplateJob::write(const QSharedPointer<DFile> &file, const QString &text, QString *error)
{
    if (file->loadedDocument) {
        // A clean tab takes the text as one undo step saved from its document; one with unsaved
        // changes keeps them, the text goes to disk and the tab asks after the run.
        std::unique_ptr<OpenDocuments> ownWrites;
        const OpenDocuments *writes = run().documents();
        if (!writes) {
            // Held by a pointer declared outside this block, so that the object lives until
            // rewrite() has returned.
            ownWrites = std::make_unique<OpenDocuments>(setup.area, QString());
            writes = ownWrites.get();
        }
        if (!OpenDocuments::refreshClean(setup.area, file)) {
            *error = file->errorString;
            return SaveRequest::Failed;
        }
        bool changed = false;
        // The whole content is exchanged as a single replacement: a current text of 3 characters
        // gives position 0, length 3 and the new text. An identical text adds no replacement.
        return writes->rewrite(
            file,
            [text](const QString &current, ReplacementSink &sink) {
                if (current != text)
                    sink.add({0, current.size(), text});
                sink.endPass();
                return text;
            },
            run().saveQuestions(), [](int) { QCoreApplication::processEvents(); }, &changed, error, setup.templateFile);
    }
    file->setText(text, false);
    SaveRequest saving(file, SaveRequest::Given, run().saveQuestions());
    saving.addSource(setup.templateFile);
    const SaveRequest::Outcome saved = saving.save();
    if (saved != SaveRequest::Saved) {
        *error = saving.error();
        file->clearStream();
    }
    return saved;
}

QStringList TemplateJob::finish()
{
    return {tr(" TOTAL created %1 files from template").arg(created)};
}
