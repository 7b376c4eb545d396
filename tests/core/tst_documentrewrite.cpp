#include "core/card/replacementsink.h"
#include "core/run/offthread.h"
#include "core/run/workpool.h"
#include "core/text/ddocument.h"
#include "core/text/documentreplacements.h"
#include "core/text/documentrewrite.h"
#include "core/text/undogroups.h"
#include "tests/support/poolhold.h"

#include <QSemaphore>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>
#include <cstdlib> // defines __GLIBC__ on glibc systems

#ifdef __GLIBC__
#include <malloc.h>
#endif

class TestDocumentRewrite : public QObject
{
    Q_OBJECT

private slots:
    // Edits that come slower than a step go in over several steps: the document reports each step
    // as it ends (the file none of them, but the run once it is over), each one undo command of
    // its own whatever its edits, and the run's group takes them back together, step by step,
    // leaving the undo step before it; a redo of the group does them again.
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
        QVector<int> rewrittenAfter; // the reports before each end of a run
        connect(&document, &DDocument::rewritten, this, [&] { rewrittenAfter << fileHeld.size(); });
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
        QCOMPARE(fileHeld.count(true), fileHeld.size());
        QCOMPARE(rewrittenAfter, QVector<int> {fileHeld.size()});
        const UndoGroups::Group group = UndoGroups::undoable(&document);
        QVERIFY(group.isValid());
        QCOMPARE(group.to, document.availableUndoSteps());
        QCOMPARE(group.to - group.from, fileHeld.size());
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

    // Edits that come faster than the document takes them go in in steps of at most about
    // stepCharacters characters taken out and put in, however many fit in a step's time, so that
    // each undo and redo step takes back or does again no more than that.
    void stepsAreBoundedByCharacters()
    {
        const int lines = 1024;
        const int width = 999;
        const QString original = (QString(width, QLatin1Char('a')) + QLatin1Char('\n')).repeated(lines);
        DDocument document;
        document.setPlainText(original);
        const bool done = DocumentRewrite::run(
            &document,
            [](const QString &text, ReplacementSink &sink) {
                for (int line = 0; line < lines; ++line)
                    sink.add({line * (width + 1), line * (width + 1) + width, QString(width, QLatin1Char('b'))});
                sink.endPass();
                return QString(text).replace(QLatin1Char('a'), QLatin1Char('b'));
            },
            [](int) {});
        QVERIFY(done);
        const QString edited = QString(original).replace(QLatin1Char('a'), QLatin1Char('b'));
        QCOMPARE(document.toPlainText(), edited);
        // A step holds the edits up to the first that reaches the bound.
        const int perStep = (DocumentRewrite::stepCharacters + 2 * width - 1) / (2 * width);
        const UndoGroups::Group group = UndoGroups::undoable(&document);
        QVERIFY(group.isValid());
        QVERIFY2(group.to - group.from >= lines / perStep, qPrintable(QString::number(group.to - group.from)));
        for (const bool undoing : {true, false}) {
            const QChar back = undoing ? QLatin1Char('a') : QLatin1Char('b');
            int steps = 0;
            int changed = 0;
            bool over = false;
            while (!over) {
                over = UndoGroups::step(&document, undoing, 0);
                ++steps;
                const QStringList now = document.toPlainText().split(QLatin1Char('\n'));
                const int count = int(std::count_if(now.begin(), now.end(), [back](const QString &line) {
                    return !line.isEmpty() && line.front() == back;
                }));
                QVERIFY2(count - changed <= perStep, qPrintable(QString::number(count - changed)));
                changed = count;
            }
            QCOMPARE(steps, group.to - group.from);
            QCOMPARE(document.toPlainText(), undoing ? original : edited);
        }
    }

    // An edit larger than a step goes in in parts, a step each, whether it replaces, inserts or
    // removes characters, and counts as one edit; undone and redone it is exact.
    void largeEditGoesInInParts_data()
    {
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("inserted");
        QTest::newRow("replaced") << 3 * DocumentRewrite::stepCharacters << 2 * DocumentRewrite::stepCharacters;
        QTest::newRow("inserted") << 0 << 3 * DocumentRewrite::stepCharacters + 1;
        QTest::newRow("removed") << 3 * DocumentRewrite::stepCharacters + 1 << 0;
    }

