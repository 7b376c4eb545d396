#include "filetools/consolidatejob.h"

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/saverequest.h"
#include "core/save/filewriter.h"
#include "core/text/ddocument.h"
#include "editor/mdiarea.h"
#include "editor/opendocuments.h"
#include "filetools/consolidateencoder.h"
#include "search/toolprogressdialog.h"
#include "search/toolreport.h"

#include <QBuffer>
#include <QDir>
#include <QTextStream>

ConsolidateJob::ConsolidateJob(ToolReport &report, const Plan &plan, const Setup &setup)
    : ToolJob(report, plan),
      setup(setup),
      consolidation(report, setup.tags, setup.folder,
                    {[this](QTextStream &out, const QStringRef &text) { putFileText(out, text); },
                     [this]() { return nextFile(); }}),
      stream(std::make_unique<QTextStream>(&text))
{
    const DFile *setupFile = setup.model.data();
    // The model's encoding, mark and line ends are those its text is read with: read before the
    // output takes them (the walk takes that text).
    if (setupFile)
        setup.model->text(true);
    if (!setup.outputPath.isEmpty())
        openOutput(setupFile);
}

ConsolidateJob::~ConsolidateJob() = default;

QByteArray ConsolidateJob::encoded(const QString &text, const DFile *setupFile)
{
    QByteArray bytes;
    // Reserved before the buffer opens, which empties it: the room stays. One byte a character
    // covers a text of one-byte characters; more grows it in place.
    bytes.reserve(text.size() + 64);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ConsolidateEncoder encoder(&buffer, setupFile);
    encoder.write(text);
    encoder.finish();
    return bytes;
}

void ConsolidateJob::openOutput(const DFile *setupFile)
{
    // The text goes to the file's new contents as the walk writes it; they replace the file's old
    // bytes only when the run has ended and its questions are answered. A writer that cannot be
    // opened leaves the text to be written whole at the end, which reports why it fails.
    auto opened = std::make_unique<FileWriter>(setup.outputPath);
    if (!opened->open())
        return;
    writer = std::move(opened);
    encoder = std::make_unique<ConsolidateEncoder>(writer->device(), setupFile);
}

void ConsolidateJob::putFileText(QTextStream &out, const QStringRef &fileText)
{
    if (&out != stream.get() || !encoder) {
        out << fileText;
        return;
    }
    // A file's text is encoded straight from where it is; what the walk wrote before it goes first.
    drainText();
    encoder->write(fileText);
}

void ConsolidateJob::drainText()
{
    if (text.isEmpty())
        return;
    encoder->write(text);
    text.truncate(0);
}

bool ConsolidateJob::nextFile()
{
    if (ToolProgressDialog *bar = run().progress())
        bar->setValue(bar->value() + 1);
    return run().pollCancel();
}

void ConsolidateJob::processEntry(const ScopeFiles::Entry &entry)
{
    switch (entry.kind) {
    case ScopeFiles::ModelFile:
        consolidation.addModel(entry.file, *stream, setup.levels);
        break;
    case ScopeFiles::FolderFile:
        consolidation.addFolderFile(entry.path, *stream);
        break;
    default:
        consolidation.addOpenFile(entry.file, *stream);
        break;
    }
}

QStringList ConsolidateJob::finish()
{
    stream->flush();
    const bool modelCanceled = consolidation.isModelCanceled();
    if (run().walkCanceled() || modelCanceled) {
        // A walk of files cut short is a part of them, no consolidated text: the output file keeps
        // what it held and no window opens. (A model is one entry, whose own walk is cut between
        // its INCLUDE files.)
        encoder.reset();
        if (writer)
            writer->discard();
        writer.reset();
        report.text(modelCanceled ? tr("  *** CANCELED BY USER *** (%Ln INCLUDE file(s) expanded; nothing written)",
                                       nullptr, consolidation.expandedFiles())
                                  : tr("  *** CANCELED BY USER ***"));
    } else if (encoder) {
        drainText();
        // A failed write leaves the file as it was: its error is known before anything is committed.
        const QString failure = encoder->finish()       ? QString()
            : writer->device()->errorString().isEmpty() ? tr("The file could not be written.")
                                                        : writer->device()->errorString();
        encoder.reset();
        commitOutput(failure);
    } else {
        writeOutput(text);
    }
    stream.reset();
    text.clear();
    return {};
}

void ConsolidateJob::commitOutput(const QString &failure)
{
    const std::unique_ptr<FileWriter> written = std::move(writer);
    const QSharedPointer<DFile> output = DFileFactory::getFile(setup.outputPath, false);
    SaveRequest saving(output, SaveRequest::Given, run().saveQuestions());
    addSources(saving);
    QString error;
    if (saving.confirm() != SaveRequest::Saved)
        error = saving.error();
    else if (!failure.isEmpty())
        error = failure;
    else if (written->commit() != FileWriter::Saved)
        error = written->errorString();
    if (!error.isEmpty()) {
        written->discard();
        report.text(tr("ERROR: %1 (%2)").arg(error, QDir::toNativeSeparators(setup.outputPath)));
    } else if (run().documents()) {
        run().documents()->fileWritten(output);
    }
}

void ConsolidateJob::addSources(SaveRequest &saving) const
{
    for (const Consolidation::ReplacedSource &source : consolidation.replacedSources())
        saving.addSource(QDir::toNativeSeparators(source.path), true, source.mib);
}

void ConsolidateJob::writeOutput(const QString &consolidated)
{
    const QSharedPointer<DFile> &model = setup.model;
    if (!setup.outputPath.isEmpty()) {
        const QSharedPointer<DFile> output = DFileFactory::getFile(setup.outputPath, false);
        SaveRequest saving(output, SaveRequest::Given, run().saveQuestions());
        addSources(saving);
        if (saving.write(encoded(consolidated, model.data())) != SaveRequest::Saved)
            report.text(tr("ERROR: %1 (%2)").arg(saving.error(), QDir::toNativeSeparators(setup.outputPath)));
        else if (run().documents())
            run().documents()->fileWritten(output);
    } else if (setup.area) {
        run().progress()->setLabelText(tr("Loading consolidated file..."));
        run().progress()->setValue(run().progress()->value() + 1);
        QSharedPointer<DFile> file = DFileFactory::getFile(QStringLiteral("consolidated"), true);
        if (model) {
            // It stays a new, unsaved file: only the kind and the encoding are taken over.
            file->type = model->type;
            file->typeSetManually = model->typeSetManually;
            file->encoding = model->encoding;
            file->hasBom = model->hasBom;
        }
        setup.area->addFile(file);
        file->document()->setText(consolidated);
        run().progress()->setValue(run().progress()->value() + 1);
    }
}
