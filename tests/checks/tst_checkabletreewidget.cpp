/*
 * Drives a CheckableTreeWidget with simulated mouse events and compares the check states, the set
 * of checked definitions and the widget's width with what is expected. The helpers fill a list
 * from a map, find items by text and work out the points to click. Those points come from the
 * visible row rectangles, so the list has to be filled, expanded and shown before a click. The
 * definitions come from the small library that initTestCase() loads once for all tests.
 */
#include "checks/checkabletreewidget.h"
#include "checksfixture.h"
#include "core/card/cardlibrary.h"
#include "core/card/dcard.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QtTest>

// Clicks on a card list as a user makes them, the cached definitions and the re-layout.
class TestCheckableTreeWidget : public QObject
{
    Q_OBJECT

    ScratchFolder folder;

    // Groups of cards as the cross reference fills them: every item checkable and checked.
    static void fill(QTreeWidget &list, const QMap<QString, QStringList> &groups)
    {
        // The map iterates by key, so the groups stand in alphabetical order whatever order the
        // caller wrote, as do "Node" and "Property".
        for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
            auto *group = new QTreeWidgetItem(&list, {it.key()});
            // With ItemIsAutoTristate a group that has children takes its state from them, and
            // setting the group's state sets theirs.
            group->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsAutoTristate);
            group->setCheckState(0, Qt::Checked);
            for (const QString &name : it.value()) {
                auto *card = new QTreeWidgetItem(group, {name});
                card->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
                card->setCheckState(0, Qt::Checked);
            }
        }
        // A row inside a collapsed group has no rectangle, so textPoint() and checkBoxPoint()
        // would find nothing to click.
        list.expandAll();
    }

    static QTreeWidgetItem *item(QTreeWidget &list, const QString &text)
    {
        const QList<QTreeWidgetItem *> found = list.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        // value(0) gives a null pointer when no item has the text, and the first match when
        // several do.
        return found.value(0);
    }

    static QPoint textPoint(QTreeWidget &list, QTreeWidgetItem *item)
    {
        const QRect rect = list.visualItemRect(item);
        // Four pixels in from the right end of the row, far from the check box at its left end.
        return QPoint(rect.right() - 4, rect.center().y());
    }

    static QPoint checkBoxPoint(QTreeWidget &list, QTreeWidgetItem *item)
    {
        const QRect rect = list.visualItemRect(item);
        // Styles draw the indicator behind a margin of the focus frame width plus 1. With a frame
        // of 2 and an indicator of 13 the click lands 3 + 6 = 9 pixels from the row's left edge.
        const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
        const int indicator = list.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &list);
        return QPoint(rect.left() + margin + indicator / 2, rect.center().y());
    }

    // The check states of all cards, "name:0|2" in list order.
    static QStringList states(QTreeWidget &list)
    {
        QStringList result;
        for (int g = 0; g < list.topLevelItemCount(); ++g) {
            for (int c = 0; c < list.topLevelItem(g)->childCount(); ++c) {
                const QTreeWidgetItem *card = list.topLevelItem(g)->child(c);
                // Qt::Unchecked is 0 and Qt::Checked is 2. Groups are left out, their state
                // following from their cards.
                result << QStringLiteral("%1:%2").arg(card->text(0)).arg(int(card->checkState(0)));
            }
        }
        return result;
    }

