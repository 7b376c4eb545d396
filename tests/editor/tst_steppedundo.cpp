#include "core/file/dfile.h"
#include "core/text/ddocument.h"
#include "core/text/documentrewrite.h"
#include "core/text/replacementsink.h"
#include "editor/editor.h"
#include "editor/steppedundo.h"
#include "editorfixture.h"

#include <QFileInfo>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <memory>

class TestSteppedUndo : public QObject
{
    Q_OBJECT

    // An edit of three steps, each "a" of the text of `lines` lines become "b".
    static bool editInSteps(DDocument *document, int lines)
    {
        return DocumentRewrite::run(
            document,
            [lines](const QString &text, ReplacementSink &sink) {
                for (int line = 0; line < lines; ++line) {
                    const int start = 2 * line;
                    sink.add({start, start + 1, QStringLiteral("b")});
                    if (line % (lines / 3) == lines / 3 - 1)
                        QThread::msleep(DocumentRewrite::stepMilliseconds + 50);
                }
                sink.endPass();
                return QString(text).replace(QLatin1Char('a'), QLatin1Char('b'));
            },
            [](int) { QCoreApplication::processEvents(); });
    }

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
    // While the steps go, a progress dialog naming the file (not the tab's title with its modified
    // mark) is shown and the editor takes no edit; after them it does again.
    void readOnlyWhileStepping()
    {
        const int lines = 3000;
        EditorFixture fixture;
        std::unique_ptr<Editor> editor(fixture.editor(QStringLiteral("a\n").repeated(lines)));
        QVERIFY(editInSteps(editor->document(), lines));
        const int before = SteppedUndo::stepMilliseconds;
        SteppedUndo::stepMilliseconds = 0;
        editor->setWindowTitle(QStringLiteral("tab title *"));
        bool readOnly = false;
        bool shown = false;
        QString label;
        QTimer::singleShot(0, editor.get(), [&] {
            readOnly = editor->isReadOnly();
            const auto dialogs = editor->findChildren<QProgressDialog *>();
            shown = !dialogs.isEmpty() && dialogs.first()->isVisible();
            if (shown)
                label = dialogs.first()->labelText();
        });
        editor->undo();
        SteppedUndo::stepMilliseconds = before;
        QCOMPARE(editor->document()->toPlainText(), QStringLiteral("a\n").repeated(lines));
        QVERIFY(readOnly);
        QVERIFY(shown);
        QCOMPARE(label,
                 QStringLiteral("Undoing the last edit of %1...").arg(QFileInfo(editor->file->path()).fileName()));
        QVERIFY(!editor->isReadOnly());
    }
};

QTEST_MAIN(TestSteppedUndo)
#include "tst_steppedundo.moc"
