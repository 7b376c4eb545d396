/*
 * Holds the windows of the open files as tabs, and opens, finds, closes and adjusts them. Loops
 * over the windows go through subWindowList(), which leaves out closed ones still waiting for
 * deletion. An activation runs from onSubWindowActivated() to publishActivation(), but is held in
 * activatedWhileOpening while the window's file is being opened, until publishHeldActivation()
 * releases it. updateFileList() rebuilds the file list from the windows, and the view toggles
 * share applyViewSetting(), which changes the editors, the value kept here and the saved setting
 * together.
 */
#include "editor/mdiarea.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTabBar>
#include <QTextBlock>
#include <QTimer>

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/regex/dregularexpression.h"
#include "core/run/freedmemory.h"
#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "core/text/ddocument.h"
#include "editor/editor.h"
#include "editor/fileopen.h"
#include "editor/mdisubwindow.h"
#include "editor/progresswidget.h"

namespace {

// The setters save under these keys. refreshViewSettings() gets its keys from the same function,
// so it reads back what they wrote.
const QString syntaxHighlightKey = SettingsTable::viewToggleKey(SettingsTable::SyntaxHighlight);
const QString gridLinesKey = SettingsTable::viewToggleKey(SettingsTable::GridLines);
const QString currentLineHighlightKey = SettingsTable::viewToggleKey(SettingsTable::CurrentLineHighlight);
const QString lineNumbersKey = SettingsTable::viewToggleKey(SettingsTable::LineNumbers);
const QString formatMarksKey = SettingsTable::viewToggleKey(SettingsTable::FormatMarks);
const QString lineWrapKey = SettingsTable::viewToggleKey(SettingsTable::LineWrap);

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

    // Qt creates the tab bar when the view mode becomes tabbed, so this search has to come after
    // setViewMode().
    tabBar = findChild<QTabBar *>();
    if (tabBar) {
        // Qt moves the window in its own creation-order list along with the tab. Its slot was
        // connected first, so the file list is rebuilt in the new order.
        connect(tabBar, &QTabBar::tabMoved, this, &MdiArea::updateFileList);
        tabBar->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tabBar, &QWidget::customContextMenuRequested, this, &MdiArea::showTabContextMenu);
    }
    connect(this, &QMdiArea::subWindowActivated, this, &MdiArea::onSubWindowActivated);
    refreshViewSettings();
    progress = new ProgressWidget(this);
    // When the active window closes, Qt goes back to the one used before it. Stepping with
    // activateNextSubWindow() and activatePreviousSubWindow() follows the tabs instead.
    setActivationOrder(QMdiArea::ActivationHistoryOrder);
}

MdiArea::~MdiArea() = default;

// Holds are counted, so they may nest: after two holds the first release leaves one and asks
// nothing, the second brings the count to 0 and lets the questions out. A release without a hold
// is ignored.
void MdiArea::holdFileQuestions(bool hold)
{
    if (hold) {
        ++questionHolds;
        return;
    }
    if (questionHolds == 0 || --questionHolds > 0)
        return;
    // The questions wait for the event loop, so the caller finishes first. A hold taken in the
    // meantime stops them here, and its release schedules them again.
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

// Qt keeps a current window even while the application is not the active one, when
// activeSubWindow() may give null.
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
    // The order is named here because activation order is set to history. Creation order matches
    // the tabs, which stepping between windows and the tab menu rely on.
    const QList<QMdiSubWindow *> all = QMdiArea::subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *window : all) {
        auto *sub = qobject_cast<MdiSubWindow *>(window);
        // Without a tree every window that is not closed counts; with one, only those whose file
        // the tree contains.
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

// Compares the shared pointers, not the paths: a second DFile object for the same path would not
// be found.
MdiSubWindow *MdiArea::subWindowForFile(QSharedPointer<DFile> file) const
{
    const QList<MdiSubWindow *> all = subWindowList();
    for (MdiSubWindow *window : all) {
        if (window->file() == file)
            return window;
    }
    return nullptr;
}

// Tells whether a per-file default switches a view option on for this file. PerFileAllFiltered and
// PerFileOther divide the types by their lowest bit, so exactly one of them applies to a type.
// Without a file the type counts as 0, whose lowest bit is clear, so PerFileOther applies.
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
    // The remainder wraps round: of three windows, the one after index 2 is 3 % 3 = 0.
    setActiveSubWindow(all.at((all.indexOf(active) + 1) % all.size()));
}

