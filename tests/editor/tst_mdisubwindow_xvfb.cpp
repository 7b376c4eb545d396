/*
 * Rewrites files on disk under real editor windows and checks when the reload question appears,
 * what it says and what the answer changes. init() builds a scratch folder and an active area for
 * each test, and cleanup() takes both down. A test opens a window with open(), scripts a
 * ModalAnswerer and then changes the file through rewrite(); the script has to stand before the
 * box can open, since a modal box blocks until something answers it. Two tests go on to save(),
 * where a change on disk leads to a second question.
 */
#include "core/text/ddocument.h"
#include "core/file/dfile.h"
#include "core/settings/dsettings.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/scratchfolder.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QtTest>

// The reload question for files changed on disk by another program. It depends on which window
// is active, so it runs against a real X server.
class TestMdiSubWindowXvfb : public QObject
{
    Q_OBJECT

    ScratchFolder *dir = nullptr;
    MdiArea *area = nullptr;

    QString path(const QString &name) const { return dir->filePath(name); }

    void write(const QString &name, const QByteArray &bytes) const { dir->write(name, bytes); }

    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Creates the file with the text "inside\n" and returns the window that became current, or
    // nullptr if the area refuses the file. A second open() takes the active place from the window
    // of the first.
    MdiSubWindow *open(const QString &name)
    {
        write(name, "inside\n");
        if (!area->addFile(path(name)))
            return nullptr;
        return area->currentSubWindow();
    }

    // Rewrites the file from outside and waits until its file object has seen it.
    void rewrite(MdiSubWindow *window, const QByteArray &bytes)
    {
        write(QFileInfo(window->file()->path()).fileName(), bytes);
        // Runs the event loop while it waits, so a question that is asked at once opens inside
        // this line. A timeout returns from rewrite() alone: the calling test runs on, already
        // marked as failed.
        QTRY_VERIFY(window->file()->isExternallyChanged);
    }

    static QString reloadText(const MdiSubWindow *window)
    {
        return QString("This file has been changed externally.\n%1\n\nDo you want to reload the file now?\n"
                       "(choose 'File->Revert' to reload file at another time)")
            .arg(window->file()->displayPath());
    }

private slots:
    void init()
    {
        DSettings().clear();
        dir = new ScratchFolder;
        QVERIFY(dir->isValid());
        area = new MdiArea;
        area->resize(400, 300);
        area->show();
        area->activateWindow();
        // Activation decides when a window asks, so the tests need an active area to start from. A
        // failure here keeps Qt Test from running the test function.
        QVERIFY(QTest::qWaitForWindowActive(area));
    }

    void cleanup()
    {
        // A test may end with edited text, as saveOverAnOutsideChangeAsksFirst() does, so the
        // flags are dropped before the windows are destroyed.
        for (MdiSubWindow *window : area->subWindowList())
            window->editor->document()->setModified(false);
        // The area goes first, while the folder with its windows' files still exists.
        delete area;
        area = nullptr;
        delete dir;
        dir = nullptr;
    }

    void activeWindowAsksAtOnce()
    {
        MdiSubWindow *window = open("a.txt");
        QTRY_VERIFY(window->editor->hasFocus());
        ModalAnswerer answerer;
        answerer.press(QMessageBox::No);
        rewrite(window, "outside\n");
        // No activation happens here: only the immediate path can ask.
        QVERIFY_ANSWERED(answerer);
        const ModalAnswerer::Box box = answerer.boxes().at(0);
        QCOMPARE(box.title, QCoreApplication::applicationName() + " - External Change");
        QCOMPARE(box.text, reloadText(window));
        QVERIFY(window->externalChangeDeclined);
        QCOMPARE(window->editor->toPlainText(), QString("inside\n"));
    }

