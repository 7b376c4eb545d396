/*
 * Drives the main window through its file commands and compares what a user would see, such as
 * titles, status labels, enabled actions and dialog texts, with the stored settings and the bytes
 * on disk. The tests are Qt Test slots, many fed row by row from a matching _data() slot. Settings
 * outlive a window, so init() resets the relevant keys before a test and cleanup() destroys the
 * shared window after it. Dialogs block the command that raises them, so a ModalAnswerer has to
 * hold its answers before the command is called.
 */
#include "app/clicklabel.h"
#include "app/mainwindow.h"
#include "core/text/ddocument.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "editor/editor.h"
#include "editor/filebrowser.h"
#include "editor/filelist.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "modeltree/dmodel.h"
#include "modeltree/modeltree.h"
#include "tests/support/modalanswerer.h"
#include "ui_mainwindow.h"

#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPrintPreviewWidget>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Row texts of the encoding and line ending dialogs. Tests use them both to pick a row and to
// check which row was preselected, so they have to match the dialogs' wording exactly.
const QString crlfItem = QStringLiteral("Windows (CR+LF)");
const QString lfItem = QStringLiteral("Linux/Unix (LF)");
const QString latin1Item = QStringLiteral("ASCII/Latin-1 [ISO-8859-1]");
const QString utf8Item = QStringLiteral("UTF-8 (default)");
// Put in front of a file's bytes to have it recognised as UTF-8 with a byte order mark, which the
// encoding label shows as " UTF-8 (bom) ".
const QByteArray utf8Bom("\xEF\xBB\xBF");

// Creates the file, or overwrites it when it exists, which is how tests imitate a change made by
// another program. The name may contain folders, as in "one/a.txt"; these are created first.
// Failure ends the run through qFatal(), because QVERIFY returns without a value and cannot be
// used in a function that returns a string.
QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes = "GRID,1\n")
{
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The local QFile closes when the function returns, so the bytes are flushed before a caller
    // opens the path.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Reads the persisted list and not the menu, so a test checks what a later window would start
// with.
QStringList storedRecentFiles()
{
    return DSettings().value(QStringLiteral("recentFileList")).toStringList();
}

// Call this before building a window whose menu should show the list. savingPushesNewPaths() calls
// it afterwards instead, to discard the entry made by opening a file.
void storeRecentFiles(const QStringList &list)
{
    DSettings().setValue(QStringLiteral("recentFileList"), list);
}

// The connections a signal of the object has, through QObject's protected counter.
int receiverCount(const QObject *object, const char *signal)
{
    struct Peek : QObject
    {
        using QObject::receivers;
    };
    // The using-declaration makes the name accessible, but the function is still a member of
    // QObject, so its address converts to a QObject member pointer. It can then be called on the
    // object without casting that object to Peek, which it is not.
    int (QObject::*receivers)(const char *) const = &Peek::receivers;
    return (object->*receivers)(signal);
}

// The enabled ones among the actions named.
QStringList enabledActions(const MainWindow &window, const QStringList &names)
{
    QStringList enabled;
    for (const QString &name : names) {
        auto *action = window.findChild<QAction *>(name);
        // An unknown name aborts the run. Treating it as disabled would let a renamed action pass
        // the tests that expect it to be disabled.
        if (!action)
            qFatal("no action %s", qPrintable(name));
        if (action->isEnabled())
            enabled << name;
    }
    return enabled;
}

} // namespace

// The main window's file commands over a real document area and temporary files.
class TestMainWindowFiles : public QObject
{
    Q_OBJECT

private:
    // Held by the fixture so that cleanup() destroys the window even when a failed check returns
    // from the test early. It stays null in tests that build a local MainWindow.
    std::unique_ptr<MainWindow> window;

    // Builds and shows the shared window. The reference is valid until cleanup() or the next call.
    // Settings a test wants the window to start with, such as the recent file list, must be stored
    // before this call.
    MainWindow &shownWindow()
    {
        window.reset(new MainWindow);
        window->show();
        window->activateWindow();
        // Runs the event loop until the window is active or the wait times out. A timeout gives a
        // warning and the test goes on, so an activation failure later in the log can be traced
        // back to here.
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the main window did not become active");
        return *window;
    }

    // Opens one file and answers nothing: the file exists and is text.
    MdiSubWindow *open(const QString &path)
    {
        // The path is compared because a file that fails to open may leave an earlier window
        // current. The caller then gets null instead of a window on the wrong file.
        window->addFiles({path});
        MdiSubWindow *sub = window->mdiArea->currentSubWindow();
        if (!sub || sub->file()->path() != QFileInfo(path).absoluteFilePath())
            return nullptr;
        return sub;
    }

private slots:
    // Runs once, before the first window exists. The window and dialog titles expected by the
    // tests start with this name.
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Corvale")); }

    // Qt Test calls this before each data row as well as before each plain test, so rows cannot
    // influence one another through the settings.
    void init()
    {
        DSettings settings;
        // recentEntries() counts on these 20 entries: with the separator and the clear command
        // they give the 22 menu actions it expects.
        settings.setValue(QStringLiteral("rezave/recentFileCount"), 20);
        settings.remove(QStringLiteral("recentFileList"));
        settings.remove(QStringLiteral("mainWindowGeometry"));
        settings.remove(QStringLiteral("mainWindowState"));
        // Leftover clipboard text would enable the paste actions that updateUi() expects to be
        // disabled in rows without clipboard text.
        QGuiApplication::clipboard()->clear();
    }

    // Also runs after a failed test, so the next one starts without the old window.
    void cleanup()
    {
        window.reset();
        // Objects released with deleteLater() wait for the event loop. Sending their delete events
        // here destroys them now, before they can react to the next test's files or settings.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Lists are ordered newest first. With a count of 3, pushing d onto c, b, a gives d, c, b, and
    // a falls off the end.
    void pushRecentFile_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("removeOnly");
        QTest::addColumn<QStringList>("after");
        const QStringList cba {"/m/c.bdf", "/m/b.bdf", "/m/a.bdf"};
        QTest::newRow("a fourth path drops the oldest")
            << 3 << cba << "/m/d.bdf" << false << QStringList {"/m/d.bdf", "/m/c.bdf", "/m/b.bdf"};
        // Moving must not duplicate: c, b, a with a pushed again becomes a, c, b, which still has
        // three entries, so nothing is trimmed.
        QTest::newRow("a listed path moves to the front")
            << 3 << cba << "/m/a.bdf" << false << QStringList {"/m/a.bdf", "/m/c.bdf", "/m/b.bdf"};
        QTest::newRow("remove only") << 3 << cba << "/m/b.bdf" << true << QStringList {"/m/c.bdf", "/m/a.bdf"};
        QTest::newRow("count 0 empties the list") << 0 << cba << "/m/d.bdf" << false << QStringList();
        QTest::newRow("a negative count empties the list") << -4 << cba << "/m/d.bdf" << false << QStringList();
        // An empty path adds no entry but still applies the limit: with a count of 2, the list c,
        // b, a becomes c, b.
        QTest::newRow("a lowered count trims at the next push")
            << 2 << cba << "" << false << QStringList {"/m/c.bdf", "/m/b.bdf"};
        // Entries are compared as plain text. "a.bdf" is not resolved to an absolute path, so it
        // joins "/m/a.bdf" in the list instead of replacing it.
        QTest::newRow("relative and absolute forms are two entries")
            << 5 << QStringList {"/m/a.bdf"} << "a.bdf" << false << QStringList {"a.bdf", "/m/a.bdf"};
    }

