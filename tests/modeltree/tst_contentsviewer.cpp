/*
 * Builds a ContentsViewer over a table of profile rows (name, CSV path, file filter), hands it
 * files through activeFileChanged and compares the tree, combo box and status bar with the file's
 * DContents. Profiles and model files are written to one ScratchFolder that the tests share, so
 * writing a name again replaces what a profile row points to. The outline belongs to the file and
 * not to the window, which is why the tests read it from file->contents() after a switch. Searches
 * run behind a watcher, so a test waits with waitForSearch before it reads entries.
 */
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "editor/mdiarea.h"
#include "modeltree/contentsitem.h"
#include "modeltree/contentsviewer.h"
#include "modeltree/dcontents.h"
#include "tests/modeltree/contentsfixture.h"
#include "tests/support/modalanswerer.h"
#include "ui_ContentsViewer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>

#include <memory>

using Rows = QVector<QStringList>;
// Test data columns hold their values by metatype, and automaticChoice has a column of this type
// for its profile table.
Q_DECLARE_METATYPE(Rows)

// The contents dock's window: reading profiles, choosing one per file, keeping outlines across
// switches of file and dock, and its commands, driven through its form.
class TestContentsViewer : public QObject
{
    Q_OBJECT

    ScratchFolder folder;

    // The window keeps a plain pointer to the profile table. Members are destroyed in reverse
    // order, so the table must stay declared first: the window then goes before the table it
    // reads.
    struct Viewer
    {
        std::unique_ptr<QStandardItemModel> profiles;
        std::unique_ptr<ContentsViewer> window;
    };

    // Moving the returned struct moves just the owning pointers. The table and the window stay
    // where they are on the heap, so the window's pointer to the table remains valid.
    static Viewer makeViewer(const Rows &rows)
    {
        Viewer viewer;
        viewer.profiles.reset(ContentsFixture::profileTable(rows));
        viewer.window = std::make_unique<ContentsViewer>(viewer.profiles.get());
        viewer.window->resize(400, 500);
        // The window has to be shown: isVisible() of the status bar is false while its window is
        // hidden, and the click tests need the tree laid out.
        viewer.window->show();
        // No dock surrounds the window here, so its visibility is reported by hand. Without a
        // visible dock the tree gets no model, as outlinesKeptAcrossSwitches shows.
        viewer.window->dockVisibilityChanged(true);
        return viewer;
    }

    // Returns the path of the written file, ready to stand in the second column of a profile row.
    QString csv(const QString &name, const QByteArray &text) const { return folder.write(name, text); }

    // A profile row of a CSV written now: one "^NAME" pattern per name, labelled by it.
    QStringList profileOf(const QString &profile, const QStringList &names, const QString &filter)
    {
        // The names {"GRID"} give the line "^GRID","GRID": pattern, then label. There is no third
        // field, so these entries have no colour of their own.
        QByteArray text;
        for (const QString &name : names)
            text += ("\"^" + name + "\",\"" + name + "\"\n").toUtf8();
        // The order of the fields is the column order of the profile table: name, path, filter.
        // automaticChoice_data takes the path out again with at(1).
        return {profile, csv(profile + ".csv", text), filter};
    }

    QSharedPointer<DFile> deck(const QString &name, const QByteArray &text = "GRID\nCQUAD4\nGRID\n")
    {
        return ContentsFixture::file(folder, name, text);
    }

private slots:
    // QSignalSpy can record the cursor carried by goToCursorRequested if its type is registered,
    // so this comes before the tests that read it back.
    void initTestCase() { qRegisterMetaType<QTextCursor>(); }

