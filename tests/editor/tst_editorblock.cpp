/*
 * Drives a shown Editor with synthetic mouse and key events to test rectangular block selection,
 * then reads back the block's lines and columns, the text, the clipboard and the emitted signals.
 * Where a test has a _data function it runs once per table row, and Command values carry the steps
 * that a row performs on its editor. The helpers turn lines and columns into viewport pixels, so
 * an editor has to be shown and laid out before they are used, which shown() takes care of.
 * Settings and clipboard are set anew before each row, so rows don't depend on each other.
 */
#include "core/text/ddocument.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "editor/editor.h"
#include "editor/headerarea.h"
#include "editorfixture.h"

#include <QClipboard>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

using Command = std::function<void(Editor *)>;

// A viewport point on a line, at the left edge of a character column (also beyond the line end).
QPoint columnPoint(Editor *editor, int line, int column)
{
    // A QTextCursor made from a block stands at its start, so this rectangle gives column 0 in
    // viewport coordinates. The added pixel moves the point off the column's border: with a
    // charWidth of 7, column 3 gives left + 22.
    const QRect start = editor->cursorRect(QTextCursor(editor->document()->findBlockByNumber(line)));
    return QPoint(start.left() + column * editor->charWidth + 1, start.center().y());
}

// Both arguments are document positions, line breaks included. The cursor ends at position, so an
// anchor greater than position gives a backward selection.
void select(Editor *editor, int anchor, int position)
{
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(anchor);
    // Without KeepAnchor this call would move the anchor along and leave nothing selected.
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}

// Reads the block's own cursor, since textCursor() has no selection while a block is active.
// selectionStart() and selectionEnd() are ordered by position, so the first line comes first even
// for a block dragged upwards.
int blockLine(Editor *editor, bool last)
{
    const QTextCursor &c = editor->blockCursor;
    return editor->document()->findBlock(last ? c.selectionEnd() : c.selectionStart()).blockNumber();
}

// "first-last:start-end" of the active block, or "none".
QString describeBlock(Editor *editor)
{
    // Tested first, so that "none" is reported whatever the cursor and the columns hold outside
    // block mode.
    if (!editor->blockMode)
        return QStringLiteral("none");
    // Lines count from 0 and the end column is exclusive, so field 3 over three lines reads
    // "0-2:16-24".
    return QStringLiteral("%1-%2:%3-%4")
        .arg(blockLine(editor, false))
        .arg(blockLine(editor, true))
        .arg(editor->startColumn())
        .arg(editor->endColumn());
}

// Sends the press alone; several tests look at the block right after it, with the button still
// down.
void press(Editor *editor, int line, int column, Qt::KeyboardModifiers modifiers)
{
    QTest::mousePress(editor->viewport(), Qt::LeftButton, modifiers, columnPoint(editor, line, column));
}

