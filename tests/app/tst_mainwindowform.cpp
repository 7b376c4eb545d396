/*
 * Checks the widgets, menus and actions that the generated setupUi() puts on a bare QMainWindow,
 * without the program's own window class behind them. init() builds a fresh window and form before
 * each test function and each data row, and cleanup() drops both, so a change made in one test
 * cannot reach the next. The container tests flatten menus and bars into strings of object names,
 * while others compare properties directly. The icon test also reads the .ui source, which tells
 * it which pictures to expect, and the pictures and translation come from compiled resources.
 */
#include "ui_mainwindow.h"

#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

#include <memory>

// The main window's form built on a plain window, as it leaves setupUi.
class TestMainWindowForm : public QObject
{
    Q_OBJECT

private:
    // Owns, as their parent, the widgets and actions that setupUi() creates; ui holds only plain
    // pointers to them.
    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<Ui::MainWindow> ui;

    // A menu's, menu bar's or tool bar's entries: object names, "-" for separators.
    static QStringList entries(const QWidget *container)
    {
        // actions() gives the entries in display order. A submenu appears there as its menu's own
        // action, which has no object name from the form, so the menu's name stands in for it:
        // File gives "... actionFileClose menuConfigure - menuModel_Files ...".
        QStringList names;
        for (const QAction *action : container->actions()) {
            if (action->isSeparator())
                names << "-";
            else if (action->menu())
                names << action->menu()->objectName();
            else
                names << action->objectName();
        }
        return names;
    }

    // QIcon has no equality operator, so two icons are compared by the pixels they render at one
    // fixed size.
    static QImage picture(const QIcon &icon) { return icon.pixmap(16, 16).toImage(); }

private slots:
    // Registers the compiled resource by hand, as is needed when it is linked from a static
    // library. It runs before the first init(), so the pictures are there when setupUi() makes the
    // icons.
    void initTestCase() { Q_INIT_RESOURCE(mainwindow); }

    void init()
    {
        window = std::make_unique<QMainWindow>();
        ui = std::make_unique<Ui::MainWindow>();
        ui->setupUi(window.get());
    }

    void cleanup()
    {
        // This frees only the struct of pointers; the widgets go with the window on the next line,
        // so ui never points at deleted widgets.
        ui.reset();
        window.reset();
    }

