/*
 * Checks the Output view, which appends lines of text and ties a file, line and range to some of
 * them through OutputBlockData. The tests append through its various methods and then read the
 * document back: the text, the link of the block, the marked characters and the colours of the
 * highlighter. Others follow links by mouse, key and menu, and watch the two request signals. The
 * rest deal with volume: the line limit taken from the settings, and long lists of selections that
 * are written later from the event loop, so those tests must wait before they compare.
 */
#include "core/file/dfile.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "editor/editor.h"
#include "editor/output.h"
#include "editor/outputblockdata.h"
#include "editor/outputhighlighter.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QPlainTextDocumentLayout>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

#include "editorfixture.h"

namespace {

// Line k (1-based) of the nine-line source starts at 7 * (k - 1).
QString nineLines()
{
    QStringList lines;
    for (int i = 1; i <= 9; ++i)
        lines << QString("line %1").arg(i);
    return lines.join('\n');
}

QTextCursor selection(QTextDocument *document, int start, int end)
{
    QTextCursor cursor(document);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return cursor;
}

QString lastLine(const Output &output)
{
    return output.document()->lastBlock().text();
}

// Null when the last line has no link, since the cast of missing user data gives null. The data
// belongs to its block, so the pointer is good only while that line stays in the document.
const OutputBlockData *lastLink(const Output &output)
{
    return dynamic_cast<const OutputBlockData *>(output.document()->lastBlock().userData());
}

// A point inside the line in viewport coordinates: a little right of the line's start and halfway
// down its height. The block needs a laid out view, hence shownForInput() in the tests that click.
QPoint pointOf(const Output &output, const QTextBlock &block)
{
    const QRect rect = output.cursorRect(QTextCursor(block));
    return QPoint(rect.left() + 2, rect.center().y());
}

// Shows the view at a size that lays its lines out, for clicks and keys; false if it never shows.
bool shownForInput(Output &output)
{
    output.resize(400, 200);
    output.show();
    return QTest::qWaitForWindowExposed(&output);
}

// Counts the lines that get laid out: a line without lines of layout gets them when its bounding
// rectangle is first asked for.
class CountingLayout : public QPlainTextDocumentLayout
{
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;
    QRectF blockBoundingRect(const QTextBlock &block) const override
    {
        // Has to be looked at before the base call, which creates the missing lines of layout;
        // afterwards the count would no longer be zero. Asking again for a line that is already
        // laid out adds nothing.
        if (block.layout() && block.layout()->lineCount() == 0)
            ++laidOut;
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    }
    // Mutable because the overridden function is const. A test sets it back to 0 at the moment
    // from which it wants to count.
    mutable int laidOut = 0;
};

// A line of the output: its text, its link and the characters of it in the marking background.
QString described(const QTextBlock &block, const QColor &marker)
{
    // A fragment is a run of characters with one format, so whole runs can be collected. Separate
    // marked runs of a line are joined without a gap.
    QString marked;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().background().color() == marker)
            marked += it.fragment().text();
    }
    const auto *link = dynamic_cast<const OutputBlockData *>(block.userData());
    return QString("%1 | %2 | %3")
        .arg(block.text(), marked,
             link ? QString("%1 %2-%3").arg(link->line).arg(link->start).arg(link->end) : QString("no link"));
}

// The characters of the last line whose own format has the marking background.
QString markedText(const Output &output, const QColor &marker)
{
    // Reads the formats stored in the document, where the marking lives. Colours of the
    // highlighter are not found here; highlightAt() reads those from the layout.
    const QTextBlock block = output.document()->lastBlock();
    QString marked;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().background().color() == marker)
            marked += it.fragment().text();
    }
    return marked;
}

