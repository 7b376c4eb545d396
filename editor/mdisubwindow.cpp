/*
 * Keeps one open file in a tab: saves it, reloads it, restores it from a left-over copy and closes
 * it. The editor holds the shared file object, so file() follows whatever the editor was last
 * given. Signals from that object refresh title and icon and lead to the question about outside
 * changes. The flags externalChangeDeclined, questionHeld, saving and writingTool decide whether,
 * when and in which words that question is put. Large reloads and modal boxes run the event loop,
 * so code after them has to reckon with changed state or a window that is gone.
 */
#include "editor/mdisubwindow.h"

#include "editor/documentrelease.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>

#include "core/file/dfilefactory.h"
#include "core/file/saverequest.h"
#include "core/run/offthread.h"
#include "core/save/copyrestore.h"
#include "core/save/filewriter.h"
#include "core/save/previouscontents.h"
#include "core/settings/settingstable.h"
#include "core/text/ddocument.h"
#include "core/text/dutilities.h"
#include "core/text/largedocument.h"
#include "editor/distinctname.h"
#include "editor/documentfill.h"
#include "editor/editor.h"
#include "editor/interruptedsavebar.h"
#include "editor/linelengthlimit.h"
#include "editor/mdiarea.h"
#include "editor/savequestions.h"

#include <QBoxLayout>
#include <QDir>

namespace {

QString boxTitle(const QString &suffix)
{
    return QCoreApplication::applicationName() + suffix;
}

QString fileNameOf(const QSharedPointer<DFile> &file)
{
    return QFileInfo(file->path()).fileName();
}

// A reason as the end of a box's sentence: one full stop, whether or not the reason brings its own.
QString asSentence(const QString &reason)
{
    return reason.endsWith(QLatin1Char('.')) ? reason : reason + QLatin1Char('.');
}

} // namespace

// Stands outside the namespaces because Q_INIT_RESOURCE declares an external function, which would
// not link from within one.
static void initEditorResources()
{
    Q_INIT_RESOURCE(editor);
}

MdiSubWindow::MdiSubWindow(QSharedPointer<DFile> file, QWidget *parent) : QMdiSubWindow(parent)
{
    initEditorResources();
    // An accepted close deletes the window from the event loop, which is why steps that process
    // events hold a QPointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    editor = new Editor(file, this);
    setWidget(editor);
    // Needs the editor in place, since file() reads the type through it.
    updateIcon();
    connectFile(file.data());

    connect(this, &MdiSubWindow::fileSaved, editor, qOverload<>(&QWidget::update));
    connect(this, &MdiSubWindow::fileModificationChanged, this, &MdiSubWindow::updateTitle);
}

MdiSubWindow::~MdiSubWindow()
{
    emit closed();
    // A large document the window took over at its close is freed off the GUI thread after the editor
    // (which goes with the window's children) has let it go.
    DDocument *document = editor ? editor->document() : nullptr;
    // The window is the parent only after closeEvent has handed the document over; in other cases
    // the document is not this window's to free. A smaller document that was handed over simply
    // goes with the window's children.
    if (document && document->parent() == this && DocumentRelease::isLarge(document)) {
        // The editor must let go first, and the parent must be cleared before the release, or the
        // window would destroy the document as its child.
        editor->leaveDocument();
        document->setParent(nullptr);
        DocumentRelease::release(document);
    }
}

// Called for the first file and again by saveAs for its target, which drops the old file's
// connections beforehand. Changes of the type go two ways: to the title through
// fileModificationChanged, and to highlighting and icon through onFileTypeChanged.
void MdiSubWindow::connectFile(DFile *f)
{
    connect(f, &DFile::externallyChanged, this, &MdiSubWindow::changedExternally);
    connect(f, &DFile::externallyChanged, this, &MdiSubWindow::fileModificationChanged);
    connect(f, &DFile::documentModified, this, &MdiSubWindow::fileModificationChanged);
    connect(f, &DFile::documentSaved, this, &MdiSubWindow::fileModificationChanged);
    connect(f, &DFile::fileRenamed, this, &MdiSubWindow::fileModificationChanged);
    connect(f, &DFile::isNastranChanged, this, &MdiSubWindow::fileModificationChanged);
    connect(f, &DFile::isNastranChanged, this, &MdiSubWindow::onFileTypeChanged);
}

