/*
 * Drives a real main window through its menu actions, shortcuts and right clicks, then compares
 * what the editors, the tabs and the settings say afterwards. The tests share one fixture: init
 * resets the settings before a test, the test opens its files, and cleanup closes the fixture
 * before the next one starts. Two files are needed wherever a command must change the active
 * editor and leave the other alone. The menu tests go through rightClick, which reads the open
 * menu from a timer, and then compare the recorded entries with fixed lists.
 */
#include "editor/filelist.h"
#include "mainwindowfixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QListView>
#include <QMenu>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

using EditorState = std::function<bool(const Editor *)>;

// What a context menu offered: its entries (object names, or texts for entries of its own, "-"
// for separators) and the enabled state of each.
struct MenuSeen
{
    QStringList entries;
    QStringList enabled;
};

// Sends a right click to the widget at pos, and closes the menu that opens after recording it,
// first triggering the entry named choose when there is one.
MenuSeen rightClick(QWidget *widget, const QPoint &pos, const QString &choose = QString())
{
    MenuSeen seen;
    // The helper relies on sendEvent not returning while the menu is open: the timer then fires
    // inside the menu's own event loop, where the locals captured by reference are still alive. A
    // menu opened without blocking would be missed, since poll dies with this function and seen
    // would come back empty.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // The popup may not be up at the first tick, so the timer simply tries again 10 ms later.
        if (!menu)
            return;
        // Stopped before anything else, because a triggered command may run an event loop of its
        // own, and a further tick there would record a second popup into the same lists.
        poll.stop();
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            const QString name = action->isSeparator()
                ? QStringLiteral("-")
                : (action->objectName().isEmpty() ? action->text() : action->objectName());
            seen.entries << name;
            // Separators are actions too and can count as enabled, so they are left out here;
            // entries still shows where they stand.
            if (action->isEnabled() && !action->isSeparator())
                seen.enabled << name;
            if (name == choose)
                chosen = action;
        }
        // The menu is closed before the command runs, so that the command does not start with a
        // popup still open.
        menu->close();
        if (chosen)
            chosen->trigger();
    });
    poll.start();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
    return seen;
}

// Turns a document position into a point to click. cursorRect works in viewport coordinates, so
// the event has to go to the editor's viewport and not to the editor itself. The one pixel to the
// right puts the point just past the cursor's edge, on the side of the character that follows the
// position.
QPoint positionPoint(Editor *editor, int position)
{
    QTextCursor cursor(editor->document());
    cursor.setPosition(position);
    return editor->cursorRect(cursor).center() + QPoint(1, 0);
}

// The tab menu and the file list menu are both compared with this list, as a whole and in order,
// so an entry added to, moved in or removed from either menu has to be changed here too.
const QStringList fileMenuEntries = {"actionConfigureReadOnly",
                                     "-",
                                     "actionConfigureModelFile",
                                     "actionConfigureResultFile",
                                     "-",
                                     "actionConfigureEncoding",
                                     "actionConfigureLineEndings",
                                     "-",
                                     "actionFileSave",
                                     "actionFileSaveAs",
                                     "actionFileRevert",
                                     "actionFileClose"};

} // namespace

// Makes the function type storable in a QVariant, which a QTest data column needs. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(EditorState)

// The View commands and the context menus of the editor, the tabs and the file list.
class TestMainWindowView : public QObject
{
    Q_OBJECT

private:
    MainWindowFixture fixture;

    // Two files, the second active.
    void openTwo()
    {
        fixture.show();
        QVERIFY(fixture.open(QStringLiteral("a.bdf"), "GRID,1\n"));
        QVERIFY(fixture.open(QStringLiteral("b.bdf"), "GRID,2\n"));
    }

private slots:
    void initTestCase() { MainWindowFixture::nameApplication(); }

    void init() { MainWindowFixture::resetSettings(); }

    void cleanup() { fixture.close(); }

    // Builds two rows for each command, one with the stored default 0 and one with 1. With 0 the
    // toggle is expected to reach both editors, with 1 the active one alone. So
    // "actionViewGridlines, global" has allEditors true and "actionViewGridlines, per file" has it
    // false, while word wrap has false in both.
    void viewToggles_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<EditorState>("state");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("viewDefault");
        QTest::addColumn<bool>("allEditors");

