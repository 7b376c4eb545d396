/*
 * These tests drive a real card table view with synthetic mouse and key events and check what it
 * shows against the proxy model behind it. A small deck is loaded once and shared, while each test
 * row gets its own view on that deck's proxy and leaves the proxy reloaded and unsorted for the
 * next. Helpers click header sections, open a column's filter menu and act inside it while it is
 * shown. The tests then compare row texts, button geometry, filter state and the tree layout with
 * expected values or with a plain QTreeView on the same model.
 */
#include "cardtablefixture.h"

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "modeltree/dmodel.h"
#include "modeltree/dmodelheaderfilterbutton.h"
#include "modeltree/dmodelheaderfilterbuttonmenu.h"
#include "modeltree/dmodelheaderfilterbuttonmenulist.h"
#include "modeltree/dmodelheaderview.h"
#include "modeltree/dmodelview.h"
#include "modeltree/dproxymodel.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <QtWidgets/private/qtreeview_p.h>

#include <functional>

using MenuAction = std::function<void(DModelHeaderFilterButtonMenu *)>;
using Steps = QStringList;

// Qt Test runs init and cleanup around each data row, not just around each function, so a row may
// change the view, the sort order or the filters freely. Changes to the text of root are not
// undone there and must be put back by the test itself.
class TestDModelView : public QObject
{
    Q_OBJECT

    ScratchFolder libraryFolder;
    ScratchFolder dir;
    // Lives from initTestCase to cleanupTestCase. Its proxy keeps sort order and filters when a
    // view is destroyed, which is why cleanup has to clear both.
    QSharedPointer<DFile> root;
    // Declared last, so it is destroyed before the file whose proxy it shows if a run ends early.
    QScopedPointer<DModelView> view;

    DModel *cards() const { return root->fileTree()->cardModel; }
    DProxyModel *proxy() const { return root->fileTree()->proxyModel; }
    DModelHeaderView *header() const { return view->filterHeader(); }

    // QVERIFY expands to a bare return, which does not compile in a function that returns a value,
    // so it sits in a lambda. A failed load is recorded as a test failure, but the file is still
    // returned and the caller goes on.
    static QSharedPointer<DFile> loadedFile(const QString &path)
    {
        QSharedPointer<DFile> file = DFileFactory::getFile(path);
        [&file] { QVERIFY(CardTableFixture::load(file->fileTree()->cardModel)); }();
        return file;
    }

    // Top-level rows as "name:ID" texts in view order. A negative count gives all of them,
    // otherwise the first count rows, or fewer if the model has fewer.
    QStringList rows(int count = -1) const
    {
        QStringList texts = CardTableFixture::rowTexts(view->model(), QModelIndex());
        return count < 0 ? texts : texts.mid(0, count);
    }