void drag(Editor *editor, int line, int column, Qt::KeyboardModifiers modifiers)
{
    // Built by hand because QTest::mouseMove() takes no modifiers. No button causes a move, hence
    // NoButton, while the held left button goes into the buttons state that tells a drag from a
    // hover.
    QMouseEvent move(QEvent::MouseMove, columnPoint(editor, line, column), Qt::NoButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(editor->viewport(), &move);
}

void release(Editor *editor, int line, int column, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseRelease(editor->viewport(), Qt::LeftButton, modifiers, columnPoint(editor, line, column));
}

// An Alt+press block from one corner dragged to the other.
void altBlock(Editor *editor, int line, int column, int toLine, int toColumn)
{
    // The pressed corner stays fixed while the drag moves the other one. The release repeats the
    // drag's place, so that it names no third point.
    press(editor, line, column, Qt::AltModifier);
    drag(editor, toLine, toColumn, Qt::AltModifier);
    release(editor, toLine, toColumn, Qt::AltModifier);
}

// Double-clicks the ruler in a field (0: left of the text, 11: beyond field 10).
void clickField(Editor *editor, int field)
{
    // The x of column 0 is measured in the viewport but used on the ruler, so it fits only while
    // both share the same left origin.
    const int left = editor->cursorRect(QTextCursor(editor->document())).left() + 1;
    // Aims at the middle of a field of 8 columns: field 2 gives (2 - 1) * 8 + 4 = column 12, and
    // field 11 gives column 84, past the 80 columns of fields 1 to 10.
    const int x = field == 0 ? 0 : left + (field - 1) * 8 * editor->charWidth + 4 * editor->charWidth;
    QTest::mouseDClick(editor->headerArea, Qt::LeftButton, Qt::NoModifier, QPoint(x, 3));
}

// Runs a command with Alt held, as the application's keyboard state tells it.
void withAlt(Editor *editor, bool alt, const Command &command)
{
    // A direct call such as copy() carries no modifiers, so Alt has to be held in the
    // application's state around it. The release afterwards keeps it from leaking into later
    // steps.
    if (alt)
        QTest::keyPress(editor, Qt::Key_Alt, Qt::AltModifier);
    command(editor);
    if (alt)
        QTest::keyRelease(editor, Qt::Key_Alt, Qt::NoModifier);
}

// Runs mouse steps in a text area's viewport, "p1:3" a press on line 1 at column 3: p press,
// P Shift+press, m move with the button held, r release, d double click, w a wait past the double
// click's interval.
void mouseSteps(QPlainTextEdit *edit, const QString &steps)
{
    // The events go straight to the viewport, so two presses never turn into a double click by
    // themselves; a d step has to be written out. A column must exist on its line, because it is
    // simply added to the line's first position.
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        if (step == QLatin1String("w")) {
            // A press soon after a double click at the same spot counts as a triple click; the
            // extra 50 ms make sure the interval is over.
            QTest::qWait(QApplication::doubleClickInterval() + 50);
            continue;
        }
        const QStringList place = step.mid(1).split(QLatin1Char(':'));
        QTextCursor at(edit->document()->findBlockByNumber(place.at(0).toInt()));
        at.setPosition(at.position() + place.at(1).toInt());
        // Computed from the widget's own cursorRect() when the step runs, so scrolling caused by
        // earlier steps is taken into account. The extra pixel leans towards the character after
        // the position.
        const QPoint point = edit->cursorRect(at).center() + QPoint(1, 0);
        const QChar kind = step.at(0);
        const Qt::KeyboardModifiers modifiers = kind == QLatin1Char('P') ? Qt::ShiftModifier : Qt::NoModifier;
        // Letters other than m, r and d end up as a press, which covers both p and P.
        const QEvent::Type type = kind == QLatin1Char('m') ? QEvent::MouseMove
            : kind == QLatin1Char('r')                     ? QEvent::MouseButtonRelease
            : kind == QLatin1Char('d')                     ? QEvent::MouseButtonDblClick
                                                           : QEvent::MouseButtonPress;
        // button names the one that changed, so a move has none. buttons is the state after the
        // event, so a release has none left.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, edit->viewport()->mapToGlobal(point), button, buttons, modifiers);
        QApplication::sendEvent(edit->viewport(), &event);
    }
}

// The anchor comes first, so the same range selected backwards reads differently: "19-3" is not
// "3-19".
QString describeSelection(const QPlainTextEdit *edit)
{
    const QTextCursor cursor = edit->textCursor();
    return QStringLiteral("%1-%2").arg(cursor.anchor()).arg(cursor.position());
}

} // namespace

// QTest::addColumn() and QFETCH need the type to be known to Qt's meta-type system. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(Command)

