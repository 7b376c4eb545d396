/*
 * Drives real MdiSubWindow objects inside an MdiArea through saving, saving as, closing, switching
 * to read-only and reverting, and checks what ends up on disk, in the editor, in the DFile and in
 * the message boxes. A test usually puts bytes into a scratch folder, opens them through the area,
 * edits through a text cursor, queues the answers and then makes the one call under test. The
 * answers must be queued before that call, because a modal box blocks it until somebody answers.
 * Two further tests follow large documents to the thread that destroys them. For the case where no
 * thread can be started, the program runs itself again as a child process, which main() recognises
 * by its argument.
 */
#include "core/card/replacementsink.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "core/text/documentrewrite.h"
#include "editor/dhighlighter.h"
#include "editor/documentrelease.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "tests/editor/typedpath.h"
#include "tests/support/addressspace.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <atomic>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

// Scripted answers: a standard button's text ("Yes", "OK" ...), "reject" (a dialog is cancelled),
// "accept:<name>" (the save dialog takes that file of the test folder) or "type:<name>" (the path is
// typed into the save dialog).
using Script = QStringList;

// While alive, writing more than a few bytes to any file fails as on a full disk: a soft file-size
// limit, with the signal it raises ignored. Saves of long texts fail; reading is unaffected.
class FullDisk
{
public:
    // The hard limit is passed on unchanged: a process without privileges can raise its soft limit
    // again only up to the hard one, so lowering both would make the destructor's restore fail.
    FullDisk()
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        const rlimit small = {64, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
        // The default action of SIGXFSZ ends the process. With the signal ignored, the write
        // returns an error instead, which is the path the save code has to handle.
        previousHandler = signal(SIGXFSZ, SIG_IGN);
    }
    // Puts back both the limit and the handler that were found, so the process-wide change ends
    // with the scope that holds the object.
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previousHandler);
    }
    // A copy would restore the limit and the handler a second time, at a moment when another
    // FullDisk might be active.
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

private:
    rlimit saved {};
    void (*previousHandler)(int) = nullptr;
};

// 201 characters, well above the 64 bytes FullDisk lets through. A short text such as "edited\n"
// has 7 bytes and would still be saved under that limit.
const QString longText = QString(200, QLatin1Char('x')) + QLatin1Char('\n');

// Qt Test calls init() and cleanup() around each data row, so a row starts with cleared settings,
// an empty scratch folder and an area without windows. The slots ending in _data supply the rows
// for the slot of the same name.
class TestMdiSubWindow : public QObject
{
    Q_OBJECT

    ScratchFolder *dir = nullptr;
    // Created after dir and deleted before it, so the folder outlives the windows that have files
    // open in it.
    MdiArea *area = nullptr;

    QString path(const QString &name) const { return dir->filePath(name); }

    QString write(const QString &name, const QByteArray &bytes) const { return dir->write(name, bytes); }

    // A file that can't be opened gives "<missing>" rather than empty bytes, so an absent file is
    // told apart from an empty one. The close() row for a new file depends on this.
    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Writes the bytes first, then lets the area open the path. The window returned is whichever
    // is current afterwards, so a test needing two files opens the one it works on last.
    MdiSubWindow *open(const QString &name, const QByteArray &bytes = "x\n")
    {
        write(name, bytes);
        if (!area->addFile(path(name)))
            return nullptr;
        return area->currentSubWindow();
    }

    // Hands the area a DFile made as new instead of a path. Nothing is written here, so the file
    // does not exist on disk until a save succeeds.
    MdiSubWindow *openNew(const QString &pathOfNewFile)
    {
        if (!area->addFile(DFileFactory::getFile(pathOfNewFile, true)))
            return nullptr;
        return area->currentSubWindow();
    }

    // Replaces the text by a cursor edit, which marks the document modified and can be undone.
    // QTextDocument::setPlainText() would drop the undo history that readOnly() checks for.
    static void setText(MdiSubWindow *window, const QString &text)
    {
        QTextCursor cursor(window->editor->document());
        cursor.select(QTextCursor::Document);
        cursor.insertText(text);
    }

    // Queues the steps in the order in which the boxes will appear; nothing is shown yet. A file
    // step may carry a name filter after a bar: "accept:b.txt|All files (*)" gives the file b.txt
    // and the filter "All files (*)". Without a bar the filter passed on is empty.
    void script(ModalAnswerer &answerer, const Script &steps) const
    {
        for (const QString &step : steps) {
            if (step == "reject")
                answerer.rejectDialog();
            else if (step.startsWith("accept:"))
                answerer.acceptFile(path(step.mid(7).section('|', 0, 0)), step.section('|', 1));
            else if (step.startsWith("type:"))
                answerWithTypedPath(answerer, path(step.mid(5)));
            else
                answerer.press(step);
        }
    }