    void form()
    {
        Viewer viewer = makeViewer({});
        ContentsViewer *window = viewer.window.get();
        Ui::ContentsViewer *ui = window->ui;
        QStringList bar;
        // Turns the tool bar into a list of names that shows order and separators. A plain action
        // has a widget too, its tool button, so the test for a name starting with "action" is what
        // tells it from an embedded label or combo box, which is listed by its widget's name.
        for (QAction *item : ui->toolBar->actions()) {
            QWidget *widget = ui->toolBar->widgetForAction(item);
            bar << (item->isSeparator()                                      ? "|"
                        : widget && !item->objectName().startsWith("action") ? widget->objectName()
                                                                             : item->objectName());
        }
        QCOMPARE(bar,
                 QStringList({"actionRefresh", "actionGroupConsecutive", "|", "label", "comboProfiles",
                              "actionManageProfiles", "|", "actionParseFiles"}));
        QCOMPARE(window->windowTitle(), QString("MainWindow"));
        QCOMPARE(window->contextMenuPolicy(), Qt::NoContextMenu);
        QVERIFY(!ui->actionRefresh->icon().isNull());
        QVERIFY(!ui->actionGroupConsecutive->icon().isNull());
        QVERIFY(!ui->actionManageProfiles->icon().isNull());
        QVERIFY(!ui->actionParseFiles->icon().isNull());
        QVERIFY(!ui->statusBar->isVisible());
        // No file has been made active yet: the commands are off and no profile is selected.
        QVERIFY(!ui->toolBar->isEnabled());
        QCOMPARE(ui->comboProfiles->currentIndex(), -1);

        // A spy records emissions from its construction on, so both are made before the actions
        // are triggered.
        QSignalSpy options(window, &ContentsViewer::goToContentOptionsRequested);
        QSignalSpy parse(window, &ContentsViewer::parseFilesRequested);
        ui->actionManageProfiles->trigger();
        ui->actionParseFiles->trigger();
        QCOMPARE(options.count(), 1);
        QCOMPARE(parse.count(), 1);
    }

    void loadProfile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("colors");

