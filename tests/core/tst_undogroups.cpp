#include "core/text/undogroups.h"

#include <QPlainTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {

// Appends one undo step of its own: the letter at the end.
void append(QTextDocument &document, const QString &letter)
{
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    cursor.insertText(letter);
    cursor.endEditBlock();
}

} // namespace

class TestUndoGroups : public QObject
{
    Q_OBJECT

private slots:
    // The undo steps of a group go back and come again together, however small the budget
    // (one step a call then); the steps outside it one by one, as before.
    void aGroupUndoesAndRedoesTogether()
    {
        QTextDocument document;
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        append(document, "a");
        const int from = document.availableUndoSteps();
        for (const char *letter : {"b", "c", "d"})
            append(document, letter);
        UndoGroups::of(&document)->add(from, document.availableUndoSteps());
        append(document, "e");

        QVERIFY(!UndoGroups::undoable(&document).isValid());
        QVERIFY(UndoGroups::step(&document, true, 0)); // no group's: nothing done
        QCOMPARE(document.toPlainText(), QString("abcde"));
        document.undo();
        QCOMPARE(UndoGroups::undoable(&document).from, from);
        int calls = 1;
        while (!UndoGroups::step(&document, true, 0))
            ++calls;
        QCOMPARE(calls, 3);
        QCOMPARE(document.toPlainText(), QString("a"));
        QCOMPARE(UndoGroups::redoable(&document).from, from);
        QVERIFY(UndoGroups::step(&document, false, 1000));
        QCOMPARE(document.toPlainText(), QString("abcd"));
        document.redo();
        QCOMPARE(document.toPlainText(), QString("abcde"));
    }

    // An edit after the group was undone drops the redo stack, and the group with it; so do the
    // stacks cleared; an edit after the group leaves it to undo after the edit's own step.
    void aGroupGoesWithItsStack_data()
    {
        QTest::addColumn<int>("after");
        QTest::newRow("edit after undoing the group") << 0;
        QTest::newRow("stacks cleared") << 1;
        QTest::newRow("text set") << 2;
    }

    void aGroupGoesWithItsStack()
    {
        QFETCH(int, after);
        QTextDocument document;
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        for (const char *letter : {"a", "b", "c"})
            append(document, letter);
        UndoGroups::of(&document)->add(0, document.availableUndoSteps());
        if (after == 0) {
            QVERIFY(UndoGroups::step(&document, true, 1000));
            append(document, "x");
            QVERIFY(!UndoGroups::redoable(&document).isValid());
            document.undo();
            QCOMPARE(document.toPlainText(), QString());
        } else if (after == 1) {
            document.clearUndoRedoStacks();
        } else {
            document.setPlainText("new");
        }
        // Steps made anew up to where the group ended are no group.
        for (const char *letter : {"p", "q", "r"})
            append(document, letter);
        QVERIFY(!UndoGroups::undoable(&document).isValid());
        QVERIFY(UndoGroups::step(&document, true, 1000));
        QVERIFY(document.toPlainText().endsWith("pqr"));
    }
};

QTEST_MAIN(TestUndoGroups)
#include "tst_undogroups.moc"
