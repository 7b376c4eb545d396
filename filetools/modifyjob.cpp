/*
 * Applies the chosen text operations to the entries of a scope and reports what came of them.
 * processEntry sends open windows to modifyDocument, which edits the editor's document, and model
 * or folder files to the functions built on modifyText, which works on the text as on disk. A
 * model file is checked first, unless it is already loaded and "In files" is off, and then
 * rewritten on disk or opened in a window and changed there. Either way the outcome is a Result,
 * from which the report lines are made, and pauseFor keeps the progress label and the event loop
 * going meanwhile.
 */
#include "filetools/modifyjob.h"

#include "core/card/cardformat.h"
#include "core/file/dfile.h"
#include "core/run/offthread.h"
#include "core/text/ddocument.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "editor/opendocuments.h"
#include "search/toolprogressdialog.h"
#include "search/toolreport.h"

#include <memory>

namespace {

QString fileName(const QSharedPointer<DFile> &file)
{
    return file->fileInfo.fileName();
}

} // namespace

ModifyJob::ModifyJob(ToolReport &report, const Plan &plan, const Setup &setup) : ToolJob(report, plan), setup(setup) { }

ModifyJob::Result ModifyJob::modifyDocument(Editor *editor, bool selectionOnly)
{
    Result result;
    if (editor->isReadOnly()) {
        result.errorText = QStringLiteral("Read-only mode is active");
        return result;
    }
    const QTextCursor selection = editor->editCursor();
    // The editor's cursor stays in its card, and a tagged line keeps its tag.
    const QTextCursor cursor = editor->textCursor();
    // Block numbers of the tagged lines and of both ends of the cursor: a selection dragged from
    // block 3 to block 7 adds 7 (the position) and 3 (the anchor).
    QVector<int> heldLines = editor->taggedLines();
    heldLines << cursor.blockNumber() << editor->document()->findBlock(cursor.anchor()).blockNumber();
    bool failed = false;
    result.changes
        = TextModifier::modifyDocument(editor->document(), selectionOnly ? &selection : nullptr, setup.options,
                                       &result.conversion, pauseFor(editor->file), &failed, heldLines);
    showShare(editor->file, 100);
    // The notes are dropped with the failure, because reportFile prints them whatever the outcome
    // and would list card warnings beside the error.
    if (failed) {
        result.errorText = tr("out of memory");
        result.conversion.clear();
    }
    result.changed = !result.changes.isEmpty();
    return result;
}

