/*
 * Builds the real main window inside the test process and checks its start, its stored settings,
 * its docks, its status bar and its connections. init() resets the settings before a test runs; a
 * test that needs other values stores them before it constructs the window, since construction
 * reads them. Many tests emit the signals of the window's parts themselves instead of operating a
 * dialog or clicking a link, and then look at the widgets that should have followed. Where closing
 * asks a question, the answer is arranged before close() is called.
 */
#include "app/clicklabel.h"
#include "app/mainwindow.h"
#include "app/optionsdialog.h"
#include "core/card/cardlibrary.h"
#include "core/file/dfilefactory.h"
#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "editor/cardhelper.h"
#include "editor/editor.h"
#include "editor/filelist.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "editor/output.h"
#include "editor/progresswidget.h"
#include "modeltree/exportmenu.h"
#include "tests/app/mainwindowfixture.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/testcardlibrary.h"
#include "ui_mainwindow.h"

#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMetaMethod>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QWhatsThis>
#include <QtTest>

#include <memory>

// isSignalConnected is protected; naming it through a subclass gives a pointer usable on any object.
struct SignalProbe : QObject
{
    // The signal has to come from the object's own meta-object, as the index lookup is done there.
    // The result tells that something is connected, not what.
    static bool connected(const QObject *object, const QMetaMethod &signal)
    {
        return (object->*(&SignalProbe::isSignalConnected))(signal);
    }
};

// The main window over the test's own "Corvale.ini", which holds only the library folder at the
// start of every test.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    static QVariant stored(const QString &key) { return DSettings().value(key); }

    static std::unique_ptr<MainWindow> makeWindow() { return std::make_unique<MainWindow>(); }

    // Callers use the result without a check, so a name that is not found ends the whole test
    // program here with the name in the message.
    static QAction *action(const MainWindow &window, const QString &name)
    {
        QAction *found = window.findChild<QAction *>(name);
        if (!found)
            qFatal("no action %s", qPrintable(name));
        return found;
    }

    static QDockWidget *dock(const MainWindow &window, const QString &title)
    {
        const QList<QDockWidget *> docks = window.findChildren<QDockWidget *>();
        for (QDockWidget *dock : docks) {
            if (dock->windowTitle() == title)
                return dock;
        }
        qFatal("no dock %s", qPrintable(title));
        return nullptr;
    }

    // The titles of a dock and of the docks tabbed with it, sorted.
    static QStringList tabGroup(const MainWindow &window, QDockWidget *dock)
    {
        // tabifiedDockWidgets() leaves out the dock it is asked about, so its title goes in first.
        // Sorting makes the result independent of the order of the tabs.
        QStringList titles {dock->windowTitle()};
        const QList<QDockWidget *> tabbed = window.tabifiedDockWidgets(dock);
        for (const QDockWidget *other : tabbed)
            titles << other->windowTitle();
        titles.sort();
        return titles;
    }

    // The format the output's highlighter gives the character at position of the last line.
    static QTextCharFormat lastLineFormat(const Output *output, int position)
    {
        const QTextBlock block = output->document()->lastBlock();
        QTextCharFormat format;
        // A syntax highlighter keeps its formats in the block's layout and not in the document, so
        // a text cursor's character format would not show them.
        const QVector<QTextLayout::FormatRange> ranges = block.layout()->formats();
        for (const QTextLayout::FormatRange &range : ranges) {
            // The range is half open: start 2 and length 3 cover positions 2 to 4. Where ranges
            // overlap the last one wins, and a position outside all of them keeps the default
            // format, which has no foreground property.
            if (position >= range.start && position < range.start + range.length)
                format = range.format;
        }
        return format;
    }

    static QString selectedName(const QAbstractItemView *view)
    {
        const QModelIndexList selected = view->selectionModel()->selectedIndexes();
        // An empty string stands for no selection as well as for several selected items, so a
        // comparison with a name also checks that exactly one is selected.
        return selected.size() == 1 ? selected.first().data().toString() : QString();
    }

    static MdiSubWindow *openNewDocument(MainWindow &window, const QString &text)
    {
        // The path only names the document; nothing is written to it here. Returns null if the
        // area does not take the file.
        const QString name = QDir(QCoreApplication::applicationDirPath()).filePath("new document.txt");
        if (!window.mdiArea->addFile(DFileFactory::getFile(name, true)))
            return nullptr;
        MdiSubWindow *sub = window.mdiArea->currentSubWindow();
        // Inserted text counts as an edit and marks the document as modified, whereas
        // setPlainText() would leave it unmodified. closingWithUnsavedDocument() depends on this.
        sub->editor->insertPlainText(text);
        return sub;
    }

    static const QList<QPair<QString, QKeySequence::StandardKey>> standardKeyActions;

