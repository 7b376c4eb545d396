/*
 * Drives a real MdiArea through opening, closing, reverting and restoring files, and checks its
 * windows, tabs, signals and message boxes. A test writes its files into a fresh scratch folder,
 * queues the answers to the expected modal boxes, calls the area and then compares the box texts,
 * the open windows and the files on disk. The answers have to be queued first, since a box blocks
 * the call under test until a button is pressed. Large decks make the area build documents in
 * steps; slots and zero-interval timers then act in the middle of a build. Settings and the folder
 * are shared by the test's helpers and are reset around every test row.
 */
#include "core/card/dfilecard.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/save/filewriter.h"
#include "core/save/previouscontents.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "editor/editor.h"
#include "editor/interruptedsavebar.h"
#include "editor/marginarea.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "editor/progresswidget.h"
#include "modeltree/dmodel.h"
#include "tests/editor/typedpath.h"
#include "tests/support/keptcopy.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/namedpipe.h"
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTextBlock>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Answers = QList<int>;
// A test data column needs a type known to the metatype system. The ints are QMessageBox button
// values, in the order in which the boxes come up.
Q_DECLARE_METATYPE(Answers)

class TestMdiArea : public QObject
{
    Q_OBJECT

    ScratchFolder *dir = nullptr;

    QString path(const QString &name) const { return dir->filePath(name); }

    // Fixture files by name: "a", "b", "c": text; "bin1", "bin2": binary; "missing": absent.
    QString fixture(const QString &name)
    {
        // A fixture is written once per test and then left as it is, so a later call with the same
        // name serves to get its path again for a comparison. "missing" returns before anything is
        // written.
        const QString p = path(name);
        if (name == "missing" || QFile::exists(p))
            return p;
        QFile file(p);
        file.open(QIODevice::WriteOnly);
        // The length 8 is given because the bytes start with a zero, where a C string would end:
        // without it the file would be empty. A name without the "bin" prefix, such as "f7", gets
        // the three lines of text.
        if (name.startsWith("bin"))
            file.write(QByteArray("\x00\x01\x02\x03\xff\xfe\x00\x10", 8));
        else
            file.write("abc\ndef\nghi\n");
        // The QFile closes as it goes out of scope here, which flushes the bytes before the caller
        // opens the path.
        return p;
    }

    // Order and duplicates are kept, so the result can be compared directly with the list that
    // addFiles returns: "a", "b", "a" gives three paths.
    QStringList fixtures(const QStringList &names)
    {
        QStringList paths;
        for (const QString &name : names)
            paths << fixture(name);
        return paths;
    }

    // A deck of 60000 GRID lines: a large document for the editor.
    QString largeDeck()
    {
        const QString p = path("long.dat");
        QFile file(p);
        // Written by the first call in a test and reused by later ones. The last line ends in a
        // newline too, so the finished document has 60001 blocks: 60000 GRID lines and an empty
        // one. Tests use a count of up to 60000 as the sign of an unfinished document.
        if (!file.exists() && file.open(QIODevice::WriteOnly)) {
            for (int i = 1; i <= 60000; ++i)
                file.write(QStringLiteral("GRID    %1       0       1.0     2.0     3.0\n").arg(i).toLatin1());
        }
        return p;
    }

    // A QVERIFY that fails in here returns from this helper only: the test is marked as failed,
    // but its remaining lines still run.
    static void checkStripIdle(MdiArea &area) { QVERIFY(!area.progress->isRunning()); }

    // Finishes what a closed window leaves behind. processEvents alone does not deliver a deferred
    // delete posted at the same event loop level, so those are sent by their type first; the
    // ordinary events follow.
    static void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

private slots:
    // Qt Test calls this before every test function, and before every row of one with data.
    void init()
    {
        // Settings outlive the scratch folder. Without the clearing, a view default or save mode
        // set by one test would change the windows of the next.
        DSettings().clear();
        dir = new ScratchFolder;
        QVERIFY(dir->isValid());
    }

    // Runs after a failed test too. The MdiArea of a test is a local variable, so its windows are
    // gone before their folder is deleted.
    void cleanup()
    {
        delete dir;
        dir = nullptr;
    }

    void areaRegistersItsSignalTypes()
    {
        MdiArea area;
        // The lookup by name finds a type registered at run time, so it has to come after the area
        // was made.
        QVERIFY(QMetaType::type("QTextCursor") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("QSharedPointer<DFile>") != QMetaType::UnknownType);
        // A queued connection copies the cursor only for a registered type.
        QList<int> positions;
        connect(
            &area, &MdiArea::activeFileCursorChanged, this,
            [&](const QTextCursor &cursor) { positions << cursor.position(); }, Qt::QueuedConnection);
        QTextDocument document("abc");
        QTextCursor cursor(&document);
        cursor.setPosition(2);
        emit area.activeFileCursorChanged(cursor);
        // The queued slot runs here, after the emit has returned; the position 2 then shows that
        // the cursor itself travelled with the event.
        QCoreApplication::processEvents();
        QCOMPARE(positions, QList<int> {2});
    }

    // Tabs of files with one name tell them apart by their folders, as the file list does, as
    // long as both are open; the mark of unsaved changes follows.
    void tabsOfFilesWithOneName()
    {
        MdiArea area;
        area.show();
        for (const QString &name :
             {QStringLiteral("left/plate.dat"), QStringLiteral("right/plate.dat"), QStringLiteral("wing.dat")})
            QVERIFY(area.addFile(dir->write(name, "GRID\n")));
        const auto tabs = [&area] {
            QStringList texts;
            for (int i = 0; i < area.tabBar->count(); ++i)
                texts << area.tabBar->tabText(i);
            return texts;
        };
        QCOMPARE(tabs(), (QStringList {"plate.dat \u2014 left", "plate.dat \u2014 right", "wing.dat"}));
        // The first change to a document sets its mark. The star goes behind the folder, so the
        // part that tells the two tabs apart stays in place.
        area.subWindowList().at(1)->editor->insertPlainText("x");
        QCOMPARE(tabs().at(1), QString("plate.dat \u2014 right *"));
        area.subWindowList().at(0)->close();
        // The tab goes with its window some time after close() returns, hence the repeated
        // comparison. With "left" gone, the other plate.dat needs no folder any more but keeps its
        // star.
        QTRY_COMPARE(tabs(), (QStringList {"plate.dat *", "wing.dat"}));
    }

    // New files of one name that have no folder (two parse runs into windows, two consolidations)
    // are told apart by their numbers, as new untitled files are; a saved file of that name by its
    // folder. Alone, a new file shows its bare name.
    void tabsOfNewFilesWithOneName()
    {
        MdiArea area;
        area.show();
        const auto tabs = [&area] {
            QStringList texts;
            for (int i = 0; i < area.tabBar->count(); ++i)
                texts << area.tabBar->tabText(i);
            return texts;
        };
        const QSharedPointer<DFile> first = DFileFactory::getFile("quad4_stresses", true);
        QVERIFY(area.addFile(first));
        QCOMPARE(tabs(), QStringList {"quad4_stresses"});
        const QSharedPointer<DFile> second = DFileFactory::getFile("quad4_stresses", true);
        QVERIFY(area.addFile(second));
        // Only the step from one number to the next is fixed, not where the numbers start, so the
        // tab texts below are built from newNumber instead of literal numbers.
        QCOMPARE(second->newNumber, first->newNumber + 1);
        QVERIFY(area.addFile(dir->write("deck/quad4_stresses", "GRID\n")));
        QCOMPARE(tabs(),
                 (QStringList {QString("quad4_stresses %1").arg(first->newNumber),
                               QString("quad4_stresses %1").arg(second->newNumber), "quad4_stresses \u2014 deck"}));
        // The list is taken once, before anything closes: after the first close a fresh list could
        // have other indexes. Closing 0 and 2 leaves the second new file, which then shows its
        // name without a number.
        const QList<MdiSubWindow *> windows = area.subWindowList();
        windows.at(0)->close();
        windows.at(2)->close();
        QTRY_COMPARE(tabs(), QStringList {"quad4_stresses"});
    }

    // A tab closed with its changes dropped and its file opened again at once, after the event
    // loop has run once or not at all: the file ends up in a window of its own with the text on
    // disk, and stays there once the closed window is gone.
    void reopenRightAfterClosingWithoutSaving_data()
    {
        // A code more than a count: 0 opens the file again at once, 1 runs processEvents before
        // that, and 2 delivers the deferred deletes alone, so that the closed window is destroyed
        // first.
        QTest::addColumn<int>("passes");
        QTest::newRow("no pass of the event loop") << 0;
        QTest::newRow("one pass") << 1;
        QTest::newRow("deferred deletes first") << 2;
    }

    void reopenRightAfterClosingWithoutSaving()
    {
        QFETCH(int, passes);
        MdiArea area;
        area.show();
        const QSharedPointer<DFile> file = DFileFactory::getFile(fixture("a"));
        QVERIFY(area.addFile(file));
        // A QPointer turns null when its window is destroyed, which the check after settle()
        // relies on; a plain pointer would dangle.
        QPointer<MdiSubWindow> closed = area.subWindowForFile(file);
        closed->editor->insertPlainText("dropped edit ");
        {
            // The answerer lives for the close alone. No drops the edit, so the file on disk still
            // has the fixture's text when it is opened again.
            ModalAnswerer answerer;
            answerer.press(QMessageBox::No);
            QVERIFY(closed->close());
            QVERIFY_ANSWERED(answerer);
        }
        if (passes == 1)
            QCoreApplication::processEvents();
        else if (passes == 2)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(area.addFile(file));
        MdiSubWindow *shown = area.subWindowForFile(file);
        QVERIFY(shown);
        // Opening must not bring back the window on its way out: its document still holds the
        // dropped edit and it would vanish with its deferred delete. If it is destroyed already,
        // closed.data() is null and the check holds as well.
        QVERIFY(shown != closed.data());
        QCOMPARE(shown->editor->document()->toPlainText(), QString("abc\ndef\nghi\n"));
        // settle() sends deferred deletes before other events, so a delete posted by those events
        // waits for the second call. Only after both can the test say that the end of the old
        // window took nothing from the new one.
        settle();
        settle();
        QVERIFY(!closed);
        QCOMPARE(area.subWindowList().size(), 1);
        QCOMPARE(area.subWindowForFile(file), shown);
        QCOMPARE(area.fileList, QList<QSharedPointer<DFile>> {file});
        QCOMPARE(shown->editor->document()->toPlainText(), QString("abc\ndef\nghi\n"));
    }