    // Clicks 10 pixels in from the section's left edge: far enough from the edge not to grab the
    // resize handle, and clear of the filter button, which sits at the right end. The position is
    // in viewport coordinates, so the click goes to the viewport and follows scrolling and moved
    // sections.
    void clickSection(int section)
    {
        const QPoint at(header()->sectionViewportPosition(section) + 10, header()->height() / 2);
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, at);
    }

    static QImage image(const QIcon &icon) { return icon.pixmap(16, 16).toImage(); }
    // QIcon has no equality operator, so both icons are rendered at 16 by 16 and their pixels
    // compared.
    static bool showsFilterOff(const QPushButton *button)
    {
        return image(button->icon()) == image(QIcon(QStringLiteral(":/icons/filteroff_16.png")));
    }

    // Opens a column's menu by clicking its button and runs act on it while it is shown; the menu
    // is closed afterwards in any case.
    void withMenu(int column, const MenuAction &act)
    {
        DModelHeaderFilterButton *button = header()->filterButtons().at(column);
        DModelHeaderFilterButtonMenu *menu = button->filterMenu();
        // Set before act runs, because act sends events and may let the timer fire again; without
        // it the steps could run twice.
        bool ran = false;
        QTimer poll;
        // The timer fires in whichever event loop is running, so act gets its turn even if the
        // click below does not return until the menu closes. It waits until this very menu is the
        // active popup, so act doesn't click into a menu that is not yet open.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (ran || QApplication::activePopupWidget() != menu)
                return;
            ran = true;
            // A failed QCOMPARE inside act returns from act only. The menu is then hidden here, so
            // that a failure cannot leave it open and block the test.
            act(menu);
            if (menu->isVisible())
                menu->hide();
        });
        poll.start(10);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(ran);
        QTRY_VERIFY(!menu->isVisible());
    }

    // Clicks the middle of the row, as opposed to clickBox, which aims at the check box.
    // visualItemRect is in viewport coordinates, hence the viewport as the target.
    static void clickRow(DModelHeaderFilterButtonMenu *menu, int row)
    {
        DModelHeaderFilterButtonMenuList *list = menu->valueList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }

    static void clickBox(DModelHeaderFilterButtonMenu *menu, int row)
    {
        // The style alone knows where it draws a check box, so an option like the one the list
        // would paint with is built and the style asked for the indicator's rectangle. Without the
        // HasCheckIndicator feature the style reserves no room for a box and the rectangle would
        // be of no use.
        DModelHeaderFilterButtonMenuList *list = menu->valueList();
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = list->visualItemRect(list->item(row));
        option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = list->item(row)->text();
        const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    }

    // Finds the button by object name. If there is none, QVERIFY leaves only this helper: the
    // failure is recorded and the caller's next step still runs.
    static void clickButton(DModelHeaderFilterButtonMenu *menu, const char *name)
    {
        auto *button = menu->findChild<QToolButton *>(QLatin1String(name));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // What a tree view's layout made of each row it shows, field by field.
    static QStringList laidOutRows(QTreeView &tree)
    {
        // QTreeView keeps its laid-out rows in viewItems of its private class, and d_ptr is
        // protected, so a derived type is needed to reach it. This ties the test to Qt's private
        // header, whose contents may change between Qt versions.
        struct Access : QTreeView
        {
            static const QVector<QTreeViewItem> &items(QTreeView &view)
            {
                return static_cast<QTreeViewPrivate *>(static_cast<Access &>(view).d_ptr.data())->viewItems;
            }
        };
        // parentItem is a position in this same list and total counts the laid-out descendants, so
        // a wrong offset after an expansion shows up here. Internal IDs are only comparable
        // between two views on the same model.
        QStringList texts;
        for (const QTreeViewItem &item : Access::items(tree))
            texts << QStringLiteral("%1 %2 %3 p%4 l%5 e%6 s%7 c%8 m%9 t%10 h%11")
                         .arg(item.index.row())
                         .arg(item.index.column())
                         .arg(item.index.internalId())
                         .arg(item.parentItem)
                         .arg(item.level)
                         .arg(item.expanded)
                         .arg(item.spanning)
                         .arg(item.hasChildren)
                         .arg(item.hasMoreSiblings)
                         .arg(item.total)
                         .arg(item.height);
        return texts;
    }

private slots:
    void initTestCase()
    {
        // Removed before anything is loaded, so that settings stored by an earlier run are not on
        // disk when this one starts.
        QFile::remove(DSettings::settingsFilePath());
        CardTableFixture::loadLibrary(libraryFolder);
        // Seven cards, with IDs in the file order 30, 5, 1, 10, 1, 20, 7. Two cards share ID 1,
        // and CQUAD4 in row 1 refers to other cards and so can be expanded. The row counts and
        // orders expected below are derived from this deck, and loadRebuildsButtons repeats it.
        dir.write("deck.bdf",
                  CardTableFixture::deck({"GRID,30", "CQUAD4,5,1,30,10", "PSHELL,1,1", "GRID,10", "MAT1,1,2.0",
                                          "CBAR,20,1,10,30", "FORCE,7,10,1.0"}));
        root = loadedFile(dir.filePath("deck.bdf"));
    }

    void init()
    {
        view.reset(new DModelView);
        view->setSortable(true);
        view->setModel(proxy());
        view->resize(600, 300);
        view->show();
        // Clicks and geometry are only meaningful once the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(view.data()));
        QCOMPARE(header()->filterButtons().size(), 4);
    }

    void cleanup()
    {
        // The view goes first, so that the reload and the sort reset act on the proxy with no view
        // of this test attached.
        view.reset();
        QVERIFY(CardTableFixture::load(cards())); // drops filters
        // Back to file order; changedWhileHidden, for one, expects CQUAD4 in row 1 at its start.
        proxy()->sort(-1);
    }

    void cleanupTestCase() { root.reset(); }

    // The card table's own layout of its rows is the tree view's, whether it runs here or on the
    // pool (more rows than one slice of its work), sorted or not, and a row expanded after it
    // lays its rows out as after the tree view's.
    void layoutIsTheTreeViews_data()
    {
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("sortColumn");
        QTest::newRow("a few rows") << 0 << -1;
        QTest::newRow("a few rows, by ID descending") << 0 << 1;
        QTest::newRow("rows of several slices") << 30000 << -1;
        QTest::newRow("rows of several slices, by ID descending") << 30000 << 1;
    }

    void layoutIsTheTreeViews()
    {
        QFETCH(int, cards);
        QFETCH(int, sortColumn);
        QSharedPointer<DFile> file = root;
        if (cards > 0) {
            QStringList lines;
            // The first arg(i) fills both %1 places: i = 2 gives "CQUAD4,2,1,2,1", whose node 1 is
            // the GRID made for i = 1. Row 1 is such an element in both orders: ID 2 in file
            // order, and ID 29999 when descending, since 29999 % 3 is 2. That lets the expansion
            // below work for each data row.
            for (int i = 1; i <= cards; ++i)
                lines << (i % 3 == 0       ? QStringLiteral("OTHER1,%1").arg(i)
                              : i % 3 == 1 ? QStringLiteral("GRID,%1").arg(i)
                                           : QStringLiteral("CQUAD4,%1,1,%1,%2").arg(i).arg(i - 1));
            dir.write("large.bdf", CardTableFixture::deck(lines));
            file = loadedFile(dir.filePath("large.bdf"));
            view->setModel(file->fileTree()->proxyModel);
        }
        auto *rows = file->fileTree()->proxyModel;
        if (sortColumn >= 0)
            rows->sort(sortColumn, Qt::DescendingOrder);
        QTreeView tree;
        // Gives the reference tree one height for all rows; height is among the fields compared.
        tree.setUniformRowHeights(true);
        tree.setModel(rows);
        tree.resize(600, 300);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        tree.doItemsLayout();
        view->doItemsLayout();
        const QStringList expected = laidOutRows(tree);
        // With nothing expanded there is one laid-out item per top-level row. This makes sure the
        // reference itself is complete before the view is measured against it.
        QCOMPARE(expected.size(), rows->rowCount());
        QCOMPARE(laidOutRows(*view), expected);

        // Must have children, or expanding it would change nothing. In the small deck it is CQUAD4
        // 5 in file order and CBAR 20 by descending ID.
        const QModelIndex second = rows->index(1, 0);
        QVERIFY(rows->hasChildren(second));
        tree.expand(second);
        view->expand(second);
        tree.doItemsLayout();
        view->doItemsLayout();
        QVERIFY(laidOutRows(tree).size() > expected.size());
        QCOMPARE(laidOutRows(*view), laidOutRows(tree));
        if (cards > 0) {
            // The view lives until cleanup, but this function's reference to the large file ends
            // here, so the view is moved back to the shared proxy first.
            view->setModel(proxy());
            tree.setModel(nullptr);
            rows->sort(-1);
        }
    }

    void sortCycle_data()
    {
        // Clicks on one section cycle through ascending, descending and unsorted, where -1 stands
        // for no sorted column. PSHELL comes before MAT1 when ascending because both have ID 1 and
        // ties keep file order. Clicking another section starts at ascending, whatever the state
        // of the previous one.
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<int>("indicator");
        QTest::newRow("ID once") << QList<int> {1} << QStringList {"PSHELL:1", "MAT1:1", "CQUAD4:5"} << 1;
        QTest::newRow("ID twice") << QList<int> {1, 1} << QStringList {"GRID:30", "CBAR:20", "GRID:10"} << 1;
        QTest::newRow("ID three times") << QList<int> {1, 1, 1} << QStringList {"GRID:30", "CQUAD4:5", "PSHELL:1"}
                                        << -1;
        QTest::newRow("ID four times") << QList<int> {1, 1, 1, 1} << QStringList {"PSHELL:1", "MAT1:1", "CQUAD4:5"}
                                       << 1;
        QTest::newRow("Name after ID descending")
            << QList<int> {1, 1, 0} << QStringList {"CBAR:20", "CQUAD4:5", "FORCE:7"} << 0;
    }

    void sortCycle()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QStringList, first);
        QFETCH(int, indicator);
        for (int section : clicks)
            clickSection(section);
        QCOMPARE(rows(3), first);
        // Folds any negative section into -1, so that the test does not depend on which one marks
        // "none".
        QCOMPARE(header()->sortIndicatorSection() < 0 ? -1 : header()->sortIndicatorSection(), indicator);
        QCOMPARE(view->lastSortColumn(), indicator);
    }

    void buttonGeometry_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("y");
        QTest::newRow("24") << 24 << 5;
        QTest::newRow("30") << 30 << 9;
    }

    void buttonGeometry()
    {
        QFETCH(int, height);
        QFETCH(int, y);
        header()->setFixedHeight(height);
        for (int section = 0; section < 4; ++section)
            header()->resizeSection(section, 100);
        QTRY_COMPARE(header()->height(), height);
        const QVector<DModelHeaderFilterButton *> &buttons = header()->filterButtons();
        // The button is 16 pixels square and starts 20 before its section's right edge: 100 - 20 =
        // 80 for the first section and 200 - 20 = 180 for the second.
        QCOMPARE(buttons.at(0)->geometry(), QRect(QPoint(80, y), QPoint(95, y + 15)));
        QCOMPARE(buttons.at(1)->geometry(), QRect(QPoint(180, y), QPoint(195, y + 15)));

        header()->resizeSection(0, 150);
        // Widening section 0 moves both buttons: 150 - 20 = 130 and 150 + 100 - 20 = 230.
        QCOMPARE(buttons.at(0)->geometry().left(), 130);
        QCOMPARE(buttons.at(1)->geometry().left(), 230);

        header()->moveSection(0, 1); // visual order: ID, Name, Type, File
        // Buttons stay indexed by logical column while their places follow the visual order. ID
        // now ends at 100, which gives 80, and Name ends at 100 + 150, which gives 230.
        QCOMPARE(buttons.at(1)->geometry().left(), 80);
        QCOMPARE(buttons.at(0)->geometry().left(), 230);

        view->resize(200, 300);
        // The sections add up to 450 pixels, so a 200 pixel wide view has to scroll. The range is
        // updated with the layout, so the test waits for it: setValue would clamp 50 to a smaller
        // maximum.
        QTRY_VERIFY(view->horizontalScrollBar()->maximum() >= 50);
        view->horizontalScrollBar()->setValue(50);
        QCOMPARE(buttons.at(1)->geometry().left(), 30);
        QCOMPARE(buttons.at(0)->geometry().left(), 180);
        QCOMPARE(buttons.at(0)->geometry().top(), y);
    }

    // The sorted section's arrow stays in sight: its button moves left of it while it is shown.
    void sortArrowBesideTheButton()
    {
        for (int section = 0; section < 4; ++section)
            header()->resizeSection(section, 100);
        DModelHeaderFilterButton *button = header()->filterButtons().at(1);
        const QRect unsorted = button->geometry();
        clickSection(1);
        // Asks the style for the arrow's place with an option describing the sorted section.
        // State_Horizontal matters because styles place the arrow differently in a vertical
        // header.
        QStyleOptionHeader option;
        option.initFrom(header());
        option.state |= QStyle::State_Horizontal;
        option.rect = QRect(header()->sectionViewportPosition(1), 0, header()->sectionSize(1), header()->height());
        option.sortIndicator = QStyleOptionHeader::SortDown;
        const QRect arrow = header()->style()->subElementRect(QStyle::SE_HeaderArrow, &option, header());
        QVERIFY(button->geometry().right() < arrow.left());
        // Only the sorted section's button moves; that of column 0 still ends at 95.
        QCOMPARE(header()->filterButtons().at(0)->geometry().right(), 95);
        clickSection(1);
        clickSection(1); // unsorted again
        QCOMPARE(button->geometry(), unsorted);
    }

    // After a load the columns fit their texts and the file column, the last, takes the rest.
    void columnsFitTheirTexts()
    {
        view->resize(900, 300);
        QVERIFY(CardTableFixture::load(cards()));
        const int last = header()->count() - 1;
        // Retried because the columns may be fitted only after the load has returned to the event
        // loop.
        QTRY_COMPARE(header()->sectionViewportPosition(last) + header()->sectionSize(last),
                     header()->viewport()->width());
        for (int column = 0; column < last; ++column) {
            // QTreeView makes sizeHintForColumn protected while QAbstractItemView has it public.
            // The cast gives access, and the virtual call still reaches the view's own version.
            QVERIFY(header()->sectionSize(column)
                    >= static_cast<QAbstractItemView *>(view.data())->sizeHintForColumn(column));
            QVERIFY(header()->sectionSize(column) >= header()->sectionSizeHint(column));
        }
    }

    void headerSuffixAndTips()
    {
        // Skips the four letters of "Name"; what follows must be blanks only. They reserve about
        // 16 pixels for the button, rounded down: a blank 5 pixels wide would give 16 / 5 = 3 of
        // them.
        const QString suffix = proxy()->headerData(0, Qt::Horizontal).toString().mid(4);
        QVERIFY(!suffix.isEmpty());
        QCOMPARE(suffix, QString(suffix.size(), QLatin1Char(' ')));
        QCOMPARE(suffix.size(), 16 / header()->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
        // The tool tip names the header text as it stood when the button was made.
        const QString tip = header()->filterButtons().at(2)->toolTip();
        QVERIFY2(tip.startsWith("Filter 'Type") && tip.endsWith('\''), qPrintable(tip));
    }

    void menuValues()
    {
        DModelHeaderFilterButtonMenu *idMenu = header()->filterButtons().at(1)->filterMenu();
        QCOMPARE(idMenu->lineEdit()->placeholderText(), QStringLiteral("[filter pattern or ID list]"));
        // The menu has not been opened, so isVisible would be false for any child. isVisibleTo
        // tells whether the list would show once the menu does.
        QVERIFY(!idMenu->valueList()->isVisibleTo(idMenu));
        DModelHeaderFilterButtonMenu *typeMenu = header()->filterButtons().at(2)->filterMenu();
        QCOMPARE(typeMenu->lineEdit()->placeholderText(), QStringLiteral("[filter pattern]"));
        DModelHeaderFilterButtonMenuList *list = typeMenu->valueList();
        QStringList texts;
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text();
        // Each type is listed once, although two cards are elements and two are nodes. Row 1 is a
        // blank row that can be neither selected nor checked, so the types start at row 2, which
        // the row numbers in menus_data rely on.
        QCOMPARE(texts, (QStringList {"(Select All)", "", "Element", "Load", "Material", "Node", "Property"}));
        QCOMPARE(list->item(1)->flags(), Qt::NoItemFlags);
        QCOMPARE(list->item(2)->checkState(), Qt::Checked);
    }

    void menus_data()
    {
        // Two filter lists look alike but are opposites: an empty one lets no card through, while
        // one holding a single null string means no filter. Unchecking Element hides CQUAD4 and
        // CBAR, 7 - 2 = 5, and "1:10" keeps the IDs 5, 1, 10, 1 and 7, also five. For typed steps
        // selectAll is not compared.
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("clicks"); // per step: r<row> clicks a row, b<row> its box, t<text> types
        QTest::addColumn<int>("selectAll");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("shown");
        QTest::newRow("uncheck Select All") << 2 << "r0" << int(Qt::Unchecked) << QStringList {} << "" << 0;
        QTest::newRow("uncheck one type") << 2 << "r2" << int(Qt::PartiallyChecked)
                                          << QStringList {"Load", "Material", "Node", "Property"} << "" << 5;
        QTest::newRow("box of one type") << 2 << "b5" << int(Qt::PartiallyChecked)
                                         << QStringList {"Element", "Load", "Material", "Property"} << "" << 5;
        QTest::newRow("uncheck every type") << 2 << "r2 r3 r4 r5 r6" << int(Qt::Unchecked) << QStringList {} << "" << 0;
        QTest::newRow("uncheck and check again")
            << 2 << "r3 b3" << int(Qt::Checked) << QStringList {QString()} << "" << 7;
        QTest::newRow("all through Select All")
            << 2 << "r0 r0" << int(Qt::Checked) << QStringList {QString()} << "" << 7;
        QTest::newRow("typed pattern, Return")
            << 0 << "tG*" << int(Qt::Checked) << QStringList {QString()} << "G*" << 2;
        QTest::newRow("ID list, Return") << 1 << "t1:10" << int(Qt::Checked) << QStringList {QString()} << "1:10" << 5;
    }

    void menus()
    {
        QFETCH(int, column);
        QFETCH(QString, clicks);
        QFETCH(int, selectAll);
        QFETCH(QStringList, list);
        QFETCH(QString, pattern);
        QFETCH(int, shown);
        bool greyed = false;
        withMenu(column, [&](DModelHeaderFilterButtonMenu *menu) {
            for (const QString &step : clicks.split(QLatin1Char(' '))) {
                if (step.startsWith(QLatin1Char('t'))) {
                    QTest::keyClicks(menu->lineEdit(), step.mid(1));
                    // Read before Return is sent, as that applies the pattern and may close the
                    // menu.
                    greyed = !menu->valueList()->isEnabled();
                    QTest::keyClick(menu->lineEdit(), Qt::Key_Return);
                    // Return has applied the filter already, so the Select All check and the Apply
                    // button below are for click steps only. A typed step therefore has to be the
                    // last one.
                    return;
                }
                if (step.startsWith(QLatin1Char('r')))
                    clickRow(menu, step.mid(1).toInt());
                else
                    clickBox(menu, step.mid(1).toInt());
            }
            QCOMPARE(int(menu->selectAllItem()->checkState()), selectAll);
            clickButton(menu, "toolButtonApply");
        });
        QCOMPARE(proxy()->filterPattern(column), pattern);
        // Checked for column 0 only; the ID menu does not show its value list at all.
        if (!pattern.isEmpty() && column == 0)
            QVERIFY(greyed);
        QCOMPARE(proxy()->filterList(column), list);
        QCOMPARE(view->model()->rowCount(), shown);
        DModelHeaderFilterButton *button = header()->filterButtons().at(column);
        // All seven rows are shown only in those data rows that end without a filter, so the count
        // also tells which icon to expect.
        QCOMPARE(showsFilterOff(button), shown == 7);

        // The next opening shows the filter again; Reset clears it.
        withMenu(column, [&](DModelHeaderFilterButtonMenu *menu) {
            QCOMPARE(menu->lineEdit()->text(), pattern);
            if (pattern.isEmpty())
                QCOMPARE(int(menu->selectAllItem()->checkState()), selectAll);
            clickButton(menu, "toolButtonReset");
        });
        QCOMPARE(view->model()->rowCount(), 7);
        QCOMPARE(proxy()->filterList(column), QStringList {QString()});
        QCOMPARE(proxy()->filterPattern(column), QString());
        QVERIFY(showsFilterOff(button));
    }

    // Typing right after the menu opened goes into the pattern, with no click on it first.
    void openedMenuTypesIntoThePattern()
    {
        withMenu(0, [](DModelHeaderFilterButtonMenu *menu) {
            QCOMPARE(menu->focusWidget(), static_cast<QWidget *>(menu->lineEdit()));
            // The keys go to the menu's window, not to the line edit, so Qt passes them to
            // whatever has the focus. Sent to the line edit directly they would arrive even if it
            // had none.
            QTest::keyClick(menu->windowHandle(), 'g');
            QTest::keyClick(menu->windowHandle(), 'r');
            QCOMPARE(menu->lineEdit()->text(), QStringLiteral("gr"));
            clickButton(menu, "toolButtonCancel");
        });
        QCOMPARE(proxy()->filterPattern(0), QString());
    }

    void cancelAndEmptyApply()
    {
        // Sets the pattern behind the menu's back, so the button has to be told to update its
        // icon. Only CQUAD4 has ID 5, which leaves one row.
        proxy()->setFilterPattern(1, "5");
        header()->filterButtons().at(1)->updateIcon();
        withMenu(1, [](DModelHeaderFilterButtonMenu *menu) {
            menu->lineEdit()->clear();
            clickButton(menu, "toolButtonCancel");
        });
        QCOMPARE(view->model()->rowCount(), 1);
        QVERIFY(!showsFilterOff(header()->filterButtons().at(1)));
        withMenu(1, [](DModelHeaderFilterButtonMenu *menu) {
            // Cancel discarded the cleared text, so the reopened menu shows the pattern still in
            // force. Applying an empty pattern then removes the filter.
            QCOMPARE(menu->lineEdit()->text(), QStringLiteral("5"));
            menu->lineEdit()->clear();
            clickButton(menu, "toolButtonApply");
        });
        QCOMPARE(view->model()->rowCount(), 7);
        QVERIFY(showsFilterOff(header()->filterButtons().at(1)));
    }

    void loadRebuildsButtons()
    {
        withMenu(2, [](DModelHeaderFilterButtonMenu *menu) {
            clickRow(menu, 0);
            clickButton(menu, "toolButtonApply");
        });
        QCOMPARE(view->model()->rowCount(), 0);
        // A QPointer turns null when the button is deleted, which proves that it was replaced and
        // not reused. The deletion may wait for the event loop, hence the retry.
        const QPointer<DModelHeaderFilterButton> old = header()->filterButtons().at(2);
        root->setText(QString::fromLatin1(CardTableFixture::deck({"GRID,1", "CORD2R,2"})));
        QVERIFY(CardTableFixture::load(cards()));
        QTRY_VERIFY(old.isNull());
        QCOMPARE(header()->filterButtons().size(), 4);
        QCOMPARE(view->model()->rowCount(), 2);
        QCOMPARE(proxy()->filterList(2), QStringList {QString()});
        DModelHeaderFilterButtonMenuList *list = header()->filterButtons().at(2)->filterMenu()->valueList();
        // Select All, the blank row, Coord and Node: the values come from the new cards, and the
        // filter that hid everything is gone.
        QCOMPARE(list->count(), 4);
        QCOMPARE(list->item(2)->text(), QStringLiteral("Coord"));
        for (const DModelHeaderFilterButton *button : header()->filterButtons())
            QVERIFY(showsFilterOff(button));
        // Puts back the deck of initTestCase, which the load in cleanup then reads. Without it the
        // tests that follow would see two cards instead of seven.
        root->setText(
            QString::fromLatin1(CardTableFixture::deck({"GRID,30", "CQUAD4,5,1,30,10", "PSHELL,1,1", "GRID,10",
                                                        "MAT1,1,2.0", "CBAR,20,1,10,30", "FORCE,7,10,1.0"})));
    }

    void proxySwitch()
    {
        dir.write("other.bdf", CardTableFixture::deck({"OTHER1,3", "OTHER1,1", "OTHER1,2"}));
        const QSharedPointer<DFile> other = loadedFile(dir.filePath("other.bdf"));
        DProxyModel *otherProxy = other->fileTree()->proxyModel;
        clickSection(1);
        clickSection(1); // ID descending
        view->setModel(otherProxy);
        QCOMPARE(header()->filterButtons().size(), 4);
        QCOMPARE(header()->filterButtons().at(2)->filterMenu()->valueList()->item(2)->text(), QStringLiteral("Other"));
        // The file order is 3, 1, 2, so this result shows that the view carried its descending
        // sort over to the new proxy.
        QCOMPARE(rows(), (QStringList {"OTHER1:3", "OTHER1:2", "OTHER1:1"}));
        QCOMPARE(header()->sortIndicatorSection(), 1);
        QCOMPARE(header()->sortIndicatorOrder(), Qt::DescendingOrder);
        withMenu(1, [](DModelHeaderFilterButtonMenu *menu) {
            QTest::keyClicks(menu->lineEdit(), "2");
            clickButton(menu, "toolButtonApply");
        });
        // Filters belong to the proxy: the other deck is down to one row while the first keeps its
        // seven.
        QCOMPARE(otherProxy->rowCount(), 1);
        QCOMPARE(proxy()->rowCount(), 7);
        view->setModel(proxy());
        QCOMPARE(rows(1), QStringList {"GRID:30"});
    }

    // A view hidden while its rows change lays them out when shown again: the rows it draws are
    // those of its model then, its expanded card still expanded.
    void changedWhileHidden_data()
    {
        QTest::addColumn<Steps>("steps"); // "s<column><a|d>" sorts, else a filter pattern of the ID column
        // "20:30" removes CQUAD4 5, so the expanded card has no row afterwards. Sorting by
        // descending ID moves it from row 1 to row 4, and in the last case it stays among the six
        // cards left by "1:20".
        QTest::newRow("filtered") << Steps {"20:30"};
        QTest::newRow("sorted") << Steps {"s1d"};
        QTest::newRow("sorted and filtered") << Steps {"s0a", "1:20"};
    }

    void changedWhileHidden()
    {
        QFETCH(Steps, steps);
        const QModelIndex quad = proxy()->index(1, 0);
        QCOMPARE(quad.data().toString(), QStringLiteral("CQUAD4"));
        view->expand(quad);
        QTRY_VERIFY(view->visualRect(proxy()->index(0, 0, quad)).isValid());
        view->hide();
        for (const QString &step : steps) {
            if (step.startsWith(QLatin1Char('s')))
                proxy()->sort(step.mid(1, 1).toInt(),
                              step.endsWith(QLatin1Char('d')) ? Qt::DescendingOrder : Qt::AscendingOrder);
            else
                proxy()->setFilterPattern(1, step);
        }
        // Lets queued work run while the view is still hidden, so that the test covers changes
        // handled before it is shown again.
        QTest::qWait(20);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.data()));
        // Maps a row to its rectangle and back. With a layout left over from before the changes,
        // the point would belong to another row or to none.
        QTRY_COMPARE(view->indexAt(view->visualRect(proxy()->index(0, 1)).center()), proxy()->index(0, 1));
        const int last = proxy()->rowCount() - 1;
        view->scrollTo(proxy()->index(last, 0));
        QCOMPARE(view->indexAt(view->visualRect(proxy()->index(last, 0)).center()), proxy()->index(last, 0));
        // Source row 1 is always CQUAD4 here. The index quad is not persistent and must not be
        // used after sorting or filtering, so the row is looked up again; it is invalid if the
        // card was filtered out, and then nothing may be expanded.
        const QModelIndex shown = proxy()->mapFromSource(cards()->index(1, 0));
        QCOMPARE(view->isExpanded(shown), shown.isValid());
        if (shown.isValid()) {
            view->scrollTo(proxy()->index(0, 0, shown));
            QVERIFY(view->visualRect(proxy()->index(0, 0, shown)).isValid());
        }
    }

    void fetchOnDemand()
    {
        // One property, 2500 nodes and 2499 elements make 5000 top-level rows. Element n joins
        // nodes n and n + 1.
        QByteArray text = "BEGIN BULK\nPSHELL,1,1\n";
        for (int id = 1; id <= 2500; ++id)
            text += "GRID," + QByteArray::number(id) + '\n';
        for (int id = 1; id <= 2499; ++id)
            text += "CQUAD4," + QByteArray::number(id) + ",1," + QByteArray::number(id) + ','
                + QByteArray::number(id + 1) + '\n';
        dir.write("large.bdf", text);
        const QSharedPointer<DFile> large = loadedFile(dir.filePath("large.bdf"));
        DModel *model = large->fileTree()->cardModel;
        QCOMPARE(model->rowCount(), 5000);
        view->setModel(large->fileTree()->proxyModel);
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 0));
        QTest::keyClick(view.data(), Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY(view->verticalScrollBar()->value() == view->verticalScrollBar()->maximum());
        // Gives the view time to paint the last rows, since drawing them must not create children
        // either.
        QTest::qWait(50);
        // Children are made only when a card is expanded; jumping to the end of the table has to
        // leave every card without them.
        for (const DModelItem *item : model->rootItem()->children)
            QVERIFY(item->children.isEmpty());

        const QModelIndex last = view->model()->index(4999, 0);
        QCOMPARE(last.data().toString(), QStringLiteral("CQUAD4"));
        view->expand(last);
        // The last card is element 2499, which refers to property 1 and nodes 2499 and 2500. That
        // makes three children, with GRID 2500 as the last.
        QCOMPARE(view->model()->rowCount(last), 3);
        const QModelIndex child = view->model()->index(2, 0, last);
        QCOMPARE(child.data().toString() + ':' + child.sibling(2, 1).data().toString(), QStringLiteral("GRID:2500"));
        view->scrollTo(child);
        QVERIFY(view->visualRect(child).isValid());
        view->setModel(proxy());
    }
};

// Creates the QApplication before the test object, so the widgets always have one. The moc file is
// included below because a class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestDModelView)
#include "tst_dmodelview.moc"
