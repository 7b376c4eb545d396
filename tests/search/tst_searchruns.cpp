/*
 * Runs the dialog's find and replace, next and all, in the scopes of selection, file, open files,
 * model and folder, and checks windows, editor texts, files on disk, output lines and status. A
 * Fixture builds the small model, the area and the dialog, and collects the output lines; a test
 * chooses scope and texts, then calls searchNext() or searchAll(). These calls block while a
 * question is open, so answers are queued in a ModalAnswerer beforehand. Settings and the dialog's
 * static state are reset before each row, since they outlive a Fixture.
 */
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "editor/output.h"
#include "search/dstatusbar.h"
#include "search/search.h"
#include "search/searchdialog.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/scratchfolder.h"
#include "ui_searchdialog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <ctime>
#include <functional>

#include <unistd.h>

#include <memory>

// Counts the progress dialogs that were shown.
class ProgressShows : public QObject
{
public:
    // A filter on the application sees the events of widgets that do not exist yet, so a dialog
    // made inside a run is caught without a pointer to it. The filter goes with this object.
    ProgressShows() { qApp->installEventFilter(this); }
    int shows = 0;
    // Called as the dialog shows, before any Cancel.
    std::function<void()> onShow;
    // The dialog last shown.
    QPointer<QProgressDialog> dialog;

    // Presses Cancel as a user does: a disabled button ignores the click.
    static void cancel(QObject *dialog)
    {
        // QProgressDialog gives no access to its Cancel button, so the button is looked up by its
        // type.
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            button->click();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QProgressDialog *>(watched)) {
            ++shows;
            // The QPointer turns null when the run deletes its dialog, which lets a polling timer
            // test it at any moment.
            dialog = qobject_cast<QProgressDialog *>(watched);
            if (onShow)
                onShow();
        }
        // The event is only watched; returning true would keep the dialog from being shown.
        return false;
    }
};

