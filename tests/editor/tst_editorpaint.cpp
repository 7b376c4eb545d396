/*
 * Drives a real Editor, mostly shown in a window, and checks what it paints and how its margin,
 * header and scroll bar respond. Tests either read geometry and marker values directly, or grab a
 * widget into an image and compare single pixels at points worked out from cursorRect(). The
 * helpers at the top turn short strings into selections, and markers or change bars back into
 * strings, so that expected values stay readable in the data tables. Tests that sample pixels wait
 * until the window is exposed before they measure or grab.
 */
#include "core/card/replacementsink.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/text/ddocument.h"
#include "core/text/documentrewrite.h"
#include "editor/editor.h"
#include "editor/editorscrollbar.h"
#include "editor/headerarea.h"
#include "editor/marginarea.h"
#include "editorfixture.h"

#include <QTextBlock>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {

// Gives exactly `count` blocks: the join puts no break after the last line, so 99 stays 99 lines
// and no empty 100th block appears.
QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("GRID    %1").arg(i + 1);
    return lines.join(QLatin1Char('\n'));
}

// "start+length" entries joined by blanks.
QVector<Editor::Selection> parseSelections(const QString &text)
{
    QVector<Editor::Selection> selections;
    for (const QString &entry : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Each entry must hold a "+", since parts.at(1) is read unchecked. "11+12" gives start 11
        // and length 12, so the selection ends before position 23.
        const QStringList parts = entry.split(QLatin1Char('+'));
        selections.append({parts.at(0).toInt(), parts.at(1).toInt()});
    }
    return selections;
}

// Rounds to two decimals, so the fractions compare as text without floating-point noise; a marker
// from 0.2 to 0.5 reads "0.20-0.50".
QString describe(const QVector<QPair<double, double>> &markers)
{
    QStringList entries;
    for (const auto &marker : markers)
        entries << QString::number(marker.first, 'f', 2) + QLatin1Char('-') + QString::number(marker.second, 'f', 2);
    return entries.join(QLatin1Char(' '));
}

// A viewport point at the vertical middle of a line, x pixels right of the text's left edge.
QPoint linePoint(Editor *editor, int line, qreal x)
{
    QTextCursor cursor(editor->document()->findBlockByNumber(line));
    // cursorRect() answers in viewport coordinates, scrolling included, so the line must be
    // scrolled into view for the point to hit painted pixels.
    const QRect rect = editor->cursorRect(cursor);
    return QPoint(qRound(rect.left() + x), rect.center().y());
}

// The grab covers the whole editor, frame, margin and header included, so a viewport point has to
// be shifted by the viewport's place in the editor before it is looked up.
QColor viewportPixel(Editor *editor, const QImage &grab, const QPoint &viewportPoint)
{
    return grab.pixelColor(editor->viewport()->mapTo(editor, viewportPoint));
}

// A range instead of one exact colour, because antialiasing blends the edges of a thin mark with
// the background. Both ends are excluded: green 111 to 214 passes, 110 and 215 do not.
bool isOrange(const QColor &c)
{
    return c.red() > 200 && c.green() > 110 && c.green() < 215 && c.blue() < 110;
}

// Whether any pixel of the viewport rectangle, in line `line` from column `from` up to `to`, is orange.
bool hasOrange(Editor *editor, const QImage &grab, int line, int from, int to)
{
    const QPoint start = linePoint(editor, line, from * editor->charWidth);
    const QRect rect = editor->cursorRect(QTextCursor(editor->document()->findBlockByNumber(line)));
    // Columns become pixels through charWidth, which assumes a fixed-width font. The whole area is
    // scanned, since a single sample point could easily miss a thin glyph.
    for (int x = start.x(); x < start.x() + (to - from) * editor->charWidth; ++x) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            if (isOrange(viewportPixel(editor, grab, QPoint(x, y))))
                return true;
        }
    }
    return false;
}

