/*
 * Gives a file's DContents rows of pattern, label and colour through ContentsFixture, lets the
 * search run on the work pool and compares the outline, written as text, with the expected
 * entries. A folded group appears there as "head[child,child]". Results reach the model through
 * the event loop while the search is running, so a test can act between its start and its end. The
 * pool's width is shared by the whole process: tests that depend on the order of results set it to
 * 1, and cleanup puts it back.
 */
#include "core/file/dfile.h"
#include "core/regex/dregularexpression.h"
#include "core/run/workpool.h"
#include "core/text/ddocument.h"
#include "modeltree/contentsitem.h"
#include "modeltree/dcontents.h"
#include "tests/modeltree/contentsfixture.h"

#include <QAbstractItemModelTester>
#include <QTextCursor>
#include <QtTest>

using Rows = QVector<QStringList>;
// Lets ordering_data hold a whole profile in one column.
Q_DECLARE_METATYPE(Rows)

// The contents outline: ordering and folding of the entries, their labels and colours, searches with
// script conditions, and edits and aborts while a search runs.
class TestDContents : public QObject
{
    Q_OBJECT

    ScratchFolder folder;

    // Lines of 1000 "x" that a conditional pattern takes long to walk.
    static QByteArray filler(int lines) { return (QByteArray(1000, 'x') + "\n").repeated(lines); }

    // A pattern whose script condition is evaluated, and fails, on every "x", each time after a loop
    // of 100,000 steps: a fraction of a millisecond a match, half an hour for 5,000,000 of them.
    static QString slowPattern() { return "(x)~(function(){for(var i=0;i<100000;i++){}return '\\1'=='y'})()~"; }

private slots:
    // QtTest runs this after each test and each data row, after failed ones too, so a width of 1
    // does not carry over to the next.
    void cleanup() { WorkPool::global().setWidth(WorkPool::usableCores()); }

    void itemModelDuringAndAfterSearch()
    {
        QByteArray text;
        for (int i = 0; i < 300; ++i)
            text += QByteArray("SUBCASE ") + QByteArray::number(i % 3) + "\nGRID " + QByteArray::number(i) + "\n";
        auto file = ContentsFixture::file(folder, "tester.dat", text);
        DContents *contents = file->contents();
        // The tester checks the model's consistency as its change signals arrive and reports a
        // breach as a test failure. Most of this test is therefore to put the model through its
        // changes; few values are compared.
        QAbstractItemModelTester tester(contents, QAbstractItemModelTester::FailureReportingMode::QtTest);
        contents->setGroupConsecutive(true);
        // "^GR" and "^GRID (\\d+)" match the same 300 lines. The shorter match ends first, so the
        // two "G" entries of a line are neighbours and fold.
        ContentsFixture::setProfile(contents, {{"^SUBCASE (\\d)", "S\\1"}, {"^GRID (\\d+)", "G"}, {"^GR", "G"}});
        QVERIFY(ContentsFixture::waitForSearch(contents));
        QVERIFY(contents->rowCount() > 0);
        contents->setGroupConsecutive(false);
        // Three patterns with 300 matches each, now without groups.
        QCOMPARE(contents->rowCount(), 900);
        contents->setGroupConsecutive(true);
        contents->refresh();
        QVERIFY(ContentsFixture::waitForSearch(contents));
    }

    void ordering_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QStringList>("entries");

