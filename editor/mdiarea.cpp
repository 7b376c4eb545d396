#include "editor/mdiarea.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTabBar>
#include <QTextBlock>
#include <QTimer>

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/file/regularfile.h"
#include "core/regex/dregularexpression.h"
#include "core/run/freedmemory.h"
#include "core/run/workpool.h"
#include "core/save/previouscontents.h"
#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "core/text/ddocument.h"
#include "editor/documentfill.h"
#include "editor/editor.h"
#include "editor/linelengthlimit.h"
#include "editor/mdisubwindow.h"
#include "editor/progresswidget.h"

namespace {

const QString syntaxHighlightKey = SettingsTable::viewToggleKey(SettingsTable::SyntaxHighlight);
const QString gridLinesKey = SettingsTable::viewToggleKey(SettingsTable::GridLines);
const QString currentLineHighlightKey = SettingsTable::viewToggleKey(SettingsTable::CurrentLineHighlight);
const QString lineNumbersKey = SettingsTable::viewToggleKey(SettingsTable::LineNumbers);
const QString formatMarksKey = SettingsTable::viewToggleKey(SettingsTable::FormatMarks);
const QString lineWrapKey = SettingsTable::viewToggleKey(SettingsTable::LineWrap);

// The View page's default of a toggle's key.
QString defaultKey(const QString &key)
{
    return key + QStringLiteral("Default");
}

} // namespace

MdiArea::MdiArea(QWidget *parent) : QMdiArea(parent)
{
    // The arguments of the area's signals (subWindowFileActivated, activeFileCursorChanged), for
    // the receivers that queue them or spy on them.
    qRegisterMetaType<QTextCursor>();
    qRegisterMetaType<QSharedPointer<DFile>>();

    setViewMode(QMdiArea::TabbedView);
    setTabsClosable(true);
    setTabsMovable(true);
    setTabShape(QTabWidget::Triangular);
    setDocumentMode(true);

    tabBar = findChild<QTabBar *>();
    if (tabBar) {
        connect(tabBar, &QTabBar::tabMoved, this, &MdiArea::updateFileList);
        tabBar->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tabBar, &QWidget::customContextMenuRequested, this, &MdiArea::showTabContextMenu);
    }
    connect(this, &QMdiArea::subWindowActivated, this, &MdiArea::onSubWindowActivated);
    refreshViewSettings();
    progress = new ProgressWidget(this);
    setActivationOrder(QMdiArea::ActivationHistoryOrder);
}

MdiArea::~MdiArea() = default;

void MdiArea::holdFileQuestions(bool hold)
{
    if (hold) {
        ++questionHolds;
        return;
    }
    if (questionHolds == 0 || --questionHolds > 0)
        return;
    QTimer::singleShot(0, this, [this] {
        if (fileQuestionsHeld())
            return;
        for (MdiSubWindow *window : subWindowList())
            window->askHeldQuestion();
    });
}

// A closed window waits for its deletion: it is gone already, and so is its being current.
MdiSubWindow *MdiArea::activeSubWindow() const
{
    auto *window = qobject_cast<MdiSubWindow *>(QMdiArea::activeSubWindow());
    return window && !window->isClosed() ? window : nullptr;
}

MdiSubWindow *MdiArea::currentSubWindow() const
{
    auto *window = qobject_cast<MdiSubWindow *>(QMdiArea::currentSubWindow());
    return window && !window->isClosed() ? window : nullptr;
}

void MdiArea::setActiveSubWindow(MdiSubWindow *window)
{
    QMdiArea::setActiveSubWindow(window);
}

QList<MdiSubWindow *> MdiArea::subWindowList(DFileTree *tree) const
{
    QList<MdiSubWindow *> windows;
    const QList<QMdiSubWindow *> all = QMdiArea::subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *window : all) {
        auto *sub = qobject_cast<MdiSubWindow *>(window);
        if (sub && !sub->isClosed() && (!tree || tree->indexOf(sub->file()).isValid()))
            windows.append(sub);
    }
    return windows;
}

QList<MdiSubWindow *> MdiArea::modifiedSubWindows(DFileTree *tree) const
{
    QList<MdiSubWindow *> windows;
    const QList<MdiSubWindow *> all = subWindowList(tree);
    for (MdiSubWindow *window : all) {
        if (window->editor->document() && window->editor->document()->isModified())
            windows.append(window);
    }
    return windows;
}

