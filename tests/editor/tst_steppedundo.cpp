#include "core/card/replacementsink.h"
#include "core/file/dfile.h"
#include "core/text/ddocument.h"
#include "core/text/documentpieces.h"
#include "core/text/documentrewrite.h"
#include "core/text/largedocument.h"
#include "editor/editor.h"
#include "editor/steppedundo.h"
#include "editorfixture.h"
#include "tests/support/modalanswerer.h"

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

    // A line of 170 characters, and the two that a tool's rewrite makes of it (as a card written
    // in large field takes two lines).
    static QString shortLine(int i) { return QStringLiteral("GRID    %1").arg(i, 8) + QString(153, 'x') + '\n'; }
    static QString longLines(int i)
    {
        return QStringLiteral("GRID*   %1").arg(i, 16) + QString(64, 'y') + QStringLiteral("\n*       ")
            + QString(80, 'z') + '\n';
    }
    static QString shortLines(int lines)
    {
        QString text;
        for (int i = 0; i < lines; ++i)
            text += shortLine(i);
        return text;
    }

    // A tool's rewrite of every line, as the card conversion makes it: each run of a hundred changed
    // lines one edit, the edits a step's time apart in three rounds.
    static bool rewriteEveryLine(DDocument *document, int lines)
    {
        return DocumentRewrite::run(
            document,
            [lines](const QString &, ReplacementSink &sink) {
                const int length = shortLine(0).size();
                const int run = 100;
                for (int first = 0; first < lines; first += run) {
                    QString replaced;
                    for (int i = first; i < first + run; ++i)
                        replaced += longLines(i);
                    sink.add({first * length, (first + run) * length, replaced});
                    if ((first + run) % (lines / 3) == 0)
                        QThread::msleep(DocumentRewrite::stepMilliseconds + 50);
                }
                sink.endPass();
                return QString();
            },
            [](int) { QCoreApplication::processEvents(); });
    }

private slots:
    void initTestCase() { EditorFixture::writeSettings({}); }

    // Undone and redone as often as the user likes, a tool's rewrite of every line of a large
    // document puts back characters the document holds: its buffer stays the size it had after the
    // first undo and redo.
    void undoAndRedoKeepTheDocumentsSize()
    {
        const int lines = 60000;
        EditorFixture fixture;
        const QString text = shortLines(lines);
        std::unique_ptr<Editor> editor(fixture.editor(text));
        QVERIFY(rewriteEveryLine(editor->document(), lines));
        const QString edited = editor->document()->toPlainText();
        QCOMPARE(edited.count('\n'), 2 * lines);
        const int budget = SteppedUndo::stepMilliseconds;
        SteppedUndo::stepMilliseconds = 0;
        qint64 first = 0;
        for (int pair = 1; pair <= 60; ++pair) {
            editor->undo();
            editor->redo();
            if (pair == 1)
                first = DocumentPieces::bufferSize(editor->document());
        }
        const qint64 last = DocumentPieces::bufferSize(editor->document());
        SteppedUndo::stepMilliseconds = budget;
        QCOMPARE(editor->document()->toPlainText(), edited);
        QVERIFY2(
            last <= first * 11 / 10,
            qPrintable(QStringLiteral("%1 characters after the first pair, %2 after the last").arg(first).arg(last)));
        editor->undo();
        QCOMPARE(editor->document()->toPlainText(), text);
    }

    // An undo or redo that runs out of memory in the middle of a step, the step's first or a later
    // one, leaves the text as it was and says so; the next one goes through.
    void outOfMemoryLeavesTheTextAsItWas_data()
    {
        QTest::addColumn<bool>("undoing");
        QTest::addColumn<int>("failingPiece");
        QTest::newRow("undo, in its first step") << true << 500;
        QTest::newRow("undo, in a later step") << true << 1500;
        QTest::newRow("redo, in its first step") << false << 500;
        QTest::newRow("redo, in a later step") << false << 1500;
    }

    void outOfMemoryLeavesTheTextAsItWas()
    {
        QFETCH(bool, undoing);
        QFETCH(int, failingPiece);
        const int lines = 3000;
        EditorFixture fixture;
        const QString original = QStringLiteral("a\n").repeated(lines);
        std::unique_ptr<Editor> editor(fixture.editor(original));
        QVERIFY(editInSteps(editor->document(), lines));
        const QString edited = editor->document()->toPlainText();
        if (!undoing)
            editor->undo();
        const QString before = editor->document()->toPlainText();
        const int budget = SteppedUndo::stepMilliseconds;
        SteppedUndo::stepMilliseconds = 0;
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        DocumentPieces::piecesBeforeFailure = failingPiece;
        if (undoing)
            editor->undo();
        else
            editor->redo();
        DocumentPieces::piecesBeforeFailure = -1;
        QVERIFY_ANSWERED(answerer);
        const QString name = QFileInfo(editor->file->path()).fileName();
        QCOMPARE(answerer.boxes().at(0).text,
                 undoing ? QStringLiteral("Not enough memory to undo the last edit of %1.\nThe text is as it was "
                                          "before the undo.")
                               .arg(name)
                         : QStringLiteral("Not enough memory to redo the edit of %1.\nThe text is as it was before "
                                          "the redo.")
                               .arg(name));
        QCOMPARE(editor->document()->toPlainText(), before);
        QVERIFY(!editor->isReadOnly());
        if (undoing)
            editor->undo();
        else
            editor->redo();
        QCOMPARE(editor->document()->toPlainText(), undoing ? original : edited);
        if (undoing)
            editor->redo();
        else
            editor->undo();
        SteppedUndo::stepMilliseconds = budget;
        QCOMPARE(editor->document()->toPlainText(), before);
    }

    // Undo and Redo of a tool's edit, in one step or in several, leave the cursor, its selection
    // and the view on their lines and columns, as an undone typing edit leaves them at the edit.
    void cursorStaysThroughUndoAndRedo_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("one step") << 300;
        QTest::newRow("in steps") << 3000;
    }

    void cursorStaysThroughUndoAndRedo()
    {
        QFETCH(int, lines);
        EditorFixture fixture;
        std::unique_ptr<Editor> editor(fixture.editor(shortLines(lines)));
        QVERIFY(lines < 1000 ? DocumentRewrite::run(
                    editor->document(),
                    [lines](const QString &, ReplacementSink &sink) {
                        const int length = shortLine(0).size();
                        for (int i = 0; i < lines; ++i)
                            sink.add({i * length, (i + 1) * length, longLines(i)});
                        sink.endPass();
                        return QString();
                    },
                    [](int) { QCoreApplication::processEvents(); })
                             : rewriteEveryLine(editor->document(), lines));
        const auto place = [&editor](int line, int column) {
            return editor->document()->findBlockByNumber(line).position() + column;
        };
        QTextCursor cursor(editor->document());
        cursor.setPosition(place(150, 1));
        cursor.setPosition(place(150, 3), QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        for (const bool undoing : {true, false}) {
            if (undoing)
                editor->undo();
            else
                editor->redo();
            QCOMPARE(editor->textCursor().position(), place(150, 3));
            QCOMPARE(editor->textCursor().anchor(), place(150, 1));
        }
    }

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
