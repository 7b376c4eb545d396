#include "core/text/largedocument.h"
#include "core/text/plaindocumentlayout.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {

// A view of its own document, laid out by Qt's plain-text layout or by the program's.
struct View
{
    explicit View(bool own)
    {
        document.setDocumentLayout(own ? new PlainDocumentLayout(&document) : new QPlainTextDocumentLayout(&document));
        document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
        edit.setDocument(&document);
        edit.resize(300, 200);
    }
    QTextDocument document;
    QPlainTextEdit edit;
};

// Puts the cursor on a line's end, so that the editing that follows changes that line alone.
void editLine(QTextDocument &document, int line, int removed, const QString &added)
{
    QTextCursor cursor(document.findBlockByNumber(line));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, removed);
    cursor.insertText(added);
}

} // namespace

class TestPlainDocumentLayout : public QObject
{
    Q_OBJECT

private slots:
    // Lines are laid out where Qt's layout puts them, wrapped or not, after edits of one line and
    // of several.
    void laysOutLinesAsQtDoes_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::newRow("no wrap") << false;
        QTest::newRow("wrapped to the view") << true;
    }
    void laysOutLinesAsQtDoes()
    {
        QFETCH(bool, wrap);
        const QString text = QStringLiteral("GRID    1       0       0.0\n\n\tTAB\tS\n")
            + QString(120, QLatin1Char('w')) + QStringLiteral("\nend");
        View qt(false);
        View own(true);
        for (View *view : {&qt, &own}) {
            view->edit.setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            view->edit.show();
            view->document.setPlainText(text);
            view->edit.viewport()->repaint();
            editLine(view->document, 0, 3, QString(90, QLatin1Char('x'))); // one line, wider
            editLine(view->document, 3, 100, QString()); // one line, narrower
            editLine(view->document, 1, 0, QStringLiteral("a\nb")); // a line more
            view->edit.viewport()->repaint();
        }
        QCOMPARE(own.document.toPlainText(), qt.document.toPlainText());
        for (QTextBlock mine = own.document.firstBlock(), theirs = qt.document.firstBlock(); theirs.isValid();
             mine = mine.next(), theirs = theirs.next()) {
            QCOMPARE(own.edit.document()->documentLayout()->blockBoundingRect(mine).height(),
                     qt.edit.document()->documentLayout()->blockBoundingRect(theirs).height());
            QCOMPARE(mine.layout()->lineCount(), theirs.layout()->lineCount());
            QCOMPARE(mine.lineCount(), theirs.lineCount());
        }
        QCOMPARE(own.document.lineCount(), qt.document.lineCount());
        QCOMPARE(own.document.documentLayout()->documentSize().height(),
                 qt.document.documentLayout()->documentSize().height());
    }

    // The widest line laid out made narrower: a small document's width is its widest line found
    // anew, as Qt's layout finds it; a large document's stays, the lines not shown being left
    // without a layout.
    void widestLineNarrowed_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("foundAnew");
        QTest::newRow("small document") << 100 << true;
        QTest::newRow("large document") << LargeDocument::lines << false;
    }
    void widestLineNarrowed()
    {
        QFETCH(int, lines);
        QFETCH(bool, foundAnew);
        const QString text = QStringLiteral("short\n").repeated(lines - 2) + QString(80, QLatin1Char('m'))
            + QStringLiteral("\n") + QString(200, QLatin1Char('w'));
        View qt(false);
        View own(true);
        qreal widest = 0;
        for (View *view : {&qt, &own}) {
            view->edit.setLineWrapMode(QPlainTextEdit::NoWrap);
            view->edit.show();
            view->document.setPlainText(text);
            for (const int line : {lines - 2, lines - 1})
                view->document.documentLayout()->blockBoundingRect(view->document.findBlockByNumber(line));
            widest = view->document.documentLayout()->documentSize().width();
            editLine(view->document, lines - 1, 199, QString());
        }
        const qreal found = qt.document.documentLayout()->documentSize().width();
        QVERIFY(found < widest);
        QCOMPARE(own.document.documentLayout()->documentSize().width(), foundAnew ? found : widest);
    }

    // Lines of a large document wrapped to the view after a line wider than the view was laid out:
    // the document is no wider than the view again (no horizontal scroll range).
    void wrappedLinesAreNoWiderThanTheView()
    {
        View own(true);
        own.edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        own.edit.show();
        own.document.setPlainText(QStringLiteral("short\n").repeated(LargeDocument::lines)
                                  + QString(60, QLatin1Char('w')));
        QAbstractTextDocumentLayout *layout = own.document.documentLayout();
        layout->blockBoundingRect(own.document.lastBlock());
        QVERIFY(layout->documentSize().width() > own.edit.viewport()->width());
        own.edit.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        layout->blockBoundingRect(own.document.lastBlock());
        QVERIFY(layout->documentSize().width() <= own.edit.viewport()->width());
    }
};

QTEST_MAIN(TestPlainDocumentLayout)
#include "tst_plaindocumentlayout.moc"
