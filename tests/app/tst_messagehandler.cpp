/*
 * Checks how messages of raw bytes become lists of paths and when these reach the receiving
 * window. Messages are decoded, gathered into one batch until a pause, and held back while no
 * receiver is set. Setting a receiver causes a delivery by itself, empty when nothing is waiting,
 * so several tests first wait for that batch and count from there.
 */
#include "app/messagehandler.h"

#include <QWidget>
#include <QtTest>

// Stands in for the main window.
class Window : public QWidget
{
    Q_OBJECT

public slots:
    // Keeps the calls apart, so that a test can tell one batch of three paths from three batches
    // of one.
    void addFiles(const QStringList &paths) { batches.append(paths); }

public:
    QList<QStringList> batches;
};

class TestMessageHandler : public QObject
{
    Q_OBJECT

private slots:
    void decoding_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("empty entry kept") << QByteArray("a\n\nb") << QStringList {"a", "", "b"};
        // The length of 7 is given because a plain C string would end at the NUL byte and the
        // bytes after it would not reach the handler.
        QTest::newRow("bytes after NUL dropped") << QByteArray("a\nb\0c\nd", 7) << QStringList {"a", "b"};
        QTest::newRow("UTF-8") << QByteArray("/tmp/\xc3\xa9t\xc3\xa9.bdf") << QStringList {"/tmp/\u00e9t\u00e9.bdf"};
        // An empty message still counts as one entry, an empty path, and not as an empty list.
        QTest::newRow("empty message") << QByteArray() << QStringList {""};
    }

    void decoding()
    {
        QFETCH(QByteArray, message);
        QFETCH(QStringList, paths);
        Window window;
        MessageHandler handler;
        handler.setReceiver(&window);
        QTRY_COMPARE(window.batches.size(), 1); // the first delivery after setting the receiver
        handler.receivedMessage(1, message);
        QTRY_COMPARE(window.batches.size(), 2);
        QCOMPARE(window.batches.last(), paths);
    }

    void burstIsOneBatch()
    {
        Window window;
        MessageHandler handler;
        handler.setReceiver(&window);
        QTRY_COMPARE(window.batches.size(), 1);
        QCOMPARE(window.batches.first(), QStringList());

        // The spy is created after the first delivery, so it counts the burst alone.
        QSignalSpy batches(&handler, &MessageHandler::filesToAdd);
        QElapsedTimer timer;
        timer.start();
        handler.receivedMessage(1, "a");
        QTest::qWait(300);
        handler.receivedMessage(2, "b\nc");
        const qint64 second = timer.elapsed();
        QVERIFY(batches.wait(2000));
        // The pause is counted from the second message. Counted from the first, the 300 ms already
        // spent would shorten the wait after the second.
        QVERIFY(timer.elapsed() - second >= 450);
        QCOMPARE(batches.count(), 1);
        QTRY_COMPARE(window.batches.size(), 2);
        QCOMPARE(window.batches.last(), (QStringList {"a", "b", "c"}));
    }

    void waitsForReceiver()
    {
        MessageHandler handler;
        QSignalSpy batches(&handler, &MessageHandler::filesToAdd);
        handler.receivedMessage(1, "a");
        // This is longer than the pause that ends a burst, so the batch is held back for want of a
        // receiver and not merely late.
        QTest::qWait(1200);
        QCOMPARE(batches.count(), 0);

        Window window;
        handler.setReceiver(&window);
        QTRY_COMPARE(window.batches.size(), 1);
        QCOMPARE(window.batches.first(), QStringList {"a"});
    }

    void newReceiverReplacesOld()
    {
        Window first;
        Window second;
        MessageHandler handler;
        handler.setReceiver(&first);
        handler.setReceiver(&second);
        handler.receivedMessage(1, "a");
        QTRY_COMPARE(second.batches.size(), 1);
        // Leaves time for a late delivery to the first window, which must not get even the empty
        // batch of its own setReceiver call.
        QTest::qWait(100);
        QCOMPARE(first.batches.size(), 0);
    }

    void minimisedWindowComesBack()
    {
        Window window;
        window.showMinimized();
        MessageHandler handler;
        handler.setReceiver(&window);
        // The empty first batch is enough to bring the window back; no message is sent here.
        QTRY_COMPARE(window.batches.size(), 1);
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));
    }
};

QTEST_MAIN(TestMessageHandler)
#include "tst_messagehandler.moc"
