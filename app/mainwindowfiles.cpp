// MainWindow: opening files, the recent-file list, the File and Configure commands, printing,
// the window title and the action states that follow the current document window.

#include "app/mainwindow.h"
#include "core/settings/recentactions.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDockWidget>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "app/clicklabel.h"
#include "app/optionsdialog.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/settings/settingstable.h"
#include "core/text/ddocument.h"
#include "core/text/dutilities.h"
#include "editor/editor.h"
#include "editor/filelist.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "editor/progresswidget.h"
#include "modeltree/modeltree.h"

namespace {

// Milliseconds, so a status message stays for ten seconds; the progress messages below pass 0
// instead and stay until another message replaces them.
const int messageTimeout = 10000;

// The wait cursor for the lifetime of the object, so that every way out of a command restores it.
class WaitCursor
{
public:
    // With on false the object does nothing, which lets a caller decide at run time whether a
    // scope shows the wait cursor.
    explicit WaitCursor(bool on = true) : on(on)
    {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        // Qt keeps override cursors on a stack, so each set needs exactly one restore; the flag
        // keeps the pair matched.
        if (on)
            QApplication::restoreOverrideCursor();
    }
    // A copy would restore a second time and pop a cursor that another scope had set.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool on;
};

QString appName()
{
    return QCoreApplication::applicationName();
}

// Dereferences the window unchecked, so callers test their pointer first.
QString fileNameOf(const MdiSubWindow *window)
{
    return QFileInfo(window->file()->path()).fileName();
}

// The asterisk marks line endings that differ from those on disk. With crlf true and crlfOnDisk
// false the text is " CR LF* "; with both false it is " LF ".
QString lineEndingsText(const DFile &file)
{
    return QStringLiteral(" %1LF%2 ")
        .arg(file.crlf ? QStringLiteral("CR ") : QString(),
             file.crlf != file.crlfOnDisk ? QStringLiteral("*") : QString());
}

QString encodingText(const DFile &file)
{
    return QLatin1Char(' ') + file.encodingName() + QLatin1Char(' ');
}

// The encoding chooser compares its result with this text and treats a match as no choice at all.
const QString separatorItem = QStringLiteral("----------");

} // namespace

// ---- opening files

void MainWindow::addFiles(const QStringList &paths)
{
    // A cancelled file dialog or a drop without local files ends here.
    if (paths.isEmpty())
        return;
    // A single file opens without the freeze, so the signals of the area reach their listeners as
    // usual and no refresh is needed afterwards. The path enters the recent list only if the area
    // accepted it.
    if (paths.size() == 1) {
        if (mdiArea->addFile(paths.first()))
            pushRecentFile(paths.first());
        return;
    }

    // Freeze and unfreeze belong together: a return added between them would leave the whole
    // window disabled and the area silent.
    freezeForOpening();
    // Only the paths reported as opened are remembered. Each push goes to the front, so opening a,
    // b, c leaves c, b, a at the top of the recent list.
    const QStringList opened = mdiArea->addFiles(paths);
    for (const QString &path : opened)
        pushRecentFile(path);
    // Must come before the activation below, because signals emitted while the area is blocked are
    // lost, not queued.
    unfreezeAfterOpening();
    mdiArea->updateFileList();
    const QList<MdiSubWindow *> windows = mdiArea->subWindowList();
    if (!windows.isEmpty())
        mdiArea->setActiveSubWindow(windows.last());
    // The blocked area may have made the last window active already, so the activation above can
    // emit nothing: refresh the state and the listeners of the active file in any case.
    updateUi();
    republishActiveFile();
    if (mdiArea->progress->isAborted())
        statusBar()->showMessage(tr("Open files aborted!"), messageTimeout);
}

// Freeze and unfreeze both take their labels from here, so a label added to the list is disabled
// and enabled again alike.
QList<QWidget *> MainWindow::openingFrozenLabels() const
{
    return {readOnlyLabel, blockLabel, insertLabel, encodingLabel, lineEndingsLabel, capsLabel};
}

