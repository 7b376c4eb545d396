#include "editor/filelist.h"
#include "mainwindowfixture.h"
#include "modeltree/contentsviewer.h"
#include "modeltree/modeltree.h"
#include "search/searchdialog.h"
#include "tests/support/modalanswerer.h"
#include "ui_mainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <functional>

namespace {

// A menu's entries, "-" for separators and hidden entries.
QStringList entryTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (const QAction *action : actions)
        texts << (action->isSeparator() || !action->isVisible() ? QStringLiteral("-") : action->text());
    return texts;
}

// The entries of the first menu that pops up while run() works; the menu is closed then.
QStringList poppedMenu(const std::function<void()> &run)
{
    QStringList seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll.stop();
        seen = entryTexts(menu->actions());
        menu->close();
    });
    poll.start();
    run();
    if (!QTest::qWaitFor([&] { return !poll.isActive(); }, 2000))
        qWarning("no menu popped up");
    return seen;
}

// The mnemonic letters that more than one entry of the menu claims, as "&X: entry, entry".
QStringList sharedMnemonics(const QStringList &entries)
{
    QMap<QChar, QStringList> byLetter;
    for (const QString &text : entries) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(text);
        if (!mnemonic.isEmpty())
            byLetter[QChar(mnemonic[0] & ~Qt::ALT).toUpper()] << text;
    }
    QStringList shared;
    for (auto it = byLetter.cbegin(); it != byLetter.cend(); ++it) {
        if (it.value().size() > 1)
            shared << QStringLiteral("&%1: %2").arg(it.key(), it.value().join(QStringLiteral(", ")));
    }
    return shared;
}

} // namespace

// What the keyboard does in the main window and its dialogs: the field that has the focus when a
// dialog opens, Shift+F10 for the context menus, and the mnemonics of the menus.
class TestMainWindowKeys : public QObject
{
    Q_OBJECT

    MainWindowFixture fixture;

    static const char *const model;

    // The offscreen platform activates no window when a dialog goes: the user's click does.
    void activateMainWindow()
    {
        fixture.window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), fixture.window.get());
    }