    // Each row pairs a container's object name with its entries, joined by single spaces in
    // display order. Moving, adding or removing an entry in the form therefore needs the same
    // change in the row.
    void containers_data()
    {
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("expected");
        QTest::newRow("menu bar") << "menubar"
                                  << "menuFile menuEdit menuSearch menuView menuTools menuHelp";
        QTest::newRow("File") << "menuFile"
                              << "actionFileNew actionFileOpen actionFileSave actionFileSaveAs actionFileRevert "
                                 "actionFileClose menuConfigure - menuModel_Files - menuAll_Files - actionFilePrint - "
                                 "menuRecentFiles - actionFileQuit";
        QTest::newRow("Configure") << "menuConfigure"
                                   << "actionConfigureReadOnly - actionConfigureModelFile actionConfigureResultFile - "
                                      "actionConfigureEncoding actionConfigureLineEndings";
        QTest::newRow("Model Files") << "menuModel_Files"
                                     << "actionFileOpenModel actionFileSaveModel actionFileRevertModel "
                                        "actionFileCloseModel";
        QTest::newRow("All Files") << "menuAll_Files"
                                   << "actionFileSaveAll actionFileRevertAll actionFileCloseAll";
        QTest::newRow("Recent Files") << "menuRecentFiles"
                                      << "";
        QTest::newRow("Edit") << "menuEdit"
                              << "actionEditUndo actionEditRedo - actionEditCut actionEditCopy actionEditPaste "
                                 "actionEditCutTagged actionEditCopyTagged - actionEditBlockMode - actionEditComment "
                                 "actionEditUncomment - actionEditPasteCards";
        // The batch search action closes this menu and is also an entry of Tools, so a change to
        // that one action shows in both places.
        QTest::newRow("Search") << "menuSearch"
                                << "actionSearchFind actionSearchQuickFind actionSearchQuickFindNext "
                                   "actionSearchQuickFindPrevious - actionSearchTagAdd actionSearchTagRemove "
                                   "actionSearchTagToggle - actionToolsBatchSearch";
        // The final "-" is a separator with nothing after it in the form; entries() reports it
        // like any other, so it has to stay in the expected text.
        QTest::newRow("View") << "menuView"
                              << "actionViewZoomIn actionViewZoomOut - actionViewLineWrap actionViewFormattingMarks "
                                 "actionViewLineNumbers actionViewLineHighlighting actionViewGridlines "
                                 "actionViewSyntaxHighlighting - actionViewNextTab actionViewPreviousTab -";
        QTest::newRow("Tools") << "menuTools"
                               << "actionToolsModifyFiles actionToolsConsolidateFiles actionToolsProcess "
                                  "actionToolsCheckSyntax actionToolsCrossreference actionToolsParse "
                                  "actionToolsTemplate actionToolsDebug actionToolsBatchSearch - actionToolsOptions";
        QTest::newRow("Help") << "menuHelp"
                              << "actionHelpTopics actionHelpSupport actionHelpCheckUpdate - actionHelpAbout";
        QTest::newRow("File bar") << "toolBarFile"
                                  << "actionFileNew actionFileOpen actionFileSave";
        QTest::newRow("Edit bar") << "toolBarEdit"
                                  << "actionEditUndo actionEditRedo - actionEditCut actionEditCopy actionEditPaste - "
                                     "actionEditComment actionEditUncomment";
        QTest::newRow("Search bar") << "toolBarSearch"
                                    << "actionSearchFind - actionSearchTagAdd actionSearchTagRemove "
                                       "actionSearchTagToggle - actionSearchQuickFindOptions actionSearchQuickFindNext "
                                       "actionSearchQuickFindPrevious";
        QTest::newRow("View bar") << "toolBarView"
                                  << "actionViewLineWrap actionViewFormattingMarks actionViewLineNumbers "
                                     "actionViewLineHighlighting actionViewGridlines actionViewSyntaxHighlighting";
    }

    void containers()
    {
        QFETCH(QString, container);
        QFETCH(QString, expected);
        // The search goes down the whole object tree, so it reaches submenus as well as bars. A
        // name that the form lacks gives null, and the check stops the row before entries() would
        // dereference it.
        const auto *widget = window->findChild<QWidget *>(container);
        QVERIFY(widget);
        QCOMPARE(entries(widget).join(' '), expected);
    }

    void containerPlaces()
    {
        QCOMPARE(window->objectName(), "MainWindow");
        // The window is never shown here, so this is still the size that setupUi() gave it, before
        // any layout or window manager could alter it.
        QCOMPARE(window->size(), QSize(800, 600));
        QVERIFY(window->acceptDrops());
        QCOMPARE(window->centralWidget(), ui->centralwidget);
        QCOMPARE(window->menuBar(), ui->menubar);
        QCOMPARE(window->statusBar(), ui->statusbar);
        // In the form these two sit in the central widget and in no tool bar, which is why the
        // tool bar rows of containers() have no entry for them.
        QCOMPARE(ui->spinBoxViewZoom->parentWidget(), ui->centralwidget);
        QCOMPARE(ui->comboSearchQuickFind->parentWidget(), ui->centralwidget);
        // containers() sees only that File lists these menus; this checks that File is their
        // parent too.
        for (QMenu *menu : {ui->menuConfigure, ui->menuModel_Files, ui->menuAll_Files, ui->menuRecentFiles})
            QCOMPARE(menu->parent(), ui->menuFile);
        // Titles and bars are matched by index, for example "Search" with toolBarSearch at 2, so
        // both lists must keep the same order and length.
        const QStringList titles = {"File", "Edit", "Search", "View"};
        const QList<QToolBar *> bars = {ui->toolBarFile, ui->toolBarEdit, ui->toolBarSearch, ui->toolBarView};
        for (int i = 0; i < bars.size(); ++i) {
            QCOMPARE(bars.at(i)->windowTitle(), titles.at(i));
            QCOMPARE(window->toolBarArea(bars.at(i)), Qt::TopToolBarArea);
        }
    }