MdiSubWindow *MdiArea::subWindowForFile(QSharedPointer<DFile> file) const
{
    const QList<MdiSubWindow *> all = subWindowList();
    for (MdiSubWindow *window : all) {
        if (window->file() == file)
            return window;
    }
    return nullptr;
}

bool MdiArea::viewDefaultApplies(int value, QSharedPointer<DFile> file) const
{
    const int type = file ? int(file->type) : 0;
    switch (value) {
    case PerFileOn:
        return true;
    case PerFileModel:
        return type == DFile::NastranModel;
    case PerFileResult:
        return type == DFile::NastranResult;
    case PerFileAllFiltered:
        return (type & 1) != 0;
    case PerFileOther:
        return (type & 1) == 0;
    default:
        return false;
    }
}

void MdiArea::activateNextSubWindow()
{
    MdiSubWindow *active = activeSubWindow();
    const QList<MdiSubWindow *> all = subWindowList();
    if (!active || all.isEmpty())
        return;
    setActiveSubWindow(all.at((all.indexOf(active) + 1) % all.size()));
}

void MdiArea::activatePreviousSubWindow()
{
    MdiSubWindow *active = activeSubWindow();
    const QList<MdiSubWindow *> all = subWindowList();
    if (!active || all.isEmpty())
        return;
    setActiveSubWindow(all.at((all.indexOf(active) - 1 + all.size()) % all.size()));
}

bool MdiArea::askUnsaved(const QList<MdiSubWindow *> &windows, bool revert)
{
    const bool one = windows.size() == 1;
    QMessageBox box;
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QCoreApplication::applicationName() + tr(" - Unsaved Changes"));
    box.setText(one ? tr("1 file has unsaved changes") : tr("%1 files have unsaved changes").arg(windows.size()));
    QString details = tr("Unsaved files:\n");
    for (MdiSubWindow *window : windows)
        details += QStringLiteral(": ") + QFileInfo(window->file()->path()).fileName() + QStringLiteral("\n");
    box.setDetailedText(details);

    if (revert) {
        box.setInformativeText(tr("Discard these changes?"));
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
    } else if (one) {
        box.setInformativeText(tr("Save changes to this file before closing?"));
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setInformativeText(tr("Save changes to these files before closing?"));
        box.setStandardButtons(QMessageBox::YesToAll | QMessageBox::NoToAll | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::YesToAll);
    }
    const int answer = box.exec();

    if (answer == QMessageBox::Yes || answer == QMessageBox::YesToAll) {
        for (MdiSubWindow *window : windows) {
            if (!window->save())
                return false;
        }
        return true;
    }
    if (answer == QMessageBox::No || answer == QMessageBox::NoToAll || answer == QMessageBox::Ok) {
        for (MdiSubWindow *window : windows) {
            if (window->editor->document())
                window->editor->document()->setModified(false);
        }
        return true;
    }
    return false;
}

bool MdiArea::confirmCloseFiles(const QList<MdiSubWindow *> &windows)
{
    if (windows.isEmpty())
        return true;
    return askUnsaved(windows, false);
}

bool MdiArea::confirmRevertFiles(const QList<MdiSubWindow *> &windows)
{
    if (windows.isEmpty())
        return true;
    return askUnsaved(windows, true);
}

bool MdiArea::closeAllSubWindows()
{
    if (!confirmCloseFiles(modifiedSubWindows()))
        return false;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    bool allClosed = true;
    const QList<MdiSubWindow *> all = subWindowList();
    for (MdiSubWindow *window : all) {
        if (!window->close()) {
            allClosed = false;
            break;
        }
    }
    QGuiApplication::restoreOverrideCursor();
    return allClosed;
}

bool MdiArea::addFile(const QString &path)
{
    return addFile(DFileFactory::getFile(path, false));
}

void MdiArea::stepProgress(const QString &text)
{
    ++stepsTaken;
    progress->step(text);
}

