/*
 * Matches a set of tables over the texts of a scope and passes the rows to one output, chosen by
 * mode when the job is constructed. Each scope entry becomes a text with an origin, which
 * parseText() gives to writeTables(); that writes table by table and reports row counts and pages
 * not read whole. The tables are shared state: the job sets their callbacks, text name and header
 * flag around the writes. A failed write leaves its text in errorString, which ends the walk over
 * files and makes finish() ask whether to keep the data. finish() comes last, because it releases
 * the output and the tables.
 */
#include "parse/parsejob.h"

#include "core/file/dfile.h"
#include "parse/filesoutput.h"
#include "parse/parsepagecheck.h"
#include "parse/windowsoutput.h"
#include "search/progresshold.h"
#include "search/toolprogressdialog.h"
#include "search/toolreport.h"

#include <QLocale>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The pages of one table and text named in the report; the rest are counted.
const int namedPages = 100;

} // namespace

// In the body, report and setup name the parameters, which hide the members; the lambdas use
// this->report to reach the member. They capture the job, so it must stay in place while the
// output and tables hold them.
ParseJob::ParseJob(ToolReport &report, const Plan &plan, const QList<ParseTable> &outputTables, const Setup &setup)
    : ToolJob(report, plan), setup(setup), tables(outputTables)
{
    // The run's own outputs and their temporary files are not inputs.
    planned.request.leftOut = [this](const QString &path) { return filesOutput && filesOutput->isWriting(path); };
    ParseOutput::Callbacks callbacks;
    callbacks.ask = [this](const ParseQuestion &question) { return ask(question); };
    callbacks.report = [this](const QString &line) { this->report.text(line); };
    switch (setup.mode) {
    case Database: {
        DatabaseOutput::Progress indexing;
        indexing.begin = [this](const QString &label, int steps) { run().startStage(label, steps); };
        indexing.step = [this](int done) { run().progress()->setValue(done); };
        indexing.status = [this](const QString &text) { this->report.status(text, 0); };
        output = std::make_unique<DatabaseOutput>(setup.connection, setup.databaseOptions, callbacks, indexing);
        break;
    }
    case SavedFiles: {
        auto files = std::make_unique<FilesOutput>(setup.mask, setup.inputs, callbacks);
        // A non-owning pointer, taken before the move, so that leftOut can ask about files being
        // written. It stays null in the other modes.
        filesOutput = files.get();
        output = std::move(files);
        break;
    }
    case NewWindows:
        output = std::make_unique<WindowsOutput>(setup.area, callbacks);
        break;
    }
    // write() is later given only an index into this list, so the list must keep its order and
    // size until finish().
    prepared = output->prepare(tables);
    // A long text is matched with the event loop running, so that Cancel stops it.
    for (ParseTable &table : tables)
        table.progress = [this]() { return run().pollCancel(); };
}

ParseJob::~ParseJob() = default;

ParseQuestion::Answer ParseJob::ask(const ParseQuestion &question)
{
    // The progress of a run never covers a box that waits for an answer.
    const ProgressHold hold(run().progress(), ProgressHold::Box);
    return setup.ask(question);
}

QString ParseJob::skipLine(const ScopeFiles::Entry &entry) const
{
    // Other reasons for a skip give an empty string.
    if (entry.skip != ScopeFiles::NotText)
        return QString();
    return tr(" Parsing file: %1, skipped - not a text file.").arg(entry.file->displayPath());
}

void ParseJob::processEntry(const ScopeFiles::Entry &entry)
{
    const QSharedPointer<DFile> &file = entry.file;
    switch (entry.kind) {
    case ScopeFiles::Selection: {
        const QTextCursor selection = ScopeFiles::editCursor(entry);
        report.cursor(file->path(), selection, tr(" Parsing selection in file: ") + file->displayPath());
        Origin origin {file->path(), file->fileInfo.fileName(), 0, selection.selectionStart()};
        // blockNumber() counts from 0. Without a document the line stays 0.
        if (const QTextDocument *document = selection.document())
            origin.line = document->findBlock(origin.position).blockNumber();
        // Qt returns U+2029 between the paragraphs of a selection, while the patterns need
        // ordinary line breaks. The replacement is one character for one, so offsets in the text
        // still fit the document.
        parseText(selection.selectedText().replace(QChar(0x2029), QLatin1Char('\n')), origin,
                  tr("selection in %1").arg(file->fileInfo.fileName()));
        break;
    }
    case ScopeFiles::OpenFile:
        parseFile(file, true, file->path());
        break;
    default:
        // A model's files are read from their open documents; a folder's from disk.
        parseFile(file, entry.kind == ScopeFiles::ModelFile, file->displayPath());
        break;
    }
}

void ParseJob::parseFile(const QSharedPointer<DFile> &file, bool preferDocument, const QString &shownPath)
{
    const QString path = file->path();
    const QString text = file->text(preferDocument);
    // An empty text alone is not a failure: an empty file is parsed like the others. An unreadable
    // file is skipped and the walk goes on, unlike an output error, which ends it below.
    if (text.isEmpty() && !file->errorString.isEmpty()) {
        report.file(path, tr(" Parsing file: %1, skipped - %2").arg(shownPath, file->errorString));
        return;
    }
    report.file(path, tr(" Parsing file: ") + shownPath);
    parseText(text, Origin {path, file->fileInfo.fileName()}, file->fileInfo.fileName());
    // A failed output ends the run.
    if (!errorString.isEmpty())
        run().stopWalk();
}

void ParseJob::parseText(const QString &text, const Origin &origin, const QString &errorName)
{
    for (ParseTable &table : tables)
        table.textName = errorName;
    totalRows += writeTables(text, origin);
    // Each output carries its header row at most once.
    for (ParseTable &table : tables)
        table.includeHeader = false;
}

