#include "editor/fileopen.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/regularfile.h"
#include "core/run/workpool.h"
#include "core/save/previouscontents.h"
#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "core/text/ddocument.h"
#include "editor/documentfill.h"
#include "editor/editor.h"
#include "editor/linelengthlimit.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "editor/progresswidget.h"

FileOpen::FileOpen(MdiArea &area) : FileOpen(area, !area.batchOpen && area.filesOpening.isEmpty()) { }

FileOpen::FileOpen(MdiArea &area, bool ownsStrip) : area(area), ownsStrip(ownsStrip) { }

void FileOpen::stepProgress(const QString &text)
{
    ++stepsTaken;
    area.progress->step(text);
}

bool FileOpen::open(const QSharedPointer<DFile> &file)
{
    if (!file || area.filesOpening.contains(file.data()))
        return false;
    area.filesOpening.insert(file.data());
    const bool shown = openFile(file);
    area.filesOpening.remove(file.data());
    if (ownsStrip && !area.batchOpen && area.progress->isRunning())
        area.progress->stop();
    return shown;
}

bool FileOpen::askNonText(const QSharedPointer<DFile> &file)
{
    const QString text
        = MdiArea::tr("File is not a text file:\n'%1'\n\nOpen anyway? (not recommended)").arg(file->displayPath());
    if (!area.batchOpen) {
        QMessageBox box(QMessageBox::Warning, area.windowTitle(), text, QMessageBox::Ok | QMessageBox::Cancel, &area);
        box.setDefaultButton(QMessageBox::Cancel);
        return box.exec() == QMessageBox::Ok;
    }
    if (area.nonTextYesToAll)
        return true;
    if (area.nonTextNoToAll)
        return false;
    QMessageBox box(
        QMessageBox::Warning, area.windowTitle(), text,
        QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll | QMessageBox::Cancel, &area);
    box.setDefaultButton(QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::YesToAll:
        area.nonTextYesToAll = true;
        return true;
    case QMessageBox::Yes:
        return true;
    case QMessageBox::NoToAll:
        area.nonTextNoToAll = true;
        return false;
    case QMessageBox::No:
        return false;
    default:
        area.progress->abort();
        return false;
    }
}

bool FileOpen::openFile(const QSharedPointer<DFile> &file)
{
    ProgressWidget *progress = area.progress;
    const bool stepping = ownsStrip && area.batchOpen && !area.manyFiles;
    if (area.fileList.contains(file)) {
        area.setActiveSubWindowFromFile(file);
        if (stepping) {
            stepProgress();
            stepProgress();
        }
        return true;
    }
    if (!file->isNew && !QFileInfo::exists(file->path())) {
        QMessageBox::warning(&area, area.windowTitle(),
                             MdiArea::tr("File does not exist!\n'%1'").arg(file->displayPath()));
        return false;
    }
    // A named pipe would hold the window up in its open until a writer comes: asked before any open.
    if (const QString kind = file->isNew ? QString() : RegularFile::otherKind(file->path()); !kind.isEmpty()) {
        QMessageBox::warning(
            &area, area.windowTitle(),
            MdiArea::tr("Cannot open file!\n'%1'\n\nIt is %2, not a regular file.").arg(file->displayPath(), kind));
        return false;
    }
    // A file that an interrupted save left a copy of opens even when it reads as no text (a torn
    // write may leave zeros): its window offers the copy.
    const QVector<PreviousContents::Copy> copies
        = file->isNew ? QVector<PreviousContents::Copy>() : PreviousContents::leftFor(file->path());
    const bool copiesLeft = !copies.isEmpty();
    if (!file->isText) {
        // The content test cannot read a file it may not open: that is the one thing to say.
        QFile probe(file->fileInfo.absoluteFilePath());
        QString error;
        if (!file->isNew && !RegularFile::openForReading(probe, &error)) {
            QMessageBox::warning(&area, area.windowTitle(),
                                 MdiArea::tr("Cannot read file!\n'%1'\n\n%2").arg(file->displayPath(), error));
            return false;
        }
        probe.close();
        if (!copiesLeft && !askNonText(file))
            return false;
        file->allowNonText = true;
    }

    const bool single = ownsStrip && !area.batchOpen;
    if (single) {
        progress->setRange(0, 3);
        progress->start(MdiArea::tr("Opening file '%1'").arg(QFileInfo(file->path()).fileName()));
    }
    const bool watchAbort = ownsStrip;
    // The event loop runs while the file is read and its document built, unless many files open at once.
    const bool letEventsRun = ownsStrip && !area.manyFiles;
    QString text;
    QString tooLong;
    bool loaded = false;
    if (streamFile(file, letEventsRun, &tooLong)) {
        if (letEventsRun) {
            stepProgress();
            QCoreApplication::processEvents();
        }
        if (!(watchAbort && progress->isAborted()))
            loaded = file->loadEmpty(&text);
    }

    if (watchAbort && progress->isAborted()) {
        emit area.postStatusMessage(MdiArea::tr("Open file aborted!"));
        return false;
    }
    if (!tooLong.isEmpty()) {
        QMessageBox::warning(&area, area.windowTitle(),
                             MdiArea::tr("Cannot open file!\n'%1'\n\n%2").arg(file->displayPath(), tooLong));
        return false;
    }
    if (!loaded) {
        QMessageBox::warning(&area, area.windowTitle(),
                             MdiArea::tr("Error loading file!\n'%1'").arg(file->errorString));
        return false;
    }

    MdiSubWindow *window = showWhileBuilt(file, text, letEventsRun);
    if (!window) {
        if (watchAbort && progress->isAborted())
            emit area.postStatusMessage(MdiArea::tr("Open file aborted!"));
        return false;
    }
    if (letEventsRun) {
        stepProgress();
        QCoreApplication::processEvents();
    }
    area.publishHeldActivation(window);
    if (single)
        stepProgress();
    // A list rebuilt while the document was built holds the file already.
    if (!area.fileList.contains(file))
        area.fileList.append(file);
    emit area.fileListUpdated(area.fileList);
    area.updateTitles();
    // The docks follow the active window, which a file opened while this one was built may have.
    const MdiSubWindow *active = area.activeSubWindow();
    emit area.subWindowFileActivated(active ? active->file() : file);
    if (copiesLeft)
        window->offerInterruptedSaveCopies(copies);
    return true;
}

