/*
 * Tries ModalAnswerer out on real Qt message boxes, file dialogs and item choosers. A test queues
 * its answers first and then opens the box, which blocks in an event loop of its own until the
 * answerer has dealt with it. Afterwards finish() or QVERIFY_ANSWERED tells whether the script and
 * the boxes matched, and boxes() holds a record of what was shown, in order. Scripts that do not
 * match are tried as well, and there finish() has to return false.
 */
#include "tests/support/modalanswerer.h"

#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The modal answerer itself: the boxes and dialogs later widget tests rely on it for.
class TestModalAnswerer : public QObject
{
    Q_OBJECT

private slots:
    void answersQuestion_data()
    {
        QTest::addColumn<int>("pressed");
        QTest::addColumn<int>("expected");
        // No is the default button in answersQuestion(), so this row passes only if Yes itself was
        // pressed.
        QTest::newRow("yes") << int(QMessageBox::Yes) << int(QMessageBox::Yes);
        QTest::newRow("no") << int(QMessageBox::No) << int(QMessageBox::No);
    }

    void answersQuestion()
    {
        QFETCH(int, pressed);
        QFETCH(int, expected);
        QWidget parent;
        parent.setWindowTitle("Owner");
        ModalAnswerer answerer;
        answerer.press(QMessageBox::StandardButton(pressed));
        const int answer = QMessageBox::question(&parent, parent.windowTitle(), "Go on?",
                                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answer, expected);
        QCOMPARE(answerer.boxes().size(), 1);
        const ModalAnswerer::Box &box = answerer.boxes().first();
        QCOMPARE(box.className, QString("QMessageBox"));
        QCOMPARE(box.title, QString("Owner"));
        QCOMPARE(box.text, QString("Go on?"));
        QCOMPARE(box.standardButtons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.buttons.size(), 2);
        QVERIFY(box.buttons.contains("Yes"));
        QCOMPARE(box.defaultButton, QString("No"));
    }

