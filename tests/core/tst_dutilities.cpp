/*
 * Tests the text and card helpers: CSV records, tab and column arithmetic, trimming, conversion
 * between card layouts, and file dialog filters. Data functions supply rows of input and expected
 * output, and the test of the same name runs once per row. Where a helper takes a string, a
 * document or a selection, the tests pin down how these forms differ in what they count and
 * change. The card tests rely on the library and settings prepared by initTestCase(), and
 * cleanup() restores the one setting that a test changes. A card-by-card conversion written here
 * serves as the reference for the one under test.
 */
#include "core/card/cardlibrary.h"
#include "core/card/cardrule.h"
#include "core/card/cardsplitter.h"
#include "core/card/conversionnotes.h"
#include "core/card/dcard.h"
#include "core/text/ddocument.h"
#include "core/card/dfilecard.h"
#include "core/settings/dsettings.h"
#include "core/text/dutilities.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextStream>
#include <QtTest>

namespace {

// The error text of a GRID whose ID is no integer.
QString badGridProblem()
{
    // The expected message comes from the parser itself, so the row that uses it checks where the
    // message is put and not how it is worded.
    DCard card;
    CardProblem problem;
    const QString text = "GRID,x\n";
    card.parse(&text, &problem);
    return problem.errorText();
}

// Today's card-by-card form of the document conversion, kept as the reference: each card read
// from its cursor and replaced on its own.
int convertCardByCard(DDocument *document, int start, const QTextCursor *end, int format)
{
    // Cards before the bulk data are never candidates, even when the caller's start lies earlier.
    start = qMax(start, CardSplitter::bulkDataStart(document->text()));
    int count = 0;
    DCard card;
    QTextCursor found = document->nextCard(start);
    // A card counts as inside the limit only if it ends there or before. The limit is a cursor and
    // not a number because a cursor moves along when earlier cards grow or shrink; a fixed
    // position would soon point into the wrong card.
    while (!found.isNull() && (!end || found.selectionEnd() <= end->position())) {
        // Selected text separates lines with U+2029, while the card functions are given line
        // feeds. The copy also keeps cardRef valid after the card in the document has been
        // replaced.
        const QString cardText = found.selectedText().replace(QChar::ParagraphSeparator, '\n');
        const QStringRef cardRef(&cardText);
        // An INCLUDE statement is stepped over before anything is counted. The search goes on from
        // its end, which may be several lines further down.
        if (CardRule::isIncludeStatement(cardRef)) {
            found = document->nextCard(found.selectionEnd());
            continue;
        }
        // A fresh card for each pass, so no name, field or layout of the previous one is left
        // over. Name and fields are split first, which is enough to learn the layout without
        // validating the card.
        card = DCard();
        card.parseName(cardRef);
        card.splitFields(cardRef);
        // The two low bits of the format hold the layout, and the mask removes any other bits
        // before the comparison. A card already in that layout is neither counted nor rewritten.
        if (card.fieldFormat() != (format & 3)) {
            // Counting comes before parsing, so a card that fails validation or cannot be written
            // still counts, although its text stays.
            ++count;
            if (card.parse(cardRef)) {
                const QString written = card.toText(format);
                if (!written.isEmpty())
                    found.insertText(written);
            }
        }
        // Tested after the conversion, so ENDDATA itself is handled and counted like a card, and
        // nothing behind it is read.
        if (CardRule::isEndData(cardRef))
            break;
        // After insertText() the cursor has no selection and stands behind the new text, so
        // selectionEnd() is the end of the written card. Without a replacement it is the end of
        // the old one. Both are the right place to search on.
        found = document->nextCard(found.selectionEnd());
    }
    return count;
}

} // namespace

class TestDUtilities : public QObject
{
    Q_OBJECT

private slots:
    // The values set here reappear in expected results: the tag string opens the comments in
    // convertText_data(), and the two filter lists fix the order and content of the file filters.
    // They are synced before the library folder is scanned, and a library that fails to load stops
    // the whole run here.
    void initTestCase()
    {
        DSettings settings;
        settings.setValue("rezave/fileFilterModel", QStringList {"*.nas", "*.dat", "*.bdf"});
        settings.setValue("rezave/fileFilterResult", QStringList {"*.pch*", "*.f06*", "*.f04*"});
        settings.setValue("editor/tabStop", 8);
        settings.setValue("rezave/tagStr", "$#cv");
        settings.setValue("rezave/libraryPath", "./libraries");
        settings.setValue("rezave/nastranVersion", "NX Nastran 10");
        settings.sync();
        CardLibrary::rescanFolder();
        QVERIFY(CardLibrary::load());
    }

