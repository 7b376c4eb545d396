/*
 * Drives a FileBrowser through its child widgets and actions, found by object name, and compares
 * what the tree, path field, clipboard and settings hold afterwards. init() builds a new temporary
 * folder before a test function or data row runs and stores it under fileBrowserDirectory, so a
 * browser constructed in a test opens there unless the test changes the setting first. The static
 * helpers read the browser's state, and select() waits for the file system model before it changes
 * the selection. Where a dialog is expected, ModalAnswerer gets its answer before the action is
 * triggered, and QVERIFY_ANSWERED follows the trigger.
 */
#include "core/settings/dsettings.h"
#include "editor/filebrowser.h"
#include "tests/support/modalanswerer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeView>
#include <QWidgetAction>
#include <QtTest>

// The file browser over a small folder tree:
//   top/  a.bdf  b.txt  c.f06  o'neil.dat  sub/model.dat  sub/deep/
class TestFileBrowser : public QObject
{
    Q_OBJECT

    QTemporaryDir *dir = nullptr;

    QString top() const { return dir->path(); }
    QString path(const QString &relative) const { return dir->filePath(relative); }

    // These lookups depend on the object names set inside FileBrowser. findChild() returns null
    // for a name that does not match, so renaming a widget or action there means renaming it here
    // too.
    static QTreeView *tree(FileBrowser &browser) { return browser.findChild<QTreeView *>("treeView"); }
    static QFileSystemModel *model(FileBrowser &browser) { return browser.findChild<QFileSystemModel *>(); }
    static QAction *action(FileBrowser &browser, const char *name) { return browser.findChild<QAction *>(name); }
    static QString field(FileBrowser &browser) { return browser.findChild<QLineEdit *>("lineEdit")->text(); }

    // The folder at the top of the tree, as the tree and the path field show it.
    static QString shown(FileBrowser &browser)
    {
        // The model gives paths with forward slashes while the field holds native separators, so
        // the path is converted before the two are compared. If they differ, the returned text
        // names both. It cannot equal an expected path, so the calling QCOMPARE fails and prints
        // the two values.
        const QString rootPath = model(browser)->filePath(tree(browser)->rootIndex());
        if (QDir::toNativeSeparators(rootPath) != field(browser))
            return QString("tree %1, field %2").arg(rootPath, field(browser));
        return rootPath;
    }

    // Names of the rows under the tree's top, once the model has gathered them.
    static QStringList names(FileBrowser &browser)
    {
        QStringList list;
        // QFileSystemModel reads folders in the background and rowCount() counts only the rows it
        // has so far. One call may therefore return a partial list, which is why callers repeat it
        // with QTRY_COMPARE.
        const QModelIndex root = tree(browser)->rootIndex();
        for (int row = 0; row < model(browser)->rowCount(root); ++row)
            list << model(browser)->index(row, 0, root).data().toString();
        // Sorting makes the result independent of the order in which the model holds its rows.
        list.sort();
        return list;
    }

    // Packs the enabled state of the three navigation actions into one string, so a single
    // comparison checks them together. For example "011" means nothing to go back to, but Forward
    // and Up are possible.
    static QString navigation(FileBrowser &browser)
    {
        QString state;
        for (const char *name : {"actionBack", "actionForward", "actionUp"})
            state += action(browser, name)->isEnabled() ? QChar('1') : QChar('0');
        return state; // Back, Forward, Up
    }

