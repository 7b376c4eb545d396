/*
 * Checks how a text document finds cards, publishes its plain text and runs conditional searches.
 * Most tests pair a data slot, which Qt Test runs first to fill the rows, with a slot of the same
 * name that runs once per row on a fresh document. Expected text usually comes from Qt itself,
 * through toPlainText() or a cursor's selection, so the document's own text is held against an
 * independent reading. The text tests share one order: text() takes a first copy, cursors edit the
 * document, then takeTextPiece() or text() brings the copy up to date, and some read it from
 * another thread.
 */
#include "core/text/ddocument.h"

#include <QAtomicInt>
#include <QSet>
#include <QTextBlock>
#include <QThread>
#include <QElapsedTimer>
#include <QtTest>

#include <atomic>

namespace {
// The selected text of a card cursor with paragraph separators as line feeds, or "null".
QString cardText(const QTextCursor &cursor)
{
    // Without this test a null cursor would give an empty string, just as an empty selection does,
    // and a missing card could not be told from a card without text.
    if (cursor.isNull())
        return QStringLiteral("null");
    return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}
} // namespace

class TestDDocument : public QObject
{
    Q_OBJECT

private slots:
    void cardAt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("card");

        const QString deck
            = "$ head\nGRID    1\n+       2\n\n$ note\nG\nGRID*   3\n*       4\nCBAR,1,2\n,3,4\n GRID\nFORCE";
        QTest::newRow("comment before first card") << deck << 2 << "null";
        // The card starts at 7 and ends at 27, the end of the blank line after its continuation.
        // The expected text therefore ends in a line feed: the blank line is part of the card, but
        // its own line break is not.
        QTest::newRow("first line") << deck << 9 << "GRID    1\n+       2\n";
        QTest::newRow("blank line belongs to card") << deck << 26 << "GRID    1\n+       2\n";
        QTest::newRow("comment ends card") << deck << 29 << "null";
        QTest::newRow("single letter is no card") << deck << 34 << "null";
        // Position 46 is the end of the GRID* line, and the line starting with a star continues
        // it. No blank line follows, so the expected text has no line feed at its end; cardAt()
        // leaves out the break after the last line.
        QTest::newRow("large field with star") << deck << 46 << "GRID*   3\n*       4";
        QTest::newRow("free field comma continuation") << deck << 62 << "CBAR,1,2\n,3,4\n GRID";
        // Position 71 is the blank before the indented GRID. A name that does not start in the
        // first column opens no card, so the result is the CBAR card from two lines above.
        QTest::newRow("indented name continues") << deck << 71 << "CBAR,1,2\n,3,4\n GRID";
        QTest::newRow("last card to document end") << deck << deck.size() << "FORCE";
        QTest::newRow("end of last line is inside") << "GRID 1\n\n$x" << 6 << "GRID 1\n";
        // Position 8 lies in the line "12", which neither starts a card nor continues one. It cuts
        // the card above off, so the search must not go back to GRID 1.
        QTest::newRow("digit line ends card") << "GRID 1\n12\n" << 8 << "null";
        QTest::newRow("empty document") << "" << 0 << "null";
    }

    void cardAt()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(QString, card);
        DDocument document;
        document.setText(text);
        QCOMPARE(cardText(document.cardAt(position)), card);
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        // The overload taking a cursor must agree with the one taking a position, so both are held
        // against the same expected text.
        QCOMPARE(cardText(document.cardAt(cursor)), card);
        if (card != "null") {
            const QTextCursor found = document.cardAt(position);
            // The selected text reads the same in either direction, so only this check shows that
            // the selection runs forward, with the anchor at the card's start, and is not empty.
            QVERIFY(found.anchor() < found.position());
        }
    }

    void nextCard_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("card");

        const QString deck = "$ head\nGRID    1\n+       2\nCBAR,1\n,2\nFORCE";
        // Unlike cardAt(), nextCard() includes the break after the card's last line: the selection
        // runs from 7 to 27, where CBAR starts. Its end is thus a place from which the next search
        // can begin.
        QTest::newRow("from start") << deck << 0 << "GRID    1\n+       2\n";
        QTest::newRow("from first character") << deck << 7 << "GRID    1\n+       2\n";
        // A card counts only if its first line starts at or after the position. From 7 the GRID
        // card is found; from 8 its start has been passed, and the result is the CBAR card at 27.
        QTest::newRow("inside first line skips") << deck << 8 << "CBAR,1\n,2\n";
        QTest::newRow("last card to document end") << deck << 37 << "FORCE";
        QTest::newRow("nothing after") << deck << 40 << "null";
        QTest::newRow("only comments") << "$ a\n$ b\n" << 0 << "null";
    }

    void nextCard()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(QString, card);
        DDocument document;
        document.setText(text);
        QCOMPARE(cardText(document.nextCard(position)), card);
    }

    void walkVisitsEveryCardOnce()
    {
        DDocument document;
        document.setText("$ deck\nGRID,1\n,2\n\nGRID    2\n$ c\nCQUAD4  3\n+  4\n G\nFORCE   1");
        QStringList names;
        QTextCursor cursor;
        // Each card found is the starting point for the next search. This ends only because a
        // search from a card gets past it and the one after the last card is null; a card found
        // twice would loop forever.
        for (cursor = document.nextCard(cursor); !cursor.isNull(); cursor = document.nextCard(cursor))
            names << cardText(cursor).section(QRegularExpression("[ ,]"), 0, 0);
        QCOMPARE(names, (QStringList {"GRID", "GRID", "CQUAD4", "FORCE"}));
        // The walk from a null cursor starts at position 0.
        QCOMPARE(cardText(document.nextCard(QTextCursor())), "GRID,1\n,2\n\n");
    }

    // The text of a document that was just set is the document's plain text also where the
    // document stores line ends and blanks otherwise.
    void textAfterSetText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "GRID 1\nGRID 2\n";
        QTest::newRow("carriage return line feed") << "GRID 1\r\nGRID 2";
        QTest::newRow("lone carriage return") << "GRID 1\rGRID 2";
        // The escape takes exactly four hex digits, so this is a no-break space followed by the
        // digit 1. toPlainText() turns that space into an ordinary one, and text() has to do the
        // same.
        QTest::newRow("no-break space") << QString("GRID\u00a01");
        QTest::newRow("line separator") << QString("GRID 1\u2028+ 2\nFORCE");
        QTest::newRow("paragraph separator") << QString("GRID 1\u2029FORCE");
    }

    void textAfterSetText()
    {
        QFETCH(QString, text);
        DDocument document;
        document.setText(text);
        QCOMPARE(document.text(), document.toPlainText());
    }

    // Taken a piece at a time, or after a small change made of the text before on the pool, the
    // text is the document's plain text, published to other threads once complete; until then they
    // keep the text taken before. An edit between two calls starts the take again.
    void textInPieces_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<bool>("editBetween");
        const QString grid = "GRID    1       0       1.0     2.0     3.0\n";
        QTest::newRow("small change") << grid << 1 << false;
        // Inserts 3 << 19 = 1572864 characters, about half the size of the document, which is
        // filled to just under 3 << 20 = 3145728.
        QTest::newRow("large change, in pieces") << grid << (3 << 19) << false;
        QTest::newRow("separators and no-break spaces") << QString("GRID\u00a01\u2028+ 2\n") << 1 << false;
        QTest::newRow("small change, edited between") << grid << 1 << true;
        QTest::newRow("large change, edited between pieces") << grid << (3 << 19) << true;
    }

    void textInPieces()
    {
        QFETCH(QString, line);
        QFETCH(int, inserted);
        QFETCH(bool, editBetween);
        DDocument document;
        document.setText(line.repeated((3 << 20) / line.size()));
        // Holding this copy matters beyond the comparison: the text is now shared, so even the
        // one-character change cannot be made in place and the first takeTextPiece() below returns
        // false. smallChangesInPlace() covers the opposite case.
        const QString before = document.text();
        QTextCursor(&document).insertText(QString(inserted, 'x'));
        // What a thread of its own reads (a pool's future may run its task on the waiting thread).
        const auto published = [&] {
            QString seen;
            QScopedPointer<QThread> reader(QThread::create([&] { seen = document.text(); }));
            // The thread is joined before the result is returned, because it writes to a local
            // variable through a reference. The scoped pointer then deletes a thread that has
            // already finished.
            reader->start();
            reader->wait();
            return seen;
        };
        QVERIFY(!document.takeTextPiece(0));
        QCOMPARE(published(), before);
        if (editBetween)
            QTextCursor(&document).insertText("y");
        // Counts the calls that returned false, starting with the one checked above. A large
        // change must therefore fail at least twice before a call returns true; for a small one
        // the count depends on how fast the pool is.
        int pieces = 1;
        while (!document.takeTextPiece(0))
            ++pieces;
        // A small change is made on the pool, in as many calls as that takes.
        QVERIFY(pieces >= 2 || inserted == 1);
        // Read from the other thread before this thread calls text(), which can itself complete
        // and publish the text. In the opposite order the check would not show that
        // takeTextPiece() had published it.
        QCOMPARE(published(), document.toPlainText());
        QCOMPARE(document.text(), document.toPlainText());
    }

    // A few small changes of a text that nothing else holds go into it where it stands, at the
    // first call: no second text of the document's size is made on the pool for them.
    void smallChangesInPlace_data()
    {
        QTest::addColumn<QString>("edits"); // position:removed:added, separated by bars
        QTest::newRow("a line typed at the start") << "0:0:$ typed\n";
        // Lines are 44 characters long with their breaks at 43 and 87, so removing 40 to 90 joins
        // three lines. The empty third part means that nothing is inserted; split() keeps it, so
        // parts[2] exists.
        QTest::newRow("deleted across lines") << "40:50:";
        QTest::newRow("replaced, the same length") << "8:1:2";
        // The positions refer to the document as the edits before have left it. Here the second
        // edit lies ahead of the first, so the first does not shift it.
        QTest::newRow("two apart") << "100:0:x|3:4:GRID*";
    }

    void smallChangesInPlace()
    {
        QFETCH(QString, edits);
        const QString line = "GRID    1       0       1.0     2.0     3.0\n";
        DDocument document;
        document.setText(line.repeated((1 << 20) / line.size()));
        // Takes the text that the edits are then applied to. The result is dropped on purpose: a
        // copy kept here would share the data and rule out changing it in place.
        document.text();
        for (const QString &edit : edits.split('|')) {
            const QStringList parts = edit.split(':');
            QTextCursor cursor(&document);
            cursor.setPosition(parts[0].toInt());
            cursor.setPosition(cursor.position() + parts[1].toInt(), QTextCursor::KeepAnchor);
            cursor.insertText(parts[2]);
        }
        QVERIFY(document.takeTextPiece(0));
        QString published;
        QScopedPointer<QThread> reader(QThread::create([&] { published = document.text(); }));
        reader->start();
        reader->wait();
        QCOMPARE(published, document.toPlainText());
        QCOMPARE(document.text(), document.toPlainText());
    }

    // A line separator breaks the plain text but not the document's line: the card walk reads
    // the lines.
    void walkOverLineSeparator()
    {
        DDocument document;
        document.setText(QString("GRID 1\u2028GRID 2\nFORCE"));
        QStringList walked;
        for (QTextCursor card = document.nextCard(0); !card.isNull(); card = document.nextCard(card))
            walked << card.selectedText().left(4);
        // Were the separator taken for a line end, the second GRID would start a card of its own
        // and the walk would give GRID, GRID, FORC.
        QCOMPARE(walked, (QStringList {"GRID", "FORC"}));
    }

    // A span's text is what a cursor selecting it holds, line breaks as line feeds; no line is
    // laid out for it.
    void spanText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        const QString lines = QString("GRID 1\n+\u00a02\nFORCE\u2028 3\nPLOAD");
        QTest::newRow("whole lines") << lines << 0 << 11;
        QTest::newRow("inside one line") << lines << 1 << 4;
        // The end is exclusive: 3 to 15 covers the tail of the first line, the whole second line
        // and FORC, without the E at 15.
        QTest::newRow("across lines") << lines << 3 << 15;
        QTest::newRow("to the document's end") << lines << 11 << lines.size();
        QTest::newRow("empty") << lines << 7 << 7;
        QTest::newRow("empty lines") << QString("\n\n\nGRID") << 0 << 3;
    }

    void spanText()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        DDocument document;
        document.setText(text);
        const QString spanned = document.spanText({start, end});
        // Has to run before the comparison below, because placing a cursor can make Qt lay out the
        // line it stands in, and the line count would then no longer tell what spanText() did.
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            QCOMPARE(block.layout()->lineCount(), 0);
        // Only paragraph separators are replaced, so a line separator or no-break space in the
        // selection must come out of spanText() unchanged.
        QCOMPARE(spanned, document.cursorFor({start, end}).selectedText().replace(QChar::ParagraphSeparator, '\n'));
    }

    // After a few small changes the text is the text before with their characters, whatever they
    // were: typing, deleting across lines, undoing; many changes, or long ones, are taken again.
    void textAfterChanges_data()
    {
        QTest::addColumn<QString>("edits"); // position:removed:added, separated by blanks
        QTest::newRow("typed at the start") << "0:0:a 1:0:b 2:0:c";
        // Inserts ab at 10 and c at 12, then deletes the c at 12 and the b at 11. What is left of
        // it all is one a at 10.
        QTest::newRow("typed and deleted back") << "10:0:ab 12:0:c 12:1: 11:1:";
        QTest::newRow("across lines") << "5:20: 3:0:x\ny 40:2:zz";
        QTest::newRow("at the end") << "END:0:\nFORCE";
        QTest::newRow("before the last change") << "30:0:q 2:0:p 1:3:";
        QString apart;
        for (int i = 0; i < 18; ++i)
            apart += QString("%1:0:x ").arg(4 * i);
        QTest::newRow("many apart") << apart;
        QTest::newRow("undone and redone") << "4:0:ab UNDO REDO UNDO";
    }

    void textAfterChanges()
    {
        QFETCH(QString, edits);
        const QString line = "GRID    1       0       1.0     2.0     3.0\n";
        // Runs the same edits twice: once with text() catching up on its own, once with
        // takeTextPiece() having been called until it is done.
        for (const bool inPieces : {false, true}) {
            DDocument document;
            document.setText(line.repeated(20));
            QCOMPARE(document.text(), document.toPlainText());
            for (const QString &edit : edits.split(' ', Qt::SkipEmptyParts)) {
                // UNDO and REDO have no colons, so they must be handled before the split, whose
                // second part would not exist for them.
                if (edit == "UNDO") {
                    document.undo();
                    continue;
                }
                if (edit == "REDO") {
                    document.redo();
                    continue;
                }
                const QStringList parts = edit.split(':');
                QTextCursor cursor(&document);
                // Qt counts the closing paragraph separator as a character, so the last valid
                // cursor position is one less: 880 for the 20 lines of 44 characters.
                cursor.setPosition(parts[0] == "END" ? document.characterCount() - 1 : parts[0].toInt());
                cursor.setPosition(cursor.position() + parts[1].toInt(), QTextCursor::KeepAnchor);
                cursor.insertText(parts.mid(2).join(':'));
            }
            if (inPieces) {
                QElapsedTimer clock;
                clock.start();
                // Sleeps between calls to give the pool time and gives up after ten seconds, so a
                // take that never completes cannot hang the test.
                while (!document.takeTextPiece(0) && clock.elapsed() < 10000)
                    QThread::msleep(1);
            }
            QCOMPARE(document.text(), document.toPlainText());
        }
    }

    void textFollowsChanges()
    {
        DDocument document;
        QCOMPARE(document.text(), QString());
        document.setText("GRID 1");
        QCOMPARE(document.text(), "GRID 1");
        document.clear();
        QCOMPARE(document.text(), QString());
        document.setText("GRID 2");
        QCOMPARE(document.text(), "GRID 2");
        QTextCursor cursor(&document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText("\nFORCE");
        QCOMPARE(document.text(), "GRID 2\nFORCE");
        document.setText("GRID 3");
        QCOMPARE(document.text(), "GRID 3");
        QVERIFY(!document.readOnly);
        document.setReadOnly(true);
        QVERIFY(document.readOnly);
    }

    // Pool threads read published snapshots while the GUI thread edits.
    void snapshotsForOtherThreads()
    {
        DDocument document;
        document.setText("0");
        document.text();
        QSet<QString> published {"0"};
        std::atomic<bool> stop {false};
        QAtomicInt bad = 0;
        QMutex publishedMutex;
        QList<QThread *> readers;
        for (int i = 0; i < 8; ++i) {
            readers << QThread::create([&] {
                while (!stop) {
                    const QString seen = document.text();
                    // The lock covers only the lookup, not the call to text(), so reads really
                    // overlap with the edits. Any text read was registered before it could be
                    // published, so looking it up later is still correct.
                    QMutexLocker locker(&publishedMutex);
                    if (!published.contains(seen))
                        bad.ref();
                }
            });
            readers.last()->start();
        }
        QTextCursor cursor(&document);
        for (int i = 1; i <= 300; ++i) {
            cursor.movePosition(QTextCursor::End);
            {
                // Registered before the edit can be published.
                QMutexLocker locker(&publishedMutex);
                // Works out the text the coming edit will produce: the present text plus one
                // digit, such as "01" for the first round.
                published.insert(document.toPlainText() + QString::number(i % 10));
            }
            cursor.insertText(QString::number(i % 10));
            document.text();
        }
        // The readers loop until this is set, so it must come before the waits. They also use
        // local variables by reference and have to be joined before the test returns.
        stop = true;
        for (QThread *reader : readers) {
            reader->wait();
            delete reader;
        }
        QCOMPARE(bad.loadRelaxed(), 0);
        QCOMPARE(document.text().size(), 301);
    }

    void find_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("backward");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");

        // Text "a1 b22 c333 d4": matches of \d+ at 1, 4-6, 8-11, 13.
        QTest::newRow("forward from start") << "\\d+" << 0 << false << 1 << 2;
        // The search starts at the position itself and does not look back, so from 5 it finds only
        // the second digit of 22.
        QTest::newRow("forward inside a match") << "\\d+" << 5 << false << 5 << 6;
        QTest::newRow("forward past last match") << "\\d+" << 14 << false << -1 << -1;
        QTest::newRow("forward with condition") << "(\\d+)~\\1>100~" << 0 << false << 8 << 11;
        QTest::newRow("backward at match start") << "\\d+" << 8 << true << 8 << 11;
        // Going backward, a match counts by its start, which may be at or before the position.
        // From 7 the whole 22 at 4 is expected, not the shorter match that begins at 5.
        QTest::newRow("backward inside match") << "\\d+" << 7 << true << 4 << 6;
        QTest::newRow("backward from end") << "\\d+" << -1 << true << 13 << 14;
        QTest::newRow("backward before first") << "\\d+" << 0 << true << -1 << -1;
        // The part between the tildes is a condition on the captures. From the end, 4 matches the
        // pattern but is not above 10, so the search has to go on to 333.
        QTest::newRow("backward steps over failing condition") << "(\\d+)~\\1>10~" << -1 << true << 8 << 11;
        QTest::newRow("backward no valid match") << "(\\d+)~\\1>1000~" << -1 << true << -1 << -1;
        QTest::newRow("invalid expression") << "~true~" << 0 << false << -1 << -1;
    }

    void find()
    {
        QFETCH(QString, pattern);
        QFETCH(int, from);
        QFETCH(bool, backward);
        QFETCH(int, start);
        QFETCH(int, end);

        DDocument document;
        document.setText(QStringLiteral("a1 b22 c333 d4"));
        DRegularExpressionMatch match;
        const QTextCursor cursor = document.find(DRegularExpression(pattern), from, backward, &match);
        QCOMPARE(cursor.isNull(), start < 0);
        QCOMPARE(match.hasMatch(), start >= 0);
        if (start >= 0) {
            QCOMPARE(cursor.anchor(), start);
            QCOMPARE(cursor.position(), end);
            QCOMPARE(match.capturedStart(0), start);
        }
    }

    void findFromCursor()
    {
        DDocument document;
        document.setText(QStringLiteral("x1\ny22\nz3"));
        const DRegularExpression expression(QStringLiteral("\\d+"));
        QTextCursor cursor = document.find(expression, QTextCursor(), false);
        QCOMPARE(cursor.selectedText(), QStringLiteral("1"));
        // Passing the last match back in continues behind it, so the same text is not found again.
        // Going forward there is no wrap: after the 3 the result is null.
        cursor = document.find(expression, cursor, false);
        QCOMPARE(cursor.selectedText(), QStringLiteral("22"));
        cursor = document.find(expression, cursor, false);
        QCOMPARE(cursor.selectedText(), QStringLiteral("3"));
        QVERIFY(document.find(expression, cursor, false).isNull());
        // Backward from a selection at the very beginning wraps to the last match.
        QTextCursor first(&document);
        first.setPosition(0);
        first.setPosition(2, QTextCursor::KeepAnchor);
        // The wrap belongs to the overload taking a cursor. With a plain position of 0 a backward
        // search finds nothing, as a row of find_data() shows.
        cursor = document.find(expression, first, true);
        QCOMPARE(cursor.selectedText(), QStringLiteral("3"));
        cursor = document.find(expression, cursor, true);
        QCOMPARE(cursor.selectedText(), QStringLiteral("22"));
        QVERIFY(document.contains(expression));
        // The digits 1, 22 and 3 all match the pattern but none is above 99, so contains() must
        // take the condition into account as well.
        QVERIFY(!document.contains(DRegularExpression(QStringLiteral("(\\d+)~\\1>99~"))));
    }

    void findAll_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QStringList>("matches");

        // Text "a1 b22 c333 d4 e55".
        QTest::newRow("null cursor") << -1 << -1 << QStringList {"22", "333", "55"};
        // A cursor without a selection means the whole document, just like a null one, and not an
        // empty range.
        QTest::newRow("collapsed at 0") << 0 << 0 << QStringList {"22", "333", "55"};
        QTest::newRow("selection") << 3 << 11 << QStringList {"22", "333"};
        // The match 55 covers 16 to 18 and the range ends at 17. It is left out altogether instead
        // of being cut down to its first digit.
        QTest::newRow("straddling end stops") << 3 << 17 << QStringList {"22", "333"};
        // Position 5 is the second digit of 22. The 2 seen from there is not above 9, so the first
        // result is 333.
        QTest::newRow("starting inside a match") << 5 << 18 << QStringList {"333", "55"};
    }

    void findAll()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QStringList, matches);

        DDocument document;
        document.setText(QStringLiteral("a1 b22 c333 d4 e55"));
        QTextCursor range;
        if (start >= 0) {
            range = QTextCursor(&document);
            range.setPosition(start);
            range.setPosition(end, QTextCursor::KeepAnchor);
        }
        const auto found = document.findAll(DRegularExpression(QStringLiteral("(\\d+)~\\1>9~")), range);
        // The result is a pair of parallel lists, cursors and matches, in which equal indexes
        // belong together. The sizes are compared first because the loop uses one index for both.
        QCOMPARE(found.first.size(), found.second.size());
        QStringList texts;
        for (int i = 0; i < found.first.size(); ++i) {
            texts.append(found.first.at(i).selectedText());
            QCOMPARE(found.second.at(i).captured(0), texts.last());
        }
        QCOMPARE(texts, matches);
    }
};

// The class is declared in a source file instead of a header, so the moc output has to be included
// after it for the Q_OBJECT code to be built.
QTEST_MAIN(TestDDocument)
#include "tst_ddocument.moc"