    void largeEditGoesInInParts()
    {
        QFETCH(int, removed);
        QFETCH(int, inserted);
        const QString original = QStringLiteral("x\n")
            + (QString(63, QLatin1Char('a')) + QLatin1Char('\n')).repeated(removed / 64 + 1).left(removed)
            + QStringLiteral("\ny");
        const QString text
            = (QString(63, QLatin1Char('b')) + QLatin1Char('\n')).repeated(inserted / 64 + 1).left(inserted);
        DDocument document;
        document.setPlainText(original);
        int applied = 0;
        const bool done = DocumentRewrite::run(
            &document,
            [&](const QString &, ReplacementSink &sink) {
                sink.add({2, 2 + removed, text});
                sink.endPass();
                return QString();
            },
            [](int) {}, &applied);
        QVERIFY(done);
        QCOMPARE(applied, 1);
        const QString edited = QStringLiteral("x\n") + text + QStringLiteral("\ny");
        QCOMPARE(document.toPlainText(), edited);
        const UndoGroups::Group group = UndoGroups::undoable(&document);
        QVERIFY(group.isValid());
        QVERIFY2(qint64(group.to - group.from) * DocumentRewrite::stepCharacters >= removed + inserted,
                 qPrintable(QString::number(group.to - group.from)));
        int steps = 1;
        while (!UndoGroups::step(&document, true, 0))
            ++steps;
        QCOMPARE(steps, group.to - group.from);
        QCOMPARE(document.toPlainText(), original);
        while (!UndoGroups::step(&document, false, 0))
            ;
        QCOMPARE(document.toPlainText(), edited);
    }

    // A step's edits, whatever their shape and characters and though a later pass edits before an
    // earlier one, go back exactly with one undo and come again with one redo, the undo steps
    // before staying; a document that keeps no undo steps takes them all the same.
    void aStepUndoesAndRedoesExactly_data()
    {
        QTest::addColumn<bool>("undoKept");
        QTest::newRow("undo steps kept") << true;
        QTest::newRow("no undo steps") << false;
    }

    void aStepUndoesAndRedoesExactly()
    {
        QFETCH(bool, undoKept);
        DDocument document;
        document.setPlainText(QString::fromUtf8("a\u00a0b\nc\u2028d\ne\nf\n"));
        const QString originalRaw = document.toRawText();
        document.setUndoRedoEnabled(undoKept);
        QTextCursor(&document).insertText(QStringLiteral("x"));
        const QString before = document.toRawText();
        // Two passes over "xa\u00a0b\nc\u2028d\ne\nf\n": a character replaced, a line break taken out
        // with the characters around it, lines inserted, a line end replaced; then one insertion
        // before them.
        const QVector<QVector<TextReplacement>> passes {{{1, 2, QStringLiteral("X")},
                                                         {3, 6, QString()},
                                                         {7, 7, QStringLiteral("new\nline\n")},
                                                         {9, 11, QString::fromUtf8("\u00a0")}},
                                                        {{0, 0, QStringLiteral("Q")}}};
        QString expected = before;
        DocumentReplacements edits(&document, DocumentReplacements::InSteps);
        edits.step([&] {
            for (const QVector<TextReplacement> &pass : passes) {
                int delta = 0;
                for (const TextReplacement &edit : pass) {
                    edits.add(edit);
                    expected.replace(edit.start + delta, edit.end - edit.start,
                                     QString(edit.text).replace(QLatin1Char('\n'), QChar::ParagraphSeparator));
                    delta += edit.text.size() - (edit.end - edit.start);
                }
                edits.endPass();
            }
        });
        QCOMPARE(document.toRawText(), expected);
        QCOMPARE(edits.undoSteps(), 1);
        if (!undoKept) {
            QVERIFY(!document.isUndoAvailable());
            return;
        }
        QCOMPARE(document.availableUndoSteps(), 2);
        document.undo();
        QCOMPARE(document.toRawText(), before);
        document.undo();
        QCOMPARE(document.toRawText(), originalRaw);
        document.redo();
        document.redo();
        QCOMPARE(document.toRawText(), expected);
        document.undo();
        QCOMPARE(document.toRawText(), before);
    }

    // A step keeps no copy of the characters it took out, only where the document's buffer holds
    // them: a copy in the heap, gigabytes after a tool's edit of millions of lines, would wait
    // there for a trim of the heap, which holds it locked as long as it takes.
    void keptCharactersStayOutOfTheHeap()
    {
#ifdef __GLIBC__
        // As the program sets it up: blocks below 32 MiB come from the heap.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        DDocument document;
        document.setPlainText(QStringLiteral("GRID,1234567890\n").repeated(200000));
        const size_t before = mallinfo2().uordblks;
        DocumentReplacements edits(&document, DocumentReplacements::InSteps);
        edits.step([&] { edits.add({0, document.characterCount() - 1, QStringLiteral("x")}); });
        QCOMPARE(document.toPlainText(), QStringLiteral("x"));
        const size_t after = mallinfo2().uordblks;
        QVERIFY2(after < before + (1 << 20), qPrintable(QString::number((qint64(after) - qint64(before)) >> 10)));
        document.undo();
        QCOMPARE(document.blockCount(), 200001);
#endif
    }