    void pushRecentFile()
    {
        QFETCH(int, count);
        QFETCH(QStringList, before);
        QFETCH(QString, path);
        QFETCH(bool, removeOnly);
        QFETCH(QStringList, after);
        storeRecentFiles(before);
        // The window is built while the count is still the 20 set by init(). The count is changed
        // afterwards, so the push itself has to pick up the new limit.
        MainWindow window;
        DSettings().setValue(QStringLiteral("rezave/recentFileCount"), count);
        window.pushRecentFile(path, removeOnly);
        QCOMPARE(storedRecentFiles(), after);
        // Counts the entries that can be clicked. For an empty list the "[Empty]" placeholder is
        // visible but disabled, so the expected count is 0.
        int visible = 0;
        for (QAction *action : qAsConst(window.recentFileActions))
            visible += action->isVisible() && action->isEnabled() ? 1 : 0;
        QCOMPARE(visible, after.size());
    }

    // Ten paths cover both sides of the step from one digit to two: the ninth entry has a keyboard
    // mnemonic, "&9: ", while the tenth is plain "10: ".
    void recentEntries()
    {
        QStringList paths;
        for (int i = 1; i <= 10; ++i)
            paths << QStringLiteral("/models/wing%1.bdf").arg(i);
        storeRecentFiles(paths);
        {
            // The inner scope destroys this window before the list is emptied, so the second
            // window builds its menu from the empty list alone.
            MainWindow window;
            const QList<QAction *> entries = window.ui->menuRecentFiles->actions();
            QCOMPARE(entries.size(), 22); // 20 entries, a separator, Clear Recent Files
            QCOMPARE(entries.last(), window.ui->actionFileClearRecentFiles);
            QCOMPARE(entries.at(8)->text(), QString("&9: wing9.bdf"));
            QCOMPARE(entries.at(9)->text(), QString("10: wing10.bdf"));
            QCOMPARE(entries.at(9)->data().toString(), QString("/models/wing10.bdf"));
            QCOMPARE(entries.at(9)->toolTip(), QDir::toNativeSeparators("/models/wing10.bdf"));
            QVERIFY(entries.at(9)->isVisible());
            // Index 10 is the eleventh entry. All 20 actions exist from the start, and those
            // without a path are hidden.
            QVERIFY(!entries.at(10)->isVisible());
            QVERIFY(window.ui->actionFileClearRecentFiles->isEnabled());
        }
        storeRecentFiles({});
        MainWindow window;
        // The placeholder is the first entry itself with another text. It is disabled so that it
        // cannot be triggered without a path.
        QAction *first = window.recentFileActions.first();
        QCOMPARE(first->text(), QString("[Empty]"));
        QVERIFY(first->isVisible());
        QVERIFY(!first->isEnabled());
        QVERIFY(!window.recentFileActions.at(1)->isVisible());
        QVERIFY(!window.ui->actionFileClearRecentFiles->isEnabled());
    }

