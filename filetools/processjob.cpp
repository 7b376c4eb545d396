/*
 * Collects the paths handed to processEntry() and acts on them only in finish(), once the list is
 * complete. There it builds the commands from the request, reports the paths, and either puts the
 * batch text into a new document or starts the commands.
 */
#include "filetools/processjob.h"

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/text/ddocument.h"
#include "editor/mdiarea.h"
#include "filetools/commandinterpreter.h"
#include "search/toolreport.h"

#include <QDir>

ProcessJob::ProcessJob(ToolReport &report, const Plan &plan, MdiArea *area,
                       const ProcessCommandBuilder::Request &request, bool keepOpen)
    : ToolJob(report, plan), area(area), request(request), keepOpen(keepOpen)
{
}

void ProcessJob::processEntry(const ScopeFiles::Entry &entry)
{
    request.paths << entry.path;
}

QStringList ProcessJob::finish()
{
    // Built only now, because processEntry() has been adding paths to the job's own copy of the
    // request.
    const ProcessCommandBuilder builder(request);
    for (const QString &path : qAsConst(request.paths))
        report.file(path, tr("Processed: %1").arg(QDir::toNativeSeparators(path)));

    if (request.mode == ProcessCommandBuilder::Batch) {
        // The document is left unsaved.
        if (area) {
            QSharedPointer<DFile> file = DFileFactory::getFile(QStringLiteral("batch"), true);
            area->addFile(file);
            file->document()->setText(builder.batchText());
        }
        report.text(tr("    Output to new 'batch' file - see editor"));
        return {};
    }

    // The result has three cases: not started gives an error text, started with an empty terminal
    // name points to the log file, otherwise the terminal is named.
    const CommandInterpreter::Result run = CommandInterpreter::run(builder.commands(), keepOpen);
    if (!run.started)
        report.text(tr("    ERROR: %1").arg(run.error));
    else if (run.terminal.isEmpty())
        report.file(run.logFile,
                    tr("    Submitted to run - no terminal found, see log file '%1' for progress")
                        .arg(QDir::toNativeSeparators(run.logFile)));
    else
        report.text(tr("    Submitted to run - see '%1' window for progress").arg(run.terminal));
    return {};
}