private slots:
    void initTestCase() { MainWindowFixture::nameApplication(); }

    void init() { MainWindowFixture::resetSettings(); }

    void cleanup() { fixture.close(); }

    // Find and Replace, then typing: the text goes into "Find what", replacing what it held.
    void findTypesIntoFindWhat()
    {
        MainWindow &window = fixture.show();
        fixture.open("model.dat", model);
        QTRY_COMPARE(QApplication::focusWidget(), fixture.editor());
        auto *textFind = window.searchDialog->findChild<QPlainTextEdit *>("textFind");
        for (const QString &typed : {QStringLiteral("GRID"), QStringLiteral("CQUAD4")}) {
            fixture.action("actionSearchFind")->trigger();
            // A modeless dialog counts as active with its parent: wait for the activation itself.
            QTRY_COMPARE(QApplication::activeWindow(), window.searchDialog);
            QTest::keyClicks(QApplication::focusWidget(), typed);
            QCOMPARE(textFind->toPlainText(), typed);
            // Elsewhere in the dialog before it closes: it opens on the field again.
            window.searchDialog->findChild<QPushButton *>("pbClose")->setFocus();
            fixture.action("actionSearchFind")->trigger();
            QTRY_VERIFY(!window.searchDialog->isVisible());
            activateMainWindow();
        }
    }

    void toolDialogFocus_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("dialogClass");
        QTest::addColumn<QString>("scopeButton"); // checked before the second opening; empty: none
        QTest::addColumn<QString>("field");
        QTest::newRow("batch search") << "actionToolsBatchSearch"
                                      << "BatchSearch"
                                      << ""
                                      << "tableBatch";
        QTest::newRow("template") << "actionToolsTemplate"
                                  << "TemplateDialog"
                                  << ""
                                  << "comboCsvPath";
        QTest::newRow("process") << "actionToolsProcess"
                                 << "ProcessDialog"
                                 << ""
                                 << "comboExePath";
        QTest::newRow("parse") << "actionToolsParse"
                               << "ParseDialog"
                               << ""
                               << "tableParse";
        QTest::newRow("cross-reference") << "actionToolsCrossreference"
                                         << "CrossReferenceDialog"
                                         << ""
                                         << "ctwMissing";
        QTest::newRow("syntax, folder") << "actionToolsCheckSyntax"
                                        << "SyntaxDialog"
                                        << "rbFolderFiles"
                                        << "comboFolder";
        QTest::newRow("modify, folder") << "actionToolsModifyFiles"
                                        << "ModifyDialog"
                                        << "rbFolderFiles"
                                        << "comboFolder";
    }

    // Each opening focuses the dialog's first field, also after the focus was elsewhere at closing.
    void toolDialogFocus()
    {
        QFETCH(QString, action);
        QFETCH(QString, dialogClass);
        QFETCH(QString, scopeButton);
        QFETCH(QString, field);
        fixture.show();
        fixture.open("model.dat", model);
        for (int opening = 0; opening < 2; ++opening) {
            QString focused;
            ModalAnswerer answerer;
            answerer.answer(dialogClass, [&](QWidget *dialog) {
                if (!QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); }, 1000))
                    qWarning("the dialog did not become active");
                QWidget *expected = dialog->findChild<QWidget *>(field);
                QWidget *focus = QApplication::focusWidget();
                focused = focus && (focus == expected || (expected && expected->isAncestorOf(focus)))
                    ? field
                    : (focus ? focus->objectName() + " (" + focus->metaObject()->className() + ")" : "none");
                if (!scopeButton.isEmpty())
                    dialog->findChild<QAbstractButton *>(scopeButton)->click();
                dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->setFocus();
                qobject_cast<QDialog *>(dialog)->reject();
            });
            fixture.action(action)->trigger();
            QVERIFY_ANSWERED(answerer);
            activateMainWindow();
            if (opening == 1 || scopeButton.isEmpty())
                QCOMPARE(focused, field);
        }
    }

    void shiftF10_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("firstEntry");
        QTest::newRow("file list") << "file list"
                                   << "Read &Only";
        QTest::newRow("model tree") << "model tree"
                                    << "Open/activate file";
        QTest::newRow("editor") << "editor"
                                << "&Quick Find";
        QTest::newRow("contents viewer") << "contents viewer"
                                         << "Go to entry";
    }

    // Shift+F10 opens the context menu of the focused view at its current item, as the Menu key and
    // a right click do; none of these menus shares a mnemonic.
    void shiftF10()
    {
        QFETCH(QString, place);
        QFETCH(QString, firstEntry);
        MainWindow &window = fixture.show();
        fixture.open("model.dat", model);
        QWidget *target = fixture.editor();
        if (place == "file list") {
            window.findChild<QDockWidget *>("dockFileList")->raise();
            auto *view = window.fileList->findChild<QListView *>("listView");
            view->setCurrentIndex(view->model()->index(0, 0));
            target = view;
        } else if (place == "model tree") {
            window.findChild<QDockWidget *>("dockModelTree")->raise();
            QTreeView *view = window.modelTree->treeView();
            QTRY_VERIFY(view->model() && view->model()->rowCount() == 1);
            view->setCurrentIndex(view->model()->index(0, 0));
            target = view;
        } else if (place == "contents viewer") {
            window.findChild<QDockWidget *>("dockContentsViewer")->raise();
            auto *view = window.contentsViewer->findChild<QTreeView *>("treeView");
            QTRY_VERIFY(view->model() && view->model()->rowCount() > 0);
            view->setCurrentIndex(view->model()->index(0, 0));
            target = view;
        }
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        const QStringList entries = poppedMenu([target] { QTest::keyClick(target, Qt::Key_F10, Qt::ShiftModifier); });
        QCOMPARE(entries.value(0), firstEntry);
        QCOMPARE(sharedMnemonics(entries).join(" | "), QString());
    }

    // No two entries of a menu of the main window or its docks share a mnemonic, so that one key
    // picks one entry (Alt+E, A, P is "Paste now").
    void menusHaveDistinctMnemonics()
    {
        MainWindow &window = fixture.show();
        QStringList shared;
        for (const QMenu *menu : window.findChildren<QMenu *>()) {
            for (const QString &letter : sharedMnemonics(entryTexts(menu->actions())))
                shared << menu->title() + menu->objectName() + ": " + letter;
        }
        for (const QString &letter : sharedMnemonics(entryTexts(window.menuBar()->actions())))
            shared << "menu bar: " + letter;
        QCOMPARE(shared.join(" | "), QString());
    }
};

const char *const TestMainWindowKeys::model = "BEGIN BULK\nGRID,1\nGRID,2\n";

QTEST_MAIN(TestMainWindowKeys)
#include "tst_mainwindowkeys.moc"