// The bars of lines first to last, "-" for none, "r" red, "g" dark green.
QString bars(Editor *editor, int first, int last)
{
    const QImage image = editor->marginArea->grab().toImage();
    // Counted back from the margin's right edge, so the point follows the bar when more digits
    // widen the margin. With numbers shown and one digit, marginWidth() is 2 * charWidth + 9,
    // which puts x at charWidth + 5.
    const int x = editor->marginWidth() - editor->charWidth - 4;
    QString text;
    for (int line = first; line <= last; ++line) {
        // The y is a viewport coordinate used in the margin's image. That works because the margin
        // area and the viewport start at the same height, which geometry() checks.
        const QColor c = image.pixelColor(x, linePoint(editor, line, 0).y());
        // Exact comparison: a blended or slightly different shade counts as "-", the same as no
        // bar.
        text += c == QColor(Qt::red)     ? QLatin1Char('r')
            : c == QColor(Qt::darkGreen) ? QLatin1Char('g')
                                         : QLatin1Char('-');
    }
    return text;
}

// A tool's edit of every line but the first: "GRID" becomes "grid", each line one replacement.
// Stepped, it goes in over several steps of the document (several undo steps of one group).
bool toolEdit(DDocument *document, int lines, bool stepped)
{
    return DocumentRewrite::run(
        document,
        [lines, stepped](const QString &text, ReplacementSink &sink) {
            const int lineLength = text.indexOf(QLatin1Char('\n')) + 1;
            for (int line = 1; line < lines; ++line) {
                // The second number is an end position, not a length as in a selection.
                sink.add({line * lineLength, line * lineLength + 4, QStringLiteral("grid")});
                if (stepped && line % (lines / 3) == 0)
                    QThread::msleep(DocumentRewrite::stepMilliseconds + 50);
            }
            sink.endPass();
            return QString();
        },
        [](int) { QCoreApplication::processEvents(); });
}

} // namespace