    void answersBoxesInOrderAndRecordsTexts()
    {
        ModalAnswerer answerer;
        // Names the button by its text without the mnemonic sign, so it has to find "Keep &Both".
        answerer.press("Keep Both");
        answerer.press(QMessageBox::Ok);

        QMessageBox custom(QMessageBox::Warning, "Title", "Text");
        custom.setInformativeText("More");
        custom.setDetailedText("Details");
        custom.addButton("&Replace", QMessageBox::AcceptRole);
        QPushButton *keep = custom.addButton("Keep &Both", QMessageBox::RejectRole);
        custom.exec();
        // Custom buttons have no standard code to compare, so the pressed button itself is
        // checked.
        QCOMPARE(custom.clickedButton(), keep);
        QCOMPARE(QMessageBox::information(nullptr, "Second", "Done"), int(QMessageBox::Ok));

        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().size(), 2);
        QCOMPARE(answerer.boxes().at(0).informativeText, QString("More"));
        QCOMPARE(answerer.boxes().at(0).detailedText, QString("Details"));
        QVERIFY(answerer.boxes().at(0).buttons.contains("Replace"));
        QCOMPARE(answerer.boxes().at(1).title, QString("Second"));
    }

    // Each block has its own answerer, so one failure cannot carry over into the next case. The
    // blocking calls return here because the answerer closes even those boxes it has no fitting
    // answer for.
    void failsOnUnexpectedOrMissingBoxes()
    {
        {
            ModalAnswerer answerer; // nothing scripted: the box is closed and counted
            QMessageBox::information(nullptr, "Surprise", "Not expected");
            QVERIFY(!answerer.finish());
            QVERIFY(answerer.failure().contains("Not expected"));
        }
        {
            ModalAnswerer answerer; // scripted, never shown
            answerer.press(QMessageBox::Yes);
            // No box is opened, so finish() has to give up by itself, and the failure names the
            // class that was awaited.
            QVERIFY(!answerer.finish(50));
            QVERIFY(answerer.failure().contains("QMessageBox"));
        }
        {
            ModalAnswerer answerer; // a box where a file dialog was expected
            answerer.acceptFile("/tmp/x");
            QMessageBox::warning(nullptr, "Wrong", "Wrong kind");
            QVERIFY(!answerer.finish());
            QVERIFY(answerer.failure().contains("QFileDialog"));
        }
        {
            ModalAnswerer answerer; // a button the box does not have
            answerer.press(QMessageBox::Retry);
            QMessageBox::question(nullptr, "Q", "Which?", QMessageBox::Yes | QMessageBox::No);
            QVERIFY(!answerer.finish());
        }
        {
            ModalAnswerer answerer; // an answer that leaves the box open must not hang the test
            // The handler matches the box but closes nothing, so question() returns only once the
            // answerer steps in.
            answerer.answer("QMessageBox", [](QWidget *) {});
            QMessageBox::question(nullptr, "Q", "Stuck?");
            QVERIFY(!answerer.finish());
            QVERIFY(answerer.failure().contains("stayed open"));
        }
    }

    // An answerer still alive from an earlier step would otherwise take, and close unanswered, the
    // boxes whose turn its poll comes to first.
    void theAnswererMadeLastAnswers()
    {
        ModalAnswerer earlier;
        QTest::qWait(15);
        ModalAnswerer later;
        const int boxes = 10;
        for (int i = 0; i < boxes; ++i) {
            later.press(QMessageBox::Ok);
            QTest::qWait(3); // the box shows at another point of the two polls' turns each time
            QMessageBox::warning(nullptr, "Later", "Meant for the later answerer");
        }
        // All ten boxes have to land with the later answerer. The earlier one has nothing scripted
        // and has seen nothing, so its finish() succeeds.
        QVERIFY_ANSWERED(later);
        QCOMPARE(later.boxes().size(), boxes);
        QVERIFY(earlier.finish());
        QVERIFY(earlier.boxes().isEmpty());
    }

    void fillsFileDialogs()
    {
        QTemporaryDir dir;
        const QString existing = dir.filePath("old.txt");
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        ModalAnswerer answerer;
        answerer.acceptFile(existing);
        QCOMPARE(QFileDialog::getOpenFileName(nullptr, "Open", dir.path()), existing);

        // Saving over an existing file: the dialog's own replace question comes next.
        answerer.acceptFile(existing, "Text (*.txt)");
        // Queued before the call, because the replace question opens while getSaveFileName() is
        // still running.
        answerer.press(QMessageBox::Yes);
        QString filter;
        QCOMPARE(QFileDialog::getSaveFileName(nullptr, "Save", dir.path(), "All (*);;Text (*.txt)", &filter), existing);
        QCOMPARE(filter, QString("Text (*.txt)"));

        answerer.rejectDialog();
        QCOMPARE(QFileDialog::getExistingDirectory(nullptr, "Folder", dir.path()), QString());

        QVERIFY_ANSWERED(answerer);
        // Three calls make four boxes: open, save, the replace question and the cancelled folder
        // dialog.
        QCOMPARE(answerer.boxes().size(), 4);
        QCOMPARE(answerer.boxes().at(0).className, QString("QFileDialog"));
        QCOMPARE(answerer.boxes().at(0).title, QString("Open"));
        QCOMPARE(answerer.boxes().at(1).nameFilters, (QStringList {"All (*)", "Text (*.txt)"}));
        QCOMPARE(answerer.boxes().at(2).className, QString("QMessageBox"));
        QVERIFY(answerer.boxes().at(2).text.contains("old.txt"));
    }

    void choosesItems_data()
    {
        // The column answered is what finish() should return, and accepted is the ok flag of the
        // dialog. An item that is not offered makes both false.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("result");
        QTest::newRow("other item") << "Beta" << true << true << "Beta";
        QTest::newRow("current item") << "Gamma" << true << true << "Gamma";
        QTest::newRow("item not offered") << "Delta" << false << false << "";
    }

    void choosesItems()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, answered);
        QFETCH(bool, accepted);
        QFETCH(QString, result);
        ModalAnswerer answerer;
        answerer.chooseItem(chosen);
        // Starts as true, so the false of the last row has to come from getItem().
        bool ok = true;
        // Index 2 starts the list on Gamma: choosing Beta has to move the selection, choosing
        // Gamma has to accept it as it stands.
        const QString item
            = QInputDialog::getItem(nullptr, "Choose", "Which one?", {"Alpha", "Beta", "Gamma"}, 2, false, &ok);
        QCOMPARE(answerer.finish(), answered);
        QCOMPARE(ok, accepted);
        // After a cancel the returned text is no choice, so ok alone counts.
        if (accepted)
            QCOMPARE(item, result);
        QCOMPARE(answerer.boxes().size(), 1);
        const ModalAnswerer::Box &box = answerer.boxes().first();
        QCOMPARE(box.className, QString("QInputDialog"));
        QCOMPARE(box.title, QString("Choose"));
        QCOMPARE(box.text, QString("Which one?"));
        QCOMPARE(box.items, (QStringList {"Alpha", "Beta", "Gamma"}));
        // Still Gamma in the Beta row, because the record is made before the answer changes the
        // selection.
        QCOMPARE(box.currentItem, QString("Gamma"));
    }
};

QTEST_MAIN(TestModalAnswerer)
#include "tst_modalanswerer.moc"
