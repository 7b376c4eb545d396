#include "core/file/dfile.h"
#include "core/text/ddocument.h"
#include "core/text/documentrewrite.h"
#include "core/text/largedocument.h"
#include "core/text/replacementsink.h"
#include "editor/editor.h"
#include "editor/steppedundo.h"
#include "editorfixture.h"

#include <QFileInfo>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

// The allocations the process made so far: a layout object made for a line is one of them.
std::atomic<long> allocations {0};

} // namespace

void *operator new(std::size_t size)
{
    ++allocations;
    if (void *memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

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
    // mark), with a title and no other button in its frame, is shown and the editor takes no edit;
    // after them it does again.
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
        Qt::WindowFlags frame;
        QTimer::singleShot(0, editor.get(), [&] {
            readOnly = editor->isReadOnly();
            const auto dialogs = editor->findChildren<QProgressDialog *>();
            shown = !dialogs.isEmpty() && dialogs.first()->isVisible();
            if (shown) {
                label = dialogs.first()->labelText();
                frame = dialogs.first()->windowFlags();
            }
        });
        editor->undo();
        SteppedUndo::stepMilliseconds = before;
        QCOMPARE(editor->document()->toPlainText(), QStringLiteral("a\n").repeated(lines));
        QVERIFY(readOnly);
        QVERIFY(shown);
        QCOMPARE(label,
                 QStringLiteral("Undoing the last edit of %1...").arg(QFileInfo(editor->file->path()).fileName()));
        QVERIFY(!editor->isReadOnly());
        // A title only: it cannot be cancelled, minimized or maximized.
        QCOMPARE(frame & ~Qt::WindowType_Mask, Qt::WindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint));
    }
    // Undone, a tool's edit that widened every line of a large document leaves the widest line laid
    // out narrower: the undo and the paint after it lay out the lines shown, and make no layout for
    // each line of the document (Qt's own layout looks for the widest line anew). Redone, the edit
    // is back whole.
    void paintAfterUndoLaysOutWhatItShows()
    {
        const int lines = LargeDocument::lines + 10000;
        const QString line = QStringLiteral("GRID    1       0       0.0     0.0\n");
        const QString wide = QStringLiteral(" %1").arg(QString(100, QLatin1Char('x')));
        EditorFixture fixture;
        std::unique_ptr<Editor> editor(fixture.editor(QString()));
        editor->resize(600, 400);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        // Filled in pieces while shown, as a file is opened: the lines not shown have no layout.
        QTextCursor fill(editor->document());
        for (const int piece : {100, lines - 100}) {
            fill.insertText(line.repeated(piece));
            editor->viewport()->repaint();
        }
        const QString before = editor->document()->toPlainText();
        const int length = line.size();
        const bool done = DocumentRewrite::run(
            editor->document(),
            [&](const QString &, ReplacementSink &sink) {
                for (int i = 0; i < lines; ++i) {
                    const int end = length * (i + 1) - 1;
                    sink.add({end, end, wide});
                    if (i % (lines / 3) == lines / 3 - 1)
                        QThread::msleep(DocumentRewrite::stepMilliseconds + 50);
                }
                sink.endPass();
                return QString();
            },
            [](int) { QCoreApplication::processEvents(); });
        QVERIFY(done);
        editor->viewport()->repaint();
        const QString after = editor->document()->toPlainText();
        QCOMPARE(after.count(wide), lines);

        const int budget = SteppedUndo::stepMilliseconds;
        SteppedUndo::stepMilliseconds = 0;
        const long made = allocations;
        editor->undo();
        editor->viewport()->repaint();
        const long undone = allocations - made;
        SteppedUndo::stepMilliseconds = budget;
        QCOMPARE(editor->document()->toPlainText(), before);
        QVERIFY2(undone < lines / 4, qPrintable(QStringLiteral("%1 allocations").arg(undone)));

        editor->redo();
        QCOMPARE(editor->document()->toPlainText(), after);
    }
};

QTEST_MAIN(TestSteppedUndo)
#include "tst_steppedundo.moc"