// Disables the controls one by one instead of the whole main window, and stops the area from
// repainting and signalling during a batch. No former state is stored: unfreezeAfterOpening
// enables everything, whatever it was before. The calls do not nest, since the first unfreeze
// undoes any number of freezes.
void MainWindow::freezeForOpening()
{
    menuBar()->setEnabled(false);
    mdiArea->setEnabled(false);
    mdiArea->setUpdatesEnabled(false);
    // Silences the signals of the area object itself, not those of its child widgets. Listeners
    // miss every activation in the batch, which is why addFiles calls republishActiveFile at the
    // end.
    mdiArea->blockSignals(true);
    const QList<QToolBar *> toolBars = findChildren<QToolBar *>();
    for (QToolBar *toolBar : toolBars)
        toolBar->setEnabled(false);
    const QList<QDockWidget *> docks = findChildren<QDockWidget *>();
    for (QDockWidget *dock : docks)
        dock->setEnabled(false);
    const QList<QWidget *> labels = openingFrozenLabels();
    for (QWidget *label : labels)
        label->setEnabled(false);
}

// Reverses freezeForOpening without looking at earlier states. Actions inside the menus and tool
// bars keep their own enabled flags, which updateUi sets afterwards.
void MainWindow::unfreezeAfterOpening()
{
    const QList<QWidget *> labels = openingFrozenLabels();
    for (QWidget *label : labels)
        label->setEnabled(true);
    const QList<QDockWidget *> docks = findChildren<QDockWidget *>();
    for (QDockWidget *dock : docks)
        dock->setEnabled(true);
    const QList<QToolBar *> toolBars = findChildren<QToolBar *>();
    for (QToolBar *toolBar : toolBars)
        toolBar->setEnabled(true);
    menuBar()->setEnabled(true);
    mdiArea->blockSignals(false);
    mdiArea->setUpdatesEnabled(true);
    mdiArea->setEnabled(true);
}

// Emits the signal of the area on its behalf, so that listeners catch up after a blocked period.
// Without a window they receive a null file pointer and have to cope with it.
void MainWindow::republishActiveFile()
{
    MdiSubWindow *window = mdiArea->currentSubWindow();
    emit mdiArea->subWindowFileActivated(window ? window->file() : QSharedPointer<DFile>());
}

void MainWindow::dropEvent(QDropEvent *event)
{
    QStringList paths;
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl &url : urls) {
        // toLocalFile returns an empty string for a URL that is not a local file, so web links in
        // a drop are skipped.
        const QString path = url.toLocalFile();
        if (!path.isEmpty())
            paths << path;
    }
    event->acceptProposedAction();
    addFiles(paths);
}

void MainWindow::on_actionFileOpen_triggered()
{
    // The dialog writes the chosen filter back to openFileFilter, so the next dialog starts with
    // it; the model dialog shares the same member.
    addFiles(QFileDialog::getOpenFileNames(this, appName() + QStringLiteral(" - Choose File(s)"), QString(),
                                           DUtilities::openFileFilters(), &openFileFilter));
}

void MainWindow::on_actionFileNew_triggered()
{
    // Counts up before the file is made and is never set back here, so a number is not reused even
    // after its window is closed. With the counter at 2 the next file is "New File 3".
    ++newFileCounter;
    mdiArea->addFile(DFileFactory::getFile(tr("New File %1").arg(newFileCounter), true));
}

// Opens the chosen model first and then walks its file tree, opening every enabled file that
// exists. An abort at any stage ends the command and leaves the files opened so far in place.
void MainWindow::on_actionFileOpenModel_triggered()
{
    const QString path = QFileDialog::getOpenFileName(this, appName() + QStringLiteral(" - Choose Model File"),
                                                      QString(), DUtilities::openFileFilters(), &openFileFilter);
    // A cancelled dialog returns a null string.
    if (path.isNull())
        return;
    const QSharedPointer<DFile> model = DFileFactory::getFile(path, false);
    // Released before the new model opens, so that the tree is not held on a former one. The early
    // returns below leave it released; it is set again only once the model is open.
    modelTree->setAnchor(false);
    // The type is set before the file is added, so the window is created for a file already marked
    // as a model.
    if (model->type != DFile::NastranModel)
        model->setIsNastranModel(true);
    if (!mdiArea->addFile(model))
        return;
    // Only the model itself enters the recent list; the files opened from its tree do not.
    pushRecentFile(model->path());
    if (mdiArea->progress->isAborted()) {
        statusBar()->showMessage(tr("Open model files aborted!"), messageTimeout);
        return;
    }
    // The tree keeps this model while its other files open and become active.
    modelTree->setAnchor(true);

    DFileTree *tree = model->fileTree();
    const QModelIndex top = tree->index(0, 0);
    QModelIndex index = top;
    // The walk starts at the top item and ends on an invalid index or on coming back to the top.
    // With items 0, 1, 2 and a wrap it visits 0, 1, 2 and stops at 0; without the second test it
    // would go round for ever.
    while (index.isValid()) {
        const auto *item = static_cast<const DFileTreeItem *>(index.internalPointer());
        const QSharedPointer<DFile> file = tree->fileAt(index);
        // Skips disabled entries, entries without a file object and files absent from disk, so one
        // missing file does not stop the rest.
        if (item->enabled && file && item->fileExists()) {
            if (file->type != DFile::NastranModel)
                file->setIsNastranModel(true);
            mdiArea->addFile(file);
            if (mdiArea->progress->isAborted()) {
                statusBar()->showMessage(tr("Open model files aborted!"), messageTimeout);
                return;
            }
        }
        index = tree->nextIndex(index, 0, true);
        if (index == top)
            break;
    }
    // Opening the other files may have moved the activation to one of them, so the model is
    // brought back to the front.
    mdiArea->setActiveSubWindowFromFile(model);
    QString report = QStringLiteral("Finished Opening model '%1'").arg(QFileInfo(model->path()).fileName());
    if (tree->isCut())
        report += QLatin1Char(' ') + DFileTree::cutReport();
    statusBar()->showMessage(report, messageTimeout);
}

