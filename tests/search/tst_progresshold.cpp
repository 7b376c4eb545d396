/*
 * Checks when a progress dialog is visible and when it counts as held while a ProgressHold exists.
 * Each data row gives the reason, the dialog's state before the hold and what happens inside it;
 * the test builds the hold in an inner block, checks there, then checks again once the block has
 * ended it.
 */
#include "search/progresshold.h"
#include "search/toolprogressdialog.h"

#include <QtTest>

#include <memory>

// How a run's progress dialog is held back while a box or an open is under way.
class TestProgressHold : public QObject
{
    Q_OBJECT

private slots:
    void holds_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("shownBefore");
        QTest::addColumn<bool>("shownMeanwhile"); // its timer shows it while held
        QTest::addColumn<bool>("nested"); // a second box inside, already closed
        QTest::addColumn<bool>("visibleDuring");
        QTest::addColumn<bool>("visibleAfter");

        QTest::newRow("box hides a dialog that is up")
            << int(ProgressHold::Box) << true << false << false << false << true;
        QTest::newRow("box defers a show") << int(ProgressHold::Box) << false << true << false << false << true;
        QTest::newRow("box, no show") << int(ProgressHold::Box) << false << false << false << false << false;
        QTest::newRow("open leaves a dialog that is up")
            << int(ProgressHold::Open) << true << false << false << true << true;
        QTest::newRow("open defers a show") << int(ProgressHold::Open) << false << true << false << false << true;
        // With the inner hold already gone, the dialog must still be hidden, so ending one hold
        // must not end the other.
        QTest::newRow("the outer box still holds") << int(ProgressHold::Box) << true << false << true << false << true;
    }

    void holds()
    {
        QFETCH(int, reason);
        QFETCH(bool, shownBefore);
        QFETCH(bool, shownMeanwhile);
        QFETCH(bool, nested);
        QFETCH(bool, visibleDuring);
        QFETCH(bool, visibleAfter);

        QWidget owner;
        owner.show();
        ToolProgressDialog progress(QStringLiteral("Working..."), &owner);
        if (shownBefore)
            progress.show();
        {
            const ProgressHold hold(&progress, ProgressHold::Reason(reason));
            // The if body is a scope of its own, so this hold is constructed and destroyed before
            // the next line runs.
            if (nested)
                const ProgressHold inner(&progress, ProgressHold::Box);
            if (shownMeanwhile)
                progress.show();
            QCOMPARE(progress.isVisible(), visibleDuring);
            // Only Open over a dialog already up holds nothing back; Open before the first show
            // still does.
            QCOMPARE(progress.isHeldBack(), !(ProgressHold::Reason(reason) == ProgressHold::Open && shownBefore));
        }
        QCOMPARE(progress.isVisible(), visibleAfter);
        QVERIFY(!progress.isHeldBack());
    }
};

QTEST_MAIN(TestProgressHold)
#include "tst_progresshold.moc"