        struct Row
        {
            const char *action;
            EditorState state;
            const char *key;
        };
        const QList<Row> rows = {
            {"actionViewSyntaxHighlighting", [](const Editor *e) { return e->syntaxHighlighted; },
             "view/syntaxHighlight"},
            {"actionViewGridlines", [](const Editor *e) { return e->gridLinesDisplayed; }, "view/gridLines"},
            {"actionViewLineHighlighting", [](const Editor *e) { return e->currentLineHighlighted; },
             "view/currentLineHighlight"},
            {"actionViewLineNumbers", [](const Editor *e) { return e->lineNumbersDisplayed; }, "view/lineNumbers"},
            {"actionViewFormattingMarks", [](const Editor *e) { return e->formattingMarksDisplayed; },
             "view/formatMarks"},
            {"actionViewLineWrap", [](const Editor *e) { return e->lineWrapMode() != QPlainTextEdit::NoWrap; },
             "view/lineWrap"},
        };
        for (const Row &row : rows) {
            // Word wrap has no global default: it always changes the active editor alone.
            const bool wrap = QByteArray(row.action) == "actionViewLineWrap";
            QTest::addRow("%s, global", row.action) << row.action << row.state << row.key << 0 << !wrap;
            QTest::addRow("%s, per file", row.action) << row.action << row.state << row.key << 1 << false;
        }
    }

    void viewToggles()
    {
        QFETCH(QString, action);
        QFETCH(EditorState, state);
        QFETCH(QString, key);
        QFETCH(int, viewDefault);
        QFETCH(bool, allEditors);

        // The key of the default is the row's key with a suffix, for example
        // "view/gridLinesDefault" for "view/gridLines". It is stored before the window and its
        // editors exist, so they start out with it.
        DSettings().setValue(key + QStringLiteral("Default"), viewDefault);
        openTwo();
        Editor *active = fixture.editor();
        Editor *other = fixture.window->mdiArea->subWindowList().first()->editor;
        // The target is the opposite of whatever the editor starts with, so the test holds for
        // commands that are on at first as well as for those that are off.
        const bool target = !state(active);
        const bool otherBefore = state(other);
        QAction *toggle = fixture.action(action);
        // The check mark must agree with the active editor before the toggle as well; otherwise
        // the comparison after it could pass by accident.
        QCOMPARE(toggle->isChecked(), !target);
        QVERIFY(toggle->isEnabled());

        toggle->trigger();
        QCOMPARE(toggle->isChecked(), target);
        QCOMPARE(state(active), target);
        QCOMPARE(state(other), allEditors ? target : otherBefore);
        // The plain key takes the new state in both modes, even when just one editor changed.
        QCOMPARE(DSettings().value(key).toBool(), target);
    }

    // A step is 10, so 100 becomes 110 or 90. The last two rows stand at the limits: 500 may not
    // grow to 510, and 10 may not shrink to 0.
    void zoom_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expected");
        QTest::newRow("in") << 100 << "actionViewZoomIn" << 110;
        QTest::newRow("out") << 100 << "actionViewZoomOut" << 90;
        QTest::newRow("in at 500") << 500 << "actionViewZoomIn" << 500;
        QTest::newRow("out at 10") << 10 << "actionViewZoomOut" << 10;
    }

    void zoom()
    {
        QFETCH(int, start);
        QFETCH(QString, action);
        QFETCH(int, expected);

        openTwo();
        auto *spinBox = fixture.window->findChild<QSpinBox *>(QStringLiteral("spinBoxViewZoom"));
        // The start value goes in through the spin box, and the next line makes sure that it
        // reached the active editor, so the limit rows really start at their limit.
        spinBox->setValue(start);
        QCOMPARE(fixture.editor()->zoom, start);
        fixture.action(action)->trigger();
        QCOMPARE(spinBox->value(), expected);
        QCOMPARE(fixture.editor()->zoom, expected);
        // The first file is in the background and must keep its zoom of 100.
        QCOMPARE(fixture.window->mdiArea->subWindowList().first()->editor->zoom, 100);
    }

    // Three files are needed to tell one step from two. Going back from index 2, a key handled
    // twice would end at 0 instead of 1; with two tabs a double step would land where it began and
    // look like no step at all.
    void tabs()
    {
        openTwo();
        QVERIFY(fixture.open(QStringLiteral("c.bdf"), "GRID,3\n"));
        MdiArea *area = fixture.window->mdiArea;
        const QList<MdiSubWindow *> windows = area->subWindowList();
        QCOMPARE(area->currentSubWindow(), windows.at(2));

        // The third tab is the last, so Next wraps round to index 0 and Previous wraps back to
        // index 2.
        fixture.action("actionViewNextTab")->trigger();
        QCOMPARE(area->currentSubWindow(), windows.at(0));
        fixture.action("actionViewPreviousTab")->trigger();
        QCOMPARE(area->currentSubWindow(), windows.at(2));

        // The keys move one tab, as the commands do.
        fixture.editor()->setFocus();
        QTest::keySequence(fixture.editor(), fixture.action("actionViewPreviousTab")->shortcut());
        QCOMPARE(area->currentSubWindow(), windows.at(1));
        // The active editor is now another one, so the focus and the target of the keys are
        // fetched again.
        fixture.editor()->setFocus();
        QTest::keySequence(fixture.editor(), fixture.action("actionViewNextTab")->shortcut());
        QCOMPARE(area->currentSubWindow(), windows.at(2));
    }

    // The anchor and position give the selection, and equal values mean a bare cursor. The goTo
    // column says whether Go to file is enabled: the line must begin with INCLUDE, in either case
    // and possibly after a "$", and nothing may be selected. A missing path does not disable it,
    // but a blank before the word does.
    void editorMenu_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("goTo");
        QTest::newRow("INCLUDE line") << "INCLUDE 'a.bdf'\n" << 2 << 2 << true;
        QTest::newRow("commented, lower case") << "$include 'a.bdf'\n" << 2 << 2 << true;
        QTest::newRow("INCLUDE without a path") << "INCLUDE\n" << 2 << 2 << true;
        QTest::newRow("with a selection") << "INCLUDE 'a.bdf'\n" << 0 << 5 << false;
        QTest::newRow("another card") << "GRID,1\n" << 2 << 2 << false;
        QTest::newRow("a blank before INCLUDE") << " INCLUDE 'a.bdf'\n" << 2 << 2 << false;
    }

    void editorMenu()
    {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(bool, goTo);

        fixture.show();
        QVERIFY(fixture.open(QStringLiteral("main.dat"), text.toLatin1()));
        Editor *editor = fixture.editor();
        MainWindowFixture::select(editor, anchor, position);
        // The click lands inside the selection: for 0 and 5 the integer division gives 2, plus 1
        // is 3. The bare cursor rows, with 2 and 2, also click at 3, on the same first line.
        const MenuSeen seen = rightClick(editor->viewport(), positionPoint(editor, (anchor + position) / 2 + 1));
        // Select All is listed by its text because that action has no object name; the other
        // commands are listed by theirs.
        QCOMPARE(seen.entries,
                 QStringList({"actionSearchQuickFind", "actionEditGoto", "-", "actionEditUndo", "actionEditRedo", "-",
                              "actionEditCut", "actionEditCopy", "actionEditPaste", "actionEditDelete", "-",
                              "Select All", "-", "actionEditComment", "actionEditUncomment", "-", "actionSearchTagAdd",
                              "actionSearchTagRemove", "actionSearchTagToggle"}));
        QCOMPARE(seen.enabled.contains("actionEditGoto"), goTo);
        QCOMPARE(seen.enabled.contains("actionEditCopy"), anchor != position);
    }

    // Right-click on an INCLUDE line, Go to file: the file opens as a model file.
    void editorMenuGoesToFile()
    {
        fixture.show();
        // This file is written to the folder but not opened, so the second window can come only
        // from the menu command.
        fixture.folder.write(QStringLiteral("sub/a.bdf"), "GRID,5\n");
        QVERIFY(fixture.open(QStringLiteral("main.dat"), "$ model\nINCLUDE 'sub/a.bdf'\n"));
        Editor *editor = fixture.editor();
        // The first line takes 8 characters with its line end, so position 12 is the fifth
        // character of the INCLUDE line.
        rightClick(editor->viewport(), positionPoint(editor, 12), QStringLiteral("actionEditGoto"));
        QTRY_COMPARE(fixture.window->mdiArea->subWindowList().size(), 2);
        const QSharedPointer<DFile> file = fixture.window->mdiArea->currentSubWindow()->file();
        QCOMPARE(file->path(), fixture.folder.filePath(QStringLiteral("sub/a.bdf")));
        QCOMPARE(file->type, DFile::NastranModel);
    }

    void editorMenuSelectsAll()
    {
        fixture.show();
        QVERIFY(fixture.open(QStringLiteral("a.bdf"), "GRID,1\nGRID,2\n"));
        Editor *editor = fixture.editor();
        rightClick(editor->viewport(), positionPoint(editor, 2), QStringLiteral("Select All"));
        // Two lines of 6 characters and two line ends make 14; selectedText holds a paragraph
        // separator for each line end, which counts as one character.
        QTRY_COMPARE(editor->textCursor().selectedText().size(), 14);
    }

    void fileMenuFromTab()
    {
        openTwo();
        QTabBar *tabBar = fixture.window->mdiArea->tabBar;
        // Tab 0 is clicked while tab 1 is active, so the check on the current window below shows
        // that the right click switched files.
        const MenuSeen seen = rightClick(tabBar, tabBar->tabRect(0).center());
        QCOMPARE(seen.entries, fileMenuEntries);
        // The menu is about the file of the tab clicked.
        QCOMPARE(fixture.window->mdiArea->currentSubWindow(), fixture.window->mdiArea->subWindowList().first());
        QVERIFY(seen.enabled.contains("actionFileSave"));
    }

    void fileMenuFromFileList()
    {
        openTwo();
        auto *view = fixture.window->fileList->findChild<QListView *>();
        QVERIFY(view);
        // An index that is not in the view gives an invalid rectangle, whose centre would be a
        // meaningless place to click, hence the check that follows.
        const QRect row = view->visualRect(view->model()->index(0, 0));
        QVERIFY(row.isValid());
        QCOMPARE(rightClick(view->viewport(), row.center()).entries, fileMenuEntries);
    }
};

// The class is declared in this source file, so the moc output with its meta-object code has to be
// included at the end.
QTEST_MAIN(TestMainWindowView)
#include "tst_mainwindowview.moc"