    // Every picture the form names is in the resource, and the window icon and splash exist.
    void iconsResolve()
    {
        // The form is read from the source tree, so the build has to define CORVALE_SOURCE_DIR as
        // a string literal that joins with the path after it.
        QFile form(CORVALE_SOURCE_DIR "/forms/mainwindow.ui");
        QVERIFY(form.open(QIODevice::ReadOnly));
        const QString xml = QString::fromUtf8(form.readAll());
        // Captures an action's name and the path of its picture. The lookahead refuses to step
        // over </action>: without it, an action that has no icon would be paired with the picture
        // of the next action that has one. The dot must match line breaks because an action
        // element spans several lines.
        QRegularExpression iconPattern("<action name=\"(\\w+)\">(?:(?!</action>).)*?<normaloff>(:/icons/[\\w.]+)<",
                                       QRegularExpression::DotMatchesEverythingOption);
        int count = 0;
        for (auto it = iconPattern.globalMatch(xml); it.hasNext(); ++count) {
            const auto match = it.next();
            const auto *action = window->findChild<QAction *>(match.captured(1));
            QVERIFY2(action, qPrintable(match.captured(1)));
            // The file is loaded on its own before the action's icon is looked at, so the failure
            // message tells the cases apart: a path means the resource lacks a readable picture,
            // an action name means the icon was not set.
            QVERIFY2(!QImage(match.captured(2)).isNull(), qPrintable(match.captured(2)));
            QVERIFY2(!action->icon().isNull(), qPrintable(match.captured(1)));
        }
        // The exact count also catches a pattern that matches nothing, with which the loop above
        // would pass without checking a single icon.
        QCOMPARE(count, 52); // 51 pictures; Quick Find shares the picture of Find
        QCOMPARE(picture(ui->actionSearchQuickFind->icon()), picture(ui->actionSearchFind->icon()));
        QVERIFY(!QImage(":/icons/icon.png").isNull());
        QVERIFY(!QImage(":/icons/splash.png").isNull());
    }

    // Nothing is checked or disabled.
    void initialStates()
    {
        QStringList checkable;
        QStringList disabled;
        // The name pattern picks the form's own actions and leaves out separators and the actions
        // that Qt makes for menus and tool bars. The 79 include actions that stand in no menu or
        // bar, such as actionEditPasteCardsFixed.
        const auto actions = window->findChildren<QAction *>(QRegularExpression("^action"));
        QCOMPARE(actions.size(), 79);
        for (const QAction *action : actions) {
            QVERIFY2(!action->isChecked(), qPrintable(action->objectName()));
            if (action->isCheckable())
                checkable << action->objectName();
            if (!action->isEnabled())
                disabled << action->objectName();
        }
        // Sorting makes the result independent of the order in which the form creates its actions.
        // A new checkable action belongs at its sorted place in the expected text.
        checkable.sort();
        QCOMPARE(
            checkable.join(' '),
            "actionConfigureModelFile actionConfigureReadOnly actionConfigureResultFile actionEditBlockMode "
            "actionEditInsertMode actionEditPasteCardsFixed actionEditPasteCardsFree actionEditPasteCardsLarge "
            "actionEditPasteCardsPrecision actionEditPasteCardsSmall actionEditPasteCardsStrict actionSearchFind "
            "actionSearchQuickFindAll actionSearchQuickFindIgnoreComments actionSearchQuickFindMatchCase "
            "actionSearchQuickFindMatchWholeWords actionSearchQuickFindRegularExpression actionViewFormattingMarks "
            "actionViewGridlines actionViewLineHighlighting actionViewLineNumbers actionViewLineWrap "
            "actionViewSyntaxHighlighting");
        QCOMPARE(disabled, QStringList());
    }

