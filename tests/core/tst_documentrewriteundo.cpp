#include "core/card/replacementsink.h"
#include "core/text/ddocument.h"
#include "core/text/documentrewrite.h"
#include "core/text/undogroups.h"

#include <QSemaphore>
#include <QTextCursor>
#include <QtTest>

#include <new>

namespace {

// An edit whose text alone fills a hand-over between the passes and the document: it goes in
// with a step of its own.
TextReplacement largeInsertion(int at)
{
    return {at, at, QString(70000, QLatin1Char('z'))};
}

// A document with a text and one edit on it, the undo step before a run; returns the undo steps.
int withOneEdit(DDocument &document)
{
    document.setPlainText(QStringLiteral("a\nb\n"));
    QTextCursor(&document).insertText(QStringLiteral("x"));
    return document.availableUndoSteps();
}

// A pause that lets the passes on once a step is in: the first pause may come before it.
auto releaseOnceAStepIsIn(const DDocument &document, int undoSteps, QSemaphore &firstStepIn)
{
    return [&document, undoSteps, &firstStepIn](int) {
        if (document.availableUndoSteps() > undoSteps)
            firstStepIn.release();
    };
}

} // namespace

// What a rewrite in steps leaves for undo: a run that fails takes its steps back, and a run of
// several steps, two as well, is one step for the user. The passes hand their second part over
// only after the document took the first, so the steps do not depend on the machine's speed.
class TestDocumentRewriteUndo : public QObject
{
    Q_OBJECT

private slots:
    // The passes run out of memory after a step went in: the run fails, and the document holds
    // what it held before, its earlier undo step still the last one.
    void runOutOfMemoryIsTakenBack()
    {
        DDocument document;
        const int undoSteps = withOneEdit(document);
        const QString before = document.toPlainText();
        QSemaphore firstStepIn;
        int applied = -1;
        const bool done = DocumentRewrite::run(
            &document,
            [&firstStepIn](const QString &, ReplacementSink &sink) -> QString {
                sink.add(largeInsertion(0));
                firstStepIn.acquire();
                throw std::bad_alloc();
            },
            releaseOnceAStepIsIn(document, undoSteps, firstStepIn), &applied);
        QVERIFY(!done);
        QCOMPARE(applied, 0);
        QCOMPARE(document.toPlainText(), before);
        QCOMPARE(document.availableUndoSteps(), undoSteps);
        QVERIFY(!UndoGroups::undoable(&document).isValid());
        document.undo();
        QCOMPARE(document.toPlainText(), QStringLiteral("a\nb\n"));
    }

    // A run of exactly two steps is one group: the user's undo takes both back, and the undo step
    // before the run stays.
    void twoStepsAreOneUndoStep()
    {
        DDocument document;
        const int undoSteps = withOneEdit(document);
        const QString before = document.toPlainText();
        QSemaphore firstStepIn;
        const bool done = DocumentRewrite::run(
            &document,
            [&firstStepIn](const QString &, ReplacementSink &sink) {
                sink.add(largeInsertion(0));
                firstStepIn.acquire();
                sink.add(largeInsertion(1));
                sink.endPass();
                return QString();
            },
            releaseOnceAStepIsIn(document, undoSteps, firstStepIn));
        QVERIFY(done);
        QCOMPARE(document.availableUndoSteps(), undoSteps + 2);
        const UndoGroups::Group group = UndoGroups::undoable(&document);
        QVERIFY(group.isValid());
        QCOMPARE(group.from, undoSteps);
        QCOMPARE(group.to, undoSteps + 2);
        while (!UndoGroups::step(&document, true, 1000)) { }
        QCOMPARE(document.toPlainText(), before);
        QCOMPARE(document.availableUndoSteps(), undoSteps);
    }
};

QTEST_MAIN(TestDocumentRewriteUndo)
#include "tst_documentrewriteundo.moc"