void MdiArea::activatePreviousSubWindow()
{
    MdiSubWindow *active = activeSubWindow();
    const QList<MdiSubWindow *> all = subWindowList();
    if (!active || all.isEmpty())
        return;
    // The size is added first because -1 % 3 is -1 in C++: from index 0 of three windows, (0 - 1 +
    // 3) % 3 gives 2, the last.
    setActiveSubWindow(all.at((all.indexOf(active) - 1 + all.size()) % all.size()));
}

// True means the caller may go on: the changes were saved or given up. Reverting offers only Ok
// and Cancel, closing offers saving too, with the "to All" buttons for several files. Each set has
// Cancel, which is also what Escape gives, and it ends in false with the documents untouched.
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
            // A failed save stops the whole action. Files saved before it stay saved, and those
            // after it keep their changes.
            if (!window->save())
                return false;
        }
        return true;
    }
    // Ok is offered only when reverting, so here it means discard, like the two No buttons.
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

// The question covers all modified files and comes before the first window closes, so Cancel
// leaves everything open. After that, a window that refuses to close ends the loop; the ones
// closed before it stay closed.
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
            // Leaves the loop rather than the method, so that the override cursor is restored on
            // this path too.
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

bool MdiArea::addFile(QSharedPointer<DFile> file)
{
    return FileOpen(*this).open(file);
}