// ---- recent files

void MainWindow::buildRecentFilesMenu()
{
    // Lets a long menu scroll instead of breaking into several columns.
    ui->menuRecentFiles->setStyleSheet(QStringLiteral("QMenu { menu-scrollable: 1; }"));
    ui->menuRecentFiles->setToolTipsVisible(true);
    const int count = SettingsTable::recentFileCount();
    // Makes the actions once, hidden; later updates only refill them. Their number is fixed here
    // from the setting, and a second call would append a second set to the menu.
    for (int i = 0; i < count; ++i) {
        auto *action = new QAction(this);
        action->setVisible(false);
        connect(action, &QAction::triggered, this, &MainWindow::openRecentFile);
        recentFileActions.append(action);
    }
    ui->menuRecentFiles->addActions(recentFileActions);
    ui->menuRecentFiles->addSeparator();
    ui->menuRecentFiles->addAction(ui->actionFileClearRecentFiles);
    updateRecentFileList(SettingsTable::recentFileList());
}

void MainWindow::pushRecentFile(const QString &path)
{
    pushRecentFile(path, false);
}

// Changes the stored list and the menu together. From a, b, c, pushing c gives c, a, b, while
// removeOnly gives a, b. An empty path adds nothing but still trims the list and refreshes the
// menu.
void MainWindow::pushRecentFile(const QString &path, bool removeOnly)
{
    QStringList list;
    {
        list = SettingsTable::recentFileList();
        if (!path.isEmpty()) {
            // Removing before prepending keeps each path once. The comparison is exact, so two
            // spellings of one file count as two entries.
            list.removeAll(path);
            if (!removeOnly)
                list.prepend(path);
        }
        // A negative setting counts as 0; otherwise the loop would go on removing from an empty
        // list. With a count of 3, pushing d on a, b, c drops c and leaves d, a, b.
        const int count = qMax(0, SettingsTable::recentFileCount());
        while (list.size() > count)
            list.removeLast();
        SettingsTable::setRecentFileList(list);
    }
    updateRecentFileList(list);
}

void MainWindow::updateRecentFileList(const QStringList &list)
{
    RecentActions::fill(
        recentFileActions, list,
        [](int i, const QString &path) {
            // The first nine entries get their digit as keyboard mnemonic. The tenth is plain "10:
            // name", since "&10" would claim the key 1 again.
            const QString format = i < 9 ? QStringLiteral("&%1: %2") : QStringLiteral("%1: %2");
            // Both values go into one arg call, so a file name that itself contains "%1" is not
            // taken for a placeholder.
            return format.arg(QString::number(i + 1), QFileInfo(path).fileName());
        },
        [](const QString &path) { return QDir::toNativeSeparators(path); }, tr("[Empty]"));
    ui->actionFileClearRecentFiles->setEnabled(!list.isEmpty());
}