    // The file list names a large file while its document is built, as its tab does, and no
    // longer when the open is aborted.
    void fileListedWhileItsDocumentIsBuilt()
    {
        MdiArea area;
        area.show();
        const QSharedPointer<DFile> file = DFileFactory::getFile(largeDeck());
        // Stays at -1 until the list first names the file while it has a window, then keeps the
        // number of lines the document had at that moment.
        int linesWhenListed = -1;
        QList<QSharedPointer<DFile>> lastList;
        connect(&area, &MdiArea::fileListUpdated, this, [&](const QList<QSharedPointer<DFile>> &files) {
            lastList = files;
            MdiSubWindow *window = area.subWindowForFile(file);
            if (linesWhenListed < 0 && files.contains(file) && window)
                linesWhenListed = window->editor->document()->blockCount();
        });
        QVERIFY(area.addFile(file));
        // -1 would mean never listed with a window. A finished document has 60001 blocks, so a
        // value between 1 and 59999 proves that the list came out in the middle of the build.
        QVERIFY2(linesWhenListed > 0 && linesWhenListed < 60000, qPrintable(QString::number(linesWhenListed)));
        QCOMPARE(lastList, QList<QSharedPointer<DFile>> {file});

        // Aborted while built: listed, then not.
        QVERIFY(QFile::copy(largeDeck(), path("copy.dat")));
        const QSharedPointer<DFile> other = DFileFactory::getFile(path("copy.dat"));
        bool listed = false;
        connect(&area, &MdiArea::fileListUpdated, this, [&](const QList<QSharedPointer<DFile>> &files) {
            // The flag lets the abort happen once, at the first list that names the file. The slot
            // runs inside addFile(other), so the abort meets a build that is under way.
            if (files.contains(other) && !listed) {
                listed = true;
                area.progress->abort();
            }
        });
        QVERIFY(!area.addFile(other));
        QVERIFY(listed);
        // The last list sent must be without the aborted file again; the file opened before it is
        // untouched.
        QCOMPARE(lastList, QList<QSharedPointer<DFile>> {file});
    }

    void viewDefaultApplies_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QVector<bool>>("expected"); // for types 0, 3, 5