// Returns the rows of the tables completed for this text. After a cancel or a failure that is a
// partial sum, without the rows of the table that failed.
int ParseJob::writeTables(const QString &text, const Origin &origin)
{
    int rows = 0;
    for (int i = 0; i < tables.size(); ++i) {
        // The bar moves one step for each table of each text, and may be absent.
        if (ToolProgressDialog *bar = run().progress())
            bar->setValue(bar->value() + 1);
        if (run().pollCancel())
            return rows;
        ParseTable &table = tables[i];
        ParsePageCheck pages(table, text, [this]() { return run().pollCancel(); });
        if (!pages.isEmpty())
            table.rowSeen = [&pages](int position) { pages.rowRead(position); };
        const int tableRows = output->write(text, i);
        // The callback refers to the local page check, so it must be cleared before that object
        // goes out of scope, also on the error return below.
        table.rowSeen = nullptr;
        // A negative count signals failure; 0 is a valid result.
        if (tableRows < 0) {
            errorString = output->failure(table);
            outputWriteFailed = table.writeFailed;
            report.text(tr("  ERROR parsing rows to table '%1'\n   %2").arg(table.name, table.errorString));
            return rows;
        }
        QString line = tr("  %L1 rows parsed to table '%2'").arg(tableRows).arg(table.name);
        // Which pattern found nothing, when nothing was stopped.
        int parts = 0;
        // Asked only when a completed match gave no rows. A result of 3 with 4 parts reads
        // "pattern 3 matched nothing in the 4 part(s) that pattern 2 found"; 0 adds nothing to the
        // line.
        const int unmatched = tableRows == 0 && !table.wasStopped() ? table.firstUnmatchedPattern(text, &parts) : 0;
        if (unmatched == 1)
            line += tr(" (pattern 1 matched nothing)");
        else if (unmatched > 1)
            line += tr(" (pattern %1 matched nothing in the %Ln part(s) that pattern %2 found)", nullptr, parts)
                        .arg(unmatched)
                        .arg(unmatched - 1);
        report.text(line);
        rows += tableRows;
        // A table stopped midway would have pages that look short only because reading ended
        // early.
        if (!table.wasStopped() && !run().pollCancel())
            reportPages(pages, table, origin);
    }
    return rows;
}

void ParseJob::reportPages(const ParsePageCheck &pages, const ParseTable &table, const Origin &origin)
{
    const QVector<ParsePageCheck::Finding> findings = pages.findings();
    const QLocale locale;
    for (int i = 0; i < findings.size() && i < namedPages; ++i) {
        const ParsePageCheck::Finding &finding = findings.at(i);
        const QString line = locale.toString(origin.line + finding.line + 1);
        QString text;
        switch (finding.shortfall) {
        case ParsePageCheck::HeaderNotRead:
            // The several-argument arg() replaces all places in one pass, so a "%1" inside a file
            // or table name is not taken for a place.
            text = tr("   Warning: page at line %1 of '%2' has the title of table '%3' but its header was not read")
                       .arg(line, origin.name, table.name);
            break;
        case ParsePageCheck::NoRowRead:
            text = tr("   Warning: page at line %1 of '%2' has the title of table '%3' but no row of it was read")
                       .arg(line, origin.name, table.name);
            break;
        case ParsePageCheck::RowsMissing:
            text = tr("   Warning: page at line %1 of '%2' has the title of table '%3' but only %4 of its %5 rows "
                      "were read")
                       .arg(line, origin.name, table.name, locale.toString(finding.rows),
                            locale.toString(finding.rowLines));
            break;
        }
        // Adding the origin's position turns an offset in a selection into one in the whole
        // document.
        report.filePosition(origin.path, text, origin.position + finding.position, finding.length);
    }
    // With 130 findings, 100 are named above and 30 are counted here.
    if (findings.size() > namedPages)
        report.text(tr("   Warning: %Ln more page(s) of '%1' with the title of table '%2' were not read whole", nullptr,
                       findings.size() - namedPages)
                        .arg(origin.name, table.name));
}

QStringList ParseJob::finish()
{
    report.status(tr("Finalizing outputs..."), 0);
    // Read once, before the boxes, so that the choice of ending rests on one state.
    const bool stopped = run().pollCancel();
    if (!errorString.isEmpty()) {
        // The advice fits an output that could not be written, not an expression or a database error.
        QString text = tr("There was an error parsing the data to %1:\n%2").arg(setup.outputName, errorString);
        if (outputWriteFailed)
            text += tr("\n\nPerhaps check for any file space issues and try again.");
        ask(ParseQuestion(ParseQuestion::Warning, text, ParseQuestion::Ok));
    }
    ParseOutput::Ending ending = ParseOutput::Completed;
    if (stopped || !errorString.isEmpty()) {
        const ParseQuestion keep(ParseQuestion::Question,
                                 tr("Do you want to keep the data parsed so far?\nClick 'No' to cleanup files or "
                                    "rollback database changes."),
                                 ParseQuestion::Yes | ParseQuestion::No);
        // Only an explicit No discards; another answer keeps the data. A run with neither cancel
        // nor error is Completed without a question.
        ending = ask(keep) == ParseQuestion::No ? ParseOutput::Discarded : ParseOutput::Kept;
    }
    output->finish(ending);
    output.reset();
    // It pointed into the output just destroyed; null makes leftOut answer false instead of
    // calling through it.
    filesOutput = nullptr;
    tables.clear();
    // The total counts rows parsed, including those the user then chose to drop.
    return {tr("TOTAL rows parsed = %Ln", nullptr, totalRows)};
}