void MainWindow::openRecentFile()
{
    // sender() is set only while a signal is being delivered, so a direct call of this slot does
    // nothing.
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString path = action->data().toString();
    // An entry that carries no path is not a file and is ignored.
    if (path.isEmpty())
        return;
    if (mdiArea->addFile(path)) {
        pushRecentFile(path);
        return;
    }
    // Reached only when the file could not be opened; the entry stays unless the user agrees to
    // drop it.
    if (QMessageBox::question(this, appName(), tr("Remove entry from recent file list?"),
                              QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes)
        pushRecentFile(path, true);
}

void MainWindow::on_actionFileClearRecentFiles_triggered()
{
    // Closing the box with Escape also returns Cancel, so only an explicit OK clears the list.
    if (QMessageBox::question(this, appName() + tr(" - Recent Files"), tr("OK to clear the recent file list?"),
                              QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton)
        == QMessageBox::Cancel)
        return;
    SettingsTable::setRecentFileList(QStringList());
    updateRecentFileList(QStringList());
}

// ---- saving, reverting and closing

QSharedPointer<DFile> MainWindow::currentModelFile() const
{
    // The model tree dock names the current model; a file it shows that is no model is none.
    const QSharedPointer<DFile> file = modelTree ? modelTree->currentModelFile() : QSharedPointer<DFile>();
    // The type is checked on every call because the Configure commands can change it while the
    // tree still shows the file.
    return file && file->type == DFile::NastranModel ? file : QSharedPointer<DFile>();
}

// Always writes the out parameter, with null when there is no model, and tells the user in that
// case. Callers just stop on false and may dereference the pointer on true.
bool MainWindow::checkModel(QSharedPointer<DFile> *model)
{
    *model = currentModelFile();
    if (*model)
        return true;
    QMessageBox::information(this, appName(), QStringLiteral("No active model."));
    return false;
}

void MainWindow::on_actionFileSave_triggered()
{
    // A guarded pointer, because saving can run dialogs and events in which the window may be
    // destroyed.
    QPointer<MdiSubWindow> window = mdiArea->activeSubWindow();
    if (!window)
        return;
    if (window->editor->isReadOnly()) {
        QMessageBox::information(this, appName(), tr("Read-only mode is active. File not saved."));
        return;
    }
    // Read before saving, since the save can change the flag. Only a file that was new needs a
    // recent entry here.
    const bool wasNew = window->file()->isNew;
    if (!window->save() || !wasNew)
        return;
    pushSavedFile(window);
}

void MainWindow::on_actionFileSaveAs_triggered()
{
    QPointer<MdiSubWindow> window = mdiArea->activeSubWindow();
    if (!window || !window->saveAs())
        return;
    pushSavedFile(window);
}

// Pending events run first and may close the window. The argument is a reference to the guarded
// pointer of the caller, which then reads null and nothing is pushed.
void MainWindow::pushSavedFile(const QPointer<MdiSubWindow> &window)
{
    QCoreApplication::processEvents();
    if (window)
        pushRecentFile(window->file()->path());
}

// A null tree means all windows, otherwise only those of the files in the tree. The run stops at
// the first window that is gone or fails to save, and the count covers what was saved until then:
// if the third of five fails, the message says 2.
void MainWindow::saveModifiedWindows(DFileTree *tree)
{
    const bool model = tree != nullptr;
    const QList<MdiSubWindow *> windows = mdiArea->modifiedSubWindows(tree);
    if (windows.isEmpty()) {
        statusBar()->showMessage(model ? tr("No unsaved model files to save.") : tr("No unsaved files to save."),
                                 messageTimeout);
        return;
    }
    int saved = 0;
    {
        WaitCursor wait;
        // The raw pointers are copied into guarded ones before the loop, because the events
        // processed inside it can destroy windows that are still waiting.
        for (const QPointer<MdiSubWindow> &window : QList<QPointer<MdiSubWindow>>(windows.begin(), windows.end())) {
            if (!window)
                break;
            const QString name = fileNameOf(window);
            statusBar()->showMessage((model ? tr("Saving model file '%1'.") : tr("Saving file '%1'.")).arg(name), 0);
            // Lets the message above be painted, while key presses and mouse clicks are held back
            // so that no other command starts in the middle of the loop.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            // Tested again because the events just processed may have destroyed the window.
            if (!window || !window->save())
                break;
            ++saved;
        }
    }
    statusBar()->showMessage((model ? tr("Saved %1 model file(s).") : tr("Saved %1 file(s).")).arg(saved),
                             messageTimeout);
}

void MainWindow::on_actionFileSaveAll_triggered()
{
    saveModifiedWindows(nullptr);
}

void MainWindow::on_actionFileSaveModel_triggered()
{
    QSharedPointer<DFile> model;
    if (checkModel(&model))
        saveModifiedWindows(model->fileTree());
}

void MainWindow::on_actionFileRevert_triggered()
{
    MdiSubWindow *window = mdiArea->activeSubWindow();
    // The state is refreshed only after a successful revert; a refused one leaves the actions as
    // they were.
    if (window && window->revert())
        updateUi();
}

// Follows the pattern of saveModifiedWindows, with a null tree for all windows, but asks once for
// the modified files before it touches any of them.
void MainWindow::revertWindows(DFileTree *tree)
{
    const bool model = tree != nullptr;
    const QList<MdiSubWindow *> modified = mdiArea->modifiedSubWindows(tree);
    if (!mdiArea->confirmRevertFiles(modified))
        return;
    QList<QPointer<MdiSubWindow>> candidates;
    const QList<MdiSubWindow *> windows = mdiArea->subWindowList(tree);
    // Takes the modified windows and also unmodified ones whose file changed on disk, in the order
    // of the area. The confirmation above covers only the modified ones, as they are the ones with
    // edits to lose.
    for (MdiSubWindow *window : windows) {
        if (modified.contains(window) || window->file()->isExternallyChanged)
            candidates.append(window);
    }
    int reverted = 0;
    {
        // The cursor changes only for a model that has something to revert.
        WaitCursor wait(model && !candidates.isEmpty());
        for (const QPointer<MdiSubWindow> &window : qAsConst(candidates)) {
            if (!window)
                break;
            const QString name = fileNameOf(window);
            statusBar()->showMessage((model ? tr("Reverting model file '%1'.") : tr("Reverting file '%1'.")).arg(name),
                                     0);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            // As when saving, a window lost during the events or a failed revert ends the run.
            if (!window || !window->revert())
                break;
            ++reverted;
        }
    }
    if (model) {
        if (reverted > 0)
            statusBar()->showMessage(tr("Reverted %1 model file(s).").arg(reverted), messageTimeout);
        else
            QMessageBox::information(this, appName(), tr("No unsaved or externally changed model files to revert."));
    } else if (candidates.isEmpty()) {
        QMessageBox::information(this, appName(), tr("No unsaved or externally changed files to revert."));
    } else {
        statusBar()->showMessage(tr("Reverted %1 file(s).").arg(reverted), messageTimeout);
    }
}

void MainWindow::on_actionFileRevertAll_triggered()
{
    revertWindows(nullptr);
}

void MainWindow::on_actionFileRevertModel_triggered()
{
    QSharedPointer<DFile> model;
    if (checkModel(&model))
        revertWindows(model->fileTree());
}

void MainWindow::on_actionFileClose_triggered()
{
    mdiArea->closeActiveSubWindow();
}

// Without a tree the area closes everything itself and reports whether it succeeded; with one, the
// windows of the model are confirmed together and then closed one by one.
void MainWindow::closeWindows(DFileTree *tree)
{
    const QList<MdiSubWindow *> windows = mdiArea->subWindowList(tree);
    if (!tree) {
        if (windows.isEmpty()) {
            statusBar()->showMessage(tr("No files to close."), messageTimeout);
            return;
        }
        bool closed = false;
        {
            WaitCursor wait;
            closed = mdiArea->closeAllSubWindows();
        }
        // Once windows have closed, the pointers in the list may dangle, so only its size is used
        // from here on.
        if (closed)
            statusBar()->showMessage(tr("Closed %1 file(s).").arg(windows.size()), messageTimeout);
        return;
    }

    if (windows.isEmpty()) {
        statusBar()->showMessage(tr("No model files to close."), messageTimeout);
        return;
    }
    // One question for all modified files of the model; a refusal closes none of them.
    if (!mdiArea->confirmCloseFiles(mdiArea->modifiedSubWindows(tree)))
        return;
    {
        WaitCursor wait;
        for (const QPointer<MdiSubWindow> &window : QList<QPointer<MdiSubWindow>>(windows.begin(), windows.end())) {
            // Closing one window can destroy another in the list. A null entry is skipped and the
            // loop goes on, unlike saving and reverting, which stop there.
            if (window)
                window->close();
        }
    }
    statusBar()->showMessage(tr("Closed %1 model file(s).").arg(windows.size()), messageTimeout);
}

void MainWindow::on_actionFileCloseAll_triggered()
{
    closeWindows(nullptr);
}

void MainWindow::on_actionFileCloseModel_triggered()
{
    QSharedPointer<DFile> model;
    if (checkModel(&model))
        closeWindows(model->fileTree());
}

void MainWindow::on_actionFileQuit_triggered()
{
    // Asks each top-level window to close, so a window can still refuse in its close event, which
    // a direct quit would not allow.
    QApplication::closeAllWindows();
}

// ---- printing

void MainWindow::on_actionFilePrint_triggered()
{
    if (!mdiArea->currentSubWindow()) {
        QMessageBox::warning(this, appName() + tr(" - Print"), QStringLiteral("No document to print!"));
        return;
    }
    QPrintPreviewDialog preview(this);
    // The preview requests painting again whenever its page setup changes and when it prints, so
    // the current window is looked up for each request.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *printer) {
        if (MdiSubWindow *window = mdiArea->currentSubWindow())
            window->editor->print(printer);
    });
    preview.exec();
}