    // A change seen while tool runs hold the questions is asked about once the last hold has
    // ended: the file on disk does not change again to remind the window.
    void heldQuestionIsAskedAfterTheRun()
    {
        MdiSubWindow *window = open("a.txt");
        QTRY_VERIFY(window->editor->hasFocus());
        ModalAnswerer answerer;
        // Holds are counted: with two taken, the first release leaves one in force and no box may
        // appear, and the second release brings the question.
        area->holdFileQuestions(true);
        area->holdFileQuestions(true);
        rewrite(window, "outside\n");
        QTest::qWait(100);
        area->holdFileQuestions(false);
        QTest::qWait(100);
        QVERIFY(answerer.boxes().isEmpty());
        // Scripted only now, so a box during the two waits would have come unexpected.
        answerer.press(QMessageBox::No);
        area->holdFileQuestions(false);
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().at(0).text, reloadText(window));
    }

    void backgroundWindowAsksAfterItsActivation()
    {
        MdiSubWindow *background = open("a.txt");
        MdiSubWindow *front = open("b.txt");
        QCOMPARE(area->activeSubWindow(), front);
        QElapsedTimer sinceActivation;
        qint64 askedAfter = -1;
        ModalAnswerer answerer;
        answerer.answer("QMessageBox", [&](QWidget *box) {
            askedAfter = sinceActivation.elapsed();
            static_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click();
        });

        rewrite(background, "outside\n");
        QTest::qWait(100);
        QVERIFY(answerer.boxes().isEmpty());

        sinceActivation.start();
        area->setActiveSubWindow(background);
        QTRY_COMPARE(answerer.boxes().size(), 1);
        QVERIFY_ANSWERED(answerer);
        // The box has to keep at least 450 ms away from the activation. The starting value of -1
        // fails here too, should the handler not have run.
        QVERIFY2(askedAfter >= 450, qPrintable(QString::number(askedAfter)));
        QCOMPARE(answerer.boxes().at(0).text, reloadText(background));
        // Yes reloads the unmodified document.
        QCOMPARE(background->editor->toPlainText(), QString("outside\n"));
        QVERIFY(!background->externalChangeDeclined);
    }

    void noSilencesTheWindowUntilTheNextSave()
    {
        MdiSubWindow *window = open("a.txt");
        ModalAnswerer answerer;
        answerer.press(QMessageBox::No); // the reload question
        rewrite(window, "outside\n");
        QTRY_COMPARE(answerer.boxes().size(), 1);

        // Reports the change once more by hand; after a No the count has to stay at one box.
        window->changedExternally(true);
        QTest::qWait(100);
        QCOMPARE(answerer.boxes().size(), 1);

        answerer.press(QMessageBox::Yes); // overwrite the outside change
        QVERIFY(window->save());
        // Saving lifts the refusal, so the next outside change asks again. That makes three boxes:
        // reload, overwrite, reload.
        QVERIFY(!window->externalChangeDeclined);
        answerer.press(QMessageBox::No); // asked again after the save
        rewrite(window, "outside again\n");
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().size(), 3);
        QCOMPARE(answerer.boxes().at(2).text, reloadText(window));
    }

    void saveOverAnOutsideChangeAsksFirst()
    {
        MdiSubWindow *window = open("a.txt");
        ModalAnswerer answerer;
        // Both answers are queued up front and used in order, the first by the reload question and
        // the second inside save().
        answerer.press(QMessageBox::No); // the reload question
        answerer.press(QMessageBox::No); // overwrite the outside change?
        rewrite(window, "outside\n");
        QTRY_COMPARE(answerer.boxes().size(), 1);
        QTextCursor cursor(window->editor->document());
        cursor.insertText("edited ");
        QSignalSpy saved(window, &MdiSubWindow::fileSaved);

        QVERIFY(!window->save());
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().size(), 2); // no error box follows
        const ModalAnswerer::Box box = answerer.boxes().at(1);
        QCOMPARE(box.title, QCoreApplication::applicationName() + " - Save");
        QCOMPARE(box.text,
                 QString("This file has been changed externally.\n%1\n\nSaving will overwrite those "
                         "changes. Save anyway?")
                     .arg(window->file()->displayPath()));
        QCOMPARE(box.standardButtons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.defaultButton, QString("No"));
        // After a No nothing has moved: the disk keeps the outside text, fileSaved is not sent and
        // the edit stays unsaved.
        QCOMPARE(read("a.txt"), QByteArray("outside\n"));
        QCOMPARE(saved.count(), 0);
        QVERIFY(window->editor->document()->isModified());
    }
};

QTEST_MAIN(TestMdiSubWindowXvfb)
#include "tst_mdisubwindow_xvfb.moc"
