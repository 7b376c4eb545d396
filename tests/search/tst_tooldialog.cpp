/*
 * Exercises ToolDialog through TestToolDialog: which scopes it offers, how it closes, what a run
 * reports and saves, and how its progress dialog behaves. QtTest calls init before and cleanup
 * after every test row, so each row starts with cleared settings, a new scratch folder and an
 * empty log. A test of the report connects the log with record, then either shows the dialog
 * modally through execWith or starts the run directly with done(Accepted). The report arrives as
 * signals, while counters and flags on the test dialog are read after the run. The folder walk
 * tests also call ScopeFiles with a bare ScopeBox.
 */
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/settings/dsettings.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "search/scopefiles.h"
#include "search/toolprogressdialog.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/scratchfolder.h"
#include "testtooldialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using Action = std::function<void(TestToolDialog &)>;
// Lets a std::function travel in a QVariant, which the "close" column of
// closingWithoutRunDoesNothing_data needs for addColumn and QFETCH.
Q_DECLARE_METATYPE(Action)

class TestToolDialogFrame : public QObject
{
    Q_OBJECT

    ScratchFolder *dir = nullptr;
    // Filled by the slots that record connects and cleared by init, so it holds the entries of one
    // test row. The start of an entry tells its signal: "text:", "file:", "cursor:" or the bare
    // word "display".
    QStringList log;

    // Every report line and output request of the dialog, in order.
    void record(TestToolDialog &dialog)
    {
        // These connections end with the dialog, which is a local variable of the test, so a later
        // row gets no entries from it.
        connect(&dialog, &ToolDialog::displayOutputRequested, this, [this]() { log << "display"; });
        connect(dialog.toolReport(), &ToolReport::textWritten, this,
                [this](const QString &text) { log << "text:" + text; });
        connect(dialog.toolReport(), &ToolReport::fileWritten, this,
                [this](const QString &path, const QString &text) { log << "file:" + path + ":" + text; });
        connect(dialog.toolReport(), &ToolReport::cursorWritten, this,
                [this](const QString &, const QTextCursor &cursor, const QString &text) {
                    // The text comes with the marker %2 in place of the selection. Filling it from
                    // the cursor shows that the cursor sent along selects the right text, as in
                    // "cursor: Testing selection: GRID".
                    log << "cursor:" + QString(text).replace("%2", cursor.selectedText());
                });
    }

    // Drops the display requests, for tests that check what is reported but not when the output is
    // asked for. acceptedRunReportsAndSaves compares the full log instead.
    QStringList lines() const
    {
        QStringList shown;
        for (const QString &entry : log) {
            if (entry != "display")
                shown << entry;
        }
        return shown;
    }

    // Runs the dialog modally; the action sees it shown and must close it.
    static int execWith(TestToolDialog &dialog, const Action &action)
    {
        // The answer must be registered before exec, which blocks until the dialog is closed.
        ModalAnswerer answerer;
        answerer.answer("TestToolDialog", [&dialog, action](QWidget *) { action(dialog); });
        const int result = dialog.exec();
        // QVERIFY cannot stand here, because it returns without a value and this function returns
        // an int. A failed answer is therefore a warning in the test output, and the caller's own
        // checks decide the result.
        if (!answerer.finish())
            qWarning("%s", qPrintable(answerer.failure()));
        return result;
    }

    static void chooseFolder(TestToolDialog &dialog, const QString &folder, const QString &filter)
    {
        // The two fields are found by object name, and findChild returns null for a name it does
        // not know, so a renaming in ScopeBox must be followed here. Tests call this both on a
        // shown dialog and on one that is never shown.
        dialog.box()->setCurrentScope(ScopeBox::FolderFiles);
        dialog.box()->findChild<QComboBox *>("comboFolder")->setCurrentText(folder);
        dialog.box()->findChild<QComboBox *>("comboFileFilter")->setCurrentText(filter);
    }

    // The first characters of the active editor's text selected.
    static void selectStart(MdiArea &area, int length)
    {
        Editor *editor = area.currentSubWindow()->editor;
        QTextCursor cursor = editor->textCursor();
        // The first call moves the anchor too and so drops an old selection; the second leaves the
        // anchor at 0. With length 4, "GRID    1" gets "GRID" selected.
        cursor.setPosition(0);
        cursor.setPosition(length, QTextCursor::KeepAnchor);
        // textCursor returned a copy, so the selection reaches the editor only by setting it back.
        editor->setTextCursor(cursor);
    }

    static QPushButton *button(TestToolDialog &dialog, QDialogButtonBox::StandardButton which)
    {
        return dialog.buttons()->button(which);
    }