        // The patterns are given as a, b, but the entries follow the text.
        QTest::newRow("text order across patterns")
            << QByteArray("b\na\nb\na\n") << Rows {{"^a", "A"}, {"^b", "B"}} << QStringList {"B", "A", "B", "A"};
        // Results arrive in pattern order here: the later one goes above an equal end.
        QTest::newRow("equal ends, later result above")
            << QByteArray("xyz\n") << Rows {{"z", "first"}, {"yz", "second"}, {"xyz", "third"}}
            << QStringList {"third", "second", "first"};
        // Entries are ordered by where their match ends: "bc" ends at 3 and "abcd" at 4, so the
        // inner one comes first although it starts later.
        QTest::newRow("earlier start, later end comes after")
            << QByteArray("abcd\n") << Rows {{"abcd", "outer"}, {"bc", "inner"}} << QStringList {"inner", "outer"};
        // On "aab" the pattern first matches "aa", then the empty text before "b". Both end at 2,
        // and the later match goes above, within one result as between two.
        QTest::newRow("equal ends in one result")
            << QByteArray("aab\n") << Rows {{"a*(?=b)", "<\\0>"}} << QStringList {"<>", "<aa>"};
        QTest::newRow("no patterns") << QByteArray("a\n") << Rows {} << QStringList {};
        // "(" does not compile as an expression. The text has a line with that character, so
        // reading it literally would show up as an extra entry.
        QTest::newRow("invalid pattern gives nothing")
            << QByteArray("a\n(\n") << Rows {{"(", "bad"}, {"^a", "A"}} << QStringList {"A"};
    }

    void ordering()
    {
        QFETCH(QByteArray, text);
        QFETCH(Rows, rows);
        QFETCH(QStringList, entries);
        // One pool thread: the results arrive in pattern order.
        WorkPool::global().setWidth(1);
        // The data row's tag is part of the name, which gives the rows separate files.
        auto file = ContentsFixture::file(folder, QString("order_%1.txt").arg(QTest::currentDataTag()), text);
        DContents *contents = file->contents();
        QVERIFY(ContentsFixture::search(contents, rows));
        QCOMPARE(ContentsFixture::outline(contents), entries);
        QVERIFY(contents->isComplete());
    }

    void entriesSpanTheirMatches()
    {
        auto file = ContentsFixture::file(folder, "spans.txt", "one GRID two\nGRID\n");
        DContents *contents = file->contents();
        QVERIFY(ContentsFixture::search(contents, {{"GRID", "g"}}));
        QCOMPARE(contents->rowCount(), 2);
        // The matches are at 4 to 8 and 13 to 17. A line break counts as one position in the
        // document and in the searched text alike, so the offsets of the match can be compared
        // with the cursor directly.
        for (int row = 0; row < 2; ++row) {
            const ContentsItem *entry = contents->item(contents->index(row, 0));
            QCOMPARE(entry->cursor.selectedText(), QString("GRID"));
            QCOMPARE(entry->cursor.anchor(), entry->match.capturedStart());
            QCOMPARE(entry->cursor.position(), entry->match.capturedEnd());
        }
    }

    void folding_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("folded");

        // Only neighbours fold: B ends the run, and the last A stands alone although the same
        // label came earlier.
        QTest::newRow("A A B A") << QByteArray("A\nA\nB\nA\n") << QStringList {"A[A]", "B", "A"};
        QTest::newRow("letter case apart") << QByteArray("a\nA\nA\n") << QStringList {"a", "A[A]"};
        QTest::newRow("a run of three") << QByteArray("A\nA\nA\n") << QStringList {"A[A,A]"};
    }

    void folding()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, folded);
        auto file = ContentsFixture::file(folder, QString("fold_%1.txt").arg(QTest::currentDataTag()), text);
        DContents *contents = file->contents();
        // Labels each line with its own word, so the text of the file spells out the sequence to
        // be folded.
        QVERIFY(ContentsFixture::search(contents, {{"^(\\w+)$", "\\1"}}));
        const QStringList flat = ContentsFixture::outline(contents);
        contents->setGroupConsecutive(true);
        QCOMPARE(ContentsFixture::outline(contents), folded);
        contents->setGroupConsecutive(false);
        // Folding must lose nothing: switching it off gives back the list as it was before.
        QCOMPARE(ContentsFixture::outline(contents), flat);
    }

    // Entries that arrive while folded are placed among the group heads; the end of the search
    // makes the folding of the final list in text order.
    void foldingSwitchedOnDuringSearch()
    {
        WorkPool::global().setWidth(1);
        auto file = ContentsFixture::file(folder, "foldsearch.txt", "A\nB\nA\n" + filler(200));
        DContents *contents = file->contents();
        // The condition holds for "B" and fails for "x", so the second expression gives one entry,
        // after 200,000 evaluations on the filler. With one pool thread the result of "^A" comes
        // first.
        ContentsFixture::setProfile(contents, {{"^A", "A"}, {"(B|x)~'\\1'=='B'~", "B"}});
        // Two rows mean that both A entries are in and B is not.
        QVERIFY(QTest::qWaitFor([contents] { return contents->rowCount() == 2; }));
        QVERIFY(contents->watcher->isRunning());
        contents->setGroupConsecutive(true);
        // Without B between them the two A entries are neighbours for now and fold. When B arrives
        // the group no longer holds, and the final outline is A, B, A.
        QCOMPARE(ContentsFixture::outline(contents), QStringList {"A[A]"});
        QVERIFY(ContentsFixture::waitForSearch(contents));
        QCOMPARE(ContentsFixture::outline(contents), QStringList({"A", "B", "A"}));
    }

    void labelsAndColours_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QColor>("foreground");

        QTest::newRow("capture, hexadecimal red") << "\\1"
                                                  << "#ff0000"
                                                  << "42" << QColor(Qt::red);
        QTest::newRow("named colour") << "id \\1"
                                      << "darkorange"
                                      << "id 42" << QColor(255, 140, 0);
        // \0 stands for the whole match, \1 for the first capture. An invalid QColor in the last
        // column means that no foreground is expected.
        QTest::newRow("no colour") << "[\\0]"
                                   << ""
                                   << "[GRID 42]" << QColor();
        // A text that names no colour is treated like an empty one, and the entry is still made.
        QTest::newRow("not a colour") << "plain"
                                      << "nonsense"
                                      << "plain" << QColor();
    }

    void labelsAndColours()
    {
        QFETCH(QString, label);
        QFETCH(QString, color);
        QFETCH(QString, shown);
        QFETCH(QColor, foreground);
        auto file = ContentsFixture::file(folder, "model.bdf", "GRID 42\n");
        DContents *contents = file->contents();
        QVERIFY(ContentsFixture::search(contents, {{"GRID (\\d+)", label, color}}));
        const QModelIndex entry = contents->index(0, 0);
        QCOMPARE(entry.data().toString(), shown);
        QCOMPARE(entry.data(Qt::ForegroundRole).value<QColor>(), foreground);
        // Reading a colour from an empty value also gives an invalid QColor, so this second check
        // is needed to see that the model returns no value at all.
        QCOMPARE(entry.data(Qt::ForegroundRole).isValid(), foreground.isValid());
        QCOMPARE(contents->headerData(0, Qt::Horizontal).toString(), QString("[model.bdf]"));
        QVERIFY(!contents->headerData(0, Qt::Vertical).isValid());
    }

    // An expression whose matching stops at the library's backtracking limit passes over the line
    // that exhausts it, with a red entry there that names the file, the expression and the line,
    // and finds the entries after it; the other expressions are not affected.
    void matchLimit()
    {
        // On the line of 40 "a" and a "b", (a+)+$ has to fail at the "b" for each way to split the
        // run into groups, 2^39 of them from its first letter alone. That exhausts the limit.
        const QByteArray text = "SUBCASE 1\nSUBCASE 2\n" + QByteArray(40, 'a') + "b\nSUBCASE 3\nGRID 1\n";
        auto file = ContentsFixture::file(folder, "limit.f06", text);
        DContents *contents = file->contents();
        const QString pattern = QStringLiteral("^SUBCASE (\\d)|(a+)+$");
        QVERIFY(ContentsFixture::search(contents, {{pattern, "S\\1"}, {"^GRID", "G"}}));
        const QString report = QStringLiteral("ERROR: the expression '%1' backtracks too much on line 3 of "
                                              "'limit.f06': the search passed over that line and went on after it")
                                   .arg(pattern);
        // S3 after the report shows that the same expression went on behind the line, and G that
        // the other one ran normally.
        QCOMPARE(ContentsFixture::outline(contents), QStringList({"S1", "S2", report, "S3", "G"}));
        const QModelIndex error = contents->index(2, 0);
        QCOMPARE(error.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        const auto *entry = static_cast<const ContentsItem *>(error.internalPointer());
        QCOMPARE(entry->cursor.blockNumber(), 2);
    }

    void emptyProfileMakesNoSearch()
    {
        auto file = ContentsFixture::file(folder, "empty.txt", "a\n");
        DContents *contents = file->contents();
        // The lists are set directly and the profile name is left out. Without a name refresh
        // starts no search, and the empty outline counts as complete.
        contents->patterns = QStringList {"a"};
        contents->labels = QStringList {"a"};
        contents->colors = QStringList {""};
        contents->refresh();
        QVERIFY(!contents->watcher->isRunning());
        QCOMPARE(contents->rowCount(), 0);
        QVERIFY(contents->isComplete());
    }

    // Eight conditional patterns on the pool give what one serial walk gives.
    void conditionsInParallel()
    {
        QByteArray text;
        // A line has 49 characters, so the loop stops at 20,409 lines.
        for (int id = 1; text.size() < 1000000; ++id)
            text += "GRID    " + QByteArray::number(id).leftJustified(8, ' ') + "       0      1.      2.      3.\n";
        auto file = ContentsFixture::file(folder, "parallel.dat", text);
        Rows rows;
        // Pattern k keeps the IDs that leave the remainder k when divided by 8, so an ID belongs
        // to exactly one pattern: 13 gives "5:13".
        for (int k = 0; k < 8; ++k)
            rows << QStringList {"^GRID +(\\d+)~\\1 % 8 == " + QString::number(k) + "~", QString::number(k) + ":\\1"};
        DContents *contents = file->contents();
        QVERIFY(ContentsFixture::search(contents, rows));

        // The same matches found one pattern after another in this thread, kept with their end
        // positions. Sorting by end restores the text order; no two ends are equal, because a line
        // is matched by one pattern.
        QVector<QPair<int, QString>> serial;
        const QString plain = file->document()->text();
        for (int k = 0; k < rows.size(); ++k) {
            const DRegularExpression expression(rows.at(k).at(0), QRegularExpression::MultilineOption);
            DRegularExpressionMatchIterator it = expression.globalMatch(plain);
            while (it.hasNext()) {
                const DRegularExpressionMatch match = it.next();
                serial.append({match.capturedEnd(), QString("%1:%2").arg(k).arg(match.captured(1))});
            }
        }
        std::sort(serial.begin(), serial.end());
        QStringList expected;
        for (const auto &entry : serial)
            expected << entry.second;
        // Makes sure that the comparison covers a long list and does not pass on a nearly empty
        // one.
        QVERIFY(expected.size() > 20000);
        QCOMPARE(ContentsFixture::outline(contents), expected);
    }

    // Edits made before the results arrive move the entries with the text; a match whose text was
    // removed gives no entry.
    void editsDuringSearch()
    {
        QByteArray text;
        for (int i = 0; i < 2000; ++i)
            text += "GRID " + QByteArray::number(i) + "\nfree text\n";
        auto file = ContentsFixture::file(folder, "edits.dat", text);
        DDocument *document = file->document();
        DContents *contents = file->contents();
        // This starts the search on the text as it is now. The edits below follow without a return
        // to the event loop, so the results are delivered after them and refer to the old text.
        ContentsFixture::setProfile(contents, {{"^GRID (\\d+)", "\\1"}});

        QTextCursor typing(document);
        typing.insertText("$ typed at the top\n");
        QTextCursor removing = document->find("GRID 7");
        QVERIFY(!removing.isNull());
        // Takes in the line break as well, so the whole line "GRID 7" goes and its match has no
        // text left.
        removing.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        removing.removeSelectedText();
        QTextCursor inside = document->find("GRID 12");
        // Two characters into the match, which makes it "GR-ID 12": the text is still there but no
        // longer what was matched, so this entry is dropped too.
        inside.setPosition(inside.anchor() + 2);
        inside.insertText("-");
        QVERIFY(ContentsFixture::waitForSearch(contents));

        // 2000 matches less the removed one and the split one.
        QCOMPARE(contents->rowCount(), 1998);
        for (int row = 0; row < contents->rowCount(); ++row) {
            const ContentsItem *entry = contents->item(contents->index(row, 0));
            QCOMPARE(entry->cursor.selectedText(), entry->match.captured(0));
        }
        // Rows 0 to 6 are the IDs 0 to 6. With 7 gone, row 7 is ID 8.
        QCOMPARE(contents->index(7, 0).data().toString(), QString("8"));
    }

    // An abort ends even a long expression at once; the entries already there stay.
    void abortStopsLongExpression()
    {
        auto file = ContentsFixture::file(folder, "abort.txt", "A\n" + filler(5000));
        DContents *contents = file->contents();
        ContentsFixture::setProfile(contents, {{"^A", "A"}, {slowPattern(), "never"}});
        // Waits for the entry of the short expression, so that there is something for the abort to
        // leave in place.
        QVERIFY(QTest::qWaitFor([contents] { return contents->rowCount() == 1; }));
        // Gives the long expression time to get under way before the check that it is still
        // running.
        QTest::qWait(200);
        QVERIFY(contents->watcher->isRunning());
        // A wait far shorter than the expression's run, and far longer than one match.
        contents->watcher->cancel();
        QVERIFY(ContentsFixture::waitForSearch(contents, 60000));
        // The search has ended but was cut short, and the outline must say so, or a later return
        // to the file would take it for finished.
        QVERIFY(!contents->isComplete());
        QCOMPARE(ContentsFixture::outline(contents), QStringList {"A"});
    }
};

QTEST_MAIN(TestDContents)
#include "tst_dcontents.moc"