QSharedPointer<DFile> MdiSubWindow::file() const
{
    return editor->file;
}

void MdiSubWindow::cleanUpDocument()
{
    DDocument *document = editor->document();
    if (!document)
        return;
    if (SettingsTable::cleanWhitespace())
        DUtilities::trimTrailing(document, false);
    if (SettingsTable::ensureNewlineAtEnd())
        DUtilities::ensureNewline(document, false);
}

// Returns true only once the text is on disk; closeEvent and setReadOnly rely on this. A new file
// has no place on disk yet and takes the way of saveAs, with its own signal.
bool MdiSubWindow::save()
{
    const QSharedPointer<DFile> f = file();
    if (f->isNew)
        return saveAs();
    SaveQuestions questions(this, SaveQuestions::OneFile, boxTitle(tr(" - Save")));
    SaveRequest saver(f, SaveRequest::Document, questions.asker());
    // Asked before the clean-ups change the document.
    if (saver.confirm() != SaveRequest::Saved)
        return false;
    cleanUpDocument();
    SaveRequest::Outcome outcome;
    {
        // While this is set, changedExternally ignores signals caused by the window's own write.
        // The rollback resets it on every way out of the block.
        const QScopedValueRollback<bool> guard(saving, true);
        outcome = saver.save();
    }
    // Both outcomes are the user's own choice, so no box follows; only a failed write is reported.
    if (outcome == SaveRequest::Declined || outcome == SaveRequest::Canceled)
        return false;
    if (outcome == SaveRequest::Failed) {
        QMessageBox box(QMessageBox::Warning, boxTitle(tr(" - Save")),
                        tr("Error saving file '%1':\n%2").arg(f->displayPath(), asSentence(f->errorString)),
                        QMessageBox::Ok, this);
        box.exec();
        return false;
    }
    // The disk now holds this text, so an earlier "No" is settled and the next outside change is
    // asked about again.
    externalChangeDeclined = false;
    writingTool.clear();
    refreshInterruptedSaveBar();
    emit fileSaved();
    return true;
}

