/*
 * Writes each table's rows to a file of its own. prepare settles the questions about all paths
 * before it opens the first writer, so a refusal there leaves nothing open; write then sends rows
 * to the writer at the table's index, and finish commits or discards the writers and drops them.
 * Writers and tables run parallel, and the table list is borrowed from the caller, so it must
 * outlive the writes and keep its order.
 */
#include "parse/filesoutput.h"

#include "core/save/filewriter.h"
#include "parse/parsetable.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

FilesOutput::FilesOutput(const QString &mask, const QStringList &inputs, const Callbacks &callbacks)
    : ParseOutput(callbacks), mask(mask), inputs(inputs)
{
}

// Defined here because destroying the unique_ptr elements needs the complete FileWriter, which the
// header only declares.
FilesOutput::~FilesOutput() = default;

bool FilesOutput::prepare(QList<ParseTable> &runTables)
{
    tables = &runTables;
    writers.clear();
    bool yesToAll = false;
    QStringList paths;
    for (const ParseTable &table : qAsConst(runTables)) {
        QString path = mask;
        path.replace(QLatin1Char('*'), table.name);
        // The inputs are disk paths, so the output path is brought to the same form before it is
        // looked up.
        if (inputs.contains(FileWriter::diskPath(path))) {
            warn(tr("Specified output file is one of the files to parse:\n'%1'").arg(QDir::toNativeSeparators(path)),
                 ParseQuestion::Ok);
            return false;
        }
        // The old file is replaced only when the run's data are kept.
        if (!yesToAll && QFileInfo::exists(path)) {
            const ParseQuestion::Answer answer
                = ask(tr("Specified output file already exists:\n'%1'\n\nDo you want to overwrite this file?")
                          .arg(QDir::toNativeSeparators(path)),
                      ParseQuestion::Yes | ParseQuestion::YesToAll | ParseQuestion::Cancel);
            if (answer == ParseQuestion::YesToAll)
                yesToAll = true;
            else if (answer != ParseQuestion::Yes)
                return false;
        }
        paths.append(path);
    }

    for (const QString &path : qAsConst(paths)) {
        auto writer = std::make_unique<FileWriter>(path);
        while (!writer->open()) {
            const ParseQuestion::Answer answer
                = warn(tr("Error opening file:\n'%1'\n\n%2").arg(QDir::toNativeSeparators(path), writer->errorString()),
                       ParseQuestion::Retry | ParseQuestion::Abort);
            // Any answer but Retry gives up the whole run, including the writers already opened
            // for earlier tables.
            if (answer != ParseQuestion::Retry) {
                writers.clear();
                return false;
            }
        }
        writers.push_back(std::move(writer));
    }
    return true;
}

int FilesOutput::write(const QString &text, int table)
{
    return (*tables)[table].parseToFile(text, writers.at(size_t(table))->device());
}

void FilesOutput::finish(Ending ending)
{
    for (const std::unique_ptr<FileWriter> &writer : writers) {
        if (ending == Discarded) {
            writer->discard();
            continue;
        }
        // A failed commit only warns and the loop goes on, so the remaining files still get their
        // data.
        if (writer->commit() != FileWriter::Saved)
            warn(tr("Error saving file:\n'%1'\n\n%2")
                     .arg(QDir::toNativeSeparators(writer->targetPath()), writer->errorString()),
                 ParseQuestion::Ok);
    }
    writers.clear();
}

bool FilesOutput::isWriting(const QString &path) const
{
    return std::any_of(writers.cbegin(), writers.cend(),
                       [&path](const std::unique_ptr<FileWriter> &writer) { return writer->isWriting(path); });
}