bool MdiArea::askNonText(const QSharedPointer<DFile> &file)
{
    const QString text
        = tr("File is not a text file:\n'%1'\n\nOpen anyway? (not recommended)").arg(file->displayPath());
    if (!batchOpen) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setDefaultButton(QMessageBox::Cancel);
        return box.exec() == QMessageBox::Ok;
    }
    if (nonTextYesToAll)
        return true;
    if (nonTextNoToAll)
        return false;
    QMessageBox box(
        QMessageBox::Warning, windowTitle(), text,
        QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::YesToAll:
        nonTextYesToAll = true;
        return true;
    case QMessageBox::Yes:
        return true;
    case QMessageBox::NoToAll:
        nonTextNoToAll = true;
        return false;
    case QMessageBox::No:
        return false;
    default:
        progress->abort();
        return false;
    }
}

bool MdiArea::addFile(QSharedPointer<DFile> file)
{
    if (!file || filesOpening.contains(file.data()))
        return false;
    // The strip belongs to the outermost open; a batch hands it to the addFile calls it makes.
    const bool ownsStrip = openDepth == 0 || batchHandsStrip;
    batchHandsStrip = false;
    ++openDepth;
    filesOpening.insert(file.data());
    const bool shown = openFile(file, ownsStrip);
    filesOpening.remove(file.data());
    --openDepth;
    if (ownsStrip && !batchOpen && progress->isRunning())
        progress->stop();
    return shown;
}

bool MdiArea::openFile(QSharedPointer<DFile> file, bool ownsStrip)
{
    const bool stepping = ownsStrip && batchOpen && !manyFiles;
    if (fileList.contains(file)) {
        setActiveSubWindowFromFile(file);
        if (stepping) {
            stepProgress();
            stepProgress();
        }
        return true;
    }
    if (!file->isNew && !QFileInfo::exists(file->path())) {
        QMessageBox::warning(this, windowTitle(), tr("File does not exist!\n'%1'").arg(file->displayPath()));
        return false;
    }
    // A named pipe would hold the window up in its open until a writer comes: asked before any open.
    if (const QString kind = file->isNew ? QString() : RegularFile::otherKind(file->path()); !kind.isEmpty()) {
        QMessageBox::warning(
            this, windowTitle(),
            tr("Cannot open file!\n'%1'\n\nIt is %2, not a regular file.").arg(file->displayPath(), kind));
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
            QMessageBox::warning(this, windowTitle(),
                                 tr("Cannot read file!\n'%1'\n\n%2").arg(file->displayPath(), error));
            return false;
        }
        probe.close();
        if (!copiesLeft && !askNonText(file))
            return false;
        file->allowNonText = true;
    }

    const bool single = ownsStrip && !batchOpen;
    if (single) {
        progress->setRange(0, 3);
        progress->start(tr("Opening file '%1'").arg(QFileInfo(file->path()).fileName()));
    }
    const bool watchAbort = ownsStrip;
    // The event loop runs while the file is read and its document built, unless many files open at once.
    const bool letEventsRun = ownsStrip && !manyFiles;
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
        emit postStatusMessage(tr("Open file aborted!"));
        return false;
    }
    if (!tooLong.isEmpty()) {
        QMessageBox::warning(this, windowTitle(),
                             tr("Cannot open file!\n'%1'\n\n%2").arg(file->displayPath(), tooLong));
        return false;
    }
    if (!loaded) {
        QMessageBox::warning(this, windowTitle(), tr("Error loading file!\n'%1'").arg(file->errorString));
        return false;
    }

    MdiSubWindow *window = showWhileBuilt(file, text, letEventsRun);
    if (!window) {
        if (watchAbort && progress->isAborted())
            emit postStatusMessage(tr("Open file aborted!"));
        return false;
    }
    if (letEventsRun) {
        stepProgress();
        QCoreApplication::processEvents();
    }
    if (activatedWhileOpening == window) {
        activatedWhileOpening = nullptr;
        publishActivation(window);
    }
    if (single)
        stepProgress();
    // A list rebuilt while the document was built holds the file already.
    if (!fileList.contains(file))
        fileList.append(file);
    emit fileListUpdated(fileList);
    updateTitles();
    // The docks follow the active window, which a file opened while this one was built may have.
    const MdiSubWindow *active = activeSubWindow();
    emit subWindowFileActivated(active ? active->file() : file);
    if (copiesLeft)
        window->offerInterruptedSaveCopies(copies);
    return true;
}