    // The form's own shortcuts; every other action has none before the window sets standard keys.
    void shortcuts()
    {
        const QMap<QString, QString> expected = {
            {"actionConfigureReadOnly", "Ctrl+R"},
            {"actionEditBlockMode", "Ctrl+B"},
            {"actionEditComment", "Ctrl+4"},
            {"actionEditUncomment", "Ctrl+Shift+4"},
            {"actionSearchQuickFind", "Ctrl+Shift+F"},
            {"actionSearchTagAdd", "Ctrl+T"},
            {"actionSearchTagRemove", "Ctrl+Shift+T"},
            {"actionSearchTagToggle", "Ctrl+Alt+T"},
            {"actionToolsBatchSearch", "Ctrl+Alt+F"},
            {"actionViewNextTab", "Ctrl+Tab"},
            {"actionViewPreviousTab", "Ctrl+Shift+Tab"},
            {"actionEditPasteCardsNow", "Ctrl+Shift+V"},
        };
        // value() gives an empty string for an action that the map does not list, and an action
        // without a shortcut converts to an empty string as well, so one comparison covers both
        // kinds. PortableText keeps the key names the same on every platform and in every
        // language.
        for (const QAction *action : window->findChildren<QAction *>(QRegularExpression("^action")))
            QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), expected.value(action->objectName()));
    }

    void zoomAndQuickFind()
    {
        QSpinBox *zoom = ui->spinBoxViewZoom;
        QCOMPARE(zoom->focusPolicy(), Qt::ClickFocus);
        // With this mode a typed 5, which is below the minimum of 10, becomes 10 when editing ends
        // instead of going back to the previous value.
        QCOMPARE(zoom->correctionMode(), QAbstractSpinBox::CorrectToNearestValue);
        // Minimum, maximum, step and starting value in one comparison: one step up from the
        // initial 100 gives 110.
        QCOMPARE(QList<int>({zoom->minimum(), zoom->maximum(), zoom->singleStep(), zoom->value()}),
                 QList<int>({10, 500, 10, 100}));
        QCOMPARE(zoom->suffix(), "%");
        QCOMPARE(zoom->toolTip(), "Zoom editor document by specified percentage");
        QVERIFY(ui->comboSearchQuickFind->isEditable());
        QCOMPARE(ui->comboSearchQuickFind->minimumContentsLength(), 17);
    }

    // The built-in English translation serves an English locale and keeps the texts.
    void translation()
    {
        QTranslator translator;
        // load() tries the locale's more specific names first and then shorter ones, so en_GB can
        // be served by corvale_en.qm. The translator is not installed, so other tests keep the
        // plain texts.
        QVERIFY(translator.load(QLocale(QLocale::English, QLocale::UnitedKingdom), "corvale", "_", ":/translations"));
        QVERIFY(QFile::exists(":/translations/corvale_en.qm"));
        // The source text is the lookup key and must match the form letter for letter, spelling
        // included. translate() returns an empty string for a text it does not hold, so getting
        // the same text back proves that the entry exists.
        QCOMPARE(translator.translate("MainWindow", "Cut taged lines to clipboard"), "Cut taged lines to clipboard");
        QCOMPARE(translator.translate("MainWindow", "&File"), "&File");
    }
};

// Creates the QApplication that widgets need. The class is defined in a .cpp, so its moc output
// has to be included after it.
QTEST_MAIN(TestMainWindowForm)
#include "tst_mainwindowform.moc"
