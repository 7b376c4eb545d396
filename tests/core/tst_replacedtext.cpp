/*
 * Checks that ReplacedText builds the rewritten string and hands its sink edits trimmed to what
 * really changes. Each test passes a Recorder to the rewrite, adds replacements in input offsets,
 * and calls finish(), after which the recorder's edits and pass count are compared. The
 * data-driven test covers one trimmed edit per row; the other covers a rewrite whose result is
 * dropped.
 */
#include "core/text/replacedtext.h"

#include <QtTest>

namespace {

// Keeps what a pass hands on.
struct Recorder : ReplacementSink
{
    QVector<TextReplacement> edits;
    int passes = 0;
    void add(TextReplacement edit) override { edits.append(edit); }
    void endPass() override { ++passes; }
};

} // namespace

class TestReplacedText : public QObject
{
    Q_OBJECT

private slots:
    void editsAreCutToTheirChange_data();
    void editsAreCutToTheirChange();
    void droppedResultStillHandsTheEditsOn();
};

void TestReplacedText::editsAreCutToTheirChange_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    // Both ranges are half-open offsets into the input, before any replacement: 0 to 20 in the
    // first row takes in the line feed at 19, and its cut range stops at 19.
    QTest::addColumn<int>("cutStart");
    QTest::addColumn<int>("cutEnd");
    QTest::addColumn<QString>("cutText");

    // A card rewritten on two lines keeps its first characters and its line end; the characters
    // before that line end are written again, so that the edit ends where the line ends.
    QTest::newRow("card on two lines") << "GRID    1       0.5\nX\n"
                                       << 0 << 20 << "GRID*   1               *\n*       0.5\n"
                                       << 4 << 19 << "*   1               *\n*       0.5";
    // The common end "=123;" holds no line feed, so all of it is kept and only "a" is replaced.
    QTest::newRow("kept end without a line feed") << "a=123;" << 0 << 6 << "b=123;" << 0 << 1 << "b";
    // The common end is "1\n2\n", but only "\n2\n" is kept, so the unchanged "1" is written again.
    QTest::newRow("kept end from its first line feed") << "x1\n2\n" << 0 << 5 << "y1\n2\n" << 0 << 2 << "y1";
    QTest::newRow("removal") << "ab  \ncd" << 2 << 4 << "" << 2 << 4 << "";
}

void TestReplacedText::editsAreCutToTheirChange()
{
    QFETCH(QString, input);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);
    QFETCH(int, cutStart);
    QFETCH(int, cutEnd);
    QFETCH(QString, cutText);

    Recorder recorder;
    ReplacedText rewrite(input, &recorder);
    rewrite.add({start, end, text});
    QCOMPARE(rewrite.finish(), input.left(start) + text + input.mid(end));
    QCOMPARE(recorder.passes, 1);
    QCOMPARE(recorder.edits.size(), 1);
    QCOMPARE(recorder.edits.first().start, cutStart);
    QCOMPARE(recorder.edits.first().end, cutEnd);
    QCOMPARE(recorder.edits.first().text, cutText);
    // The cut edit makes the same text.
    QString applied = input;
    applied.replace(cutStart, cutEnd - cutStart, cutText);
    QCOMPARE(applied, input.left(start) + text + input.mid(end));
}

void TestReplacedText::droppedResultStillHandsTheEditsOn()
{
    const QString input = QStringLiteral("a\tb\nc\td\n");
    Recorder recorder;
    ReplacedText rewrite(input, &recorder, 0, ReplacedText::Result::Dropped);
    rewrite.add({1, 2, QStringLiteral("       ")});
    rewrite.add({5, 6, QStringLiteral("       ")});
    // An empty range with empty text changes nothing: edits() still counts it, giving 3, while the
    // sink receives only the two tab replacements.
    rewrite.add({7, 7, QString()});
    QVERIFY(rewrite.finish().isNull());
    QCOMPARE(rewrite.edits(), 3);
    QCOMPARE(recorder.edits.size(), 2);
    QCOMPARE(recorder.passes, 1);
}

QTEST_GUILESS_MAIN(TestReplacedText)
#include "tst_replacedtext.moc"