bool MdiArea::streamFile(const QSharedPointer<DFile> &file, bool letEventsRun, QString *tooLong)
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
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    connect(&poll, &QTimer::timeout, this, [&] {
        progress->setStepShare(size > 0 ? int(qMin<qint64>(100, bytesRead.load() * 100 / size)) : 0);
        // The bar's own percentage: the text says what the fill shows.
        progress->setText(tr("%p% - Reading file '%1'").arg(name));
    });
    watcher.setFuture(WorkPool::global().run(
        [file, tooLong, &bytesRead] { return LineLengthLimit::stream(file, tooLong, &bytesRead); }));
    if (!watcher.isFinished()) {
        poll.start(100);
        loop.exec();
    }
    return watcher.result();
}

MdiSubWindow *MdiArea::showWhileBuilt(const QSharedPointer<DFile> &file, const QString &text, bool letEventsRun)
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
            updateFileList();
        }
    };
    try {
        DocumentFill fill(document, text);
        // The first piece goes in before the window shows the document: the later ones are
        // appended, after the cursors of the window.
        fill.step();
        shown = makeWindow(file);
        // The docks list the file while its document is built, as its tab shows it.
        QList<QSharedPointer<DFile>> listed = fileList;
        if (!listed.contains(file))
            listed.append(file);
        emit fileListUpdated(listed);
        Editor *editor = shown->editor;
        // The document is shown while it is built, but not edited.
        editor->setOpening(true);
        const QString name = QFileInfo(file->path()).fileName();
        while (fill.step()) {
            if (!letEventsRun)
                continue;
            progress->setStepShare(fill.percent());
            progress->setText(tr("%p% - Opening file '%1'").arg(name));
            QCoreApplication::processEvents();
            if (!shown || !document || file->loadedDocument != document.data() || progress->isAborted()) {
                discard();
                return nullptr;
            }
        }
        editor->textLoaded();
        editor->setOpening(false);
    } catch (const std::bad_alloc &) {
        discard();
        file->errorString = tr("*** SYSTEM WARNING MESSAGE - Out of memory! (loading file).\nCorvale currently does "
                               "not support extra large files.\nApplication may become unstable from now on.");
        QMessageBox::warning(this, windowTitle(), tr("Error loading file!\n'%1'").arg(file->errorString));
        return nullptr;
    }
    return shown;
}

MdiSubWindow *MdiArea::makeWindow(const QSharedPointer<DFile> &file)
{
    auto *window = new MdiSubWindow(file);
    Editor *editor = window->editor;
    connect(window, &MdiSubWindow::closed, this, &MdiArea::updateFileList, Qt::QueuedConnection);
    // Its file leaves the list as the close is accepted, so that an open of it at once makes a
    // window of its own in place of finding the closed one.
    connect(window, &MdiSubWindow::closing, this, [this] {
        updateFileList();
        // The last window gone, no window is active from now on, for all that listen to activation.
        if (subWindowList().isEmpty())
            emit subWindowActivated(nullptr);
    });
    connect(window, &MdiSubWindow::fileSavedAs, this, &MdiArea::updateFileList);
    connect(window, &MdiSubWindow::fileModificationChanged, this, &MdiArea::subWindowFileModificationChanged);
    connect(editor, &QPlainTextEdit::cursorPositionChanged, this, &MdiArea::onEditorCursorPositionChanged);
    connect(editor, &Editor::readOnlyChanged, this, &MdiArea::onEditorReadOnlyChanged);
    connect(editor, &Editor::postStatusMessage, this, &MdiArea::postStatusMessage);

    DSettings settings;
    auto initial = [&](const ViewSetting &setting, const QString &key) {
        if (setting.global)
            return setting.value;
        return viewDefaultApplies(settings.value(defaultKey(key)).toInt(), file);
    };
    editor->setSyntaxHighlighted(initial(syntaxHighlight, syntaxHighlightKey));
    editor->setLineNumbersDisplayed(initial(lineNumbers, lineNumbersKey));
    editor->setGridlinesDisplayed(initial(gridLines, gridLinesKey));
    editor->setFormattingMarksDisplayed(initial(formatMarks, formatMarksKey));
    editor->setCardHighlighting(file->type == DFile::NastranModel);
    editor->setCurrentLineHighlighted(initial(currentLineHighlight, currentLineHighlightKey));
    editor->setInsertMode(insertMode);
    editor->setBlockMode(blockMode);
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

    addSubWindow(window);
    editor->show();
    return window;
}

