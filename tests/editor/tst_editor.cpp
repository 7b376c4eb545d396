/*
 * Drives an Editor through edits, keys, wheel and menu events and checks its signals and its
 * fields. Settings are reset before each test; a test that needs others writes them before it asks
 * the fixture for an editor, so that they are in place when it is made. Most tests own the editor
 * through a unique_ptr, while those on focus and destruction hand it to a parent widget.
 * Selections are written as "start+length" strings and compared in list order. Tests that depend
 * on geometry or keyboard focus first show the window and wait for it.
 */
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/run/workpool.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "editor/dhighlighter.h"
#include "editor/editor.h"
#include "editorfixture.h"
#include "tests/support/poolhold.h"

#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSemaphore>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QtTest>
#include <malloc.h>
#include <memory>

namespace {

// "start+length" entries joined by blanks.
QVector<Editor::Selection> parseSelections(const QString &text)
{
    // An empty text gives an empty list. An entry has to hold a '+', since both parts are read
    // without a check: "5+3" becomes start 5, length 3.
    QVector<Editor::Selection> selections;
    for (const QString &entry : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(QLatin1Char('+'));
        selections.append({parts.at(0).toInt(), parts.at(1).toInt()});
    }
    return selections;
}

// The inverse of parseSelections. The list order is kept, so a comparison also covers how the
// editor sorts its selections.
QString describe(const QVector<Editor::Selection> &selections)
{
    QStringList entries;
    for (const Editor::Selection &s : selections)
        entries << QStringLiteral("%1+%2").arg(s.start).arg(s.length);
    return entries.join(QLatin1Char(' '));
}

} // namespace