// Moves the document from the current file object to the one for the chosen path, writes it there,
// and moves it back if the write fails. The window then stays as it was, on the old file.
bool MdiSubWindow::saveAs()
{
    const QSharedPointer<DFile> current = file();
    saveFilter = DUtilities::selectedSaveFilter(fileNameOf(current));
    const QString caption = QCoreApplication::applicationName() + QStringLiteral(" - Save As...");

    QSharedPointer<DFile> target;
    // Repeats until the chosen file has no loaded document or the user cancels either box. Two
    // file objects writing one path from two tabs would overwrite each other.
    for (;;) {
        const QString chosen
            = QFileDialog::getSaveFileName(this, caption, current->path(), DUtilities::saveFileFilters(), &saveFilter);
        if (chosen.isEmpty())
            return false;
        target = DFileFactory::getFile(chosen, false);
        if (!target->documentLoaded)
            break;
        QMessageBox box(QMessageBox::Information, boxTitle(tr(" - Save As")),
                        tr("Specified file is already open in another tab and cannot be overwritten. Click 'OK' to "
                           "specify a different file path, or 'Cancel' and try again after closing the tab.\n\n '%1'")
                            .arg(target->displayPath()),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setDefaultButton(QMessageBox::Cancel);
        if (box.exec() != QMessageBox::Ok)
            return false;
    }

    cleanUpDocument();
    // Captured before copyState overwrites the target, so that a failed write can put the target
    // back.
    const DFile::CopiedState targetState = target->captureState();
    target->copyState(current);
    DDocument *document = current->document();
    // The document belongs to one file object at a time: the current one gives it up before the
    // target takes it. The failure branch goes the same way in reverse. The editor shows the same
    // document throughout.
    current->unloadDocument();
    target->setDocument(document);
    if (!target->save(true)) {
        target->unloadDocument();
        current->setDocument(document);
        // The target may be a live object of an INCLUDE tree: it keeps what it was.
        target->restoreState(targetState);
        QMessageBox box(
            QMessageBox::Warning, boxTitle(tr(" - Save As")),
            tr("Error saving file as '%1':\n%2").arg(target->displayPath(), asSentence(target->errorString)),
            QMessageBox::Ok, this);
        box.exec();
        return false;
    }

    // Without this the old file's later signals would still change this window's title and raise
    // questions in it.
    disconnect(current.data(), nullptr, this, nullptr);
    editor->setFile(target);
    connectFile(target.data());
    // The copied type was the old name's: the new name decides, unless the type was set by hand.
    target->updateType();
    // Called directly so that highlighting and icon fit the target even when updateType leaves the
    // copied type unchanged.
    onFileTypeChanged(target->type);
    externalChangeDeclined = false;
    writingTool.clear();
    refreshInterruptedSaveBar();
    emit fileSavedAs();
    return true;
}

// Returns whether the text was read again. Cancel and a failed read both give false, which
// notifyExternallyChanged takes as a declined reload.
bool MdiSubWindow::revert()
{
    const QSharedPointer<DFile> f = file();
    DDocument *shown = editor->document();
    if (shown && shown->isModified()) {
        QMessageBox box(QMessageBox::Warning, boxTitle(tr(" - Revert File")),
                        tr("Unsaved changes will be lost.\nFile: ") + fileNameOf(f),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        if (box.exec() != QMessageBox::Ok)
            return false;
    }

    // Override cursors stack up, so each one set needs its restore, here before an error box can
    // appear.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool reloaded = reload();
    QGuiApplication::restoreOverrideCursor();
    if (!reloaded) {
        QMessageBox box(QMessageBox::Warning, boxTitle(tr(" - Revert File")),
                        tr("Error reverting file '%1':\n%2").arg(fileNameOf(f), f->errorString), QMessageBox::Ok, this);
        box.exec();
    }
    return reloaded;
}

// Replaces the shown document by one read afresh. New and smaller files are loaded in one go,
// large ones in steps. The flags about outside changes are reset only on success.
bool MdiSubWindow::reload()
{
    const QSharedPointer<DFile> f = file();
    DDocument *shown = editor->document();
    if (f->isNew || !LargeDocument::hasCharacters(f->fileInfo.size())) {
        // The check comes before the load, so a file that cannot be shown leaves the present
        // document in the editor.
        if (!streamShowable(false) || !f->load(false))
            return false;
        editor->setFile(f);
    } else if (!reloadInSteps()) {
        // False may also mean that the window was destroyed during the steps, so no member is
        // touched on this way out.
        return false;
    }
    // After setFile the former document has no further use here. The comparison spares it if the
    // editor still shows it.
    if (shown && shown != editor->document())
        shown->deleteLater();
    externalChangeDeclined = false;
    writingTool.clear();
    refreshInterruptedSaveBar();
    return true;
}

// A large file is read on the pool and its new document filled in steps while the window shows
// it, as an open does: the window stays live.
bool MdiSubWindow::reloadInSteps()
{
    // Events run while the file is read and while the text comes in, and either time the user may
    // close the window.
    const QPointer<MdiSubWindow> alive(this);
    const QSharedPointer<DFile> f = file();
    QString text;
    // The order matters: the file is checked first, then the window's survival, and only then does
    // the file get its new, still empty document.
    if (!streamShowable(true) || !alive || !f->loadEmpty(&text))
        return false;
    const QPointer<DDocument> document(f->loadedDocument);
    DocumentFill fill(document, text);
    // One step before the editor switches over, so that it starts with text rather than with an
    // empty page.
    fill.step();
    editor->setFile(f);
    const bool readOnly = editor->isReadOnly();
    // The call names the base class to get round the editor's own setReadOnly. Typing must not mix
    // with text still being added; the state kept above is put back after the last step.
    editor->QPlainTextEdit::setReadOnly(true);
    while (fill.step()) {
        QCoreApplication::processEvents();
        if (!alive || !document) {
            // The window went while the text came in: the file keeps no part of a text.
            if (document && f->loadedDocument == document.data()) {
                f->unloadDocument();
                document->deleteLater();
            }
            return false;
        }
    }
    // Told only when the text is complete, and before the user may edit again.
    editor->textLoaded();
    editor->QPlainTextEdit::setReadOnly(readOnly);
    return true;
}

// Reads the file through once to learn whether it can be shown, without touching the document. An
// overlong line is refused with the file's former state put back; other failures leave the reason
// to the file's errorString.
bool MdiSubWindow::streamShowable(bool offThread)
{
    const QPointer<MdiSubWindow> alive(this);
    const QSharedPointer<DFile> f = file();
    // The two line-ending flags are kept beside the captured state and put back separately, so
    // that a refused read does not change how the shown document is later saved.
    const DFile::CopiedState state = f->captureState();
    const bool crlf = f->crlf;
    const bool crlfOnDisk = f->crlfOnDisk;
    QString tooLong;
    // The reference to tooLong holds because the call returns the read's result, so the read is
    // over before this function goes on.
    const auto read = [f, &tooLong] { return LineLengthLimit::stream(f, &tooLong); };
    if (offThread ? callOffThread(read) : read())
        return true;
    if (!tooLong.isEmpty()) {
        f->restoreState(state);
        f->crlf = crlf;
        f->crlfOnDisk = crlfOnDisk;
        f->errorString = tooLong;
        // The refusal is the answer to this change: it is not asked about again.
        if (alive)
            externalChangeDeclined = true;
        // Comes after the flag: changedExternally listens to the file and would otherwise ask
        // about the very change just refused.
        f->setExternallyChanged(true);
    }
    return false;
}

// The one place that shows, updates or hides the bar, from a list the caller has just looked up.
// The bar is made when there is first something to offer.
void MdiSubWindow::offerInterruptedSaveCopies(const QVector<PreviousContents::Copy> &copies)
{
    if (copies.isEmpty()) {
        if (interruptedSaveBar)
            interruptedSaveBar->hide();
        return;
    }
    if (!interruptedSaveBar) {
        interruptedSaveBar = new InterruptedSaveBar(this);
        // Above the text, in the sub-window's own layout; the editor stays its widget.
        if (auto *box = qobject_cast<QBoxLayout *>(layout()))
            box->insertWidget(0, interruptedSaveBar);
        connect(interruptedSaveBar, &InterruptedSaveBar::openRequested, this, &MdiSubWindow::openCopy);
        connect(interruptedSaveBar, &InterruptedSaveBar::restoreRequested, this, &MdiSubWindow::restoreCopy);
        connect(interruptedSaveBar, &InterruptedSaveBar::deleteRequested, this, &MdiSubWindow::deleteCopy);
    }
    // Only the first copy is shown, with the number of others: a list of three passes 2.
    interruptedSaveBar->showCopy(copies.first(), file()->path(), copies.size() - 1);
}

void MdiSubWindow::openCopy(const QString &copy)
{
    if (auto *area = qobject_cast<MdiArea *>(mdiArea()))
        area->addFile(copy);
    // A copy gone meanwhile (restored or removed elsewhere) leaves the bar.
    refreshInterruptedSaveBar();
}

// Puts a copy's contents into the file on disk, then reads the file again. Up to two questions
// come first, one about the copy's relation to the file and one about unsaved changes; declining
// either leaves disk and document alone.
void MdiSubWindow::restoreCopy(const QString &copy)
{
    const QSharedPointer<DFile> f = file();
    const QString title = boxTitle(tr(" - Restore Copy"));
    // The copy as it stands to the file now: a restore over a file known to be whole, or from a copy
    // of another file, is asked first.
    QString concern;
    // Looked up anew, as the list behind the bar may be out of date. A copy in none of the three
    // relations, or no longer listed, raises no concern here.
    for (const PreviousContents::Copy &left : PreviousContents::leftFor(f->path())) {
        if (left.path != copy)
            continue;
        if (left.relation == PreviousContents::OtherFile)
            concern = tr("The copy was made from another file, not from '%1'.").arg(f->displayPath());
        else if (left.relation == PreviousContents::EarlierFile)
            concern = tr("'%1' was replaced by another file after the copy was made.").arg(f->displayPath());
        else if (left.relation == PreviousContents::SavedSince)
            concern = tr("'%1' was saved whole after the copy was made.").arg(f->displayPath());
    }
    if (!concern.isEmpty()) {
        QMessageBox question(QMessageBox::Question, title,
                             concern + tr("\nPut the copy's contents into the file all the same?"),
                             QMessageBox::Yes | QMessageBox::Cancel, this);
        question.setDefaultButton(QMessageBox::Cancel);
        if (question.exec() != QMessageBox::Yes)
            return;
    }
    const DDocument *shown = editor->document();
    if (shown && shown->isModified()) {
        QMessageBox box(QMessageBox::Warning, title, tr("Unsaved changes will be lost.\nFile: ") + fileNameOf(f),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        if (box.exec() != QMessageBox::Ok)
            return;
    }
    QString error;
    const FileWriter::Result result = CopyRestore::restore(copy, f->path(), &error);
    // The program's own write, whether or not it went through: no question about an outside change.
    f->noteOwnWrite();
    if (result != FileWriter::Saved) {
        QMessageBox box(QMessageBox::Warning, title,
                        tr("Error restoring '%1' from '%2':\n%3\n\nThe file was left as it was.")
                            .arg(f->displayPath(), QDir::toNativeSeparators(copy), error),
                        QMessageBox::Ok, this);
        box.exec();
        offerInterruptedSaveCopies(PreviousContents::leftFor(f->path()));
        return;
    }
    f->checkMimeType();
    // The copy is in the file now and gone: the bar says so at once, not once a large file has
    // been read again, and offers nothing while it is.
    offerInterruptedSaveCopies(PreviousContents::leftFor(f->path()));
    // The window may go during the reload and take the bar with it, so both are watched
    // separately.
    const QPointer<InterruptedSaveBar> bar(interruptedSaveBar);
    // A large reload processes events, and a click on the bar would start a second restore inside
    // this one.
    bar->setEnabled(false);
    const QPointer<MdiSubWindow> alive(this);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool reloaded = reload();
    // The cursor belongs to the whole application, so it is restored before the check that may
    // return early.
    QGuiApplication::restoreOverrideCursor();
    if (!alive)
        return;
    if (bar)
        bar->setEnabled(true);
    if (!reloaded) {
        QMessageBox box(QMessageBox::Warning, title,
                        tr("The file was restored, but reading it again failed:\n%1").arg(f->errorString),
                        QMessageBox::Ok, this);
        box.exec();
    }
    // Needed besides the refresh in reload, which skips a hidden bar: copies that turned up
    // meanwhile are offered here.
    offerInterruptedSaveCopies(PreviousContents::leftFor(f->path()));
}

void MdiSubWindow::deleteCopy(const QString &copy)
{
    const QString title = boxTitle(tr(" - Delete Copy"));
    QMessageBox question(QMessageBox::Question, title,
                         tr("Delete the copy of the previous contents?\n'%1'\n\nThe file keeps its current contents.")
                             .arg(QDir::toNativeSeparators(copy)),
                         QMessageBox::Yes | QMessageBox::Cancel, this);
    question.setDefaultButton(QMessageBox::Cancel);
    if (question.exec() != QMessageBox::Yes)
        return;
    QString error;
    if (!PreviousContents::remove(copy, &error)) {
        QMessageBox box(QMessageBox::Warning, title,
                        tr("Error deleting '%1':\n%2").arg(QDir::toNativeSeparators(copy), error), QMessageBox::Ok,
                        this);
        box.exec();
    }
    // Runs after success and failure alike, so the bar shows what is really left on disk.
    offerInterruptedSaveCopies(PreviousContents::leftFor(file()->path()));
}

void MdiSubWindow::refreshInterruptedSaveBar()
{
    // Tests isHidden rather than isVisible: a bar in a background tab is not visible, yet it was
    // not hidden and still has to be updated.
    if (interruptedSaveBar && !interruptedSaveBar->isHidden())
        offerInterruptedSaveCopies(PreviousContents::leftFor(file()->path()));
}

// Read-only mode can only start from text that is on disk. Unsaved changes or a new file therefore
// go through save first, and Cancel leaves the editor writable.
void MdiSubWindow::setReadOnly(bool on)
{
    if (!on) {
        editor->setReadOnly(false);
        return;
    }
    const DDocument *document = editor->document();
    if (file()->isNew || (document && document->isModified())) {
        QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(),
                        tr("Current changes must be saved before setting read-only mode."),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setDefaultButton(QMessageBox::Cancel);
        if (box.exec() != QMessageBox::Ok) {
            editor->setReadOnly(false);
            return;
        }
        const bool saved = save();
        // A failed or canceled save keeps the file editable, so the changes can still be dealt
        // with.
        editor->setReadOnly(saved);
        // Undo could otherwise take the read-only document away from the text just saved.
        if (saved && editor->document())
            editor->document()->clearUndoRedoStacks();
        return;
    }
    editor->setReadOnly(true);
    if (editor->document())
        editor->document()->clearUndoRedoStacks();
}

// Decides when to ask about an outside change. Cleared marks, a change already declined and the
// window's own write are dropped; a hold postpones the question, a window in front asks at once,
// and any other waits for its activation.
void MdiSubWindow::changedExternally(bool changed)
{
    if (!changed || externalChangeDeclined || saving)
        return;
    auto *area = qobject_cast<MdiArea *>(mdiArea());
    if (area && area->fileQuestionsHeld()) {
        // A flag, not a count: several changes during one hold end in a single question.
        questionHeld = true;
        return;
    }
    // Asked at once only while this window is in front; else when the user comes back to it.
    if (area && area->activeSubWindow() == this) {
        notifyExternallyChanged();
        return;
    }
    // The test keeps it to one connection however many changes arrive while the window is in the
    // background.
    if (!deferredQuestion)
        deferredQuestion = connect(this, &QMdiSubWindow::aboutToActivate, this, &MdiSubWindow::onAboutToActivate);
}

void MdiSubWindow::onAboutToActivate()
{
    disconnect(deferredQuestion);
    deferredQuestion = QMetaObject::Connection();
    // Lets the activation finish before a modal box opens. With the window as context, the timer's
    // call is dropped if the window is destroyed first.
    QTimer::singleShot(500, this, [this] {
        // A tool's save of the document may have settled the change meanwhile, with its own question.
        if (file()->isExternallyChanged)
            notifyExternallyChanged();
    });
}

void MdiSubWindow::askHeldQuestion()
{
    if (!questionHeld)
        return;
    // Cleared before the call, because changedExternally sets it again if a new hold has begun.
    // Going through it also keeps the rule that a background window waits.
    questionHeld = false;
    if (file()->isExternallyChanged)
        changedExternally(true);
}

// The name changes the wording of the next question and must be set by the time that question
// opens. Asking uses it up, and a successful save or reload discards it.
void MdiSubWindow::noteToolWrite(const QString &tool)
{
    writingTool = tool;
}

void MdiSubWindow::notifyExternallyChanged()
{
    // The question is being put now, so a waiting deferred one is dropped; otherwise the next
    // activation would ask again.
    if (deferredQuestion) {
        disconnect(deferredQuestion);
        deferredQuestion = QMetaObject::Connection();
    }
    auto *area = qobject_cast<MdiArea *>(mdiArea());
    // Checked here too, since a tool run may have begun in the half second between activation and
    // this call.
    if (area && area->fileQuestionsHeld()) {
        questionHeld = true;
        return;
    }
    const QString tool = writingTool;
    writingTool.clear();
    const QString text = tool.isEmpty()
        ? tr("This file has been changed externally.\n%1\n\nDo you want to reload the file now?\n(choose "
             "'File->Revert' to reload file at another time)")
              .arg(file()->displayPath())
        : tr("%1 changed this file on disk while it holds unsaved changes here.\n%2\n\nDo you want to reload the "
             "file now (the unsaved changes are lost)?\n(choose 'File->Revert' to reload file at another time)")
              .arg(tool, file()->displayPath());
    QMessageBox box(QMessageBox::Question, boxTitle(tr(" - External Change")), text, QMessageBox::Yes | QMessageBox::No,
                    this);
    // If there are unsaved changes, revert asks once more. Cancelling there or a failed read
    // counts as declined, just like "No", and later changes stay unasked until a save or reload
    // succeeds.
    if (box.exec() == QMessageBox::Yes)
        externalChangeDeclined = !revert();
    else
        externalChangeDeclined = true;
}

void MdiSubWindow::updateIcon()
{
    switch (file()->type) {
    case DFile::NastranModel:
        setWindowIcon(QIcon(QStringLiteral(":/icons/filemodelshort_16.png")));
        break;
    case DFile::NastranResult:
        setWindowIcon(QIcon(QStringLiteral(":/icons/fileresultshort_16.png")));
        break;
    default:
        setWindowIcon(QIcon(QStringLiteral(":/icons/fileunknownshort_16.png")));
        break;
    }
}

// The name depends on the area's list of open files, so it can change when that list does. Outside
// an area the bare file name serves: a modified "/m/wing.dat" becomes "wing.dat *".
void MdiSubWindow::updateTitle()
{
    const auto *area = qobject_cast<const MdiArea *>(mdiArea());
    QString title = area ? DistinctName::of(*file(), area->fileList) : fileNameOf(file());
    DDocument *document = editor->document();
    if (document && document->isModified())
        title += QStringLiteral(" *");
    // Set on the editor because QMdiSubWindow takes over the title of its widget.
    editor->setWindowTitle(title);
}

void MdiSubWindow::onFileTypeChanged(DFile::Type type)
{
    editor->setCardHighlighting(type == DFile::NastranModel);
    updateIcon();
}

// Goes on only after "No", a successful save, or with nothing modified. Cancel, Escape and a
// failed save ignore the event, and the window stays open with its document.
void MdiSubWindow::closeEvent(QCloseEvent *event)
{
    const DDocument *shown = editor->document();
    if (shown && shown->isModified()) {
        QMessageBox box(QMessageBox::Question, windowTitle(), QStringLiteral("Save changes before closing?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
        const int answer = box.exec();
        if (answer == QMessageBox::Yes) {
            if (!save()) {
                event->ignore();
                return;
            }
        } else if (answer != QMessageBox::No) {
            event->ignore();
            return;
        }
    }
    // The file gives up its document; the window owns it from now on and destroys it with itself.
    DDocument *document = editor->document();
    // The pointer is fetched before the file lets go. The new parent set below is what the
    // destructor looks for when it decides how to free the document.
    file()->unloadDocument();
    if (document)
        document->setParent(this);
    event->accept();
    // Set before the signal, so receivers of closing already find the close accepted.
    closeAccepted = true;
    emit closing();
}
