#include "core/ddocument.h"

#include <QAtomicInt>
#include <QSet>
#include <QTextBlock>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {
// The selected text of a card cursor with paragraph separators as line feeds, or "null".
QString cardText(const QTextCursor &cursor)
{
    if (cursor.isNull())
        return QStringLiteral("null");
    return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}
} // namespace

class TestDDocument : public QObject
{
    Q_OBJECT

private slots:
    void cardAt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("card");

        const QString deck = "$ head\nGRID    1\n+       2\n\n$ note\nG\nGRID*   3\n*       4\nCBAR,1,2\n,3,4\n GRID\nFORCE";
        QTest::newRow("comment before first card") << deck << 2 << "null";
        QTest::newRow("first line") << deck << 9 << "GRID    1\n+       2\n";
        QTest::newRow("blank line belongs to card") << deck << 26 << "GRID    1\n+       2\n";
        QTest::newRow("comment ends card") << deck << 29 << "null";
        QTest::newRow("single letter is no card") << deck << 34 << "null";
        QTest::newRow("large field with star") << deck << 46 << "GRID*   3\n*       4";
        QTest::newRow("free field comma continuation") << deck << 62 << "CBAR,1,2\n,3,4\n GRID";
        QTest::newRow("indented name continues") << deck << 71 << "CBAR,1,2\n,3,4\n GRID";
        QTest::newRow("last card to document end") << deck << deck.size() << "FORCE";
        QTest::newRow("end of last line is inside") << "GRID 1\n\n$x" << 6 << "GRID 1\n";
        QTest::newRow("digit line ends card") << "GRID 1\n12\n" << 8 << "null";
        QTest::newRow("empty document") << "" << 0 << "null";
    }

    void cardAt()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(QString, card);
        DDocument document;
        document.setText(text);
        QCOMPARE(cardText(document.cardAt(position)), card);
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        QCOMPARE(cardText(document.cardAt(cursor)), card);
        if (card != "null") {
            const QTextCursor found = document.cardAt(position);
            QVERIFY(found.anchor() < found.position());
        }
    }

    void nextCard_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("card");

        const QString deck = "$ head\nGRID    1\n+       2\nCBAR,1\n,2\nFORCE";
        QTest::newRow("from start") << deck << 0 << "GRID    1\n+       2\n";
        QTest::newRow("from first character") << deck << 7 << "GRID    1\n+       2\n";
        QTest::newRow("inside first line skips") << deck << 8 << "CBAR,1\n,2\n";
        QTest::newRow("last card to document end") << deck << 37 << "FORCE";
        QTest::newRow("nothing after") << deck << 40 << "null";
        QTest::newRow("only comments") << "$ a\n$ b\n" << 0 << "null";
    }

    void nextCard()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(QString, card);
        DDocument document;
        document.setText(text);
        QCOMPARE(cardText(document.nextCard(position)), card);
    }

    void walkVisitsEveryCardOnce()
    {
        DDocument document;
        document.setText("$ deck\nGRID,1\n,2\n\nGRID    2\n$ c\nCQUAD4  3\n+  4\n G\nFORCE   1");
        QStringList names;
        QTextCursor cursor;
        for (cursor = document.nextCard(cursor); !cursor.isNull(); cursor = document.nextCard(cursor))
            names << cardText(cursor).section(QRegularExpression("[ ,]"), 0, 0);
        QCOMPARE(names, (QStringList{"GRID", "GRID", "CQUAD4", "FORCE"}));
        // The walk from a null cursor starts at position 0.
        QCOMPARE(cardText(document.nextCard(QTextCursor())), "GRID,1\n,2\n\n");
    }

    void textFollowsChanges()
    {
        DDocument document;
        QCOMPARE(document.text(), QString());
        document.setText("GRID 1");
        QCOMPARE(document.text(), "GRID 1");
        document.clear();
        QCOMPARE(document.text(), QString());
        document.setText("GRID 2");
        QCOMPARE(document.text(), "GRID 2");
        QTextCursor cursor(&document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText("\nFORCE");
        QCOMPARE(document.text(), "GRID 2\nFORCE");
        document.setText("GRID 3");
        QCOMPARE(document.text(), "GRID 3");
        QVERIFY(!document.readOnly);
        document.setReadOnly(true);
        QVERIFY(document.readOnly);
    }

    // Pool threads read published snapshots while the GUI thread edits.
    void snapshotsForOtherThreads()
    {
        DDocument document;
        document.setText("0");
        document.text();
        QSet<QString> published{"0"};
        std::atomic<bool> stop{false};
        QAtomicInt bad = 0;
        QMutex publishedMutex;
        QList<QThread *> readers;
        for (int i = 0; i < 8; ++i) {
            readers << QThread::create([&] {
                while (!stop) {
                    const QString seen = document.text();
                    QMutexLocker locker(&publishedMutex);
                    if (!published.contains(seen))
                        bad.ref();
                }
            });
            readers.last()->start();
        }
        QTextCursor cursor(&document);
        for (int i = 1; i <= 300; ++i) {
            cursor.movePosition(QTextCursor::End);
            {
                // Registered before the edit can be published.
                QMutexLocker locker(&publishedMutex);
                published.insert(document.toPlainText() + QString::number(i % 10));
            }
            cursor.insertText(QString::number(i % 10));
            document.text();
        }
        stop = true;
        for (QThread *reader : readers) {
            reader->wait();
            delete reader;
        }
        QCOMPARE(bad.loadRelaxed(), 0);
        QCOMPARE(document.text().size(), 301);
    }
};

QTEST_MAIN(TestDDocument)
#include "tst_ddocument.moc"