// ---- configure commands

void MainWindow::on_actionConfigureReadOnly_toggled(bool checked)
{
    // This slot also runs when updateUi sets the check mark, not only on a click. That is how the
    // label follows a change of window.
    MdiSubWindow *window = mdiArea->activeSubWindow();
    if (!window) {
        readOnlyLabel->setActive(false);
        return;
    }
    // Skips the switch when the editor already agrees, as when updateUi merely mirrors its state.
    // Correcting the check mark below enters this slot once more and ends here with nothing to
    // switch.
    if (checked != window->editor->isReadOnly())
        window->setReadOnly(checked);
    const bool readOnly = window->editor->isReadOnly();
    readOnlyLabel->setActive(readOnly);
    // A refused switch leaves the editor as it was: the check mark shows what it is.
    if (ui->actionConfigureReadOnly->isChecked() != readOnly)
        ui->actionConfigureReadOnly->setChecked(readOnly);
}

void MainWindow::on_actionConfigureModelFile_triggered(bool checked)
{
    MdiSubWindow *window = mdiArea->activeSubWindow();
    if (!window)
        return;
    window->file()->setIsNastranModel(checked);
    // A file has a single type, so becoming a model ends its being a result. setChecked does not
    // emit triggered, so the slot of the other action does not run in turn.
    ui->actionConfigureResultFile->setChecked(window->file()->type == DFile::NastranResult);
}