private slots:
    // Qt Test calls this before every test function and again before each data row, so no row sees
    // settings left by the one before.
    void init() { MainWindowFixture::resetSettings(); }

    // Every key the main window writes while built, used and closed has an entry in the settings table.
    void everyWrittenKeyHasAnEntry()
    {
        MainWindowFixture fixture;
        MainWindow &window = fixture.show();
        fixture.open("a.bdf", "GRID,1\n");
        for (const char *name :
             {"actionViewFormattingMarks", "actionViewGridlines", "actionViewLineHighlighting", "actionViewLineNumbers",
              "actionViewLineWrap", "actionViewSyntaxHighlighting", "actionEditPasteCardsFree",
              "actionEditPasteCardsLarge", "actionEditPasteCardsPrecision", "actionSearchQuickFindAll"})
            fixture.action(name)->trigger();
        // Closing comes before the keys are read because the window stores its geometry and state
        // only then.
        QVERIFY(window.close());
        fixture.close();
        const QStringList keys = DSettings().allKeys();
        // Guards the loop below, which would pass without checking anything if the window had
        // written nothing.
        QVERIFY(keys.contains("mainWindowGeometry"));
        for (const QString &key : keys)
            QVERIFY2(SettingsTable::entry(key), qPrintable(key));
    }

    void firstStart()
    {
        auto window = makeWindow();
        // Not the form's 800 x 600: four fifths of the screen's height, centred on it, and as wide
        // as its tool bars in their row, which on the offscreen platform's small screen is all of
        // its width.
        const QRect free = window->screen()->availableGeometry();
        // With a free height of 800 the expected height is 640. Multiplying before dividing leaves
        // the integer rounding to the last step.
        QCOMPARE(window->size(), QSize(free.width(), free.height() * 4 / 5));
        QCOMPARE(window->geometry().center(), free.center());
        QVERIFY(CardLibrary::isLoaded());
        QCOMPARE(stored("rezave/nastranVersion").toString(), QString("NX Nastran 10"));
        QVERIFY(action(*window, "actionSearchQuickFindAll")->isChecked());
        QVERIFY(action(*window, "actionEditPasteCardsFixed")->isChecked());
        QVERIFY(action(*window, "actionEditPasteCardsSmall")->isChecked());
        QVERIFY(!action(*window, "actionEditPasteCardsStrict")->isChecked());
        QVERIFY(action(*window, "actionHelpTopics")->isEnabled());
        // QMetaType finds a type by its registered name, so the spelling has to match the
        // registration exactly.
        QVERIFY(QMetaType::type("QVector<DFileTreeItem*>") != QMetaType::UnknownType);
        const QLineEdit *quickFind = window->ui->comboSearchQuickFind->lineEdit();
        QCOMPARE(quickFind->maxLength(), stored("search/maxLength").toInt());
        QCOMPARE(quickFind->placeholderText(), QString("Quick Find..."));

        // The paste-cards submenu stays open for its options and closes for "Paste now".
        auto *pasteMenu = qobject_cast<ExportMenu *>(action(*window, "actionEditPasteCards")->menu());
        QVERIFY(pasteMenu);
        QCOMPARE(pasteMenu->commandAction(), action(*window, "actionEditPasteCardsNow"));
        // Separators have no object name and show up as empty strings, so the comparison covers
        // the grouping as well as the order.
        QStringList entries;
        for (const QAction *entry : pasteMenu->actions())
            entries << entry->objectName();
        QCOMPARE(entries,
                 QStringList({"actionEditPasteCardsNow", "", "actionEditPasteCardsFixed", "actionEditPasteCardsFree",
                              "", "actionEditPasteCardsSmall", "actionEditPasteCardsLarge", "",
                              "actionEditPasteCardsPrecision", "actionEditPasteCardsStrict"}));

        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->dockWidgetArea(dock(*window, "File Browser")), Qt::LeftDockWidgetArea);
        QCOMPARE(tabGroup(*window, dock(*window, "File Browser")),
                 QStringList({"File Browser", "File List", "Model Tree"}));
        QCOMPARE(window->dockWidgetArea(dock(*window, "Card Helper")), Qt::RightDockWidgetArea);
        QCOMPARE(tabGroup(*window, dock(*window, "Card Helper")), QStringList({"Card Helper", "Contents Viewer"}));
        QCOMPARE(window->dockWidgetArea(dock(*window, "Tool Output")), Qt::BottomDockWidgetArea);
        QCOMPARE(tabGroup(*window, dock(*window, "Tool Output")), QStringList({"Search Results", "Tool Output"}));
        // A dock hidden behind another tab still counts as shown for its toggle action, so all of
        // them are expected to be checked.
        const QList<QDockWidget *> docks = window->findChildren<QDockWidget *>();
        for (const QDockWidget *dock : docks)
            QVERIFY2(dock->toggleViewAction()->isChecked(), qPrintable(dock->windowTitle()));

        // The View menu ends with the tool-bar submenu, a separator and the dock toggles.
        const QList<QAction *> viewActions = window->ui->menuView->actions();
        // The toggles are counted from the end, so entries added further up do not disturb the
        // test. With 20 actions and 7 docks, docksAt is 13: the toggles are at 13 to 19, the
        // separator at 12 and the submenu at 11.
        const int docksAt = viewActions.size() - docks.size();
        QCOMPARE(viewActions.at(docksAt - 2)->text(), QString("&Toolbars"));
        QVERIFY(viewActions.at(docksAt - 1)->isSeparator());
        QStringList toggles;
        for (int i = docksAt; i < viewActions.size(); ++i)
            toggles << viewActions.at(i)->text();
        QCOMPARE(toggles,
                 QStringList({"File Browser", "File List", "Model Tree", "Card Helper", "Contents Viewer",
                              "Search Results", "Tool Output"}));
    }

    // A new Nastran version reloads the card library before the card helper reads its names.
    void nastranVersionChange()
    {
        QTemporaryDir folder;
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/libraries/NX_Nastran_10.cvl",
                            folder.filePath("NX_Nastran_10.cvl")));
        const QByteArray json = R"({"version": 1, "bulk": [{"name": "ZZCARD", "family": 1, "fields": []}]})";
        QFile tiny(folder.filePath("Tiny.cvl"));
        QVERIFY(tiny.open(QIODevice::WriteOnly));
        // qCompress() puts the length of the plain data before the zlib stream. The window reads
        // the card names from the JSON packed this way.
        tiny.write(qCompress(json));
        tiny.close();
        // The folder is stored before the rescan, which would otherwise look through the previous
        // one.
        DSettings().setValue("rezave/libraryPath", folder.path());
        CardLibrary::rescanFolder();

        auto window = makeWindow();
        const QComboBox *selector = window->cardHelper->findChild<QComboBox *>("comboCardSelector");
        QVERIFY(selector);
        QVERIFY(selector->findText("GRID") >= 0);
        // Takes the part of the options dialog. The value is stored before the signal goes out, so
        // a slot finds the new version whether it reads the setting or its argument.
        DSettings().setValue("rezave/nastranVersion", "Tiny");
        emit window->options->nastranVersionChanged("Tiny");
        QVERIFY(selector->findText("ZZCARD") >= 0);
        // The old names have to be gone as well: the list is replaced and not extended.
        QCOMPARE(selector->findText("GRID"), -1);
    }

    // A card library that cannot be read says why in the status bar at start and on a new
    // choice, and the message goes once a library loads.
    void unreadableLibraryInStatusBar()
    {
        // One whole library, one cut short and one that is no library at all. The last two fail
        // for different reasons, and each has its own message.
        ScratchFolder folder;
        folder.write("NX_Nastran_10.cvl", TestCardLibrary::shippedLibrary());
        const QString cut = folder.write("Cut.cvl", TestCardLibrary::shippedLibrary(true));
        const QString noise = folder.write("Noise.cvl", "\x7f\x13\xa5\x02 not a library at all");
        DSettings().setValue("rezave/libraryPath", folder.path());
        DSettings().setValue("rezave/nastranVersion", "Cut");
        // Both settings are stored by now, so the window constructed next starts with the library
        // that cannot be read.
        CardLibrary::rescanFolder();

        auto window = makeWindow();
        const QString cutError = QString("The card library 'Cut' could not be loaded because the compressed data "
                                         "ends early (the file is cut short); its file is '%1'.")
                                     .arg(QDir::toNativeSeparators(cut));
        QCOMPARE(window->statusBar()->currentMessage(), cutError);
        // Another message takes its place for its while; work under way keeps the bar to itself.
        window->statusBar()->showMessage("Opened 1 file(s).", 50);
        QCOMPARE(window->statusBar()->currentMessage(), QString("Opened 1 file(s)."));
        // The short message expires after 50 ms and the error has to return by itself;
        // QTRY_COMPARE polls until it does.
        QTRY_COMPARE(window->statusBar()->currentMessage(), cutError);
        window->mdiArea->progress->start("Opening");
        QCOMPARE(window->statusBar()->currentMessage(), QString());
        window->statusBar()->showMessage("Step", 10);
        // Waits well past the 10 ms of the message, because its expiry is the moment at which the
        // error could wrongly come back while work is under way.
        QTest::qWait(50);
        QCOMPARE(window->statusBar()->currentMessage(), QString());
        window->mdiArea->progress->stop();
        // No waiting here: stop() has to bring the error back before it returns.
        QCOMPARE(window->statusBar()->currentMessage(), cutError);
        DSettings().setValue("rezave/nastranVersion", "Noise");
        emit window->options->nastranVersionChanged("Noise");
        QCOMPARE(window->statusBar()->currentMessage(),
                 QString("The card library 'Noise' could not be loaded because the data size it states is out "
                         "of range (it is no card library); its file is '%1'.")
                     .arg(QDir::toNativeSeparators(noise)));
        // Going back to a readable library removes the message, although no other message takes
        // its place.
        DSettings().setValue("rezave/nastranVersion", "NX Nastran 10");
        emit window->options->nastranVersionChanged("NX Nastran 10");
        QVERIFY(CardLibrary::isLoaded());
        QCOMPARE(window->statusBar()->currentMessage(), QString());
    }

    // However often the window is shown, the status bar holds the one progress strip.
    void progressStripPlacedOnce()
    {
        auto window = makeWindow();
        // The second round is the one that matters: it would add a second strip if showing the
        // window placed a new one each time.
        for (int i = 0; i < 2; ++i) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            // Lets work that was posted during showing run before the window is hidden again.
            QCoreApplication::processEvents();
            window->hide();
        }
        QCOMPARE(window->statusBar()->findChildren<ProgressWidget *>().size(), 1);
        QCOMPARE(window->mdiArea->progress->parentWidget(), window->statusBar());
        QCOMPARE(window->mdiArea->progress->maximumHeight(), window->lineLabel->height());
    }

    void pasteCardsFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("strict");
        QTest::addColumn<bool>("free");
        QTest::addColumn<bool>("large");
        QTest::addColumn<bool>("precision");
        // One number holds three of the choices: 4 is maximum precision alone, and 7 adds free
        // format and large fields to it. Strictness is not part of the number and has a key of its
        // own.
        QTest::newRow("0: small fixed") << 0 << false << false << false << false;
        QTest::newRow("4: small fixed, max precision, strict") << 4 << true << false << false << true;
        QTest::newRow("7: large free, max precision") << 7 << false << true << true << true;
    }

    void pasteCardsFormat()
    {
        QFETCH(int, format);
        QFETCH(bool, strict);
        QFETCH(bool, free);
        QFETCH(bool, large);
        QFETCH(bool, precision);
        {
            // The braces end this settings object before the window is constructed and reads the
            // values.
            DSettings settings;
            settings.setValue("pasteCardsFormat", format);
            settings.setValue("pasteCardsStrict", strict);
        }
        auto window = makeWindow();
        // Both actions of a pair are checked, so a state with neither or both of them chosen fails
        // too.
        QCOMPARE(action(*window, "actionEditPasteCardsFree")->isChecked(), free);
        QCOMPARE(action(*window, "actionEditPasteCardsFixed")->isChecked(), !free);
        QCOMPARE(action(*window, "actionEditPasteCardsLarge")->isChecked(), large);
        QCOMPARE(action(*window, "actionEditPasteCardsSmall")->isChecked(), !large);
        QCOMPARE(action(*window, "actionEditPasteCardsPrecision")->isChecked(), precision);
        QCOMPARE(action(*window, "actionEditPasteCardsStrict")->isChecked(), strict);
    }

    // The options' reset flag: cleared by the next construction, which still restores what is
    // stored; set at closing, it keeps geometry and state from being saved.
    void resetFlag()
    {
        {
            // A first window, closed and destroyed in this block, leaves a stored geometry whose
            // size differs from that of a first start.
            auto window = makeWindow();
            window->resize(640, 480);
            QVERIFY(window->close());
        }
        QVERIFY(DSettings().contains("mainWindowState"));
        DSettings().setValue("mainWindowReset", true);

        auto window = makeWindow();
        QCOMPARE(stored("mainWindowReset"), QVariant(false));
        // The flag alone does not bring back the default size: what was stored at closing is still
        // restored.
        QCOMPARE(window->size(), QSize(640, 480));

        {
            DSettings settings;
            // The flag is set after construction, which would have cleared it. The old geometry
            // and state are removed so that anything found under these keys later was written by
            // this closing.
            settings.setValue("mainWindowReset", true);
            settings.remove("mainWindowGeometry");
            settings.remove("mainWindowState");
        }
        // The action is checked at a first start, so a stored false can only come from this
        // closing. It shows that the flag holds back the geometry and state but not the other
        // settings.
        action(*window, "actionSearchQuickFindAll")->setChecked(false);
        QVERIFY(window->close());
        QVERIFY(!DSettings().contains("mainWindowGeometry"));
        QVERIFY(!DSettings().contains("mainWindowState"));
        QCOMPARE(stored("search/optQuickFindAll"), QVariant(false));
    }

    void closingWithUnsavedDocument()
    {
        auto window = makeWindow();
        window->show();
        QVERIFY(openNewDocument(*window, "GRID,1\n"));

        {
            ModalAnswerer cancel;
            // The answer is arranged beforehand because close() does not return until the box is
            // gone. QVERIFY_ANSWERED then checks that the box really came up.
            cancel.press(QMessageBox::Cancel);
            QVERIFY(!window->close());
            QVERIFY_ANSWERED(cancel);
        }
        QVERIFY(window->isVisible());
        // A cancelled closing leaves no trace: nothing may be stored before the question about the
        // document is settled.
        QVERIFY(!DSettings().contains("mainWindowGeometry"));
        QVERIFY(!DSettings().contains("mainWindowState"));
        QVERIFY(!DSettings().contains("search/optQuickFindAll"));

        ModalAnswerer no;
        no.press(QMessageBox::No);
        QVERIFY(window->close());
        QVERIFY_ANSWERED(no);
        QVERIFY(!window->isVisible());
        // The closed window still exists, as the pointer owns it, and can be asked for the bytes
        // it should have stored.
        QCOMPARE(stored("mainWindowGeometry").toByteArray(), window->saveGeometry());
        // The version number is part of the saved bytes, so the 0 has to be the one the window
        // uses.
        QCOMPARE(stored("mainWindowState").toByteArray(), window->saveState(0));
        QCOMPARE(stored("search/optQuickFindAll"), QVariant(true));
    }

    void outputColours_data()
    {
        // Some expected colours come from the application's palette and follow its theme; the
        // others are fixed values.
        const QPalette palette = QApplication::palette();
        QTest::addColumn<QString>("dock");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QColor>("colour"); // invalid: not coloured
        QTest::addColumn<bool>("bold");
        QTest::newRow("total, search") << "Search Results"
                                       << "TOTAL: 3" << palette.color(QPalette::Text) << true;
        // The same text as in the row above, but in the other pane: the total line stands out only
        // among the search results.
        QTest::newRow("total, tool") << "Tool Output"
                                     << "TOTAL: 3" << QColor() << false;
        QTest::newRow("no occurrences") << "Search Results"
                                        << "  file: 'a.bdf', No occurrences found"
                                        << palette.color(QPalette::Disabled, QPalette::Text) << false;
        QTest::newRow("error, search") << "Search Results"
                                       << "  ERROR: bad" << QColor("#ff0000") << false;
        QTest::newRow("actions") << "Tool Output"
                                 << "Actions: check" << palette.color(QPalette::Link) << true;
        // This line also contains the words of the plain duplicate row below, so it would get that
        // row's colour if the shorter text were matched first.
        QTest::newRow("secondary duplicate") << "Tool Output"
                                             << "  SECONDARY DUPLICATE 12" << QColor("#008080") << false;
        QTest::newRow("duplicate") << "Tool Output"
                                   << "  DUPLICATE 12" << QColor("#808000") << false;
        QTest::newRow("missing") << "Tool Output"
                                 << "  MISSING 7" << QColor("#800000") << false;
        QTest::newRow("nothing found") << "Tool Output"
                                       << "   No cards found." << palette.color(QPalette::Disabled, QPalette::Text)
                                       << false;
        QTest::newRow("canceled") << "Tool Output"
                                  << "  *** CANCELED BY USER ***" << QColor(255, 140, 0) << false;
        QTest::newRow("plain line") << "Tool Output"
                                    << "  file.bdf" << QColor() << false;
    }

    void outputColours()
    {
        QFETCH(QString, dock);
        QFETCH(QString, line);
        QFETCH(QColor, colour);
        QFETCH(bool, bold);
        auto window = makeWindow();
        Output *output = dock == "Search Results" ? window->searchResults : window->toolOutput;
        output->appendText(line);
        // Looks at the last character, so the format has to reach the end of the line: for "TOTAL:
        // 3" that is position 7, the digit.
        const QTextCharFormat format = lastLineFormat(output, line.size() - 1);
        // An invalid colour in the row means that the highlighter sets no foreground at all, which
        // is not the same as setting the normal text colour.
        if (colour.isValid())
            QCOMPARE(format.foreground().color(), colour);
        else
            QVERIFY(!format.hasProperty(QTextFormat::ForegroundBrush));
        QCOMPARE(format.fontWeight() == QFont::Bold, bold);
    }

    void outputLinksOpenFiles()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("linked.bdf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("GRID,1\n");
        file.close();
        auto window = makeWindow();
        emit window->toolOutput->goToFileRequested(path);
        QCOMPARE(window->mdiArea->subWindowList().size(), 1);
        // The line and the columns count from 0 and the end column is not included: 1 to 3 in
        // "GRID,1" selects "RI". The file is already open, so the number of subwindows stays at
        // one.
        emit window->searchResults->goToLineRequested(path, 0, 1, 3);
        QCOMPARE(window->mdiArea->subWindowList().size(), 1);
        QCOMPARE(window->mdiArea->currentSubWindow()->editor->textCursor().selectedText(), QString("RI"));
    }

    // The file list shows the open files, follows the active one and activates the one chosen.
    void fileListRows()
    {
        QTemporaryDir folder;
        QStringList paths;
        for (const char *name : {"a.bdf", "b.bdf"}) {
            paths << folder.filePath(name);
            QFile file(paths.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("GRID,1\n");
        }
        auto window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // The call returns the paths that were opened. The last one becomes the active document,
        // which is why b.bdf is the selected row below.
        QCOMPARE(window->mdiArea->addFiles(paths), paths);
        const QListView *view = window->fileList->findChild<QListView *>("listView");
        QVERIFY(view);
        QCOMPARE(view->model()->rowCount(), 2);
        QCOMPARE(selectedName(view), QString("b.bdf"));

        // Emitted as if the user had chosen the row. The selection is checked afterwards too,
        // since the list has to follow the area back.
        emit window->fileList->fileActivated(DFileFactory::getFile(paths.first()));
        QCOMPARE(window->mdiArea->currentSubWindow()->file(), DFileFactory::getFile(paths.first()));
        QCOMPARE(selectedName(view), QString("a.bdf"));
    }

    // Slots named after a form object are connected by name: a misspelt one is not.
    void slotsConnectedByName()
    {
        auto window = makeWindow();
        const QMetaObject *meta = window->metaObject();
        // Starting at methodOffset() leaves out the methods inherited from QMainWindow and its
        // bases.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod slot = meta->method(i);
            const QString name = QString::fromLatin1(slot.name());
            if (!name.startsWith("on_"))
                continue;
            // Splits at the last underscore, as an object name may contain some itself. In
            // "on_actionFileNew_triggered" the split is at 16, which gives the object
            // "actionFileNew" and the signal "triggered".
            const int split = name.lastIndexOf('_');
            const QString objectName = name.mid(3, split - 3);
            const QByteArray signalName = name.mid(split + 1).toLatin1();
            const QObject *object = window->findChild<QObject *>(objectName);
            QVERIFY2(object, qPrintable(name));
            const QMetaObject *objectMeta = object->metaObject();
            bool connected = false;
            // Starts at 0 and not at the offset, because the signal may be inherited by the
            // object's class.
            for (int j = 0; j < objectMeta->methodCount(); ++j) {
                const QMetaMethod signal = objectMeta->method(j);
                // A signal with a default argument or with overloads appears several times under
                // one name. Only those whose arguments fit the slot count, and one connected among
                // them is enough.
                if (signal.methodType() == QMetaMethod::Signal && signal.name() == signalName
                    && QMetaObject::checkConnectArgs(signal, slot))
                    connected = connected || SignalProbe::connected(object, signal);
            }
            QVERIFY2(connected, qPrintable(name));
        }
    }

    // The form gives no shortcut to an action that gets a standard key; the window sets the keys.
    void standardKeys()
    {
        // The form set up on a plain QMainWindow shows what the form file alone assigns, without
        // anything the main window adds.
        QMainWindow bare;
        Ui::MainWindow form;
        form.setupUi(&bare);
        auto window = makeWindow();
        for (const auto &entry : standardKeyActions) {
            QVERIFY2(bare.findChild<QAction *>(entry.first)->shortcut().isEmpty(), qPrintable(entry.first));
            // A standard key without a binding on the platform gives an empty sequence on both
            // sides and would pass. The check of Copy after the loop makes sure that the keys are
            // not simply all empty.
            QCOMPARE(action(*window, entry.first)->shortcut(), QKeySequence(entry.second));
        }
        QVERIFY(!action(*window, "actionEditCopy")->shortcut().isEmpty());
        QCOMPARE(action(*window, "actionEditBlockMode")->shortcut(), QKeySequence("Ctrl+B"));
    }

    void statusTipsAreToolTips()
    {
        auto window = makeWindow();
        // The name pattern and the limit to direct children leave out actions that Qt or other
        // widgets create, such as the toggles of the docks.
        const QList<QAction *> actions
            = window->findChildren<QAction *>(QRegularExpression("^action"), Qt::FindDirectChildrenOnly);
        // A lower bound, so that a changed naming scheme cannot leave the loop below with nothing
        // to compare.
        QVERIFY(actions.size() > 70);
        // toolTip() falls back to the action's text when none is set, but statusTip() does not. An
        // action with neither therefore fails here.
        for (const QAction *action : actions)
            QCOMPARE(action->statusTip(), action->toolTip());
    }

    void dragEnter_data()
    {
        QTest::addColumn<bool>("uris");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("uri list") << true << true;
        QTest::newRow("plain text") << false << false;
    }

    void dragEnter()
    {
        QFETCH(bool, uris);
        QFETCH(bool, accepted);
        auto window = makeWindow();
        QMimeData data;
        // Both rows offer the same path, once as a URL and once as text, so only the kind of data
        // decides.
        if (uris)
            data.setUrls({QUrl::fromLocalFile("/tmp/a.bdf")});
        else
            data.setText("/tmp/a.bdf");
        QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent() delivers at once, so the mime data on the stack outlives its use and the
        // accepted state can be read on the next line.
        QCoreApplication::sendEvent(window.get(), &event);
        QCOMPARE(event.isAccepted(), accepted);
    }

    // What's This mode is left at once (this test has no help collection: the window says so).
    void whatsThisLeftAtOnce()
    {
        auto window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QWhatsThis::enterWhatsThisMode();
        // No events are processed in between, so the window has to leave the mode within the call
        // that enters it. Qt sets an override cursor for the mode, and that has to be gone as
        // well.
        QVERIFY(!QWhatsThis::inWhatsThisMode());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void lineLabel_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("line");
        // The number is padded on the left to five characters. The six digits of the second row
        // exceed that and are shown in full, not cut.
        QTest::newRow("first line") << 1 << "    1";
        QTest::newRow("longer than the field") << 123456 << "123456";
    }

    void lineLabel()
    {
        QFETCH(int, lines);
        QFETCH(QString, line);
        auto window = makeWindow();
        MdiSubWindow *sub = openNewDocument(*window, QString(lines - 1, '\n'));
        QVERIFY(sub);
        sub->editor->moveCursor(QTextCursor::End);
        window->updateStatusBar();
        QCOMPARE(window->lineLabel->text(), line);
        QCOMPARE(window->columnLabel->text(), QString("    1"));

        // However long, the number stands apart from "LF" before it: two blanks at least.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
        const QLabel *endings = window->lineEndingsLabel;
        const QFontMetrics metrics(endings->font());
        // The trailing blanks are taken off so that the measured end is that of the visible text.
        QString shown = endings->text();
        while (shown.endsWith(' '))
            shown.chop(1);
        const int lfEnd = endings->x() + endings->contentsRect().left() + metrics.horizontalAdvance(shown);
        const QLabel *number = window->lineLabel;
        // "    1" has 5 characters and 1 after trimming, so 4 blanks precede the digit and their
        // width is added to its start. For "123456" there are none.
        const int leading = number->text().size() - number->text().trimmed().size();
        const int digitsStart
            = number->x() + number->contentsRect().left() + metrics.horizontalAdvance(QString(leading, ' '));
        // x() is relative to the parent, so the two positions can be compared only while both
        // labels sit in the same one. Both texts are measured with the font of the line endings
        // label.
        QVERIFY2(digitsStart - lfEnd >= 2 * metrics.horizontalAdvance(' '),
                 qPrintable(QString::number(digitsStart - lfEnd)));
    }

    void insertLabelFollowsArea()
    {
        auto window = makeWindow();
        const QString inactive = window->insertLabel->styleSheet();
        // The area's state is set directly and announced by its signal, so the test needs no
        // document and covers just the way from the signal to the label.
        window->mdiArea->insertMode = true;
        emit window->mdiArea->statusChanged();
        QVERIFY(window->insertLabel->styleSheet() != inactive);
        // The encoding label serves as the model of an active label, so no style text is repeated
        // here.
        QCOMPARE(window->insertLabel->styleSheet(), window->encodingLabel->styleSheet());
    }

    void readOnlyDoubleClick()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("deck.bdf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("GRID,1\n") > 0);
        file.close();
        auto window = makeWindow();
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QVERIFY(window->mdiArea->addFile(path));
        Editor *editor = window->mdiArea->currentSubWindow()->editor;
        QAction *readOnly = action(*window, "actionConfigureReadOnly");
        // The first double click switches read-only on and the second one off again. After each,
        // the action, the editor and the label have to agree, as all three show the same state.
        QTest::mouseDClick(window->readOnlyLabel, Qt::LeftButton);
        QVERIFY(readOnly->isChecked());
        QVERIFY(editor->isReadOnly());
        QVERIFY(window->readOnlyLabel->isActive());
        QTest::mouseDClick(window->readOnlyLabel, Qt::LeftButton);
        QVERIFY(!readOnly->isChecked());
        QVERIFY(!editor->isReadOnly());
        QVERIFY(!window->readOnlyLabel->isActive());
    }

    void capsDoubleClickChangesNothing()
    {
        auto window = makeWindow();
        const QString look = window->capsLabel->styleSheet();
        QSignalSpy triggered(window->capsLabel, &ClickLabel::triggered);
        QTest::mouseDClick(window->capsLabel, Qt::LeftButton);
        // Shows that the double click reached the label; otherwise the unchanged look below would
        // prove nothing.
        QCOMPARE(triggered.size(), 1);
        QCOMPARE(window->capsLabel->styleSheet(), look);
        QCOMPARE(window->capsLabel->styleSheet(), window->readOnlyLabel->styleSheet());
    }
};