class TestEditor : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and again before each data row, so settings
    // written by one row do not reach the next.
    void init() { EditorFixture::writeSettings({}); }

    void updateSelections_data()
    {
        QTest::addColumn<QString>("selections");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("added");
        QTest::addColumn<QString>("expected");

        // The edit is given as position, characters removed and characters added. A selection
        // touched inside keeps its start and drops to length 0, so it no longer covers text that
        // has changed.
        QTest::newRow("removal inside collapses") << "5+5" << 6 << 2 << 0 << "5+0";
        // The removal covers 3 to 7 and swallows the start at 5, so the empty selection moves to
        // the edit position 3.
        QTest::newRow("removal over the start collapses to the edit") << "5+3" << 3 << 4 << 0 << "3+0";
        // The shift is added minus removed: 1 - 3 = -2 takes the start from 10 to 8.
        QTest::newRow("removal before shifts") << "10+5" << 2 << 3 << 1 << "8+5";
        QTest::newRow("edit behind stays") << "0+3" << 5 << 1 << 0 << "0+3";
        // The borders count as outside. Text inserted at 5, right behind 2+3, leaves it alone, and
        // text inserted right at the start of a selection pushes it along whole.
        QTest::newRow("insertion at the end stays") << "2+3" << 5 << 0 << 4 << "2+3";
        QTest::newRow("insertion at the start shifts") << "5+3" << 5 << 0 << 2 << "7+3";
        QTest::newRow("insertion inside collapses") << "5+3" << 6 << 0 << 2 << "5+0";
        // One removal at 5 meets the three cases at once: 0+2 lies before it, 4+2 spans 4 to 6 and
        // collapses, 10+2 moves to 9.
        QTest::newRow("mixed") << "0+2 4+2 10+2" << 5 << 1 << 0 << "0+2 4+0 9+2";
        // Setting the list sorts it by start, so 0+30 comes first in the result. It contains the
        // edit and collapses, while 15+5 behind the edit moves to 13; a long selection must not
        // hide the later one from the shift.
        QTest::newRow("overlapping selections") << "15+5 0+30" << 10 << 2 << 0 << "0+0 13+5";
    }

    void updateSelections()
    {
        QFETCH(QString, selections);
        QFETCH(int, position);
        QFETCH(int, removed);
        QFETCH(int, added);
        QFETCH(QString, expected);

        // Forty characters, so that the longest selection of the rows, 0+30, fits. The document
        // itself is not edited; updateSelections is called directly with the numbers of a supposed
        // edit.
        std::unique_ptr<Editor> editor(fixture.editor(QString(40, QLatin1Char('x'))));
        editor->setSelections(parseSelections(selections), false);
        editor->updateSelections(position, removed, added);
        QCOMPARE(describe(editor->selections), expected);
    }

    // Edits reach the selections; colouring and detaching the highlighter do not.
    void selectionsFollowEditsOnly()
    {
        std::unique_ptr<Editor> editor(fixture.editor(QStringLiteral("GRID 'a'\n$ comment\nBEGIN BULK\n")));
        editor->setSelections(parseSelections("0+4 10+7 19+10"), true);
        editor->setSyntaxHighlighted(true);
        QCoreApplication::processEvents();
        // The highlighter is found as a child of the editor, so this lookup works only while
        // highlighting is switched on.
        auto *highlighter = editor->findChild<DHighlighter *>();
        QVERIFY(highlighter);
        for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next())
            highlighter->rehighlightBlock(block);
        editor->setSyntaxHighlighted(false);
        QCOMPARE(describe(editor->selections), QStringLiteral("0+4 10+7 19+10"));

        QTextCursor cursor(editor->document());
        // The new cursor stands at position 0, so the two characters go in right at the start of
        // the first selection and all three move by 2.
        cursor.insertText(QStringLiteral("ab"));
        QCOMPARE(describe(editor->selections), QStringLiteral("2+4 12+7 21+10"));
    }

    // A long list of selections that another replaces or a clear ends is freed on the pool, not on
    // the GUI thread: its memory stays until a pool thread is free.
    void longSelectionListFreedOnThePool_data()
    {
        QTest::addColumn<bool>("cleared");
        QTest::newRow("replaced") << false;
        QTest::newRow("cleared") << true;
    }

    void longSelectionListFreedOnThePool()
    {
#ifdef CORVALE_SANITIZED
        QSKIP("The sanitizers' allocator serves the list, so glibc's counts (mallinfo2) never see it.");
#endif
        QFETCH(bool, cleared);
        std::unique_ptr<Editor> editor(fixture.editor(QStringLiteral("GRID")));
        // 1 << 23 is 8,388,608 entries, large enough for glibc to give the list a mapping of its
        // own, which goes back to the system as soon as it is freed. That makes the moment of
        // freeing visible in hblkhd, the count of bytes in such mappings.
        const size_t listBytes = size_t(1 << 23) * sizeof(Editor::Selection);
        editor->setSelections(QVector<Editor::Selection>(1 << 23, {0, 1}), false);
        // The scroll bar's markers, which may be found on the pool from a copy of the list.
        WorkPool::global().waitForDone();
        // With every pool thread occupied, a free that is handed to the pool has to wait. Taken
        // only after waitForDone, since work still using a copy would share the list's memory and
        // keep it alive.
        std::unique_ptr<PoolHold> hold = std::make_unique<PoolHold>(WorkPool::global());
        QVERIFY(hold->holdsAll());
        const size_t mapped = mallinfo2().hblkhd;
        if (cleared)
            editor->clearSelections();
        else
            editor->setSelections(parseSelections("0+4"), false);
        // An unchanged count means the list has left the editor but was not freed on this thread.
        QCOMPARE(mallinfo2().hblkhd, mapped);
        // Releasing the threads lets the waiting free run.
        hold.reset();
        // Written as a sum because the counts are unsigned. At most is enough, as other mappings
        // may have gone too.
        QVERIFY(mallinfo2().hblkhd + listBytes <= mapped);
    }

    void zoom_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<int>("emitted");

        // Zoom is a percentage held between 10 and 500, and the point size follows from the base
        // of 10 points: 150 gives 15. A request outside the range is clamped and still signals
        // once.
        QTest::newRow("below the range") << 5 << 10 << 1 << 1;
        QTest::newRow("above the range") << 1000 << 500 << 50 << 1;
        QTest::newRow("150") << 150 << 150 << 15 << 1;
        // 10 * 105 / 100 is 10.5, which is cut to 10 points.
        QTest::newRow("105 truncates") << 105 << 105 << 10 << 1;
        // The editor starts at 100, so this request changes nothing and no signal may come.
        QTest::newRow("current value") << 100 << 100 << 10 << 0;
    }

    void zoom()
    {
        QFETCH(int, request);
        QFETCH(int, zoom);
        QFETCH(int, pointSize);
        QFETCH(int, emitted);

        std::unique_ptr<Editor> editor(fixture.editor(QStringLiteral("GRID")));
        QSignalSpy spy(editor.get(), &Editor::zoomChanged);
        editor->setZoom(request);
        QCOMPARE(editor->zoom, zoom);
        QCOMPARE(editor->font().pointSize(), pointSize);
        // The cached width has to follow the new font, since a stale one would no longer match the
        // characters shown.
        QCOMPARE(editor->charWidth, QFontMetrics(editor->font()).horizontalAdvance(QLatin1Char('0')));
        QCOMPARE(spy.count(), emitted);
    }

    void wheel_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("scrolled");

        QTest::newRow("ctrl notch up") << int(Qt::ControlModifier) << 120 << 110 << false;
        QTest::newRow("ctrl notch down") << int(Qt::ControlModifier) << -120 << 90 << false;
        // The wheel turns down here because the view starts at the top, where a turn up could not
        // move the scroll bar.
        QTest::newRow("no ctrl scrolls") << int(Qt::NoModifier) << -120 << 100 << true;
    }

    void wheel()
    {
        QFETCH(int, modifiers);
        QFETCH(int, angle);
        QFETCH(int, zoom);
        QFETCH(bool, scrolled);

        QStringList lines;
        // The 200 lines are far taller than the 200 pixel window, so there is something to scroll.
        for (int i = 0; i < 200; ++i)
            lines << QStringLiteral("GRID    %1").arg(i);
        std::unique_ptr<Editor> editor(fixture.editor(lines.join('\n')));
        editor->resize(400, 200);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        const int scrollValue = editor->verticalScrollBar()->value();

        const QPointF point(20, 20);
        // An angle of 120 is one notch and changes the zoom by 10. The pixel delta is left empty,
        // so only the angle carries the movement.
        QWheelEvent event(point, editor->viewport()->mapToGlobal(point.toPoint()), QPoint(), QPoint(0, angle),
                          Qt::NoButton, Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, false);
        QApplication::sendEvent(editor->viewport(), &event);
        QCOMPARE(editor->zoom, zoom);
        QCOMPARE(editor->verticalScrollBar()->value() != scrollValue, scrolled);
    }

    void tabKeys_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("tabStop");
        QTest::addColumn<bool>("behavior");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("inserted");

        const int tab = Qt::Key_Tab, backtab = Qt::Key_Backtab, shift = Qt::ShiftModifier, none = Qt::NoModifier;
        // Spaces fill up to the next multiple of the tab stop: column 3 with stop 8 needs 5. At
        // column 8 the cursor is already on a stop, so a full 8 are inserted.
        QTest::newRow("tab to the next stop") << "abc" << 8 << true << tab << none << "     ";
        QTest::newRow("tab at a stop") << "abcdefgh" << 8 << true << tab << none << "        ";
        QTest::newRow("tab stop 4") << "ab" << 4 << true << tab << none << "  ";
        // Columns are counted as shown, not as characters: the tab reaches column 8 and "ab"
        // column 10, so 6 spaces lead to 16.
        QTest::newRow("tab after a tab") << "\tab" << 8 << true << tab << none << "      ";
        // The flag decides which key does what. When true, Tab inserts spaces and Backtab a tab
        // character; when false, the two change places. Shift with Tab may arrive as either key
        // code, so both are tried.
        QTest::newRow("backtab inserts a tab") << "abc" << 8 << true << backtab << shift << "\t";
        QTest::newRow("plain tab inserts a tab") << "abc" << 8 << false << tab << none << "\t";
        QTest::newRow("shift+tab inserts spaces") << "abc" << 8 << false << tab << shift << "     ";
        QTest::newRow("backtab inserts spaces") << "abc" << 8 << false << backtab << shift << "     ";
    }

    void tabKeys()
    {
        QFETCH(QString, before);
        QFETCH(int, tabStop);
        QFETCH(bool, behavior);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, inserted);

        EditorFixture::writeSettings({{"editor/tabStop", tabStop}});
        // The second line keeps the cursor away from the end of the document, and only the first
        // line is compared.
        std::unique_ptr<Editor> editor(fixture.editor(before + QStringLiteral("\nnext")));
        QCOMPARE(editor->tabStop, tabStop);
        editor->tabBehavior = behavior;
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(before.length());
        editor->setTextCursor(cursor);

        QTest::keyClick(editor.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(editor->document()->firstBlock().text(), before + inserted);
    }

    void currentLineShading_data()
    {
        QTest::addColumn<QVariant>("shading");
        QTest::addColumn<bool>("on");

        // An empty variant is not written below, so this row runs with the setting absent.
        QTest::newRow("missing") << QVariant() << false;
        QTest::newRow("invalid") << QVariant(QStringLiteral("no colour")) << false;
        QTest::newRow("valid") << QVariant(QColor(255, 255, 160)) << true;
    }

    void currentLineShading()
    {
        QFETCH(QVariant, shading);
        QFETCH(bool, on);

        if (shading.isValid())
            EditorFixture::writeSettings({{"view/currentLineShading", shading}});
        std::unique_ptr<Editor> editor(fixture.editor(QStringLiteral("GRID")));
        editor->setCurrentLineHighlighted(true);
        // Asking for the highlight is not enough: without a valid colour it stays off.
        QCOMPARE(editor->currentLineHighlighted, on);
        QCOMPARE(editor->currentLineColor.isValid(), on);
    }

    void defaultFontHasFixedPitch()
    {
        std::unique_ptr<Editor> editor(fixture.editorWithDefaultFont(QStringLiteral("GRID")));
        const QFontMetrics metrics(editor->font());
        // QFontInfo describes the font that was really matched, whereas QFont only repeats what
        // was asked for.
        QVERIFY(QFontInfo(editor->font()).fixedPitch());
        QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
        QCOMPARE(editor->charWidth, metrics.horizontalAdvance(QLatin1Char('0')));
        QCOMPARE(editor->font().pointSize(), editor->basePointSize);
    }

    void rebindingClampsSelectionsAndDropsCursors()
    {
        // A valid shading colour is needed, as current line highlighting would otherwise stay off
        // and there would be no line cursor to drop.
        EditorFixture::writeSettings({{"view/currentLineShading", QColor(255, 255, 160)}});
        std::unique_ptr<Editor> editor(
            fixture.editor(QStringLiteral("GRID    1\nGRID    2\n$ c\nGRID    3\nGRID    4\nGRID    5\n")));
        editor->setCurrentLineHighlighted(true);
        editor->setCardHighlighting(true);
        QTextCursor cursor = editor->textCursor();
        // Position 35 lies in the card GRID 4 and position 5 in GRID 1. Moving from one to the
        // other gives the editor a previous card as well as a current one.
        cursor.setPosition(35);
        editor->setTextCursor(cursor);
        cursor.setPosition(5);
        editor->setTextCursor(cursor);
        QVERIFY(!editor->lastLineCursor.isNull());
        QVERIFY(!editor->currentCardCursor.isNull());
        QVERIFY(!editor->previousCardCursor.isNull());
        editor->setSelections(parseSelections("30+5 1+2 8+6"), false);

        QSharedPointer<DFile> shorter = DFileFactory::getFile(fixture.writeFile(QStringLiteral("GRID    7\n")), false);
        editor->setFile(shorter);
        QCOMPARE(editor->document(), shorter->document());
        // The new text has 10 characters. 1+2 fits and stays; 8+6 would end at 14 and becomes
        // empty at 10 instead of being cut to 8+2; 30+5 starts beyond the end and becomes empty
        // there too.
        QCOMPARE(describe(editor->selections), QStringLiteral("1+2 10+0 10+0"));
        // These cursors belonged to the old document and must not be used on the new one.
        QVERIFY(editor->lastLineCursor.isNull());
        QVERIFY(editor->previousCardCursor.isNull());
        QVERIFY(editor->currentCardCursor.isNull());
        QCOMPARE(editor->currentBlockNumber, 0);
    }

    void contextMenu_data()
    {
        QTest::addColumn<int>("requestAt");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("selected");

        // The selection covers 4 to 8 with the edit cursor at 8. A request inside it leaves both
        // alone, so the menu can act on the selection; one outside moves the cursor to the spot
        // and drops the selection.
        QTest::newRow("inside the selection") << 6 << 8 << true;
        QTest::newRow("before the selection") << 1 << 1 << false;
        QTest::newRow("after the selection") << 12 << 12 << false;
    }

    void contextMenu()
    {
        QFETCH(int, requestAt);
        QFETCH(int, position);
        QFETCH(bool, selected);

        std::unique_ptr<Editor> editor(fixture.editor(QStringLiteral("GRID    1       0\n")));
        editor->resize(400, 200);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(4);
        cursor.setPosition(8, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        // textCursor() returned a copy, so this only serves to find the point and leaves the
        // editor's own cursor where it is.
        cursor.setPosition(requestAt);
        // Half a character to the right of the cursor line, so that the point falls on a
        // character.
        const QPoint point = editor->cursorRect(cursor).center() + QPoint(editor->charWidth / 2, 0);

        QSignalSpy spy(editor.get(), &QWidget::customContextMenuRequested);
        // Sent to the viewport and in its coordinates, which are also those the signal has to
        // carry.
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, editor->viewport()->mapToGlobal(point));
        QApplication::sendEvent(editor->viewport(), &event);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toPoint(), point);
        QCOMPARE(editor->textCursor().position(), position);
        QCOMPARE(editor->textCursor().hasSelection(), selected);
    }

    // Shift+F10 asks for the menu at the edit cursor and keeps the selection.
    void shiftF10OpensTheContextMenu()
    {
        std::unique_ptr<Editor> editor(fixture.editor(QStringLiteral("GRID    1       0\n")));
        editor->resize(400, 200);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(4);
        cursor.setPosition(8, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);

        QSignalSpy spy(editor.get(), &QWidget::customContextMenuRequested);
        QTest::keyClick(editor.get(), Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(spy.count(), 1);
        // cursor still ends at 8, the edit position, so its rectangle is where the menu belongs.
        QCOMPARE(spy.at(0).at(0).toPoint(), editor->cursorRect(cursor).center());
        QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("    "));
        QCOMPARE(editor->toPlainText(), QStringLiteral("GRID    1       0\n"));
    }

    // The text cursor shows, and overwrite applies, in the focused editor only.
    void focus()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        Editor *first = fixture.editor(QStringLiteral("GRID"));
        Editor *second = fixture.editor(QStringLiteral("CBAR"));
        // The layout makes the window the owner of both editors, so no unique_ptr may hold them.
        layout->addWidget(first);
        layout->addWidget(second);
        // Turning this on makes overwriteMode() true, but only while the editor has the focus.
        first->setInsertMode(true);
        window.show();
        // A widget gets keyboard focus only in the active window, so the window is activated and
        // waited for first.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));

        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        QCOMPARE(first->cursorWidth(), 1);
        QVERIFY(first->overwriteMode());
        second->setFocus();
        QTRY_VERIFY(second->hasFocus());
        QCOMPARE(first->cursorWidth(), 0);
        QVERIFY(!first->overwriteMode());
        QCOMPARE(second->cursorWidth(), 1);
        // Unlike the cursor width, this flag stays set in an editor that has lost the focus to its
        // neighbour.
        QVERIFY(first->hasAppFocus && second->hasAppFocus);
    }

    // A closed sub-window owns the editor and then its document; deleting it must not reach the
    // dead editor (checked under the address sanitizer too).
    void destructionBeforeDocument()
    {
        auto *parent = new QWidget;
        Editor *editor = fixture.editor(QStringLiteral("GRID    1 'q'\n$ c\nBEGIN BULK\n"), parent);
        editor->setSyntaxHighlighted(true);
        QCoreApplication::processEvents();
        editor->setSelections(parseSelections("0+4 5+3 16+10"), true);
        parent->show();
        editor->setFocus();
        // Held until the end of the test, so the file object outlives both the editor and the
        // document.
        QSharedPointer<DFile> file = editor->file;
        QPointer<DDocument> document = editor->document();
        file->unloadDocument();
        // Children are deleted in list order. Giving the document its parent only now puts it
        // behind the editor, so the editor goes first; the next check makes sure of that order.
        document->setParent(parent);
        QCOMPARE(parent->children().indexOf(editor) < parent->children().indexOf(document.data()), true);

        delete parent;
        // The QPointer turns null when the document is deleted, which shows that the parent really
        // took it down.
        QVERIFY(document.isNull());
    }

private:
    EditorFixture fixture;
};

QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