        // The lists stay parallel whatever the number of fields: a missing label becomes
        // "[undefined]", a missing colour an empty string, and a fourth field appears in none of
        // them.
        QTest::newRow("one to four fields")
            << QByteArray("a\nb,B\nc,C,red\nd,D,blue,extra\n") << QStringList {"a", "b", "c", "d"}
            << QStringList {"[undefined]", "B", "C", "D"} << QStringList {"", "", "red", "blue"};
        // The first line has a label but no pattern and the second is blank, so one pattern
        // remains. The quotes keep the commas of "x{1,8}" and "X, quoted" inside their fields.
        QTest::newRow("empty first field skipped")
            << QByteArray(",label\n\n\"x{1,8}\",\"X, quoted\"\n") << QStringList {"x{1,8}"} << QStringList {"X, quoted"}
            << QStringList {""};
        // A carriage return left on a line would show here as the colour "red\r" or the label
        // "B\r".
        QTest::newRow("crlf") << QByteArray("a,A,red\r\nb,B\r\n") << QStringList {"a", "b"} << QStringList {"A", "B"}
                              << QStringList {"red", ""};
    }

    void loadProfile()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, patterns);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, colors);
        Viewer viewer = makeViewer({{"mine", csv("load.csv", text), ""}});
        // loadProfile returns the error text, so an empty string means the profile was read.
        QCOMPARE(viewer.window->loadProfile(0), QString());
        QCOMPARE(viewer.window->profileName, QString("mine"));
        QCOMPARE(viewer.window->patterns, patterns);
        QCOMPARE(viewer.window->labels, labels);
        QCOMPARE(viewer.window->colors, colors);
    }

    void loadProfileFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");

        // A relative path is resolved against the program's folder, not the working directory, and
        // the message names the absolute path in the platform's separators.
        const QString missing = QDir(QCoreApplication::applicationDirPath()).filePath("profiles/none.csv");
        QTest::newRow("missing, relative")
            << "profiles/none.csv"
            << "Error opening CSV file:\nFile path does not exist [" + QDir::toNativeSeparators(missing) + "]";
        // The text after this first line comes from the system and varies. An expected error that
        // ends in a line break tells loadProfileFailures to compare the beginning and to require
        // that more follows.
        QTest::newRow("folder") << folder.path() << "Error opening CSV file:\n";
        // The quote before "b" is not closed. The failure rejects the whole file, although its
        // first line can be read.
        QTest::newRow("inside quotes") << csv("open.csv", "a,A\n\"b,B\n")
                                       << "Error reading CSV file:\nEnd-of-file found while inside quotes.";
    }

    void loadProfileFailures()
    {
        QFETCH(QString, path);
        QFETCH(QString, error);
        Viewer viewer = makeViewer({{"good", csv("good.csv", "g,G\n"), ""}, {"bad", path, ""}});
        // A good profile is loaded first, so that there is something for the failing one to leave
        // in place.
        QCOMPARE(viewer.window->loadProfile(0), QString());
        const QString text = viewer.window->loadProfile(1);
        if (error.endsWith('\n')) {
            QVERIFY2(text.startsWith(error) && text.size() > error.size(), qPrintable(text));
        } else {
            QCOMPARE(text, error);
        }
        // The failed load changed neither name nor patterns: the window still holds the profile
        // read before it.
        QCOMPARE(viewer.window->profileName, QString("good"));
        QCOMPARE(viewer.window->patterns, QStringList {"g"});
    }

    void automaticChoice_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("message");

        const QStringList grid = profileOf("grid", {"GRID"}, "*.bdf;*.dat;*.nas");
        const QStringList quad = profileOf("quad", {"CQUAD4"}, "*.bdf");
        // Its filter matches *.bdf files but its CSV does not exist, so the row is tried and
        // fails.
        const QStringList missing = {"missing", "profiles/none.csv", "*.bdf"};
        const QString error = "Error opening CSV file:\nFile path does not exist ["
            + QDir::toNativeSeparators(QDir(QCoreApplication::applicationDirPath()).filePath("profiles/none.csv"))
            + "]";
        // The filter is written "*.bdf" and the file name in capitals.
        QTest::newRow("letter case ignored") << Rows {grid} << "MODEL.BDF" << 0 << "";
        // The name contains ".bdf" but does not end with it, so the wildcard does not cover the
        // whole name.
        QTest::newRow("whole name only") << Rows {grid} << "model.bdf.bak" << -1 << "";
        // Row 0 has an empty filter, which matches nothing, so its CSV is not asked for. Rows 1
        // and 2 both match "a.bdf" and the earlier one is taken.
        QTest::newRow("first matching row") << Rows {{"plain", "x.csv", ""}, quad, grid} << "a.bdf" << 1 << "";
        // Row 0 matches but cannot be read, so the choice goes on to row 1. Since a profile was
        // found, the error of row 0 is not shown.
        QTest::newRow("failing row passed over") << Rows {missing, grid} << "b.bdf" << 1 << "";
        // Blanks separate filters as semicolons do, and two in a row do no harm: "c.dat" is
        // matched by the second filter.
        QTest::newRow("blank-separated filters") << Rows {{"blank", grid.at(1), "*.f06  *.dat"}} << "c.dat" << 0 << "";
        QTest::newRow("no match") << Rows {quad} << "d.dat" << -1 << "";
        // Two rows fail with the same text, and the status bar shows it once.
        QTest::newRow("all failing") << Rows {missing, missing} << "e.bdf" << -1 << error;
    }

    void automaticChoice()
    {
        QFETCH(Rows, rows);
        QFETCH(QString, fileName);
        QFETCH(int, chosen);
        QFETCH(QString, message);
        Viewer viewer = makeViewer(rows);
        Ui::ContentsViewer *ui = viewer.window->ui;
        auto file = deck(fileName);
        viewer.window->activeFileChanged(file);
        DContents *contents = file->contents();
        // The tree takes the file's model even when no profile is found for the file.
        QCOMPARE(ui->treeView->model(), contents);
        QCOMPARE(ui->comboProfiles->currentIndex(), chosen);
        QCOMPARE(ui->statusBar->currentMessage(), message);
        // Without a profile no search may start. The status bar shows if there was an error to
        // report, and stays hidden when simply no filter matched.
        if (chosen < 0) {
            QCOMPARE(ui->statusBar->isVisible(), !message.isEmpty());
            QVERIFY(contents->profileName.isEmpty());
            QVERIFY(!contents->watcher->isRunning());
            return;
        }
        QCOMPARE(contents->profileName, rows.at(chosen).at(0));
        // The tool bar is off while a search runs, so its state is checked after the wait.
        QVERIFY(ContentsFixture::waitForSearch(contents));
        QVERIFY(contents->rowCount() > 0);
        QVERIFY(ui->toolBar->isEnabled());
        QVERIFY(!ui->statusBar->isVisible());
    }

    // The error of the automatic choice stays for its time, then the status bar goes again.
    void choiceErrorLeavesWithItsMessage()
    {
        Viewer viewer = makeViewer({{"missing", "profiles/none.csv", "*.dat"}});
        Ui::ContentsViewer *ui = viewer.window->ui;
        viewer.window->activeFileChanged(deck("message.dat"));
        QVERIFY(ui->statusBar->isVisible());
        // Shows the same text again with a timeout of 50 ms, so the test need not wait out the
        // window's own, longer time. The bar is expected to hide once the message is cleared.
        ui->statusBar->showMessage(ui->statusBar->currentMessage(), 50);
        QTRY_VERIFY(!ui->statusBar->isVisible());
    }

    void outlinesKeptAcrossSwitches()
    {
        Viewer viewer = makeViewer({profileOf("grid", {"GRID"}, "*.dat")});
        ContentsViewer *window = viewer.window.get();
        auto first = deck("first.dat");
        auto second = deck("second.dat");
        window->activeFileChanged(first);
        QVERIFY(ContentsFixture::waitForSearch(first->contents()));
        window->activeFileChanged(second);
        QVERIFY(ContentsFixture::waitForSearch(second->contents()));
        // A new search replaces the root item, so the two pointers are kept to be compared after
        // the switches.
        const ContentsItem *firstRoot = first->contents()->root;
        const ContentsItem *secondRoot = second->contents()->root;

        window->activeFileChanged(first);
        QCOMPARE(window->ui->treeView->model(), first->contents());
        // Hiding the dock takes the model off the tree and clears the choice, but must leave the
        // file's outline alone.
        window->dockVisibilityChanged(false);
        QCOMPARE(window->ui->treeView->model(), nullptr);
        QVERIFY(!window->ui->toolBar->isEnabled());
        QCOMPARE(window->ui->comboProfiles->currentIndex(), -1);
        // The file changes while the dock is hidden. The window has to remember it and show it
        // when the dock comes back.
        window->activeFileChanged(second);
        window->dockVisibilityChanged(true);
        QCOMPARE(window->ui->treeView->model(), second->contents());
        QCOMPARE(window->ui->comboProfiles->currentIndex(), 0);
        window->activeFileChanged(first);

        QCOMPARE(first->contents()->root, firstRoot);
        QCOMPARE(second->contents()->root, secondRoot);
        // The return to the first file took its finished outline as it was, without starting a
        // search.
        QVERIFY(!first->contents()->watcher->isRunning());
        QCOMPARE(ContentsFixture::outline(first->contents()), QStringList({"GRID", "GRID"}));
        QCOMPARE(window->patterns, QStringList {"^GRID"});
        // A null file means that no file is active: the window lets go of the model and of the
        // profile.
        window->activeFileChanged({});
        QCOMPARE(window->ui->treeView->model(), nullptr);
        QVERIFY(window->profileName.isEmpty());
    }

    // Leaving a file cancels its search; on return the cut-short outline is searched again.
    void cancelledSearchRefreshedOnReturn()
    {
        // The part between the tildes is a script condition, with \1 replaced by the capture. Here
        // it compares 'x' with 'y' and fails, so the pattern gives no entry but costs one
        // evaluation for each "x": 400 lines of 1000 make 400,000, long enough to leave the file
        // in the middle.
        const QByteArray slow = "\"(x)~'\\1'=='y'~\",\"never\"\n\"^GRID\",\"GRID\"\n";
        Viewer viewer = makeViewer({{"slow", csv("slow.csv", slow), "*.dat"}});
        ContentsViewer *window = viewer.window.get();
        auto file = deck("slow.dat", "GRID\n" + (QByteArray(1000, 'x') + "\n").repeated(400));
        DContents *contents = file->contents();
        window->activeFileChanged(file);
        QVERIFY(contents->watcher->isRunning());
        // "other.txt" matches no filter, so this switch starts no new search and just leaves the
        // slow file.
        window->activeFileChanged(deck("other.txt"));
        QVERIFY(contents->watcher->isCanceled());
        // Cancelling is a request. The search still has to come to its end before the outline can
        // be asked whether it is complete.
        QVERIFY(ContentsFixture::waitForSearch(contents));
        QVERIFY(!contents->isComplete());

        window->activeFileChanged(file);
        QVERIFY(contents->watcher->isRunning());
        // This time the search runs through to the end, so it gets a longer limit than the
        // default.
        QVERIFY(ContentsFixture::waitForSearch(contents, 60000));
        QVERIFY(contents->isComplete());
        QCOMPARE(ContentsFixture::outline(contents), QStringList {"GRID"});
    }

    void renamedProfileChosenAnew()
    {
        Viewer viewer = makeViewer({profileOf("grid", {"GRID"}, "*.dat")});
        ContentsViewer *window = viewer.window.get();
        auto file = deck("renamed.dat");
        window->activeFileChanged(file);
        QVERIFY(ContentsFixture::waitForSearch(file->contents()));
        window->activeFileChanged(deck("away.txt"));
        // The outline still carries the name "grid", which no row has any more. On return the
        // profile is chosen by filter again, and "*.dat" leads to the same row under its new name.
        viewer.profiles->item(0, 0)->setText("grid renamed");
        // The entries thrown away; a new root may take the freed one's address.
        QSignalSpy reset(file->contents(), &QAbstractItemModel::modelReset);
        window->activeFileChanged(file);
        QCOMPARE(file->contents()->profileName, QString("grid renamed"));
        QCOMPARE(reset.count(), 1);
        QVERIFY(ContentsFixture::waitForSearch(file->contents()));
        QCOMPARE(ContentsFixture::outline(file->contents()), QStringList({"GRID", "GRID"}));
    }

    void refreshReadsEditedProfile()
    {
        const QStringList row = profileOf("grid", {"GRID"}, "*.dat");
        Viewer viewer = makeViewer({row});
        ContentsViewer *window = viewer.window.get();
        auto file = deck("refresh.dat");
        window->activeFileChanged(file);
        QVERIFY(ContentsFixture::waitForSearch(file->contents()));
        // Overwrites the CSV the row points to. The window goes on with the patterns it has read
        // until the refresh reads the file again; then the single CQUAD4 line gives the one entry
        // "Q".
        csv("grid.csv", "\"^CQUAD4\",\"Q\",\"red\"\n");
        window->ui->actionRefresh->trigger();
        QVERIFY(ContentsFixture::waitForSearch(file->contents()));
        QCOMPARE(ContentsFixture::outline(file->contents()), QStringList {"Q"});
        QCOMPARE(window->colors, QStringList {"red"});
    }

    void refreshWithoutProfileDoesNothing()
    {
        // The filter "*.bdf" does not match "none.dat", so the file has no profile to search with.
        Viewer viewer = makeViewer({profileOf("grid", {"GRID"}, "*.bdf")});
        auto file = deck("none.dat");
        viewer.window->activeFileChanged(file);
        const ContentsItem *root = file->contents()->root;
        viewer.window->ui->actionRefresh->trigger();
        QCOMPARE(file->contents()->root, root);
        QVERIFY(!file->contents()->watcher->isRunning());
    }

    void missingProfileChosenWarns()
    {
        // The second row has an empty filter, so the automatic choice passes it by and it can be
        // reached through the combo box alone.
        Viewer viewer = makeViewer({profileOf("grid", {"GRID"}, "*.dat"), {"missing", "profiles/none.csv", ""}});
        auto file = deck("warn.dat");
        viewer.window->activeFileChanged(file);
        QVERIFY(ContentsFixture::waitForSearch(file->contents()));
        const ContentsItem *root = file->contents()->root;
        // The answer is arranged before the choice is made, because a modal box holds up the code
        // that opened it until it is closed.
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        QComboBox *combo = viewer.window->ui->comboProfiles;
        combo->setCurrentIndex(1);
        // QComboBox sends activated for a choice by the user, not for setCurrentIndex, so the test
        // sends it itself.
        emit combo->activated(1);
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().at(0).title, QString("MainWindow"));
        QVERIFY(answerer.boxes().at(0).text.startsWith("Error opening CSV file:\nFile path does not exist ["));
        QCOMPARE(file->contents()->root, root);
        QCOMPARE(file->contents()->profileName, QString("grid"));
        // The combo box keeps showing the failed choice, while the outline stays that of "grid".
        QCOMPARE(combo->currentText(), QString("missing"));
    }

    void clickedEntryLeadsToItsMatch_data()
    {
        QTest::addColumn<bool>("folded");
        QTest::newRow("flat") << false;
        QTest::newRow("head of a folded group") << true;
    }

    void clickedEntryLeadsToItsMatch()
    {
        QFETCH(bool, folded);
        Viewer viewer = makeViewer({profileOf("grid", {"GRID"}, "*.dat")});
        ContentsViewer *window = viewer.window.get();
        auto file = deck("click.dat", "CQUAD4\nGRID\nGRID\n");
        window->activeFileChanged(file);
        QVERIFY(ContentsFixture::waitForSearch(file->contents()));
        if (folded)
            window->ui->actionGroupConsecutive->trigger();
        // Folded, the second GRID is a child of the first, so row 0 is a group head; flat, it is a
        // plain entry. The click must lead to the same place in both cases.
        QCOMPARE(ContentsFixture::outline(file->contents()),
                 folded ? QStringList {"GRID[GRID]"} : QStringList({"GRID", "GRID"}));

        QSignalSpy spy(window, &ContentsViewer::goToCursorRequested);
        QTreeView *tree = window->ui->treeView;
        const QModelIndex head = file->contents()->index(0, 0);
        // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
        // tree itself.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(head).center());
        QCOMPARE(spy.count(), 1);
        const QTextCursor cursor = spy.at(0).at(0).value<QTextCursor>();
        // "CQUAD4" and its line break take positions 0 to 6, so the first GRID runs from 7 to 11.
        // The cursor selects the match, with its anchor at the start.
        QCOMPARE(cursor.anchor(), 7);
        QCOMPARE(cursor.position(), 11);
        QCOMPARE(cursor.document(), file->contents()->item(head)->cursor.document());
    }

    // The tree's own menu: the entry under the pointer, and the tool bar's commands, which wait
    // while a search runs, as the bar does.
    void treeMenu()
    {
        Viewer viewer = makeViewer({profileOf("grid", {"GRID"}, "*.dat")});
        ContentsViewer *window = viewer.window.get();
        auto file = deck("menu.dat", "CQUAD4\nGRID\n");
        window->activeFileChanged(file);
        QVERIFY(ContentsFixture::waitForSearch(file->contents()));
        QTreeView *tree = window->ui->treeView;
        QCOMPARE(tree->contextMenuPolicy(), Qt::CustomContextMenu);
        const QPoint entry = tree->visualRect(file->contents()->index(0, 0)).center();
        QSignalSpy spy(window, &ContentsViewer::goToCursorRequested);
        // The menu's entries, as "text:on" or "text:off"; the one named is triggered.
        const auto menuAt = [tree](const QPoint &point, const QString &chosen) {
            QStringList entries;
            // Set before the menu is asked for: the menu is expected to run its own event loop
            // inside the emit below, and the timer fires there. That is also why the reference to
            // entries is still valid and the list is filled when the emit returns.
            QTimer::singleShot(0, tree, [&entries, chosen] {
                // If no menu is open the list stays empty, and the comparison with the expected
                // entries fails.
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                QAction *pick = nullptr;
                for (QAction *action : menu->actions()) {
                    if (action->isSeparator())
                        continue;
                    entries << action->text() + (action->isEnabled() ? ":on" : ":off");
                    if (action->text() == chosen)
                        pick = action;
                }
                // The texts are collected before the chosen entry is triggered, so they show the
                // state the menu opened with.
                menu->close();
                if (pick)
                    pick->trigger();
            });
            emit tree->customContextMenuRequested(point);
            return entries.join('|');
        };
        QCOMPARE(menuAt(entry, "Go to entry"),
                 QString("Go to entry:on|Refresh:on|Group consecutive:on|Manage Profiles:on|Parse Files:on"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QTextCursor>().anchor(), 7);
        // A point near the lower edge, below the single entry: nothing lies under it, so there is
        // nothing to go to.
        QCOMPARE(menuAt(QPoint(entry.x(), tree->viewport()->height() - 2), QString()).section('|', 0, 0),
                 QString("Go to entry:off"));
        // Called directly, so that the window is in its searching state for as long as the test
        // needs, with no real search to race against. Going to an entry remains possible.
        window->watcherStarted();
        QCOMPARE(menuAt(entry, QString()),
                 QString("Go to entry:on|Refresh:off|Group consecutive:off|Manage Profiles:off|Parse Files:off"));
        window->watcherFinished();
        QVERIFY(window->ui->actionRefresh->isEnabled());
    }
};

QTEST_MAIN(TestContentsViewer)
#include "tst_contentsviewer.moc"
