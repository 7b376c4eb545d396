#include "core/text/ddocument.h"
#include "core/text/documentrewrite.h"
#include "core/text/replacementsink.h"
#include "core/text/undogroups.h"

#include <QTextCursor>
#include <QThread>
#include <QtTest>

class TestDocumentRewrite : public QObject
{
    Q_OBJECT

private slots:
    // Edits that come slower than a step go in over several steps: the document reports each step
    // as it ends (the file only the last one, when the run is over), each an undo step of its own,
    // and the run's group takes them back together, step by step, leaving the undo step before it;
    // a redo of the group does them again.
    void slowPassesGoInInStepsAsOneUndoGroup()
    {
        // Three rounds of edits, each more than the queue hands over at once, a step's time apart.
        const int rounds = 3;
        const int perRound = 600;
        const QString original = QStringLiteral("a\n").repeated(rounds * perRound);
        DDocument document;
        document.setPlainText(original);
        QTextCursor(&document).insertText(QStringLiteral("x"));
        const QString before = document.toPlainText();
        QVector<bool> fileHeld; // whether each report was held back from the file
        connect(&document, &QTextDocument::contentsChange, this,
                [&document, &fileHeld] { fileHeld << document.filling; });
        int pauses = 0;
        const bool done = DocumentRewrite::run(
            &document,
            [](const QString &text, ReplacementSink &sink) {
                // "xa" becomes "b", each "a" after it "b".
                for (int line = 0; line < rounds * perRound; ++line) {
                    const int start = line == 0 ? 0 : 2 * line + 1;
                    sink.add({start, start + (line == 0 ? 2 : 1), QStringLiteral("b")});
                    if (line % perRound == perRound - 1)
                        QThread::msleep(DocumentRewrite::stepMilliseconds + 50);
                }
                sink.endPass();
                return QString(text).replace(QLatin1Char('a'), QLatin1Char('b')).remove(0, 1);
            },
            [&pauses](int) { ++pauses; });
        QVERIFY(done);
        const QString expected = QStringLiteral("b\n").repeated(rounds * perRound);
        QCOMPARE(document.toPlainText(), expected);
        QCOMPARE(document.text(), expected);
        QVERIFY(pauses >= rounds - 1);
        QVERIFY2(fileHeld.size() >= rounds, qPrintable(QString::number(fileHeld.size())));
        QCOMPARE(fileHeld.last(), false);
        QCOMPARE(fileHeld.count(true), fileHeld.size() - 1);
        const UndoGroups::Group group = UndoGroups::undoable(&document);
        QVERIFY(group.isValid());
        QCOMPARE(group.to, document.availableUndoSteps());
        int steps = 0;
        while (!UndoGroups::step(&document, true, 0))
            ++steps;
        QVERIFY(steps >= rounds - 1);
        QCOMPARE(document.toPlainText(), before);
        QCOMPARE(document.availableUndoSteps(), group.from);
        QVERIFY(!UndoGroups::undoable(&document).isValid());
        QVERIFY(UndoGroups::step(&document, false, 1000));
        QCOMPARE(document.toPlainText(), expected);
        QVERIFY(UndoGroups::step(&document, true, 1000));
        QCOMPARE(document.toPlainText(), before);
        document.undo();
        QCOMPARE(document.toPlainText(), original);
    }
};

QTEST_MAIN(TestDocumentRewrite)
#include "tst_documentrewrite.moc"