bool FileOpen::streamFile(const QSharedPointer<DFile> &file, bool letEventsRun, QString *tooLong)
{
    // A text with a line too long to show goes where it was read.
    if (!letEventsRun)
        return LineLengthLimit::stream(file, tooLong);
    // Read and decoded on the pool, so that the window repaints meanwhile.
    const QString name = QFileInfo(file->path()).fileName();
    const qint64 size = QFileInfo(file->path()).size();
    std::atomic<qint64> bytesRead {0};
    QFutureWatcher<bool> watcher;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    QObject::connect(&poll, &QTimer::timeout, &area, [&] {
        area.progress->setStepShare(size > 0 ? int(qMin<qint64>(100, bytesRead.load() * 100 / size)) : 0);
        // The bar's own percentage: the text says what the fill shows.
        area.progress->setText(MdiArea::tr("%p% - Reading file '%1'").arg(name));
    });
    watcher.setFuture(WorkPool::global().run(
        [file, tooLong, &bytesRead] { return LineLengthLimit::stream(file, tooLong, &bytesRead); }));
    if (!watcher.isFinished()) {
        poll.start(100);
        loop.exec();
    }
    return watcher.result();
}

MdiSubWindow *FileOpen::showWhileBuilt(const QSharedPointer<DFile> &file, const QString &text, bool letEventsRun)
{
    const QPointer<DDocument> document(file->loadedDocument);
    QPointer<MdiSubWindow> shown;
    // The window goes, and with it the document the file gave it.
    const auto discard = [&] {
        if (document && file->loadedDocument == document.data()) {
            file->unloadDocument();
            if (shown)
                document->setParent(shown.data());
            else
                delete document.data();
        }
        if (shown) {
            delete shown.data();
            area.updateFileList();
        }
    };
    try {
        DocumentFill fill(document, text);
        // The first piece goes in before the window shows the document: the later ones are
        // appended, after the cursors of the window.
        fill.step();
        shown = makeWindow(file);
        // The docks list the file while its document is built, as its tab shows it.
        QList<QSharedPointer<DFile>> listed = area.fileList;
        if (!listed.contains(file))
            listed.append(file);
        emit area.fileListUpdated(listed);
        Editor *editor = shown->editor;
        // The document is shown while it is built, but not edited.
        editor->setOpening(true);
        const QString name = QFileInfo(file->path()).fileName();
        while (fill.step()) {
            if (!letEventsRun)
                continue;
            area.progress->setStepShare(fill.percent());
            area.progress->setText(MdiArea::tr("%p% - Opening file '%1'").arg(name));
            QCoreApplication::processEvents();
            if (!shown || !document || file->loadedDocument != document.data() || area.progress->isAborted()) {
                discard();
                return nullptr;
            }
        }
        editor->textLoaded();
        editor->setOpening(false);
    } catch (const std::bad_alloc &) {
        discard();
        file->errorString
            = MdiArea::tr("*** SYSTEM WARNING MESSAGE - Out of memory! (loading file).\nCorvale currently does "
                          "not support extra large files.\nApplication may become unstable from now on.");
        QMessageBox::warning(&area, area.windowTitle(),
                             MdiArea::tr("Error loading file!\n'%1'").arg(file->errorString));
        return nullptr;
    }
    return shown;
}