QStringList MdiArea::addFiles(const QStringList &paths)
{
    return FileOpen(*this).openAll(paths);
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
    // Takes the current window to be the one addFile() has just opened or activated.
    MdiSubWindow *window = currentSubWindow();
    if (!window)
        return;
    Editor *editor = window->editor;
    QTextDocument *document = editor->document();
    QTextCursor cursor = editor->editCursor();
    cursor.movePosition(QTextCursor::Start);

    auto moveToStart = [&]() {
        cursor.setPosition(start);
        // The last valid position is characterCount() - 1, as the count includes the final block
        // separator. An empty, reversed or too long range leaves a plain cursor at start.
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
    // The optional $ lets a commented-out statement be found too. In "$INCLUDE 'a.bdf'" the first
    // group holds "$" and the second a.bdf, the part compared with includePath.
    const DRegularExpression statement(QStringLiteral("^(\\$?)INCLUDE[ ]{1,8}'([^']+)'"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    DRegularExpressionMatch match;
    QTextCursor found = document->find(statement, 0, false, &match);
    // Each search goes on from the last hit and refills match, so the captured path belongs to the
    // statement in found. The loop ends at the first equal path or with a null cursor.
    while (!found.isNull() && DFileTree::joinIncludePath(match.captured(2)) != includePath)
        found = document->find(statement, found, false, &match);
    if (found.isNull())
        return;
    // The statement must be selected before the calls below, which work on the editor's selection.
    editor->setTextCursor(found);
    if (!toggleComment)
        return;
    // The pattern is anchored at the line's start, so a leading $ in the selection marks a
    // statement that is commented out.
    if (found.selectedText().startsWith(QLatin1Char('$')))
        editor->uncommentSelection();
    else
        editor->commentSelection();
}

// Shows the line of a cursor that may belong to any open window's document; a null cursor or a
// document without a window does nothing. The current window is tried first, so it is preferred if
// it shows that document.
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
    // Works on a copy and drops the selection: one from 120 to 150, in a block that begins at 100,
    // becomes a plain cursor at 100.
    QTextCursor moved(cursor);
    moved.setPosition(cursor.selectionStart());
    moved.movePosition(QTextCursor::StartOfBlock);
    target->editor->setTextCursor(moved);
    target->editor->centerCursor();
}

void MdiArea::updateFileList()
{
    // Kept to tell a closing from an opening or a moved tab, as only a shorter list gives memory
    // back below.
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

// Chooses whom a toggle reaches: the editors of all windows, or only the current window's. The
// list is empty when no window is open.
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
    // Kept and saved even if no editor was changed, or only the current one, so the last choice is
    // remembered in either case.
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

// Switches the highlight off and on so that it is set afresh, and leaves alone editors that do not
// show it. The editors are called directly because the area's own setter would also save the
// setting and could reach other windows.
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

// Loads the toggles at construction and whenever called again. A toggle whose view default reads
// as false is global: one state for all windows, applied at once. For the others only the global
// flag is cleared, and the open windows stay as they are.
void MdiArea::refreshViewSettings()
{
    DSettings settings;
    struct Entry
    {
        ViewSetting *setting;
        SettingsTable::ViewToggle toggle;
        void (MdiArea::*setter)(bool);
    };
    const Entry entries[] = {
        {&syntaxHighlight, SettingsTable::SyntaxHighlight, &MdiArea::setSyntaxHighlighted},
        {&gridLines, SettingsTable::GridLines, &MdiArea::setGridlinesDisplayed},
        {&currentLineHighlight, SettingsTable::CurrentLineHighlight, &MdiArea::setCurrentLineHighlighted},
        {&lineNumbers, SettingsTable::LineNumbers, &MdiArea::setLineNumbersDisplayed},
        {&formatMarks, SettingsTable::FormatMarks, &MdiArea::setFormattingMarksDisplayed},
    };
    for (const Entry &entry : entries) {
        // Must be set before the setter runs, since applyViewSetting() chooses the editors by it.
        entry.setting->global = !settings.value(SettingsTable::viewDefaultKey(entry.toggle)).toBool();
        if (!entry.setting->global)
            continue;
        entry.setting->value = settings.value(SettingsTable::viewToggleKey(entry.toggle)).toBool();
        (this->*entry.setter)(entry.setting->value);
    }
}

void MdiArea::showTabContextMenu(const QPoint &point)
{
    if (point.isNull() || !tabBar)
        return;
    const int index = tabBar->tabAt(point);
    // tabAt() gives -1 beside the tabs, where there is no file to offer a menu for.
    if (index < 0)
        return;
    const QList<MdiSubWindow *> all = subWindowList();
    // The tab's window is activated before the signal goes out, so that the menu concerns the file
    // that was clicked.
    if (index < all.size())
        setActiveSubWindow(all.at(index));
    emit fileContextMenuRequested(tabBar->mapToGlobal(point));
}

// Insert switches the mode for all windows at once; other keys go to the base class. Unlike
// setInsertMode(), this also emits statusChanged(), as the change starts here and not with a
// caller.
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
    // A closed window still waiting for its deletion is treated as no window at all.
    if (sub && sub->isClosed())
        sub = nullptr;
    // A window whose document is still being built is published when it is complete; an open of a
    // file that is open already only activates its window, which is published at once.
    if (sub && filesOpening.contains(sub->file().data()) && !fileList.contains(sub->file())) {
        activatedWhileOpening = sub;
        return;
    }
    // Another activation replaces the one held, so a later publishHeldActivation() for the earlier
    // window does nothing.
    activatedWhileOpening = nullptr;
    if (!sub) {
        emit activeFileCursorChanged(QTextCursor());
        // Qt also reports null when the area merely has no active window for now. The null cursor
        // goes out each time, but the null file only when no window is left.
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
    // The focus is set from the event loop, after the activation has run its course. By then
    // another window may be active, hence the check; with sub as the timer's context, the call is
    // dropped if the window is deleted first.
    QTimer::singleShot(0, sub, [this, sub]() {
        if (QMdiArea::activeSubWindow() == sub)
            sub->setFocus(Qt::OtherFocusReason);
    });
}

// Does nothing unless this window is the one still held. The member is cleared before publishing,
// so the activation goes out once.
void MdiArea::publishHeldActivation(MdiSubWindow *window)
{
    if (activatedWhileOpening != window)
        return;
    activatedWhileOpening = nullptr;
    publishActivation(window);
}

void MdiArea::onEditorCursorPositionChanged()
{
    // sender() is the editor whose signal called this slot; in a direct call it is null and
    // nothing is emitted.
    if (auto *editor = qobject_cast<Editor *>(sender()))
        emit activeFileCursorChanged(editor->editCursor());
}

// Emits Qt's own activation signal although no other window became active. The constructor
// connected it to onSubWindowActivated(), so the file and its cursor are published again as well.
void MdiArea::onEditorReadOnlyChanged()
{
    auto *editor = qobject_cast<Editor *>(sender());
    MdiSubWindow *current = currentSubWindow();
    // Only the current window's change refreshes the listeners; a background one would mislead them.
    if (editor && current && current->editor == editor)
        emit subWindowActivated(current);
}