    // Opens a batch with a missing file in the middle and checks that the rest is opened and that
    // the window shows the last file, not a mixture of states.
    void addFilesPushesOpenedAndRefreshesState()
    {
        QTemporaryDir dir;
        // This file is opened first because it differs from last.f06 in encoding label and in Save
        // being enabled, so a missed refresh after the batch would show.
        const QString before = write(dir, "before.txt", utf8Bom + "text\n");
        const QString first = write(dir, "first.txt");
        const QString missing = dir.filePath("missing.txt");
        const QString last = write(dir, "last.f06", "result\r\n");
        MainWindow &window = shownWindow();
        QVERIFY(open(before));
        QCOMPARE(window.encodingLabel->text(), QString(" UTF-8 (bom) "));
        QVERIFY(window.ui->actionFileSave->isEnabled());

        QSignalSpy activated(window.mdiArea, &MdiArea::subWindowFileActivated);
        ModalAnswerer answerer;
        // Queued beforehand because the message about the missing file blocks inside addFiles().
        answerer.press(QMessageBox::Ok);
        window.addFiles({first, missing, last});
        QVERIFY_ANSWERED(answerer);
        QVERIFY(answerer.boxes().at(0).text.startsWith("File does not exist!"));

        // Files are pushed in the order they open, so the stored list is the reverse: before,
        // first, last gives last, first, before. The missing file gets no entry.
        QCOMPARE(storedRecentFiles(), (QStringList {last, first, before}));
        MdiSubWindow *current = window.mdiArea->currentSubWindow();
        QVERIFY(current);
        QCOMPARE(current->file()->fileInfo.fileName(), QString("last.f06"));
        QCOMPARE(window.windowTitle(), QString("Corvale - last.f06"));
        QCOMPARE(window.encodingLabel->text(), QString(" UTF-8 "));
        QCOMPARE(window.lineEndingsLabel->text(), QString(" CR LF "));
        QVERIFY(!window.ui->actionFileSave->isEnabled()); // result files open read-only
        QVERIFY(!activated.isEmpty());
        QCOMPARE(activated.last().at(0).value<QSharedPointer<DFile>>(), current->file());
        // Whatever is disabled or blocked while a batch opens has to be restored at its end,
        // including when one file of the batch fails.
        QVERIFY(window.menuBar()->isEnabled());
        QVERIFY(window.mdiArea->isEnabled());
        QVERIFY(!window.mdiArea->signalsBlocked());
        QVERIFY(window.encodingLabel->isEnabled());

        // The last window was active already: its activation emits nothing, the file is published anyway.
        activated.clear();
        answerer.press(QMessageBox::Ok);
        window.addFiles({missing, last});
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.first().at(0).value<QSharedPointer<DFile>>(), current->file());
    }

    // Both editors stay alive while one is current, so this checks that the window listens to the
    // current editor and lets go of the other.
    void onlyTheCurrentEditorDrivesTheWindow()
    {
        QTemporaryDir dir;
        MainWindow &window = shownWindow();
        MdiSubWindow *a = open(write(dir, "a.txt"));
        MdiSubWindow *b = open(write(dir, "b.txt"));
        QVERIFY(a && b);
        QCOMPARE(window.mdiArea->currentSubWindow(), b);
        // Taken while b is current, so it includes the window's own connection. It is the
        // reference count for the current editor further down.
        const int undoReceivers = receiverCount(b->editor, SIGNAL(undoAvailable(bool)));

        // Here a is in the background. Its zoom changes, but the spin box keeps showing the 100 of
        // b.
        a->editor->setZoom(150);
        QCOMPARE(window.ui->spinBoxViewZoom->value(), 100);
        QCOMPARE(b->editor->zoom, 100);
        // textCursor() returns a copy, yet inserting through it changes the document and creates
        // an undo step.
        a->editor->textCursor().insertText("edit ");
        QVERIFY(a->editor->document()->isUndoAvailable());
        QVERIFY(!window.ui->actionEditUndo->isEnabled());

        window.mdiArea->setActiveSubWindow(a);
        QCOMPARE(window.mdiArea->currentSubWindow(), a);
        QVERIFY(window.ui->actionEditUndo->isEnabled());
        QCOMPARE(window.ui->spinBoxViewZoom->value(), 150);
        // The opposite direction: the spin box acts on the current editor a and leaves b at 100.
        window.ui->spinBoxViewZoom->setValue(120);
        QCOMPARE(a->editor->zoom, 120);
        QCOMPARE(b->editor->zoom, 100);

        window.mdiArea->setActiveSubWindow(b);
        window.mdiArea->setActiveSubWindow(a);
        // Switching to b and back must neither pile up nor lose connections. If the reference is
        // n, the current a has to be at n and b at n - 1; a connection left behind by an earlier
        // activation would give a higher count.
        QCOMPARE(receiverCount(a->editor, SIGNAL(undoAvailable(bool))), undoReceivers);
        QCOMPARE(receiverCount(b->editor, SIGNAL(undoAvailable(bool))), undoReceivers - 1);
        // Undoing the single edit makes undo unavailable, and this signal now has to reach the
        // action, because a is current.
        a->editor->undo();
        QVERIFY(!window.ui->actionEditUndo->isEnabled());
    }

    // A row lists the watched actions that must be enabled; any watched action it leaves out must
    // be disabled. The labels are in the order encoding, line endings, line, column.
    void updateUi_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("clipboardText");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("saveButtonAction");

        // The clipboard holds text in this row, so the paste actions have to be disabled for lack
        // of a window.
        QTest::newRow("no window") << "" << false << true << QStringList() << QStringList()
                                   << QStringList {"     ", "   ", "    0", "    0"} << "actionFileSave";
        const QStringList readOnlyEnabled {"actionFileSaveAs", "actionFileRevert", "actionEditCopyTagged",
                                           "actionConfigureReadOnly", "actionViewZoomIn"};
        // Line and column are counted from 1, so a freshly opened file shows 1 and 1.
        const QStringList readOnlyLabels {" UTF-8 ", " LF ", "    1", "    1"};
        QTest::newRow("read only") << "r.f06" << false << true << readOnlyEnabled
                                   << QStringList {"actionConfigureReadOnly", "actionConfigureResultFile"}
                                   << readOnlyLabels << "actionFileSaveAs";
        // The first line "GRID,1" has six characters. Selecting it leaves the cursor behind the
        // sixth, so the column label shows 7. Copy and quick find need the selection, while Cut
        // stays disabled because the file is read-only.
        QTest::newRow("read only with selection")
            << "s.f06" << true << false
            << QStringList {"actionFileSaveAs",     "actionFileRevert",      "actionEditCopy",
                            "actionEditCopyTagged", "actionSearchQuickFind", "actionConfigureReadOnly",
                            "actionViewZoomIn"}
            << QStringList {"actionConfigureReadOnly", "actionConfigureResultFile"}
            << QStringList {" UTF-8 ", " LF ", "    1", "    7"} << "actionFileSaveAs";
        // Clipboard text enables both paste actions. Nothing is selected and nothing edited, so
        // Cut, Copy, Delete, Undo and Redo are missing from the list.
        QTest::newRow("writable with clipboard text")
            << "w.bdf" << false << true
            << QStringList {"actionFileSave",          "actionFileSaveAs",        "actionFileRevert",
                            "actionEditPaste",         "actionEditPasteCardsNow", "actionEditComment",
                            "actionEditUncomment",     "actionEditCutTagged",     "actionEditCopyTagged",
                            "actionConfigureReadOnly", "actionViewZoomIn"}
            << QStringList {"actionConfigureModelFile"} << readOnlyLabels << "actionFileSave";
    }

    void updateUi()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, select);
        QFETCH(bool, clipboardText);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, checked);
        QFETCH(QStringList, labels);
        QFETCH(QString, saveButtonAction);
        QTemporaryDir dir;
        MainWindow &window = shownWindow();
        if (clipboardText)
            QGuiApplication::clipboard()->setText("GRID");
        if (!fileName.isEmpty()) {
            MdiSubWindow *sub = open(write(dir, fileName));
            QVERIFY(sub);
            if (select) {
                // The changed cursor has to be set back on the editor, because a selection made on
                // the copy does not reach it.
                QTextCursor cursor = sub->editor->textCursor();
                cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                sub->editor->setTextCursor(cursor);
            }
        }
        // Called directly so that the checks apply to the state computed here and do not depend on
        // which signals have been delivered.
        window.updateUi();

        const QStringList watched {"actionFileSave",          "actionFileSaveAs",     "actionFileRevert",
                                   "actionEditCut",           "actionEditCopy",       "actionEditPaste",
                                   "actionEditPasteCardsNow", "actionEditDelete",     "actionEditUndo",
                                   "actionEditRedo",          "actionEditComment",    "actionEditUncomment",
                                   "actionEditCutTagged",     "actionEditCopyTagged", "actionSearchQuickFind",
                                   "actionConfigureReadOnly", "actionViewZoomIn",     "actionFileOpen"};
        QStringList expected = enabled;
        expected << "actionFileOpen"; // never touched
        QStringList enabledNow = enabledActions(window, watched);
        // Both lists are sorted because the rows name the actions in a different order from the
        // watched list. The check mark lists below are not sorted, so a row has to give those in
        // the order of checkable.
        enabledNow.sort();
        expected.sort();
        QCOMPARE(enabledNow, expected);
        const QStringList checkable {"actionConfigureReadOnly", "actionConfigureModelFile",
                                     "actionConfigureResultFile"};
        QStringList checkedNow;
        for (const QString &name : checkable) {
            if (window.findChild<QAction *>(name)->isChecked())
                checkedNow << name;
        }
        QCOMPARE(checkedNow, checked);
        QCOMPARE(window.readOnlyLabel->isActive(), checked.contains("actionConfigureReadOnly"));
        QCOMPARE((QStringList {window.encodingLabel->text(), window.lineEndingsLabel->text(), window.lineLabel->text(),
                               window.columnLabel->text()}),
                 labels);
        // The tool button switches with the read-only state: it offers Save As for a file that
        // cannot be saved in place, and Save otherwise.
        QCOMPARE(window.saveButton->defaultAction()->objectName(), saveButtonAction);
        QCOMPARE(window.ui->spinBoxViewZoom->isEnabled(), !fileName.isEmpty());
        QCOMPARE(window.ui->comboSearchQuickFind->isEnabled(), !fileName.isEmpty());
    }

    // The star for changed line endings appears in the label itself, while a changed encoding
    // shows in the modified flag and the window title.
    void encodingAndLineEndingsMarkModified_data()
    {
        QTest::addColumn<bool>("encoding");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("modified");
        QTest::newRow("another encoding") << true << latin1Item << " ISO-8859-1 " << true;
        QTest::newRow("the current encoding") << true << utf8Item << " UTF-8 " << false;
        // The dividing row stands for no encoding. Choosing it has to leave the encoding and the
        // modified flag as they were.
        QTest::newRow("a separator row") << true << "----------"
                                         << " UTF-8 " << false;
        QTest::newRow("other line endings") << false << crlfItem << " CR LF* " << true;
        QTest::newRow("the current line endings") << false << lfItem << " LF " << false;
    }

    void encodingAndLineEndingsMarkModified()
    {
        QFETCH(bool, encoding);
        QFETCH(QString, item);
        QFETCH(QString, label);
        QFETCH(bool, modified);
        QTemporaryDir dir;
        MainWindow &window = shownWindow();
        MdiSubWindow *sub = open(write(dir, "deck.txt"));
        QVERIFY(sub);
        // Remembered so that the later comparison shows whether the choice reached the file and
        // not just the label.
        const int mib = sub->file()->encoding;

        ModalAnswerer answerer;
        answerer.chooseItem(item);
        if (encoding)
            window.on_actionConfigureEncoding_triggered();
        else
            window.on_actionConfigureLineEndings_triggered();
        QVERIFY_ANSWERED(answerer);
        const ModalAnswerer::Box &box = answerer.boxes().first();
        QCOMPARE(box.title, encoding ? QString("Text Encoding") : QString("Line Endings"));
        // This is the row that was current when the dialog appeared, not the one picked: in the
        // Latin-1 row it still has to be the UTF-8 item.
        QCOMPARE(box.currentItem, encoding ? utf8Item : lfItem);
        QCOMPARE((encoding ? window.encodingLabel : window.lineEndingsLabel)->text(), label);
        QCOMPARE(sub->editor->document()->isModified(), modified);
        QCOMPARE(window.windowTitle().endsWith(" *"), modified);
        if (encoding)
            QCOMPARE(sub->file()->encoding != mib, modified);

        if (modified)
            answerer.press(QMessageBox::Cancel);
        // Closing tests the modified flag from the outside. A modified document raises a question,
        // and Cancel keeps its window; an unmodified one closes without a dialog. The answerer
        // goes on collecting, so the totals are 2 boxes and 1.
        sub->close();
        QVERIFY_ANSWERED(answerer);
        if (modified) {
            QCOMPARE(answerer.boxes().size(), 2);
            QVERIFY(answerer.boxes().at(1).text.contains("Save changes before closing?"));
            QCOMPARE(window.mdiArea->subWindowList().size(), 1);
        } else {
            QCOMPARE(answerer.boxes().size(), 1);
        }
    }

    // The star compares the chosen endings with those the file was opened with; it does not count
    // switches. From CR LF, choosing LF gives " LF* ", and choosing CR LF again gives " CR LF "
    // without a star.
    void lineEndingsLabel_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QString>("label");
        QTest::newRow("CR LF file switched to LF") << QByteArray("a\r\nb\r\n") << QStringList {lfItem} << " LF* ";
        QTest::newRow("and switched back") << QByteArray("a\r\nb\r\n") << QStringList {lfItem, crlfItem} << " CR LF ";
        QTest::newRow("LF file switched to CR LF") << QByteArray("a\nb\n") << QStringList {crlfItem} << " CR LF* ";
    }

    void lineEndingsLabel()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, choices);
        QFETCH(QString, label);
        QTemporaryDir dir;
        MainWindow &window = shownWindow();
        QVERIFY(open(write(dir, "endings.txt", content)));
        for (const QString &choice : qAsConst(choices)) {
            // A new answerer for each choice ties the check after the command to that one dialog.
            ModalAnswerer answerer;
            answerer.chooseItem(choice);
            window.on_actionConfigureLineEndings_triggered();
            QVERIFY_ANSWERED(answerer);
        }
        QCOMPARE(window.lineEndingsLabel->text(), label);
    }

    // A path is pushed when saving gives the document a new location. Saving a file in place
    // leaves the recent list alone.
    void savingPushesNewPaths_data()
    {
        QTest::addColumn<bool>("newFile");
        QTest::addColumn<bool>("saveAs");
        QTest::addColumn<bool>("pushed");
        QTest::newRow("save of a new file") << true << false << true;
        QTest::newRow("save of a file on disk") << false << false << false;
        QTest::newRow("save as") << false << true << true;
    }

    void savingPushesNewPaths()
    {
        QFETCH(bool, newFile);
        QFETCH(bool, saveAs);
        QFETCH(bool, pushed);
        QTemporaryDir dir;
        const QString target = dir.filePath("saved.bdf");
        MainWindow &window = shownWindow();
        if (newFile)
            window.on_actionFileNew_triggered();
        else
            QVERIFY(open(write(dir, "disk.bdf")));
        // Opening disk.bdf has already pushed it. Emptying the list here means that whatever is
        // found later was put there by the save.
        storeRecentFiles({});
        MdiSubWindow *sub = window.mdiArea->currentSubWindow();
        // Modifies the document, so that the check for an unmodified state after saving has
        // something to prove.
        sub->editor->textCursor().insertText("GRID,9\n");

        // A file dialog is expected for a new file or for Save As. Saving a file from disk gets no
        // answer queued, because it should not ask for a path.
        ModalAnswerer answerer;
        if (newFile || saveAs)
            answerer.acceptFile(target);
        if (saveAs)
            window.on_actionFileSaveAs_triggered();
        else
            window.on_actionFileSave_triggered();
        QVERIFY_ANSWERED(answerer);
        QVERIFY(!sub->editor->document()->isModified());
        QCOMPARE(storedRecentFiles(), pushed ? QStringList {target} : QStringList());
        QCOMPARE(window.windowTitle(), pushed ? QString("Corvale - saved.bdf") : QString("Corvale - disk.bdf"));
    }

    // Going read-only with unsaved edits raises a question. Cancelling it has to undo the check
    // mark that the click has already set, or the menu would disagree with the editor.
    void refusedReadOnlySwitchLeavesTheCheckMark()
    {
        QTemporaryDir dir;
        MainWindow &window = shownWindow();
        MdiSubWindow *sub = open(write(dir, "edited.bdf"));
        QVERIFY(sub);
        // Without an edit there would be nothing to save and no question to cancel.
        sub->editor->textCursor().insertText("$");
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Cancel);
        window.ui->actionConfigureReadOnly->setChecked(true);
        QVERIFY_ANSWERED(answerer);
        QVERIFY(answerer.boxes().at(0).text.contains("must be saved"));
        QVERIFY(!sub->editor->isReadOnly());
        QVERIFY(!window.ui->actionConfigureReadOnly->isChecked());
        QVERIFY(!window.readOnlyLabel->isActive());
    }

    // While a large file's document is built its window is read-only, and the READ indicator says so.
    void readIndicatorLitWhileOpening()
    {
        QTemporaryDir dir;
        QByteArray deck;
        for (int i = 0; i < 60000; ++i)
            deck += QStringLiteral("GRID    %1       0       1.0     2.0     3.0\n").arg(i).toLatin1();
        const QString path = write(dir, "large.bdf", deck);
        MainWindow &window = shownWindow();
        QVector<bool> litWhileOpening;
        QTimer watch;
        // A timer with interval 0 fires on each pass of the event loop, so it samples the
        // indicator whenever opening lets events through. The finished document has 60001 blocks,
        // the 60000 lines and the empty one after the last line break, so a smaller count than
        // 60000 means it is still being built.
        connect(&watch, &QTimer::timeout, this, [&] {
            const MdiSubWindow *sub = window.mdiArea->activeSubWindow();
            if (sub && sub->editor->document()->blockCount() < 60000)
                litWhileOpening << window.readOnlyLabel->isActive();
        });
        watch.start(0);
        QVERIFY(open(path));
        watch.stop();
        // At least one sample is required, since an empty list would satisfy the next check
        // without proving anything.
        QVERIFY(!litWhileOpening.isEmpty());
        QVERIFY(!litWhileOpening.contains(false));
        // Retried because the indicator may go out a little after the file has been opened.
        QTRY_VERIFY(!window.readOnlyLabel->isActive());
    }

    void saveAllStopsAtTheFirstFailure()
    {
        QTemporaryDir dir;
        // Separate folders, so that the one of b can be destroyed without affecting a and c.
        const QString a = write(dir, "one/a.txt", "a\n");
        const QString b = write(dir, "two/b.txt", "b\n");
        const QString c = write(dir, "three/c.txt", "c\n");
        MainWindow &window = shownWindow();
        window.addFiles({a, b, c});
        const QList<MdiSubWindow *> windows = window.mdiArea->subWindowList();
        QCOMPARE(windows.size(), 3);
        for (MdiSubWindow *sub : windows)
            sub->editor->textCursor().insertText("x");
        // The second file's folder becomes a regular file: its save fails even for root.
        QVERIFY(QDir(dir.filePath("two")).removeRecursively());
        // Takes the place of the removed folder with a file of the same name, so the path
        // two/b.txt can no longer be created.
        write(dir, "two");
        // The change on disk is noticed through the event loop. Saving before that would skip the
        // question which the first queued answer is meant for.
        QTRY_VERIFY(windows.at(1)->file()->isExternallyChanged);

        ModalAnswerer answerer;
        // The answers are used in this order: first the question about the changed file, then the
        // error message that follows from saving it.
        answerer.press(QMessageBox::Yes); // save over the change on disk
        answerer.press(QMessageBox::Ok);
        window.on_actionFileSaveAll_triggered();
        QVERIFY_ANSWERED(answerer);
        QVERIFY(answerer.boxes().at(0).text.contains("changed externally"));
        QVERIFY(answerer.boxes().at(1).text.startsWith("Error saving file"));
        QVERIFY(answerer.boxes().at(1).text.contains("b.txt"));
        // Of the three files, a is saved, b fails and c is not attempted, which makes 1. The
        // checks below confirm it: a is unmodified and c still is modified.
        QCOMPARE(window.statusBar()->currentMessage(), QString("Saved 1 file(s)."));
        QFile saved(a);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The cursor of a newly opened file is at the start, so the inserted x comes before the
        // original text.
        QCOMPARE(saved.readAll(), QByteArray("xa\n"));
        QVERIFY(!windows.at(0)->editor->document()->isModified());
        QVERIFY(windows.at(2)->editor->document()->isModified());
    }

    // The number in the name goes on counting after windows are closed: with files 1 and 2 gone,
    // the next is 3, not 1 again.
    void newFilesAreNumberedOnce()
    {
        MainWindow &window = shownWindow();
        window.on_actionFileNew_triggered();
        window.on_actionFileNew_triggered();
        QStringList names;
        for (MdiSubWindow *sub : window.mdiArea->subWindowList())
            names << sub->file()->fileInfo.fileName();
        QCOMPARE(names, (QStringList {"New File 1", "New File 2"}));
        QCOMPARE(window.windowTitle(), QString("Corvale - New File 2"));
        // A new file has no content on disk to go back to.
        QVERIFY(!window.ui->actionFileRevert->isEnabled());

        window.on_actionFileCloseAll_triggered();
        // Closed windows may leave the list only after events have run, hence the retry.
        QTRY_VERIFY(window.mdiArea->subWindowList().isEmpty());
        QCOMPARE(window.windowTitle(), QString("Corvale"));
        window.on_actionFileNew_triggered();
        QCOMPARE(window.mdiArea->currentSubWindow()->file()->fileInfo.fileName(), QString("New File 3"));
        // New files have no path yet, so they do not enter the recent list.
        QVERIFY(storedRecentFiles().isEmpty());
    }

    void recentEntryOfADeletedFile_data()
    {
        // The button is passed as an int, a type test data can hold without registration, and cast
        // back where it is used.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("kept");
        QTest::newRow("yes removes the entry") << int(QMessageBox::Yes) << false;
        QTest::newRow("no keeps it") << int(QMessageBox::No) << true;
    }

    void recentEntryOfADeletedFile()
    {
        QFETCH(int, answer);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        // Just a path: the file is not created, so triggering its entry has to fail.
        const QString gone = dir.filePath("gone.bdf");
        const QString other = write(dir, "other.bdf");
        storeRecentFiles({gone, other});
        MainWindow &window = shownWindow();

        ModalAnswerer answerer;
        // Two boxes follow each other: the message that the file is missing, then the question
        // whether to drop its entry.
        answerer.press(QMessageBox::Ok);
        answerer.press(QMessageBox::StandardButton(answer));
        window.recentFileActions.first()->trigger();
        QVERIFY_ANSWERED(answerer);
        QVERIFY(answerer.boxes().at(0).text.startsWith("File does not exist!"));
        QCOMPARE(answerer.boxes().at(1).title, QString("Corvale"));
        QCOMPARE(answerer.boxes().at(1).text, QString("Remove entry from recent file list?"));
        QCOMPARE(storedRecentFiles(), (kept ? QStringList {gone, other} : QStringList {other}));

        // A file that opens moves to the front.
        window.recentFileActions.at(kept ? 1 : 0)->trigger();
        // The entry of other.bdf is at index 1 while gone.bdf is kept and at index 0 once it is
        // removed. When kept, opening it turns gone, other into other, gone.
        QCOMPARE(storedRecentFiles().first(), other);
        QCOMPARE(window.windowTitle(), QString("Corvale - other.bdf"));
    }

    void clearRecentFiles_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("kept");
        QTest::newRow("cancel keeps the list") << int(QMessageBox::Cancel) << true;
        QTest::newRow("ok clears it") << int(QMessageBox::Ok) << false;
    }

    // The list is stored before the window is built, so the menu starts with a.bdf as its first
    // entry.
    void clearRecentFiles()
    {
        QFETCH(int, answer);
        QFETCH(bool, kept);
        const QStringList list {"/m/a.bdf", "/m/b.bdf"};
        storeRecentFiles(list);
        MainWindow window;
        ModalAnswerer answerer;
        answerer.press(QMessageBox::StandardButton(answer));
        window.on_actionFileClearRecentFiles_triggered();
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().at(0).title, QString("Corvale - Recent Files"));
        QCOMPARE(answerer.boxes().at(0).text, QString("OK to clear the recent file list?"));
        QCOMPARE(storedRecentFiles(), kept ? list : QStringList());
        // Checks that the menu was rebuilt in the same step as the settings and does not wait for
        // the next window.
        QCOMPARE(window.recentFileActions.first()->text(), kept ? QString("&1: a.bdf") : QString("[Empty]"));
    }

    // Each row names a slot, the file to open first, or none if empty, and the exact title and
    // text of the one message that should appear.
    void commandsWithNothingToDo_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // plain.txt does not belong to a model, so the three model commands find nothing to work
        // on although a window is open.
        const QString noModel = QStringLiteral("No active model.");
        QTest::newRow("revert all, no window") << "on_actionFileRevertAll_triggered"
                                               << ""
                                               << "Corvale"
                                               << "No unsaved or externally changed files to revert.";
        QTest::newRow("revert all, nothing changed") << "on_actionFileRevertAll_triggered"
                                                     << "plain.txt"
                                                     << "Corvale"
                                                     << "No unsaved or externally changed files to revert.";
        QTest::newRow("print") << "on_actionFilePrint_triggered"
                               << ""
                               << "Corvale - Print"
                               << "No document to print!";
        // A .f06 file opens read-only, so Save has to refuse and say so.
        QTest::newRow("save read-only") << "on_actionFileSave_triggered"
                                        << "result.f06"
                                        << "Corvale"
                                        << "Read-only mode is active. File not saved.";
        QTest::newRow("save model") << "on_actionFileSaveModel_triggered"
                                    << "plain.txt"
                                    << "Corvale" << noModel;
        QTest::newRow("revert model") << "on_actionFileRevertModel_triggered"
                                      << "plain.txt"
                                      << "Corvale" << noModel;
        QTest::newRow("close model") << "on_actionFileCloseModel_triggered"
                                     << "plain.txt"
                                     << "Corvale" << noModel;
    }

    void commandsWithNothingToDo()
    {
        QFETCH(QString, slot);
        QFETCH(QString, fileName);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QTemporaryDir dir;
        MainWindow &window = shownWindow();
        if (!fileName.isEmpty())
            QVERIFY(open(write(dir, fileName)));
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        // Calling by name returns false when the window has no such slot, so renaming one fails
        // here. The call runs directly in this thread, so the dialog has been answered by the time
        // it returns.
        QVERIFY(QMetaObject::invokeMethod(&window, slot.toLatin1().constData()));
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().size(), 1);
        QCOMPARE(answerer.boxes().at(0).title, title);
        QCOMPARE(answerer.boxes().at(0).text, text);
        // The command must not have closed the open file or opened another.
        QCOMPARE(window.mdiArea->subWindowList().size(), fileName.isEmpty() ? 0 : 1);
    }

    // Two files are open and just the first is changed, either in the editor or on disk. The first
    // text is compared while windows remain, so the row that closes both leaves it empty.
    void closeAllAndRevertAll_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<bool>("changedOnDisk");
        QTest::addColumn<int>("answer"); // 0: no question
        QTest::addColumn<int>("windowsLeft");
        QTest::addColumn<QByteArray>("firstText");
        QTest::addColumn<QString>("message");
        const QString closeAll = QStringLiteral("on_actionFileCloseAll_triggered");
        const QString revertAll = QStringLiteral("on_actionFileRevertAll_triggered");
        QTest::newRow("close all, cancel")
            << closeAll << false << int(QMessageBox::Cancel) << 2 << QByteArray("edit a\n") << "";
        QTest::newRow("close all, no") << closeAll << false << int(QMessageBox::No) << 0 << QByteArray()
                                       << "Closed 2 file(s).";
        // Of the two open files a single one was edited, so the message counts 1, unlike closing,
        // which counts both.
        QTest::newRow("revert all, ok") << revertAll << false << int(QMessageBox::Ok) << 2 << QByteArray("a\n")
                                        << "Reverted 1 file(s).";
        QTest::newRow("revert all, cancel")
            << revertAll << false << int(QMessageBox::Cancel) << 2 << QByteArray("edit a\n") << "";
        // The editor holds no unsaved edits that could be lost, so the new content is loaded
        // without a question.
        QTest::newRow("revert all, changed on disk")
            << revertAll << true << 0 << 2 << QByteArray("disk\n") << "Reverted 1 file(s).";
    }

    void closeAllAndRevertAll()
    {
        QFETCH(QString, slot);
        QFETCH(bool, changedOnDisk);
        QFETCH(int, answer);
        QFETCH(int, windowsLeft);
        QFETCH(QByteArray, firstText);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString a = write(dir, "a.txt", "a\n");
        MainWindow &window = shownWindow();
        window.addFiles({a, write(dir, "b.txt", "b\n")});
        // value(0) gives null for an empty list where at(0) would assert, so a failed open ends in
        // the check below.
        MdiSubWindow *first = window.mdiArea->subWindowList().value(0);
        QVERIFY(first);
        if (changedOnDisk) {
            write(dir, "a.txt", "disk\n");
            // The test has to wait until the change is noticed, because Revert All looks at this
            // flag to find the files to reload.
            QTRY_VERIFY(first->file()->isExternallyChanged);
        } else {
            first->editor->textCursor().insertText("edit ");
        }

        // Opening files can leave a message of its own. With it cleared, the rows with Cancel can
        // expect an empty status bar.
        window.statusBar()->clearMessage();
        ModalAnswerer answerer;
        if (answer)
            answerer.press(QMessageBox::StandardButton(answer));
        QVERIFY(QMetaObject::invokeMethod(&window, slot.toLatin1().constData()));
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().size(), answer ? 1 : 0);
        QTRY_COMPARE(window.mdiArea->subWindowList().size(), windowsLeft);
        QCOMPARE(window.statusBar()->currentMessage(), message);
        // After Close All the windows are deleted and the pointer to the first one must not be
        // used, so its text is read only while windows are left.
        if (windowsLeft)
            QCOMPARE(first->editor->toPlainText().toUtf8(), firstText);
    }

    void printPreviewsTheCurrentDocument()
    {
        QTemporaryDir dir;
        MainWindow &window = shownWindow();
        QVERIFY(open(write(dir, "print.bdf", "GRID,1\nGRID,2\n")));
        ModalAnswerer answerer;
        int pages = 0;
        // The callback runs on the preview dialog while on_actionFilePrint_triggered() is blocked
        // by it. It must close the dialog, or the command would not return. The page count stays 0
        // if no preview widget is found, which the check for 1 then reports.
        answerer.answer("QPrintPreviewDialog", [&pages](QWidget *dialog) {
            if (auto *preview = dialog->findChild<QPrintPreviewWidget *>())
                pages = preview->pageCount();
            static_cast<QDialog *>(dialog)->reject();
        });
        window.on_actionFilePrint_triggered();
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().at(0).className, QString("QPrintPreviewDialog"));
        QCOMPARE(pages, 1);
    }

    void dropOpensLocalFilesOnly()
    {
        QTemporaryDir dir;
        const QString local = write(dir, "dropped.bdf");
        MainWindow &window = shownWindow();
        QMimeData data;
        // One local file and one web address in the same drop: the first is opened and pushed, the
        // second is skipped without stopping the rest.
        data.setUrls({QUrl::fromLocalFile(local), QUrl("http://example.com/remote.bdf")});
        // Delivered below through a QObject reference, because event() is public there but
        // protected in QWidget. It is virtual, so the window's own handling still runs.
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // QApplication discards a drop without a drag under way: hand it to the window's handler.
        static_cast<QObject &>(window).event(&drop);
        const QList<MdiSubWindow *> windows = window.mdiArea->subWindowList();
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows.first()->file()->path(), local);
        QCOMPARE(storedRecentFiles(), QStringList {local});
    }

    void windowTitle_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("fullPath");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("name") << false << false << "";
        QTest::newRow("modified") << true << false << " *";
        QTest::newRow("full path, modified") << true << true << " *";
    }

    void windowTitle()
    {
        QFETCH(bool, edit);
        QFETCH(bool, fullPath);
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        const QString path = write(dir, "wing.bdf");
        MainWindow &window = shownWindow();
        // Opens the file through the file browser's signal instead of open(), which also covers
        // the connection from the browser to the window.
        emit window.fileBrowser->filesActivated({path});
        MdiSubWindow *sub = window.mdiArea->currentSubWindow();
        QVERIFY(sub);
        if (edit)
            sub->editor->textCursor().insertText("$");
        // Switched after the file is open and edited, so the title has to follow the setting at
        // once, without another activation.
        window.fileList->setShowFullPath(fullPath);
        const QString name = fullPath ? QDir::toNativeSeparators(path) : QString("wing.bdf");
        QCOMPARE(window.windowTitle(), "Corvale - " + name + suffix);
        if (edit) {
            // Undoing the one edit returns the document to its unmodified state, and the star must
            // go from the title.
            sub->editor->undo();
            QCOMPARE(window.windowTitle(), "Corvale - " + name);
        }
    }

    void openModelOpensItsActiveIncludes()
    {
        QTemporaryDir dir;
        // Three includes with different fates: active.bdf is opened, the one behind $ is a comment
        // and is ignored although its file exists, and missing.bdf has no file and gets no window.
        const QString model = write(dir, "model.bdf",
                                    "SOL 101\nCEND\nBEGIN BULK\nINCLUDE 'active.bdf'\n$INCLUDE 'commented.bdf'\n"
                                    "INCLUDE 'missing.bdf'\nENDDATA\n");
        write(dir, "active.bdf", "GRID,1\n");
        write(dir, "commented.bdf", "GRID,2\n");
        MainWindow &window = shownWindow();

        ModalAnswerer answerer;
        answerer.acceptFile(model);
        window.on_actionFileOpenModel_triggered();
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().at(0).title, QString("Corvale - Choose Model File"));

        QStringList names;
        for (MdiSubWindow *sub : window.mdiArea->subWindowList())
            names << sub->file()->fileInfo.fileName();
        QCOMPARE(names, (QStringList {"model.bdf", "active.bdf"}));
        // The include is opened after the model, yet the model has to be the current window at the
        // end.
        QCOMPARE(window.mdiArea->currentSubWindow()->file()->fileInfo.fileName(), QString("model.bdf"));
        QCOMPARE(window.statusBar()->currentMessage(), QString("Finished Opening model 'model.bdf'"));
        // Only the model the user chose enters the recent list; the include opened along with it
        // does not.
        QCOMPARE(storedRecentFiles(), QStringList {model});
        for (MdiSubWindow *sub : window.mdiArea->subWindowList())
            QCOMPARE(sub->file()->type, DFile::NastranModel);
        // The model tree keeps the model while its files open.
        QVERIFY(window.modelTree->isAnchored());
        QCOMPARE(window.modelTree->currentModelFile()->path(), QFileInfo(model).absoluteFilePath());
    }

    // Closing the last window of a model's files releases its card table and its files, unless
    // the model tree is anchored on the model.
    void closingTheLastWindowReleasesTheModel_data()
    {
        QTest::addColumn<bool>("anchored");
        QTest::newRow("followed") << false;
        QTest::newRow("anchored") << true;
    }

    void closingTheLastWindowReleasesTheModel()
    {
        QFETCH(bool, anchored);
        QTemporaryDir dir;
        const QString model = write(dir, "model.bdf", "BEGIN BULK\nGRID,1\nINCLUDE 'part.bdf'\nENDDATA\n");
        write(dir, "part.bdf", "GRID,2\nGRID,3\n");
        MainWindow &window = shownWindow();
        MdiSubWindow *sub = open(model);
        QVERIFY(sub);
        // Weak, so that the test itself does not keep the file alive and can see when the last
        // owner lets go.
        QWeakPointer<DFile> modelFile = sub->file();
        DFileTree *tree = sub->file()->fileTree();
        // The include has to be known before the cards are refreshed, or those of part.bdf would
        // be absent from the table.
        tree->refreshNow();
        // Becomes null by itself when the table is destroyed, which the last check relies on.
        QPointer<DModel> table = tree->cardModel;
        tree->refreshCards();
        // Cards are loaded in the background, so the row count is read after loading has ended.
        QTRY_VERIFY(!table->isLoading());
        // The rows are GRID,1 from the model and GRID,2 and GRID,3 from the included file.
        QCOMPARE(table->rowCount(), 3); // no ENDDATA row
        // The strong pointer returned here is gone at the end of the statement. The check after it
        // therefore shows that something other than the test holds the file.
        QWeakPointer<DFile> part = DFileFactory::getFile(QFileInfo(dir.filePath("part.bdf")).absoluteFilePath());
        QVERIFY(part);
        window.modelTree->setAnchor(anchored);

        sub->close();
        // Closing a window leaves its deletion to a posted event. That is sent first, then the
        // remaining events run, since releasing the model may depend on the window being gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (anchored) {
            QVERIFY(modelFile);
            // The anchored tree still shows the model, so the table must keep its rows and not
            // merely exist.
            QCOMPARE(table->rowCount(), 3); // no ENDDATA row
            return;
        }
        QVERIFY(!modelFile);
        QVERIFY(!part);
        QVERIFY(!table);
    }

    // Save, Revert and Close Model act on the model tree's model, not on the other open files.
    void modelCommandsWorkOnTheDocksModel_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("answer"); // 0: no question
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("editorTexts"); // of the windows left, in order
        QTest::addColumn<QStringList>("diskTexts"); // model, include, other

        // Each document gets "edit " at its start, so this is the model text as the editor holds
        // it after the change.
        const QString edited = "edit SOL 101\nCEND\nBEGIN BULK\nINCLUDE 'active.bdf'\nENDDATA\n";
        const QString model = "SOL 101\nCEND\nBEGIN BULK\nINCLUDE 'active.bdf'\nENDDATA\n";
        QTest::newRow("save model") << "on_actionFileSaveModel_triggered" << 0 << "Saved 2 model file(s)."
                                    << QStringList({edited, "edit GRID,1\n", "edit other\n"})
                                    << QStringList({edited, "edit GRID,1\n", "other\n"});
        QTest::newRow("revert model") << "on_actionFileRevertModel_triggered" << int(QMessageBox::Ok)
                                      << "Reverted 2 model file(s)." << QStringList({model, "GRID,1\n", "edit other\n"})
                                      << QStringList({model, "GRID,1\n", "other\n"});
        // NoToAll answers for both model files at once: their edits are dropped, the disk keeps
        // the old texts, and the unrelated file stays open with its edit.
        QTest::newRow("close model") << "on_actionFileCloseModel_triggered" << int(QMessageBox::NoToAll)
                                     << "Closed 2 model file(s)." << QStringList({"edit other\n"})
                                     << QStringList({model, "GRID,1\n", "other\n"});
    }

    void modelCommandsWorkOnTheDocksModel()
    {
        QFETCH(QString, slot);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(QStringList, editorTexts);
        QFETCH(QStringList, diskTexts);
        QTemporaryDir dir;
        const QStringList paths {write(dir, "model.bdf", "SOL 101\nCEND\nBEGIN BULK\nINCLUDE 'active.bdf'\nENDDATA\n"),
                                 write(dir, "active.bdf", "GRID,1\n"), write(dir, "other.txt", "other\n")};
        MainWindow &window = shownWindow();
        {
            // The scope ends this answerer before the next one is created, so the dialogs of
            // opening are not counted with those of the command under test.
            ModalAnswerer answerer;
            answerer.acceptFile(paths.first());
            window.on_actionFileOpenModel_triggered();
            QVERIFY_ANSWERED(answerer);
        }
        // Opened last, so a file outside the model is the current window. The commands have to go
        // by the tree's model and not by the active window.
        QVERIFY(open(paths.last()));
        QCOMPARE(window.mdiArea->subWindowList().size(), 3);
        for (MdiSubWindow *sub : window.mdiArea->subWindowList()) {
            // A cursor made from the document starts at position 0, wherever the editor's own
            // cursor is, so the inserted text comes first.
            QTextCursor cursor(sub->editor->document());
            cursor.insertText("edit ");
        }

        window.statusBar()->clearMessage();
        ModalAnswerer answerer;
        if (answer)
            answerer.press(QMessageBox::StandardButton(answer));
        QVERIFY(QMetaObject::invokeMethod(&window, slot.toLatin1().constData()));
        QVERIFY_ANSWERED(answerer);
        // The list of expected texts also gives the number of windows: 3 after saving or
        // reverting, 1 after closing the model.
        QTRY_COMPARE(window.mdiArea->subWindowList().size(), editorTexts.size());
        QCOMPARE(window.statusBar()->currentMessage(), message);
        QStringList texts;
        for (MdiSubWindow *sub : window.mdiArea->subWindowList())
            texts << sub->editor->toPlainText();
        QCOMPARE(texts, editorTexts);
        // The paths and the expected disk texts share one order: model, include, other file.
        for (int i = 0; i < paths.size(); ++i) {
            QFile file(paths.at(i));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(file.readAll()), diskTexts.at(i));
        }
    }
};

QTEST_MAIN(TestMainWindowFiles)
#include "tst_mainwindowfiles.moc"