QStringList MdiArea::addFiles(const QStringList &paths)
{
    const bool ownsStrip = openDepth == 0;
    ++openDepth;
    const bool outerBatch = batchOpen;
    const bool outerMany = manyFiles;
    batchOpen = true;
    nonTextYesToAll = false;
    nonTextNoToAll = false;
    manyFiles = paths.size() > 10;
    if (ownsStrip) {
        progress->setRange(0, manyFiles ? paths.size() : 3 * paths.size());
        if (!paths.isEmpty())
            progress->start();
    }

    QStringList opened;
    for (const QString &path : paths) {
        const QSharedPointer<DFile> file = DFileFactory::getFile(path, false);
        const int stepsBefore = stepsTaken;
        if (ownsStrip)
            stepProgress(tr("Opening file '%1'").arg(QFileInfo(file->path()).fileName()));
        batchHandsStrip = ownsStrip;
        const bool shown = addFile(file);
        batchHandsStrip = false;
        if (shown)
            opened.append(path);
        if (ownsStrip && progress->isAborted())
            break;
        // Whatever happened to it, each file of a small batch takes exactly three steps.
        if (ownsStrip && !manyFiles) {
            while (stepsTaken - stepsBefore < 3)
                stepProgress();
        }
    }

    if (ownsStrip && progress->isRunning())
        progress->stop();
    batchOpen = outerBatch;
    manyFiles = outerMany;
    --openDepth;
    return opened;
}

void MdiArea::setActiveSubWindowFromFile(QSharedPointer<DFile> file)
{
    MdiSubWindow *window = subWindowForFile(file);
    if (!window)
        return;
    setActiveSubWindow(window);
    window->setFocus(Qt::OtherFocusReason);
}

void MdiArea::goToLine(const QString &path)
{
    goToLine(path, 0, 0, 0);
}

void MdiArea::goToLine(const QString &path, int line)
{
    goToLine(path, line, 0, 0);
}

void MdiArea::goToLine(const QString &path, int line, int start)
{
    goToLine(path, line, start, 0);
}

void MdiArea::goToLine(const QString &path, int line, int start, int end)
{
    if (!addFile(path))
        return;
    MdiSubWindow *window = currentSubWindow();
    if (!window)
        return;
    Editor *editor = window->editor;
    QTextDocument *document = editor->document();
    QTextCursor cursor = editor->editCursor();
    cursor.movePosition(QTextCursor::Start);

    auto moveToStart = [&]() {
        cursor.setPosition(start);
        if (start < end && end < document->characterCount())
            cursor.setPosition(end, QTextCursor::KeepAnchor);
    };
    if (line > 0) {
        const QTextBlock block = document->findBlockByNumber(line);
        if (!block.isValid()) {
            editor->moveCursor(QTextCursor::End);
            return;
        }
        if (start >= 1 && block.contains(start))
            moveToStart();
        else
            cursor.setPosition(block.position());
    } else if (start >= 1 || (start == 0 && end > 0)) {
        moveToStart();
    }
    editor->setTextCursor(cursor);
    editor->centerCursor();
}

void MdiArea::goToIncludeLine(QSharedPointer<DFile> file, const QString &includePath)
{
    goToIncludeLine(file, includePath, false);
}

