#include "core/text/ddocument.h"
#include "core/text/documentrewrite.h"
#include "core/text/replacementsink.h"
#include "editor/editor.h"
#include "editorfixture.h"

#include <QThread>
#include <QtTest>

#include <memory>

class TestSteppedUndo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { EditorFixture::writeSettings({}); }

    // A tool's edit that went in over several steps is one undo step in the editor: Undo takes it
    // back whole, Redo does it again whole, and the edit before it stays an undo step of its own.
    void toolEditUndoesAsOneStep()
    {
        const int lines = 3000;
        EditorFixture fixture;
        std::unique_ptr<Editor> editor(fixture.editor(QStringLiteral("a\n").repeated(lines)));
        editor->textCursor().insertText(QStringLiteral("x"));
        const QString before = editor->document()->toPlainText();
        const bool done = DocumentRewrite::run(
            editor->document(),
            [](const QString &text, ReplacementSink &sink) {
                // Each "a" becomes "b", the edits a step's time apart in three rounds.
                for (int line = 0; line < lines; ++line) {
                    const int start = 2 * line + 1;
                    sink.add({start, start + 1, QStringLiteral("b")});
                    if (line % 1000 == 999)
                        QThread::msleep(DocumentRewrite::stepMilliseconds + 50);
                }
                sink.endPass();
                return QString(text).replace(QLatin1Char('a'), QLatin1Char('b'));
            },
            [](int) { QCoreApplication::processEvents(); });
        QVERIFY(done);
        const QString after = editor->document()->toPlainText();
        QCOMPARE(after, "x" + QStringLiteral("b\n").repeated(lines));
        editor->undo();
        QCOMPARE(editor->document()->toPlainText(), before);
        editor->redo();
        QCOMPARE(editor->document()->toPlainText(), after);
        editor->undo();
        editor->undo();
        QCOMPARE(editor->document()->toPlainText(), QStringLiteral("a\n").repeated(lines));
    }
};

QTEST_MAIN(TestSteppedUndo)
#include "tst_steppedundo.moc"