    // Selects the rows of the given paths (relative to top), in that order.
    void select(FileBrowser &browser, const QStringList &relatives)
    {
        // Waits for the five entries directly under top: four files and sub. The browser must
        // therefore show top, unfiltered and without extra files. On a timeout the macro leaves
        // only this helper; the calling test is marked as failed but runs on.
        QTRY_COMPARE(model(browser)->rowCount(tree(browser)->rootIndex()), 5);
        QItemSelectionModel *selection = tree(browser)->selectionModel();
        // Lets a test call select() a second time without keeping rows from the first call.
        selection->clearSelection();
        for (const QString &relative : relatives) {
            // Looking up by path also reaches nested files, so sub/model.dat can be selected while
            // sub is collapsed in the tree.
            const QModelIndex index = model(browser)->index(path(relative));
            QVERIFY(index.isValid());
            // Select without Clear adds to the rows already chosen, which builds up the selection
            // in the order of the list. Rows takes in all columns, so one file accounts for
            // several selected indexes.
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    static void writeFile(const QString &path)
    {
        QFile file(path);
        // A failure here returns from writeFile() only, so init() would go on to the next file
        // with the test already marked as failed.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("$\n");
    }

private slots:
    void initTestCase() { qRegisterMetaType<QStringList>(); }

    void init()
    {
        DSettings settings;
        // Starts from empty settings, so a folder or option stored by an earlier test cannot
        // influence this one.
        settings.clear();
        // Together the two pattern lists match a.bdf, c.f06 and o'neil.dat but not b.txt. The
        // filter() test relies on that difference.
        settings.setValue("rezave/fileFilterModel", QStringList {"*.dat", "*.bdf"});
        settings.setValue("rezave/fileFilterResult", QStringList {"*.f06*"});
        dir = new QTemporaryDir;
        QVERIFY(dir->isValid());
        // mkpath() creates sub on the way to sub/deep, so the folder exists when sub/model.dat is
        // written below.
        QVERIFY(QDir(top()).mkpath("sub/deep"));
        for (const char *name : {"a.bdf", "b.txt", "c.f06", "o'neil.dat", "sub/model.dat"})
            writeFile(path(name));
        settings.setValue("fileBrowserDirectory", top());
    }

    void cleanup()
    {
        // Deleting the QTemporaryDir also removes the folder from disk. The test's browser is a
        // local object and is already gone by then.
        delete dir;
        // Qt Test runs a data function before init() is called for its first row, so dir is null
        // while rows are being built. Data functions therefore must not call top() or path().
        dir = nullptr;
    }

    void toolBarHoldsPathFieldAheadOfBrowse()
    {
        FileBrowser browser;
        QStringList shownItems;
        for (QAction *item : browser.findChild<QToolBar *>("toolBar")->actions()) {
            // A widget placed in a tool bar is represented by a QWidgetAction, so the path field
            // is identified by the name of the widget inside that action. Separators are written
            // as "|", which lets one list check both order and grouping.
            if (auto *widget = qobject_cast<QWidgetAction *>(item))
                shownItems << widget->defaultWidget()->objectName();
            else
                shownItems << (item->isSeparator() ? QString("|") : item->objectName());
        }
        QCOMPARE(shownItems,
                 (QStringList {"actionBack", "actionForward", "|", "actionUp", "lineEdit", "actionBrowse", "|",
                               "actionToggleFilter"}));
        QCOMPARE(browser.centralWidget(), tree(browser));
        QVERIFY(browser.findChild<QLineEdit *>("lineEdit")->isReadOnly());
    }

    // The rows use plain path strings below /base, the folder that copyText() passes as the base.
    // They do not depend on the files made by init().
    void copyText_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<bool>("absolute");
        QTest::addColumn<bool>("backslashes");
        QTest::addColumn<bool>("include");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("leftOut");

        const QStringList model {"/base/sub/model.dat"};
        QTest::newRow("relative") << model << false << false << false << "sub/model.dat" << QStringList();
        QTest::newRow("absolute") << model << true << false << false << "/base/sub/model.dat" << QStringList();
        // A path that is not below the base is still written relative to it, climbing with "..".
        QTest::newRow("outside the folder")
            << QStringList {"/other/c.dat"} << false << false << false << "../other/c.dat" << QStringList();
        QTest::newRow("backslashes") << model << true << true << false << "\\base\\sub\\model.dat" << QStringList();
        QTest::newRow("include") << model << false << false << true << "INCLUDE 'sub/model.dat'" << QStringList();
        // The separators are changed inside the quotes only; the keyword and the quotes stay as
        // they are.
        QTest::newRow("backslashes before include")
            << model << false << true << true << "INCLUDE 'sub\\model.dat'" << QStringList();

        // Quoted forms of 64, 65 and 150 characters: cut after every 64, continued after eight blanks.
        const QString name62 = QString(58, 'x') + ".dat";
        // 58 + 4 characters and two quotes make exactly 64, so the text fills the line and no
        // continuation may follow.
        QTest::newRow("quoted 64: one line")
            << QStringList {"/base/" + name62} << false << false << true << "INCLUDE '" + name62 + "'" << QStringList();
        const QString name63 = QString(59, 'x') + ".dat";
        // One character more gives 65, so the closing quote alone moves to the second line.
        QTest::newRow("quoted 65: a one-character line") << QStringList {"/base/" + name63} << false << false << true
                                                         << "INCLUDE '" + name63 + "\n        '" << QStringList();
        // 70 + 1 + 73 + 4 gives 148 characters, 150 with the quotes. The cuts after 64 and 128
        // fall inside the run of a's and the run of b's, which shows that lines are split by
        // length and not at the slash.
        const QString long148 = QString(70, 'a') + "/" + QString(73, 'b') + ".dat";
        const QString quoted = "'" + long148 + "'";
        // Guards the arithmetic above, because the expected text is cut out of this string at
        // fixed positions.
        QCOMPARE(quoted.size(), 150);
        QTest::newRow("quoted 150: 64, 64 and 22")
            << QStringList {"/base/" + long148} << false << false << true
            << "INCLUDE " + quoted.left(64) + "\n        " + quoted.mid(64, 64) + "\n        " + quoted.mid(128)
            << QStringList();

        // The third path repeats the first, and the fourth becomes /base/a.dat once its ".." is
        // resolved. Four inputs thus leave two lines, in the order of first appearance.
        const QStringList several {"/base/b.dat", "/base/a.dat", "/base/b.dat", "/base/sub/../a.dat"};
        QTest::newRow("several, in order, each once")
            << several << false << false << false << "b.dat\na.dat" << QStringList();
        QTest::newRow("several INCLUDE blocks")
            << several << false << false << true << "INCLUDE 'b.dat'\nINCLUDE 'a.dat'" << QStringList();

        // One apostrophe is in a file name and one in a folder name, since either would end the
        // quoted text of an INCLUDE statement early.
        const QStringList quotes {"/base/o'neil.dat", "/base/a.dat", "/base/it's/x.dat"};
        QTest::newRow("quote without include")
            << quotes << false << false << false << "o'neil.dat\na.dat\nit's/x.dat" << QStringList();
        // The paths left out are reported in the same form as the copied ones, here relative and
        // with backslashes.
        QTest::newRow("quote with include: left out")
            << quotes << false << true << true << "INCLUDE 'a.dat'" << QStringList {"o'neil.dat", "it's\\x.dat"};
        QTest::newRow("only quotes") << QStringList {"/base/o'neil.dat"} << false << false << true << ""
                                     << QStringList {"o'neil.dat"};
        // With no paths the text stays empty even with all options on, so no bare INCLUDE is
        // written.
        QTest::newRow("nothing") << QStringList() << true << true << true << "" << QStringList();
    }

    void copyText()
    {
        QFETCH(QStringList, paths);
        QFETCH(bool, absolute);
        QFETCH(bool, backslashes);
        QFETCH(bool, include);
        QFETCH(QString, text);
        QFETCH(QStringList, leftOut);
        // copyPathText() is static and takes the folder and options as arguments, so the text
        // rules are checked without a browser or clipboard.
        const FileBrowser::CopiedPaths copied
            = FileBrowser::copyPathText(paths, QDir("/base"), absolute, backslashes, include);
        QCOMPARE(copied.text, text);
        QCOMPARE(copied.leftOut, leftOut);
    }

    void copyFromTree_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("text");
        // Selection order differs from name order here, so a copy that followed the order of the
        // tree would fail.
        QTest::newRow("two files in selection order") << QStringList {"c.f06", "a.bdf"} << "c.f06\na.bdf";
        QTest::newRow("folders are skipped") << QStringList {"sub", "b.txt"} << "b.txt";
        QTest::newRow("nothing selected") << QStringList() << "";
    }