// Names and keys that standardKeys() goes through; their order does not matter. A name has to
// exist in the form, since the result of the lookup there is used without a check.
const QList<QPair<QString, QKeySequence::StandardKey>> TestMainWindow::standardKeyActions = {
    {"actionFileNew", QKeySequence::New},
    {"actionFileOpen", QKeySequence::Open},
    {"actionFileSave", QKeySequence::Save},
    {"actionFileSaveAs", QKeySequence::SaveAs},
    {"actionFileClose", QKeySequence::Close},
    {"actionFilePrint", QKeySequence::Print},
    {"actionFileQuit", QKeySequence::Quit},
    {"actionEditCut", QKeySequence::Cut},
    {"actionEditCopy", QKeySequence::Copy},
    {"actionEditPaste", QKeySequence::Paste},
    {"actionEditDelete", QKeySequence::Delete},
    {"actionEditUndo", QKeySequence::Undo},
    {"actionEditRedo", QKeySequence::Redo},
    {"actionSearchFind", QKeySequence::Find},
    {"actionSearchQuickFindNext", QKeySequence::FindNext},
    {"actionSearchQuickFindPrevious", QKeySequence::FindPrevious},
    {"actionViewZoomIn", QKeySequence::ZoomIn},
    {"actionViewZoomOut", QKeySequence::ZoomOut},
    {"actionHelpTopics", QKeySequence::HelpContents},
};

// The tests create widgets, so they need the QApplication that this macro sets up.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