    // Runs after each test and each data row, also after a failed one, so the tab stops set by
    // expandTabsText() do not reach later tests.
    void cleanup() { DSettings().setValue("editor/tabStop", 8); }

    // A quote switches quoting on or off even in the middle of a field: in ab"c,d"e the comma is
    // quoted, which leaves the single field abc,de. Only a line feed outside quotes ends a record,
    // so a carriage return stays in its field. An empty line is a record with one empty field,
    // while a stream at its end gives no field and false.
    void readCsvRecord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("result");

        QTest::newRow("quote inside unquoted field") << "ab\"c,d\"e\n" << QStringList {"abc,de"} << true;
        QTest::newRow("doubled quote") << "\"a\"\"b\"\n" << QStringList {"a\"b"} << true;
        QTest::newRow("line feed inside quotes") << "\"x\ny\",z\nnext\n" << QStringList {"x\ny", "z"} << true;
        QTest::newRow("end without line feed") << "a,b" << QStringList {"a", "b"} << true;
        // The field still open at the end of the stream is dropped and the result is false.
        // fromCsvLine() keeps such a field.
        QTest::newRow("end inside quotes") << "a,\"b,c\n" << QStringList {"a"} << false;
        QTest::newRow("only a comma") << ",\n" << QStringList {"", ""} << true;
        QTest::newRow("empty line") << "\nx\n" << QStringList {""} << true;
        QTest::newRow("carriage return kept") << "a\r,b\r\n" << QStringList {"a\r", "b\r"} << true;
        QTest::newRow("stream at end") << "" << QStringList() << false;
    }

    void readCsvRecord()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, fields);
        QFETCH(bool, result);
        QTextStream stream(&text, QIODevice::ReadOnly);
        // The list starts with an old entry to show that the reader clears it, also when it fails
        // or finds nothing to read.
        QStringList read {"stale"};
        QCOMPARE(DUtilities::readCsvRecord(stream, read), result);
        QCOMPARE(read, fields);
    }

    void readCsvRecordsInSequence()
    {
        // Each call must stop right behind the line feed of its record, or the next one would
        // start in the wrong place. The last record has no line feed, but its final comma still
        // opens an empty field, and the loop then ends because the stream is used up.
        QString text = "a\n\"b\nc\",d\ne,";
        QTextStream stream(&text, QIODevice::ReadOnly);
        QList<QStringList> records;
        QStringList fields;
        while (!stream.atEnd()) {
            QVERIFY(DUtilities::readCsvRecord(stream, fields));
            records << fields;
        }
        QCOMPARE(records, (QList<QStringList> {{"a"}, {"b\nc", "d"}, {"e", ""}}));
    }

    // Here the string is one record however many line feeds it holds. There is no result to report
    // an open quote, so the text behind it is kept as a field: a,"b,c gives a and b,c.
    void fromCsvLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");

        QTest::newRow("trailing empty field kept") << "a,b," << QStringList {"a", "b", ""};
        QTest::newRow("empty line") << "" << QStringList {""};
        QTest::newRow("line feed is ordinary") << "x\ny,z" << QStringList {"x\ny", "z"};
        QTest::newRow("quote inside unquoted field") << "ab\"c,d\"e" << QStringList {"abc,de"};
        QTest::newRow("open quote keeps field") << "a,\"b,c" << QStringList {"a", "b,c"};
    }

    void fromCsvLine()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(DUtilities::fromCsvLine(line), fields);
    }

    void toCsvLineRoundTrip_data()
    {
        QTest::addColumn<QStringList>("fields");

        QTest::newRow("quotes and commas") << QStringList {"a\"b", "c,d", "\"\""};
        QTest::newRow("empty fields") << QStringList {"", "x", ""};
        QTest::newRow("line feed") << QStringList {"one\ntwo"};
    }

    void toCsvLineRoundTrip()
    {
        QFETCH(QStringList, fields);
        // The writer adds no line feed of its own. The one added here ends the record, and the
        // check of atEnd() below shows that the reader consumed it.
        QString text = DUtilities::toCsvLine(fields) + "\n";
        QTextStream stream(&text, QIODevice::ReadOnly);
        QStringList read;
        QVERIFY(DUtilities::readCsvRecord(stream, read));
        QCOMPARE(read, fields);
        QVERIFY(stream.atEnd());
        QCOMPARE(DUtilities::fromCsvLine(DUtilities::toCsvLine(fields)), fields);
    }

    void toCsvLine()
    {
        QCOMPARE(DUtilities::toCsvLine({"a\"b", "c"}), QString("\"a\"\"b\",\"c\""));
        // An empty list becomes an empty string, which fromCsvLine() reads as one empty field.
        // This is the one list here that does not survive the round trip.
        QCOMPARE(DUtilities::toCsvLine({}), QString());
    }

    void visualColumn()
    {
        DDocument document;
        document.setText("\ta\nabc");
        QTextCursor cursor(&document);
        // Position 2 is behind the tab and the letter: the tab reaches column 8 and the letter
        // makes it 9. Columns of a cursor count from 0.
        cursor.setPosition(2);
        QCOMPARE(DUtilities::visualColumn(cursor, 8), 9);
        cursor.setPosition(1);
        QCOMPARE(DUtilities::visualColumn(cursor, 4), 4);
        // The block form gives one more than the width of the line: 8 + 1 + 1 = 10 for the tab and
        // letter, 3 + 1 = 4 for abc. A tab stop of 0 is taken as 8.
        QCOMPARE(DUtilities::visualColumn(document.firstBlock(), 8), 10);
        QCOMPARE(DUtilities::visualColumn(document.lastBlock(), 8), 4);
        QCOMPARE(DUtilities::visualColumn(document.firstBlock(), 0), 10);
    }

    // A column inside a tab goes to the nearer side of it. In a, tab, b, tab, c with tab stop 8,
    // the second tab runs from column 9 to 16, so its middle is 12.5: column 11 gives position 3
    // before it, column 13 gives position 4 behind it. Columns beyond the text give the end of the
    // line.
    void positionForColumn_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("tabStop");
        QTest::addColumn<int>("position");

        QTest::newRow("first half of tab") << "\ta" << 3 << 8 << 0;
        QTest::newRow("second half of tab") << "\ta" << 4 << 8 << 1;
        QTest::newRow("after tab") << "\ta" << 8 << 8 << 1;
        QTest::newRow("beyond end") << "\ta" << 20 << 8 << 2;
        QTest::newRow("before a later tab") << "ab\tc" << 1 << 8 << 1;
        QTest::newRow("second tab, first half") << "a\tb\tc" << 11 << 8 << 3;
        QTest::newRow("second tab, second half") << "a\tb\tc" << 13 << 8 << 4;
        QTest::newRow("narrow tab") << "a\tb" << 2 << 4 << 1;
        QTest::newRow("no tabs") << "abc" << 2 << 8 << 2;
        QTest::newRow("no tabs beyond end") << "abc" << 10 << 8 << 3;
        QTest::newRow("empty") << "" << 5 << 8 << 0;
        QTest::newRow("tab stop 0 as 8") << "\ta" << 4 << 0 << 1;
    }

    void positionForColumn()
    {
        QFETCH(QString, line);
        QFETCH(int, column);
        QFETCH(int, tabStop);
        QFETCH(int, position);
        DDocument document;
        document.setText(line);
        QCOMPARE(DUtilities::positionForColumn(document.firstBlock(), column, tabStop), position);
    }

    void expandTabsLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("tabStop");
        QTest::addColumn<QString>("expanded");

        QTest::newRow("two tabs") << "a\tb\tc" << 8 << "a       b       c";
        // The first tab starts at column 2 and needs two spaces to reach 4. The last starts at
        // column 5 and needs three to reach 8.
        QTest::newRow("tab stop 4") << "ab\tc\t" << 4 << "ab  c   ";
        // A tab that starts exactly on a stop still advances by a full width.
        QTest::newRow("tab at a stop") << "abcd\tx" << 4 << "abcd    x";
        QTest::newRow("tab stop 0 as 8") << "\tx" << 0 << "        x";
        QTest::newRow("no tab") << "plain" << 8 << "plain";
    }

    void expandTabsLine()
    {
        QFETCH(QString, line);
        QFETCH(int, tabStop);
        QFETCH(QString, expanded);
        QCOMPARE(DUtilities::expandTabs(line, tabStop), expanded);
    }

    void expandTabsText_data()
    {
        QTest::addColumn<int>("tabStop");
        QTest::addColumn<QString>("expanded");

        QTest::newRow("tab stop 8") << 8 << "a       b       c\n        x";
        QTest::newRow("tab stop 0 as 8") << 0 << "a       b       c\n        x";
        QTest::newRow("tab stop 3") << 3 << "a  b  c\n   x";
    }

    // Unlike the line form, these forms take no tab stop and read it from the settings. The column
    // starts again at 0 after each line feed, so the tab on the second line becomes a full width
    // of spaces.
    void expandTabsText()
    {
        QFETCH(int, tabStop);
        QFETCH(QString, expanded);
        DSettings().setValue("editor/tabStop", tabStop);
        const QString original = "a\tb\tc\n\tx";
        QString text = original;
        // With true the call only looks: it answers 1 for three tabs and leaves the text alone.
        // With false it returns the number of tabs replaced.
        QCOMPARE(DUtilities::expandTabs(text, true), 1);
        QCOMPARE(text, original);
        QCOMPARE(DUtilities::expandTabs(text, false), 3);
        QCOMPARE(text, expanded);

        DDocument document;
        document.setText(original);
        QCOMPARE(DUtilities::expandTabs(&document, false), 3);
        QCOMPARE(document.toPlainText(), expanded);
    }

    void expandTabsSelection()
    {
        DDocument document;
        document.setText("a\tb\tc\n\tx");
        QTextCursor selection(&document);
        // The selection covers b, the second tab and c, so one tab is replaced. It runs from
        // column 9 to 16 and becomes seven spaces, while the first tab, outside the selection,
        // stays a tab.
        selection.setPosition(2);
        selection.setPosition(5, QTextCursor::KeepAnchor);
        QCOMPARE(DUtilities::expandTabs(selection, false), 1);
        QCOMPARE(document.toPlainText(), QString("a\tb       c\n\tx"));

        // A cursor in a plain QTextDocument is turned down with 0, although the text holds a tab.
        QTextDocument plain("a\tb");
        QTextCursor other(&plain);
        other.select(QTextCursor::Document);
        QCOMPARE(DUtilities::expandTabs(other, false), 0);
        QCOMPARE(DUtilities::trimTrailing(other, false), 0);
    }

    // The count is of characters removed, not of lines: two spaces, one tab and two spaces make 5.
    // A check alone answers 1 if there is anything to trim and 0 if not.
    void trimTrailing()
    {
        const QString original = "a  \nb\t\n\nc  ";
        QString text = original;
        QCOMPARE(DUtilities::trimTrailing(text, true), 1);
        QCOMPARE(text, original);
        QCOMPARE(DUtilities::trimTrailing(text, false), 5);
        QCOMPARE(text, QString("a\nb\n\nc"));
        QCOMPARE(DUtilities::trimTrailing(text, true), 0);

        DDocument document;
        document.setText(original);
        QCOMPARE(DUtilities::trimTrailing(&document, false), 5);
        QCOMPARE(document.toPlainText(), QString("a\nb\n\nc"));

        document.setText(original);
        QTextCursor selection(&document);
        // Position 2 lies between the two spaces behind the a. Only the second space and the tab
        // behind the b are selected, which gives 2; the first space and the end of the last line
        // stay.
        selection.setPosition(2);
        selection.setPosition(7, QTextCursor::KeepAnchor); // from inside the first run to the empty line
        QCOMPARE(DUtilities::trimTrailing(selection, false), 2);
        QCOMPARE(document.toPlainText(), QString("a \nb\n\nc  "));
    }

    // True means that a newline was missing, also when the call only checks and adds nothing. The
    // forms differ on empty input: an empty string gets a newline, an empty document is left
    // empty.
    void ensureNewline()
    {
        QString empty;
        QVERIFY(DUtilities::ensureNewline(empty, false));
        QCOMPARE(empty, QString("\n"));
        QVERIFY(!DUtilities::ensureNewline(empty, false));
        QString text = "a";
        QVERIFY(DUtilities::ensureNewline(text, true));
        QCOMPARE(text, QString("a"));

        DDocument document;
        QVERIFY(!DUtilities::ensureNewline(&document, false));
        QVERIFY(document.isEmpty());
        document.setText("a");
        QVERIFY(DUtilities::ensureNewline(&document, false));
        QCOMPARE(document.toPlainText(), QString("a\n"));
        QVERIFY(!DUtilities::ensureNewline(&document, false));
    }

    void convertRoundTrip_data()
    {
        QTest::addColumn<QString>("card");
        QFile file(CORVALE_SOURCE_DIR "/tests/core/data/cards-valid.bdf");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString deck = QString::fromUtf8(file.readAll());
        // The pointer is held in a variable so that the vector stays alive for the whole loop.
        // Dereferencing the returned temporary in the loop header could release it before the
        // first pass.
        const QSharedPointer<QVector<DFileCard>> cards = DFileCard::index(deck, nullptr);
        for (const DFileCard &record : qAsConst(*cards)) {
            const QString text = deck.mid(record.position, record.length);
            // The position is part of the row name, which keeps rows apart when a card name occurs
            // more than once in the deck.
            QTest::addRow("%s at %d", qPrintable(record.card.name()), record.position) << text;
        }
    }

    void convertRoundTrip()
    {
        QFETCH(QString, card);
        DCard original;
        QVERIFY(original.parse(&card));
        QString text = card;
        // A card that the solver reads in small field only keeps its text, and so does a card with
        // a text over several fields.
        if (original.definition->smallFieldOnly || original.definition->hasTextOverFields) {
            // Even a forced conversion must leave these cards alone, count nothing and list the
            // name in the notes. A card with both properties is expected under SmallFieldOnly.
            ConversionNotes notes;
            QCOMPARE(
                DUtilities::convertCards(text, CardFormat::FreeField, true, false, ConversionOptions::CardsMet, &notes),
                0);
            QCOMPARE(text, card);
            QCOMPARE(notes.keptCards(original.definition->smallFieldOnly ? ConversionNotes::SmallFieldOnly
                                                                         : ConversionNotes::TextOverFields),
                     QStringList {original.name()});
            return;
        }
        // Each pass converts the output of the one before, so the card goes to free, then large,
        // then small field. Comparing the fields with the original each time shows which step lost
        // something.
        for (int format : {int(CardFormat::FreeField), int(CardFormat::LargeField), int(CardFormat::SmallField)}) {
            QCOMPARE(DUtilities::convertCards(text, format, false, false), 1);
            DCard converted;
            QVERIFY2(converted.parse(&text), qPrintable(text));
            if (!original.values.isEmpty()) // a card of its name alone has no layout
                QCOMPARE(converted.fieldFormat(), format);
            QCOMPARE(converted.fieldsText(','), original.fieldsText(','));
        }
    }

    // The string form normalizes as it goes: the first row loses its blank line and gains a final
    // line feed. Its count covers each card it handles, also one already in the layout. Text
    // without BEGIN BULK is treated as bulk data from the start.
    void convertText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("forceAll");
        QTest::addColumn<QString>("converted");
        QTest::addColumn<int>("count");

        QTest::newRow("small to free") << "GRID    7               1.\n\nGRID    8" << 1 << false
                                       << "GRID,7,, 1.\nGRID,8\n"
                                       << 2;
        QTest::newRow("already in layout") << "GRID,7\n" << 1 << false << "GRID,7\n" << 1;
        QTest::newRow("forced in layout") << "GRID,7\n" << 1 << true << "GRID,7\n" << 1;
        QTest::newRow("executive and case control left alone")
            << "SOL 101\nCEND\nSUBCASE 1\nBEGIN BULK\nGRID    7\n"
            << 1 << false << "SOL 101\nCEND\nSUBCASE 1\nBEGIN BULK\nGRID,7\n"
            << 1;
        QTest::newRow("comments between cards kept") << "$ a\nGRID    7\n$ b\n"
                                                     << 1 << false << "$ a\nGRID,7\n$ b\n"
                                                     << 1;
        // The string form puts a comment with the tag string above a card it cannot convert and
        // leaves the card itself as written. The document form adds no such comment.
        QTest::newRow("missing card tagged")
            << "BEGIN BULK\nNOSUCH  1\n"
            << 0 << true << "BEGIN BULK\n$#cvWARNING: 'NOSUCH' card reference not found in library\nNOSUCH  1\n"
            << 1;
        QTest::newRow("bad field tagged") << "GRID,x\n"
                                          << 0 << false << "$#cvERROR: " + badGridProblem() + "\nGRID,x\n"
                                          << 1;
        QTest::newRow("no card") << "$ only a comment\n" << 1 << false << "$ only a comment\n" << 0;
        QTest::newRow("INCLUDE statements are no cards") << "INCLUDE 'a/\nb.dat'\n"
                                                         << 1 << true << "INCLUDE 'a/\nb.dat'\n"
                                                         << 0;
        // The count of 2 is the first GRID and ENDDATA itself. In large field the name takes 8
        // characters and the value is padded to 16.
        QTest::newRow("nothing after ENDDATA") << "GRID    7\nENDDATA\nGRID    8\n"
                                               << 2 << false << "GRID*   7               \nENDDATA\nGRID    8\n"
                                               << 2;
    }

    void convertText()
    {
        QFETCH(QString, text);
        QFETCH(int, format);
        QFETCH(bool, forceAll);
        QFETCH(QString, converted);
        QFETCH(int, count);

        QString checked = text;
        // A check stops at yes or no: 1 if at least one card would count, else 0, with the text
        // unchanged.
        QCOMPARE(DUtilities::convertCards(checked, format, forceAll, true), count > 0 ? 1 : 0);
        QCOMPARE(checked, text);
        QCOMPARE(DUtilities::convertCards(text, format, forceAll, false), count);
        QCOMPARE(text, converted);
        // A second run changes nothing: no second tag comment.
        QCOMPARE(DUtilities::convertCards(text, format, forceAll, false), count);
        QCOMPARE(text, converted);
    }

    // The document form counts differently from the string form: without force, a card already in
    // the layout adds nothing. Cards that fail still count but keep their text.
    void convertDocument_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("forceAll");
        QTest::addColumn<QString>("converted");
        QTest::addColumn<int>("count");

        QTest::newRow("small to large")
            << "GRID    7               1.\nGRID    8\n"
            << 2 << false << "GRID*   7                                1.             \nGRID*   8               \n"
            << 2;
        QTest::newRow("bad field left unchanged") << "GRID    x       0       1.\nGRID    8\n"
                                                  << 1 << false << "GRID    x       0       1.\nGRID,8\n"
                                                  << 2;
        QTest::newRow("missing card left unchanged") << "NOSUCH  1\n" << 0 << true << "NOSUCH  1\n" << 1;
        QTest::newRow("already in layout counts nothing") << "GRID,7\nGRID    8\n"
                                                          << 1 << false << "GRID,7\nGRID,8\n"
                                                          << 1;
        QTest::newRow("forced counts every card") << "GRID,7\nGRID    8\n" << 1 << true << "GRID,7\nGRID,8\n" << 2;
        QTest::newRow("INCLUDE statements left alone and not counted") << "INCLUDE 'a/\nb.dat'\nGRID    8\n"
                                                                       << 1 << true << "INCLUDE 'a/\nb.dat'\nGRID,8\n"
                                                                       << 1;
        // The 3 stands for EIGRL, which is tried but kept, the first GRID, and ENDDATA. The GRID
        // behind ENDDATA is never reached.
        QTest::newRow("card that cannot be written left unchanged")
            << "EIGRL   1\n+       A=1,2\nGRID    8\nENDDATA\nGRID    9\n"
            << 1 << false << "EIGRL   1\n+       A=1,2\nGRID,8\nENDDATA\nGRID    9\n"
            << 3;
        // Force does not reach a card that is read in small field only, so the 1 is the GRID
        // alone.
        QTest::newRow("card read in small field only left as written and not counted")
            << "DEQATN  7       G(X,Y)=X*Y\nGRID    8\n"
            << 1 << true << "DEQATN  7       G(X,Y)=X*Y\nGRID,8\n"
            << 1;
        QTest::newRow("executive and case control left alone")
            << "SOL 101\nPARAM   POST    -1\nBEGIN BULK\nGRID    7\n"
            << 1 << false << "SOL 101\nPARAM   POST    -1\nBEGIN BULK\nGRID,7\n"
            << 1;
    }

    void convertDocument()
    {
        QFETCH(QString, text);
        QFETCH(int, format);
        QFETCH(bool, forceAll);
        QFETCH(QString, converted);
        QFETCH(int, count);
        DDocument document;
        document.setText(text);
        QCOMPARE(DUtilities::convertCards(&document, format, forceAll), count);
        QCOMPARE(document.toPlainText(), converted);
    }

    void convertSelection()
    {
        DDocument document;
        document.setText("GRID    1\nGRID    2\nGRID    3\n");
        QTextCursor selection(&document);
        // Each line is ten characters long with its line feed, so 10 to 20 is exactly the second
        // card.
        selection.setPosition(10);
        selection.setPosition(20, QTextCursor::KeepAnchor);
        QCOMPARE(DUtilities::convertCards(selection, 1, false), 1);
        QCOMPARE(document.toPlainText(), QString("GRID    1\nGRID,2\nGRID    3\n"));

        QTextDocument plain("GRID    1\n");
        QTextCursor other(&plain);
        other.select(QTextCursor::Document);
        QCOMPARE(DUtilities::convertCards(other, 1, true), 0);
    }

    // The document form finds its cards in the plain text and replaces runs of adjacent cards in
    // one edit: the same text and count as card by card.
    void convertDocumentInRuns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selectionStart"); // -1: the whole document
        QTest::addColumn<int>("selectionEnd");
        const QString grid = "GRID    %1       0       1.0     2.0     3.0\n";
        QTest::newRow("adjacent changed cards") << grid.arg(1) + grid.arg(2) + grid.arg(3) << -1 << 0;
        QTest::newRow("comment between") << grid.arg(1) + "$ note\n" + grid.arg(2) << -1 << 0;
        // This row tests two cases. In the large field pass the middle card is already in the
        // layout and separates the two runs; in the free field pass all three cards change.
        QTest::newRow("unchanged card between")
            << grid.arg(1) + "GRID*   5               0               1.0             2.0\n*       3.0\n" + grid.arg(2)
            << -1 << 0;
        QTest::newRow("card that fails validation") << grid.arg(1) + "GRID    x\n" + grid.arg(2) << -1 << 0;
        QTest::newRow("text before BEGIN BULK") << "SOL 101\nPARAM   POST    -1\nBEGIN BULK\n" + grid.arg(1) << -1 << 0;
        // A card line made from grid is 44 characters long with its line feed, so 60 falls inside
        // the second card and just the first is converted.
        QTest::newRow("selection ending inside a card") << grid.arg(1) + grid.arg(2) + grid.arg(3) << 0 << 60;
        QTest::newRow("selection from inside a card") << grid.arg(1) + grid.arg(2) + grid.arg(3) << 5 << 135;
        QTest::newRow("last card without a line break") << grid.arg(1) + "GRID    2       0       1.0" << -1 << 0;
        QTest::newRow("INCLUDE and ENDDATA")
            << "INCLUDE 'a\n b.bdf'\n" + grid.arg(1) + "ENDDATA\n" + grid.arg(2) << -1 << 0;
        // toPlainText() turns a no-break space into a space, while selectedText() keeps it. A
        // search in the plain text could therefore see another card than one read through a
        // cursor.
        QTest::newRow("no-break space in a card")
            << grid.arg(1) + QString("GRID    2      ") + QChar(0x00A0) + "0       1.0\n" + grid.arg(3) << -1 << 0;
        // The line separator is a similar case: plain text has a line feed there, selected text
        // the separator itself. The last card starts at 117, so the end at 150 cuts it and it
        // stays as written.
        QTest::newRow("line separator in a card, selection") << grid.arg(1) + QString("GRID    2       0")
                + QChar(QChar::LineSeparator) + "1.0\n" + grid.arg(3) + "$ note\n"
                + grid.arg(4) << 2 << 150;
    }

    void convertDocumentInRuns()
    {
        QFETCH(QString, text);
        QFETCH(int, selectionStart);
        QFETCH(int, selectionEnd);
        for (int format : {int(CardFormat::LargeField), int(CardFormat::FreeField)}) {
            DDocument expected;
            expected.setText(text);
            DDocument document;
            document.setText(text);
            int expectedCount;
            int count;
            if (selectionStart < 0) {
                expectedCount = convertCardByCard(&expected, 0, nullptr, format);
                count = DUtilities::convertCards(&document, format, false);
            } else {
                // Made before the conversion and on the reference document, so it follows the
                // edits there. The other document has its own selection with the same positions.
                QTextCursor end(&expected);
                end.setPosition(selectionEnd);
                expectedCount = convertCardByCard(&expected, selectionStart, &end, format);
                QTextCursor selection(&document);
                selection.setPosition(selectionStart);
                selection.setPosition(selectionEnd, QTextCursor::KeepAnchor);
                count = DUtilities::convertCards(selection, format, false);
            }
            QCOMPARE(count, expectedCount);
            QCOMPARE(document.toPlainText(), expected.toPlainText());
        }
    }

    // A cursor on a comment line between converted cards stays on it; with the edits grouped,
    // one undo gives back the original text.
    void convertDocumentKeepsCursorAndUndo()
    {
        const QString grid = "GRID    %1       0       1.0     2.0     3.0\n";
        // The comment line splits the four cards into two runs, one on each side of the cursor.
        // Had the whole text been replaced in one edit, the cursor would have lost its place.
        const QString text = grid.arg(1) + grid.arg(2) + "$ note\n" + grid.arg(3) + grid.arg(4);
        DDocument document;
        document.setText(text);
        QTextCursor onComment(&document);
        onComment.setPosition(text.indexOf("note"));
        QTextCursor group(&document);
        // Edit blocks nest, so the edits of the conversion join this outer block and a single undo
        // takes them all back.
        group.beginEditBlock();
        QCOMPARE(DUtilities::convertCards(&document, CardFormat::LargeField, false), 4);
        group.endEditBlock();
        // Makes sure that something was converted; otherwise the comparison after the undo would
        // hold without proving anything.
        QVERIFY(document.toPlainText() != text);
        QCOMPARE(onComment.block().text(), QString("$ note"));
        QCOMPARE(onComment.positionInBlock(), 2);
        document.undo();
        QCOMPARE(document.toPlainText(), text);
    }

    void openFileFilters()
    {
        // Filters to open files keep the trailing star of patterns such as *.pch* and add groups
        // for all, model and result files. Filters to save drop both, since a file being saved
        // needs one definite suffix.
        QCOMPARE(DUtilities::openFileFilters(),
                 QString("All files (*);;Nastran files (*.nas *.dat *.bdf *.pch* *.f06* *.f04*)"
                         ";;Model files (*.nas *.dat *.bdf);;Result files (*.pch* *.f06* *.f04*)"
                         ";;NAS files (*.nas);;DAT files (*.dat);;BDF files (*.bdf)"
                         ";;PCH* files (*.pch*);;F06* files (*.f06*);;F04* files (*.f04*)"
                         ";;Text files (*.txt)"));
        QCOMPARE(DUtilities::saveFileFilters(),
                 QString("All files (*);;NAS files (*.nas);;DAT files (*.dat);;BDF files (*.bdf)"
                         ";;PCH files (*.pch);;F06 files (*.f06);;F04 files (*.f04);;Text files (*.txt)"));
    }

    // Case does not matter in the suffix. A missing or unknown one falls back to all files.
    void selectedSaveFilter_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("filter");

        QTest::newRow("result suffix in upper case") << "report.F06"
                                                     << "F06 files (*.f06)";
        QTest::newRow("text") << "notes.TXT"
                              << "Text files (*.txt)";
        QTest::newRow("no suffix") << "/tmp/model"
                                   << "All files (*)";
        QTest::newRow("unknown suffix") << "a.xyz"
                                        << "All files (*)";
        QTest::newRow("model") << "/x/plate.bdf"
                               << "BDF files (*.bdf)";
    }

    void selectedSaveFilter()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, filter);
        QCOMPARE(DUtilities::selectedSaveFilter(fileName), filter);
        // The filter must match an entry of the offered list to the letter, as a file dialog can
        // preselect only a filter it has been given.
        QVERIFY(DUtilities::saveFileFilters().split(";;").contains(filter));
    }
};

// Text documents use fonts, which need a GUI application, so the variant without one is not enough
// here.
QTEST_MAIN(TestDUtilities)
#include "tst_dutilities.moc"