// Both modes refresh the open document first. The check then works on a copy of the text and only
// returns the changes found, while the other mode hands a function to rewrite, which calls it with
// the text to change.
ModifyJob::Result ModifyJob::modifyText(const QSharedPointer<DFile> &file, bool checkOnly)
{
    Result result;
    // An open document without unsaved changes shows what is on disk: it is read again first when
    // the file changed there.
    if (!OpenDocuments::refreshClean(setup.area, file)) {
        result.errorText = file->errorString;
        return result;
    }
    const TextModifier::Options chosen = setup.options;
    if (checkOnly) {
        showStep(file, tr("reading"));
        QString text;
        // A document with unsaved changes is passed over, since its text is not what is on disk;
        // the file's stream is used then, and read only if it is not in memory yet.
        if (file->loadedDocument && !file->isDocumentModified()) {
            text = file->loadedDocument->linesText();
        } else {
            if (!file->streamLoaded && !callOffThread([file] { return file->stream(); })) {
                result.errorText = file->errorString;
                return result;
            }
            text = file->text(false);
            // A read that failed on the way must not pass for an empty file.
            if (text.isEmpty() && !file->errorString.isEmpty()) {
                result.errorText = file->errorString;
                return result;
            }
        }
        showStep(file, tr("checking"));
        // The operations change the text they are given, hence the mutable lambda: it works on its
        // own copy of text and options, which is dropped afterwards.
        result.changes
            = callOffThread([text, chosen]() mutable { return TextModifier::modifyText(text, chosen, true); });
        result.changed = !result.changes.isEmpty();
        return result;
    }
    // Outside a run the write goes through the open documents as well.
    std::unique_ptr<OpenDocuments> ownWrites;
    // ownWrites is declared outside the block below, so that the object behind this pointer lives
    // until rewrite has returned.
    const OpenDocuments *writes = run().documents();
    if (!writes) {
        ownWrites = std::make_unique<OpenDocuments>(setup.area, setup.title);
        writes = ownWrites.get();
    }
    QStringList found;
    ConversionNotes notes;
    bool changed = false;
    showStep(file, tr("modifying"));
    // An open document takes the change in steps, each share shown.
    const bool inDocument = file->loadedDocument && !file->isDocumentModified();
    // found and notes are captured by reference and read after the call, so they must be declared
    // before it and outlive it.
    const SaveRequest::Outcome saved = writes->rewrite(
        file,
        [chosen, &found, &notes](const QString &text, ReplacementSink &sink) {
            QString modified = text;
            // Emptied on each call, so that notes of an earlier call cannot add to those of this
            // one; found is assigned anew anyway.
            notes.clear();
            found = TextModifier::modifyText(modified, chosen, false, &notes, &sink);
            return modified;
        },
        run().saveQuestions(), pauseFor(file), &changed, &result.errorText);
    if (inDocument)
        showShare(file, 100);
    // A save question answered with cancel also cancels the progress dialog, not just this file;
    // without a progress dialog there is nothing to cancel.
    if (saved == SaveRequest::Canceled && run().progress())
        run().progress()->cancel();
    if (saved != SaveRequest::Saved)
        return result;
    // What the conversion left as written holds also when nothing else changed.
    result.conversion = notes;
    // A file whose cards were all left as written ends here: it is reported as skipped, yet its
    // warnings follow, as the notes are already in the result.
    if (!changed)
        return result;
    result.changed = true;
    result.changes = found;
    return result;
}

// The returned function holds its own reference to the file but a plain pointer to the job, so it
// must not be called once the job is gone.
DocumentRewrite::Pause ModifyJob::pauseFor(const QSharedPointer<DFile> &file)
{
    return [this, file](int percent) {
        showShare(file, percent);
        // Lets the progress dialog repaint and take a click on Cancel; other pending events are
        // handled here too, in the middle of a file's change.
        QCoreApplication::processEvents();
    };
}

void ModifyJob::showShare(const QSharedPointer<DFile> &file, int percent)
{
    showStep(file, tr("%1 %").arg(percent));
    run().showEntryShare(percent);
}

void ModifyJob::showStep(const QSharedPointer<DFile> &file, const QString &step)
{
    // For a file a.dat at 40 percent the label gets a second line "a.dat: 40 %". Both texts go
    // into one arg call, so a percent sign in a file name is not taken for a place marker.
    if (run().progress())
        run().progress()->setLabelText(setup.progressLabel + QLatin1Char('\n')
                                       + tr("%1: %2").arg(fileName(file), step));
}

// A change takes precedence over an error text, and a result with neither counts as skipped. The
// conversion's lines are added in all three cases.
void ModifyJob::reportFile(const QSharedPointer<DFile> &file, const Result &result)
{
    QString line;
    if (result.changed)
        line = tr("Changed: '%1' (%2)").arg(fileName(file), result.changes.join(QStringLiteral(", ")));
    else if (!result.errorText.isEmpty())
        line = tr("ERROR: '%1' (%2)").arg(result.errorText, fileName(file));
    else
        line = tr("Skipped: '%1'").arg(fileName(file));
    report.file(file->path(), line);
    for (const QString &note : conversionLines(result.conversion))
        report.file(file->path(), note);
}