void MainWindow::on_actionConfigureResultFile_triggered(bool checked)
{
    MdiSubWindow *window = mdiArea->activeSubWindow();
    if (!window)
        return;
    window->file()->setIsNastranResult(checked);
    // The counterpart of the model command: the model mark is read back from the type, not simply
    // cleared.
    ui->actionConfigureModelFile->setChecked(window->file()->type == DFile::NastranModel);
}

void MainWindow::on_actionConfigureEncoding_triggered()
{
    MdiSubWindow *window = mdiArea->activeSubWindow();
    if (!window)
        return;
    // The shared pointer keeps the file alive while the dialog runs its own event loop.
    const QSharedPointer<DFile> file = window->file();
    const QString current = options->encodingName(file->encoding);
    const QStringList items = options->encodingNames();
    bool accepted = false;
    const QString chosen = QInputDialog::getItem(
        window, tr("Text Encoding"),
        tr("Change the active file text encoding below...\n\nGo to 'File->Revert' to reload the file with the "
           "new\nencoding, or otherwise save the current editor text\nusing the new encoding.\n\nSee "
           "'Tools->Options...->File' tab to change the general\nencoding and unicode BOM settings.\n"),
        items, items.indexOf(current), false, &accepted);
    if (!accepted || chosen == current || chosen == separatorItem)
        return;
    const int mib = options->encodingMib(chosen);
    // Zero is treated as a name without a usable encoding, and the file keeps the one it has.
    if (mib == 0)
        return;
    // The next save writes the new encoding.
    if (file->setSaveFormat(mib, file->crlf))
        encodingLabel->setText(encodingText(*file));
}

void MainWindow::on_actionConfigureLineEndings_triggered()
{
    MdiSubWindow *window = mdiArea->activeSubWindow();
    if (!window)
        return;
    const QSharedPointer<DFile> file = window->file();
    // The order matters: position 0 stands for LF and 1 for CR+LF, both for the preselected item
    // and for the comparison with 1 below.
    const QStringList items {tr("Linux/Unix (LF)"), tr("Windows (CR+LF)")};
    const int current = file->crlf ? 1 : 0;
    bool accepted = false;
    const QString chosen = QInputDialog::getItem(
        window, tr("Line Endings"),
        tr("Change the active file line endings below...\n\nSee 'Tools->Options...->File' tab to change the "
           "default\n settings for line endings.\n"),
        items, current, false, &accepted);
    // The choice is mapped back to its position. A file with LF has current 0, so choosing the
    // second item gives 1 and changes the format, while choosing the first changes nothing.
    const int index = items.indexOf(chosen);
    if (!accepted || index < 0 || index == current)
        return;
    // The next save writes the new line endings.
    if (file->setSaveFormat(file->encoding, index == 1))
        lineEndingsLabel->setText(lineEndingsText(*file));
}

// ---- window title and action states

