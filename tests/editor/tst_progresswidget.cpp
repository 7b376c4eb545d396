/*
 * Drives a ProgressWidget through its two modes, manual calls and following a QFutureWatcher, and
 * checks what a user or a caller would notice: visibility, bar value and text, signals and message
 * boxes. The manual tables replay a list of operation words on a new widget and compare the state
 * left at the end. The watcher tests move a QFutureInterface by hand, so no worker thread runs,
 * and its reports reach the widget through the event loop. The last tests measure how text, bar
 * and icon adapt to the available size.
 */
#include "editor/progresswidget.h"
#include "tests/support/modalanswerer.h"

#include <QFutureInterface>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QStatusBar>
#include <QtTest>

class TestProgressWidget : public QObject
{
    Q_OBJECT

private slots:
    // The expected columns describe the state after the last operation of a row, while the signal
    // counts cover the whole row. A value of -1 is what a reset QProgressBar reports when its
    // minimum is 0: one below the minimum.
    void manualMode_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QStringList>("operations");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("isAborted");
        QTest::addColumn<QVector<int>>("signalCounts"); // started, finished, aborted

        // A step without a start begins the run itself: the bar goes from 0 to 1 and started is
        // emitted once.
        QTest::newRow("first step starts at minimum + 1")
            << 0 << 3 << QStringList {"step"} << true << true << 1 << false << QVector<int> {1, 0, 0};
        // Here start has already begun the run at 5, so the step only moves the bar to 6 and must
        // not emit started again.
        QTest::newRow("start then step from another minimum")
            << 5 << 10 << QStringList {"start", "step"} << true << true << 6 << false << QVector<int> {1, 0, 0};
        // The steps give 1, 2, 3. Reaching the maximum ends the run without a call to stop, which
        // hides the strip and resets the bar.
        QTest::newRow("third step of 0..3 finishes") << 0 << 3 << QStringList {"step", "step", "step"} << false << false
                                                     << -1 << false << QVector<int> {1, 1, 0};
        QTest::newRow("stop") << 0 << 3 << QStringList {"start", "stop"} << false << false << -1 << false
                              << QVector<int> {1, 1, 0};
        QTest::newRow("abort hides without finished") << 0 << 3 << QStringList {"start", "step", "abort"} << false
                                                      << false << -1 << true << QVector<int> {1, 0, 1};
        // In manual mode a click on the button has the same result as calling abort, with no
        // question first.
        QTest::newRow("button aborts at once")
            << 0 << 3 << QStringList {"step", "abortClicked"} << false << false << -1 << true << QVector<int> {1, 0, 1};
        // The abort comes at value 1, and the three later steps would be enough to reach 3. The
        // counts stay 1, 0, 1, so a loop that steps on after an abort neither reopens the strip
        // nor finishes it.
        QTest::newRow("step after abort keeps it aborted")
            << 0 << 3 << QStringList {"step", "abort", "step", "step", "step"} << false << false << -1 << true
            << QVector<int> {1, 0, 1};
        // Only start leaves the aborted state. It begins a second run at 0, hence two started
        // signals beside the one aborted.
        QTest::newRow("start clears the abort")
            << 0 << 3 << QStringList {"step", "abort", "start"} << true << true << 0 << false << QVector<int> {2, 0, 1};
    }

    void manualMode()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(QStringList, operations);
        ModalAnswerer answerer; // manual mode asks nothing: any box fails
        ProgressWidget strip;
        QSignalSpy started(&strip, &ProgressWidget::started);
        QSignalSpy finished(&strip, &ProgressWidget::finished);
        QSignalSpy aborted(&strip, &ProgressWidget::aborted);
        strip.setRange(minimum, maximum);
        // A word that matches no branch is skipped silently, so a new operation in the table needs
        // its own branch here.
        for (const QString &operation : qAsConst(operations)) {
            if (operation == "start")
                strip.start("files [%v of %m]");
            else if (operation == "step")
                strip.step();
            else if (operation == "stop")
                strip.stop();
            else if (operation == "abort")
                strip.abort();
            else if (operation == "abortClicked")
                strip.findChild<QPushButton *>()->click();
        }
        QVERIFY_ANSWERED(answerer);
        // Nothing here calls show(), so a visible strip has shown itself when the run began.
        QTEST(strip.isVisible(), "visible");
        QTEST(strip.isRunning(), "running");
        QTEST(strip.bar()->value(), "value");
        QTEST(strip.isAborted(), "isAborted");
        // The outer parentheses keep the preprocessor from splitting the braced list at its commas
        // into separate macro arguments.
        QTEST((QVector<int> {started.count(), finished.count(), aborted.count()}), "signalCounts");
    }

    // The share of the step under way fills the bar between whole steps, and the text's "%p" is
    // the fill's own percentage.
    void stepShare_data()
    {
        QTest::addColumn<QStringList>("operations");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("running");

        QTest::newRow("none") << QStringList {"start"} << "0% - opening" << true;
        // With a range of 0 to 4 one step is worth 25%, so half of it is 12.5%, shown as 12%.
        QTest::newRow("half of the first of four") << QStringList {"start", "share 50"} << "12% - opening" << true;
        // One whole step and half of the next: 25 + 12.5 = 37.5, shown as 37%.
        QTest::newRow("half of the second") << QStringList {"start", "step", "share 50"} << "37% - opening" << true;
        // The share of 80 had filled 20%. The step replaces it rather than adding to it, so the
        // result is 25% and not 45%.
        QTest::newRow("the next step starts from nothing")
            << QStringList {"start", "share 80", "step"} << "25% - opening" << true;
        // A full share would equal 25%, but the fill stays just below that until step() is called.
        QTest::newRow("a whole share is not yet the step")
            << QStringList {"start", "share 100"} << "24% - opening" << true;
        // Four steps end the run whatever shares were set between them.
        QTest::newRow("the last step still ends the run")
            << QStringList {"start", "share 50", "step", "step", "share 30", "step", "step"} << QString() << false;
    }

    void stepShare()
    {
        QFETCH(QStringList, operations);
        ProgressWidget strip;
        QSignalSpy finished(&strip, &ProgressWidget::finished);
        strip.setRange(0, 4);
        for (const QString &operation : qAsConst(operations)) {
            // Words other than start and step are read as "share N": section(' ', 1) takes what
            // follows the first space, so "share 50" gives 50.
            if (operation == "start")
                strip.start("%p% - opening");
            else if (operation == "step")
                strip.step();
            else
                strip.setStepShare(operation.section(' ', 1).toInt());
        }
        QTEST(strip.isRunning(), "running");
        // The bar's text is compared only during a run. Once the run has ended, a single finished
        // signal is the evidence instead.
        if (strip.isRunning())
            QTEST(strip.bar()->text(), "shown");
        else
            QCOMPARE(finished.count(), 1);
    }

    // Once a watcher is set, the task alone controls the strip: start, step and stop change
    // neither the bar nor the visibility and emit neither signal.
    void manualOperationsIgnoredWithWatcher()
    {
        QFutureWatcher<void> watcher;
        ProgressWidget strip;
        strip.setWatcher(&watcher);
        QSignalSpy started(&strip, &ProgressWidget::started);
        QSignalSpy finished(&strip, &ProgressWidget::finished);
        strip.start();
        strip.step("text");
        strip.stop();
        QVERIFY(!strip.isVisible());
        QVERIFY(!strip.isRunning());
        QCOMPARE(strip.bar()->value(), -1);
        QCOMPARE(started.count() + finished.count(), 0);
    }

    void watcherMirrorsTask()
    {
        QFutureInterface<void> task;
        QFutureWatcher<void> watcher;
        watcher.setFuture(task.future());
        ProgressWidget strip;
        QSignalSpy started(&strip, &ProgressWidget::started);
        QSignalSpy finished(&strip, &ProgressWidget::finished);
        strip.setWatcher(&watcher);
        QVERIFY(!strip.isVisible());

        // The watcher passes reports on as events, so the checks after a report have to keep the
        // event loop running until the strip has caught up.
        task.reportStarted();
        QTRY_VERIFY(strip.isVisible());
        QCOMPARE(started.count(), 1);
        QCOMPARE(strip.bar()->maximum(), 0); // busy

        task.setProgressRange(0, 10);
        task.setProgressValueAndText(4, "reading [%v of %m]");
        // The range was reported earlier and the text travels with the value, so once the value is
        // there the other two can be compared without waiting. The text becomes the bar's format,
        // which would display "reading [4 of 10]".
        QTRY_COMPARE(strip.bar()->value(), 4);
        QCOMPARE(strip.bar()->maximum(), 10);
        QCOMPARE(strip.bar()->format(), QString("reading [%v of %m]"));

        task.reportFinished();
        QTRY_VERIFY(!strip.isVisible());
        QCOMPARE(finished.count(), 1);
    }

    // Setting a second watcher must cut the strip off from the first, both for its start and for
    // its finish.
    void previousWatcherDetached()
    {
        QFutureInterface<void> first, second;
        QFutureWatcher<void> firstWatcher, secondWatcher;
        firstWatcher.setFuture(first.future());
        secondWatcher.setFuture(second.future());
        ProgressWidget strip;
        strip.setWatcher(&firstWatcher);
        strip.setWatcher(&secondWatcher);

        first.reportStarted();
        // An event that must have no effect cannot be waited for, so the loop runs for a fixed
        // time in which a leftover connection would show the strip.
        QTest::qWait(20);
        QVERIFY(!strip.isVisible());
        second.reportStarted();
        QTRY_VERIFY(strip.isVisible());
        // The strip now belongs to the second task's run, which the end of the first must not
        // hide.
        first.reportFinished();
        QTest::qWait(20);
        QVERIFY(strip.isVisible());
        second.reportFinished();
        QTRY_VERIFY(!strip.isVisible());
    }

    // Clicks three times during one watched task: declined, accepted, and repeated while the
    // cancellation is still pending.
    void abortClickedAsks()
    {
        QWidget owner;
        owner.setWindowTitle("Model Tree");
        auto *strip = new ProgressWidget(&owner);
        QFutureInterface<void> task;
        QFutureWatcher<void> watcher;
        watcher.setFuture(task.future());
        strip->setWatcher(&watcher);
        task.reportStarted();
        // A child widget counts as visible only when its parent is shown, so the owner has to be
        // on screen before the strip is checked.
        owner.show();
        QTRY_VERIFY(strip->isVisible());
        QSignalSpy aborted(strip, &ProgressWidget::aborted);
        ModalAnswerer answerer;

        // The answer is prepared before the click, because the box is modal and would otherwise
        // hold up the test inside abortClicked().
        answerer.press(QMessageBox::No);
        strip->abortClicked();
        QVERIFY_ANSWERED(answerer);
        // Declining must leave the task running, neither canceled nor left paused after the
        // question.
        QVERIFY(!task.isPaused());
        QVERIFY(!task.isCanceled());
        QCOMPARE(aborted.count(), 0);
        const ModalAnswerer::Box question = answerer.boxes().at(0);
        QCOMPARE(question.title, QString("Model Tree"));
        QCOMPARE(question.text, QString("Cancel the current process?"));
        QCOMPARE(question.standardButtons, QMessageBox::Yes | QMessageBox::No);

        answerer.press(QMessageBox::Yes);
        strip->abortClicked();
        QVERIFY_ANSWERED(answerer);
        QVERIFY(task.isCanceled());
        QCOMPARE(strip->bar()->format(), QString("canceling..."));
        QCOMPARE(aborted.count(), 1);
        QVERIFY(strip->isAborted());
        QVERIFY(strip->isVisible()); // until the task reports finished

        // A click while canceling only informs: the box has just an Ok button, and aborted stays
        // at one emission.
        answerer.press(QMessageBox::Ok);
        strip->abortClicked();
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().size(), 3);
        QCOMPARE(answerer.boxes().at(2).text, QString("Current process is already cancelling..."));
        // QCOMPARE needs the same type on both sides, so the single button is converted to the
        // flags type.
        QCOMPARE(answerer.boxes().at(2).standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(aborted.count(), 1);

        task.reportFinished();
        QTRY_VERIFY(!strip->isVisible());
    }

    void textElidedToRoom()
    {
        ProgressWidget strip;
        strip.resize(300, 24);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));

        // At 210 characters the text is far too long for a strip 300 pixels wide.
        const QString text = "begin " + QString(200, 'x') + " end";
        strip.setText(text);
        const QString shown = strip.bar()->format();
        // The ellipsis together with the kept first and last words shows that the text is cut in
        // the middle.
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(shown.startsWith("begin"));
        QVERIFY(shown.endsWith("end"));
        // A cut text should use nearly all the room, leaving the spacer less than the width of
        // four letters.
        QVERIFY(strip.spacerItem()->sizeHint().width() < strip.bar()->fontMetrics().horizontalAdvance("xxxx"));

        strip.setText("short");
        QCOMPARE(strip.bar()->format(), QString("short"));
        // With a short text the bar shrinks to less than half the strip and the spacer takes up
        // the rest.
        QVERIFY(strip.spacerItem()->sizeHint().width() > 0);
        QVERIFY(strip.bar()->width() < 150);
    }

    // In a status bar the strip takes the free width: a started text is cut only to that width,
    // also after the window was narrower.
    void textFollowsTheStripsWidth()
    {
        QMainWindow window;
        auto *strip = new ProgressWidget;
        // An explicit hide keeps the strip hidden when the window is shown, so it appears only
        // once the run starts.
        strip->hide();
        window.statusBar()->addWidget(strip, 1);
        window.resize(1000, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QString text = "Opening file 'big.bdf'";
        strip->setRange(0, 3);
        strip->start();
        strip->step(text);
        QCOMPARE(strip->bar()->format(), text);
        // The bar leaves its text some room: a text as wide as the bar is wrapped by the style.
        const int textWidth = strip->bar()->fontMetrics().horizontalAdvance(text);
        // The bar must exceed the text by more than one average character but less than four. For
        // a text of 150 pixels and characters of 7, that allows widths between 157 and 178.
        QVERIFY(strip->bar()->width() > textWidth + strip->bar()->fontMetrics().averageCharWidth());
        QVERIFY(strip->bar()->width() < textWidth + 4 * strip->bar()->fontMetrics().averageCharWidth());

        window.resize(160, 200);
        QTRY_VERIFY(strip->bar()->format().contains(QChar(0x2026)));
        // Getting the whole text back on widening requires the strip to keep the original, not
        // just the shortened form.
        window.resize(1000, 200);
        QTRY_COMPARE(strip->bar()->format(), text);
        QVERIFY(strip->bar()->width() > textWidth + strip->bar()->fontMetrics().averageCharWidth());
        strip->stop();
    }

    // With an original icon height of 16, a strip 12 high shrinks the icon to 12 by 12, and a
    // later height of 36 leaves it there.
    void iconShrinksButNeverGrows()
    {
        ProgressWidget strip;
        auto *button = strip.findChild<QPushButton *>();
        const int original = button->iconSize().height();
        strip.setFixedHeight(original - 4);
        strip.show();
        QTRY_COMPARE(button->iconSize(), QSize(original - 4, original - 4));
        strip.setFixedHeight(original + 20);
        QTest::qWait(10);
        QCOMPARE(button->iconSize(), QSize(original - 4, original - 4));
    }
};

QTEST_MAIN(TestProgressWidget)
#include "tst_progresswidget.moc"