// The time this thread has run, in milliseconds.
static qint64 threadMilliseconds()
{
    timespec time {};
    // This clock stands still while the thread waits or another process has the processor. One
    // second and 250000000 nanoseconds give 1250.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

static QByteArray readFile(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that can't be opened from comparing equal to an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The runs of the six buttons over a scratch model: root.bdf includes a.bdf, a commented-out
// c.bdf, a missing file and sub/b.bdf, which a.bdf includes a second time one level deeper.
class TestSearchRuns : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        Fixture()
        {
            // The text INCLUDE stands in four lines here, the commented-out one among them, and
            // once in a.bdf. The counts expected below rest on these texts, so a changed line
            // changes them too.
            root = folder.write("root.bdf",
                                "INCLUDE 'a.bdf'\n$INCLUDE 'c.bdf'\nINCLUDE 'missing.bdf'\n"
                                "INCLUDE 'sub/b.bdf'\nGRID    1\n");
            folder.write("a.bdf", "INCLUDE 'sub/b.bdf'\nCBAR    2\n");
            // Holds FINDME as well, so a run that followed the commented-out INCLUDE would show in
            // the counts and windows.
            folder.write("c.bdf", "FINDME  c\n");
            folder.write("sub/b.bdf", "FINDME  3\n");
            area.resize(800, 600);
            // Shown, as in the main window: a hidden area does not change its current window.
            area.show();
            dialog = std::make_unique<SearchDialog>(&area, nullptr);
            // Both signals go into one list in the order they arrive; of outputFile only the text
            // is kept, not its first argument.
            connect(dialog->search, &Search::outputText, dialog.get(), [this](const QString &t) { lines << t; });
            connect(dialog->search, &Search::outputFile, dialog.get(),
                    [this](const QString &, const QString &t) { lines << t; });
        }
        MdiSubWindow *open(const QString &name)
        {
            area.addFile(folder.filePath(name));
            // Relies on addFile() making the file's window the current one, which needs the shown
            // area.
            return area.currentSubWindow();
        }
        void show()
        {
            dialog->show();
            // Makes the dialog the active window directly, without depending on a window manager
            // to do so.
            QApplication::setActiveWindow(dialog.get());
        }
        // A click runs the handlers of a user's choice, but does nothing on a disabled button. A
        // scope that is off must therefore be enabled first, as the selection tests do.
        void scope(const char *name) const { dialog->findChild<QRadioButton *>(name)->click(); }
        void setModel()
        {
            // A model run needs both the file and the anchor. A test that leaves the anchor out
            // gets a question first.
            dialog->setModelFile(DFileFactory::getFile(root, false));
            dialog->setModelAnchored(true);
        }
        void find(const QString &text, const QString &replacement = QString())
        {
            // Both boxes are set at once, so a find without a replacement also clears what an
            // earlier call left.
            dialog->ui->textFind->setPlainText(text);
            dialog->ui->textReplace->setPlainText(replacement);
        }
        QStringList windows() const
        {
            QStringList names;
            // The list comes in the order the windows were created, so the expected names also
            // tell in which order a run opened them.
            for (MdiSubWindow *window : area.subWindowList())
                names << window->file()->fileInfo.fileName();
            return names;
        }
        // Replace All of "alpha" by "beta" in a subfolder, the confirmation answered with OK; the
        // answerer's failure, or empty when every box was answered.
        QString replaceAlphaInFolder(const QString &name)
        {
            show();
            scope("rbFolderFiles");
            dialog->findChild<QComboBox *>("comboFolder")->setCurrentText(folder.filePath(name));
            find("alpha", "beta");
            ModalAnswerer answerer;
            // Queued before searchAll(), which returns only after its confirmation is closed.
            answerer.press(QMessageBox::Ok);
            dialog->searchAll(false, true);
            QTest::qWait(100); // a question asked after the run shows meanwhile
            return answerer.finish() ? QString() : answerer.failure();
        }
        QString status() const { return dialog->statusBar->fullMessage(); }
        QByteArray disk(const QString &name) const
        {
            QFile file(folder.filePath(name));
            // A file that can't be opened reads as empty here, unlike in readFile() with its
            // marker.
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }

        // The order of these members matters: the dialog is destroyed before the area it points
        // to, and the folder with the files goes after both.
        ScratchFolder folder;
        QString root;
        MdiArea area;
        std::unique_ptr<SearchDialog> dialog;
        QStringList lines;
    };

    // Each file includes the next one twice, over 17 levels, so the INCLUDE tree is cut. Made once
    // and kept open, so the tree is expanded once for all the rows that walk it.
    QSharedPointer<DFile> cutChain()
    {
        // The doubling passes the limit by itself: sixteen levels already add up to 2 + 4 + ... +
        // 65536 = 131070 items, while the cut report speaks of 100000.
        if (!chainModel)
            chainModel = DFileFactory::getFile(chainFolder.writeDoublingChain(17, ".bdf"), false);
        return chainModel;
    }
    // Declared before the model, so the files are still there when the model is released.
    ScratchFolder chainFolder;
    QSharedPointer<DFile> chainModel;

private slots:
    void init()
    {
        DSettings settings;
        settings.clear();
        settings.setValue(QStringLiteral("search/maxLength"), 2047);
        settings.setValue(QStringLiteral("search/historyCount"), 20);
        // These are static and survive a dialog, so without the reset a wrap or output option set
        // in one row would carry over into the next.
        SearchDialog::firstShow = true;
        SearchDialog::rememberedOutputResults = false;
        SearchDialog::rememberedWrapSearch = false;
    }

    void noOpenFiles()
    {
        // The area stays empty here, so the run has nothing to search and says so in a box.
        Fixture f;
        f.show();
        f.find("GRID");
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        f.dialog->searchNext(false, false);
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().at(0).text, QString("No open files."));
    }

    void allFilesNext_data()
    {
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("status");

        // In the rows without a replacement the cursor starts at the end of the first file, so a
        // forward search has to leave that file for its match.
        QTest::newRow("next tab") << false << false << "a.bdf"
                                  << "CBAR"
                                  << "Found next.";
        // Starts in a.bdf, the second tab, whose only INCLUDE names sub/b.bdf; the match is in the
        // tab before it.
        QTest::newRow("previous tab") << true << false << "root.bdf"
                                      << "INCLUDE 'a"
                                      << "Found next.";
        QTest::newRow("nowhere") << false << false << "root.bdf"
                                 << "PSHELL"
                                 << "Not Found!";
        // The last match of root.bdf is replaced, the next one is in a.bdf.
        QTest::newRow("replace") << false << true << "a.bdf"
                                 << "INCLUDE 'sub"
                                 << "Replaced and found next.";
    }

    void allFilesNext()
    {
        QFETCH(bool, reverse);
        QFETCH(bool, replace);
        QFETCH(QString, active);
        QFETCH(QString, text);
        QFETCH(QString, status);
        Fixture f;
        f.open("root.bdf");
        f.open("a.bdf");
        f.open("sub/b.bdf");
        // The windows are root.bdf, a.bdf and b.bdf in this order. The reverse row starts at index
        // 1 to have a tab in front of it.
        f.area.setActiveSubWindow(f.area.subWindowList().at(reverse ? 1 : 0));
        f.show();
        f.scope("rbAllFiles");
        f.dialog->ui->cbReverseDirection->setChecked(reverse);
        f.find(text, "NEWONE");
        Editor *first = f.area.currentSubWindow()->editor;
        if (replace) {
            f.dialog->searchNext(false, false);
            QCOMPARE(f.area.currentSubWindow()->editor, first);
        } else {
            first->moveCursor(QTextCursor::End);
        }
        f.dialog->searchNext(false, replace);
        QCOMPARE(f.status(), status);
        QCOMPARE(f.area.currentSubWindow()->file()->fileInfo.fileName(), active);
        // Only the replacing row may change the first file, and there the replacement must have
        // landed in it.
        QCOMPARE(first->toPlainText().contains("NEWONE"), replace);
    }

    void allFilesNextSearchesTheFirstFileLast()
    {
        Fixture f;
        f.open("root.bdf");
        f.show();
        f.scope("rbAllFiles");
        f.find("INCLUDE 'a");
        // The only match is at the very top, behind the cursor. With one file open and 'Wrap
        // search' off, the walk over the files has to come round to the part above the cursor.
        f.area.currentSubWindow()->editor->moveCursor(QTextCursor::End);
        f.dialog->searchNext(false, false);
        QCOMPARE(f.status(), QString("Found next."));
        QCOMPARE(f.area.currentSubWindow()->editor->textCursor().selectionStart(), 0);
    }

    void repeatGuard_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("text");
        // The advice is left out of the second row, where wrapping is on already.
        QTest::newRow("without wrap") << false << "Nothing found.\nTry 'Wrap search' or 'Reverse direction' option.";
        QTest::newRow("with wrap") << true << "Nothing found.";
    }

    void repeatGuard()
    {
        QFETCH(bool, wrap);
        QFETCH(QString, text);
        Fixture f;
        f.open("root.bdf");
        f.show();
        f.scope("rbActiveFile");
        f.dialog->ui->cbWrapSearch->setChecked(wrap);
        f.find("PSHELL");
        // The first miss is told in the status alone; the same search again brings the box.
        f.dialog->searchNext(false, false);
        QCOMPARE(f.status(), QString("Not Found!"));
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        f.dialog->searchNext(false, false);
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().at(0).text, text);
        answerer.press(QMessageBox::Ok);
        f.dialog->searchAll(false, false);
        QVERIFY_ANSWERED(answerer);
        // Find All gives the short text in both rows, since wrap and direction would not help it.
        // The index is 1 because the answerer keeps the earlier box.
        QCOMPARE(answerer.boxes().at(1).text, QString("Nothing found."));
    }

    // The guard holds for the scope that found nothing: after a miss in the active file, Find Next
    // in all open files searches them.
    void repeatGuardKeepsToItsScope()
    {
        Fixture f;
        f.open("sub/b.bdf");
        // Opened last and thus active. It has no FINDME of its own; the match is in b.bdf.
        MdiSubWindow *active = f.open("a.bdf");
        f.show();
        f.scope("rbActiveFile");
        f.find("FINDME");
        f.dialog->searchNext(false, false);
        QCOMPARE(f.status(), QString("Not Found!"));
        f.scope("rbAllFiles");
        // Nothing is queued: a "Nothing found" box here would mean that the guard took the new
        // scope for a repetition.
        ModalAnswerer answerer;
        f.dialog->searchNext(false, false);
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(f.status(), QString("Found next."));
        QVERIFY(f.area.currentSubWindow() != active);
        QCOMPARE(f.area.currentSubWindow()->editor->textCursor().selectedText(), QString("FINDME"));
    }

    void modelNextOpensOnlyMatchingFiles()
    {
        Fixture f;
        f.open("root.bdf");
        f.setModel();
        f.show();
        f.scope("rbModelFiles");
        f.find("FINDME");
        f.dialog->searchNext(false, false);
        QCOMPARE(f.status(), QString("Found next."));
        // The walk goes through a.bdf to reach sub/b.bdf, yet a.bdf gets no window because it has
        // no match. The missing file does not stop the walk.
        QCOMPARE(f.windows(), QStringList({"root.bdf", "b.bdf"}));
    }

    void modelNextIncludeLevels_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("windows");
        // The level is also the index in the combo box: 0 for all levels, 1 for the files root.bdf
        // includes itself.
        QTest::newRow("all levels") << 0 << "Found next." << QStringList({"root.bdf", "deep.bdf"});
        QTest::newRow("one level") << 1 << "Not Found!" << QStringList({"root.bdf"});
    }

    // deep.bdf is included by a.bdf only, two levels down.
    void modelNextIncludeLevels()
    {
        QFETCH(int, levels);
        QFETCH(QString, status);
        QFETCH(QStringList, windows);
        Fixture f;
        // Replaces the fixture's a.bdf before the model is read, so the tree is built with
        // deep.bdf in it.
        f.folder.write("a.bdf", "INCLUDE 'sub/b.bdf'\nINCLUDE 'deep.bdf'\nCBAR    2\n");
        f.folder.write("deep.bdf", "DEEPONE 1\n");
        f.open("root.bdf");
        f.setModel();
        f.show();
        f.scope("rbModelFiles");
        f.dialog->findChild<QComboBox *>("comboIncludeLevels")->setCurrentIndex(levels);
        f.find("DEEPONE");
        f.dialog->searchNext(false, false);
        QCOMPARE(f.status(), status);
        QCOMPARE(f.windows(), windows);
    }

    // A model find-next that has walked every file of the chosen levels once without a match ends
    // with the not-found result, whether or not the walk meets the active file.
    void modelNextEnds_data()
    {
        QTest::addColumn<QString>("active");
        QTest::addColumn<int>("levels");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("windows");

        // With one level the walk covers root.bdf and the files it includes, never deep.bdf. A
        // walk that waited to come back to the active file would not end here.
        QTest::newRow("active file deeper than the level, nowhere") << "deep.bdf" << 1 << "PSHELL"
                                                                    << "Not Found!" << QStringList {"deep.bdf"};
        // Found again from the model's top: the status says so.
        const QString wrapped = "Found next (wrapped to the top of the model).";
        QTest::newRow("active file deeper than the level, found above")
            << "deep.bdf" << 1 << "GRID" << wrapped << QStringList {"deep.bdf", "root.bdf"};
        // The tree has an item for c.bdf, but the walk passes over commented-out INCLUDEs, so
        // again the starting file is not met.
        QTest::newRow("file of a commented-out INCLUDE, nowhere") << "c.bdf" << 0 << "PSHELL"
                                                                  << "Not Found!" << QStringList {"c.bdf"};
        QTest::newRow("file of a commented-out INCLUDE, found")
            << "c.bdf" << 0 << "CBAR" << wrapped << QStringList {"c.bdf", "a.bdf"};
        QTest::newRow("active file reachable, nowhere") << "a.bdf" << 0 << "PSHELL"
                                                        << "Not Found!" << QStringList {"a.bdf"};
        // The match follows a.bdf in the walk, so it is reached without going back to the top and
        // the status has no wrap note.
        QTest::newRow("active file reachable, found") << "a.bdf" << 0 << "FINDME"
                                                      << "Found next." << QStringList {"a.bdf", "b.bdf"};
    }

    void modelNextEnds()
    {
        QFETCH(QString, active);
        QFETCH(int, levels);
        QFETCH(QString, text);
        QFETCH(QString, status);
        QFETCH(QStringList, windows);
        Fixture f;
        f.folder.write("a.bdf", "INCLUDE 'sub/b.bdf'\nINCLUDE 'deep.bdf'\nCBAR    2\n");
        f.folder.write("deep.bdf", "DEEPONE 1\n");
        f.open(active);
        f.setModel();
        // Expanded, as the model tree shows it: the active file is an item of the tree.
        DFileTree *tree = DFileFactory::getFile(f.root, false)->fileTree();
        tree->allFiles(0);
        // Makes sure the rows test what they claim: the active file is in the tree even where the
        // walk of the chosen levels does not reach it.
        QVERIFY(tree->indexOf(f.area.currentSubWindow()->file()).isValid());
        f.show();
        f.scope("rbModelFiles");
        f.dialog->findChild<QComboBox *>("comboIncludeLevels")->setCurrentIndex(levels);
        f.find(text);
        // A walk that does not end by itself is stopped, and fails the row.
        QTimer stop;
        stop.setSingleShot(true);
        // The timer can fire during the run because the run handles events for its progress
        // dialog. The cancel leads to a "STOPPED" status, which fails the comparison instead of
        // hanging the test.
        connect(&stop, &QTimer::timeout, f.dialog.get(), [&f]() {
            if (auto *progress = f.dialog->findChild<QProgressDialog *>())
                progress->cancel();
        });
        stop.start(10000);
        f.dialog->searchNext(false, false);
        QCOMPARE(f.status(), status);
        QCOMPARE(f.windows(), windows);
    }

    void modelNextQuestions()
    {
        Fixture f;
        f.folder.write("other.bdf", "GRID    9\n");
        f.open("other.bdf");
        // The model is set without the anchor, and the active file is not part of it; each of the
        // two brings its own question.
        f.dialog->setModelFile(DFileFactory::getFile(f.root, false));
        f.show();
        f.scope("rbModelFiles");
        f.find("GRID");
        QSignalSpy anchor(f.dialog.get(), &SearchDialog::modelAnchorRequested);
        ModalAnswerer answerer;
        // The answers are used in the order of the boxes: first the anchor, then the change to the
        // model.
        answerer.press(QMessageBox::Ok);
        answerer.press(QMessageBox::Ok);
        f.dialog->searchNext(false, false);
        QVERIFY_ANSWERED(answerer);
        QVERIFY(answerer.boxes().at(0).text.startsWith("Model searching requires the model tree anchor"));
        QVERIFY(answerer.boxes().at(1).text.startsWith("The active file is not in the current anchored model."));
        // The dialog asks for the anchor by a signal. Nothing is connected here that would set it,
        // and the run still goes on after the OK.
        QCOMPARE(anchor.count(), 1);
        QCOMPARE(anchor.at(0).at(0).toBool(), true);
        // The search left other.bdf, although it has a GRID too, and started at the model's top
        // file.
        QCOMPARE(f.area.currentSubWindow()->file()->fileInfo.fileName(), QString("root.bdf"));
        QCOMPARE(f.status(), QString("Found next."));
    }

    void modelNextFindsAboveTheCursor()
    {
        Fixture f;
        f.open("root.bdf");
        f.setModel();
        f.show();
        f.scope("rbModelFiles");
        f.find("INCLUDE 'a");
        // No other file has this text, so the walk passes the whole model and comes back to the
        // first line of root.bdf. Unlike in the open files, the status then tells of the wrap.
        f.area.currentSubWindow()->editor->moveCursor(QTextCursor::End);
        f.dialog->searchNext(false, false);
        QCOMPARE(f.status(), QString("Found next (wrapped to the top of the model)."));
        QCOMPARE(f.area.currentSubWindow()->editor->textCursor().selectionStart(), 0);
    }

    void selectionNeedsOne()
    {
        Fixture f;
        f.open("root.bdf");
        f.show();
        // Without a selection the scope's button may be off, and the click in scope() would do
        // nothing on a disabled button.
        f.dialog->ui->scopeBox->setScopesEnabled(ScopeBox::CurrentSelection, true);
        f.scope("rbCurrentSelection");
        f.find("GRID");
        f.dialog->searchAll(false, false);
        QCOMPARE(f.status(), QString("Nothing selected!"));
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        // A repeated run brings the message as a box, as with the search that found nothing.
        f.dialog->searchAll(false, false);
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().at(0).text, QString("Nothing selected!"));
    }

    void selectionForms_data()
    {
        QTest::addColumn<bool>("block");
        QTest::addColumn<QString>("status");
        // From the start to column 4 of the third line.
        QTest::newRow("stream") << false << "Found 3 occurrence(s) in current selection";
        // A block takes the same four columns of each line: "INCL", "$INC" and "INCL". The middle
        // one is no match, while the stream covers the whole second line and finds it.
        QTest::newRow("block") << true << "Found 2 occurrence(s) in current selection";
    }

    void selectionForms()
    {
        QFETCH(bool, block);
        QFETCH(QString, status);
        Fixture f;
        f.open("root.bdf");
        f.show();
        Editor *editor = f.area.currentSubWindow()->editor;
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(0);
        // Ends right behind the "INCL" of the third line, so a match that ends exactly at the
        // selection's edge still counts.
        cursor.setPosition(editor->document()->findBlockByNumber(2).position() + 4, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        if (block)
            editor->setBlockMode(true);
        // Guards the stream row as much as the block row, since the same positions give different
        // counts in the two modes.
        QCOMPARE(editor->blockMode, block);
        f.dialog->ui->scopeBox->setScopesEnabled(ScopeBox::CurrentSelection, true);
        f.scope("rbCurrentSelection");
        f.find("INCL");
        f.dialog->searchAll(false, false);
        QCOMPARE(f.status(), status);
    }

    void allFilesFindAll()
    {
        Fixture f;
        f.open("root.bdf");
        f.open("a.bdf");
        f.show();
        f.scope("rbAllFiles");
        // The lines checked below are output only with this option; it is reset in init() for the
        // other tests.
        f.dialog->ui->cbOutputResults->setChecked(true);
        f.find("INCLUDE");
        f.dialog->searchAll(false, false);
        // Four in root.bdf and one in a.bdf. The commented-out line counts, because comments are
        // not ignored here.
        QCOMPARE(f.status(), QString("Found 5 occurrence(s) in all open files"));
        QCOMPARE(f.lines.filter("file:"), QStringList({" file: 'root.bdf'", " file: 'a.bdf'"}));
        QCOMPARE(f.lines.last(), QString("TOTAL found = 5"));
        // The count stays for the user to read, past the time of the passing messages.
        QTest::qWait(f.dialog->statusTimeout + 500);
        QVERIFY(f.dialog->statusBar->currentMessage().startsWith("Found 5"));
    }

    void modelFindAll()
    {
        Fixture f;
        f.open("root.bdf");
        f.setModel();
        f.show();
        f.scope("rbModelFiles");
        f.find("FINDME");
        f.dialog->searchAll(false, false);
        QCOMPARE(f.windows(), QStringList({"root.bdf", "b.bdf"}));
        // sub/b.bdf stands in the tree twice but is searched once, and c.bdf is left out, so the
        // count is 1 and not 2 or 3.
        QCOMPARE(f.status(), QString("Found 1 occurrence(s) in current model"));
    }

    void modelFindAllInFiles()
    {
        Fixture f;
        f.open("root.bdf");
        f.setModel();
        f.show();
        f.scope("rbModelFiles");
        // With this option the files are searched without opening windows, and a line is output
        // for each searched file even if it has no match.
        f.dialog->findChild<QCheckBox *>("cbInFiles")->setChecked(true);
        f.find("FINDME");
        f.dialog->searchAll(false, false);
        QCOMPARE(f.windows(), QStringList({"root.bdf"}));
        QCOMPARE(f.lines.filter("file:"),
                 QStringList({" file: 'root.bdf', No occurrences found", " file: 'a.bdf', No occurrences found",
                              " file: 'sub/b.bdf',  Found 1 occurrences"}));
        // The total is spelled "Found" here and "found" in the run over open files; the
        // comparisons are exact.
        QCOMPARE(f.lines.last(), QString("TOTAL Found = 1"));
    }

    void modelReplaceInFiles()
    {
        Fixture f;
        // Two matches in this file tell a count of occurrences from a count of files.
        f.folder.write("sub/b.bdf", "FINDME  3\nFINDME  4\n");
        f.open("root.bdf");
        f.open("a.bdf");
        f.area.setActiveSubWindow(f.area.subWindowList().at(0));
        f.setModel();
        f.show();
        f.scope("rbModelFiles");
        f.dialog->findChild<QCheckBox *>("cbInFiles")->setChecked(true);

        // root.bdf open with an unsaved edit is skipped; a.bdf open and clean is replaced in its editor.
        Editor *rootEditor = f.area.subWindowList().at(0)->editor;
        rootEditor->moveCursor(QTextCursor::End);
        // The added line matches the pattern itself, so a run that did not skip the file would
        // show it in the total.
        rootEditor->insertPlainText("CBAR    8\n");
        Editor *aEditor = f.area.subWindowList().at(1)->editor;
        f.find("FINDME|CBAR", "NEWONE");
        // Needed for the "|" in the search text, which would otherwise be looked for as it stands.
        f.dialog->ui->cbRegularExpression->setChecked(true);
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        f.dialog->searchAll(false, true);
        QVERIFY_ANSWERED(answerer);
        QVERIFY(answerer.boxes().at(0).text.startsWith("With the 'In files' option set"));
        QCOMPARE(answerer.boxes().at(0).defaultButton, QString("Cancel"));
        QCOMPARE(
            f.lines.filter("file:"),
            QStringList({" file: 'root.bdf', skipped - open with unsaved changes",
                         " file: 'a.bdf',  Replaced 1 occurrences", " file: 'sub/b.bdf',  Replaced 2 occurrences"}));
        // One in a.bdf and two in sub/b.bdf; the skipped root.bdf adds nothing.
        QCOMPARE(f.lines.last(), QString("TOTAL Replaced = 3"));
        QCOMPARE(f.disk("sub/b.bdf"), QByteArray("NEWONE  3\nNEWONE  4\n"));
        QCOMPARE(f.disk("a.bdf"), QByteArray("INCLUDE 'sub/b.bdf'\nNEWONE    2\n"));
        QVERIFY(!f.disk("root.bdf").contains("NEWONE"));
        QCOMPARE(aEditor->toPlainText(), QString("INCLUDE 'sub/b.bdf'\nNEWONE    2\n"));
        // The replace has saved the editor's file, so the tab must not ask for a save again.
        QVERIFY(!aEditor->document()->isModified());
        // One undo step takes the whole replace back.
        aEditor->document()->undo();
        QCOMPARE(aEditor->toPlainText(), QString("INCLUDE 'sub/b.bdf'\nCBAR    2\n"));
    }

    void modelReplaceInFilesSavesAsTheEditor_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArray>("aOnDisk");
        QTest::addColumn<QByteArray>("bOnDisk");
        QTest::addColumn<QString>("error");
        const QByteArray aNew = "INCLUDE 'sub/b.bdf'\nNEWONE    2\n";
        // The word "theirs" comes from the change on disk. It must survive together with the
        // replacement, so the editor's older text may not simply be written over it.
        QTest::newRow("outside change of a clean open file, read again")
            << "outside" << QString() << QByteArray("INCLUDE 'sub/b.bdf'\nNEWONE    2 theirs\n")
            << QByteArray("NEWONE  3\n") << QString();
        const QString bytes = "  ERROR: can't save file - The file holds bytes that are not valid UTF-8, which the "
                              "save would replace.";
        // The byte E9 before a line feed is not valid UTF-8. "No" leaves this file as it was,
        // while a.bdf is still replaced and saved.
        QTest::newRow("undecodable bytes, No") << "bytes"
                                               << "No" << aNew << QByteArray("FINDME  3 \xE9\n") << bytes;
        // "Yes" writes the replacement character U+FFFD in the byte's place, which is EF BF BD in
        // UTF-8.
        QTest::newRow("undecodable bytes, Yes") << "bytes"
                                                << "Yes" << aNew << QByteArray("NEWONE  3 \xEF\xBF\xBD\n") << QString();
        QTest::newRow("hard link") << "hard link" << QString() << aNew << QByteArray("NEWONE  3\n") << QString();
    }

    // Replace All 'In files' saves each file as the editor's save would: a file with undecodable
    // bytes is asked about and the save mode keeps a file's other names; a clean open file that
    // changed on disk is read again first, and its tab shows the result as saved.
    void modelReplaceInFilesSavesAsTheEditor()
    {
        QFETCH(QString, change);
        QFETCH(QString, answer);
        QFETCH(QByteArray, aOnDisk);
        QFETCH(QByteArray, bOnDisk);
        QFETCH(QString, error);
        DSettings().setValue("file/saveMode", 1);
        Fixture f;
        const QString link = f.folder.filePath("other name.bdf");
        if (change == "bytes")
            f.folder.write("sub/b.bdf", "FINDME  3 \xE9\n");
        // A hard link is a second name of the same file, not a copy, so the two read alike as long
        // as the save writes into that file.
        if (change == "hard link")
            QCOMPARE(::link(QFile::encodeName(f.folder.filePath("sub/b.bdf")).constData(),
                            QFile::encodeName(link).constData()),
                     0);
        // Opened first, so that a.bdf is a clean tab in the background once root.bdf is opened.
        MdiSubWindow *a = f.open("a.bdf");
        f.open("root.bdf");
        if (change == "outside") {
            f.folder.write("a.bdf", "INCLUDE 'sub/b.bdf'\nCBAR    2 theirs\n");
            // Waits with the event loop running, which the notice of the change needs to arrive; a
            // plain check would come too early.
            QTRY_VERIFY(a->file()->isExternallyChanged);
        }
        f.setModel();
        f.show();
        f.scope("rbModelFiles");
        f.dialog->findChild<QCheckBox *>("cbInFiles")->setChecked(true);
        f.find("FINDME|CBAR", "NEWONE");
        f.dialog->ui->cbRegularExpression->setChecked(true);
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        // The second answer is for the question about the bytes, which comes after the run's
        // confirmation. Rows without an answer expect no second box.
        if (!answer.isEmpty())
            answerer.press(answer);
        f.dialog->searchAll(false, true);
        QVERIFY_ANSWERED(answerer);
        if (!answer.isEmpty()) {
            const ModalAnswerer::Box box = answerer.boxes().at(1);
            QVERIFY2(box.text.contains("Save anyway?"), qPrintable(box.text));
            // The "to all" buttons are there because one run may save several such files.
            QCOMPARE(box.standardButtons,
                     QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll
                         | QMessageBox::Cancel);
        }
        QCOMPARE(f.disk("a.bdf"), aOnDisk);
        QCOMPARE(f.disk("sub/b.bdf"), bOnDisk);
        if (change == "hard link")
            QCOMPARE(readFile(link), bOnDisk);
        QCOMPARE(f.lines.contains(error), !error.isEmpty());
        if (change == "outside") {
            QCOMPARE(a->editor->toPlainText().toUtf8(), aOnDisk);
            QVERIFY(!a->editor->document()->isModified());
        }
    }

    void modelReplaceOutsideTheFolderAsks()
    {
        Fixture f;
        ScratchFolder elsewhere;
        const QString outside = elsewhere.write("far.bdf", "FINDME  9\n");
        // The path in the INCLUDE is absolute and leads into another scratch folder.
        f.folder.write("root.bdf", QStringLiteral("INCLUDE '%1'\nFINDME  1\n").arg(outside).toUtf8());
        f.open("root.bdf");
        f.setModel();
        f.show();
        f.scope("rbModelFiles");
        f.dialog->findChild<QCheckBox *>("cbInFiles")->setChecked(true);
        f.find("FINDME", "NEWONE");
        ModalAnswerer answerer;
        // The general 'In files' question is accepted and the one about the outside file is
        // cancelled.
        answerer.press(QMessageBox::Ok);
        answerer.press(QMessageBox::Cancel);
        f.dialog->searchAll(false, true);
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().at(1).text,
                 QString("These files lie outside the model's folder and would also be changed:\n%1\n\nOK to continue?")
                     .arg(QDir::toNativeSeparators(outside)));
        // The cancel holds for the whole run: root.bdf lies inside the folder and has a match, but
        // it is not written either.
        QCOMPARE(f.disk("root.bdf"), QByteArray(QStringLiteral("INCLUDE '%1'\nFINDME  1\n").arg(outside).toUtf8()));
        QFile far(outside);
        QVERIFY(far.open(QIODevice::ReadOnly));
        QCOMPARE(far.readAll(), QByteArray("FINDME  9\n"));
    }

    // The new text of sub/b.bdf is larger than the process may write: its save fails.
    void modelReplaceWithFailingWrite()
    {
        Fixture f;
        // 10 bytes a line make 200000 in all. The longer word adds 7 bytes a line, so the new text
        // has 340000, past the limit of 210000 set below.
        const QByteArray big = QByteArray("FINDME  3\n").repeated(20000);
        f.folder.write("sub/b.bdf", big);
        f.folder.write("a.bdf", "INCLUDE 'sub/b.bdf'\nFINDME  2\n");
        f.open("root.bdf");
        f.setModel();
        f.show();
        f.scope("rbModelFiles");
        f.dialog->findChild<QCheckBox *>("cbInFiles")->setChecked(true);
        f.find("FINDME", "FINDME_LONGER");
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        {
            // The braces end the limit right after the run, before the checks read and compare the
            // files.
            const FileSizeLimit limit(big.size() + 10000);
            f.dialog->searchAll(false, true);
        }
        QVERIFY_ANSWERED(answerer);
        // The failed save must leave the old content whole, not a file cut off at the limit.
        QCOMPARE(f.disk("sub/b.bdf"), big);
        QCOMPARE(f.disk("a.bdf"), QByteArray("INCLUDE 'sub/b.bdf'\nFINDME_LONGER  2\n"));
        // Only a saved change is reported as replaced.
        QVERIFY(!f.lines.contains(" file: 'sub/b.bdf',  Replaced 20000 occurrences"));
        const int line = f.lines.indexOf(" file: 'sub/b.bdf'");
        QVERIFY(line > 0);
        // The error follows directly on the line with the file's name, which here has no count.
        QVERIFY2(f.lines.value(line + 1).startsWith("  ERROR: can't save file - "), qPrintable(f.lines.join('\n')));
        // The one match of a.bdf; its small text stays below the limit, and the failure of the
        // other file does not undo it.
        QCOMPARE(f.lines.last(), QString("TOTAL Replaced = 1"));
        QCOMPARE(f.status(), QString("Replaced 1 occurrence(s) in current model"));
        // The dropped text is read again from disk.
        QSharedPointer<DFile> b = DFileFactory::getFile(f.folder.filePath("sub/b.bdf"), false);
        QCOMPARE(b->text(false).toUtf8(), big);
    }

    void modelRunsReportACutTree_data()
    {
        QTest::addColumn<bool>("next");
        QTest::addColumn<bool>("inFiles");
        // Find next has no "In files" form of its own, so that option is varied for Find All only.
        QTest::newRow("find next") << true << false;
        QTest::newRow("find all") << false << false;
        QTest::newRow("find all in files") << false << true;
    }

    // The runs walk the chain's tree up to the cut and say so once, in the output and in the status.
    void modelRunsReportACutTree()
    {
        QFETCH(bool, next);
        QFETCH(bool, inFiles);
        Fixture f;
        // The chain's top file is opened as the active file, which spares the run the question
        // about a file outside the model.
        f.area.addFile(cutChain()->path());
        f.dialog->setModelFile(cutChain());
        f.dialog->setModelAnchored(true);
        f.show();
        f.scope("rbModelFiles");
        f.dialog->findChild<QCheckBox *>("cbInFiles")->setChecked(inFiles);
        f.dialog->ui->cbOutputResults->setChecked(true);
        f.find("NOTHERE");
        if (next)
            f.dialog->searchNext(false, false);
        else
            f.dialog->searchAll(false, false);
        // The walk stops at the cut instead of running on over the whole chain.
        const DFileTree *tree = cutChain()->fileTree();
        QVERIFY(tree->isCut());
        // The bound is checked on the tree itself, as the output alone would not show that the
        // walk had run on before it reported.
        QVERIFY2(tree->itemCount() <= DFileTree::MaximumItems, qPrintable(QString::number(tree->itemCount())));

        const QString report = DFileTree::cutReport();
        QVERIFY(report.startsWith("The INCLUDE tree holds more than 100000 items"));
        // Once for the run, no matter at how many places the tree was cut.
        QCOMPARE(f.lines.filter(report).size(), 1);
        QCOMPARE(f.status(), "Not Found! " + report);
        // Nothing matches, so the walk over the many items has opened no further window.
        QCOMPARE(f.windows(), QStringList {"f0.bdf"});
        // Find All puts the report right before its total; find next has no total line.
        if (!next)
            QCOMPARE(f.lines.mid(f.lines.size() - 2), QStringList({" " + report, "TOTAL Found = 0"}));
    }

    void folder()
    {
        Fixture f;
        f.folder.write("data/one.txt", "alpha alpha\n");
        f.folder.write("data/two.txt", "alpha\n");
        // The length is given because the data holds NUL bytes, at which a C string would end. The
        // run later reports this file as not a text file.
        f.folder.write("data/three.bin", QByteArray("al\0pha\0\0\0", 10));
        f.show();
        f.scope("rbFolderFiles");
        auto *folderBox = f.dialog->findChild<QComboBox *>("comboFolder");

        ModalAnswerer answerer;
        // A folder that does not exist ends the run with this one box, before any question about
        // replacing.
        folderBox->setCurrentText(f.folder.filePath("nowhere"));
        f.find("alpha", "beta");
        answerer.press(QMessageBox::Ok);
        f.dialog->searchAll(false, true);
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().at(0).text, QString("Specified search folder does not exist!"));

        // An empty field says what to do; a folder without files of the filter says so.
        folderBox->setCurrentText(QString());
        answerer.press(QMessageBox::Ok);
        f.dialog->searchAll(false, false);
        QVERIFY_ANSWERED(answerer);
        // The answerer keeps its boxes over the whole test, so the second one has index 1. Its
        // main text is that of a missing folder; the hint stands in the informative text.
        QCOMPARE(answerer.boxes().at(1).text, QString("Specified search folder does not exist!"));
        QCOMPARE(answerer.boxes().at(1).informativeText,
                 QString("No folder is given: choose one in the scope's Folder field."));
        // This folder exists but has only b.bdf, which the filter set below does not let through.
        folderBox->setCurrentText(f.folder.filePath("sub"));
        auto *filterBox = f.dialog->findChild<QComboBox *>("comboFileFilter");
        // Kept for the runs below, which need the first filter so that three.bin is met as well.
        const QString filter = filterBox->currentText();
        filterBox->setCurrentText("*.txt");
        f.dialog->searchAll(false, false);
        QCOMPARE(f.lines.mid(f.lines.size() - 2),
                 QStringList({" No files of the filter '*.txt' in the folder.", "TOTAL Found = 0"}));

        folderBox->setCurrentText(f.folder.filePath("data"));
        filterBox->setCurrentText(filter);
        // The cancelled run comes first, so the unchanged file proves that nothing is written
        // before the confirmation.
        answerer.press(QMessageBox::Cancel);
        f.dialog->searchAll(false, true);
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(f.disk("data/one.txt"), QByteArray("alpha alpha\n"));

        answerer.press(QMessageBox::Ok);
        f.dialog->searchAll(false, true);
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(f.disk("data/one.txt"), QByteArray("beta beta\n"));
        QCOMPARE(f.disk("data/two.txt"), QByteArray("beta\n"));
        QVERIFY(f.lines.contains(" file: 'one.txt',  Replaced 2 occurrences"));
        QVERIFY(f.lines.contains(" file: 'three.bin', skipped - not a text file."));
        // Two in one.txt and one in two.txt.
        QCOMPARE(f.lines.last(), QString("TOTAL Replaced = 3"));
        QCOMPARE(f.status(), QString("Replaced 3 occurrence(s) in selected folder"));
    }

    void folderReplaceReadsAChangedOpenFile_data()
    {
        QTest::addColumn<bool>("reported");
        // The first row waits until the program knows of the change. The second starts the run at
        // once, so the run has to look at the disk itself.
        QTest::newRow("change reported") << true;
        QTest::newRow("change not reported yet") << false;
    }

    // A file open in a clean background tab and changed on disk is read again before the
    // replacement: the change on disk is kept, the tab shows the result as saved, nothing is asked.
    void folderReplaceReadsAChangedOpenFile()
    {
        QFETCH(bool, reported);
        Fixture f;
        f.folder.write("data/one.txt", "alpha\n");
        MdiSubWindow *background = f.open("data/one.txt");
        // Puts one.txt in the background, so it is not the current tab when the run replaces in
        // it.
        f.open("a.bdf");
        const QSharedPointer<DFile> one = background->file();
        // Written through a separate QFile, past the open document, as another program would do
        // it.
        QFile appended(one->path());
        QVERIFY(appended.open(QIODevice::Append));
        appended.write("alpha again\n");
        appended.close();
        if (reported)
            QTRY_VERIFY(one->isExternallyChanged);
        // An empty result means that the one queued OK was enough: no question about the changed
        // file came during the run or shortly after.
        QCOMPARE(f.replaceAlphaInFolder("data"), QString());
        // Both lines are replaced, the appended one too; the older text in the tab had only the
        // first.
        QCOMPARE(f.disk("data/one.txt"), QByteArray("beta\nbeta again\n"));
        QCOMPARE(background->editor->document()->toPlainText(), QString("beta\nbeta again\n"));
        QVERIFY(!one->isDocumentModified());
        QVERIFY(f.lines.contains(" file: 'one.txt',  Replaced 2 occurrences"));
    }

    void folderLinkOutsideIsNotWritten()
    {
        Fixture f;
        ScratchFolder elsewhere;
        const QString target = elsewhere.write("far.txt", "alpha\n");
        f.folder.write("data/one.txt", "alpha\n");
        // The link has a name inside the folder, but writing through it would change a file
        // elsewhere.
        QVERIFY(QFile::link(target, f.folder.filePath("data/link.txt")));
        QCOMPARE(f.replaceAlphaInFolder("data"), QString());
        QVERIFY(f.lines.contains(" file: 'link.txt', skipped - outside the folder"));
        QFile far(target);
        QVERIFY(far.open(QIODevice::ReadOnly));
        QCOMPARE(far.readAll(), QByteArray("alpha\n"));
        // Only one.txt is counted; the skipped link does not stop the run.
        QCOMPARE(f.lines.last(), QString("TOTAL Replaced = 1"));
    }

    void folderFileRemovedGivesReadError()
    {
        Fixture f;
        const QString path = f.folder.write("data/gone.txt", "alpha\n");
        f.show();
        f.scope("rbFolderFiles");
        f.dialog->findChild<QComboBox *>("comboFolder")->setCurrentText(f.folder.filePath("data"));
        f.find("alpha");
        // The walk has made the file object when the file goes, before it is read.
        connect(f.dialog.get(), &SearchDialog::statusMessageChanged, f.dialog.get(), [&path](const QString &line) {
            if (line.startsWith("Searching: "))
                QFile::remove(path);
        });
        f.dialog->searchAll(false, false);
        // The read error is output as a line and the run still ends with its total.
        QVERIFY(!f.lines.filter(QRegularExpression("^  ERROR: can't read file - ")).isEmpty());
        QCOMPARE(f.lines.last(), QString("TOTAL Found = 0"));
    }

    // The question box stays open past the 2 s of the progress timer; the run after it is short.
    void noProgressWhileAsking()
    {
        Fixture f;
        f.folder.write("data/one.txt", "alpha\n");
        f.show();
        f.scope("rbFolderFiles");
        f.dialog->findChild<QComboBox *>("comboFolder")->setCurrentText(f.folder.filePath("data"));
        f.find("alpha", "beta");
        // Installed before the run, as a dialog shown earlier would not be counted.
        ProgressShows progress;
        // Answered by hand: the modal answerer takes a box that stays open for 2 s as stuck.
        QElapsedTimer open;
        QTimer poll;
        // searchAll() does not return while the box is open, but the box runs its own event loop,
        // in which this timer fires.
        connect(&poll, &QTimer::timeout, &poll, [&open]() {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // The time is taken from the first poll that sees the box. After 2500 ms it is past
            // the two seconds of the progress timer, and OK is pressed.
            if (!open.isValid())
                open.start();
            else if (open.elapsed() >= 2500)
                box->button(QMessageBox::Ok)->click();
        });
        poll.start(20);
        f.dialog->searchAll(false, true);
        // Proves that the box was really seen; without it the count of zero below would say
        // little.
        QVERIFY(open.isValid());
        QCOMPARE(f.disk("data/one.txt"), QByteArray("beta\n"));
        QCOMPARE(progress.shows, 0);

        // The replaced files have no "alpha" left, and this run asks nothing. It shows that no
        // progress dialog comes late from the run before.
        f.dialog->searchAll(false, false);
        QCOMPARE(f.status(), QString("Not Found!"));
        QCOMPARE(progress.shows, 0);
    }

    // Find All with Output Results over a large file: the output keeps its buffer's lines, and the
    // progress dialog shows and its Cancel stops the run inside the file.
    void findAllWithOutputInALargeFile()
    {
        // Set before the Output is made, so the limit is there when it is created.
        DSettings().setValue(QStringLiteral("search/resultsBuffer"), 1000);
        Fixture f;
        // A real output beside the fixture's list, so that the cut to the buffer and the delayed
        // writing are tested too.
        Output output;
        connect(f.dialog->search, &Search::outputText, &output, &Output::appendText);
        connect(f.dialog->search, &Search::outputFile, &output, &Output::appendFile);
        connect(f.dialog->search, &Search::outputBlockSelections, &output, &Output::appendBlockSelections);
        QByteArray deck;
        // Enough for the longest line of 8 + 6 + 1 = 15 bytes, so the array does not grow again
        // while it is filled.
        deck.reserve(500000 * 18);
        for (int id = 1; id <= 500000; ++id)
            deck += "GRID    " + QByteArray::number(id) + "\n";
        f.folder.write("large.bdf", deck);
        f.open("large.bdf");
        f.show();
        f.scope("rbActiveFile");
        f.dialog->ui->cbOutputResults->setChecked(true);
        f.find("GRID");

        f.dialog->searchAll(false, false);
        QCOMPARE(f.status(), QString("Found 500000 occurrence(s) in active file"));
        // The lines are written in slices of the event loop's time once the run has ended.
        QTRY_COMPARE(output.document()->lastBlock().text(), QString(" found 500000 occurrences"));
        // The oldest lines are dropped: the total is the last line, and the last match stands
        // right above it.
        QCOMPARE(output.document()->blockCount(), 1000);
        QCOMPARE(output.document()->lastBlock().previous().text(), QString("  (500000): GRID    500000"));

        // Cancel once the progress dialog shows and the run has had a twentieth of a second of this
        // thread's time, in which it finds some: time the thread ran, not the clock's, which beside a
        // load runs on while the thread waits. Meanwhile the status says that the run goes on, not
        // what the last one found.
        f.dialog->progressDelay = 0;
        f.dialog->ui->cbRegularExpression->setChecked(true);
        f.find("GRID~true~");
        ProgressShows progress;
        QString running;
        // Reads the status at the moment the dialog shows, when the count of the first run must be
        // gone.
        progress.onShow = [&f, &running]() { running = f.status(); };
        const qint64 start = threadMilliseconds();
        QTimer poll;
        // With an interval of 0 the timer fires whenever the run lets events through, so the
        // cancel falls inside the single file and not after it.
        connect(&poll, &QTimer::timeout, &poll, [&progress, start]() {
            if (progress.dialog && threadMilliseconds() - start >= 50)
                ProgressShows::cancel(progress.dialog);
        });
        poll.start(0);
        f.dialog->searchAll(false, false);
        poll.stop();
        QVERIFY(progress.shows > 0);
        QCOMPARE(running, QString("Searching all..."));
        QVERIFY(f.lines.contains(" *** STOPPED by user ***"));
        // The matches found before the cancel stay selected in the editor. More than none and
        // fewer than 500000 shows that the run stopped part of the way.
        const int found = f.area.currentSubWindow()->editor->selections.size();
        QVERIFY2(found > 0 && found < 500000, qPrintable(QString::number(found)));
        QCOMPARE(f.status(), QString("STOPPED by user. Found %1 occurrence(s) in active file").arg(found));
        QVERIFY(output.document()->blockCount() <= 1000);
        // The dialog has to be usable again after a cancelled run.
        QVERIFY(f.dialog->isEnabled());
    }

    // A pattern whose matching stops at the backtracking limit of the regular-expression library
    // gives an error line and status, in the editor and in the files of a folder.
    void matchLimit_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("active file") << false;
        QTest::newRow("folder") << true;
    }

    void matchLimit()
    {
        QFETCH(bool, folder);
        Fixture f;
        f.folder.write("data/limit.txt", "x\n" + QByteArray(40, 'a') + "b\n");
        f.open("data/limit.txt");
        f.show();
        f.scope(folder ? "rbFolderFiles" : "rbActiveFile");
        // Set in both rows; only the folder scope uses it.
        f.dialog->findChild<QComboBox *>("comboFolder")->setCurrentText(f.folder.filePath("data"));
        f.dialog->ui->cbRegularExpression->setChecked(true);
        f.dialog->ui->cbOutputResults->setChecked(true);
        f.find("^x$|(a+)+$");
        f.dialog->searchAll(false, false);
        const QString report("ERROR: the expression backtracks too much on line 2 of 'limit.txt': the search passed "
                             "over that line and went on after it");
        // The result and the limit, kept as a result is.
        const QString status = (folder ? QString("Found 1 occurrence(s) in selected folder")
                                       : QString("Found 1 occurrence(s) in active file"))
            + " - " + report;
        QCOMPARE(f.status(), status);
        QVERIFY2(f.lines.contains("  " + report), qPrintable(f.lines.join('\n')));
        if (!folder) {
            // Longer than passing messages are shown, so what is still there was kept on purpose.
            // The folder row skips the wait.
            QTest::qWait(f.dialog->statusTimeout + 200);
            QCOMPARE(f.status(), status);
        }
    }

    // With whole words and comments ignored, an expression that compiles alone runs: a quote
    // left open or an extended-syntax comment at its end does not take the wrapping apart.
    void wrappedExpressionRuns_data()
    {
        QTest::addColumn<QString>("expression");
        // Without its end the quote would take whatever is put behind it as plain text, including
        // the closing part of a wrapping.
        QTest::newRow("quote without end") << "\\QGRID";
        // In extended syntax a "#" starts a comment up to the end of the line, which would swallow
        // anything added on the same line.
        QTest::newRow("extended comment") << "(?x)GRID # the name";
    }

    void wrappedExpressionRuns()
    {
        QFETCH(QString, expression);
        Fixture f;
        // Only the first line counts: the second is a comment, and in the third GRID is part of a
        // longer word. A lost wrapping would find more than one.
        f.folder.write("data/words.txt", "GRID 1\n$ GRID\nMYGRID 2\n");
        f.open("data/words.txt");
        f.show();
        f.scope("rbActiveFile");
        for (QCheckBox *box : {f.dialog->ui->cbRegularExpression, f.dialog->ui->cbMatchWholeWords,
                               f.dialog->ui->cbIgnoreComments, f.dialog->ui->cbOutputResults})
            box->setChecked(true);
        f.find(expression);
        QVERIFY(f.dialog->ui->textFind->toolTip().isEmpty());
        // No answer is queued, so an error box about the expression would fail the test.
        ModalAnswerer answerer;
        f.dialog->searchAll(false, false);
        QVERIFY_ANSWERED(answerer);
        QVERIFY2(f.lines.contains(" found 1 occurrences"), qPrintable(f.lines.join('\n')));
    }

    // Cancel in the progress dialog while the second file is announced.
    void cancelStopsTheRun_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("folder replace all") << true;
        QTest::newRow("all files find next") << false;
    }

    void cancelStopsTheRun()
    {
        QFETCH(bool, folder);
        Fixture f;
        const QStringList names {"data/one.txt", "data/two.txt", "data/three.txt"};
        for (const QString &name : names)
            f.folder.write(name, "alpha\n");
        if (!folder) {
            // Three tabs without the text, so only the cancel can end the run before it has been
            // through them.
            f.open("root.bdf");
            f.open("a.bdf");
            f.open("sub/b.bdf");
            f.area.setActiveSubWindow(f.area.subWindowList().at(0));
        }
        f.show();
        f.scope(folder ? "rbFolderFiles" : "rbAllFiles");
        f.dialog->findChild<QComboBox *>("comboFolder")->setCurrentText(f.folder.filePath("data"));
        f.dialog->ui->cbOutputResults->setChecked(true);
        f.find(folder ? "alpha" : "PSHELL", "beta");
        int announced = 0;
        // The cancel falls inside the announcement of the second file, before that file is
        // handled. The counter grows only for lines that begin with "Searching: ".
        connect(f.dialog.get(), &SearchDialog::statusMessageChanged, f.dialog.get(), [&](const QString &line) {
            if (line.startsWith("Searching: ") && ++announced == 2)
                f.dialog->findChild<QProgressDialog *>()->cancel();
        });
        ModalAnswerer answerer;
        if (folder) {
            answerer.press(QMessageBox::Ok);
            f.dialog->searchAll(false, true);
            QVERIFY_ANSWERED(answerer);
            // Counts files and does not name them, since the folder decides which one comes first.
            // The file done before the cancel stays replaced.
            int written = 0;
            for (const QString &name : names)
                written += f.disk(name) == "beta\n";
            QCOMPARE(written, 1);
            QCOMPARE(f.lines.mid(f.lines.size() - 2), QStringList({" *** STOPPED by user ***", "TOTAL Replaced = 1"}));
        } else {
            f.dialog->searchNext(false, false);
            QCOMPARE(f.status(), QString("STOPPED by user."));
            QCOMPARE(f.lines.last(), QString(" *** STOPPED by user ***"));
            // The run stays in the tab where it was stopped and does not go back to root.bdf,
            // where it began.
            QCOMPARE(f.area.currentSubWindow()->file()->fileInfo.fileName(), QString("b.bdf"));
        }
        // A third announcement would mean that the run went on after the cancel.
        QCOMPARE(announced, 2);
    }
};

QTEST_MAIN(TestSearchRuns)
#include "tst_searchruns.moc"