    // The document's side waits for the passes by events, whatever the pause does: passes that
    // wait for the event loop before their first edit or after their last one end, and so do
    // passes while every thread of the global pool is taken by tasks that wait for them.
    void waitsForThePassesByEvents_data()
    {
        QTest::addColumn<int>("wait");
        QTest::newRow("before the first edit") << 0;
        QTest::newRow("after the last edit") << 1;
        QTest::newRow("beside a full pool") << 2;
    }

    void waitsForThePassesByEvents()
    {
        QFETCH(int, wait);
        DDocument document;
        document.setPlainText(QStringLiteral("a\nb\n"));
        QSemaphore handled;
        std::atomic<int> timedOut {0};
        std::unique_ptr<PoolHold> hold;
        if (wait == 2) {
            hold = std::make_unique<PoolHold>(WorkPool::global());
            QVERIFY(hold->holdsAll());
        }
        // An event that only the waiting GUI thread can handle.
        const auto eventLoopRan = [this, &handled, &timedOut] {
            QTimer::singleShot(0, this, [&handled] { handled.release(); });
            if (!handled.tryAcquire(1, 10000))
                ++timedOut;
        };
        const bool done = DocumentRewrite::run(
            &document,
            [&](const QString &text, ReplacementSink &sink) {
                if (wait == 0)
                    eventLoopRan();
                if (wait == 2)
                    hold->release();
                sink.add({0, 1, QStringLiteral("c")});
                sink.endPass();
                if (wait == 1)
                    eventLoopRan();
                return QStringLiteral("c") + text.mid(1);
            },
            [](int) {});
        hold.reset();
        QVERIFY(done);
        QCOMPARE(timedOut.load(), 0);
        QCOMPARE(document.toPlainText(), QStringLiteral("c\nb\n"));
    }

    void atOnceRunsThePassesBesideTheEdits_data()
    {
        QTest::addColumn<bool>("poolHeld");
        QTest::newRow("on a thread of their own") << false;
        QTest::newRow("no thread free: on the calling thread") << true;
    }

    // Without a pause the edits of several passes, more than the queue hands over at once, go in
    // as one undo step with their count, whether the passes run on a thread of their own or, when
    // no thread of the pool takes them up, on the calling thread.
    void atOnceRunsThePassesBesideTheEdits()
    {
        QFETCH(bool, poolHeld);
        const int lines = 3000;
        const QString original = QStringLiteral("a\n").repeated(lines);
        DDocument document;
        document.setPlainText(original);
        const QString before = document.toPlainText();
        std::unique_ptr<PoolHold> hold;
        if (poolHeld) {
            hold = std::make_unique<PoolHold>(offThreadPool());
            QVERIFY(hold->holdsAll());
        }
        QThread *passesThread = nullptr;
        int applied = -1;
        // The first pass makes every line "bb", the second every other line "c".
        const bool done = DocumentRewrite::run(
            &document,
            [&](const QString &, ReplacementSink &sink) {
                passesThread = QThread::currentThread();
                for (int line = 0; line < lines; ++line)
                    sink.add({2 * line, 2 * line + 1, QStringLiteral("bb")});
                sink.endPass();
                for (int line = 0; line < lines; line += 2)
                    sink.add({3 * line, 3 * line + 2, QStringLiteral("c")});
                sink.endPass();
                return QString();
            },
            DocumentRewrite::Pause(), &applied);
        hold.reset();
        QVERIFY(done);
        QCOMPARE(passesThread == QThread::currentThread(), poolHeld);
        QCOMPARE(applied, lines + lines / 2);
        const QString edited = QStringLiteral("c\nbb\n").repeated(lines / 2);
        QCOMPARE(document.toPlainText(), edited);
        QVERIFY(!document.isRedoAvailable());
        document.undo();
        QCOMPARE(document.toPlainText(), before);
        QVERIFY(!document.isUndoAvailable());
        document.redo();
        QCOMPARE(document.toPlainText(), edited);
    }

    // Passes on a thread of their own that run out of memory fail the call as they would on the
    // calling thread.
    void atOnceFailureReachesTheCaller()
    {
        DDocument document;
        document.setPlainText(QStringLiteral("a\nb\n"));
        QThread *passesThread = nullptr;
        bool threw = false;
        try {
            DocumentRewrite::run(&document, [&](const QString &, ReplacementSink &sink) -> QString {
                passesThread = QThread::currentThread();
                sink.add({0, 1, QStringLiteral("c")});
                throw std::bad_alloc();
            });
        } catch (const std::bad_alloc &) {
            threw = true;
        }
        QVERIFY(threw);
        QVERIFY(passesThread != QThread::currentThread());
    }
};

QTEST_MAIN(TestDocumentRewrite)
#include "tst_documentrewrite.moc"