void MdiArea::goToIncludeLine(QSharedPointer<DFile> file, const QString &includePath, bool toggleComment)
{
    if (!addFile(file))
        return;
    MdiSubWindow *window = currentSubWindow();
    if (!window || !window->editor->document())
        return;
    Editor *editor = window->editor;
    const DDocument *document = editor->document();
    const DRegularExpression statement(QStringLiteral("^(\\$?)INCLUDE[ ]{1,8}'([^']+)'"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    DRegularExpressionMatch match;
    QTextCursor found = document->find(statement, 0, false, &match);
    while (!found.isNull() && DFileTree::joinIncludePath(match.captured(2)) != includePath)
        found = document->find(statement, found, false, &match);
    if (found.isNull())
        return;
    editor->setTextCursor(found);
    if (!toggleComment)
        return;
    if (found.selectedText().startsWith(QLatin1Char('$')))
        editor->uncommentSelection();
    else
        editor->commentSelection();
}

void MdiArea::goToCursor(QTextCursor cursor)
{
    MdiSubWindow *current = currentSubWindow();
    if (cursor.isNull() || !current)
        return;
    auto *document = qobject_cast<DDocument *>(cursor.document());
    if (!document)
        return;
    MdiSubWindow *target = current->editor->document() == document ? current : nullptr;
    if (!target) {
        const QList<MdiSubWindow *> all = subWindowList();
        for (MdiSubWindow *window : all) {
            if (window->editor->document() == document) {
                target = window;
                break;
            }
        }
    }
    if (!target)
        return;
    QTextCursor moved(cursor);
    moved.setPosition(cursor.selectionStart());
    moved.movePosition(QTextCursor::StartOfBlock);
    target->editor->setTextCursor(moved);
    target->editor->centerCursor();
}

void MdiArea::updateFileList()
{
    const int before = fileList.size();
    fileList.clear();
    const QList<MdiSubWindow *> all = subWindowList();
    for (MdiSubWindow *window : all)
        fileList.append(window->file());
    emit fileListUpdated(fileList);
    updateTitles();
    // A closed window's file, its document and what its model held are freed by now: the
    // memory goes back to the system, not only to the heap.
    if (fileList.size() < before)
        FreedMemory::giveBack();
}

void MdiArea::updateTitles()
{
    // Each name depends on the other files open.
    for (MdiSubWindow *window : subWindowList())
        window->updateTitle();
}

void MdiArea::setInsertMode(bool on)
{
    if (on == insertMode)
        return;
    insertMode = on;
    const QList<MdiSubWindow *> all = subWindowList();
    for (MdiSubWindow *window : all)
        window->editor->setInsertMode(on);
}

void MdiArea::setBlockMode(bool on)
{
    if (on == blockMode)
        return;
    blockMode = on;
    const QList<MdiSubWindow *> all = subWindowList();
    for (MdiSubWindow *window : all)
        window->editor->setBlockMode(on);
}

void MdiArea::setTabKeyBehavior(bool on)
{
    if (on == tabKeyBehavior)
        return;
    tabKeyBehavior = on;
    const QList<MdiSubWindow *> all = subWindowList();
    for (MdiSubWindow *window : all)
        window->editor->tabBehavior = on;
}

QList<Editor *> MdiArea::viewSettingEditors(bool allWindows) const
{
    QList<Editor *> editors;
    if (allWindows) {
        const QList<MdiSubWindow *> all = subWindowList();
        for (MdiSubWindow *window : all)
            editors.append(window->editor);
    } else if (MdiSubWindow *window = currentSubWindow()) {
        editors.append(window->editor);
    }
    return editors;
}

void MdiArea::applyViewSetting(ViewSetting &setting, bool on, const QString &key, void (Editor::*apply)(bool))
{
    // The member is called on a plain pointer: GCC 12 with -fsanitize=vptr miscompiles a call
    // through a member pointer whose object is itself a member access (a->b->*f), calling it on null.
    const QList<Editor *> editors = viewSettingEditors(setting.global);
    for (Editor *editor : editors)
        (editor->*apply)(on);
    setting.value = on;
    DSettings().setValue(key, on);
}

void MdiArea::setSyntaxHighlighted(bool on)
{
    applyViewSetting(syntaxHighlight, on, syntaxHighlightKey, &Editor::setSyntaxHighlighted);
}

void MdiArea::setGridlinesDisplayed(bool on)
{
    applyViewSetting(gridLines, on, gridLinesKey, &Editor::setGridlinesDisplayed);
}

void MdiArea::setLineNumbersDisplayed(bool on)
{
    applyViewSetting(lineNumbers, on, lineNumbersKey, &Editor::setLineNumbersDisplayed);
}

void MdiArea::setFormattingMarksDisplayed(bool on)
{
    applyViewSetting(formatMarks, on, formatMarksKey, &Editor::setFormattingMarksDisplayed);
}

void MdiArea::setLineWrapMode(bool on)
{
    applyViewSetting(lineWrap, on, lineWrapKey, &Editor::setLineWrapMode);
}

void MdiArea::setCurrentLineHighlighted(bool on)
{
    applyViewSetting(currentLineHighlight, on, currentLineHighlightKey, &Editor::setCurrentLineHighlighted);
}

void MdiArea::updateCurrentLineShading()
{
    const QList<MdiSubWindow *> all = subWindowList();
    for (MdiSubWindow *window : all) {
        if (window->editor->currentLineHighlighted) {
            window->editor->setCurrentLineHighlighted(false);
            window->editor->setCurrentLineHighlighted(true);
        }
    }
}

void MdiArea::refreshViewSettings()
{
    DSettings settings;
    struct Entry
    {
        ViewSetting *setting;
        const QString *key;
        void (MdiArea::*setter)(bool);
    };
    const Entry entries[] = {
        {&syntaxHighlight, &syntaxHighlightKey, &MdiArea::setSyntaxHighlighted},
        {&gridLines, &gridLinesKey, &MdiArea::setGridlinesDisplayed},
        {&currentLineHighlight, &currentLineHighlightKey, &MdiArea::setCurrentLineHighlighted},
        {&lineNumbers, &lineNumbersKey, &MdiArea::setLineNumbersDisplayed},
        {&formatMarks, &formatMarksKey, &MdiArea::setFormattingMarksDisplayed},
    };
    for (const Entry &entry : entries) {
        entry.setting->global = !settings.value(defaultKey(*entry.key)).toBool();
        if (!entry.setting->global)
            continue;
        entry.setting->value = settings.value(*entry.key).toBool();
        (this->*entry.setter)(entry.setting->value);
    }
}

void MdiArea::showTabContextMenu(const QPoint &point)
{
    if (point.isNull() || !tabBar)
        return;
    const int index = tabBar->tabAt(point);
    if (index < 0)
        return;
    const QList<MdiSubWindow *> all = subWindowList();
    if (index < all.size())
        setActiveSubWindow(all.at(index));
    emit fileContextMenuRequested(tabBar->mapToGlobal(point));
}

void MdiArea::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Insert) {
        QMdiArea::keyPressEvent(event);
        return;
    }
    insertMode = !insertMode;
    const QList<MdiSubWindow *> all = subWindowList();
    for (MdiSubWindow *window : all)
        window->editor->setInsertMode(insertMode);
    emit statusChanged();
}