void MainWindow::updateWindowTitle()
{
    QString title = appName();
    if (MdiSubWindow *window = mdiArea->currentSubWindow()) {
        const QSharedPointer<DFile> file = window->file();
        // The path style follows the file list; before that list exists the short name is used.
        const bool fullPath = fileList && fileList->showFullPath();
        title
            += QStringLiteral(" - ") + (fullPath ? QDir::toNativeSeparators(file->path()) : file->fileInfo.fileName());
        if (window->editor->document() && window->editor->document()->isModified())
            title += QStringLiteral(" *");
    }
    setWindowTitle(title);
}

// The actions that make no sense without a document window. updateUi first sets them all by that
// one condition and then narrows some of them, so an action missing here keeps its state when the
// last window closes.
QList<QAction *> MainWindow::windowActions() const
{
    return {ui->actionFileSave,
            ui->actionFileSaveAs,
            ui->actionFileSaveModel,
            ui->actionFileSaveAll,
            ui->actionFileRevert,
            ui->actionFileRevertModel,
            ui->actionFileRevertAll,
            ui->actionFileClose,
            ui->actionFileCloseModel,
            ui->actionFileCloseAll,
            ui->actionFilePrint,
            ui->actionEditCut,
            ui->actionEditCopy,
            ui->actionEditPaste,
            ui->actionEditPasteCardsNow,
            ui->actionEditDelete,
            ui->actionEditUndo,
            ui->actionEditRedo,
            ui->actionEditComment,
            ui->actionEditUncomment,
            ui->actionEditCutTagged,
            ui->actionEditCopyTagged,
            ui->actionSearchQuickFind,
            ui->actionSearchQuickFindOptions,
            ui->actionSearchTagAdd,
            ui->actionSearchTagRemove,
            ui->actionSearchTagToggle,
            ui->actionViewZoomIn,
            ui->actionViewZoomOut,
            ui->actionViewSyntaxHighlighting,
            ui->actionViewGridlines,
            ui->actionViewLineNumbers,
            ui->actionViewLineHighlighting,
            ui->actionViewFormattingMarks,
            ui->actionViewLineWrap,
            ui->actionViewNextTab,
            ui->actionViewPreviousTab,
            ui->actionConfigureReadOnly,
            ui->actionConfigureEncoding,
            ui->actionConfigureLineEndings,
            ui->actionConfigureModelFile,
            ui->actionConfigureResultFile};
}

// Moves the signal connections from the former editor to the given one; null only drops the old
// ones. Calling it again for the same editor is harmless, since it disconnects before it connects.
void MainWindow::connectEditor(Editor *editor)
{
    // Only the current editor drives the actions, the labels and the zoom box.
    for (const QMetaObject::Connection &connection : qAsConst(editorConnections))
        disconnect(connection);
    editorConnections.clear();
    if (!editor)
        return;
    editorConnections << connect(editor, &QPlainTextEdit::cursorPositionChanged, this, &MainWindow::updateStatusBar,
                                 Qt::UniqueConnection)
                      << connect(editor, &QWidget::customContextMenuRequested, this, &MainWindow::showEditorContextMenu,
                                 Qt::UniqueConnection)
                      << connect(editor, &QPlainTextEdit::copyAvailable, this, &MainWindow::editorCopyAvailable,
                                 Qt::UniqueConnection)
                      << connect(editor, &QPlainTextEdit::undoAvailable, ui->actionEditUndo, &QAction::setEnabled,
                                 Qt::UniqueConnection)
                      << connect(editor, &QPlainTextEdit::redoAvailable, ui->actionEditRedo, &QAction::setEnabled,
                                 Qt::UniqueConnection)
                      << connect(editor, &Editor::columnCopyAvailable, this, &MainWindow::updateColumnCopy,
                                 Qt::UniqueConnection);
    // Removes every receiver of this signal, not just the former editor. Anything else that
    // listens to the zoom box through it would have to be connected again after each call.
    disconnect(ui->spinBoxViewZoom, SIGNAL(valueChanged(int)), nullptr, nullptr);
    // Box and editor update each other. The circle ends because the spin box does not emit
    // valueChanged when it is set to the value it already has.
    editorConnections << connect(ui->spinBoxViewZoom, qOverload<int>(&QSpinBox::valueChanged), editor, &Editor::setZoom,
                                 Qt::UniqueConnection)
                      << connect(editor, &Editor::zoomChanged, ui->spinBoxViewZoom, &QSpinBox::setValue,
                                 Qt::UniqueConnection);
}