// Qt Test runs the private slots as tests, except init() and the ones ending in _data; a slot with
// such a partner runs once for each of its rows. Tests build their own editor and hold it in a
// unique_ptr, so a failed QVERIFY or QCOMPARE, which returns early, still frees it.
class TestEditorPaint : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test and each data row, so settings written by one test, such
    // as the line shading in lineBandFollowsAppFocus(), do not carry over into the next.
    void init() { EditorFixture::writeSettings({}); }

    void geometry_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("numbers");
        QTest::addColumn<bool>("grid");
        QTest::addColumn<bool>("addLine");
        QTest::addColumn<int>("digits");

        // The row counts sit on both sides of a digit change: 99 needs two digits, 100 needs
        // three. With numbers off, the digits column plays no part in the expected width.
        QTest::newRow("9 lines") << 9 << true << false << false << 1;
        QTest::newRow("99 lines") << 99 << true << false << false << 2;
        QTest::newRow("100 lines") << 100 << true << false << false << 3;
        QTest::newRow("the 100th line widens") << 99 << true << false << true << 3;
        QTest::newRow("numbers off") << 99 << false << false << true << 0;
        QTest::newRow("grid on") << 9 << true << true << false << 1;
        QTest::newRow("grid on, numbers off") << 9 << false << true << false << 0;
    }

    void geometry()
    {
        QFETCH(int, lines);
        QFETCH(bool, numbers);
        QFETCH(bool, grid);
        QFETCH(bool, addLine);
        QFETCH(int, digits);

        std::unique_ptr<Editor> editor(fixture.editor(numberedLines(lines)));
        editor->resize(500, 300);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        editor->setLineNumbersDisplayed(numbers);
        editor->setGridlinesDisplayed(grid);
        // The line is added after the editor is shown and set up, so the margin has to widen by
        // itself when the count passes from 99 to 100.
        if (addLine) {
            QTextCursor cursor(editor->document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(QStringLiteral("\nGRID"));
        }

        const int cw = editor->charWidth;
        const int width = numbers ? cw * (digits + 1) + 9 : cw + 6;
        const int height = grid ? editor->lineHeight + 2 : 0;
        QCOMPARE(editor->marginWidth(), width);
        QCOMPARE(editor->headerHeight(), height);
        const QRect cr = editor->contentsRect();
        const QRect viewport = editor->viewport()->geometry();
        // Measured against contentsRect(), so the frame's width does not enter into the result.
        QCOMPARE(viewport.left() - cr.left(), width);
        QCOMPARE(viewport.top() - cr.top(), height);
        QCOMPARE(editor->marginArea->geometry(), QRect(cr.left(), cr.top() + height, width, cr.height() - height));
        QCOMPARE(editor->headerArea->isVisible(), grid);
        if (grid)
            QCOMPARE(editor->headerArea->geometry(), QRect(width, cr.top(), cr.width() - width, height));
    }

    void markers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("selections");
        QTest::addColumn<QString>("markers");

        // Ten lines of five characters with their line breaks: line k starts at 5k.
        const QString ten = QStringLiteral("abcd\n").repeated(9) + QStringLiteral("abcd");
        QTest::newRow("one line") << "GRID"
                                  << "0+4"
                                  << "0.00-1.00";
        QTest::newRow("over three lines") << ten << "11+12"
                                          << "0.20-0.50";
        QTest::newRow("a whole line with its break") << ten << "5+5"
                                                     << "0.10-0.20";
        QTest::newRow("in one line") << ten << "45+2"
                                     << "0.90-1.00";
        // The text has 49 characters and the selection would end at 71; the marker is cut at the
        // last line and does not go beyond 1.00.
        QTest::newRow("past the end") << ten << "41+30"
                                      << "0.80-1.00";
        QTest::newRow("empty selections are not marked") << ten << "5+0 10+1"
                                                         << "0.20-0.30";
        // Matches on the same or neighbouring lines make one marker, however many they are.
        QTest::newRow("same line once") << ten << "10+1 12+1 13+1"
                                        << "0.20-0.30";
        QTest::newRow("neighbouring lines merge") << ten << "10+1 16+1 21+2 40+1"
                                                  << "0.20-0.50 0.80-0.90";
        QTest::newRow("overlapping spans merge") << ten << "5+12 12+1 25+1"
                                                 << "0.10-0.40 0.50-0.60";
    }

    void markers()
    {
        QFETCH(QString, text);
        QFETCH(QString, selections);
        QFETCH(QString, markers);

        std::unique_ptr<Editor> editor(fixture.editor(text));
        // This colour has a saturation of about 217, so the 200 expected below shows that the
        // marker takes over the hue but not the saturation.
        editor->selectionColor = QColor(30, 200, 40);
        editor->setSelections(parseSelections(selections), true);
        QCOMPARE(describe(editor->scrollBar->markers), markers);
        QCOMPARE(editor->scrollBar->markerColor.hsvHue(), editor->selectionColor.hsvHue());
        QCOMPARE(editor->scrollBar->markerColor.hsvSaturation(), 200);
        QCOMPARE(editor->scrollBar->markerColor.value(), 200);
        QCOMPARE(editor->verticalScrollBar(), editor->scrollBar);
    }

    // Markers found from the document's text (as those of a long list, on the pool) are the ones
    // found by its blocks.
    void markersFromText_data()
    {
        // Both ways of finding markers share these rows, so a case added to markers_data() is
        // checked on both.
        markers_data();
        // Found in the list's own order, unsorted.
        const QString ten = QStringLiteral("abcd\n").repeated(9) + QStringLiteral("abcd");
        QTest::newRow("backwards") << ten << "40+1 21+1 10+1"
                                   << "0.80-0.90 0.40-0.50 0.20-0.30";
    }

    void markersFromText()
    {
        QFETCH(QString, text);
        QFETCH(QString, selections);
        QFETCH(QString, markers);
        // Matches the number of blocks a document would have for this text: a text without any
        // break is still one line.
        const int lines = text.count(QLatin1Char('\n')) + 1;
        QCOMPARE(describe(EditorScrollBar::markersIn(parseSelections(selections), text, lines)), markers);
    }

    // The markers of a long list follow when the pool has found them.
    void markersOfALongList()
    {
        const int lines = 50000;
        std::unique_ptr<Editor> editor(fixture.editor(QStringLiteral("a\n").repeated(lines - 1) + QStringLiteral("a")));
        QVector<Editor::Selection> selections;
        // Line k starts at 2k, as each holds one character and a break. The first 30000 of 50000
        // lines are selected, and as neighbours they merge into a single marker up to 0.60.
        for (int line = 0; line < lines * 3 / 5; ++line)
            selections.append({2 * line, 1});
        editor->setSelections(selections, true);
        // The comparison is retried while events are processed, which lets a result found on
        // another thread arrive.
        QTRY_COMPARE_WITH_TIMEOUT(describe(editor->scrollBar->markers), QStringLiteral("0.00-0.60"), 10000);
    }

    // Edits that change the line count reach the markers a second later, not at once.
    void markersFollowLineCountLater()
    {
        std::unique_ptr<Editor> editor(fixture.editor(QStringLiteral("a\nb\nc\nd")));
        editor->setSelections(parseSelections("6+1"), true);
        QCOMPARE(describe(editor->scrollBar->markers), QStringLiteral("0.75-1.00"));
        QTextCursor cursor(editor->document());
        cursor.insertText(QStringLiteral("x\ny\nz\nw\n"));
        // Must come before anything that runs the event loop, or the timer could fire and the old
        // value would be gone.
        QCOMPARE(describe(editor->scrollBar->markers), QStringLiteral("0.75-1.00"));
        QVERIFY(editor->scrollBar->refreshTimer.isActive());
        QCOMPARE(editor->scrollBar->refreshTimer.interval(), 1000);
        // 7/8 is 0.875, which is written as 0.88. The limit of 3000 leaves room beyond the timer's
        // 1000 milliseconds.
        QTRY_COMPARE_WITH_TIMEOUT(describe(editor->scrollBar->markers), QStringLiteral("0.88-1.00"), 3000);
    }

    void changeBars()
    {
        std::unique_ptr<Editor> editor(fixture.editor(QStringLiteral("GRID    1\nGRID    2\nGRID    3")));
        editor->resize(400, 200);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        QTextCursor cursor(editor->document()->findBlockByNumber(1));
        cursor.insertText(QStringLiteral("$"));

        const int x = editor->marginWidth() - editor->charWidth - 4;
        const auto barColor = [&](int line) {
            // Grabbed anew on each call, since the bars change between the checks.
            const QImage image = editor->marginArea->grab().toImage();
            return image.pixelColor(x, linePoint(editor.get(), line, 0).y());
        };
        // The margin's plain background, which is what the bar's place shows on an unchanged line.
        const QColor button = editor->palette().color(QPalette::Button);
        QCOMPARE(barColor(0), button);
        QCOMPARE(barColor(1), QColor(Qt::red));
        editor->document()->setModified(false);
        QCOMPARE(barColor(1), QColor(Qt::darkGreen));
        QCOMPARE(barColor(2), button);

        // An edit undone leaves the line as it was saved; redone, it is changed again.
        QTextCursor typing(editor->document()->findBlockByNumber(2));
        typing.insertText(QStringLiteral("$"));
        QCOMPARE(barColor(2), QColor(Qt::red));
        editor->undo();
        QCOMPARE(barColor(2), button);
        editor->redo();
        QCOMPARE(barColor(2), QColor(Qt::red));
        QCOMPARE(barColor(1), QColor(Qt::darkGreen));
    }

    void changeBarsAfterAnUndoneToolEdit_data()
    {
        QTest::addColumn<bool>("stepped");
        QTest::addColumn<bool>("saved");
        QTest::newRow("one step") << false << false;
        QTest::newRow("in steps") << true << false;
        QTest::newRow("one step, saved before") << false << true;
        QTest::newRow("in steps, saved before") << true << true;
    }

    // A tool's edit taken back to the text as opened (or as saved, a line typed before the save
    // keeping its bar) leaves its lines unmarked, as typing undone does; a redo marks them changed.
    void changeBarsAfterAnUndoneToolEdit()
    {
        QFETCH(bool, stepped);
        QFETCH(bool, saved);
        const int lines = stepped ? 3000 : 8;
        std::unique_ptr<Editor> editor(fixture.editor(QStringLiteral("GRID    1\n").repeated(lines)));
        editor->resize(400, 300);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        QString first = "-";
        if (saved) {
            QTextCursor(editor->document()).insertText(QStringLiteral("$"));
            QVERIFY(editor->file->save(true));
            first = "g";
        }
        // Taken after the save, so that an undo has to come back to the saved text with its "$",
        // not to the text first opened.
        const QString opened = editor->document()->toPlainText();
        QCOMPARE(bars(editor.get(), 0, 4), QString(first + "----"));

        QVERIFY(toolEdit(editor->document(), lines, stepped));
        QCOMPARE(bars(editor.get(), 0, 4), QString(first + "rrrr"));
        // A single undo must take back the whole tool edit, also when it went in over several
        // steps; the text and the modified flag are checked before the bars.
        editor->undo();
        QCOMPARE(editor->document()->toPlainText(), opened);
        QVERIFY(!editor->document()->isModified());
        QCOMPARE(bars(editor.get(), 0, 4), QString(first + "----"));
        editor->redo();
        // Makes sure the redo really brought the edit back, so the red bars that follow belong to
        // changed text.
        QVERIFY(editor->document()->toPlainText().contains("\ngrid    1\n"));
        QCOMPARE(bars(editor.get(), 0, 4), QString(first + "rrrr"));
        editor->undo();
        QCOMPARE(bars(editor.get(), 0, 4), QString(first + "----"));
        // Typed after the undo: that line alone is changed.
        QTextCursor(editor->document()->findBlockByNumber(2)).insertText(QStringLiteral("$"));
        QCOMPARE(bars(editor.get(), 0, 4), QString(first + "-r--"));
    }

    // Lines typed into a new file are changed and never saved: a tool's edit of them taken back
    // leaves them changed, not "saved", nor unmarked.
    void changeBarsOfANewFile()
    {
        std::unique_ptr<Editor> editor(new Editor(
            DFileFactory::getFile(QFileInfo(fixture.writeFile(QString())).absolutePath() + "/new.dat", true)));
        // This editor does not come from fixture.editor(), so its font is set here; the sampling
        // points depend on the font's measures.
        editor->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
        editor->resize(400, 300);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        editor->textCursor().insertText(QStringLiteral("GRID    1\n").repeated(8));
        QCOMPARE(bars(editor.get(), 0, 4), QString("rrrrr"));
        QVERIFY(toolEdit(editor->document(), 8, false));
        QCOMPARE(bars(editor.get(), 0, 4), QString("rrrrr"));
        editor->undo();
        QCOMPARE(editor->document()->toPlainText(), QStringLiteral("GRID    1\n").repeated(8));
        QCOMPARE(bars(editor.get(), 0, 4), QString("rrrrr"));
        // The first undo took back the tool's edit, this one the typing, which empties the
        // document. The two redos then replay both in order.
        editor->undo();
        QVERIFY(editor->document()->isEmpty());
        editor->redo();
        editor->redo();
        QCOMPARE(bars(editor.get(), 0, 4), QString("rrrrr"));
    }

    void lineBandFollowsAppFocus()
    {
        // Written before the editor is built, so that the shading colour is already in the
        // settings when it is created.
        EditorFixture::writeSettings({{"view/currentLineShading", QColor(250, 250, 120)}});
        std::unique_ptr<Editor> editor(fixture.editor(QStringLiteral("GRID\nGRID\nGRID")));
        editor->resize(400, 200);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        editor->setCurrentLineHighlighted(true);
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(6);
        editor->setTextCursor(cursor);

        // Column 20 is far to the right of the four characters of text, so the pixel shows only
        // background, either the band or the plain base colour.
        const QPoint inBand = linePoint(editor.get(), 1, 20 * editor->charWidth);
        const QPoint outside = linePoint(editor.get(), 2, 20 * editor->charWidth);
        QCOMPARE(viewportPixel(editor.get(), editor->grab().toImage(), inBand), editor->currentLineColor);
        QCOMPARE(viewportPixel(editor.get(), editor->grab().toImage(), outside),
                 editor->palette().color(QPalette::Base));

        QApplication::setActiveWindow(nullptr);
        // The handler is called directly, so the check does not have to wait for a focus signal.
        editor->mainAppFocusChangedEvent(editor.get(), nullptr);
        QVERIFY(!editor->hasAppFocus);
        QCOMPARE(viewportPixel(editor.get(), editor->grab().toImage(), inBand),
                 editor->palette().color(QPalette::Base));
    }

    // Highlighting colours the painted lines only, also right after it was switched on.
    void colouringFollowsPainting()
    {
        fixture.loadCardLibrary();
        std::unique_ptr<Editor> editor(fixture.editor(numberedLines(400)));
        editor->resize(400, 200);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        editor->setSyntaxHighlighted(true);
        const auto coloured = [&](int line) {
            const QTextBlock block = editor->document()->findBlockByNumber(line);
            // userState() is -1 for a block with no state set, and -1 has all bits set. qAbs()
            // turns it into 1, so the test of bit 4 does not come out true by mistake.
            return !(qAbs(block.userState()) & 4) && !block.layout()->formats().isEmpty();
        };
        QTRY_VERIFY(coloured(0));
        QVERIFY(!coloured(399));
        editor->verticalScrollBar()->setValue(editor->verticalScrollBar()->maximum());
        QTRY_VERIFY(coloured(399));
        QVERIFY(!coloured(200));
    }

    void selectionOverLineBreak()
    {
        std::unique_ptr<Editor> editor(fixture.editor(QStringLiteral("abc\n  f\nghi")));
        editor->resize(400, 200);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        editor->selectionColor = QColor(20, 200, 60);
        // "c", the line break, and the two blanks of the next line.
        editor->setSelections(parseSelections("2+4"), true);
        const QImage image = editor->grab().toImage();
        const int cw = editor->charWidth;
        // Samples lie a quarter of a column inside a cell, away from its edge. They all fall on
        // cells without a glyph, as the colours are compared exactly.
        const int quarter = qMax(1, cw / 4);
        const auto at
            = [&](int line, qreal x) { return viewportPixel(editor.get(), image, linePoint(editor.get(), line, x)); };
        const QColor base = editor->palette().color(QPalette::Base);
        QCOMPARE(at(0, 3 * cw + quarter), editor->selectionColor); // the mark after the line
        // The mark for the line break ends before this point, so it does not fill the rest of the
        // row.
        QCOMPARE(at(0, 4 * cw + quarter), base);
        QCOMPARE(at(1, quarter), editor->selectionColor);
        QCOMPARE(at(1, cw + quarter), editor->selectionColor);
        QCOMPARE(at(1, 3 * cw + quarter), base); // no mark: the line break is not selected
    }

    void formattingMarks()
    {
        std::unique_ptr<Editor> editor(fixture.editor(QStringLiteral("a\tb\nc")));
        editor->resize(400, 200);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        editor->setFormattingMarksDisplayed(true);
        const QImage image = editor->grab().toImage();
        // The tab reaches from column 1 to column 8, where "b" stands, so the mark for the line
        // break can start at column 9.
        QVERIFY(hasOrange(editor.get(), image, 0, 1, 8)); // the arrow over the tab
        QVERIFY(hasOrange(editor.get(), image, 0, 9, 11)); // the pilcrow after "b"
        QVERIFY(!hasOrange(editor.get(), image, 1, 1, 4)); // none after the last line
        editor->setFormattingMarksDisplayed(false);
        QVERIFY(!hasOrange(editor.get(), editor->grab().toImage(), 0, 1, 11));
    }

    void marginSelectsLines_data()
    {
        QTest::addColumn<int>("pressLine");
        QTest::addColumn<int>("dragLine");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");

        // Lines of "line\n": line k starts at 5k; the last line ends at 19.
        QTest::newRow("click") << 1 << 1 << 5 << 10;
        QTest::newRow("drag down") << 1 << 2 << 5 << 15;
        // Upwards, the anchor is the end of the pressed line before its break, 10 + 4 = 14, and
        // the position is the start of the line reached.
        QTest::newRow("drag up") << 2 << 0 << 14 << 0;
        // No line follows, so the position stops at the end of the text, 19.
        QTest::newRow("last line") << 3 << 3 << 15 << 19;
    }

    void marginSelectsLines()
    {
        QFETCH(int, pressLine);
        QFETCH(int, dragLine);
        QFETCH(int, anchor);
        QFETCH(int, position);

        std::unique_ptr<Editor> editor(fixture.editor(QStringLiteral("line\nline\nline\nline")));
        editor->resize(400, 200);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        const QPoint press(2, linePoint(editor.get(), pressLine, 0).y());
        const QPoint drag(2, linePoint(editor.get(), dragLine, 0).y());
        QTest::mousePress(editor->marginArea, Qt::LeftButton, Qt::NoModifier, press);
        // Built by hand to look like a drag: no button causes the move itself, but the left one is
        // reported as held down.
        QMouseEvent move(QEvent::MouseMove, drag, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->marginArea, &move);
        QTest::mouseRelease(editor->marginArea, Qt::LeftButton, Qt::NoModifier, drag);
        QCOMPARE(editor->textCursor().anchor(), anchor);
        QCOMPARE(editor->textCursor().position(), position);
        // Bit 8 is the tag that a double click toggles; pressing and dragging must leave it clear.
        QCOMPARE(qAbs(editor->document()->findBlockByNumber(pressLine).userState()) & 8, 0);
    }

    void marginDoubleClickTogglesTag()
    {
        std::unique_ptr<Editor> editor(fixture.editor(QStringLiteral("line\nline\nline")));
        editor->resize(400, 200);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        const QPoint point(2, linePoint(editor.get(), 1, 0).y());
        // Sends the order Qt uses for a real double click, in which the second press arrives as
        // the double-click event. The margin therefore sees a plain click first, which must not
        // toggle the tag.
        const auto doubleClick = [&] {
            QTest::mousePress(editor->marginArea, Qt::LeftButton, Qt::NoModifier, point);
            QTest::mouseRelease(editor->marginArea, Qt::LeftButton, Qt::NoModifier, point);
            QTest::mouseDClick(editor->marginArea, Qt::LeftButton, Qt::NoModifier, point);
            QTest::mouseRelease(editor->marginArea, Qt::LeftButton, Qt::NoModifier, point);
        };
        const auto tags = [&] {
            QString flags;
            for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next())
                flags += qAbs(block.userState()) & 8 ? QLatin1Char('T') : QLatin1Char('-');
            return flags;
        };
        doubleClick();
        QCOMPARE(tags(), QStringLiteral("-T-"));
        // Checked after the last release: the flag must not stay on, or later mouse events could
        // still be taken as tagging.
        QVERIFY(!editor->marginArea->tagging);
        doubleClick();
        QCOMPARE(tags(), QStringLiteral("---"));
        // A plain click after a double click selects and toggles nothing.
        QTest::mouseClick(editor->marginArea, Qt::LeftButton, Qt::NoModifier, point);
        QCOMPARE(tags(), QStringLiteral("---"));
    }

private:
    // Shared by all tests and outlives their editors, which are local to each test.
    EditorFixture fixture;
};

// Supplies main() with a QApplication, which widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestEditorPaint)
#include "tst_editorpaint.moc"