    void copyFromTree()
    {
        QFETCH(QStringList, selected);
        QFETCH(QString, text);
        FileBrowser browser;
        select(browser, selected);
        // The old text gives the "nothing selected" row its meaning: the copy must replace it with
        // an empty text and not leave the clipboard alone.
        QApplication::clipboard()->setText("old");
        action(browser, "actionCopyPath")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), text);
    }

    void togglingAnOptionCopiesAgain_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("text");
        // {top} stands for the temporary folder, which does not exist yet when the rows are built.
        // The test puts the real path in.
        QTest::newRow("absolute") << "actionOptAbsolute"
                                  << "{top}/c.f06\n{top}/a.bdf";
        // Names directly under top contain no separator, so this row only shows that the toggle
        // copied again. The conversion itself is checked at the end of the test.
        QTest::newRow("backslashes") << "actionOptBackslashes"
                                     << "c.f06\na.bdf";
        QTest::newRow("include") << "actionOptInclude"
                                 << "INCLUDE 'c.f06'\nINCLUDE 'a.bdf'";
    }

    void togglingAnOptionCopiesAgain()
    {
        QFETCH(QString, option);
        QFETCH(QString, text);
        FileBrowser browser;
        select(browser, {"c.f06", "a.bdf"});
        // With an empty clipboard beforehand, the text compared next can only come from the toggle
        // itself, as no copy action is triggered.
        QApplication::clipboard()->clear();
        action(browser, qPrintable(option))->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QString(text).replace("{top}", top()));
        QApplication::clipboard()->clear();
        // The second trigger switches the option off again, which must copy once more, now in the
        // plain relative form.
        action(browser, qPrintable(option))->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QString("c.f06\na.bdf"));

        // Backslashes, seen in a sub-folder's path.
        select(browser, {"sub/model.dat"});
        // The option has been triggered twice or not at all by now, depending on the row. It is
        // off in both cases, so this trigger switches it on.
        action(browser, "actionOptBackslashes")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QString("sub\\model.dat"));
    }

    void includeCopyWarnsOfQuotes()
    {
        FileBrowser browser;
        select(browser, {"o'neil.dat", "a.bdf"});
        ModalAnswerer answerer;
        // The answer is set up before the trigger because a modal message box keeps trigger() from
        // returning until it is closed.
        answerer.press(QMessageBox::Ok);
        action(browser, "actionOptInclude")->trigger();
        QVERIFY_ANSWERED(answerer);
        // The warning does not cancel the copy: the path that can be written still reaches the
        // clipboard.
        QCOMPARE(QApplication::clipboard()->text(), QString("INCLUDE 'a.bdf'"));
        QCOMPARE(answerer.boxes().size(), 1);
        QCOMPARE(answerer.boxes().at(0).title, QApplication::applicationName() + " - Copy path(s)");
        QCOMPARE(answerer.boxes().at(0).text,
                 QString("These paths contain the character ' and cannot be written as INCLUDE statements:\n"
                         "o'neil.dat"));
    }

    void backAndForward()
    {
        // Replaces the folder stored by init(), and has to happen before the browser is
        // constructed to become its starting point. Two levels below top leave room for two steps
        // up.
        DSettings().setValue("fileBrowserDirectory", path("sub/deep"));
        FileBrowser browser;
        QCOMPARE(shown(browser), path("sub/deep"));
        QCOMPARE(navigation(browser), QString("001"));

        action(browser, "actionUp")->trigger();
        QCOMPARE(shown(browser), path("sub"));
        QCOMPARE(navigation(browser), QString("101"));

        action(browser, "actionBack")->trigger();
        QCOMPARE(shown(browser), path("sub/deep"));
        QCOMPARE(navigation(browser), QString("011"));

        action(browser, "actionForward")->trigger();
        QCOMPARE(shown(browser), path("sub"));
        QCOMPARE(navigation(browser), QString("101"));

        // Starts at sub, with sub/deep behind it. Up adds top, the two Back steps pass sub and
        // reach sub/deep, and the two Forward steps later return to top. Several entries must
        // therefore survive in both directions.
        action(browser, "actionUp")->trigger();
        action(browser, "actionBack")->trigger();
        action(browser, "actionBack")->trigger();
        QCOMPARE(shown(browser), path("sub/deep"));
        QCOMPARE(navigation(browser), QString("011"));
        action(browser, "actionForward")->trigger();
        action(browser, "actionForward")->trigger();
        QCOMPARE(shown(browser), top());
        QCOMPARE(navigation(browser), QString("101"));
    }

    void stepsEmptyTheForwardList_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("folder");
        QTest::newRow("Up") << "actionUp"
                            << "";
        QTest::newRow("Browse") << "actionBrowse"
                                << "sub/deep";
        QTest::newRow("Set as root folder") << "actionSetRoot"
                                            << "sub";
    }

    void stepsEmptyTheForwardList()
    {
        QFETCH(QString, step);
        QFETCH(QString, folder);
        FileBrowser browser;
        // Up followed by Back returns to top and leaves one folder to go forward to. The "011"
        // below confirms this, as otherwise there would be nothing for the step to empty.
        action(browser, "actionUp")->trigger();
        action(browser, "actionBack")->trigger();
        QCOMPARE(shown(browser), top());
        QCOMPARE(navigation(browser), QString("011"));

        ModalAnswerer answerer;
        if (step == "actionBrowse") {
            answerer.acceptFile(path(folder));
        } else if (step == "actionSetRoot") {
            select(browser, {folder});
            // select() changes the selection but not the current item, so the current item is set
            // separately for the root folder action.
            tree(browser)->setCurrentIndex(model(browser)->index(path(folder)));
        }
        action(browser, qPrintable(step))->trigger();
        QVERIFY_ANSWERED(answerer);
        // The Up row has no folder of its own; its target is the parent of the temporary folder.
        QCOMPARE(shown(browser), step == "actionUp" ? QFileInfo(top()).absolutePath() : path(folder));
        // The middle 0 is the point of the test: the new step has discarded the folder that was
        // ahead.
        QCOMPARE(navigation(browser), QString("101"));

        // Going back must lead to top, which shows that the step was also recorded behind the new
        // folder.
        action(browser, "actionBack")->trigger();
        QCOMPARE(shown(browser), top());
    }

    void browseDialog()
    {
        FileBrowser browser;
        ModalAnswerer answerer;
        answerer.rejectDialog();
        action(browser, "actionBrowse")->trigger();
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().at(0).className, QString("QFileDialog"));
        QCOMPARE(answerer.boxes().at(0).title, QApplication::applicationName() + " - Set Folder");
        // Comparing QDir objects rather than strings accepts another spelling of the same folder,
        // such as one with a trailing slash.
        QCOMPARE(QDir(answerer.boxes().at(0).directory), QDir(top()));
        QCOMPARE(shown(browser), top()); // cancelled: nothing changes
        QCOMPARE(navigation(browser), QString("001"));
    }

    void filter()
    {
        FileBrowser browser;
        const QStringList all {"a.bdf", "b.txt", "c.f06", "o'neil.dat", "sub"};
        QTRY_COMPARE(names(browser), all);
        action(browser, "actionToggleFilter")->trigger();
        QVERIFY(action(browser, "actionToggleFilter")->isChecked());
        // Only b.txt disappears. The folder sub stays although it matches no pattern, so the user
        // can still move into it.
        QTRY_COMPARE(names(browser), (QStringList {"a.bdf", "c.f06", "o'neil.dat", "sub"}));
        action(browser, "actionToggleFilter")->trigger();
        QTRY_COMPARE(names(browser), all);
    }

    void opening_data()
    {
        QTest::addColumn<QStringList>("selected");
        // The rows name files relative to top; the test expands them to full paths before
        // comparing.
        QTest::addColumn<QStringList>("opened"); // empty: nothing emitted
        QTest::newRow("only folders") << QStringList {"sub"} << QStringList();
        QTest::newRow("files and a folder") << QStringList {"c.f06", "sub", "a.bdf"} << QStringList {"c.f06", "a.bdf"};
    }

    void opening()
    {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, opened);
        FileBrowser browser;
        select(browser, selected);
        QSignalSpy activated(&browser, &FileBrowser::filesActivated);
        // The view's signal is emitted by hand for the first listed row only, yet all selected
        // files are expected in the browser's signal.
        emit tree(browser)->activated(model(browser)->index(path(selected.first())));
        if (opened.isEmpty()) {
            // For folders alone no signal may come at all, not even one with an empty list.
            QCOMPARE(activated.count(), 0);
            return;
        }
        QCOMPARE(activated.count(), 1);
        QStringList expected;
        for (const QString &name : opened)
            expected << path(name);
        QCOMPARE(activated.at(0).at(0).toStringList(), expected);
    }

    void contextMenu_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("firstEntry");
        QTest::newRow("folder") << "sub"
                                << "Set as root folder";
        QTest::newRow("file") << "b.txt"
                              << "Copy path(s)";
    }

    void contextMenu()
    {
        QFETCH(QString, current);
        QFETCH(QString, firstEntry);
        FileBrowser browser;
        browser.show();
        select(browser, {current});
        tree(browser)->setCurrentIndex(model(browser)->index(path(current)));
        // The menu has to be open when this emit returns, so that it can be found as the active
        // popup. A menu run with exec() would block here.
        emit tree(browser)->customContextMenuRequested(QPoint(5, 5));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->actions().first()->text(), firstEntry);
        // The requested position is in viewport coordinates and must be mapped to the screen from
        // the viewport, not from the tree widget around it.
        QCOMPARE(menu->pos(), tree(browser)->viewport()->mapToGlobal(QPoint(5, 5)));
        menu->close();
    }

    void folderIsRemembered()
    {
        {
            // The inner block destroys the first browser before the setting is read, so the check
            // sees what remains after it has gone.
            FileBrowser browser;
            QCOMPARE(shown(browser), top());
            ModalAnswerer answerer;
            answerer.acceptFile(path("sub"));
            action(browser, "actionBrowse")->trigger();
            QVERIFY_ANSWERED(answerer);
        }
        QCOMPARE(DSettings().value("fileBrowserDirectory").toString(), path("sub"));
        FileBrowser again;
        QCOMPARE(shown(again), path("sub"));
    }

    void noStoredFolderShowsHome_data()
    {
        QTest::addColumn<bool>("absent");
        // A missing key and a stored empty string are different states of the settings, and both
        // must lead to the home folder.
        QTest::newRow("absent") << true;
        QTest::newRow("empty") << false;
    }

    void noStoredFolderShowsHome()
    {
        QFETCH(bool, absent);
        if (absent)
            DSettings().remove("fileBrowserDirectory");
        else
            DSettings().setValue("fileBrowserDirectory", QString());
        const QString home = QDir::homePath();
        {
            FileBrowser browser;
            QCOMPARE(shown(browser), home);
            QCOMPARE(field(browser), QDir::toNativeSeparators(home));
            // Up is disabled at the file system root, so a home folder of "/" expects "000"
            // instead of "001".
            QCOMPARE(navigation(browser), QString(home == QDir::rootPath() ? "000" : "001"));
        }
        // Falling back to home also stores it, although the user chose no folder.
        QCOMPARE(DSettings().value("fileBrowserDirectory").toString(), home);
    }

    // A shown folder's names are not cut: the name column fits the longest once it is read.
    void nameColumnFitsTheNames()
    {
        writeFile(path("a rather long file name that no default column shows whole.bdf"));
        FileBrowser browser;
        // A narrow window keeps the column from becoming wide enough merely by filling the view.
        browser.resize(200, 400);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        // The long-named file makes six entries instead of five, so select() could not be used in
        // this test.
        QTRY_COMPARE(model(browser)->rowCount(tree(browser)->rootIndex()), 6);
        // sizeHintForColumn() is protected in QTreeView but public in its base class, hence the
        // cast. The call is virtual and still runs the tree's own version.
        QTRY_VERIFY(tree(browser)->columnWidth(0)
                    >= static_cast<QAbstractItemView *>(tree(browser))->sizeHintForColumn(0));
        // Measures the text itself as well, because the size hint would also be met if the long
        // name had not been taken into account.
        QVERIFY(tree(browser)->columnWidth(0) > tree(browser)->fontMetrics().horizontalAdvance(
                    "a rather long file name that no default column shows whole.bdf"));
    }
};

QTEST_MAIN(TestFileBrowser)
#include "tst_filebrowser.moc"