        // The value 2 covers the three types, 3 the model, 4 the result, 5 both of these and 6 the
        // plain text alone. 0 and 1 apply to none, and neither do -1 and 7, which lie outside the
        // choices.
        QTest::newRow("negative") << -1 << QVector<bool> {false, false, false};
        QTest::newRow("global") << 0 << QVector<bool> {false, false, false};
        QTest::newRow("off") << 1 << QVector<bool> {false, false, false};
        QTest::newRow("on") << 2 << QVector<bool> {true, true, true};
        QTest::newRow("model") << 3 << QVector<bool> {false, true, false};
        QTest::newRow("result") << 4 << QVector<bool> {false, false, true};
        QTest::newRow("all filtered") << 5 << QVector<bool> {false, true, true};
        QTest::newRow("other") << 6 << QVector<bool> {true, false, false};
        QTest::newRow("beyond") << 7 << QVector<bool> {false, false, false};
    }

    void viewDefaultApplies()
    {
        QFETCH(int, value);
        QFETCH(QVector<bool>, expected);
        MdiArea area;
        const QSharedPointer<DFile> file = DFileFactory::getFile(fixture("a"));
        const DFile::Type types[] = {DFile::PlainText, DFile::NastranModel, DFile::NastranResult};
        for (int i = 0; i < 3; ++i) {
            // The type is set on the file directly and no window is opened: the answer depends on
            // the value and the file handed in, so one file serves for the three types.
            file->type = types[i];
            QCOMPARE(area.viewDefaultApplies(value, file), expected.at(i));
        }
    }

    void singleOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<bool>("expected");
        // An empty text stands for no box at all. The %1 is filled in by the test, as the path is
        // known only once the scratch folder exists. An empty default button is not compared.
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("defaultButton");

        const QString nonText = "File is not a text file:\n'%1'\n\nOpen anyway? (not recommended)";
        QTest::newRow("text") << "a" << false << Answers {} << true << QString() << QStringList() << QString();
        QTest::newRow("missing") << "missing" << false << Answers {QMessageBox::Ok} << false
                                 << "File does not exist!\n'%1'" << QStringList {"OK"} << QString();
        // The same absent path as in the row before, but marked as new: a new file has nothing on
        // disk yet, so it opens without the warning.
        QTest::newRow("new skips existence")
            << "missing" << true << Answers {} << true << QString() << QStringList() << QString();
        QTest::newRow("non-text OK") << "bin1" << false << Answers {QMessageBox::Ok} << true << nonText
                                     << QStringList {"OK", "Cancel"} << "Cancel";
        QTest::newRow("non-text Cancel") << "bin1" << false << Answers {QMessageBox::Cancel} << false << nonText
                                         << QStringList {"OK", "Cancel"} << "Cancel";
    }

    void singleOpen()
    {
        QFETCH(QString, name);
        QFETCH(bool, isNew);
        QFETCH(Answers, answers);
        QFETCH(bool, expected);
        QFETCH(QString, boxText);
        QFETCH(QStringList, buttons);
        QFETCH(QString, defaultButton);

        // One press per expected box, queued ahead: addFile does not return while a box is open,
        // so there is no later moment to answer it.
        ModalAnswerer answerer;
        for (int answer : answers)
            answerer.press(QMessageBox::StandardButton(answer));
        MdiArea area;
        QSignalSpy status(&area, &MdiArea::postStatusMessage);
        const QSharedPointer<DFile> file = DFileFactory::getFile(fixture(name), isNew);
        QCOMPARE(area.addFile(file), expected);
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(area.subWindowList().size(), expected ? 1 : 0);
        QCOMPARE(area.fileList.size(), expected ? 1 : 0);
        // A refusal that the user has seen in a box is not repeated in the status bar; neither
        // does a successful open post anything.
        QCOMPARE(status.count(), 0);
        checkStripIdle(area);
        if (!boxText.isEmpty()) {
            const ModalAnswerer::Box box = answerer.boxes().at(0);
            QCOMPARE(box.text, boxText.arg(file->displayPath()));
            QCOMPARE(box.title, QString());
            QCOMPARE(box.buttons, buttons);
            if (!defaultButton.isEmpty())
                QCOMPARE(box.defaultButton, defaultButton);
        }
    }

    void alreadyOpenFileIsActivatedWithoutBox()
    {
        ModalAnswerer answerer;
        MdiArea area;
        area.show();
        const QSharedPointer<DFile> a = DFileFactory::getFile(fixture("a"));
        QVERIFY(area.addFile(a));
        QVERIFY(area.addFile(fixture("b")));
        // A file that already has a window counts as opened in a batch as well, so its path is in
        // the result although no window is added.
        QCOMPARE(area.addFiles({a->path()}), QStringList {a->path()});
        // The window's own reload question about the removal is not what this test is about.
        area.subWindowForFile(a)->externalChangeDeclined = true;
        QVERIFY(QFile::remove(a->path()));
        // The file is gone from disk, yet the call succeeds: an open window is looked for before
        // the file's existence. Without a window the same call would end in the "File does not
        // exist!" box, as in singleOpen.
        QVERIFY(area.addFile(a));
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(area.subWindowList().size(), 2);
        QCOMPARE(area.currentSubWindow()->file(), a);
        checkStripIdle(area);
    }

    // A write in place of the file killed after its first change: the old bytes are in a copy.
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        // The marker keeps a file that cannot be opened apart from an empty one, so a comparison
        // with expected bytes fails visibly.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    // Gives the path of the torn file, or an empty string if the tearing failed, which callers
    // check first. The change overwrites the start and leaves the rest: "old old\n" torn with
    // "new\n" reads "new\nold\n", still 8 bytes.
    static QString tornFile(ScratchFolder *dir, const QString &name, const QByteArray &oldBytes,
                            const QByteArray &firstChange)
    {
        const QString path = dir->write(name, oldBytes);
        return KeptCopy::tear(path, firstChange) ? path : QString();
    }

    // The area shown, with the file opened in it: the file's window (none where either fails).
    static MdiSubWindow *openShown(MdiArea &area, const QString &path)
    {
        area.resize(900, 600);
        area.show();
        // The window has to be on screen before the file is opened, or a later isVisible() of its
        // bar could be false for a reason that has nothing to do with the bar.
        if (!QTest::qWaitForWindowExposed(&area) || !area.addFile(path))
            return nullptr;
        return area.subWindowForFile(DFileFactory::getFile(path, false));
    }

    void interruptedSaveOffered_data()
    {
        // The button is given by its object name. The last column counts the windows afterwards:
        // Open Copy adds one for the copy, while the other two work within the file's own window.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("copyLeft");
        QTest::addColumn<int>("windows");
        QTest::newRow("restore") << "buttonRestoreCopy"
                                 << "old old\n"
                                 << false << 1;
        QTest::newRow("delete") << "buttonDeleteCopy"
                                << "new\nold\n"
                                << false << 1;
        QTest::newRow("open") << "buttonOpenCopy"
                              << "new\nold\n"
                              << true << 2;
    }

    // The next open of the file asks nothing: its window offers the copy in a bar above the text,
    // with its size and time, and each of the bar's buttons does what it says.
    void interruptedSaveOffered()
    {
        QFETCH(QString, button);
        QFETCH(QString, shown);
        QFETCH(bool, copyLeft);
        QFETCH(int, windows);
        const QString path = tornFile(dir, "torn.txt", "old old\n", "new\n");
        QVERIFY(!path.isEmpty());
        // Looked up before the file is opened, because the path of the copy is needed after
        // Restore or Delete has removed it.
        const QVector<PreviousContents::Copy> copies = PreviousContents::leftFor(path);
        QCOMPARE(copies.size(), 1);
        MdiArea area;
        {
            // No answer is queued in this block: the open has to get by without a single box.
            ModalAnswerer none;
            QVERIFY(area.addFile(path));
            QVERIFY_ANSWERED(none);
        }
        area.resize(900, 600);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        MdiSubWindow *window = area.subWindowForFile(DFileFactory::getFile(path, false));
        InterruptedSaveBar *bar = window->findChild<InterruptedSaveBar *>("interruptedSaveBar");
        QVERIFY(bar && bar->isVisible());
        // The bar takes its own room above the editor and does not cover the first lines of text.
        QVERIFY(bar->geometry().bottom() < window->editor->geometry().top());
        // Both texts are compared up to the times, which differ from run to run. The size is 8
        // bytes twice, since the tear changed the first four bytes and not the length.
        QVERIFY2(
            bar->text().startsWith("An interrupted save left a copy of this file's previous contents (8 bytes, made "),
            qPrintable(bar->text()));
        QVERIFY2(bar->text().contains("The file changed after the copy was made (now 8 bytes, modified "),
                 qPrintable(bar->text()));
        QCOMPARE(window->editor->toPlainText(), QString("new\nold\n"));

        ModalAnswerer answerer;
        // Delete is the one button of the three that asks back, as the old contents are lost for
        // good; a queued answer in the other rows would be left over.
        if (button == "buttonDeleteCopy")
            answerer.press(QMessageBox::Yes);
        bar->findChild<QPushButton *>(button)->click();
        QVERIFY_ANSWERED(answerer);
        if (button == "buttonDeleteCopy")
            QVERIFY(answerer.boxes().at(0).text.startsWith("Delete the copy of the previous contents?"));
        QCOMPARE(window->editor->toPlainText(), shown);
        QCOMPARE(QFileInfo::exists(copies.at(0).path), copyLeft);
        // The bar stays for as long as there is a copy to offer: opening the copy decides nothing
        // about it, so the bar remains.
        QCOMPARE(bar->isHidden(), !copyLeft);
        QCOMPARE(area.subWindowList().size(), windows);
        for (const PreviousContents::Copy &copy : PreviousContents::leftFor(path))
            QFile::remove(copy.path);
    }

    // A copy made of a file that an earlier copy's write may have torn (that copy lost its record)
    // comes second: the bar offers the older one and says that another is kept, which it offers
    // once the first is restored.
    void interruptedSavesOfferTheOlderFirst()
    {
        const QString path = tornFile(dir, "torn.txt", "old old\n", "new\n");
        QVERIFY(!path.isEmpty());
        // The second tear keeps the file as the first one left it, "new\nold\n", and then
        // overwrites its start: the file now reads "tearold\n". The older copy still holds "old
        // old\n", the only whole contents of the three.
        QVERIFY(KeptCopy::tear(path, "tear"));
        QCOMPARE(PreviousContents::leftFor(path).size(), 2);
        MdiArea area;
        {
            ModalAnswerer none;
            QVERIFY(area.addFile(path));
            QVERIFY_ANSWERED(none);
        }
        MdiSubWindow *window = area.subWindowForFile(DFileFactory::getFile(path, false));
        InterruptedSaveBar *bar = window->findChild<InterruptedSaveBar *>("interruptedSaveBar");
        QVERIFY(bar && !bar->isHidden());
        QVERIFY2(bar->text().endsWith(" One more copy is kept: it is offered once this one is restored or deleted."),
                 qPrintable(bar->text()));
        QCOMPARE(readAll(bar->copyPath()), QByteArray("old old\n"));
        {
            ModalAnswerer none;
            // Restoring puts back the older copy and takes it away, which leaves one copy. The bar
            // then moves on to that one and stays open instead of closing.
            bar->findChild<QPushButton *>("buttonRestoreCopy")->click();
            QVERIFY_ANSWERED(none);
        }
        QCOMPARE(readAll(path), QByteArray("old old\n"));
        QCOMPARE(window->editor->toPlainText(), QString("old old\n"));
        QVERIFY(!bar->isHidden());
        // The piece "more cop" fits both the singular and a plural, so no announcement of further
        // copies slips through.
        QVERIFY2(!bar->text().contains("more cop"), qPrintable(bar->text()));
        QCOMPARE(readAll(bar->copyPath()), QByteArray("new\nold\n"));
        for (const PreviousContents::Copy &copy : PreviousContents::leftFor(path))
            QFile::remove(copy.path);
    }

    void restoreIsTheProgramsOwnWrite_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("small file") << 8;
        // 12 << 20 is 12582912 bytes, enough for the window to read the file again in steps and
        // not in one go.
        QTest::newRow("file reloaded in steps") << (12 << 20);
    }

    // Restore Copy of a hard-linked file, written in place, asks nothing about an outside change:
    // the window shows the restored text and the bar goes.
    void restoreIsTheProgramsOwnWrite()
    {
        // Whole lines of 80 bytes plus a remainder give exactly this size: 8 makes no line and 8
        // letters, 12582912 makes 157286 lines and 32 letters.
        QFETCH(int, size);
        DSettings().setValue("file/saveMode", 1);
        // Lines of 80 columns: a longer line is not opened.
        const QByteArray oldBytes = (QByteArray(79, 'o') + '\n').repeated(size / 80) + QByteArray(size % 80, 'o');
        const QString path = tornFile(dir, "linked.txt", oldBytes, "new\n");
        QVERIFY(!path.isEmpty());
        const QString otherName = dir->filePath("other name.txt");
        // A second name for the same file on disk. A write in place reaches both names; a new file
        // renamed over the path would leave this one with the torn bytes, which the last check of
        // the test would catch.
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(otherName).constData()), 0);
        MdiArea area;
        MdiSubWindow *window = openShown(area, path);
        QVERIFY(window);
        area.setActiveSubWindow(window);
        area.setFocus();
        auto *bar = window->findChild<InterruptedSaveBar *>("interruptedSaveBar");
        QVERIFY(bar && bar->isVisible());
        ModalAnswerer none;
        bar->findChild<QPushButton *>("buttonRestoreCopy")->click();
        QTest::qWait(1000); // the notifications of the write come and go
        QVERIFY_ANSWERED(none);
        QCOMPARE(window->editor->toPlainText().toLatin1(), oldBytes);
        // The restored text counts as what is on disk, so the document must not come out as
        // modified, or closing would ask to save it.
        QVERIFY(!window->editor->document()->isModified());
        QVERIFY(bar->isHidden());
        QVERIFY(PreviousContents::leftFor(path).isEmpty());
        QCOMPARE(readAll(otherName), oldBytes);
    }

    // A large file is read again in steps after Restore Copy: meanwhile the bar no longer offers the
    // copy, which the restore took away; a copy gone by other means leaves the bar at the next
    // Open Copy, which says so.
    void barGoesWithTheCopy()
    {
        QByteArray oldBytes;
        // The tear puts "new\n" over the first "GRID", which adds a line break: torn, the document
        // has 100002 blocks. Restored, it is back to 100001, the 100000 lines and the empty block
        // behind them.
        for (int i = 1; i <= 100000; ++i)
            oldBytes += QStringLiteral("GRID    %1       0       1.0     2.0     3.0\n").arg(i).toLatin1();
        const QString path = tornFile(dir, "large.dat", oldBytes, "new\n");
        QVERIFY(!path.isEmpty());
        MdiArea area;
        MdiSubWindow *window = openShown(area, path);
        QVERIFY(window);
        auto *bar = window->findChild<InterruptedSaveBar *>("interruptedSaveBar");
        QVERIFY(bar && bar->isVisible());
        int polls = 0;
        int staleOffers = 0;
        QTimer watch;
        // The timer fires whenever the reload lets events run, so it looks at the bar from within
        // the click below. An offer is stale when the bar can be used while the copy it names is
        // no longer there; a hidden or disabled bar offers nothing.
        connect(&watch, &QTimer::timeout, this, [&] {
            ++polls;
            if (bar->isVisible() && bar->isEnabled() && !QFileInfo::exists(bar->copyPath()))
                ++staleOffers;
        });
        watch.start(0);
        ModalAnswerer none;
        bar->findChild<QPushButton *>("buttonRestoreCopy")->click();
        watch.stop();
        QVERIFY_ANSWERED(none);
        // Had the timer never fired during the click, a count of zero stale offers would prove
        // nothing.
        QVERIFY(polls > 0);
        QCOMPARE(staleOffers, 0);
        QVERIFY(bar->isHidden());
        QCOMPARE(window->editor->document()->blockCount(), 100001);
        QVERIFY(window->editor->document()->firstBlock().text().startsWith("GRID    1 "));

        // Another copy, removed behind the bar's back.
        const QString copy = KeptCopy::keep(path);
        // keep() makes a copy without tearing the file, so the window's text is not disturbed by
        // this second part.
        QVERIFY(!copy.isEmpty());
        const QVector<PreviousContents::Copy> left = PreviousContents::leftFor(path);
        // The window is already open and would not look for copies by itself at this point, so the
        // list is handed to it the way an open would.
        window->offerInterruptedSaveCopies(left);
        QVERIFY(bar->isVisible());
        QStringList leftPaths;
        for (const PreviousContents::Copy &each : left)
            leftPaths << each.path;
        QVERIFY2(bar->copyPath() == copy, qPrintable(leftPaths.join(", ")));
        QString error;
        QVERIFY(PreviousContents::remove(copy, &error));
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        // Open Copy goes through the normal open of a file, so the removed copy ends in that
        // path's own box. The bar notices the failure, hides, and no window is added.
        bar->findChild<QPushButton *>("buttonOpenCopy")->click();
        QVERIFY_ANSWERED(answerer);
        QVERIFY(answerer.boxes().at(0).text.startsWith("File does not exist!"));
        QVERIFY(bar->isHidden());
        QCOMPARE(area.subWindowList().size(), 1);
    }

    void restoreOverAWholeFileAsks_data()
    {
        QTest::addColumn<QString>("afterwards");
        QTest::addColumn<QString>("barText");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("answer");
        const QString another = "The copy no longer matches the file: it was made from another file (now ";
        const QString earlier
            = "The copy no longer matches the file: it was made from an earlier file at this path (now ";
        const QString saved = "The file was saved whole after the copy was made (now ";
        // Two answers for each of the three cases make six rows. The answer is part of the row's
        // name, since Qt Test needs the rows to be told apart in its output.
        for (const int answer : {int(QMessageBox::Yes), int(QMessageBox::Cancel)}) {
            const char *done = answer == QMessageBox::Yes ? "restored" : "kept";
            QTest::addRow("copy of another file, %s", done)
                << "another file's copy" << another << "The copy was made from another file, not from '%1'." << answer;
            QTest::addRow("file replaced since, %s", done)
                << "replaced" << earlier << "'%1' was replaced by another file after the copy was made." << answer;
            QTest::addRow("file saved whole since, %s", done)
                << "saved" << saved << "'%1' was saved whole after the copy was made." << answer;
        }
    }

    // A copy whose file was saved whole after it, replaced by a file of its own, or that was made
    // from another file says so on the bar, and its Restore asks first.
    void restoreOverAWholeFileAsks()
    {
        QFETCH(QString, afterwards);
        QFETCH(QString, barText);
        QFETCH(QString, question);
        QFETCH(int, answer);
        const QString path = dir->write("deck.txt", "old old\n");
        // Made while the file still reads "old old\n"; what is done to the file afterwards decides
        // what the bar has to say about this copy.
        QString copy = KeptCopy::keep(path);
        QVERIFY(!copy.isEmpty());
        QString error;
        if (afterwards == "another file's copy") {
            // Someone put the copy of another file, with its record, under this file's copy name.
            const QString other = dir->write("other.txt", "old old\n");
            const QString foreign = KeptCopy::keep(other);
            // QFile::rename does not replace an existing file, so the file's own copy has to go
            // before the foreign one can take its name. The record is renamed along with the copy:
            // it is what tells which file the copy was made from.
            QVERIFY(!foreign.isEmpty() && PreviousContents::remove(copy, &error));
            QVERIFY(QFile::rename(foreign, copy) && QFile::rename(foreign + ".record", copy + ".record"));
            dir->write("deck.txt", "whole\n");
        } else {
            // The two ways of saving give the two remaining cases: AlwaysSafe puts a new file at
            // the path, NeverSafe writes the existing file whole in place. The contents are
            // "whole\n" in both, so the difference the bar reports cannot come from the text.
            QCOMPARE(FileWriter::write(path, "whole\n",
                                       afterwards == "replaced" ? FileWriter::AlwaysSafe : FileWriter::NeverSafe,
                                       &error),
                     FileWriter::Saved);
        }
        MdiArea area;
        QVERIFY(area.addFile(path));
        MdiSubWindow *window = area.subWindowForFile(DFileFactory::getFile(path, false));
        auto *bar = window->findChild<InterruptedSaveBar *>("interruptedSaveBar");
        QVERIFY(bar && !bar->isHidden());
        QVERIFY2(bar->text().contains(barText), qPrintable(bar->text()));

        ModalAnswerer answerer;
        answerer.press(QMessageBox::StandardButton(answer));
        bar->findChild<QPushButton *>("buttonRestoreCopy")->click();
        QVERIFY_ANSWERED(answerer);
        QVERIFY2(answerer.boxes().at(0).text.startsWith(question.arg(QDir::toNativeSeparators(path))),
                 qPrintable(answerer.boxes().at(0).text));
        // Pressing Enter without reading keeps the file, which is whole here and would be
        // overwritten with older contents.
        QCOMPARE(answerer.boxes().at(0).defaultButton, QString("Cancel"));
        const bool restored = answer == QMessageBox::Yes;
        QCOMPARE(readAll(path), QByteArray(restored ? "old old\n" : "whole\n"));
        QCOMPARE(window->editor->toPlainText(), QString(restored ? "old old\n" : "whole\n"));
        // After Cancel both the copy and the bar remain, so the choice can still be made later.
        QCOMPARE(QFileInfo::exists(copy), !restored);
        QCOMPARE(bar->isHidden(), restored);
        // Clears away the copy left by the Cancel rows. The result is not checked, because after
        // Yes there is no copy to remove.
        PreviousContents::remove(copy, &error);
    }

    // Many files with copies open without a box each; a torn file that reads as no text is opened
    // without the question about it, for its copy's sake.
    void interruptedSavesOfManyFiles()
    {
        // The zero bytes of the third file need their explicit length 4; they make it read as no
        // text, for which a plain open would ask first.
        const QStringList paths {tornFile(dir, "a.txt", "aaaa\n", "x"), tornFile(dir, "b.txt", "bbbb\n", "y"),
                                 tornFile(dir, "zeros.txt", "cccc\n", QByteArray("\0\0\0\1", 4))};
        // tornFile gives an empty string on failure, so one search covers the three files.
        QVERIFY(!paths.contains(QString()));
        MdiArea area;
        ModalAnswerer none;
        QCOMPARE(area.addFiles(paths), paths);
        QVERIFY_ANSWERED(none);
        QCOMPARE(area.subWindowList().size(), 3);
        for (const QString &path : paths) {
            MdiSubWindow *window = area.subWindowForFile(DFileFactory::getFile(path, false));
            QVERIFY(window);
            const auto *bar = window->findChild<InterruptedSaveBar *>("interruptedSaveBar");
            QVERIFY(bar && !bar->isHidden());
        }
    }

    void abortedOpenPostsStatus()
    {
        MdiArea area;
        QSignalSpy status(&area, &MdiArea::postStatusMessage);
        // The abort comes in the same moment as the start of the strip. With no box shown, the
        // status message is the only word the user gets about it.
        connect(area.progress, &ProgressWidget::started, area.progress, &ProgressWidget::abort);
        QVERIFY(!area.addFile(fixture("a")));
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.at(0).at(0).toString(), QString("Open file aborted!"));
        QVERIFY(area.subWindowList().isEmpty());
        checkStripIdle(area);
    }

    // A large file's window shows its document while it is built, read-only; the document is
    // then complete and unchanged. An abort or a close in the middle leaves no window.
    void openInSteps_data()
    {
        // What the timer does while the document is being filled: nothing, abort, close the
        // window, or type into it.
        QTest::addColumn<QString>("during");
        QTest::addColumn<bool>("opened");
        QTest::newRow("complete") << "" << true;
        QTest::newRow("aborted") << "abort" << false;
        QTest::newRow("window closed") << "close" << false;
        QTest::newRow("keys meanwhile") << "type" << true;
    }

    void openInSteps()
    {
        QFETCH(QString, during);
        QFETCH(bool, opened);
        QString text;
        for (int i = 0; i < 60000; ++i)
            text += QStringLiteral("GRID    %1       0       1.0     2.0     3.0\n").arg(i);
        const QString name = path("large.bdf");
        QFile out(name);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
        out.close();

        MdiArea area;
        area.show();
        QSignalSpy status(&area, &MdiArea::postStatusMessage);
        int partialViews = 0;
        QString shownText;
        int fillPercent = -1;
        QTimer watch;
        // Runs from the event loop inside addFile. It passes over the time before the window
        // exists and the finished document, which has 60001 blocks. A QVERIFY failing in here
        // leaves the lambda only, but still fails the test.
        connect(&watch, &QTimer::timeout, this, [&] {
            const QList<MdiSubWindow *> windows = area.subWindowList();
            if (windows.isEmpty() || windows.first()->editor->document()->blockCount() > 60000)
                return;
            ++partialViews;
            QVERIFY(windows.first()->editor->isReadOnly());
            // The text's percentage is the fill's.
            const QProgressBar *bar = area.progress->bar();
            shownText = bar->text();
            // Counted from the bar's own range, rounded down by the integer division: one third of
            // the way gives 33. Text and value are taken in the same pass, so they belong to the
            // same step.
            fillPercent = (bar->value() - bar->minimum()) * 100 / (bar->maximum() - bar->minimum());
            // Typing and Ctrl+End are dropped, and the status bar says why.
            QVERIFY(windows.first()->editor->isOpening());
            // Two keys, sent in the first partial view only, so exactly two status messages are
            // expected at the end however often the timer fires.
            if (during == "type" && partialViews == 1) {
                QTest::keyClick(windows.first()->editor, Qt::Key_X);
                QTest::keyClick(windows.first()->editor, Qt::Key_End, Qt::ControlModifier);
            }
            if (during == "abort")
                area.progress->abort();
            else if (during == "close")
                windows.first()->close();
        });
        watch.start(0);
        const QSharedPointer<DFile> file = DFileFactory::getFile(name);
        QCOMPARE(area.addFile(file), opened);
        watch.stop();
        // Without at least one partial view the checks inside the timer were never made, and the
        // test would pass without having looked at a build.
        QVERIFY(partialViews > 0);
        QVERIFY2(shownText.startsWith(QString("%1%").arg(fillPercent)), qPrintable(shownText));
        settle();
        checkStripIdle(area);
        if (!opened) {
            QVERIFY(area.subWindowList().isEmpty());
            // The file has to be left as if it had never been opened, so that it can be opened
            // again later.
            QVERIFY(!file->documentLoaded);
            return;
        }
        QCOMPARE(area.subWindowList().size(), 1);
        DDocument *document = area.subWindowList().first()->editor->document();
        QCOMPARE(document->toPlainText(), text);
        // Two ways to the same text: toPlainText() reads the blocks, text() is the document's own.
        // Both must match the file once the last step is in.
        QCOMPARE(document->text(), text);
        QVERIFY(!document->isModified());
        // The filling must not land in the undo history, or the first undo would take away part of
        // the file's text.
        QVERIFY(!document->isUndoAvailable());
        QVERIFY(!area.subWindowList().first()->editor->isReadOnly());
        // Still at the start: the dropped Ctrl+End must not take effect after the build either.
        QCOMPARE(area.subWindowList().first()->editor->textCursor().position(), 0);
        QCOMPARE(status.count(), during == "type" ? 2 : 0);
        for (const QList<QVariant> &message : qAsConst(status))
            QVERIFY(message.at(0).toString().startsWith("The document is still opening"));
    }

    void noChangeBarsAfterAnOpen_data()
    {
        QTest::addColumn<bool>("large");
        QTest::addColumn<bool>("reverted");
        QTest::newRow("small file") << false << false;
        QTest::newRow("large file, opened in steps") << true << false;
        QTest::newRow("small file, reverted") << false << true;
        QTest::newRow("larger file, reverted in steps") << true << true;
    }

    // No line of a file just opened (or reverted) is changed: the margin shows no change bar, at
    // the start or, after Ctrl+End, at the end.
    void noChangeBarsAfterAnOpen()
    {
        QFETCH(bool, large);
        QFETCH(bool, reverted);
        QString name = large ? largeDeck() : fixture("a");
        // The deck with 60000 lines is enough for an open in steps but not for a revert in steps,
        // so this row writes one with 100000.
        if (large && reverted) {
            // Large enough in characters for a revert in steps.
            name = path("longer.dat");
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (int i = 1; i <= 100000; ++i)
                file.write(QStringLiteral("GRID    %1       0       1.0     2.0     3.0\n").arg(i).toLatin1());
        }
        MdiArea area;
        MdiSubWindow *window = openShown(area, name);
        QVERIFY(window);
        settle();
        Editor *editor = window->editor;
        if (reverted) {
            // A change is needed first: the revert then has something to discard, and its one box
            // is answered with OK.
            editor->textCursor().insertText("$");
            ModalAnswerer answerer;
            answerer.press(QMessageBox::Ok);
            QVERIFY(window->revert());
            QVERIFY_ANSWERED(answerer);
            settle();
        }
        QVERIFY(!editor->document()->isModified());
        // Counts the pixels in one column of the margin, a character's width and 4 pixels in from
        // its right edge, that have one of the two change bar colours. Each comparison adds 0 or
        // 1.
        const auto barPixels = [editor] {
            const QImage image = editor->marginArea->grab().toImage();
            const int x = editor->marginWidth() - editor->charWidth - 4;
            int count = 0;
            for (int y = 0; y < image.height(); ++y) {
                const QColor c = image.pixelColor(x, y);
                count += c == QColor(Qt::red) || c == QColor(Qt::darkGreen);
            }
            return count;
        };
        QCOMPARE(barPixels(), 0);
        // The end of a large document is drawn only once the view gets there, so bars on the last
        // lines would go unnoticed from the start.
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        settle();
        QVERIFY(editor->textCursor().atEnd());
        QCOMPARE(barPixels(), 0);
        // A line typed is a change.
        editor->textCursor().insertText("$");
        // Also the proof that the column and colours above are the right ones: if they were not,
        // the zero counts before would mean nothing.
        QVERIFY(barPixels() > 0);
    }

    void readFailureShowsOnlyItsBox_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder") << "folder"
                                << "file to open is a directory";
        QTest::newRow("no read permission") << "mode 000"
                                            << "Permission denied";
    }

    // A path that cannot be read says so once: no question whether to open a non-text file.
    void readFailureShowsOnlyItsBox()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // For the folder row this is the path of the folder made next; the other row replaces it
        // with a readable fixture whose permissions are then taken away.
        QString target = path(kind);
        if (kind == "folder") {
            QVERIFY(QDir(dir->path()).mkdir(kind));
        } else {
            target = fixture("a");
            QVERIFY(QFile::setPermissions(target, QFileDevice::Permissions()));
        }
        // Mode 000 stops everyone but root: the open runs as another user.
        const bool dropRoot = kind != "folder" && geteuid() == 0;
        // Done while still root: the scratch folder is made passable for other users, so that the
        // open fails at the file's own mode and not on the way to it. Only then is the effective
        // user changed.
        if (dropRoot)
            QVERIFY(::chmod(QFile::encodeName(dir->path()).constData(), 0755) == 0 && seteuid(65534) == 0);
        const QSharedPointer<DFile> file = DFileFactory::getFile(target);
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        MdiArea area;
        QSignalSpy status(&area, &MdiArea::postStatusMessage);
        const bool opened = area.addFile(file);
        // Root comes back before any result is checked. A failing check returns from the test, and
        // the tests after it would otherwise run as the other user.
        if (dropRoot)
            QVERIFY(seteuid(0) == 0);
        QVERIFY(!opened);
        QVERIFY_ANSWERED(answerer);
        // One box and no status message: the read error must not be followed by the question about
        // a non-text file, which could not be judged without its contents.
        QCOMPARE(answerer.boxes().size(), 1);
        QCOMPARE(answerer.boxes().first().text,
                 QString("Cannot read file!\n'%1'\n\n%2").arg(file->displayPath(), reason));
        QCOMPARE(status.count(), 0);
        QVERIFY(area.subWindowList().isEmpty());
        checkStripIdle(area);
    }

    // A named pipe is refused before any open, alone and in a batch (as a second start hands over):
    // its open would hold the window until a writer came. The files after it still open.
    void namedPipeIsRefusedBeforeAnyOpen()
    {
        const NamedPipe pipe(path("pipe.dat"));
        const QString refusal = QString("Cannot open file!\n'%1'\n\nIt is a named pipe (FIFO), not a regular file.")
                                    .arg(QDir::toNativeSeparators(pipe.path()));
        ModalAnswerer answerer;
        // One answer for the single open and one for the batch: the refusal is shown again each
        // time the pipe is asked for.
        answerer.press(QMessageBox::Ok);
        answerer.press(QMessageBox::Ok);
        MdiArea area;
        QVERIFY(!area.addFile(pipe.path()));
        QCOMPARE(area.addFiles({pipe.path(), fixture("a")}), QStringList {fixture("a")});
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().size(), 2);
        QCOMPARE(answerer.boxes().at(0).text, refusal);
        QCOMPARE(answerer.boxes().at(1).text, refusal);
        QCOMPARE(area.fileList.size(), 1);
        // Refusing after an open would be too late, so the pipe itself is asked whether a reader
        // ever turned up.
        QVERIFY(!pipe.readerCame());
        checkStripIdle(area);
    }

    void batchOpen_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("boxTexts"); // starts of the box texts, in order

        const QString nonText = "File is not a text file";
        const QString missing = "File does not exist!";
        QTest::newRow("empty") << QStringList() << Answers {} << QStringList() << QStringList();
        // The second "a" finds the window of the first and is reported as opened too, so the
        // result has three entries for two windows.
        QTest::newRow("text files") << QStringList {"a", "b", "a"} << Answers {} << QStringList {"a", "b", "a"}
                                    << QStringList();
        // Yes and No hold for one file each: the second binary file asks again. With Yes to All in
        // the next row, one box covers both.
        QTest::newRow("yes") << QStringList {"bin1", "bin2"} << Answers {QMessageBox::Yes, QMessageBox::No}
                             << QStringList {"bin1"} << QStringList {nonText, nonText};
        QTest::newRow("yes to all") << QStringList {"bin1", "a", "bin2"} << Answers {QMessageBox::YesToAll}
                                    << QStringList {"bin1", "a", "bin2"} << QStringList {nonText};
        // No to All settles the question about non-text files and nothing else: the missing file
        // still shows its warning, and the text file at the end still opens.
        QTest::newRow("no to all, missing still warned")
            << QStringList {"bin1", "missing", "bin2", "a"} << Answers {QMessageBox::NoToAll, QMessageBox::Ok}
            << QStringList {"a"} << QStringList {nonText, missing};
        // "a" was opened before the box and stays; "b" comes after it and is never tried.
        QTest::newRow("cancel ends the batch") << QStringList {"a", "bin1", "b"} << Answers {QMessageBox::Cancel}
                                               << QStringList {"a"} << QStringList {nonText};
    }

    void batchOpen()
    {
        QFETCH(QStringList, names);
        QFETCH(Answers, answers);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, boxTexts);

        ModalAnswerer answerer;
        for (int answer : answers)
            answerer.press(QMessageBox::StandardButton(answer));
        MdiArea area;
        QSignalSpy status(&area, &MdiArea::postStatusMessage);
        QCOMPARE(area.addFiles(fixtures(names)), fixtures(opened));
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().size(), boxTexts.size());
        for (int i = 0; i < boxTexts.size(); ++i) {
            QVERIFY2(answerer.boxes().at(i).text.startsWith(boxTexts.at(i)), qPrintable(answerer.boxes().at(i).text));
            // In a batch the default is No, so Enter skips the one file and the batch goes on; a
            // single open has Cancel as its default.
            if (boxTexts.at(i).startsWith("File is not"))
                QCOMPARE(answerer.boxes().at(i).defaultButton, QString("No"));
        }
        QCOMPARE(status.count(), 0);
        // The flag has to be down after every way out, a cancelled batch included, or the next
        // open would still count as part of it.
        QVERIFY(!area.batchOpen);
        checkStripIdle(area);
    }

    void batchRange_data()
    {
        // The rows stand on the two sides of the limit. Up to ten files the strip counts three
        // steps a file, 10 * 3 = 30; with eleven it counts one a file.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("maximum");
        QTest::newRow("10 files") << 10 << 30;
        QTest::newRow("11 files") << 11 << 11;
    }

    void batchRange()
    {
        QFETCH(int, count);
        QFETCH(int, maximum);
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QString("f%1").arg(i);
        MdiArea area;
        int maximumSeen = -1;
        // Read at the start signal, as the range must be right from the first step and not be
        // corrected on the way.
        connect(area.progress, &ProgressWidget::started, this,
                [&]() { maximumSeen = area.progress->bar()->maximum(); });
        QSignalSpy finished(area.progress, &ProgressWidget::finished);
        QCOMPARE(area.addFiles(fixtures(names)).size(), count);
        QCOMPARE(maximumSeen, maximum);
        QCOMPARE(area.subWindowList().size(), count);
        QCOMPARE(finished.count(), 1); // reached its end once, not restarted
        checkStripIdle(area);
    }

    void reenteredOpenOfTheSameFileIsRefused()
    {
        MdiArea area;
        const QSharedPointer<DFile> file = DFileFactory::getFile(fixture("a"));
        QList<bool> inner;
        // The slot runs inside the outer addFile, when the file has no window yet. The inner call
        // returns false without a box; going ahead would give the file two windows and two places
        // in the list.
        connect(area.progress, &ProgressWidget::started, this, [&]() { inner << area.addFile(file); });
        QVERIFY(area.addFile(file));
        QCOMPARE(inner, QList<bool> {false});
        QCOMPARE(area.subWindowList().size(), 1);
        QCOMPARE(area.fileList.count(file), 1);
        checkStripIdle(area);
    }

    // An open re-entered while a batch is under way leaves the strip to the batch, and the batch
    // keeps its own way of stepping after an inner batch.
    void reenteredOpenDuringABatch_data()
    {
        QTest::addColumn<int>("batchSize");
        QTest::addColumn<QStringList>("inner");
        // The range of the outer batch, which the inner open must not change: 2 files at three
        // steps make 6, and 11 files at one step make 11.
        QTest::addColumn<int>("maximum");
        QTest::newRow("file in a small batch") << 2 << QStringList {"c"} << 6;
        QTest::newRow("batch in a batch of many") << 11 << QStringList {"c", "d"} << 11;
    }

    void reenteredOpenDuringABatch()
    {
        QFETCH(int, batchSize);
        QFETCH(QStringList, inner);
        QFETCH(int, maximum);
        QStringList names;
        for (int i = 0; i < batchSize; ++i)
            names << QString("f%1").arg(i);
        MdiArea area;
        QSignalSpy started(area.progress, &ProgressWidget::started);
        QSignalSpy finished(area.progress, &ProgressWidget::finished);
        QStringList innerOpened;
        int maximumSeen = -1;
        connect(area.progress, &ProgressWidget::started, this, [&] {
            // The spy was connected first, so its count includes the signal being handled. A
            // second start, which the test does not expect, must not open the inner files again
            // and recurse.
            if (started.count() > 1)
                return;
            maximumSeen = area.progress->bar()->maximum();
            if (inner.size() == 1 && area.addFile(fixture(inner.first())))
                innerOpened << fixture(inner.first());
            else if (inner.size() > 1)
                innerOpened = area.addFiles(fixtures(inner));
        });
        QCOMPARE(area.addFiles(fixtures(names)), fixtures(names));
        QCOMPARE(innerOpened, fixtures(inner));
        QCOMPARE(area.subWindowList().size(), batchSize + inner.size());
        QCOMPARE(maximumSeen, maximum);
        // Checked once more at the end: the inner open had its own number of files, and its range
        // must not have replaced the batch's.
        QCOMPARE(area.progress->bar()->maximum(), maximum);
        QCOMPARE(started.count(), 1);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!area.batchOpen && !area.manyFiles);
        checkStripIdle(area);
    }

    void newEditorsStartWithEverythingOff()
    {
        // init() has cleared the settings, so the editor shows the values used when nothing is
        // stored.
        MdiArea area;
        QVERIFY(area.addFile(fixture("a")));
        const Editor *editor = area.currentSubWindow()->editor;
        QVERIFY(!editor->syntaxHighlighted);
        QVERIFY(!editor->gridLinesDisplayed);
        QVERIFY(!editor->currentLineHighlighted);
        QVERIFY(!editor->lineNumbersDisplayed);
        QVERIFY(!editor->formattingMarksDisplayed);
    }

    void globalAndPerFileSettings()
    {
        // The value 1 is the "off" row of viewDefaultApplies_data: new windows start without grid
        // lines, and the menu's choice no longer holds for the whole area. Syntax highlighting has
        // no such default here and stays global.
        DSettings().setValue("view/gridLinesDefault", 1);
        MdiArea area;
        area.show();
        QVERIFY(area.addFile(fixture("a")));
        QVERIFY(area.addFile(fixture("b")));
        const QList<MdiSubWindow *> windows = area.subWindowList();
        QCOMPARE(area.currentSubWindow(), windows.at(1));

        area.setSyntaxHighlighted(true);
        QVERIFY(windows.at(0)->editor->syntaxHighlighted);
        QVERIFY(windows.at(1)->editor->syntaxHighlighted);
        // With a per-file default the switch reaches the current window alone; the syntax
        // highlighting above went to both.
        area.setGridlinesDisplayed(true);
        QVERIFY(!windows.at(0)->editor->gridLinesDisplayed);
        QVERIFY(windows.at(1)->editor->gridLinesDisplayed);
        // The choice is stored in either case, even where it was applied to one window.
        QCOMPARE(DSettings().value("view/gridLines").toBool(), true);
        QCOMPARE(DSettings().value("view/syntaxHighlight").toBool(), true);
    }

    void refreshWithPerFileDefaultLeavesWindows()
    {
        MdiArea area;
        QVERIFY(area.addFile(fixture("a")));
        {
            // Changed behind the area's back, as another part of the program would do it; the area
            // learns of it with refreshViewSettings().
            DSettings settings;
            settings.setValue("view/syntaxHighlightDefault", 2);
            settings.setValue("view/syntaxHighlight", true);
        }
        area.refreshViewSettings();
        // The default 2 would turn highlighting on, but it holds for windows opened from now on. A
        // window already open keeps what its user sees.
        QVERIFY(!area.currentSubWindow()->editor->syntaxHighlighted);
        QVERIFY(!area.syntaxHighlight.global);
        QVERIFY(!area.syntaxHighlight.value);
        QVERIFY(area.addFile(fixture("b"))); // a new window takes the per-file default
        QVERIFY(area.currentSubWindow()->editor->syntaxHighlighted);
    }

    void goToLine_data()
    {
        // The line is a block number counted from 0, while start and end are positions in the
        // whole document. The cursor goes to the start of the line unless start lies within it.
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("anchor");

        // "abc\ndef\nghi\n": blocks at 0, 4, 8 and an empty one at 12; 13 characters.
        QTest::newRow("past the last block") << 9 << 0 << 0 << 12 << 12;
        // Block 1 covers the positions 4 to 7, so start 5 is accepted: it becomes the anchor and
        // end 7 the position.
        QTest::newRow("start in block, selects") << 1 << 5 << 7 << 7 << 5;
        QTest::newRow("start outside block") << 1 << 9 << 10 << 4 << 4;
        QTest::newRow("no start") << 2 << 0 << 5 << 8 << 8;
        QTest::newRow("start equals end") << 1 << 6 << 6 << 6 << 6;
        // With 13 characters the last valid position is 12. The end 13 is dropped but the start is
        // kept, so the cursor stands at 5 with nothing selected.
        QTest::newRow("end at character count") << 1 << 5 << 13 << 5 << 5;
        QTest::newRow("start of document") << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("position without line") << 0 << 9 << 11 << 11 << 9;
        QTest::newRow("position 0 with end") << 0 << 0 << 4 << 4 << 0;
    }

    void goToLine()
    {
        QFETCH(int, line);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, position);
        QFETCH(int, anchor);
        MdiArea area;
        // Nothing is open yet, so goToLine has to open the file itself before it can place the
        // cursor.
        area.goToLine(fixture("a"), line, start, end);
        QVERIFY(area.currentSubWindow());
        const QTextCursor cursor = area.currentSubWindow()->editor->textCursor();
        QCOMPARE(cursor.position(), position);
        QCOMPARE(cursor.anchor(), anchor);
    }

    void goToIncludeLine_data()
    {
        QTest::addColumn<QString>("includePath");
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<QString>("selected"); // empty: the cursor stays where it was; "*": any
        QTest::addColumn<QString>("text");

        // Three kinds of statement: one commented out, one in small letters with two spaces, and
        // one whose path goes on in the next line.
        const QString deck = "$INCLUDE 'sub/a.bdf'\ninclude  'b.bdf'\nINCLUDE 'long/pa\n th.bdf'\n";
        QTest::newRow("found") << "b.bdf" << false << "include  'b.bdf'" << deck;
        // The path is joined without the line break and the leading space: "long/pa" and "th.bdf"
        // give "long/path.bdf". U+2029 is what QTextCursor puts between blocks in a selected text;
        // the test turns it into a newline before comparing.
        QTest::newRow("continued path") << "long/path.bdf" << false << "INCLUDE 'long/pa\u2029 th.bdf'" << deck;
        QTest::newRow("not found") << "c.bdf" << false << QString() << deck;
        // A path that differs in case is another file. The toggle is asked for here, so the
        // unchanged text shows that it is not applied to a near match.
        QTest::newRow("path compared with case") << "B.BDF" << true << QString() << deck;
        QTest::newRow("commented one uncommented")
            << "sub/a.bdf" << true << QString("*")
            << "INCLUDE 'sub/a.bdf'\ninclude  'b.bdf'\nINCLUDE 'long/pa\n th.bdf'\n";
        QTest::newRow("plain one commented") << "b.bdf" << true << QString("*")
                                             << "$INCLUDE 'sub/a.bdf'\n$include  'b.bdf'\nINCLUDE 'long/pa\n th.bdf'\n";
    }

    void goToIncludeLine()
    {
        QFETCH(QString, includePath);
        QFETCH(bool, toggle);
        QFETCH(QString, selected);
        QFETCH(QString, text);
        {
            QFile model(path("model.bdf"));
            QVERIFY(model.open(QIODevice::WriteOnly));
            model.write("$INCLUDE 'sub/a.bdf'\ninclude  'b.bdf'\nINCLUDE 'long/pa\n th.bdf'\n");
        }
        const QSharedPointer<DFile> file = DFileFactory::getFile(path("model.bdf"));
        MdiArea area;
        area.show();
        QVERIFY(area.addFile(file));
        // Makes another window the current one, so that goToIncludeLine has to bring the model's
        // window to the front, even when the path is not found.
        QVERIFY(area.addFile(fixture("a")));
        Editor *editor = area.subWindowList().at(0)->editor;
        QTextCursor before(editor->document());
        // Neither the start nor the beginning of a statement, so a cursor moved by a search
        // without result would be noticed.
        before.setPosition(3);
        editor->setTextCursor(before);

        // The second call leaves out the last argument: its default must select the statement and
        // leave the text alone.
        if (toggle)
            area.goToIncludeLine(file, includePath, true);
        else
            area.goToIncludeLine(file, includePath);
        QCOMPARE(area.currentSubWindow()->file(), file);
        QCOMPARE(editor->toPlainText(), text);
        if (selected.isEmpty()) {
            QCOMPARE(editor->textCursor().position(), 3);
            QVERIFY(!editor->textCursor().hasSelection());
        } else if (selected != "*") {
            const QTextCursor cursor = editor->textCursor();
            QCOMPARE(editor->document()->toPlainText().mid(cursor.selectionStart(),
                                                           cursor.selectionEnd() - cursor.selectionStart()),
                     QString(selected).replace(QChar(0x2029), '\n'));
        }
    }

    void windowsOfATree()
    {
        {
            QFile model(path("model.bdf"));
            QVERIFY(model.open(QIODevice::WriteOnly));
            model.write("INCLUDE 'b'\n");
        }
        const QSharedPointer<DFile> model = DFileFactory::getFile(path("model.bdf"));
        MdiArea area;
        QVERIFY(area.addFile(fixture("a")));
        QVERIFY(area.addFile(fixture("b")));
        QVERIFY(area.addFile(model));
        DFileTree *tree = model->fileTree();
        // The model and the included "b"; "a" is open as well but belongs to no part of this tree.
        QCOMPARE(tree->allFiles(0).size(), 2);
        const QList<MdiSubWindow *> all = area.subWindowList();
        QCOMPARE(all.size(), 3);
        // The windows come in the order of the area, b before the model, not in the order of the
        // tree, where the model is first.
        QCOMPARE(area.subWindowList(tree), (QList<MdiSubWindow *> {all.at(1), all.at(2)}));

        all.at(0)->editor->document()->setModified(true);
        all.at(1)->editor->document()->setModified(true);
        QCOMPARE(area.modifiedSubWindows(), (QList<MdiSubWindow *> {all.at(0), all.at(1)}));
        QCOMPARE(area.modifiedSubWindows(tree), QList<MdiSubWindow *> {all.at(1)});
        for (MdiSubWindow *window : all)
            window->editor->document()->setModified(false);
    }

    void goToCursorOnBackgroundWindow()
    {
        MdiArea area;
        area.show();
        QVERIFY(area.addFile(fixture("a")));
        QVERIFY(area.addFile(fixture("b")));
        const QList<MdiSubWindow *> windows = area.subWindowList();
        QTextCursor cursor(windows.at(0)->editor->document());
        // The selection starts at 5, in block 1, and ends at 9, in block 2.
        cursor.setPosition(5);
        cursor.setPosition(9, QTextCursor::KeepAnchor);
        area.goToCursor(cursor);
        // The start of the line where the selection begins, 4, and not of the one where its
        // position is, 8. The selection itself is not taken over.
        QCOMPARE(windows.at(0)->editor->textCursor().position(), 4);
        QVERIFY(!windows.at(0)->editor->textCursor().hasSelection());
        // Moving the cursor does not bring its window to the front; the caller does that if it
        // wants to.
        QCOMPARE(area.currentSubWindow(), windows.at(1));
    }

    void activationReports()
    {
        MdiArea area;
        area.show();
        QSignalSpy activated(&area, &MdiArea::subWindowFileActivated);
        const QSharedPointer<DFile> a = DFileFactory::getFile(fixture("a"));
        QVERIFY(area.addFile(a));
        int reports = 0;
        for (const QList<QVariant> &args : qAsConst(activated))
            reports += args.at(0).value<QSharedPointer<DFile>>() == a;
        // One open in a shown area announces the file twice. The exact count makes a further
        // announcement, or a lost one, show up.
        QCOMPARE(reports, 2);

        QVERIFY(area.addFile(fixture("b")));
        MdiSubWindow *background = area.subWindowList().at(0);
        QSignalSpy cursors(&area, &MdiArea::activeFileCursorChanged);
        QTextCursor moved(background->editor->document());
        moved.setPosition(2);
        background->editor->setTextCursor(moved);
        // A cursor moved in a window in the background is reported too, once.
        QCOMPARE(cursors.count(), 1);
        QCOMPARE(cursors.at(0).at(0).value<QTextCursor>().position(), 2);

        activated.clear();
        background->editor->setReadOnly(true);
        // Read-only is different: a change in the background window announces nothing, while the
        // same change in the current window announces its file again.
        QCOMPARE(activated.count(), 0);
        area.currentSubWindow()->editor->setReadOnly(true);
        QCOMPARE(activated.count(), 1);
    }

    // Opening a file that is already open publishes it as the active file, so that the docks and the
    // tools follow the tab that became active.
    void reopenedFilePublishesItsActivation()
    {
        MdiArea area;
        area.show();
        const QSharedPointer<DFile> a = DFileFactory::getFile(fixture("a"));
        QVERIFY(area.addFile(a));
        QVERIFY(area.addFile(fixture("b")));
        // Made after both files are open, so that the signals it holds come from the second open
        // of "a" alone.
        QSignalSpy activated(&area, &MdiArea::subWindowFileActivated);
        QVERIFY(area.addFile(a));
        QCOMPARE(area.currentSubWindow()->file(), a);
        // Checked before last(), which must not be called on an empty list.
        QVERIFY(!activated.isEmpty());
        QCOMPARE(activated.last().at(0).value<QSharedPointer<DFile>>(), a);
    }

    // Opening a file of a model shows its text and changes none: its model's card table is not
    // marked as changed, and its card index stays valid.
    void openingAnIncludedFileChangesNoModel()
    {
        dir->write("a.dat", "GRID    2\n");
        const QSharedPointer<DFile> model = DFileFactory::getFile(dir->write("model.dat", "INCLUDE 'a.dat'\n"));
        DFileTree *tree = model->fileTree();
        QCOMPARE(tree->allFiles(0).size(), 2);
        const QSharedPointer<DFile> a = tree->allFiles(0).at(1);
        // The pointer is held throughout. While it lives, its memory cannot be given to a newly
        // built index, so the same address at the end means the same index.
        const QSharedPointer<QVector<DFileCard>> cards = a->cards();
        MdiArea area;
        QVERIFY(area.addFile(a));
        tree->refreshNow();
        QVERIFY(!tree->cardModel->isDirty());
        QCOMPARE(a->cards().data(), cards.data());
    }

    void unsavedQuestion_data()
    {
        // The number of windows to mark as changed, counted from the first. The third file is
        // never changed, so it must not turn up in the box.
        QTest::addColumn<int>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("informative");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("defaultButton");

        const QStringList one {"Yes", "No", "Cancel"};
        // From two files on, the buttons speak of all of them: one answer settles the whole list,
        // with no box per file.
        const QStringList two {"Yes to All", "No to All", "Cancel"};
        QTest::newRow("one, cancel") << 1 << int(QMessageBox::Cancel) << false << "1 file has unsaved changes"
                                     << "Save changes to this file before closing?" << one << "Yes";
        QTest::newRow("one, no") << 1 << int(QMessageBox::No) << true << "1 file has unsaved changes"
                                 << "Save changes to this file before closing?" << one << "Yes";
        QTest::newRow("two, no to all") << 2 << int(QMessageBox::NoToAll) << true << "2 files have unsaved changes"
                                        << "Save changes to these files before closing?" << two << "Yes to All";
    }

    void unsavedQuestion()
    {
        QFETCH(int, modified);
        QFETCH(int, answer);
        QFETCH(bool, result);
        QFETCH(QString, text);
        QFETCH(QString, informative);
        QFETCH(QStringList, buttons);
        QFETCH(QString, defaultButton);

        ModalAnswerer answerer;
        answerer.press(QMessageBox::StandardButton(answer));
        MdiArea area;
        QVERIFY(area.addFile(fixture("a")));
        QVERIFY(area.addFile(fixture("b")));
        QVERIFY(area.addFile(fixture("c")));
        const QList<MdiSubWindow *> windows = area.subWindowList();
        for (int i = 0; i < modified; ++i)
            windows.at(i)->editor->document()->setModified(true);

        QCOMPARE(area.closeAllSubWindows(), result);
        QVERIFY_ANSWERED(answerer);
        const ModalAnswerer::Box box = answerer.boxes().at(0);
        QCOMPARE(box.title, QCoreApplication::applicationName() + " - Unsaved Changes");
        QCOMPARE(box.text, text);
        QCOMPARE(box.informativeText, informative);
        // One line for each changed file, in window order. The windows can still be asked for
        // their files here, because closed ones are deleted only by the settle() further down.
        QString details = "Unsaved files:\n";
        for (int i = 0; i < modified; ++i)
            details += ": " + QFileInfo(windows.at(i)->file()->path()).fileName() + "\n";
        QCOMPARE(box.detailedText, details);
        // QMessageBox adds the details button itself once there is a detailed text. The order of
        // the others depends on the platform's style, hence the sorting on both sides.
        QStringList shown = box.buttons.filter(QRegularExpression("^(?!Show Details)"));
        shown.sort();
        buttons.sort();
        QCOMPARE(shown, buttons);
        QCOMPARE(box.defaultButton, defaultButton);
        settle();
        // Cancel keeps the three windows, the unchanged ones included; any other answer closes
        // them together.
        QCOMPARE(area.subWindowList().size(), result ? 0 : 3);
        if (result)
            QVERIFY(area.fileList.isEmpty());
    }

    void failingSaveClosesNothing()
    {
        // A path below a regular file can never be created, whatever rights the test runs with, so
        // the save fails on every machine.
        const QString underRegularFile = fixture("b") + "/under.txt";
        ModalAnswerer answerer;
        // The answers follow the order of the boxes: first the question about the changes, then
        // the path for the new file, then the error about it.
        answerer.press(QMessageBox::YesToAll);
        answerWithTypedPath(answerer, underRegularFile); // the new file's save as
        answerer.press(QMessageBox::Ok); // its error
        MdiArea area;
        QVERIFY(area.addFile(fixture("a")));
        QVERIFY(area.addFile(DFileFactory::getFile(underRegularFile, true)));
        for (MdiSubWindow *window : area.subWindowList())
            window->editor->document()->setModified(true);
        // "a" can be saved and could be closed, but no window closes before all the saves have
        // succeeded; both are still there at the end.
        QVERIFY(!area.closeAllSubWindows());
        QVERIFY_ANSWERED(answerer);
        QVERIFY(answerer.boxes().last().text.startsWith("Error saving file as"));
        settle();
        QCOMPARE(area.subWindowList().size(), 2);
    }

    void confirmRevert_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("result");
        QTest::newRow("ok") << int(QMessageBox::Ok) << true;
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false;
    }

    void confirmRevert()
    {
        QFETCH(int, answer);
        QFETCH(bool, result);
        ModalAnswerer answerer;
        answerer.press(QMessageBox::StandardButton(answer));
        MdiArea area;
        // With nothing to revert the answer is yes without a box; the one queued answer is left
        // for the call below.
        QVERIFY(area.confirmRevertFiles({}));
        QVERIFY(area.addFile(fixture("a")));
        MdiSubWindow *window = area.currentSubWindow();
        window->editor->document()->setModified(true);
        QCOMPARE(area.confirmRevertFiles({window}), result);
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().at(0).informativeText, QString("Discard these changes?"));
        QCOMPARE(answerer.boxes().at(0).defaultButton, QString("OK"));
        // Agreeing clears the mark of unsaved changes, so the revert that follows does not ask
        // again; Cancel leaves it set.
        QCOMPARE(window->editor->document()->isModified(), !result);
    }

    void insertKeyWithoutWindow()
    {
        MdiArea area;
        QSignalSpy status(&area, &MdiArea::statusChanged);
        // No editor is there to take the key, so the area handles it itself: one press, one
        // signal, and insert mode is on.
        QTest::keyClick(&area, Qt::Key_Insert);
        QCOMPARE(status.count(), 1);
        QVERIFY(area.insertMode);
    }

    void tabContextMenuAtOriginIsIgnored()
    {
        MdiArea area;
        area.show();
        QVERIFY(area.addFile(fixture("a")));
        QSignalSpy requested(&area, &MdiArea::fileContextMenuRequested);
        // A request at the origin is dropped although a tab is open; the centre of that tab then
        // shows that a request does get through.
        area.showTabContextMenu(QPoint(0, 0));
        QCOMPARE(requested.count(), 0);
        const QRect tab = area.tabBar->tabRect(0);
        area.showTabContextMenu(tab.center());
        QCOMPARE(requested.count(), 1);
    }

    void becomingModelTurnsOnCardHighlighting()
    {
        MdiArea area;
        const QSharedPointer<DFile> file = DFileFactory::getFile(fixture("a"));
        QVERIFY(area.addFile(file));
        MdiSubWindow *window = area.currentSubWindow();
        QVERIFY(!window->editor->cardHighlighting);
        // Without this check a missing icon would go unnoticed: both sides of the comparison below
        // would be empty images and equal.
        QVERIFY(QFile::exists(":/icons/filemodelshort_16.png"));
        // Set on the file, not on the window: the open window has to pick up the change of type by
        // itself, in its highlighting and in its icon.
        file->setIsNastranModel(true);
        QVERIFY(window->editor->cardHighlighting);
        QCOMPARE(window->windowIcon().pixmap(16).toImage(),
                 QIcon(":/icons/filemodelshort_16.png").pixmap(16).toImage());
    }
    // A tab switch restores one window and maximizes the other, and a dock or window resize
    // changes the viewport's width: the unwrapped lines of a large document keep the layouts they
    // have (no walk over every line).
    void tabSwitchKeepsTheLayoutOfUnwrappedLines()
    {
        const QString longDeck = largeDeck();
        MdiArea area;
        area.resize(800, 600);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        const QSharedPointer<DFile> deck = DFileFactory::getFile(longDeck);
        QVERIFY(area.addFile(deck));
        QVERIFY(area.addFile(fixture("a")));
        MdiSubWindow *window = area.subWindowForFile(deck);
        MdiSubWindow *other = area.currentSubWindow();
        QVERIFY(window && other != window);
        area.setActiveSubWindow(window);
        settle();
        // A line in the middle is laid out only when it is shown (the last page is laid out for
        // the scroll bar's range).
        Editor *editor = window->editor;
        const QTextBlock middle = editor->document()->findBlockByNumber(30000);
        editor->setTextCursor(QTextCursor(middle));
        settle();
        // Back to the start, so that the middle line is off screen for the rest of the test. A
        // visible line would be laid out again at once, and the loss of its layout would not be
        // seen.
        editor->moveCursor(QTextCursor::Start);
        settle();
        // A line without a layout has a line count of 0. This is the state that the tab switches
        // and the resize have to preserve.
        QVERIFY(middle.layout()->lineCount() > 0);

        area.setActiveSubWindow(other);
        settle();
        area.setActiveSubWindow(window);
        settle();
        QVERIFY(middle.layout()->lineCount() > 0);

        const int width = editor->viewport()->width();
        area.resize(500, 600);
        settle();
        // Makes sure that the resize did reach the viewport; at an unchanged width the next check
        // would be met without any effort.
        QVERIFY(editor->viewport()->width() < width);
        QVERIFY(middle.layout()->lineCount() > 0);
    }
    // A file opened while another's document is still being built takes the docks: the end of the
    // first build does not announce its file over the window now active.
    void fileOpenedDuringABuildStaysTheActiveOne()
    {
        const QString longDeck = largeDeck();
        MdiArea area;
        area.show();
        const QSharedPointer<DFile> deck = DFileFactory::getFile(longDeck);
        const QSharedPointer<DFile> other = DFileFactory::getFile(fixture("b"));
        bool opened = false;
        // The activation of the deck's window comes while its document is being built. The flag
        // makes it happen once, as the window may be activated again later.
        connect(&area, &QMdiArea::subWindowActivated, this, [&](QMdiSubWindow *window) {
            auto *sub = qobject_cast<MdiSubWindow *>(window);
            if (sub && sub->file() == deck && !opened) {
                opened = true;
                // Put off to the next pass of the event loop, which the build itself runs: the
                // second open then starts in the middle of the build and not inside the
                // activation.
                QTimer::singleShot(0, this, [&] { QVERIFY(area.addFile(other)); });
            }
        });
        QSignalSpy activated(&area, &MdiArea::subWindowFileActivated);
        QVERIFY(area.addFile(deck));
        settle();
        QVERIFY(opened);
        QCOMPARE(area.currentSubWindow()->file(), other);
        QVERIFY(!activated.isEmpty());
        // The last announcement decides what the docks show. It has to name the file opened in
        // between, although the deck was the one to finish last.
        QCOMPARE(activated.last().at(0).value<QSharedPointer<DFile>>(), other);
    }
};

QTEST_MAIN(TestMdiArea)
#include "tst_mdiarea.moc"