QTextCharFormat highlightAt(const QTextBlock &block, int position)
{
    // The last range that covers the position wins, and a range ends before start + length. Where
    // no range covers it, the empty format comes back, with no colour or weight set.
    QTextCharFormat format;
    const auto ranges = block.layout()->formats();
    for (const QTextLayout::FormatRange &range : ranges) {
        if (position >= range.start && position < range.start + range.length)
            format = range.format;
    }
    return format;
}

} // namespace

class TestOutput : public QObject
{
    Q_OBJECT

private slots:
    // The tests of the line limit store search/resultsBuffer in the settings. Without this removal
    // the next test would start with that limit.
    void init() { QFile::remove(DSettings::settingsFilePath()); }
    void cleanupTestCase() { QFile::remove(DSettings::settingsFilePath()); }

    // The columns first and second are read by slot: a position with its length for "position",
    // start and end of a selection for "cursor", and nothing for the other two. The link holds
    // line, start and end, or stays empty where none is expected.
    void appendSlots_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("first"); // selection start, or position
        QTest::addColumn<int>("second"); // selection end, or length
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QVector<int>>("link"); // line, start, end

        // Source: "line one\nline two\nline three\nrate %1 x"
        QTest::newRow("text has no placeholders") << "text" << 0 << 0 << "plain %1 %2"
                                                  << "plain %1 %2" << false << QVector<int> {};
        QTest::newRow("file") << "file" << 0 << 0 << "see it"
                              << "see it" << true << QVector<int> {0, 0, 0};
        // A length goes in and an end comes out: 10 + 4 = 14. The line stays 0, as no document is
        // given to look it up in.
        QTest::newRow("position") << "position" << 10 << 4 << "found"
                                  << "found" << true << QVector<int> {0, 10, 14};
        // Characters 14 to 17 are "two" in the second line, so %1 gives 2 and %2 gives the word,
        // in both places where they occur.
        QTest::newRow("cursor, every occurrence") << "cursor" << 14 << 17 << "%1:%2 (%1) %2"
                                                  << "2:two (2) two" << true << QVector<int> {1, 14, 17};
        // Character 28 is the break after "line three". It is written as a pilcrow, so that the
        // selection still makes a single line of output.
        QTest::newRow("cursor on a line break") << "cursor" << 28 << 29 << "  (%1): %2"
                                                << QString("  (3): ") + QChar(0xb6) << true << QVector<int> {2, 28, 29};
        // The selected text is itself "%1". It has to be left as it is and not turned into the
        // line number 4.
        QTest::newRow("inserted text not searched again") << "cursor" << 34 << 36 << "%2 %1"
                                                          << "%1 4" << true << QVector<int> {3, 34, 36};
    }

    void appendSlots()
    {
        QFETCH(QString, slot);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QString, format);
        QFETCH(bool, linked);
        QFETCH(QVector<int>, link);
        QTextDocument source("line one\nline two\nline three\nrate %1 x");
        Output output;
        if (slot == "text")
            output.appendText(format);
        else if (slot == "file")
            output.appendFile("/m/a.nas", format);
        else if (slot == "position")
            output.appendFilePosition("/m/a.nas", format, first, second);
        else
            output.appendCursor("/m/a.nas", selection(&source, first, second), format);

        // The empty first line and the one just appended: appending starts a new block and does
        // not fill the first.
        QCOMPARE(output.document()->blockCount(), 2);
        QCOMPARE(output.document()->firstBlock().text(), QString());
        QTEST(lastLine(output), "written");
        const OutputBlockData *data = lastLink(output);
        QCOMPARE(data != nullptr, linked);
        if (data) {
            QCOMPARE(data->filePath, QString("/m/a.nas"));
            QCOMPARE((QVector<int> {data->line, data->start, data->end}), link);
        }
    }

    void wholeLinesMarked_data()
    {
        QTest::addColumn<bool>("editorRule"); // whole lines of an editor selection, else of a cursor
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<int>("line");
        const QString p(QChar(0xb6));

        QTest::newRow("cursor starting at a line end") << false << 48 << 50 << "  (7): " + p + "line 8" << p + "l" << 6;
        // Characters 45 to 48 are "e 7" and the break. The cursor rule writes and marks the break
        // as a pilcrow, the editor rule leaves it out.
        QTest::newRow("cursor ending at column 0 of line 8")
            << false << 45 << 49 << "  (7): line 7" + p << "e 7" + p << 6;
        QTest::newRow("cursor spanning lines") << false << 45 << 52 << "  (7): line 7" + p + "line 8"
                                               << "e 7" + p + "lin" << 6;
        QTest::newRow("editor selection starting at a line end")
            << true << 48 << 50 << "  (7): line 7" + p + "line 8" << p + "l" << 6;
        QTest::newRow("editor selection ending at column 0 of line 8") << true << 45 << 49 << "  (7): line 7"
                                                                       << "e 7" << 6;
        QTest::newRow("editor selection spanning lines") << true << 45 << 52 << "  (7): line 7" + p + "line 8"
                                                         << "e 7" + p + "lin" << 6;
    }

    void wholeLinesMarked()
    {
        QFETCH(bool, editorRule);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, line);
        QTextDocument source(nineLines());
        QTextCharFormat found;
        found.setBackground(QColor(Qt::yellow));
        Output output;
        output.appendText("before");
        if (editorRule)
            output.appendDocumentSelection("/m/a.nas", &source, start, end - start, "  (%1): %2", found);
        else
            output.appendBlockCursor("/m/a.nas", selection(&source, start, end), "  (%1): %2", found);

        QTEST(lastLine(output), "written");
        QTEST(markedText(output, QColor(Qt::yellow)), "marked");
        const OutputBlockData *data = lastLink(output);
        QVERIFY(data);
        // The link keeps the range as it was selected, although the text was widened to whole
        // lines: start 45 stays 45 and does not become 42.
        QCOMPARE((QVector<int> {data->line, data->start, data->end}), (QVector<int> {line, start, end}));

        // The marking never carries on into the next line.
        output.appendText("after");
        QCOMPARE(markedText(output, QColor(Qt::yellow)), QString());
    }

    void listOfCursorsInOrder()
    {
        QTextDocument source(nineLines());
        Output output;
        // The second line of the source is given first and has to come out first: the order of the
        // list counts, not the order in the document.
        output.appendBlockCursors("/m/a.nas", {selection(&source, 7, 8), selection(&source, 0, 1)}, "(%1): %2",
                                  QTextCharFormat());
        QCOMPARE(output.document()->blockCount(), 3);
        QCOMPARE(output.document()->findBlockByNumber(1).text(), QString("(2): line 2"));
        QCOMPARE(output.document()->findBlockByNumber(2).text(), QString("(1): line 1"));
    }

    void editorSelections()
    {
        EditorFixture fixture;
        QWidget parent;
        Editor *editor = fixture.editor(nineLines(), &parent);
        Output output;
        // A selection is a start and a length, so {45, 4} becomes the link 45 to 49 and {48, 2}
        // covers 48 to 50. The path of the link comes from the editor's own file.
        output.appendBlockSelections(editor, {{45, 4}, {48, 2}}, "  (%1): %2", QTextCharFormat());

        QCOMPARE(output.document()->blockCount(), 3);
        const QTextBlock first = output.document()->findBlockByNumber(1);
        QCOMPARE(first.text(), QString("  (7): line 7"));
        QCOMPARE(lastLine(output), QString("  (7): line 7") + QChar(0xb6) + "line 8");
        const auto *link = dynamic_cast<const OutputBlockData *>(first.userData());
        QVERIFY(link);
        QCOMPARE(link->filePath, editor->file->path());
        QCOMPARE((QVector<int> {link->line, link->start, link->end}), (QVector<int> {6, 45, 49}));
    }

    void goTo_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("length");
        QTest::addColumn<QVariantList>("lineRequest"); // empty: none
        QTest::addColumn<bool>("fileRequest");

        QTest::newRow("file only") << "file" << 0 << 0 << QVariantList {} << true;
        // The link is then 0, 0, 0, the same as that of a plain file line, so the file is
        // requested and not a line.
        QTest::newRow("position at 0 without length") << "position" << 0 << 0 << QVariantList {} << true;
        QTest::newRow("position 10 length 4") << "position" << 10 << 4 << QVariantList {"/m/a.nas", 0, 10, 14} << false;
        // The start is 0 here as well, but the end of 4 makes it a range, and the line request is
        // sent.
        QTest::newRow("position 0 length 4") << "position" << 0 << 4 << QVariantList {"/m/a.nas", 0, 0, 4} << false;
        QTest::newRow("text line") << "text" << 0 << 0 << QVariantList {} << false;
    }

    void goTo()
    {
        QFETCH(QString, slot);
        QFETCH(int, position);
        QFETCH(int, length);
        QFETCH(QVariantList, lineRequest);
        QFETCH(bool, fileRequest);
        Output output;
        QVERIFY(shownForInput(output));
        QSignalSpy lineSpy(&output, &Output::goToLineRequested);
        QSignalSpy fileSpy(&output, &Output::goToFileRequested);
        if (slot == "file")
            output.appendFile("/m/a.nas", "a line");
        else if (slot == "position")
            output.appendFilePosition("/m/a.nas", "a line", position, length);
        else
            output.appendText("a line");

        // The spies exist by now, so signals sent during the double click are counted. The click
        // goes to the viewport, the widget that pointOf() gives its coordinates for.
        QTest::mouseDClick(output.viewport(), Qt::LeftButton, {}, pointOf(output, output.document()->lastBlock()));
        QCOMPARE(lineSpy.count(), lineRequest.isEmpty() ? 0 : 1);
        if (!lineRequest.isEmpty())
            QCOMPARE(lineSpy.first(), lineRequest);
        QCOMPARE(fileSpy.count(), fileRequest ? 1 : 0);
        if (fileRequest)
            QCOMPARE(fileSpy.first().first().toString(), QString("/m/a.nas"));

        // Below the last line there is no line to follow.
        output.gotoOutput(QPoint(5, output.viewport()->height() - 2));
        QCOMPARE(lineSpy.count() + fileSpy.count(), (lineRequest.isEmpty() ? 0 : 1) + (fileRequest ? 1 : 0));
    }

    // The keyboard moves a current line and follows its link: the arrow keys move the view's
    // cursor from line to line, Return follows the link of its line (a line without one does
    // nothing), and the context menu asked for by a key is the current line's, wherever the
    // pointer is.
    void keyboardGoTo()
    {
        Output output;
        QVERIFY(shownForInput(output));
        QSignalSpy lineSpy(&output, &Output::goToLineRequested);
        QSignalSpy fileSpy(&output, &Output::goToFileRequested);
        output.appendFilePosition("/m/a.nas", "first link", 10, 4);
        output.appendText("no link");
        output.appendFile("/m/b.nas", "file link");
        output.setFocus();
        // The view's cursor has moved along with the appended lines and stands on the last. Blocks
        // 1 to 3 are the first link, the plain line and the file link.
        QCOMPARE(output.textCursor().blockNumber(), 3);

        QTest::keyClick(&output, Qt::Key_Return);
        QCOMPARE(fileSpy.count(), 1);
        QCOMPARE(fileSpy.last().first().toString(), QString("/m/b.nas"));
        QTest::keyClick(&output, Qt::Key_Up);
        QCOMPARE(output.textCursor().blockNumber(), 2);
        // The current line is shaded across the view.
        QCOMPARE(output.extraSelections().size(), 1);
        QCOMPARE(output.extraSelections().first().cursor.blockNumber(), 2);
        QTest::keyClick(&output, Qt::Key_Enter, Qt::KeypadModifier);
        // The keypad's Enter on the plain line adds no request; the one counted is still the file
        // link from before.
        QCOMPARE(lineSpy.count() + fileSpy.count(), 1);
        QTest::keyClick(&output, Qt::Key_Up);
        QTest::keyClick(&output, Qt::Key_Return);
        QCOMPARE(lineSpy.count(), 1);
        QCOMPARE(lineSpy.last(), (QVariantList {"/m/a.nas", 0, 10, 14}));

        // The menu of the key: its Go To follows the current line, not the line at the event's point.
        bool goToEnabled = false;
        // Has to be queued before the event is sent, because sendEvent() does not return while the
        // menu is open. The shot then runs in the menu's event loop, notes the state of Go To and
        // closes the menu so that the test can go on.
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction *goTo = menu->actions().first();
            goToEnabled = goTo->isEnabled() && menu->defaultAction() == goTo;
            menu->close();
            goTo->trigger();
        });
        // This point is on the plain line, while the cursor is on the first link. A menu that went
        // by the point would have Go To disabled.
        const QPoint elsewhere = pointOf(output, output.document()->findBlockByNumber(2));
        QContextMenuEvent key(QContextMenuEvent::Keyboard, elsewhere, output.mapToGlobal(elsewhere));
        QCoreApplication::sendEvent(&output, &key);
        QVERIFY(goToEnabled);
        QCOMPARE(lineSpy.count(), 2);
        QCOMPARE(lineSpy.last(), (QVariantList {"/m/a.nas", 0, 10, 14}));
    }

    void blockLimit_data()
    {
        QTest::addColumn<QVariant>("limit");
        QTest::addColumn<QStringList>("remaining");
        // Five lines and the empty first one make six, so a limit of 3 pushes out the empty line,
        // l0 and l1. The invalid value of the other row stands for a setting that is not stored.
        QTest::newRow("three") << QVariant(3) << QStringList {"l2", "l3", "l4"};
        QTest::newRow("absent") << QVariant() << QStringList {"", "l0", "l1", "l2", "l3", "l4"};
    }

    void blockLimit()
    {
        QFETCH(QVariant, limit);
        QFETCH(QStringList, remaining);
        if (limit.isValid())
            DSettings().setValue("search/resultsBuffer", limit);
        // Built after the setting is stored, so that the limit is there for it to find.
        Output output;
        for (int i = 0; i < 5; ++i)
            output.appendFilePosition("/m/a.nas", QString("l%1").arg(i), i, 1);

        QStringList lines;
        for (QTextBlock block = output.document()->firstBlock(); block.isValid(); block = block.next()) {
            lines << block.text();
            const auto *link = dynamic_cast<const OutputBlockData *>(block.userData());
            if (block.text().isEmpty()) {
                QVERIFY(!link);
            } else {
                QVERIFY(link);
                // Each link starts at the number in its line's text, which shows that the links
                // stay with their lines when older ones are pushed out.
                QCOMPARE(QString("l%1").arg(link->start), block.text());
            }
        }
        QCOMPARE(lines, remaining);
    }

    // Of many selections only the lines the buffer keeps are built, and the lines they push out
    // go first: the view never holds more lines than its buffer (one more while the first empty
    // line waits to go).
    void selectionsBeyondTheBuffer_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("selections");
        QTest::addColumn<QStringList>("remaining");
        // Before the selections the view holds the empty line, "a" and "b", which already fills a
        // limit of 3. Nine selections leave the last three, three replace everything, and two
        // leave "b" in front of them. A limit of 0 means none.
        QTest::newRow("more than the buffer") << 3 << 9 << QStringList {"(7) line 7", "(8) line 8", "(9) line 9"};
        QTest::newRow("as many as the buffer") << 3 << 3 << QStringList {"(1) line 1", "(2) line 2", "(3) line 3"};
        QTest::newRow("fewer") << 3 << 2 << QStringList {"b", "(1) line 1", "(2) line 2"};
        QTest::newRow("no limit") << 0 << 2 << QStringList {"", "a", "b", "(1) line 1", "(2) line 2"};
    }

    void selectionsBeyondTheBuffer()
    {
        QFETCH(int, limit);
        QFETCH(int, selections);
        QFETCH(QStringList, remaining);
        DSettings().setValue("search/resultsBuffer", limit);
        EditorFixture fixture;
        QWidget parent;
        Editor *editor = fixture.editor(nineLines(), &parent);
        Output output;
        output.appendText("a");
        output.appendText("b");
        int most = 0;
        // Watches the count while the lines are written, since a document that grew too far in
        // between would look right again at the end.
        connect(output.document(), &QTextDocument::blockCountChanged, this,
                [&most](int count) { most = qMax(most, count); });
        QVector<Editor::Selection> list;
        // Selection k is the first character of line k, so the number in a remaining line tells
        // which selection it came from.
        for (int k = 1; k <= selections; ++k)
            list.append({7 * (k - 1), 1});
        output.appendBlockSelections(editor, list, "(%1) %2", QTextCharFormat());

        QStringList lines;
        for (QTextBlock block = output.document()->firstBlock(); block.isValid(); block = block.next())
            lines << block.text();
        QCOMPARE(lines, remaining);
        if (limit > 0)
            QVERIFY2(most <= limit + 1, qPrintable(QString::number(most)));
    }

    // The lines that new lines push out of a full buffer go without being laid out.
    void linesPushedOutAreNotLaidOut()
    {
        const int buffer = 1000;
        EditorFixture fixture;
        QWidget parent;
        Editor *editor = fixture.editor(nineLines(), &parent);
        Output output;
        QTextDocument lines;
        auto *layout = new CountingLayout(&lines);
        // QPlainTextEdit takes only documents whose layout derives from QPlainTextDocumentLayout,
        // so the counting layout goes in before setDocument().
        lines.setDocumentLayout(layout);
        lines.setMaximumBlockCount(buffer);
        output.setDocument(&lines);
        while (lines.blockCount() < buffer)
            output.appendText("earlier");
        QVector<Editor::Selection> list(600, {0, 1});
        // Drops the layouts made while the buffer was filled, so that each line would count if it
        // were laid out again. The counter is reset after that.
        for (QTextBlock block = lines.begin(); block.isValid(); block = block.next())
            block.clearLayout();
        layout->laidOut = 0;
        output.appendBlockSelections(editor, list, "(%1) %2", QTextCharFormat());
        QTRY_COMPARE(lastLine(output), QString("(1) line 1"));
        QCOMPARE(lines.blockCount(), buffer);
        // The 600 new lines leave 400 old ones in blocks 0 to 399. Block 1000 - 601 = 399 is
        // therefore the last "earlier".
        QCOMPARE(lines.findBlockByNumber(buffer - 601).text(), QString("earlier"));
        QCOMPARE(lastLine(output), QString("(1) line 1"));
        // The new lines in sight may be laid out, but the count has to stay far below the 600 that
        // were pushed out.
        QVERIFY2(layout->laidOut < 100, qPrintable(QString::number(layout->laidOut)));
    }

    // Many lines of selections are written after the call, in slices of the event loop's time,
    // from the document's text as it was at the call; lines appended meanwhile follow them, and
    // Clear All drops those still waiting.
    void manySelectionsWrittenLater_data()
    {
        QTest::addColumn<bool>("cleared");
        QTest::newRow("written") << false;
        QTest::newRow("cleared while waiting") << true;
    }

    void manySelectionsWrittenLater()
    {
        QFETCH(bool, cleared);
        EditorFixture fixture;
        QWidget parent;
        QStringList text;
        // Numbers padded to three digits make every line nine characters long with its break. Line
        // k, counted from 0, then has its number at 9 * k + 5; for the last one that is 2696 to
        // 2699.
        for (int k = 1; k <= 300; ++k)
            text << QString("line %1").arg(k, 3, 10, QChar('0'));
        Editor *editor = fixture.editor(text.join('\n'), &parent);
        Output output;
        QVector<Editor::Selection> list;
        for (int k = 0; k < 300; ++k)
            list.append({9 * k + 5, 3});
        QTextCharFormat found;
        found.setBackground(QColor(Qt::yellow));
        output.appendBlockSelections(editor, list, "(%1) %2", found);
        output.appendText("total");
        // Nothing is written yet, not even "total": a line appended while selections wait has to
        // queue behind them.
        QCOMPARE(output.document()->blockCount(), 1);
        // Moves the whole text by one line after the call. The lines written later must still show
        // the old text, numbers and positions.
        QTextCursor(editor->document()).insertText("changed\n");
        if (cleared) {
            output.clearAll();
            // Gives the event loop time to write lines that clearing should have dropped.
            QTest::qWait(50);
            QCOMPARE(output.document()->toPlainText(), QString());
            return;
        }
        QTRY_COMPARE(lastLine(output), QString("total"));
        // The empty line, 300 selections and "total".
        QCOMPARE(output.document()->blockCount(), 302);
        QCOMPARE(described(output.document()->findBlockByNumber(1), Qt::yellow), QString("(1) line 001 | 001 | 0 5-8"));
        QCOMPARE(described(output.document()->findBlockByNumber(300), Qt::yellow),
                 QString("(300) line 300 | 300 | 299 2696-2699"));
        // characterCount() includes the final block separator, so one less is the end of the text,
        // where the view's cursor has to be.
        QCOMPARE(output.textCursor().position(), output.document()->characterCount() - 1);
    }

    // The lines of selections written later are those written at once: a selection over several
    // lines, one ending where a line starts, an empty one, one at the text's end, one before the
    // one before it.
    void selectionsWrittenLaterAsAtOnce()
    {
        EditorFixture fixture;
        QWidget parent;
        Editor *editor = fixture.editor("GRID 1\n+ 2\n\nFORCE 3\nlast", &parent);
        // The lines start at 0, 7, 11, 12 and 20, and the text ends at 24. So {2, 10} ends where
        // "FORCE 3" starts, {7, 4} ends on the empty line, {11, 0} is empty and on that line, {24,
        // 0} is at the very end, and {0, 1} goes back before {13, 3}.
        const QVector<Editor::Selection> cases {{2, 10}, {7, 4}, {11, 0}, {24, 0}, {13, 3}, {0, 1}, {20, 3}};
        QTextCharFormat found;
        found.setBackground(QColor(Qt::yellow));
        Output atOnce;
        atOnce.appendBlockSelections(editor, cases, "(%1) %2", found);
        Output later;
        // These 101 lines are the long list that is written later, and the cases queue behind
        // them. They fill blocks 1 to 101, so the cases start at block 102.
        later.appendBlockSelections(editor, QVector<Editor::Selection>(101, {0, 1}), "(%1) %2", found);
        later.appendBlockSelections(editor, cases, "(%1) %2", found);
        QTRY_COMPARE(later.document()->blockCount(), 102 + cases.size());
        QStringList expected;
        QStringList written;
        for (int i = 0; i < cases.size(); ++i) {
            expected << described(atOnce.document()->findBlockByNumber(1 + i), Qt::yellow);
            written << described(later.document()->findBlockByNumber(102 + i), Qt::yellow);
        }
        QCOMPARE(written, expected);
        // Pins one line down in full, as the two views could agree on a wrong result. Characters 2
        // to 11 are selected, but the selection ends at column 0 of "FORCE 3", so the break at 11
        // is not written.
        QCOMPARE(expected.first(), QString("(1) GRID 1\u00b6+ 2\u00b6 | ID 1\u00b6+ 2\u00b6 | 0 2-12"));
    }

    void laterRuleWinsAndMarkingStays()
    {
        QTextDocument source("TOTAL 12");
        QTextCharFormat found;
        found.setBackground(QColor(Qt::yellow));
        Output output;
        // The first rule covers the whole line, the second the word TOTAL. Where both match, the
        // later one replaces the format as a whole: position 0 is blue and also loses the bold.
        output.highlighter->addRule("^.+", Qt::red, true);
        output.highlighter->addRule("^TOTAL", Qt::blue, false);
        // The format is just "%2", so positions in the written line are those of the source: TOTAL
        // at 0 to 4 and the marked "12" at 6 and 7.
        output.appendBlockCursor("/m/a.nas", selection(&source, 6, 8), "%2", found);

        const QTextBlock block = output.document()->lastBlock();
        QCOMPARE(highlightAt(block, 0).foreground().color(), QColor(Qt::blue));
        QVERIFY(highlightAt(block, 0).fontWeight() != QFont::Bold);
        QCOMPARE(highlightAt(block, 7).foreground().color(), QColor(Qt::red));
        QCOMPARE(highlightAt(block, 7).fontWeight(), int(QFont::Bold));
        // The colouring sets no background, so the marking underneath shows through.
        QVERIFY(!highlightAt(block, 7).hasProperty(QTextFormat::BackgroundBrush));
        QCOMPARE(markedText(output, QColor(Qt::yellow)), QString("12"));
    }

    void contextMenu()
    {
        Output output;
        QVERIFY(shownForInput(output));
        output.highlighter->addRule("^TOTAL.+", Qt::red, true);
        QSignalSpy lineSpy(&output, &Output::goToLineRequested);
        output.appendText("TOTAL 1");
        output.appendFilePosition("/m/a.nas", "linked", 3, 2);

        const QTextBlock textLine = output.document()->findBlockByNumber(1);
        const QTextBlock linkedLine = output.document()->lastBlock();
        // The caller owns the menu that is returned, so a scoped pointer deletes it.
        QScopedPointer<QMenu> plain(output.createOutputContextMenu(pointOf(output, textLine)));
        QCOMPARE(plain->actions().first()->text(), QString("Go To"));
        // Go To stays in the menu of a line without a link, but disabled and not as the default
        // action.
        QVERIFY(!plain->actions().first()->isEnabled());
        QVERIFY(plain->defaultAction() != plain->actions().first());

        QScopedPointer<QMenu> linked(output.createOutputContextMenu(pointOf(output, linkedLine)));
        QAction *goTo = linked->actions().first();
        QVERIFY(goTo->isEnabled());
        QCOMPARE(linked->defaultAction(), goTo);
        // Follows the link from the menu: position 3 with length 2 gives the range 3 to 5.
        goTo->trigger();
        QCOMPARE(lineSpy.count(), 1);
        QCOMPARE(lineSpy.first(), (QVariantList {"/m/a.nas", 0, 3, 5}));

        QAction *clearAll = linked->actions().last();
        QCOMPARE(clearAll->text(), QString("Clear All"));
        QVERIFY(clearAll->isEnabled());
        clearAll->trigger();
        QVERIFY(output.document()->isEmpty());
        // A new menu is asked for because the state of Clear All is checked as of the emptied
        // view.
        QScopedPointer<QMenu> empty(output.createOutputContextMenu(QPoint(5, 5)));
        QVERIFY(!empty->actions().last()->isEnabled());

        // After clearing: the empty first line again, and the rules still colour.
        output.appendText("TOTAL 2");
        QCOMPARE(output.document()->blockCount(), 2);
        QCOMPARE(output.document()->firstBlock().text(), QString());
        QCOMPARE(highlightAt(output.document()->lastBlock(), 0).foreground().color(), QColor(Qt::red));
    }
};

QTEST_MAIN(TestOutput)
#include "tst_output.moc"