class TestEditorBlock : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. The known clipboard text
    // keeps an earlier copy from passing for a new one.
    void init()
    {
        EditorFixture::writeSettings({});
        QApplication::clipboard()->setText(QStringLiteral("before"));
    }

    // Secures what withAlt() relies on: the simulated key shows up in the application's keyboard
    // state and is gone after the release.
    void altIsSeen()
    {
        std::unique_ptr<Editor> editor(shown(QStringLiteral("x")));
        // QVERIFY returns from the lambda only, so the check after this line runs even if this one
        // fails.
        withAlt(editor.get(), true, [](Editor *) { QVERIFY(QGuiApplication::keyboardModifiers() & Qt::AltModifier); });
        QVERIFY(!(QGuiApplication::keyboardModifiers() & Qt::AltModifier));
    }

    // anchor and position are document positions that become the block's corners. width is the
    // block's width in columns, expected from the signal even where lines give shorter pieces.
    void blockCopy_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("zoom");

        const QString cards = QStringLiteral("GRID    1       0.\nCQUAD4  22      3\nFORCE   100     7");
        QTest::newRow("fields") << cards << 8 << 53 << false << "1       \n22      \n100     " << 8 << 100;
        // Below 50 % a character is narrower than the document margin.
        QTest::newRow("fields at zoom 30") << cards << 8 << 53 << false << "1       \n22      \n100     " << 8 << 30;
        QTest::newRow("fields at zoom 10") << cards << 8 << 53 << false << "1       \n22      \n100     " << 8 << 10;
        QTest::newRow("short lines give empty pieces")
            << "0123456789\nab\n\n0123456789" << 4 << 22 << false << "456\n\n\n456" << 3 << 100;
        // Line 1 holds a tab from column 1 to 8: the block's columns 6 to 9 cut it.
        const QString tabbed = QStringLiteral("0123456789abcdef\na\tbcdefgh");
        // Position 20 lies before the c, at column 9 because of the tab. Columns 6 and 7 fall
        // inside the tab: a plain copy drops them, a copy with Alt fills them with blanks, and the
        // width is 3 either way.
        QTest::newRow("tab without Alt") << tabbed << 6 << 20 << false << "678\nb" << 3 << 100;
        QTest::newRow("tab with Alt") << tabbed << 6 << 20 << true << "678\n  b" << 3 << 100;
        QTest::newRow("one line") << cards << 0 << 4 << false << "GRID" << 4 << 100;
        // Position 10 is column 0 of the empty last line. The corners are thus columns 1 and 0, a
        // block one column wide over three lines.
        QTest::newRow("ending at a line start") << "0123\n0123\n" << 1 << 10 << false << "0\n0\n" << 1 << 100;
    }

    void blockCopy()
    {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(bool, alt);
        QFETCH(QString, clipboard);
        QFETCH(int, width);
        QFETCH(int, zoom);

        std::unique_ptr<Editor> editor(shown(text));
        // The zoom comes before the block is made, so that the corners are turned into columns at
        // the zoomed character width.
        editor->setZoom(zoom);
        select(editor.get(), anchor, position);
        // The existing selection becomes the block, which is why select() comes first. The text
        // cursor keeps no selection of its own.
        editor->setBlockMode(true);
        QVERIFY(editor->blockMode);
        QVERIFY(!editor->textCursor().hasSelection());
        QSignalSpy spy(editor.get(), &Editor::columnCopyAvailable);
        withAlt(editor.get(), alt, [](Editor *e) { e->copy(); });
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        QCOMPARE(spy.count(), 1);
        // Pieces can be shorter than the block, as in "678\nb", so the text alone does not always
        // tell the width; the signal carries it.
        QCOMPARE(spy.at(0).at(0).toInt(), width);
        QCOMPARE(editor->document()->toPlainText(), text);
        QVERIFY(editor->blockMode);
    }

    // setup places the cursor or leaves a block to be replaced. width is the value of
    // columnCopyWidth at the paste, and 0 stands for an ordinary paste.
    void columnPaste_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Command>("setup");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<QString>("expected");

        const QString two = QStringLiteral("abcdefgh\nabcdefgh");
        const auto at = [](int position) { return Command([position](Editor *e) { select(e, position, position); }); };
        // The pieces are filled to 3 columns, "XY " and "Z  ", so the rest of both lines moves
        // right by the same amount.
        QTest::newRow("inside lines") << two << at(2) << "XY\nZ" << 3 << false << "abXY cdefgh\nabZ  cdefgh";
        QTest::newRow("at a line end") << "abcdefgh\nab" << at(4) << "XYZ\nQ" << 3 << false << "abcdXYZefgh\nab  Q";
        // An empty piece adds nothing to a line that ends before the column, not even blanks.
        // Inside a line, as in the next row, it still pushes the rest right by the full width.
        QTest::newRow("empty piece at a line end") << "abcdefgh\nab" << at(4) << "XYZ\n"
                                                   << 3 << false << "abcdXYZefgh\nab";
        QTest::newRow("empty piece inside a line")
            << two << at(4) << "\nXYZ" << 3 << false << "abcd   efgh\nabcdXYZefgh";
        // One line has to take three pieces, so two lines are added, indented to column 2.
        QTest::newRow("below the last line")
            << "abcdefgh" << at(2) << "XY\nZW\nQ" << 2 << false << "abXYcdefgh\n  ZW\n  Q";
        // Field 2 (columns 8 to 16) is cleared; the first line ends before it.
        QTest::newRow("after a cleared block")
            << "01\n0123456789abcdefXYZ\n0123456789abcdefXYZ" << Command([](Editor *e) { clickField(e, 2); })
            << "AB\nCD\nEF" << 2 << false << "01      AB\n01234567CDXYZ\n01234567EFXYZ";
        // Without a width the text goes in at the cursor as it is, and its line break splits the
        // line. The next row has a width, but Alt asks for the same ordinary paste.
        QTest::newRow("width 0 pastes normally") << two << at(2) << "XY\nZ" << 0 << false << "abXY\nZcdefgh\nabcdefgh";
        QTest::newRow("Alt pastes normally") << two << at(2) << "XY\nZ" << 3 << true << "abXY\nZcdefgh\nabcdefgh";
    }

    void columnPaste()
    {
        QFETCH(QString, text);
        QFETCH(Command, setup);
        QFETCH(QString, clipboard);
        QFETCH(int, width);
        QFETCH(bool, alt);
        QFETCH(QString, expected);

        std::unique_ptr<Editor> editor(shown(text));
        setup(editor.get());
        QApplication::clipboard()->setText(clipboard);
        // Set directly, since this test connects neither columnCopyAvailable nor the clipboard to
        // it.
        editor->columnCopyWidth = width;
        withAlt(editor.get(), alt, [](Editor *e) { e->paste(); });
        QCOMPARE(editor->document()->toPlainText(), expected);
        QVERIFY(!editor->blockMode);
        // A single undo has to take back the insertions on all lines, and also the removal of the
        // field in the row that starts from a block.
        editor->document()->undo();
        QCOMPARE(editor->document()->toPlainText(), text);
    }

    // Copying a field and pasting it as a column moves the field to the right, as one step.
    void copyAndPasteColumns()
    {
        std::unique_ptr<Editor> editor(shown(QStringLiteral("GRID    1       0.\nGRID    2       1.")));
        // The signal sets the width and a clipboard change resets it to 0. The 8 checked below
        // thus needs copy() to fill the clipboard first and announce the width afterwards.
        connect(editor.get(), &Editor::columnCopyAvailable, editor.get(), [&](int w) { editor->columnCopyWidth = w; });
        connect(QApplication::clipboard(), &QClipboard::dataChanged, editor.get(),
                [&] { editor->columnCopyWidth = 0; });
        clickField(editor.get(), 2);
        editor->copy();
        QCOMPARE(editor->columnCopyWidth, 8);
        // The plain press ends the block, so the paste inserts at column 16 and field 2 stays.
        // With the block still active the paste would replace it.
        press(editor.get(), 0, 16, Qt::NoModifier);
        QVERIFY(!editor->blockMode);
        editor->paste();
        QCOMPARE(editor->document()->toPlainText(),
                 QStringLiteral("GRID    1       1       0.\nGRID    2       2       1."));
    }

    // Copying has to work in a read-only editor, while the editing keys and direct calls after it
    // must leave both the text and the block as they are.
    void readOnly()
    {
        const QString text = QStringLiteral("0123456789\n0123456789");
        std::unique_ptr<Editor> editor(shown(text));
        editor->setReadOnly(true);
        select(editor.get(), 2, 16);
        editor->setBlockMode(true);
        QSignalSpy spy(editor.get(), &Editor::columnCopyAvailable);
        QTest::keyClick(editor.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("234\n234"));
        QCOMPARE(spy.count(), 1);
        // With a width set, Ctrl+V asks for a column paste, so this path is tried against the
        // read-only state as well.
        editor->columnCopyWidth = 3;
        QTest::keyClick(editor.get(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(editor.get(), Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(editor.get(), Qt::Key_Backspace);
        QTest::keyClick(editor.get(), Qt::Key_Q);
        editor->clearColumnText();
        editor->clearText();
        QCOMPARE(editor->document()->toPlainText(), text);
        QVERIFY(editor->blockMode);
    }

    // Field 3 covers columns (3 - 1) * 8 = 16 to 24. Fields 0 and 11 lie outside the ten fields,
    // where a double click must not start a block.
    void columnMend_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("block");

        for (int zoom : {100, 50, 30, 10}) {
            QTest::addRow("zoom %d, field 3", zoom) << zoom << 3 << "0-2:16-24";
            QTest::addRow("zoom %d, left of the text", zoom) << zoom << 0 << "none";
            QTest::addRow("zoom %d, beyond field 10", zoom) << zoom << 11 << "none";
        }
    }

    void columnMend()
    {
        QFETCH(int, zoom);
        QFETCH(int, field);
        QFETCH(QString, block);

        // Columns 16 to 24 hold GHIJKLMN on the outer lines. The middle line ends at column 20 and
        // gives only GHIJ.
        const QString line = QStringLiteral("0123456789abcdefGHIJKLMNopqrstuv");
        std::unique_ptr<Editor> editor(shown(line + QStringLiteral("\n0123456789abcdefGHIJ\n") + line));
        editor->setGridlinesDisplayed(true);
        editor->setZoom(zoom);
        // clickField() multiplies by charWidth; with 0, fields 1 to 11 would share one pixel.
        QVERIFY(editor->charWidth >= 1);
        clickField(editor.get(), field);
        QCOMPARE(describeBlock(editor.get()), block);
        // Rows that expect "none" are fully checked by now and have nothing to copy.
        if (!editor->blockMode)
            return;
        editor->copy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("GHIJKLMN\nGHIJ\nGHIJKLMN"));

        // Zooming keeps the block's columns.
        editor->setZoom(zoom == 100 ? 30 : 100);
        // The zoom has changed in every row that gets here, from 100 to 30 or from a lower one to
        // 100, so the block must not depend on the pixels it was picked at.
        QCOMPARE(describeBlock(editor.get()), block);
        editor->setZoom(500);
        QCOMPARE(describeBlock(editor.get()), block);
        editor->copy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("GHIJKLMN\nGHIJ\nGHIJKLMN"));
    }

    // A field picked on the ruler spans the whole file, and the view stays where the user is.
    void fieldKeepsTheView()
    {
        QString text;
        for (int line = 0; line < 400; ++line)
            text += QStringLiteral("GRID    %1       0.      1.\n").arg(line, 8);
        std::unique_ptr<Editor> editor(shown(text));
        editor->setGridlinesDisplayed(true);
        QScrollBar *scroll = editor->verticalScrollBar();
        // A third of the way down is away from both ends, so a jump to either corner of the block
        // would change the value. At 0 a jump to the top would go unnoticed.
        scroll->setValue(scroll->maximum() / 3);
        const int before = scroll->value();
        QVERIFY(before > 0);
        clickField(editor.get(), 3);
        // The text ends with a line break, so 400 written lines make 401, and the last one, number
        // 400, is empty.
        QCOMPARE(describeBlock(editor.get()), QStringLiteral("0-400:16-24"));
        QCOMPARE(scroll->value(), before);
    }

    // The expected cursor is a document position. The lines start at 0, 11, 22 and 33, and the
    // last one holds only "ab".
    void blockKeys_data()
    {
        QTest::addColumn<Command>("keys");
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");

        // The sequence is captured by value because the Command runs later, when this function has
        // returned.
        const auto keys = [](QVector<QPair<Qt::Key, Qt::KeyboardModifiers>> sequence) {
            return Command([sequence](Editor *e) {
                for (const auto &key : sequence)
                    QTest::keyClick(e, key.first, key.second);
            });
        };
        const Qt::KeyboardModifiers shift = Qt::ShiftModifier, none = Qt::NoModifier;
        const auto right = qMakePair(Qt::Key_Right, shift);
        const QString text = QStringLiteral("0123456789\n0123456789\n0123456789\nab");

        // The block starts empty at column 2 of line 0 (position 2).
        QTest::newRow("shift+right") << keys({right, right, right}) << "0-0:2-5" << text << 5;
        QTest::newRow("shift+left") << keys({right, right, right, {Qt::Key_Left, shift}}) << "0-0:2-4" << text << 4;
        QTest::newRow("shift+left at the line start")
            << keys({{Qt::Key_Home, shift}, {Qt::Key_Left, shift}}) << "0-0:0-2" << text << 0;
        QTest::newRow("shift+end") << keys({{Qt::Key_End, shift}}) << "0-0:2-10" << text << 10;
        QTest::newRow("shift+home") << keys({right, {Qt::Key_Home, shift}}) << "0-0:0-2" << text << 0;
        QTest::newRow("shift+right beyond the line end")
            << keys({{Qt::Key_End, shift}, right, right}) << "0-0:2-12" << text << 10;
        QTest::newRow("shift+down") << keys({right, right, right, {Qt::Key_Down, shift}, {Qt::Key_Down, shift}})
                                    << "0-2:2-5" << text << 27;
        QTest::newRow("shift+down into a short line")
            << keys({right, right, right, {Qt::Key_Down, shift}, {Qt::Key_Down, shift}, {Qt::Key_Down, shift}})
            << "0-3:2-5" << text << 35;
        QTest::newRow("typing replaces the block")
            << keys({right, right, right, {Qt::Key_Down, shift}, {Qt::Key_X, none}}) << "none"
            << "01x56789\n0156789\n0123456789\nab" << 3;
        QTest::newRow("backspace clears it")
            << keys({right, right, {Qt::Key_Down, shift}, {Qt::Key_Backspace, none}}) << "none"
            << "01456789\n01456789\n0123456789\nab" << 2;
        // After two steps the cursor is at 4. The plain arrow moves on from there to 5 instead of
        // only dropping the block.
        QTest::newRow("an unshifted arrow ends it")
            << keys({right, right, {Qt::Key_Right, none}}) << "none" << text << 5;
        QTest::newRow("escape keeps it") << keys({right, {Qt::Key_Escape, none}}) << "0-0:2-3" << text << 3;
    }

    void blockKeys()
    {
        QFETCH(Command, keys);
        QFETCH(QString, block);
        QFETCH(QString, text);
        QFETCH(int, cursor);

        const QString before = QStringLiteral("0123456789\n0123456789\n0123456789\nab");
        std::unique_ptr<Editor> editor(shown(before));
        press(editor.get(), 0, 2, Qt::AltModifier);
        release(editor.get(), 0, 2, Qt::AltModifier);
        QCOMPARE(describeBlock(editor.get()), QStringLiteral("0-0:2-2"));
        keys(editor.get());
        QCOMPARE(describeBlock(editor.get()), block);
        QCOMPARE(editor->document()->toPlainText(), text);
        QCOMPARE(editor->textCursor().position(), cursor);
        // This holds in every row: an active block keeps its selection in blockCursor, and an
        // ended one must leave nothing selected.
        QVERIFY(!editor->textCursor().hasSelection());
        // Rows that only move make no edit to undo. After typing or Backspace one undo has to
        // restore both lines.
        if (text != before) {
            editor->document()->undo();
            QCOMPARE(editor->document()->toPlainText(), before);
        }
    }

    // The steps use the notation of mouseSteps(). No expected selection is listed, because a plain
    // QPlainTextEdit given the same steps supplies it.
    void mouseSelectsAsTheTextAreaDoes_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("readOnly");

        QTest::newRow("click") << "p2:5 r2:5" << false;
        QTest::newRow("drag down") << "p1:3 m2:1 m3:8 r3:8" << false;
        QTest::newRow("drag up") << "p3:8 m1:2 r1:2" << false;
        QTest::newRow("shift+click extends") << "p1:3 r1:3 P3:8 r3:8" << false;
        QTest::newRow("click in the selection drops it") << "p1:3 m3:8 r3:8 p2:4 r2:4" << false;
        QTest::newRow("drag after a click in the selection") << "p1:3 m3:8 r3:8 p2:4 r2:4 p4:1 m5:6 r5:6" << false;
        QTest::newRow("shift+click in the selection") << "p1:3 m3:8 r3:8 P2:4 r2:4" << false;
        QTest::newRow("double click selects a word") << "p1:12 r1:12 d1:12 r1:12" << false;
        QTest::newRow("double click and drag") << "p1:12 r1:12 d1:12 m3:1 r3:1" << false;
        // The w step makes the press at 3:2 a new single press, not a part of the double click
        // before it.
        QTest::newRow("drag after a double click") << "p1:12 r1:12 d1:12 r1:12 w p3:2 m4:5 r4:5" << false;
        QTest::newRow("shift+click after a double click") << "p1:12 r1:12 d1:12 r1:12 w P3:2 r3:2" << false;
        QTest::newRow("drag after a shift+click after a double click")
            << "p1:12 r1:12 d1:12 r1:12 w P3:2 r3:2 p4:1 m5:1 r5:1" << false;
        // No w here: the press straight after the double click, at the same spot, is what makes
        // the triple click.
        QTest::newRow("triple click selects the line") << "p1:12 r1:12 d1:12 r1:12 p1:12 r1:12" << false;
        QTest::newRow("drag after a triple click") << "p1:12 r1:12 d1:12 r1:12 p1:12 r1:12 w p3:2 m4:5 r4:5" << false;
        QTest::newRow("shift+click after a triple click") << "p1:12 r1:12 d1:12 r1:12 p1:12 r1:12 w P3:2 r3:2" << false;
        QTest::newRow("two clicks after a triple click")
            << "p1:12 r1:12 d1:12 r1:12 p1:12 r1:12 w p2:2 r2:2 P4:3 r4:3" << false;
        QTest::newRow("read-only: drag down") << "p1:3 m2:1 m3:8 r3:8" << true;
        QTest::newRow("read-only: shift+click extends") << "p1:3 r1:3 P3:8 r3:8" << true;
        QTest::newRow("read-only: drag after a click in the selection")
            << "p1:3 m3:8 r3:8 p2:4 r2:4 p4:1 m5:6 r5:6" << true;
    }

    void mouseSelectsAsTheTextAreaDoes()
    {
        QFETCH(QString, steps);
        QFETCH(bool, readOnly);

        const QString text = QStringLiteral("GRID    1       0\nGRID    2       0     1.0\nFORCE   3\n"
                                            "GRID    4       0\nPLOAD4  5       6\nGRID    7\n");
        std::unique_ptr<Editor> editor(shown(text));
        editor->setReadOnly(readOnly);
        QPlainTextEdit plain;
        // Taken after setReadOnly(), so that the reference area allows the same interactions as
        // the editor in the read-only rows too.
        plain.setTextInteractionFlags(editor->textInteractionFlags());
        // Font, wrapping, text and size have to match, or the same steps could scroll the two
        // widgets differently.
        plain.setFont(editor->font());
        plain.setLineWrapMode(QPlainTextEdit::NoWrap);
        plain.setPlainText(editor->document()->toPlainText());
        plain.resize(editor->size());
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));

        mouseSteps(&plain, steps);
        mouseSteps(editor.get(), steps);
        // Anchor and position are both compared, so the direction of the selection has to agree,
        // not just its extent.
        QCOMPARE(describeSelection(editor.get()), describeSelection(&plain));
        QVERIFY(!editor->blockMode);
    }

    // requested goes to setBlockMode() and wrapped to setLineWrapMode(). refusals is the number of
    // status messages that the mouse steps must cause.
    void blockMouse_data()
    {
        QTest::addColumn<bool>("requested");
        QTest::addColumn<bool>("wrapped");
        QTest::addColumn<Command>("mouse");
        QTest::addColumn<QString>("block");
        QTest::addColumn<int>("refusals");

        const Qt::KeyboardModifiers alt = Qt::AltModifier, shiftAlt = Qt::ShiftModifier | Qt::AltModifier;
        const Command altDrag = [](Editor *e) { altBlock(e, 0, 2, 2, 6); };
        const Command shiftAltPress = [shiftAlt](Editor *e) {
            select(e, 2, 2);
            press(e, 2, 6, shiftAlt);
        };
        QTest::newRow("alt+press starts a block")
            << false << false << Command([alt](Editor *e) { press(e, 1, 3, alt); }) << "1-1:3-3" << 0;
        QTest::newRow("alt+drag") << false << false << altDrag << "0-2:2-6" << 0;
        QTest::newRow("drag right to left")
            << false << false << Command([](Editor *e) { altBlock(e, 0, 6, 2, 2); }) << "0-2:2-6" << 0;
        QTest::newRow("shift+alt+press from the cursor") << false << false << shiftAltPress << "0-2:2-6" << 0;
        QTest::newRow("a plain press ends a block") << false << false << Command([altDrag](Editor *e) {
            altDrag(e);
            press(e, 1, 1, Qt::NoModifier);
        }) << "none" << 0;
        QTest::newRow("plain press") << false << false << Command([](Editor *e) { press(e, 1, 3, Qt::NoModifier); })
                                     << "none" << 0;
        // Alt inverts the requested mode: here a plain press starts a block, and in the next row
        // Alt+press acts as an ordinary press.
        QTest::newRow("requested: plain press")
            << true << false << Command([](Editor *e) { press(e, 1, 3, Qt::NoModifier); }) << "1-1:3-3" << 0;
        QTest::newRow("requested: alt+press")
            << true << false << Command([alt](Editor *e) { press(e, 1, 3, alt); }) << "none" << 0;
        // While lines are wrapped, an attempt to start a block gives one message and no block,
        // whichever gesture asks for it.
        QTest::newRow("wrapped: alt+press")
            << false << true << Command([alt](Editor *e) { press(e, 1, 3, alt); }) << "none" << 1;
        QTest::newRow("wrapped: shift+alt+press") << false << true << shiftAltPress << "none" << 1;
        QTest::newRow("wrapped: field") << false << true << Command([](Editor *e) { clickField(e, 2); }) << "none" << 1;
        QTest::newRow("wrapped: requested plain press")
            << true << true << Command([](Editor *e) { press(e, 1, 3, Qt::NoModifier); }) << "none" << 1;
    }

    void blockMouse()
    {
        QFETCH(bool, requested);
        QFETCH(bool, wrapped);
        QFETCH(Command, mouse);
        QFETCH(QString, block);
        QFETCH(int, refusals);

        std::unique_ptr<Editor> editor(shown(QStringLiteral("0123456789\n0123456789\n0123456789")));
        editor->setLineWrapMode(wrapped);
        editor->setBlockMode(requested);
        // Created after the mode calls, so that only messages caused by the mouse steps are
        // counted.
        QSignalSpy spy(editor.get(), &Editor::postStatusMessage);
        mouse(editor.get());
        QCOMPARE(describeBlock(editor.get()), block);
        QCOMPARE(spy.count(), refusals);
        if (refusals)
            QCOMPARE(spy.at(0).at(0).toString(),
                     QStringLiteral("Line wrapping mode is on! Deactivate to enable block selection."));
    }

    void contextMenu_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("block");

        QTest::newRow("inside") << 1 << 4 << "0-2:2-6";
        // The end column still counts as inside: a request at column 6 keeps the block, one at
        // column 8 ends it.
        QTest::newRow("on the edge") << 2 << 6 << "0-2:2-6";
        QTest::newRow("right of it") << 1 << 8 << "none";
        QTest::newRow("below it") << 3 << 4 << "none";
    }

    void contextMenu()
    {
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, block);

        std::unique_ptr<Editor> editor(shown(QStringLiteral("0123456789\n0123456789\n0123456789\n0123456789")));
        altBlock(editor.get(), 0, 2, 2, 6);
        // Takes off the pixel that columnPoint() adds, so that the point lies right on the
        // column's border, as the edge row needs.
        QPoint point = columnPoint(editor.get(), line, column) - QPoint(1, 0);
        QSignalSpy spy(editor.get(), &QWidget::customContextMenuRequested);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, editor->viewport()->mapToGlobal(point));
        QApplication::sendEvent(editor->viewport(), &event);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(describeBlock(editor.get()), block);
        if (block == QLatin1String("none"))
            QCOMPARE(editor->textCursor().position(), line * 11 + column);
    }

    void blockModeSwitch()
    {
        std::unique_ptr<Editor> editor(shown(QStringLiteral("0123456789\n0123456789")));
        select(editor.get(), 2, 16);
        editor->setBlockMode(true);
        QCOMPARE(describeBlock(editor.get()), QStringLiteral("0-1:2-5"));
        // While the block is active editCursor() gives both of its corners, whereas textCursor()
        // holds just the moving one.
        QCOMPARE(editor->editCursor().anchor(), 2);
        QCOMPARE(editor->editCursor().position(), 16);
        QCOMPARE(editor->textCursor().position(), 16);
        QVERIFY(!editor->textCursor().hasSelection());

        // Wrapping ends the block; its selection becomes the text cursor's.
        editor->setLineWrapMode(true);
        QCOMPARE(describeBlock(editor.get()), QStringLiteral("none"));
        // Wrapping ends the block but not the request, so switching it off brings the same block
        // back without another setBlockMode().
        QVERIFY(editor->blockModeRequested);
        QCOMPARE(editor->textCursor().anchor(), 2);
        QCOMPARE(editor->textCursor().position(), 16);
        editor->setLineWrapMode(false);
        QCOMPARE(describeBlock(editor.get()), QStringLiteral("0-1:2-5"));
        editor->setBlockMode(false);
        QCOMPARE(describeBlock(editor.get()), QStringLiteral("none"));
        QCOMPARE(editor->textCursor().selectionStart(), 2);
        QCOMPARE(editor->textCursor().selectionEnd(), 16);
    }

    void pasteCardsClearsTheBlock()
    {
        const QString text = QStringLiteral("0123456789\n0123456789\n0123456789");
        std::unique_ptr<Editor> editor(shown(text));
        altBlock(editor.get(), 0, 2, 1, 5);
        QApplication::clipboard()->setText(QStringLiteral("$ c"));
        editor->pasteCards(0, false);
        QCOMPARE(editor->document()->toPlainText(), QStringLiteral("01$ c\n56789\n0156789\n0123456789"));
        QVERIFY(!editor->blockMode);
        editor->document()->undo();
        QCOMPARE(editor->document()->toPlainText(), text);
    }

    void rebindingEndsTheBlock()
    {
        std::unique_ptr<Editor> editor(shown(QStringLiteral("0123456789\n0123456789")));
        altBlock(editor.get(), 0, 2, 1, 5);
        QVERIFY(editor->blockMode);
        // Holds on to the old DFile past setFile(), so that its document can still be read at the
        // end.
        const QSharedPointer<DFile> oldFile = editor->file;
        QPointer<DDocument> old = editor->document();
        QSharedPointer<DFile> other = DFileFactory::getFile(fixture.writeFile(QStringLiteral("abc")), false);
        editor->setFile(other);
        QVERIFY(!editor->blockMode);
        // A cursor left on the old document could send edits there. The key press below shows that
        // typing reaches the new one only.
        QVERIFY(editor->blockCursor.isNull());
        QCOMPARE(editor->editCursor().document(), other->document());
        QTest::keyClick(editor.get(), Qt::Key_X);
        QCOMPARE(old->toPlainText(), QStringLiteral("0123456789\n0123456789"));
        QCOMPARE(other->document()->toPlainText(), QStringLiteral("xabc"));
    }

private:
    // The caller owns the returned editor. The fixed size and the wait give the viewport a settled
    // layout, on which cursorRect() and the mouse points depend.
    Editor *shown(const QString &text)
    {
        Editor *editor = fixture.editor(text);
        editor->resize(700, 300);
        editor->show();
        // Only a warning, because QVERIFY cannot be used in a function that returns a value.
        if (!QTest::qWaitForWindowExposed(editor))
            qWarning("editor not exposed");
        return editor;
    }

    // Lives as long as the test object and so outlasts the editors, which are destroyed at the end
    // of each test.
    EditorFixture fixture;
};

QTEST_MAIN(TestEditorBlock)
#include "tst_editorblock.moc"