    // processEvents() alone does not carry out deleteLater() requests made at this loop level, so
    // they are sent explicitly first. Tests call this before checking that a window or document is
    // gone.
    static void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        // Wipes what an earlier row stored, such as the clean-up switches or the encoding, before
        // the area and its windows come into being.
        DSettings settings;
        settings.clear();
        // Fixes the model file patterns, so that c.bdf counts as a model file and a.txt does not,
        // whatever the defaults are.
        settings.setValue("rezave/fileFilterModel", QStringList {"*.bdf", "*.dat"});
        dir = new ScratchFolder;
        QVERIFY(dir->isValid());
        area = new MdiArea;
        area->show();
    }

    // Runs after a failed row too, when windows may still hold edits. The modified flags are
    // cleared first because a modified document makes closing ask, and no ModalAnswerer is alive
    // here to reply.
    void cleanup()
    {
        for (MdiSubWindow *window : area->subWindowList())
            window->editor->document()->setModified(false);
        delete area;
        area = nullptr;
        delete dir;
        dir = nullptr;
    }

    // The same text goes through both ways of saving. With the clean-ups on, "a  \nb\t" loses the
    // two spaces and the tab at its line ends and gains a final newline, giving "a\nb\n"; with
    // them off the bytes stay as typed.
    void cleanUps_data()
    {
        QTest::addColumn<bool>("cleanUps");
        QTest::addColumn<bool>("saveAs");
        QTest::addColumn<QByteArray>("written");

        QTest::newRow("off, save") << false << false << QByteArray("a  \nb\t");
        QTest::newRow("on, save") << true << false << QByteArray("a\nb\n");
        QTest::newRow("off, save as") << false << true << QByteArray("a  \nb\t");
        QTest::newRow("on, save as") << true << true << QByteArray("a\nb\n");
    }

    void cleanUps()
    {
        QFETCH(bool, cleanUps);
        QFETCH(bool, saveAs);
        QFETCH(QByteArray, written);
        {
            DSettings settings;
            settings.setValue("file/cleanWhitespace", cleanUps);
            settings.setValue("file/ensureNewlineAtEnd", cleanUps);
        }
        ModalAnswerer answerer;
        // b.txt does not exist yet, so the dialog is the one thing to answer and no question about
        // replacing a file follows.
        if (saveAs)
            answerer.acceptFile(path("b.txt"));
        MdiSubWindow *window = open("a.txt");
        setText(window, "a  \nb\t");
        QVERIFY(saveAs ? window->saveAs() : window->save());
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(read(saveAs ? "b.txt" : "a.txt"), written);
        // The clean-up must reach the editor as well as the disk; otherwise the window would count
        // as unmodified while showing a text that differs from its file.
        QCOMPARE(window->editor->toPlainText().toUtf8(), written);
        QVERIFY(!window->editor->document()->isModified());
    }

    // The byte FF can't occur in valid UTF-8, so it is decoded as U+FFFD, whose UTF-8 form is EF
    // BF BD. Answering "No" leaves the original byte and drops the added line from the disk; "Yes"
    // writes both the replacement and "B".
    void replacedBytesAsked_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("no") << "No" << QByteArray("A\xFF\n");
        QTest::newRow("yes") << "Yes" << QByteArray("A\xEF\xBF\xBD\nB\n");
    }

    // A save would write replacement characters for bytes that did not decode: the user is asked.
    void replacedBytesAsked()
    {
        QFETCH(QString, answer);
        QFETCH(QByteArray, written);
        // Stored before the file is opened, since the decoding that sets bytesReplaced takes place
        // while it is being read.
        DSettings().setValue("file/encoding", 106);
        ModalAnswerer answerer;
        answerer.press(answer);
        MdiSubWindow *window = open("a.txt", "A\xFF\n");
        QVERIFY(window->file()->bytesReplaced);
        // The new line is appended instead of using setText(), which would remove the replacement
        // character that the question is about.
        window->editor->moveCursor(QTextCursor::End);
        window->editor->insertPlainText("B\n");
        QCOMPARE(window->save(), answer == "Yes");
        QVERIFY_ANSWERED(answerer);
        const ModalAnswerer::Box box = answerer.boxes().at(0);
        QCOMPARE(box.text,
                 QString("This file holds bytes that are not valid UTF-8 and will be replaced by the save. "
                         "Save anyway?"));
        // The default is the answer that loses nothing, so pressing Enter by habit does not
        // overwrite the undecoded bytes.
        QCOMPARE(box.defaultButton, QString("No"));
        QCOMPARE(read("a.txt"), written);
    }

    // Refusing makes save() return false and leaves the outside text in place; agreeing writes the
    // window's text over it.
    void changeFoundBySave_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("keep theirs") << "No" << QByteArray("theirs, longer\n");
        QTest::newRow("overwrite") << "Yes" << QByteArray("mine\n");
    }

    // The watcher has not reported the outside change yet: the save itself finds it and asks.
    void changeFoundBySave()
    {
        QFETCH(QString, answer);
        QFETCH(QByteArray, written);
        ModalAnswerer answerer;
        answerer.press(answer);
        MdiSubWindow *window = open("a.txt", "a\n");
        setText(window, "mine\n");
        // The outside text has 15 bytes against the 2 that were opened, so the sizes differ even
        // if both writes carry the same time stamp.
        write("a.txt", "theirs, longer\n");
        QCOMPARE(window->save(), answer == "Yes");
        QVERIFY_ANSWERED(answerer);
        QVERIFY(answerer.boxes().at(0).text.startsWith("This file has been changed externally."));
        QVERIFY(answerer.boxes().at(0).text.contains("Save anyway?"));
        // Agreeing must be enough: a second question about the same change would show up here as
        // another recorded box.
        QCOMPARE(answerer.boxes().size(), 1);
        QCOMPARE(read("a.txt"), written);
    }

    // Under a full disk the save has to report its reason and change nothing: no fileSaved signal,
    // the title still marked, the edited text still in the editor and the previous bytes still on
    // disk.
    void saveFailureShowsItsBox()
    {
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        MdiSubWindow *window = open("a.txt", "a\n");
        setText(window, longText);
        QSignalSpy saved(window, &MdiSubWindow::fileSaved);
        {
            // The limit holds for the whole process, so it is confined to the failing call and
            // lifted before the remaining checks.
            FullDisk full;
            QVERIFY(!window->save());
            QVERIFY_ANSWERED(answerer);
        }
        const ModalAnswerer::Box box = answerer.boxes().at(0);
        QCOMPARE(box.title, QCoreApplication::applicationName() + " - Save");
        // The reason brings its own full stop: the box ends in one.
        QVERIFY2(window->file()->errorString.endsWith(" (check if disk is full)."),
                 qPrintable(window->file()->errorString));
        QCOMPARE(
            box.text,
            QString("Error saving file '%1':\n%2").arg(window->file()->displayPath(), window->file()->errorString));
        QCOMPARE(saved.count(), 0);
        QCOMPARE(window->editor->windowTitle(), QString("a.txt *"));
        QCOMPARE(window->editor->toPlainText(), longText);
        // The old content survives the failed write, so the file was neither emptied nor left half
        // written.
        QCOMPARE(read("a.txt"), QByteArray("a\n"));
    }

    // Steps and boxes run in parallel, one answer per box. Choosing the window's own path counts
    // as already open too. "OK" in that box leads back to the file dialog, which is why the last
    // row has four steps and ends by rejecting the second dialog.
    void saveAsRefused_data()
    {
        QTest::addColumn<Script>("steps");
        QTest::addColumn<QStringList>("boxes"); // starts of the recorded texts; "dialog" for a file dialog

        const QString alreadyOpen = "Specified file is already open in another tab";
        const QString replace = "b.txt already exists";
        QTest::newRow("dialog cancelled") << Script {"reject"} << QStringList {"dialog"};
        QTest::newRow("own path") << Script {"accept:a.txt", "Yes", "Cancel"}
                                  << QStringList {"dialog", "a.txt already exists", alreadyOpen};
        QTest::newRow("other tab, cancel")
            << Script {"accept:b.txt", "Yes", "Cancel"} << QStringList {"dialog", replace, alreadyOpen};
        QTest::newRow("other tab, OK asks again") << Script {"accept:b.txt|All files (*)", "Yes", "OK", "reject"}
                                                  << QStringList {"dialog", replace, alreadyOpen, "dialog"};
    }

    void saveAsRefused()
    {
        QFETCH(Script, steps);
        QFETCH(QStringList, boxes);
        // b.txt is opened first so that a.txt becomes the current window, while b.txt stays
        // occupied by another tab.
        open("b.txt", "b\n");
        MdiSubWindow *window = open("a.txt", "a\n");
        setText(window, "edited\n");
        // Holds the DFile from before the call, so that the check after the refusal can tell the
        // same object from an equal looking replacement.
        const QSharedPointer<DFile> file = window->file();
        QSignalSpy savedAs(window, &MdiSubWindow::fileSavedAs);
        ModalAnswerer answerer;
        script(answerer, steps);

        QVERIFY(!window->saveAs());
        QVERIFY_ANSWERED(answerer);
        // Compared before the loop, so that indexing both lists with i stays within range.
        QCOMPARE(answerer.boxes().size(), boxes.size());
        for (int i = 0; i < boxes.size(); ++i) {
            const ModalAnswerer::Box &box = answerer.boxes().at(i);
            if (boxes.at(i) == "dialog") {
                QCOMPARE(box.title, QCoreApplication::applicationName() + " - Save As...");
                QVERIFY(box.nameFilters.contains("Text files (*.txt)"));
                // The first dialog offers the filter of the file's name, a later one the filter chosen last.
                QCOMPARE(box.selectedNameFilter, QString(i == 0 ? "Text files (*.txt)" : "All files (*)"));
            } else {
                QVERIFY2(box.text.startsWith(boxes.at(i)), qPrintable(box.text));
            }
            if (boxes.at(i) == "Specified file is already open in another tab") {
                QCOMPARE(box.title, QCoreApplication::applicationName() + " - Save As");
                // The box must name the chosen file. The path is taken back out of the first step:
                // "accept:b.txt|All files (*)" without its 7 leading characters and cut at the bar
                // gives b.txt. Rows that reach this point begin with an accept step.
                QVERIFY(box.text.endsWith(
                    QString("\n\n '%1'").arg(QDir::toNativeSeparators(path(steps.at(0).mid(7).section('|', 0, 0))))));
                QCOMPARE(box.buttons, (QStringList {"OK", "Cancel"}));
                QCOMPARE(box.defaultButton, QString("Cancel"));
            }
        }
        // From here on, the refused call must have left no trace: same file object, text, title
        // mark and bytes of both files, and no fileSavedAs signal.
        QCOMPARE(window->file(), file);
        QVERIFY(file->documentLoaded);
        QCOMPARE(window->editor->toPlainText(), QString("edited\n"));
        QCOMPARE(window->editor->windowTitle(), QString("a.txt *"));
        QCOMPARE(read("a.txt"), QByteArray("a\n"));
        QCOMPARE(read("b.txt"), QByteArray("b\n"));
        QCOMPARE(savedAs.count(), 0);
    }

    void saveAsFailureKeepsEverything()
    {
        // The target is a live object (as in an INCLUDE tree) whose state differs from the window's file.
        write("c.bdf", "old\n");
        // The pointer is held during the whole test. Its errorString is later compared with the
        // text of the box, which ties the failed write to this very object.
        const QSharedPointer<DFile> target = DFileFactory::getFile(path("c.bdf"));
        QCOMPARE(target->type, DFile::NastranModel);
        MdiSubWindow *window = open("a.txt", "a\n");
        const QSharedPointer<DFile> file = window->file();
        // These four values differ from the ones the target holds. If the failed save left them on
        // the target, the checks at the end of the test would see them there.
        file->encoding = 3;
        file->hasBom = true;
        file->allowNonText = true;
        file->includesKnown = true;
        setText(window, longText);
        DDocument *document = window->editor->document();

        ModalAnswerer answerer;
        // The three answers go to the file dialog, the question about replacing c.bdf, and the
        // error box, which is therefore box number 2 counted from zero.
        script(answerer, {"accept:c.bdf", "Yes", "OK"});
        {
            FullDisk full;
            QVERIFY(!window->saveAs());
            QVERIFY_ANSWERED(answerer);
        }
        const ModalAnswerer::Box box = answerer.boxes().at(2);
        QCOMPARE(box.title, QCoreApplication::applicationName() + " - Save As");
        // The message is built from the target's path and error, not from those of the file the
        // window still shows.
        QCOMPARE(box.text, QString("Error saving file as '%1':\n%2").arg(target->displayPath(), target->errorString));
        QVERIFY2(!box.text.endsWith(".."), qPrintable(box.text));

        // The window, its file and its editor must still share the one document from before the
        // call, with the edits and the modified mark intact.
        QCOMPARE(window->file(), file);
        QCOMPARE(file->document(), document);
        QCOMPARE(window->editor->document(), document);
        QVERIFY(document->isModified());
        QCOMPARE(window->editor->toPlainText(), longText);
        QCOMPARE(window->editor->windowTitle(), QString("a.txt *"));
        QCOMPARE(read("a.txt"), QByteArray("a\n"));
        QCOMPARE(read("c.bdf"), QByteArray("old\n"));

        // The target must be back as it was found: no document attached, still a model file, and
        // without the values set on the window's file above.
        QVERIFY(!target->documentLoaded);
        QCOMPARE(target->type, DFile::NastranModel);
        QCOMPARE(target->encoding, 0);
        QVERIFY(!target->hasBom);
        QVERIFY(!target->allowNonText);
        QVERIFY(!target->includesKnown);
        QVERIFY(!target->isNew);
    }

    // The second row changes the kind of the file through its name alone: c.bdf matches the model
    // patterns set in init(), so card highlighting and the model icon are expected.
    void saveAsWrites_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("model");
        QTest::newRow("text file") << "c.txt" << false;
        QTest::newRow("text file as model file") << "c.bdf" << true;
    }

    void saveAsWrites()
    {
        QFETCH(QString, target);
        QFETCH(bool, model);
        MdiSubWindow *window = open("a.txt", "a\n");
        const QSharedPointer<DFile> old = window->file();
        setText(window, "edited\n");
        QSignalSpy savedAs(window, &MdiSubWindow::fileSavedAs);
        QSignalSpy listed(area, &MdiArea::fileListUpdated);
        ModalAnswerer answerer;
        answerer.acceptFile(path(target));
        QVERIFY(window->saveAs());
        QVERIFY_ANSWERED(answerer);

        QCOMPARE(savedAs.count(), 1);
        QCOMPARE(window->file()->path(), QFileInfo(path(target)).absoluteFilePath());
        // The former file object has given up its document, which now belongs to the new one;
        // a.txt itself keeps its old bytes on disk.
        QVERIFY(!old->documentLoaded);
        QCOMPARE(read(target), QByteArray("edited\n"));
        QCOMPARE(read("a.txt"), QByteArray("a\n"));
        QCOMPARE(window->editor->windowTitle(), target);
        QVERIFY(listed.count() >= 1);
        QCOMPARE(area->fileList.last(), window->file());
        QCOMPARE(window->editor->cardHighlighting, model);
        const QString icon = model ? ":/icons/filemodelshort_16.png" : ":/icons/fileunknownshort_16.png";
        // QIcon has no comparison for equal content, so both icons are rendered at 16 pixels and
        // the images are compared.
        QCOMPARE(window->windowIcon().pixmap(16).toImage(), QIcon(icon).pixmap(16).toImage());

        // The window follows its new file: later edits mark the title.
        setText(window, "again\n");
        QCOMPARE(window->editor->windowTitle(), target + " *");
    }

    // Cancelling at either stage keeps the window open: in the question itself, or, for a new
    // file, in the save dialog that "Yes" leads to. In the latter case nothing may appear on disk.
    void close_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<Script>("steps");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QByteArray>("onDisk");

        QTest::newRow("unmodified") << false << false << Script {} << true << QByteArray("a\n");
        QTest::newRow("modified, yes") << false << true << Script {"Yes"} << true << QByteArray("edited\n");
        QTest::newRow("modified, no") << false << true << Script {"No"} << true << QByteArray("a\n");
        QTest::newRow("modified, cancel") << false << true << Script {"Cancel"} << false << QByteArray("a\n");
        QTest::newRow("new, yes, dialog cancelled")
            << true << true << Script {"Yes", "reject"} << false << QByteArray("<missing>");
    }

    void close()
    {
        QFETCH(bool, isNew);
        QFETCH(bool, modified);
        QFETCH(Script, steps);
        QFETCH(bool, closed);
        QFETCH(QByteArray, onDisk);
        MdiSubWindow *window = isNew ? openNew(path("a.txt")) : open("a.txt", "a\n");
        QVERIFY(window);
        // This shared pointer keeps the DFile alive after the window is closed, so its state can
        // still be examined.
        const QSharedPointer<DFile> file = window->file();
        if (modified)
            setText(window, "edited\n");
        // QPointer turns null when its object is destroyed, which lets the test look at a window
        // and a document that may no longer exist.
        QPointer<MdiSubWindow> guard(window);
        QPointer<DDocument> document(window->editor->document());
        ModalAnswerer answerer;
        script(answerer, steps);

        QCOMPARE(window->close(), closed);
        QVERIFY_ANSWERED(answerer);
        if (!steps.isEmpty()) {
            QCOMPARE(answerer.boxes().at(0).title, QString("a.txt *"));
            QCOMPARE(answerer.boxes().at(0).text, QString("Save changes before closing?"));
            QStringList buttons = answerer.boxes().at(0).buttons;
            // The order of buttons in a message box depends on the platform's style, so they are
            // sorted before the comparison.
            buttons.sort();
            QCOMPARE(buttons, (QStringList {"Cancel", "No", "Yes"}));
        }
        // Destruction may be deferred beyond the return of close(), so the pointers are examined
        // after the pending deletions have been carried out.
        settle();
        QCOMPARE(guard.isNull(), closed);
        // A closed window takes its document with it; the file lives on without one.
        QCOMPARE(document.isNull(), closed);
        QCOMPARE(file->documentLoaded, !closed);
        QCOMPARE(area->fileList.contains(file), !closed);
        QCOMPARE(read("a.txt"), onDisk);
    }

    // A closed window's large document, after a tool's edit and its undo, is freed whole off the
    // GUI thread once the window has gone, the event loop running meanwhile; a cursor kept outside
    // into it (as search results keep them) is left without document.
    void closeLargeDocumentOffTheGuiThread()
    {
        // The comment is block 0, so GRID line n lies in block n + 1. The cursor kept below, in
        // block 100001, thus stands at the start of "GRID,100000", deep inside the text.
        QByteArray text = "$ comment\n";
        for (int i = 0; i < 120000; ++i)
            text += "GRID," + QByteArray::number(i) + '\n';
        MdiSubWindow *window = open("big.bdf", text);
        QVERIFY(window);
        QPointer<MdiSubWindow> guard(window);
        QPointer<DDocument> document(window->editor->document());
        QTextCursor kept(document->findBlockByNumber(100001));
        kept.insertText("x");
        QVERIFY(DocumentRewrite::run(
            document,
            [](const QString &lines, ReplacementSink &sink) {
                // Replaces the first line without its newline: "$ comment" has 9 characters, so
                // the span runs from 0 to 9.
                sink.add({0, int(lines.indexOf('\n')), QStringLiteral("$ edited")});
                sink.endPass();
                return QString();
            },
            [](int) { QCoreApplication::processEvents(); }));
        window->editor->undo();
        // No answerer exists in this test, so the document must count as unmodified or close()
        // would stop at its question.
        document->setModified(false);
        window->editor->setSyntaxHighlighted(true);
        window->editor->highlighter->rehighlightBlock(document->firstBlock());
        // Written by the thread that destroys the document and read by this one, hence atomic.
        std::atomic<QThread *> destroyedOn {nullptr};
        // The direct connection runs the lambda on the thread that emits destroyed(). With the
        // automatic kind the call would be queued to this object's thread, and the GUI thread
        // would be recorded whatever had happened.
        connect(
            document, &QObject::destroyed, this, [&destroyedOn] { destroyedOn = QThread::currentThread(); },
            Qt::DirectConnection);
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        // An interval of zero fires on each pass of the event loop, so a count above zero shows
        // that the loop went on running while the document was being released.
        tick.start(0);
        QVERIFY(window->close());
        settle();
        // The window is already gone here, before the wait for the document begins.
        QVERIFY(guard.isNull());
        // Runs the event loop until no release is pending. The pointers, the recorded thread and
        // the kept cursor are final only after that.
        QTRY_COMPARE(DocumentRelease::pending(), 0);
        tick.stop();
        QVERIFY(document.isNull());
        QVERIFY(destroyedOn.load());
        // thread() is the thread this test object lives in, which is the GUI thread.
        QVERIFY(destroyedOn.load() != thread());
        QVERIFY(ticks > 0);
        QVERIFY(kept.isNull());
    }

    // A released large document is freed on a thread of its own, a cursor kept outside into it
    // or not; the cursor is left without document.
    void releasedDocumentGoesOffTheGuiThread_data()
    {
        QTest::addColumn<bool>("cursorKept");
        QTest::addColumn<bool>("noThread");
        QTest::newRow("no cursor kept") << false << false;
        QTest::newRow("a cursor kept") << true << false;
        // No room for a thread's stack: the document goes on this thread, and nothing waits for good.
        QTest::newRow("no thread can be made") << true << true;
    }

    void releasedDocumentGoesOffTheGuiThread()
    {
        QFETCH(bool, cursorKept);
        QFETCH(bool, noThread);
#ifdef CORVALE_SANITIZED
        if (noThread)
            QSKIP("The sanitizers' shadow memory needs address space that the limit would deny.");
#endif
        auto *document = new DDocument;
        document->setPlainText(QStringLiteral("GRID,1\n").repeated(60000));
        // Guards the premise: if 60000 lines no longer counted as large, the checks below would be
        // about a different way of releasing.
        QVERIFY(DocumentRelease::isLarge(document));
        // A default cursor has no document, so the final isNull() check holds by itself in the row
        // that keeps none; it carries weight when a cursor was set.
        QTextCursor kept;
        if (cursorKept)
            kept = QTextCursor(document->findBlockByNumber(50000));
        std::atomic<QThread *> destroyedOn {nullptr};
        connect(
            document, &QObject::destroyed, this, [&destroyedOn] { destroyedOn = QThread::currentThread(); },
            Qt::DirectConnection);
        if (noThread) {
            // In a process of its own: this one keeps the stacks of ended threads for new ones.
            delete document;
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {"release-child"});
            // Twice the 30 seconds the child grants itself, so a child whose release hangs gives
            // up by itself first.
            QVERIFY(child.waitForFinished(60000));
            // The child prints nothing when it gives up early, so comparing the output also
            // catches its failures to set the limit or to finish in time.
            QCOMPARE(QString::fromLatin1(child.readAllStandardOutput()), QStringLiteral("freed on the GUI thread\n"));
            return;
        }
        DocumentRelease::release(document);
        QTRY_COMPARE(DocumentRelease::pending(), 0);
        QVERIFY(destroyedOn.load());
        QVERIFY(destroyedOn.load() != thread());
        QVERIFY(kept.isNull());
    }

    // The first "OK" agrees to saving; a last "OK" after a failed save closes the error box. The
    // window becomes read-only just when there was nothing to save or the save succeeded.
    void readOnly_data()
    {
        QTest::addColumn<QString>("state"); // "saved", "modified" or "new"
        QTest::addColumn<Script>("steps");
        QTest::addColumn<bool>("readOnly");

        QTest::newRow("saved: no question") << "saved" << Script {} << true;
        QTest::newRow("modified, OK, saved") << "modified" << Script {"OK"} << true;
        QTest::newRow("modified, OK, save fails") << "modified" << Script {"OK", "OK"} << false;
        QTest::newRow("modified, cancel") << "modified" << Script {"Cancel"} << false;
        QTest::newRow("new, OK, saved") << "new" << Script {"OK", "accept:n.txt"} << true;
        QTest::newRow("new, OK, save fails") << "new" << Script {"OK", "type:blocker/n.txt", "OK"} << false;
        QTest::newRow("new, cancel") << "new" << Script {"Cancel"} << false;
    }

    void readOnly()
    {
        QFETCH(QString, state);
        QFETCH(Script, steps);
        QFETCH(bool, readOnly);
        // An empty file, not a folder, so the typed path blocker/n.txt can't be created and the
        // save fails without any limit on file sizes.
        write("blocker", "");
        MdiSubWindow *window = state == "new" ? openNew(path("new.txt")) : open("a.txt", "a\n");
        QVERIFY(window);
        setText(window, longText);
        if (state == "saved")
            QVERIFY(window->save());
        // Makes sure there is an undo step to lose, since the check after the switch expects the
        // history to be gone in read-only mode and kept otherwise.
        QVERIFY(window->editor->document()->isUndoAvailable());
        QSignalSpy changed(window->editor, &Editor::readOnlyChanged);
        ModalAnswerer answerer;
        script(answerer, steps);

        {
            // Stays empty except in the row that needs a failing disk. The pointer lets one row
            // take the limit while the enclosing block still ends it.
            std::unique_ptr<FullDisk> full;
            if (QByteArray(QTest::currentDataTag()) == "modified, OK, save fails")
                full.reset(new FullDisk);
            window->setReadOnly(true);
            QVERIFY_ANSWERED(answerer);
        }
        if (!steps.isEmpty()) {
            const ModalAnswerer::Box box = answerer.boxes().at(0);
            QCOMPARE(box.title, QCoreApplication::applicationName());
            QCOMPARE(box.text, QString("Current changes must be saved before setting read-only mode."));
            QCOMPARE(box.defaultButton, QString("Cancel"));
        }
        QCOMPARE(window->editor->isReadOnly(), readOnly);
        // Going read-only clears the undo history; a refused or failed switch must keep it, as the
        // user goes on editing.
        QCOMPARE(window->editor->document()->isUndoAvailable(), !readOnly);
        // Expected in the refused rows as well, so listeners hear from the editor even where its
        // state ends as it began.
        QVERIFY(changed.count() >= 1);

        window->setReadOnly(false);
        QVERIFY(!window->editor->isReadOnly());
    }

    // A large file is read and its document built in steps: the window stays live meanwhile, and
    // the new document holds exactly the file, unmodified and without undo steps.
    void revertLargeFileInSteps()
    {
        // 79 characters and a newline make 80 bytes, so the first version has 9.6 million bytes.
        // The second puts the line number in front, which makes its lines distinct and would
        // reveal a lost or misplaced step.
        const QByteArray line(79, 'x');
        QByteArray first;
        QByteArray second;
        for (int i = 0; i < 120000; ++i) {
            first += line + '\n';
            second += QByteArray::number(i) + line + '\n';
        }
        MdiSubWindow *window = open("big.txt", first);
        QVERIFY(window);
        // Set before the outside write: the event loop runs during the revert, and this test has
        // no answerer for a question about the changed file.
        window->externalChangeDeclined = true;
        write("big.txt", second);
        QPointer<DDocument> before(window->editor->document());
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(0);
        QVERIFY(window->revert());
        tick.stop();
        settle();
        QVERIFY(ticks > 0);
        QVERIFY(before.isNull());
        DDocument *document = window->editor->document();
        // The editor and the file must have moved to the same new document; the former one is
        // destroyed, as the null pointer above shows.
        QCOMPARE(document, window->file()->document());
        QCOMPARE(document->toPlainText(), QString::fromLatin1(second));
        QVERIFY(!document->isModified());
        QVERIFY(!document->isUndoAvailable());
        QVERIFY(!window->editor->isReadOnly());
    }

    // A question comes up just for unsaved edits. In the row with the removed file, "OK" answers
    // the error box instead, and the revert fails.
    void revert_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<Script>("steps");
        QTest::addColumn<bool>("reverted");

        QTest::newRow("unmodified: no question") << false << false << Script {} << true;
        QTest::newRow("modified, cancel") << true << false << Script {"Cancel"} << false;
        QTest::newRow("modified, OK") << true << false << Script {"OK"} << true;
        QTest::newRow("file removed") << false << true << Script {"OK"} << false;
    }

    void revert()
    {
        QFETCH(bool, modified);
        QFETCH(bool, removed);
        QFETCH(Script, steps);
        QFETCH(bool, reverted);
        MdiSubWindow *window = open("a.txt", "first line\nsecond line\n");
        Editor *editor = window->editor;
        window->externalChangeDeclined = true; // the outside rewrite below is this test's own
        if (modified)
            setText(window, "edited\n");
        // Start and length pairs that fit the opened text of 23 characters: the second begins at
        // 15 and ends exactly at 23, far beyond the 4 characters the reverted file will have.
        editor->setSelections({{1, 2}, {15, 8}}, true);
        QTextCursor selection(editor->document());
        selection.setPosition(1);
        selection.setPosition(3, QTextCursor::KeepAnchor);
        editor->setTextCursor(selection);
        editor->setBlockMode(true);
        QVERIFY(editor->blockMode);
        if (removed)
            QVERIFY(QFile::remove(path("a.txt")));
        else
            write("a.txt", "new\n");
        QPointer<DDocument> before(editor->document());
        const QString textBefore = editor->toPlainText();
        ModalAnswerer answerer;
        script(answerer, steps);

        // Cancelling and a failed read both return false, and both must keep the old document, its
        // text and its modified flag, as checked further down.
        QCOMPARE(window->revert(), reverted);
        QVERIFY_ANSWERED(answerer);
        if (modified) {
            const ModalAnswerer::Box box = answerer.boxes().at(0);
            QCOMPARE(box.title, QCoreApplication::applicationName() + " - Revert File");
            QCOMPARE(box.text, QString("Unsaved changes will be lost.\nFile: a.txt"));
        }
        if (removed) {
            const ModalAnswerer::Box box = answerer.boxes().at(0);
            QCOMPARE(box.title, QCoreApplication::applicationName() + " - Revert File");
            QCOMPARE(box.text, QString("Error reverting file 'a.txt':\n%1").arg(window->file()->errorString));
        }
        // No busy cursor may be left behind, whichever way the call ended; a null pointer means
        // that the stack of override cursors is empty.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        settle();
        if (!reverted) {
            QCOMPARE(editor->document(), before.data());
            QCOMPARE(editor->toPlainText(), textBefore);
            QCOMPARE(editor->document()->isModified(), modified);
            return;
        }
        // A new document; the old one is gone, and no selection points past the new end.
        QVERIFY(before.isNull());
        QCOMPARE(editor->document(), window->file()->document());
        QCOMPARE(editor->toPlainText(), QString("new\n"));
        QVERIFY(!editor->document()->isModified());
        QCOMPARE(editor->windowTitle(), QString("a.txt"));
        QStringList selections;
        for (const Editor::Selection &selection : editor->selections)
            selections << QString("%1+%2").arg(selection.start).arg(selection.length);
        // The new text "new\n" has 4 characters. The selection 1+2 ends at 3 and stays whole,
        // while 15+8 is pulled back to the end and becomes 4+0.
        QCOMPARE(selections, (QStringList {"1+2", "4+0"}));
        QVERIFY(!editor->blockMode);
        // A successful revert also resets the flag set at the start, so a later outside change is
        // treated as a fresh one.
        QVERIFY(!window->externalChangeDeclined);
    }
};