QStringList ModifyJob::conversionLines(const ConversionNotes &notes) const
{
    const int format = setup.options.format;
    const QString target = CardFormat::isFree(format) ? tr("free")
        : CardFormat::isLarge(format)                 ? tr("large")
                                                      : tr("small");
    QStringList lines;
    // %1 the count of cards, %2 their names (each once), or %2 the target and %3 the names.
    const auto keptLine = [&](ConversionNotes::Reason reason, const QString &text) {
        QStringList names = notes.keptCards(reason);
        if (names.isEmpty())
            return;
        // Counted before the duplicates go: GRID, GRID and CBAR give a count of 3 and the names
        // "GRID, CBAR".
        const int count = names.size();
        names.removeDuplicates();
        const QString joined = names.join(QStringLiteral(", "));
        lines << (text.contains(QLatin1String("%3")) ? text.arg(count).arg(target, joined)
                                                     : text.arg(count).arg(joined));
    };
    keptLine(ConversionNotes::SmallFieldOnly,
             tr("   Warning: %1 cards left as written, read by the solver in small field only (%2)"));
    keptLine(ConversionNotes::TextOverFields,
             tr("   Warning: %1 cards left as written, a text of theirs runs over several fields (%2)"));
    keptLine(ConversionNotes::DoesNotFit,
             tr("   Warning: %1 cards left as written, a value does not fit %2 field (%3)"));
    if (const int shortened = notes.shortenedValues())
        lines << tr("   Warning: %1 values rounded to fit %2 field").arg(shortened).arg(target);
    return lines;
}

void ModifyJob::modifyWindowFile(const QSharedPointer<DFile> &file, MdiSubWindow *window, bool selectionOnly)
{
    reportFile(file, modifyDocument(window->editor, selectionOnly));
}

QString ModifyJob::skipLine(const ScopeFiles::Entry &entry) const
{
    // Files that are not text are modified too; only a link out of the folder is left alone.
    if (entry.skip != ScopeFiles::OutsideFolder)
        return QString();
    return tr("ERROR: '%1' (%2)").arg(tr("outside the folder (symbolic link)"), fileName(entry.file));
}

// A selection and an open file differ only in the flag passed on. Any kind not named here is
// treated as a folder file and so rewritten on disk.
void ModifyJob::processEntry(const ScopeFiles::Entry &entry)
{
    switch (entry.kind) {
    case ScopeFiles::Selection:
    case ScopeFiles::OpenFile:
        modifyWindowFile(entry.file, entry.window, entry.kind == ScopeFiles::Selection);
        break;
    case ScopeFiles::ModelFile:
        modifyModelFile(entry.file);
        break;
    default:
        modifyFolderFile(entry.file);
        break;
    }
}

void ModifyJob::openAndModify(const QSharedPointer<DFile> &file)
{
    // Set before addFile, so that the file is already a model when its window is made.
    if (file->type != DFile::NastranModel)
        file->setIsNastranModel(true);
    setup.area->addFile(file);
    // Looked up after addFile, as the window may be missing; the file is then reported with an
    // error and stays unchanged.
    MdiSubWindow *window = setup.area->subWindowForFile(file);
    if (!window) {
        Result unopened;
        unopened.errorText = tr("could not be opened in a window");
        reportFile(file, unopened);
        return;
    }
    modifyWindowFile(file, window, false);
}

void ModifyJob::modifyModelFile(const QSharedPointer<DFile> &file)
{
    const bool inFiles = setup.inFiles;
    if (!inFiles && file->documentLoaded) {
        openAndModify(file);
        return;
    }
    // The check keeps files with nothing to change from being opened in a window or sent to a
    // save. Where it finds something, the operations run a second time for the real change.
    const Result check = modifyText(file, true);
    if (!check.changed) {
        const QString line = check.errorText.isEmpty() ? tr("Skipped: %1").arg(fileName(file))
                                                       : tr("ERROR: %1 (%2)").arg(check.errorText, fileName(file));
        report.file(file->path(), line);
    } else if (inFiles) {
        reportFile(file, modifyText(file, false));
    } else {
        openAndModify(file);
    }
}

void ModifyJob::modifyFolderFile(const QSharedPointer<DFile> &file)
{
    // Noted before modifyText, which may load the text itself: afterwards it could not be told
    // whether the text was there already.
    const bool wasStreamed = file->streamLoaded;
    reportFile(file, modifyText(file, false));
    // A folder can be large: the text of a file that was not in memory before is not kept.
    if (!wasStreamed)
        file->clearStream();
}