private slots:
    void initTestCase() { ChecksFixture::loadLibrary(folder); }

    void clicks_data()
    {
        QTest::addColumn<QStringList>("unchecked"); // cards unchecked before the clicks
        QTest::addColumn<QStringList>("clicks"); // "text A", "box A", "press A", "release A"
        QTest::addColumn<QStringList>("expected"); // cards unchecked after

        QTest::newRow("text of a card") << QStringList() << QStringList {"text PBAR"} << QStringList {"PBAR"};
        QTest::newRow("check box of a card") << QStringList() << QStringList {"box PBAR"} << QStringList {"PBAR"};
        QTest::newRow("text of an unchecked card")
            << QStringList {"PBAR"} << QStringList {"text PBAR"} << QStringList();
        QTest::newRow("text of a partly checked group")
            << QStringList {"PBAR"} << QStringList {"text Property"} << QStringList();
        // A fully checked group is unchecked with all its cards, whereas the partly checked group
        // of the row before becomes fully checked.
        QTest::newRow("text of a checked group")
            << QStringList() << QStringList {"text Property"} << QStringList {"PBAR", "PSHELL"};
        QTest::newRow("pressed on one, released on another")
            << QStringList() << QStringList {"press PBAR", "release PSHELL"} << QStringList();
        // The press on PBAR ended on another row and toggled nothing; it must not swallow or
        // double the later click on PBAR's box.
        QTest::newRow("stale press, then the check box")
            << QStringList() << QStringList {"press PBAR", "release PSHELL", "box PBAR"} << QStringList {"PBAR"};
    }

    void clicks()
    {
        QFETCH(QStringList, unchecked);
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, expected);
        CheckableTreeWidget list;
        list.setHeaderHidden(true);
        fill(list, {{"Node", {"GRID"}}, {"Property", {"PBAR", "PSHELL"}}});
        for (const QString &name : unchecked)
            item(list, name)->setCheckState(0, Qt::Unchecked);
        list.resize(300, 300);
        list.show();
        // The row rectangles are final only once the window is laid out and on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        for (const QString &click : clicks) {
            // "text PBAR" splits at the first space into the kind "text" and the item "PBAR".
            const QString kind = click.section(' ', 0, 0);
            QTreeWidgetItem *target = item(list, click.section(' ', 1));
            QWidget *viewport = list.viewport();
            if (kind == "text")
                QTest::mouseClick(viewport, Qt::LeftButton, {}, textPoint(list, target));
            else if (kind == "box")
                QTest::mouseClick(viewport, Qt::LeftButton, {}, checkBoxPoint(list, target));
            else if (kind == "press")
                QTest::mousePress(viewport, Qt::LeftButton, {}, textPoint(list, target));
            else
                QTest::mouseRelease(viewport, Qt::LeftButton, {}, textPoint(list, target));
        }

        // With PBAR expected unchecked this gives "GRID:2", "PBAR:0", "PSHELL:2", in the order in
        // which states() walks the groups.
        QStringList expectedStates;
        for (const char *name : {"GRID", "PBAR", "PSHELL"})
            expectedStates << QStringLiteral("%1:%2").arg(name).arg(expected.contains(name) ? 0 : 2);
        QCOMPARE(states(list), expectedStates);
    }

    // The set holds the definitions that parsed cards point to, and is gathered again after a toggle.
    void checkedDefinitions()
    {
        CheckableTreeWidget list;
        fill(list, {{"Node", {"GRID"}}, {"Property", {"PBAR", "PSHELL"}}});
        DCard grid;
        const QString text = QStringLiteral("GRID,1");
        grid.parse(&text);
        QVERIFY(grid.flags & DCard::Resolved);
        const QSet<const CardDefinition *> all {grid.definition, CardLibrary::cardDefinition(QStringLiteral("PBAR")),
                                                CardLibrary::cardDefinition(QStringLiteral("PSHELL"))};
        QCOMPARE(list.checkedCardDefinitions(), all);
        // The second call must give the same set when it is answered from what the first one
        // gathered.
        QCOMPARE(list.checkedCardDefinitions(), all);

        item(list, "GRID")->setCheckState(0, Qt::Unchecked);
        QSet<const CardDefinition *> rest = all;
        rest.remove(grid.definition);
        QCOMPARE(list.checkedCardDefinitions(), rest);
        list.clear();
        QCOMPARE(list.checkedCardDefinitions(), QSet<const CardDefinition *>());
    }

    // Expanding a group with a long card name widens the list once the button is released.
    void expandingWidensAfterRelease()
    {
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        // The window follows its layout's size hint, so the list is free to grow when it asks for
        // more width.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        auto *list = new CheckableTreeWidget(&window);
        list->setHeaderHidden(true);
        layout->addWidget(list);
        fill(*list, {{"Node", {"GRID"}}, {"Other", {"AVERYLONGCARDNAMEFORTHELIST_WITH_MORE_TEXT"}}});
        // Collapsed before the window is shown, so the first width does not yet allow for the long
        // name.
        list->collapseItem(item(*list, "Other"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int narrow = list->width();

        list->expandItem(item(*list, "Other"));
        // Time for a widening that comes too early to show itself; rows that move during a click
        // would make it land elsewhere.
        QTest::qWait(50);
        QCOMPARE(list->width(), narrow);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, textPoint(*list, item(*list, "Node")));
        // The widening may follow the release through the event loop, hence the repeated check
        // instead of a single one.
        QTRY_VERIFY(list->width() > narrow + 50);
        QVERIFY(list->isVisible());
    }
};

QTEST_MAIN(TestCheckableTreeWidget)
#include "tst_checkabletreewidget.moc"