namespace {

// The child of the release without a thread: a large document released where no thread's stack
// fits, the release waited for by the event loop.
int releaseWithoutThreads(int argc, char **argv)
{
    QApplication application(argc, argv);
    auto *document = new DDocument;
    document->setPlainText(QStringLiteral("GRID,1\n").repeated(60000));
    QTextCursor kept(document->findBlockByNumber(50000));
    std::atomic<QThread *> destroyedOn {nullptr};
    QObject::connect(
        document, &QObject::destroyed, document, [&destroyedOn] { destroyedOn = QThread::currentThread(); },
        Qt::DirectConnection);
    // The limit is set after the document is built, since building it needs memory of its own. 4
    // << 20 leaves 4 MiB above what is in use, too little for the stack of a new thread here.
    if (!limitAddressSpace(addressSpaceInUse() + (4 << 20)))
        return 3;
    DocumentRelease::release(document);
    if (!QTest::qWaitFor([] { return DocumentRelease::pending() == 0; }, 30000))
        return 4;
    // Both conditions have to hold for the expected line: destroyed on the application's thread
    // and the outside cursor detached. The parent process compares this output including its
    // newline.
    std::printf("%s\n",
                destroyedOn.load() == application.thread() && kept.isNull() ? "freed on the GUI thread"
                                                                            : "freed elsewhere");
    return 0;
}

} // namespace

// The child call is recognised before a QApplication is made, because releaseWithoutThreads()
// creates its own and a process can have just one. Other arguments, such as the names of tests to
// run, go to Qt Test unchanged.
int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], "release-child") == 0)
        return releaseWithoutThreads(argc, argv);
    QApplication application(argc, argv);
    TestMdiSubWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mdisubwindow.moc"