MdiSubWindow *FileOpen::makeWindow(const QSharedPointer<DFile> &file)
{
    auto *window = new MdiSubWindow(file);
    Editor *editor = window->editor;
    MdiArea *area = &this->area;
    QObject::connect(window, &MdiSubWindow::closed, area, &MdiArea::updateFileList, Qt::QueuedConnection);
    // Its file leaves the list as the close is accepted, so that an open of it at once makes a
    // window of its own in place of finding the closed one.
    QObject::connect(window, &MdiSubWindow::closing, area, [area] {
        area->updateFileList();
        // The last window gone, no window is active from now on, for all that listen to activation.
        if (area->subWindowList().isEmpty())
            emit area->subWindowActivated(nullptr);
    });
    QObject::connect(window, &MdiSubWindow::fileSavedAs, area, &MdiArea::updateFileList);
    QObject::connect(window, &MdiSubWindow::fileModificationChanged, area, &MdiArea::subWindowFileModificationChanged);
    QObject::connect(editor, &QPlainTextEdit::cursorPositionChanged, area, &MdiArea::onEditorCursorPositionChanged);
    QObject::connect(editor, &Editor::readOnlyChanged, area, &MdiArea::onEditorReadOnlyChanged);
    QObject::connect(editor, &Editor::postStatusMessage, area, &MdiArea::postStatusMessage);

    DSettings settings;
    const auto initial = [&](const MdiArea::ViewSetting &setting, SettingsTable::ViewToggle toggle) {
        if (setting.global)
            return setting.value;
        return area->viewDefaultApplies(settings.value(SettingsTable::viewDefaultKey(toggle)).toInt(), file);
    };
    editor->setSyntaxHighlighted(initial(area->syntaxHighlight, SettingsTable::SyntaxHighlight));
    editor->setLineNumbersDisplayed(initial(area->lineNumbers, SettingsTable::LineNumbers));
    editor->setGridlinesDisplayed(initial(area->gridLines, SettingsTable::GridLines));
    editor->setFormattingMarksDisplayed(initial(area->formatMarks, SettingsTable::FormatMarks));
    editor->setCardHighlighting(file->type == DFile::NastranModel);
    editor->setCurrentLineHighlighted(initial(area->currentLineHighlight, SettingsTable::CurrentLineHighlight));
    editor->setInsertMode(area->insertMode);
    editor->setBlockMode(area->blockMode);
    if (file->type == DFile::NastranResult)
        editor->setReadOnly(true);

    // The standard Close key sequence stays with the main window's commands.
    const QList<QAction *> actions = window->systemMenu() ? window->systemMenu()->actions() : QList<QAction *>();
    for (QAction *action : actions) {
        if (action->shortcut() == QKeySequence(QKeySequence::Close)) {
            action->setShortcut(QKeySequence());
            break;
        }
    }

    area->addSubWindow(window);
    editor->show();
    return window;
}

QStringList FileOpen::openAll(const QStringList &paths)
{
    const bool outerBatch = area.batchOpen;
    const bool outerMany = area.manyFiles;
    area.batchOpen = true;
    area.nonTextYesToAll = false;
    area.nonTextNoToAll = false;
    area.manyFiles = paths.size() > 10;
    ProgressWidget *progress = area.progress;
    if (ownsStrip) {
        progress->setRange(0, area.manyFiles ? paths.size() : 3 * paths.size());
        if (!paths.isEmpty())
            progress->start();
    }

    QStringList opened;
    for (const QString &path : paths) {
        const QSharedPointer<DFile> file = DFileFactory::getFile(path, false);
        const int stepsBefore = stepsTaken;
        if (ownsStrip)
            stepProgress(MdiArea::tr("Opening file '%1'").arg(QFileInfo(file->path()).fileName()));
        FileOpen fileOpen(area, ownsStrip);
        const bool shown = fileOpen.open(file);
        stepsTaken += fileOpen.stepsTaken;
        if (shown)
            opened.append(path);
        if (ownsStrip && progress->isAborted())
            break;
        // Whatever happened to it, each file of a small batch takes exactly three steps.
        if (ownsStrip && !area.manyFiles) {
            while (stepsTaken - stepsBefore < 3)
                stepProgress();
        }
    }

    if (ownsStrip && progress->isRunning())
        progress->stop();
    area.batchOpen = outerBatch;
    area.manyFiles = outerMany;
    return opened;
}
