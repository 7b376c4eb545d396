/*
 * Sends real mouse clicks to a shown ExportMenu and checks which of them toggle an option, run a
 * command or close the menu. A data table pairs the clicked action with the expected results, and
 * each row builds a fresh menu that is popped up before the click. A second test clicks one option
 * twice in the same open menu.
 */
#include "modeltree/exportmenu.h"

#include <QSignalSpy>
#include <QtTest>

// A shown menu of two options and a command, clicked as a user would.
class TestExportMenu : public QObject
{
    Q_OBJECT

private:
    QWidget owner;

    // The click goes through the menu's own mouse handling, which calling trigger() on the action
    // would bypass. The position is the centre of the action's rectangle in menu coordinates.
    static void click(QMenu &menu, QAction *action)
    {
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
    }

private slots:
    void clicks_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("optionChecked");
        QTest::addColumn<int>("commandRuns");
        QTest::addColumn<bool>("stillShown");
        QTest::newRow("option") << "option" << true << true << 0 << true;
        QTest::newRow("disabled option") << "disabled" << true << false << 0 << true;
        // The two command rows differ only in held: both run the command once, but only the
        // command given to setCommandAction closes the menu.
        QTest::newRow("held command") << "command" << true << false << 1 << false;
        QTest::newRow("command not held") << "command" << false << false << 1 << true;
    }

    void clicks()
    {
        QFETCH(QString, clicked);
        QFETCH(bool, held);
        QFETCH(bool, optionChecked);
        QFETCH(int, commandRuns);
        QFETCH(bool, stillShown);
        ExportMenu menu(&owner);
        QVERIFY(menu.toolTipsVisible());
        QVERIFY(!menu.commandAction());
        QAction *command = menu.addAction("Export now");
        menu.addSeparator();
        QAction *option = menu.addAction("Tree view");
        option->setCheckable(true);
        QAction *disabled = menu.addAction("File data");
        disabled->setCheckable(true);
        disabled->setEnabled(false);
        if (held)
            menu.setCommandAction(command);
        QSignalSpy runs(command, &QAction::triggered);
        QSignalSpy optionToggles(option, &QAction::toggled);
        menu.popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));

        QAction *target = clicked == "option" ? option : clicked == "disabled" ? disabled : command;
        click(menu, target);
        QCOMPARE(option->isChecked(), optionChecked);
        // The count of toggles catches a click handled twice, which would flip the option and flip
        // it back.
        QCOMPARE(optionToggles.count(), optionChecked ? 1 : 0);
        QVERIFY(!disabled->isChecked());
        QVERIFY(!disabled->isEnabled());
        QVERIFY(option->isEnabled());
        QCOMPARE(runs.count(), commandRuns);
        QCOMPARE(menu.isVisible(), stillShown);
    }

    // Clicking an option twice unchecks it again, the menu open all the while.
    void optionToggledTwice()
    {
        ExportMenu menu(&owner);
        QAction *option = menu.addAction("Include header");
        option->setCheckable(true);
        menu.popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        click(menu, option);
        QVERIFY(option->isChecked());
        click(menu, option);
        QVERIFY(!option->isChecked());
        QVERIFY(menu.isVisible());
    }
};

QTEST_MAIN(TestExportMenu)
#include "tst_exportmenu.moc"