void MdiArea::onSubWindowActivated(QMdiSubWindow *window)
{
    auto *sub = qobject_cast<MdiSubWindow *>(window);
    if (sub && sub->isClosed())
        sub = nullptr;
    // A window whose document is still being built is published when it is complete; an open of a
    // file that is open already only activates its window, which is published at once.
    if (sub && filesOpening.contains(sub->file().data()) && !fileList.contains(sub->file())) {
        activatedWhileOpening = sub;
        return;
    }
    activatedWhileOpening = nullptr;
    if (!sub) {
        emit activeFileCursorChanged(QTextCursor());
        if (subWindowList().isEmpty())
            emit subWindowFileActivated(QSharedPointer<DFile>());
        return;
    }
    publishActivation(sub);
}

void MdiArea::publishActivation(MdiSubWindow *sub)
{
    emit subWindowFileActivated(sub->file());
    emit activeFileCursorChanged(sub->editor->editCursor());
    QTimer::singleShot(0, sub, [this, sub]() {
        if (QMdiArea::activeSubWindow() == sub)
            sub->setFocus(Qt::OtherFocusReason);
    });
}

void MdiArea::onEditorCursorPositionChanged()
{
    if (auto *editor = qobject_cast<Editor *>(sender()))
        emit activeFileCursorChanged(editor->editCursor());
}

void MdiArea::onEditorReadOnlyChanged()
{
    auto *editor = qobject_cast<Editor *>(sender());
    MdiSubWindow *current = currentSubWindow();
    // Only the current window's change refreshes the listeners; a background one would mislead them.
    if (editor && current && current->editor == editor)
        emit subWindowActivated(current);
}