    static QByteArray settingsBytes()
    {
        // Compares as raw bytes, so that a change to any key shows. An unreadable file gives an
        // empty array, which is why the caller first checks that its earlier reading is not empty.
        QFile file(DSettings::settingsFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    // QTextCursor is an argument of cursorWritten. Queued connections and signal spies can carry
    // such a type only once it is registered.
    void initTestCase() { qRegisterMetaType<QTextCursor>(); }

    void init()
    {
        {
            // The inner block ends this settings object before the test body opens its own. The
            // stored false gives the file some content and lets a test tell a saved true from the
            // starting value.
            DSettings settings;
            settings.clear();
            settings.setValue("search/historyCount", 5);
            settings.setValue("test/optOption", false);
        }
        dir = new ScratchFolder;
        log.clear();
    }

    void cleanup()
    {
        delete dir;
        dir = nullptr;
    }

    void constructionSetsUpTheFrame()
    {
        TestToolDialog dialog(nullptr, ScopeBox::ActiveFile | ScopeBox::FolderFiles);
        QCOMPARE(dialog.objectName(), QString("TestToolDialog"));
        // Cancel is the default button, so Enter pressed elsewhere in the dialog closes it instead
        // of starting a run. The row "enter on a check box" below relies on this.
        QVERIFY(button(dialog, QDialogButtonBox::Cancel)->isDefault());
        QVERIFY(!button(dialog, QDialogButtonBox::Ok)->isDefault());
        QCOMPARE(dialog.box()->currentScope(), ScopeBox::ActiveFile);
        // isHidden tells a control hidden on purpose from one whose window is not shown yet;
        // isVisible would be false for every control here. The selection is hidden because the
        // constructor was not given that scope.
        QVERIFY(dialog.box()->findChild<QWidget *>("rbCurrentSelection")->isHidden());
    }

    void execEnablesScopes_data()
    {
        // Both offered and enabled are sums of scope bits. The folder scope gives 16 with nothing
        // open; a window adds 2 and 4, which makes 22; a selection adds 1, which makes 23; a model
        // adds 8, which makes 24 without a window.
        QTest::addColumn<int>("offered");
        QTest::addColumn<bool>("window");
        QTest::addColumn<QString>("selection"); // none, stream, empty block, block
        QTest::addColumn<bool>("model");
        QTest::addColumn<int>("enabled");
        QTest::addColumn<bool>("ok");

        QTest::newRow("nothing open") << 31 << false << "none" << false << 16 << true;
        // 14 is 2 + 4 + 8, so the folder scope is not offered and nothing else has a file to work
        // on. With no scope enabled, Ok must be disabled as well.
        QTest::newRow("nothing to choose") << 14 << false << "none" << false << 0 << false;
        QTest::newRow("window") << 31 << true << "none" << false << 22 << true;
        QTest::newRow("stream selection") << 31 << true << "stream" << false << 23 << true;
        QTest::newRow("empty block") << 31 << true << "empty block" << false << 22 << true;
        QTest::newRow("block") << 31 << true << "block" << false << 23 << true;
        QTest::newRow("model") << 31 << false << "none" << true << 24 << true;
        QTest::newRow("model only") << 8 << false << "none" << true << 8 << true;
        // A selection exists, but 30 leaves out bit 1, so the enabled scopes stay at 30: what is
        // not offered must not become enabled.
        QTest::newRow("selection not offered") << 30 << true << "stream" << true << 30 << true;
    }

    void execEnablesScopes()
    {
        QFETCH(int, offered);
        QFETCH(bool, window);
        QFETCH(QString, selection);
        QFETCH(bool, model);
        QFETCH(int, enabled);
        QFETCH(bool, ok);

        MdiArea area;
        if (window) {
            QVERIFY(area.addFile(dir->write("a.dat", "GRID    1\nGRID    2\n")));
            Editor *editor = area.currentSubWindow()->editor;
            if (selection != "none") {
                QTextCursor cursor = editor->textCursor();
                // Each line takes 10 characters with its line break, so position 13 is column 3 of
                // the second line. The selection spans both lines and, starting at column 2,
                // leaves a block one column wide.
                cursor.setPosition(2);
                cursor.setPosition(13, QTextCursor::KeepAnchor);
                editor->setTextCursor(cursor);
            }
            // Matches both "block" and "empty block"; the latter then has its block selection
            // cleared again.
            if (selection.endsWith("block"))
                area.setBlockMode(true);
            if (selection == "empty block")
                editor->blockCursor.clearSelection(); // a block that selects nothing
            // Checks the setup itself. In block mode the plain text cursor has no selection, so
            // the dialog cannot learn of a block from that cursor.
            QCOMPARE(editor->blockMode, selection.endsWith("block"));
            QCOMPARE(editor->textCursor().hasSelection(), selection == "stream");
        }
        TestToolDialog dialog(&area, ScopeBox::Scopes(offered));
        if (model)
            dialog.setModelFile(DFileFactory::getFile(dir->write("model.dat", "BEGIN BULK\n")));

        // The start values match no row that expects an enabled scope, and the state is copied
        // while the dialog is shown, before reject closes it.
        int shownEnabled = -1;
        bool shownOk = false;
        execWith(dialog, [&](TestToolDialog &shown) {
            shownEnabled = int(shown.box()->enabledScopes());
            shownOk = button(shown, QDialogButtonBox::Ok)->isEnabled();
            shown.reject();
        });
        QCOMPARE(shownEnabled, enabled);
        QCOMPARE(shownOk, ok);
        // The current scope must be one that can be used, except where no scope is enabled and
        // there is none to move to.
        QVERIFY((dialog.box()->enabledScopes() & dialog.box()->currentScope()) || enabled == 0);
    }

    void execNamesTheFiles()
    {
        MdiArea area;
        QVERIFY(area.addFile(dir->write("a.dat", "$\n")));
        QVERIFY(area.addFile(dir->write("b.dat", "$\n")));
        TestToolDialog dialog(&area, ScopeBox::AllScopes);
        dialog.setModelFile(DFileFactory::getFile(dir->write("model.dat", "BEGIN BULK\n")));
        QStringList labels;
        execWith(dialog, [&](TestToolDialog &shown) {
            for (const char *name : {"labelActiveFile", "labelAllFiles", "labelModelFile"})
                labels << shown.box()->findChild<QLabel *>(name)->text();
            shown.reject();
        });
        // The file added last is the active one, hence b.dat, while the label for all files gives
        // a count and not names.
        QCOMPARE(labels, (QStringList {"[b.dat]", "[2 files]", "[model.dat]"}));
    }

    void closingWithoutRunDoesNothing_data()
    {
        // Each row closes the dialog by another way, and all must end as a rejection. Enter on the
        // check box gets there through the default button, which is Cancel.
        QTest::addColumn<Action>("close");
        QTest::newRow("cancel button") << Action(
            [](TestToolDialog &d) { button(d, QDialogButtonBox::Cancel)->click(); });
        QTest::newRow("escape") << Action([](TestToolDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); });
        QTest::newRow("close button") << Action([](TestToolDialog &d) { d.close(); });
        QTest::newRow("enter on a check box") << Action([](TestToolDialog &d) {
            d.option->setFocus();
            QTest::keyClick(d.option, Qt::Key_Enter);
        });
    }

    void closingWithoutRunDoesNothing()
    {
        QFETCH(Action, close);
        const QByteArray before = settingsBytes();
        // Without this check, two failed readings of the settings file would compare as equal and
        // the test would pass for nothing.
        QVERIFY(!before.isEmpty());

        TestToolDialog dialog(nullptr, ScopeBox::AllScopes);
        record(dialog);
        bool stillShown = false;
        const int result = execWith(dialog, [&](TestToolDialog &shown) {
            // The option and the folder fields are changed before closing, so that a save on this
            // path would alter the file's bytes.
            shown.option->setChecked(true);
            chooseFolder(shown, dir->path(), "*.changed");
            close(shown);
            stillShown = shown.isVisible();
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!stillShown);
        QCOMPARE(log, QStringList());
        QCOMPARE(settingsBytes(), before);
    }

    void returnInFolderFieldMovesOn()
    {
        TestToolDialog dialog(nullptr, ScopeBox::AllScopes);
        bool stillShown = false;
        QString focus;
        const int result = execWith(dialog, [&](TestToolDialog &shown) {
            auto *folder = shown.box()->findChild<QComboBox *>("comboFolder");
            folder->setFocus();
            // The key goes to the widget that really has the focus, which for an editable combo
            // box may be its line edit. The combo box itself is the fallback when the application
            // has no focus widget.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : folder, Qt::Key_Return);
            stillShown = shown.isVisible();
            focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            shown.reject();
        });
        QVERIFY(stillShown);
        // Return in the folder field must move the focus to the browse button and leave the dialog
        // open, and not press the default button.
        QCOMPARE(focus, QString("pbBrowseFolder"));
        QCOMPARE(result, int(QDialog::Rejected));
    }

    void f1AsksForHelpOnTheClass_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("F1") << int(Qt::NoModifier);
        // What's This, where the window manager draws no context-help button.
        QTest::newRow("Shift+F1") << int(Qt::ShiftModifier);
    }

    void f1AsksForHelpOnTheClass()
    {
        QFETCH(int, modifiers);
        TestToolDialog dialog(nullptr, ScopeBox::AllScopes);
        // The spy must exist before the dialog runs, since it counts only signals sent after its
        // creation.
        QSignalSpy spy(&dialog, &ToolDialog::helpRequested);
        execWith(dialog, [&](TestToolDialog &shown) {
            // The key is sent only once the window is active, so that shortcuts bound to the
            // window can react to it.
            shown.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&shown));
            QTest::keyClick(&shown, Qt::Key_F1, Qt::KeyboardModifiers(modifiers));
            shown.reject();
        });
        QCOMPARE(spy.count(), 1);
        // The signal carries the name of the concrete class and not that of the ToolDialog base.
        QCOMPARE(spy.at(0).at(0).toString(), QString("TestToolDialog"));
    }

    void acceptedRunReportsAndSaves()
    {
        MdiArea area;
        QVERIFY(area.addFile(dir->write("a.dat", "$\n")));
        TestToolDialog dialog(&area, ScopeBox::AllScopes);
        record(dialog);
        const int result = execWith(dialog, [&](TestToolDialog &shown) {
            QCOMPARE(shown.box()->currentScope(), ScopeBox::ActiveFile);
            shown.option->setChecked(true);
            button(shown, QDialogButtonBox::Ok)->click();
        });
        QCOMPARE(result, int(QDialog::Accepted));
        const QString path = area.currentSubWindow()->file()->path();
        // Compares the full log to fix where the display requests fall: one before the heading,
        // one before the total and one before the closing line, but none between the heading and
        // the file's line.
        QCOMPARE(log,
                 (QStringList {"display", "text:Actions: Test 2", "file:" + path + ": Testing file: a.dat", "display",
                               "text:TOTAL files = 1", "display", "text:" + QString(20, '~')}));
        // After a run the dialog must be usable again, and both the tool's option, which init
        // stored as false, and a setting of the scope box must have been saved.
        QVERIFY(dialog.isEnabled());
        QCOMPARE(DSettings().value("test/optOption").toBool(), true);
        QVERIFY(DSettings().contains("test/scopeMaxLevel"));
    }

    // A run's save question holds its progress dialog back while the box is open, as every box of
    // a run does; the answer reaches the job.
    void saveQuestionsHoldTheProgress()
    {
        MdiArea area;
        QVERIFY(area.addFile(dir->write("a.dat", "$\n")));
        TestToolDialog dialog(&area, ScopeBox::AllScopes);
        dialog.asksSave = true;
        // Both flags start with the opposite of the expected value, so the test fails if the
        // message box never opens.
        bool shownDuring = true;
        bool heldDuring = false;
        // execWith answers one dialog only. Here the message box opens while the tool dialog is
        // still in exec, so both answers are registered up front, in the order in which they are
        // needed.
        ModalAnswerer answerer;
        answerer.answer("TestToolDialog", [&dialog](QWidget *) { button(dialog, QDialogButtonBox::Ok)->click(); });
        answerer.answer("QMessageBox", [&](QWidget *widget) {
            shownDuring = dialog.runProgress->isVisible();
            heldDuring = dialog.runProgress->isHeldBack();
            qobject_cast<QMessageBox *>(widget)->button(QMessageBox::Yes)->click();
        });
        dialog.exec();
        QVERIFY_ANSWERED(answerer);
        // The tool dialog is box 0, so the question is box 1.
        QCOMPARE(answerer.boxes().at(1).title, QString("Test Tool"));
        // The progress dialog must be visible before the question, hidden while the question is
        // open and visible again afterwards. Checking the middle alone would also pass for a
        // progress dialog that never appeared.
        QVERIFY(dialog.shownBeforeQuestion);
        QVERIFY(!shownDuring);
        QVERIFY(heldDuring);
        QVERIFY(dialog.shownAfterQuestion);
        QCOMPARE(dialog.saveAnswer, SaveRequest::Yes);
    }

    void selectionRunUsesTheEditCursor()
    {
        MdiArea area;
        QVERIFY(area.addFile(dir->write("a.dat", "GRID    1\nGRID    2\n")));
        selectStart(area, 4);
        TestToolDialog dialog(&area, ScopeBox::AllScopes);
        record(dialog);
        execWith(dialog, [&](TestToolDialog &shown) {
            shown.box()->setCurrentScope(ScopeBox::CurrentSelection);
            button(shown, QDialogButtonBox::Ok)->click();
        });
        // Only the first two lines matter here. The second ends in the four characters that
        // selectStart selected, which record took from the cursor.
        QCOMPARE(lines().mid(0, 2), (QStringList {"text:Actions: Test 1", "cursor: Testing selection: GRID"}));
    }

    void modelScopeAskedForByTheModelTree()
    {
        MdiArea area;
        QVERIFY(area.addFile(dir->write("a.dat", "$\n")));
        TestToolDialog dialog(&area, ScopeBox::AllButSelection);
        // The same dialog is shown twice. This first showing settles on the active file, so the
        // second one proves that activateModelScope changes the choice and that showing the dialog
        // again keeps it.
        execWith(dialog, [](TestToolDialog &shown) { shown.reject(); }); // no model yet: its scope is disabled
        QCOMPARE(dialog.box()->currentScope(), ScopeBox::ActiveFile);

        dialog.setModelFile(DFileFactory::getFile(dir->write("model.dat", "BEGIN BULK\n")));
        dialog.activateModelScope();
        ScopeBox::Scope shownScope = ScopeBox::None;
        execWith(dialog, [&](TestToolDialog &shown) {
            shownScope = shown.box()->currentScope();
            shown.reject();
        });
        QCOMPARE(shownScope, ScopeBox::ModelFiles);
    }

    void cancelDuringRun_data()
    {
        QTest::addColumn<int>("cancelAt"); // 0: not cancelled
        QTest::addColumn<int>("done");
        // A cancelled run still counts the file it is working on: cancelling in the second of
        // three files gives 2. In the last file the count is 3 as without cancelling, so only the
        // report tells the two apart.
        QTest::newRow("not cancelled") << 0 << 3;
        QTest::newRow("second file") << 2 << 2;
        QTest::newRow("last file, value at the maximum") << 3 << 3;
    }

    void cancelDuringRun()
    {
        QFETCH(int, cancelAt);
        QFETCH(int, done);
        for (const char *name : {"a.dat", "b.dat", "c.dat"})
            dir->write(name, "$\n");
        TestToolDialog dialog(nullptr, ScopeBox::AllScopes);
        record(dialog);
        chooseFolder(dialog, dir->path(), "*.dat");
        int valueAtCancel = -1;
        dialog.onFile = [&](int file) {
            // Files are numbered from 1, so a cancelAt of 0 matches none and the run goes through.
            if (file != cancelAt)
                return;
            valueAtCancel = dialog.runProgress->value();
            // Clicks the button as a user would, so the way from the progress dialog to the run is
            // tested too.
            QTest::mouseClick(dialog.runProgress->findChild<QPushButton *>(), Qt::LeftButton);
        };
        // Starts the run without showing the dialog first; the fields set by chooseFolder are
        // enough for it.
        dialog.done(QDialog::Accepted);

        const QStringList shown = lines();
        QCOMPARE(shown.first(), QString("text:Actions: Test 16"));
        QCOMPARE(shown.filter(" Testing file: ").size(), done);
        // The last row is the delicate one: the bar already stands at its maximum of 3 when the
        // click comes, and the cancellation must still be reported.
        QCOMPARE(shown.contains("text:  *** CANCELED BY USER ***"), cancelAt > 0);
        // The total and the closing line come at the end of a cancelled run too, with the number
        // of files done up to then.
        QCOMPARE(shown.mid(shown.size() - 2),
                 (QStringList {"text:TOTAL files = " + QString::number(done), "text:" + QString(20, '~')}));
        if (cancelAt == 3)
            QCOMPARE(valueAtCancel, 3);
    }

    // Each entry says what it is, so that a tool reads a selection, an open document, a model's
    // file or a folder's file each in its own way.
    void entriesCarryTheirKind_data()
    {
        // The enum values travel as int, which needs no meta-type declaration, and are cast back
        // in the test.
        QTest::addColumn<int>("scope");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::newRow("selection") << int(ScopeBox::CurrentSelection) << int(ScopeFiles::Selection) << 1;
        QTest::newRow("active file") << int(ScopeBox::ActiveFile) << int(ScopeFiles::OpenFile) << 1;
        // The open files are other.txt and model.dat; the folder's filter has no say in this
        // scope.
        QTest::newRow("all open files") << int(ScopeBox::AllFiles) << int(ScopeFiles::OpenFile) << 2;
        // The model counts as two entries, model.dat and the inc.dat that it includes.
        QTest::newRow("model") << int(ScopeBox::ModelFiles) << int(ScopeFiles::ModelFile) << 2;
        QTest::newRow("folder") << int(ScopeBox::FolderFiles) << int(ScopeFiles::FolderFile) << 3;
    }

    void entriesCarryTheirKind()
    {
        QFETCH(int, scope);
        QFETCH(int, kind);
        QFETCH(int, count);
        dir->write("inc.dat", "GRID    2\n");
        const QString model = dir->write("model.dat", "BEGIN BULK\nINCLUDE 'inc.dat'\n");
        MdiArea area;
        QVERIFY(area.addFile(DFileFactory::getFile(dir->write("other.txt", "x\n"))));
        QVERIFY(area.addFile(DFileFactory::getFile(model)));
        // The file added last is active, so this selects "BEGIN" in model.dat. The selection row
        // needs it, and the other rows must not be disturbed by it.
        selectStart(area, 5);
        TestToolDialog dialog(&area, ScopeBox::AllScopes);
        dialog.setModelFile(DFileFactory::getFile(model));
        chooseFolder(dialog, dir->path(), "*.dat");
        execWith(dialog, [&](TestToolDialog &shown) {
            shown.box()->setCurrentScope(ScopeBox::Scope(scope));
            button(shown, QDialogButtonBox::Ok)->click();
        });
        // Compares the number of entries and the kind of each at once.
        QCOMPARE(dialog.kinds, QVector<ScopeFiles::Kind>(count, ScopeFiles::Kind(kind)));
    }

    // The run alone sets the progress range: the entries of a scope of several files times the
    // steps of each, a single file's own steps, or a busy indicator; it ends at the maximum. A share
    // of an entry moves the bar through that entry's steps only. The dialog shows from the start.
    void progressRangeOfTheRun_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QVector<int>>("atHalf");
        // With one step per file, the bar already stands at the number of the file being worked
        // on, so a share does not lift it further.
        QTest::newRow("three files") << true << 0 << 3 << QVector<int> {1, 2, 3};
        // Three files of two steps make 6. The files start at 0, 2 and 4, and half of two steps
        // adds 1, which gives 1, 3 and 5.
        QTest::newRow("three files of two steps") << true << 2 << 6 << QVector<int> {1, 3, 5};
        // A busy bar has no value, and a share does not give it one.
        QTest::newRow("three files, busy") << true << int(ToolRun::Busy) << 0 << QVector<int> {-1, -1, -1};
        QTest::newRow("one file") << false << 0 << 0 << QVector<int> {0};
        // A single file has the whole range to itself: half of its 4 steps is 2.
        QTest::newRow("one file of four steps") << false << 4 << 4 << QVector<int> {2};
    }

    void progressRangeOfTheRun()
    {
        QFETCH(bool, folder);
        QFETCH(int, steps);
        QFETCH(int, maximum);
        QFETCH(QVector<int>, atHalf);
        for (const char *name : {"a.dat", "b.dat", "c.dat"})
            dir->write(name, "$\n");
        MdiArea area;
        QVERIFY(area.addFile(DFileFactory::getFile(dir->filePath("a.dat"))));
        TestToolDialog dialog(&area, ScopeBox::AllScopes);
        dialog.steps = steps;
        // Each entry reports a share of 50 percent, and the bar's value at that moment is what
        // atHalf holds.
        dialog.share = 50;
        chooseFolder(dialog, dir->path(), "*.dat");
        execWith(dialog, [&](TestToolDialog &shown) {
            shown.box()->setCurrentScope(folder ? ScopeBox::FolderFiles : ScopeBox::ActiveFile);
            button(shown, QDialogButtonBox::Ok)->click();
        });
        QCOMPARE(dialog.filesDone, folder ? 3 : 1);
        QCOMPARE(dialog.maximumAtEnd, maximum);
        // The value at the end must be the maximum, whatever the shares reported on the way.
        QCOMPARE(dialog.valueAtEnd, maximum);
        QCOMPARE(dialog.valuesAtShare, atHalf);
        QVERIFY(dialog.shownAtFirstEntry);
    }

    void folderRunSkipsFilesThatAreNotText()
    {
        dir->write("a.dat", "$\n");
        // The length of 20 is given because the data holds zero bytes; without it, QByteArray
        // would end at the first of them.
        const QString binary = dir->write("b.dat", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01", 20));
        TestToolDialog dialog(nullptr, ScopeBox::AllScopes);
        record(dialog);
        chooseFolder(dialog, dir->path(), "*.dat");
        dialog.done(QDialog::Accepted);
        QVERIFY2(lines().contains("file:" + binary + ": Checking file: " + binary + ", skipped - not a text file."),
                 qPrintable(lines().join('\n')));
        // The skipped file appears in the report but is not counted as done.
        QCOMPARE(dialog.filesDone, 1);
    }

    // A folder scope that names no folder, a missing one or one without files of the filter does
    // not pass for a clean run of no file.
    void folderScopeWithoutFiles_data()
    {
        QTest::addColumn<QString>("folder"); // relative to the scratch folder; "-" for none
        QTest::addColumn<bool>("refusesItself");
        // An empty string expects a box without further text, which differs from "-", where no box
        // may be needed. An empty report means that the run was refused before its heading was
        // written.
        QTest::addColumn<QString>("informative"); // of the box; "-" for no box
        QTest::addColumn<QStringList>("report");

        const QStringList noFiles {"text:Actions: Test 16", "text: No files of the filter '*.dat' in the folder.",
                                   "text:TOTAL files = 0", "text:~~~~~~~~~~~~~~~~~~~~"};
        QTest::newRow("no files of the filter") << "empty" << false << "-" << noFiles;
        QTest::newRow("no folder") << "-" << false << "No folder is given: choose one in the scope's Folder field."
                                   << QStringList();
        // A tool that checks its folder is still stopped when no folder is given at all; its own
        // check takes over only for a folder that does not exist, as in the last row.
        QTest::newRow("no folder, a tool that checks its folder")
            << "-" << true << "No folder is given: choose one in the scope's Folder field." << QStringList();
        QTest::newRow("missing folder") << "nowhere" << false << "" << QStringList();
        QTest::newRow("missing folder, a tool that checks its folder") << "nowhere" << true << "-" << noFiles;
    }

    void folderScopeWithoutFiles()
    {
        QFETCH(QString, folder);
        QFETCH(bool, refusesItself);
        QFETCH(QString, informative);
        QFETCH(QStringList, report);
        // Creates the folder "empty" with one file that the filter *.dat does not match.
        dir->write("empty/a.txt", "GRID,1\n");
        TestToolDialog dialog(nullptr, ScopeBox::AllScopes);
        dialog.setRefusesMissingFolder(refusesItself);
        record(dialog);
        chooseFolder(dialog, folder == "-" ? QString() : dir->filePath(folder), "*.dat");
        ModalAnswerer answerer;
        // An answer is registered only for the rows that expect a box.
        if (informative != "-")
            answerer.press(QMessageBox::Ok);
        dialog.done(QDialog::Accepted);
        QVERIFY2(answerer.finish(), qPrintable(answerer.failure()));
        if (informative != "-") {
            QCOMPARE(answerer.boxes().at(0).text, QString("Specified search folder does not exist!"));
            QCOMPARE(answerer.boxes().at(0).informativeText, informative);
        }
        QCOMPARE(lines(), report);
    }

    // A folder is walked in name order, folder by folder and without regard to case, whatever
    // order the directory keeps: the same folder gives the same report every time.
    void folderWalkInNameOrder()
    {
        // Written in an order unlike the expected one, with names that tell apart the ways of
        // sorting.
        const QStringList written
            = {"sub/z.dat", "c.dat", "big2.dat", "sub/a.dat", "B2.dat", "big11.dat", "b.dat", "big1.dat", "a.dat"};
        for (const QString &name : written)
            dir->write("folder/" + name, "$\n");
        ScopeBox box;
        box.setCurrentScope(ScopeBox::FolderFiles);
        box.findChild<QComboBox *>("comboFolder")->setCurrentText(dir->filePath("folder"));
        box.findChild<QComboBox *>("comboFileFilter")->setCurrentText("*.dat");
        box.findChild<QCheckBox *>("cbIncludeSubfolders")->setChecked(true);
        QStringList walked;
        // An entry's name is relative to the folder and may use the platform's separators, so it
        // is converted before it is compared.
        for (const ScopeFiles::Entry &entry : ScopeFiles::list(box, nullptr, nullptr).entries)
            walked << QDir::fromNativeSeparators(entry.name);
        // Names compare character by character: "big11" comes before "big2" because 1 is less than
        // 2, with no regard to the numbers' size. Without regard to case, "B2.dat" falls between
        // "b.dat" and "big1.dat".
        QCOMPARE(walked,
                 (QStringList {"a.dat", "b.dat", "B2.dat", "big1.dat", "big11.dat", "big2.dat", "c.dat", "sub/a.dat",
                               "sub/z.dat"}));
    }

    void folderWalkAndLinks_data()
    {
        QTest::addColumn<bool>("writing");
        QTest::newRow("reading") << false;
        QTest::newRow("writing") << true;
    }

    void folderWalkAndLinks()
    {
        QFETCH(bool, writing);
        const QString outsideFile = dir->write("elsewhere/out.dat", "$\n");
        const QString insideFile = dir->write("folder/real.dat", "$\n");
        const QString folderPath = dir->filePath("folder");
        // linkout.dat leads to a file outside the folder, linkin.dat to real.dat in the same
        // folder. Only the first matters to a writing tool.
        QVERIFY(QFile::link(outsideFile, folderPath + "/linkout.dat"));
        QVERIFY(QFile::link(insideFile, folderPath + "/linkin.dat"));

        ScopeBox box;
        box.findChild<QComboBox *>("comboFolder")->setCurrentText(folderPath);
        box.findChild<QComboBox *>("comboFileFilter")->setCurrentText("*.dat");
        const ScopeFiles::Folder folder
            = ScopeFiles::folderFiles(box, writing ? ScopeFiles::Writing : ScopeFiles::Reading);
        // Resolves links to their targets, so real.dat and linkin.dat give the same path twice.
        // Sorting makes the comparison independent of the walk's order, and "elsewhere" sorts
        // before "folder".
        const auto targets = [](const QVector<QSharedPointer<DFile>> &files) {
            QStringList list;
            for (const QSharedPointer<DFile> &file : files)
                list << QFileInfo(file->path()).canonicalFilePath();
            list.sort();
            return list;
        };
        const QString real = QFileInfo(insideFile).canonicalFilePath();
        const QString out = QFileInfo(outsideFile).canonicalFilePath();
        if (writing) {
            QCOMPARE(targets(folder.files), (QStringList {real, real}));
            // When writing, the outside file moves to a list of its own, so that it can be
            // reported and not just dropped.
            QCOMPARE(targets(folder.outside), QStringList {out});
        } else {
            QCOMPARE(targets(folder.files), (QStringList {out, real, real}));
            QVERIFY(folder.outside.isEmpty());
        }

        // A writing tool reports the file reached through the outside link and leaves it alone.
        TestToolDialog dialog(nullptr, ScopeBox::AllScopes);
        dialog.writing = writing;
        record(dialog);
        chooseFolder(dialog, folderPath, "*.dat");
        dialog.done(QDialog::Accepted);
        // absoluteFilePath does not resolve links, so the expected line names the link in the
        // folder and not its target.
        const QString link = QFileInfo(folderPath + "/linkout.dat").absoluteFilePath();
        const QString skipLine
            = "file:" + link + ": Checking file: " + link + ", skipped - linked from outside the folder.";
        QCOMPARE(lines().contains(skipLine), writing);
        // A writing run handles real.dat and linkin.dat, a reading run linkout.dat as well.
        QCOMPARE(dialog.filesDone, writing ? 2 : 3);
    }

    void modelScopeWalksTheIncludeTree()
    {
        dir->write("inc1.dat", "GRID    1\n");
        dir->write("inc2.dat", "GRID    2\n");
        const QString model = dir->write("model.dat", "BEGIN BULK\nINCLUDE 'inc1.dat'\nINCLUDE 'inc2.dat'\n");
        TestToolDialog dialog(nullptr, ScopeBox::AllScopes);
        record(dialog);
        dialog.setModelFile(DFileFactory::getFile(model));
        dialog.activateModelScope();
        dialog.done(QDialog::Accepted);
        // The model and its two includes make three files, with the model itself right after the
        // heading.
        QCOMPARE(lines().filter(" Testing file: ").size(), 3);
        QVERIFY(lines().at(1).endsWith(" Testing file: model.dat"));
        QVERIFY(lines().filter("[TOO MANY]").isEmpty());
    }

    // A model whose INCLUDE tree was cut (each file includes the next one twice) is walked up to
    // the cut, and the report says where the walk stopped.
    void modelScopeReportsACutTree()
    {
        TestToolDialog dialog(nullptr, ScopeBox::AllScopes);
        record(dialog);
        // The items double from level to level, so 17 levels hold 1 + 2 + ... + 65536 = 131071
        // items, past the 100000 named in the report; 16 levels would hold 65535.
        dialog.setModelFile(DFileFactory::getFile(dir->writeDoublingChain(17, ".dat")));
        dialog.activateModelScope();
        dialog.done(QDialog::Accepted);
        const QStringList cut = lines().filter("[TOO MANY]");
        QCOMPARE(cut.size(), 1);
        QVERIFY(cut.first().startsWith("text: The INCLUDE tree holds more than 100000 items"));
        // The notice must follow the last file tested. The pattern has .* at both ends because the
        // list matches it against whole entries.
        QVERIFY(lines().indexOf(cut.first()) > lines().lastIndexOf(QRegularExpression(".* Testing file: .*")));
    }
};

QTEST_MAIN(TestToolDialogFrame)
#include "tst_tooldialog.moc"