// Derives the state of actions, labels and check marks from the current window. It works from
// coarse to fine: first everything by whether a window exists, then single actions by the state of
// its editor and file, so the later calls have to stay later.
void MainWindow::updateUi()
{
    MdiSubWindow *window = mdiArea->currentSubWindow();
    const bool hasWindow = window != nullptr;

    const QList<QAction *> actions = windowActions();
    for (QAction *action : actions)
        action->setEnabled(hasWindow);
    const bool quickFindText = !ui->comboSearchQuickFind->currentText().isEmpty();
    ui->actionSearchQuickFindNext->setEnabled(hasWindow && quickFindText);
    ui->actionSearchQuickFindPrevious->setEnabled(hasWindow && quickFindText);
    ui->comboSearchQuickFind->setEnabled(hasWindow);
    ui->spinBoxViewZoom->setEnabled(hasWindow);

    // Must precede any change of the zoom box below; otherwise the value meant for the new editor
    // would also zoom the former one.
    connectEditor(hasWindow ? window->editor : nullptr);
    if (!hasWindow)
        ui->spinBoxViewZoom->setValue(100);

    updateWindowTitle();

    if (!hasWindow) {
        encodingLabel->setText(QStringLiteral("     "));
        lineEndingsLabel->setText(QStringLiteral("   "));
        columnLabel->setText(QStringLiteral("    0"));
        lineLabel->setText(QStringLiteral("    0"));
        // If the mark was set, clearing it runs the read-only slot, which switches the label off
        // as well.
        ui->actionConfigureReadOnly->setChecked(false);
        ui->actionConfigureModelFile->setChecked(false);
        ui->actionConfigureResultFile->setChecked(false);
        return;
    }

    Editor *editor = window->editor;
    const QSharedPointer<DFile> file = window->file();
    updateStatusBar();

    const bool readOnly = editor->isReadOnly();
    const bool selection = editor->editCursor().hasSelection();
    // The clipboard can return no data object at all, hence the null test.
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
    const bool clipboardText = clipboard && clipboard->hasText();
    DDocument *document = editor->document();
    // Overrides the general enabling above: a read-only editor cannot save in place, while Save As
    // stays available.
    ui->actionFileSave->setEnabled(!readOnly);
    // A new file has no stored contents to go back to.
    ui->actionFileRevert->setEnabled(!file->isNew);
    ui->actionEditCut->setEnabled(!readOnly && selection);
    ui->actionEditDelete->setEnabled(!readOnly && selection);
    ui->actionEditCopy->setEnabled(selection);
    ui->actionSearchQuickFind->setEnabled(selection);
    ui->actionEditPaste->setEnabled(!readOnly && clipboardText);
    ui->actionEditPasteCardsNow->setEnabled(!readOnly && clipboardText);
    // Only the starting state; afterwards the signals connected in connectEditor keep undo and
    // redo up to date.
    ui->actionEditUndo->setEnabled(document && document->isUndoAvailable());
    ui->actionEditRedo->setEnabled(document && document->isRedoAvailable());
    ui->actionEditComment->setEnabled(!readOnly);
    ui->actionEditUncomment->setEnabled(!readOnly);
    ui->actionEditCutTagged->setEnabled(!readOnly);

    ui->actionViewSyntaxHighlighting->setChecked(editor->syntaxHighlighted);
    ui->actionViewGridlines->setChecked(editor->gridLinesDisplayed);
    ui->actionViewLineNumbers->setChecked(editor->lineNumbersDisplayed);
    ui->actionViewLineHighlighting->setChecked(editor->currentLineHighlighted);
    ui->actionViewFormattingMarks->setChecked(editor->formattingMarksDisplayed);
    ui->actionViewLineWrap->setChecked(editor->lineWrapMode() != QPlainTextEdit::NoWrap);
    ui->actionConfigureReadOnly->setChecked(readOnly);
    ui->actionConfigureModelFile->setChecked(file->type == DFile::NastranModel);
    ui->actionConfigureResultFile->setChecked(file->type == DFile::NastranResult);

    // The box is already connected to this editor, so a changed value goes back to it as the zoom
    // it already has.
    ui->spinBoxViewZoom->setValue(editor->zoom);
    // The width is held by the main window and handed to whichever editor becomes current.
    editor->columnCopyWidth = columnCopyWidth;
    encodingLabel->setText(encodingText(*file));
    lineEndingsLabel->setText(lineEndingsText(*file));
    // The button offers Save As for a read-only editor, because plain Save is disabled there.
    saveButton->setDefaultAction(readOnly ? ui->actionFileSaveAs : ui->actionFileSave);
}
