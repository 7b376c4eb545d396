/*
 * Checks a table-editing widget by driving its tools, row check boxes and file-browse editor, then
 * reading the results back from the model, the widget and signal spies. Slots ending in _data fill
 * a table of named cases, and the slot of the same name runs once per case with those values. The
 * tests build their own widget each time, so rows, selection and check states don't carry over
 * between cases. Tests that open a modal box queue the answer before triggering the action, then
 * check what the box showed. The browse tests also write real files, because the results depend on
 * what is on disk.
 */
#include "parse/browseitemdelegate.h"
#include "parse/checkableheaderview.h"
#include "parse/tablewidget.h"
#include "tablewidgetfixture.h"
#include "tests/support/modalanswerer.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Tools whose enabled state depends on the row count and the current row. Tools that stay enabled
// regardless of the rows are left out and checked separately in enabledTools().
const QStringList rowTools = {"actionClear",           "actionExport",         "actionCopyRow",   "actionDeleteRow",
                              "actionInsertRowBefore", "actionInsertRowAfter", "actionMoveRowUp", "actionMoveRowDown"};

// The order matters: modes_data() takes the first ten entries to mean all tools except
// actionAddColumn, so a new entry must not shift that one from the end. importButton isn't the
// name of an action, so modes() looks it up by another route.
const QStringList allTools = {"actionAddRow",  "actionDeleteRow", "actionInsertRowBefore", "actionInsertRowAfter",
                              "actionCopyRow", "actionMoveRowUp", "actionMoveRowDown",     "actionClear",
                              "importButton",  "actionExport",    "actionAddColumn"};

// The second column differs from row to row, so a tool that moves only the first cell of a row can
// be told from one that moves the whole row.
TableRows threeRows()
{
    return {{"a", "a2"}, {"b", "b2"}, {"c", "c2"}};
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot and its _data partner are paired purely by name, so both must be renamed together.
class TestTableWidget : public QObject
{
    Q_OBJECT

private slots:
    void iconsLoad_data();
    void iconsLoad();
    void modes_data();
    void modes();
    void enabledTools_data();
    void enabledTools();
    void rowTool_data();
    void rowTool();
    void addColumnHeader_data();
    void addColumnHeader();
    void addedRowsStartChecked();
    void deleteAndMoveKeepRowStates();
    void checkAllBox_data();
    void checkAllBox();
    void headerClickTogglesRow();
    void checkBoxesTurnedOff();
    void clearAll_data();
    void clearAll();
    void browseEditorColour_data();
    void browseEditorColour();
    void browseStoresPath_data();
    void browseStoresPath();
};

void TestTableWidget::iconsLoad_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("size");
    // The name serves both as the case's tag and as the base of the resource path, so rowadd16 is
    // looked up as :/icons/rowadd16.png.
    for (const char *name : {"rowadd16", "rowcopy16", "rowmoveup16", "rowmovedown16", "rowinsertbefore16",
                             "rowinsertafter16", "rowdelete16", "tidy16", "import16", "export16", "coladd16"})
        QTest::newRow(name) << QString(":/icons/%1.png").arg(name) << 16;
    QTest::newRow("browsebtn24") << ":/icons/browsebtn24.png" << 24;
}

void TestTableWidget::iconsLoad()
{
    QFETCH(QString, path);
    QFETCH(int, size);
    TableWidget widget; // registers the widget's resources
    const QPixmap pixmap(path);
    // A pixmap that can't be loaded is null, which separates a missing resource from one that has
    // the wrong size.
    QVERIFY(!pixmap.isNull());
    QCOMPARE(pixmap.size(), QSize(size, size));
}

void TestTableWidget::modes_data()
{
    QTest::addColumn<int>("modes");
    QTest::addColumn<QStringList>("visible");
    QTest::newRow("0 hides the tool bar") << 0 << QStringList();
    QTest::newRow("9 options dialog") << 9
                                      << QStringList {"actionAddRow", "actionDeleteRow", "actionMoveRowUp",
                                                      "actionMoveRowDown"};
    // 63 is 127 without the 64 bit, and the only tool missing from the expected list is
    // actionAddColumn.
    QTest::newRow("63 batch search") << 63 << QStringList(allTools.mid(0, 10));
    // 121 is 127 without the bits 2 and 4. The tools missing here are the two inserts and the row
    // copy.
    QTest::newRow("121 parse tool") << 121 << QStringList {"actionAddRow",      "actionDeleteRow", "actionMoveRowUp",
                                                           "actionMoveRowDown", "actionClear",     "importButton",
                                                           "actionExport",      "actionAddColumn"};
}

void TestTableWidget::modes()
{
    QFETCH(int, modes);
    QFETCH(QStringList, visible);
    // The fixture is given modes 127 first, so setModes() has to take tools away from a fuller bar
    // and not merely leave a fresh one alone.
    TableWidgetFixture table({"Name:"}, {}, TableWidget::ToolBarModes(127));
    table.widget.setModes(TableWidget::ToolBarModes(modes));
    // The widget is never shown here, so isVisible() would be false whatever the mode. isHidden()
    // reports only whether the bar itself was hidden.
    QCOMPARE(table.widget.findChild<QToolBar *>()->isHidden(), modes == 0);
    // With the whole bar hidden, the visibility of single tools is left unspecified.
    if (modes == 0)
        return;
    for (const QString &tool : allTools) {
        const QAction *action
            = tool == "importButton" ? table.importButtonAction() : table.action(tool.toLatin1().constData());
        QVERIFY2(action, qPrintable(tool));
        // The visible flag belongs to the action, so it can be read without showing the widget.
        // The tool's name is the failure message, since one loop covers all the tools.
        QVERIFY2(action->isVisible() == visible.contains(tool), qPrintable(tool));
    }
}

void TestTableWidget::enabledTools_data()
{
    QTest::addColumn<int>("rows"); // -1: no model
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("enabled");
    QTest::newRow("no model") << -1 << -1 << QStringList();
    QTest::newRow("n=0") << 0 << -1 << QStringList();
    // With rows but no current row, only the tools that act on the whole table are enabled.
    QTest::newRow("n=3 r=-1") << 3 << -1 << QStringList {"actionClear", "actionExport"};
    // The first row can't move up, so actionMoveRowUp is the one row tool missing. The case for
    // the last row mirrors this with actionMoveRowDown.
    QTest::newRow("n=3 r=0") << 3 << 0
                             << QStringList {"actionClear",      "actionExport",          "actionCopyRow",
                                             "actionDeleteRow",  "actionInsertRowBefore", "actionInsertRowAfter",
                                             "actionMoveRowDown"};
    QTest::newRow("n=3 r=1") << 3 << 1 << rowTools;
    QTest::newRow("n=3 r=2") << 3 << 2
                             << QStringList {"actionClear",     "actionExport",          "actionCopyRow",
                                             "actionDeleteRow", "actionInsertRowBefore", "actionInsertRowAfter",
                                             "actionMoveRowUp"};
    // A single row is both first and last, so neither move is enabled.
    QTest::newRow("n=1 r=0") << 1 << 0
                             << QStringList {"actionClear",     "actionExport",          "actionCopyRow",
                                             "actionDeleteRow", "actionInsertRowBefore", "actionInsertRowAfter"};
}

void TestTableWidget::enabledTools()
{
    QFETCH(int, rows);
    QFETCH(int, current);
    QFETCH(QStringList, enabled);
    // mid() with a length of -1 returns the whole list, so the row count is clamped to 0. The -1
    // case then loses its model just below.
    TableWidgetFixture table({"Name:", "Value:"}, threeRows().mid(0, qMax(rows, 0)));
    if (rows < 0)
        table.widget.setModel(nullptr);
    table.selectRow(current);

    // Without a model the tool bar is disabled as a whole; with an empty model it stays enabled so
    // that a first row can be added.
    QCOMPARE(table.widget.findChild<QToolBar *>()->isEnabled(), rows >= 0);
    for (const QString &tool : rowTools)
        QVERIFY2(table.action(tool.toLatin1().constData())->isEnabled() == enabled.contains(tool), qPrintable(tool));
    // Never switched off by the row state.
    QVERIFY(table.action("actionAddRow")->isEnabled());
    // These hold even without a model, because disabling the tool bar widget doesn't change the
    // enabled flag of the actions themselves.
    QVERIFY(table.action("actionAddColumn")->isEnabled());
    QVERIFY(table.action("actionImport")->isEnabled());
}

void TestTableWidget::rowTool_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("firstColumn");
    // The row expected to be current afterwards. Added, inserted and copied rows become current,
    // and a moved row stays current at its new place.
    QTest::addColumn<int>("newCurrent");
    // How many times tableChanged is expected: two for a move, one for each other tool that takes
    // effect, and none when nothing changes.
    QTest::addColumn<int>("changes");
    QTest::newRow("add") << "actionAddRow" << 0 << QStringList {"a", "b", "c", ""} << 3 << 1;
    QTest::newRow("insert before") << "actionInsertRowBefore" << 1 << QStringList {"a", "", "b", "c"} << 1 << 1;
    QTest::newRow("insert after") << "actionInsertRowAfter" << 1 << QStringList {"a", "b", "", "c"} << 2 << 1;
    QTest::newRow("duplicate") << "actionCopyRow" << 1 << QStringList {"a", "b", "b", "c"} << 2 << 1;
    // Deleting b at row 1 leaves row 1 current, which now holds c.
    QTest::newRow("delete") << "actionDeleteRow" << 1 << QStringList {"a", "c"} << 1 << 1;
    QTest::newRow("move up") << "actionMoveRowUp" << 1 << QStringList {"b", "a", "c"} << 0 << 2;
    QTest::newRow("move down") << "actionMoveRowDown" << 1 << QStringList {"a", "c", "b"} << 2 << 2;
    // The actions would be disabled on these edge rows, so the slot is called directly to prove
    // that it checks the range itself: same rows, same current row, no signal.
    QTest::newRow("move up on first row") << "actionMoveRowUp" << 0 << QStringList {"a", "b", "c"} << 0 << 0;
    QTest::newRow("move down on last row") << "actionMoveRowDown" << 2 << QStringList {"a", "b", "c"} << 2 << 0;
}

void TestTableWidget::rowTool()
{
    QFETCH(QString, tool);
    QFETCH(int, current);
    QFETCH(QStringList, firstColumn);
    QFETCH(int, newCurrent);
    QFETCH(int, changes);
    TableWidgetFixture table({"Name:", "Value:"}, threeRows());
    table.model.setItem(1, 1, nullptr); // a missing item is copied as an empty one
    table.selectRow(current);
    // The spy is created after the setup, so that removing the item and selecting the row aren't
    // counted.
    QSignalSpy changed(&table.widget, &TableWidget::tableChanged);

    // The tools run from their slots, whatever the enabled state of the actions.
    QVERIFY(QMetaObject::invokeMethod(&table.widget, qPrintable("on_" + tool + "_triggered")));

    QStringList texts;
    for (const QStringList &row : table.rows())
        texts.append(row.first());
    QCOMPARE(texts, firstColumn);
    QCOMPARE(table.widget.currentRow(), newCurrent);
    QCOMPARE(changed.count(), changes);
    // The copy of row 1 lands at row 2. Its source has no item in column 1, yet the copy must have
    // one.
    if (tool == "actionCopyRow")
        QVERIFY(table.model.item(2, 1));
    // Row b had lost its second item, so after moving to the top it must read as b and an empty
    // string. A leftover a2 would mean that only the first cell had moved.
    if (tool == "actionMoveRowUp" && current == 1)
        QCOMPARE(table.rows().at(0), (QStringList {"b", ""}));
}

void TestTableWidget::addColumnHeader_data()
{
    QTest::addColumn<QString>("previous"); // null: no header item
    QTest::addColumn<QString>("header");
    QTest::newRow("colon") << "Pattern:"
                           << "Pattern 2:";
    // A number before the colon is counted up, where a header without one starts at 2.
    QTest::newRow("number") << "Pattern 2:"
                            << "Pattern 3:";
    QTest::newRow("no colon") << "Field"
                              << "Field 2:";
    // The blank before the colon is kept and " 2" is added after it, which gives two blanks in a
    // row.
    QTest::newRow("blank before colon") << "Pattern :"
                                        << "Pattern  2:";
    QTest::newRow("no header item") << QString() << QString();
}

void TestTableWidget::addColumnHeader()
{
    QFETCH(QString, previous);
    QFETCH(QString, header);
    TableWidgetFixture table({"Description:", previous}, {{"a", "b"}, {"c", "d"}});
    // A null string passed to the fixture isn't the same as having no header item, so the item is
    // removed explicitly.
    if (previous.isNull())
        table.model.setHorizontalHeaderItem(1, nullptr);
    table.selectRow(1);
    QSignalSpy changed(&table.widget, &TableWidget::tableChanged);

    table.action("actionAddColumn")->trigger();

    QCOMPARE(table.model.columnCount(), 3);
    const QStandardItem *item = table.model.horizontalHeaderItem(2);
    // A missing header item is read as a null string, which matches the null expectation of the
    // last case.
    QCOMPARE(item ? item->text() : QString(), header);
    // The new column must get an item in both rows, not just a header.
    QVERIFY(table.model.item(0, 2) && table.model.item(1, 2));
    // The current cell moves into the new column but stays in its row, so currentRow() is still 1.
    QCOMPARE(table.widget.tableView()->currentIndex(), table.model.index(1, 2));
    QCOMPARE(table.widget.currentRow(), 1);
    // Adding a column isn't reported through tableChanged, unlike the row tools.
    QCOMPARE(changed.count(), 0);
}

void TestTableWidget::addedRowsStartChecked()
{
    TableWidgetFixture table({"Name:"}, {{"a"}, {"b"}});
    table.widget.setCheckable(true);
    // Rows that were there before check boxes were turned on start out checked.
    QCOMPARE(table.widget.checkedRows(), (QList<int> {0, 1}));
    auto *header = qobject_cast<CheckableHeaderView *>(table.widget.tableView()->verticalHeader());
    QVERIFY(header);
    // The state comes first and the row second. Swapping them would still compile, since bool and
    // int convert to each other.
    header->setChecked(false, 0);
    header->setChecked(false, 1);

    // With - for unchecked: a- b- becomes a- b- new after the add, then a- new b- new after the
    // insert below row 0. The inserted row is now current, so the copy gives a- new copy b- new,
    // which leaves rows 1, 2 and 4 checked.
    table.action("actionAddRow")->trigger();
    table.selectRow(0);
    table.action("actionInsertRowAfter")->trigger();
    table.action("actionCopyRow")->trigger();

    QCOMPARE(table.model.rowCount(), 5);
    QCOMPARE(table.widget.checkedRows(), (QList<int> {1, 2, 4}));
    QVERIFY(!table.widget.isRowChecked(0));
    QVERIFY(table.widget.isRowChecked(4));
}

void TestTableWidget::deleteAndMoveKeepRowStates()
{
    TableWidgetFixture table({"Name:"}, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}});
    table.widget.setCheckable(true);
    auto *header = qobject_cast<CheckableHeaderView *>(table.widget.tableView()->verticalHeader());
    header->setChecked(false, 1);
    header->setChecked(false, 3); // a b- c d- e

    // A row has to be selected before each trigger, because trigger() does nothing on a disabled
    // action.
    table.selectRow(0);
    table.action("actionDeleteRow")->trigger(); // b- c d- e
    QCOMPARE(table.widget.checkedRows(), (QList<int> {1, 3}));

    table.selectRow(1);
    table.action("actionMoveRowUp")->trigger(); // c b- d- e
    QCOMPARE(table.widget.checkedRows(), (QList<int> {0, 3}));
    table.selectRow(1);
    table.action("actionMoveRowDown")->trigger(); // c d- b- e
    QCOMPARE(table.widget.checkedRows(), (QList<int> {0, 3}));
    // The two rows that were swapped are both unchecked, so the checked rows look the same before
    // and after. Only the text shows that the move took place.
    QCOMPARE(table.model.item(2)->text(), QString("b"));
}

void TestTableWidget::checkAllBox_data()
{
    QTest::addColumn<QList<int>>("unchecked");
    QTest::addColumn<int>("stateBefore");
    QTest::addColumn<QList<int>>("checkedAfter");
    QTest::newRow("all checked: unchecks all") << QList<int>() << int(Qt::Checked) << QList<int>();
    // A partly checked box goes to fully checked, so one click never loses the rows that are
    // already checked.
    QTest::newRow("some checked: checks all") << QList<int> {1} << int(Qt::PartiallyChecked) << QList<int> {0, 1, 2};
    QTest::newRow("none checked: checks all") << QList<int> {0, 1, 2} << int(Qt::Unchecked) << QList<int> {0, 1, 2};
}

void TestTableWidget::checkAllBox()
{
    QFETCH(QList<int>, unchecked);
    QFETCH(int, stateBefore);
    QFETCH(QList<int>, checkedAfter);
    TableWidgetFixture table({"Name:"}, {{"a"}, {"b"}, {"c"}});
    table.widget.setCheckable(true);
    auto *header = qobject_cast<CheckableHeaderView *>(table.widget.tableView()->verticalHeader());
    for (int row : unchecked)
        header->setChecked(false, row);
    // The states were changed on the header directly, so the widget is brought up to date before
    // the box is read.
    table.widget.updateUi();
    auto *box = table.widget.findChild<QCheckBox *>();
    QVERIFY(box);
    QVERIFY(!box->isHidden());
    QCOMPARE(int(box->checkState()), stateBefore);

    box->click();
    QCOMPARE(table.widget.checkedRows(), checkedAfter);
    // After a click the box is never partly checked: all three rows share one state.
    QCOMPARE(box->checkState(), checkedAfter.isEmpty() ? Qt::Unchecked : Qt::Checked);

    // With no rows there is nothing to check, so the box hides. The new model is a child of the
    // widget and is deleted with it.
    table.widget.setModel(new QStandardItemModel(0, 1, &table.widget));
    QVERIFY(box->isHidden());
}

void TestTableWidget::headerClickTogglesRow()
{
    TableWidgetFixture table({"Name:"}, {{"a"}, {"b"}, {"c"}});
    table.widget.setCheckable(true);
    table.widget.show();
    // The click positions below come from the header's real geometry, so the window must be laid
    // out and on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&table.widget));
    auto *header = qobject_cast<CheckableHeaderView *>(table.widget.tableView()->verticalHeader());
    QSignalSpy toggled(header, &CheckableHeaderView::toggled);
    QSignalSpy clicked(header, &CheckableHeaderView::clicked2);
    const int indicatorWidth = header->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, header);
    // Aims at the middle of a box that ends 2 pixels from the header's right edge. With a width of
    // 40 and an indicator of 16, x is 40 - 2 - 8 = 30. The y value is the middle of row 1.
    const QPoint inBox(header->width() - 2 - indicatorWidth / 2,
                       header->sectionViewportPosition(1) + header->sectionSize(1) / 2);

    // The event goes to the viewport, since a header view receives its mouse input there and the
    // section positions are relative to it.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, inBox);
    QCOMPARE(table.widget.checkedRows(), (QList<int> {0, 2}));
    QCOMPARE(clicked.count(), 1);
    // The arguments are the new state and then the row.
    QCOMPARE(clicked.first(), (QVariantList {false, 1}));
    QCOMPARE(toggled.count(), 1);
    // Two of three rows remain checked. No updateUi() call is needed here, because the box follows
    // a click by itself.
    QCOMPARE(table.widget.findChild<QCheckBox *>()->checkState(), Qt::PartiallyChecked);
    QCOMPARE(table.widget.currentRow(), 1); // the press also selects the row

    // A click on the number, away from the box, only selects.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(2, header->sectionViewportPosition(2) + header->sectionSize(2) / 2));
    QCOMPARE(table.widget.checkedRows(), (QList<int> {0, 2}));
    QCOMPARE(table.widget.currentRow(), 2);
    QCOMPARE(clicked.count(), 1);
}

void TestTableWidget::checkBoxesTurnedOff()
{
    TableWidgetFixture table({"Name:"}, {{"a"}, {"b"}});
    table.widget.setCheckable(true);
    // The guarded pointers turn null when their objects are deleted, which makes the deferred
    // deletion below visible.
    QPointer<QHeaderView> header = table.widget.tableView()->verticalHeader();
    QPointer<QCheckBox> box = table.widget.findChild<QCheckBox *>();
    qobject_cast<CheckableHeaderView *>(header.data())->setChecked(false, 0);

    table.widget.setCheckable(false);
    QVERIFY(table.widget.tableView()->verticalHeader() != header);
    QVERIFY(!qobject_cast<CheckableHeaderView *>(table.widget.tableView()->verticalHeader()));
    // Row 0 was unchecked a moment ago, but without check boxes isRowChecked() is true for it
    // while checkedRows() is empty. Callers have to keep the two apart when the table isn't
    // checkable.
    QVERIFY(table.widget.isRowChecked(0));
    QCOMPARE(table.widget.checkedRows(), QList<int>());
    QVERIFY(header && box); // deleted once control returns to the event loop
    // Deferred deletions normally wait for the event loop, which this test never enters, so they
    // are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!header && !box);
    // Adding a row after the old header and box are gone shows that the tools work without them.
    table.action("actionAddRow")->trigger();
    QCOMPARE(table.model.rowCount(), 3);
}

void TestTableWidget::clearAll_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("rows");
    QTest::newRow("OK") << int(QMessageBox::Ok) << 0;
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << 3;
}

void TestTableWidget::clearAll()
{
    QFETCH(int, answer);
    QFETCH(int, rows);
    TableWidgetFixture table({"Name:", "Value:"}, threeRows());
    ModalAnswerer answerer;
    // The answer is queued first, because the modal box blocks trigger() until something closes
    // it.
    answerer.press(QMessageBox::StandardButton(answer));

    table.action("actionClear")->trigger();

    // Must come before boxes().at(0), which needs at least one recorded box.
    QVERIFY_ANSWERED(answerer);
    const ModalAnswerer::Box &box = answerer.boxes().at(0);
    QCOMPARE(box.title, QCoreApplication::applicationName());
    QCOMPARE(box.text, QString("This will delete all rows in the table.\nOK to continue?"));
    QCOMPARE(box.standardButtons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(table.model.rowCount(), rows);
    // Clearing removes the rows only; the columns and their headers stay, whichever button is
    // pressed.
    QCOMPARE(table.headers(), (QStringList {"Name:", "Value:"}));
    QCOMPARE(table.action("actionClear")->isEnabled(), rows > 0);
}

void TestTableWidget::browseEditorColour_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QColor>("colour");
    // Relative paths are resolved against the application's folder, not the current working
    // directory.
    QTest::newRow("relative existing") << "profiles/colour.csv" << QColor(Qt::darkGreen);
    QTest::newRow("absolute existing")
        << QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("profiles/colour.csv")
        << QColor(Qt::darkGreen);
    QTest::newRow("missing") << "profiles/missing.csv" << QColor(Qt::red);
    // The folder exists, but it isn't a file, so it is coloured like a missing path.
    QTest::newRow("folder") << "profiles" << QColor(Qt::red);
}

void TestTableWidget::browseEditorColour()
{
    QFETCH(QString, path);
    QFETCH(QColor, colour);
    const QDir appDir(QCoreApplication::applicationDirPath());
    QVERIFY(appDir.mkpath("profiles"));
    QFile file(appDir.absoluteFilePath("profiles/colour.csv"));
    // Opening for writing creates the file, and an empty one is enough for the path to count as
    // existing.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    TableWidgetFixture table({"Name:", "File:"}, {{"a", "elsewhere.csv"}});
    table.widget.setStandardDelegate(1, TableWidget::BrowseDelegate);
    QAbstractItemDelegate *delegate = table.widget.tableView()->itemDelegateForColumn(1);
    QVERIFY(qobject_cast<BrowseItemDelegate *>(delegate));
    const QModelIndex index = table.model.index(0, 1);
    // The editor is created without the view's own editing, so the test owns it. Its parent is the
    // viewport, so it must be destroyed before the fixture; declaring it after the table ensures
    // that.
    std::unique_ptr<QWidget> editor(
        delegate->createEditor(table.widget.tableView()->viewport(), QStyleOptionViewItem(), index));
    auto *lineEdit = qobject_cast<QLineEdit *>(editor.get());
    QVERIFY(lineEdit);
    QCOMPARE(lineEdit->actions().size(), 1);
    QCOMPARE(lineEdit->actions().first()->toolTip(), QString("Click to browse for a CSV file..."));

    // The cell held another path when the editor was created, so the text and colour checked below
    // must come from setEditorData().
    table.model.setData(index, path);
    delegate->setEditorData(lineEdit, index);
    QCOMPARE(lineEdit->text(), path);
    // A palette keeps a separate colour for each group, so one left unset would show the wrong
    // colour when the editor loses focus or is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(lineEdit->palette().color(group, QPalette::Text), colour);

    table.widget.setStandardDelegate(1, TableWidget::DefaultDelegate);
    QVERIFY(!table.widget.tableView()->itemDelegateForColumn(1));
    // The table has columns 0 and 1, so 2 is just past the end and the request must be ignored.
    table.widget.setStandardDelegate(2, TableWidget::BrowseDelegate); // no such column
    QVERIFY(!table.widget.tableView()->itemDelegateForColumn(2));
}

void TestTableWidget::browseStoresPath_data()
{
    QTest::addColumn<QString>("chosen"); // relative to the application's folder, or absolute
    QTest::addColumn<QString>("stored");
    // A file below the application's folder is stored relative to it; one elsewhere keeps its
    // absolute path.
    QTest::newRow("under profiles") << "profiles/chosen.csv"
                                    << "profiles/chosen.csv";
    const QString outside = QDir::temp().absoluteFilePath("corvale-browse-outside.csv");
    QTest::newRow("outside the application's folder") << outside << outside;
}

void TestTableWidget::browseStoresPath()
{
    QFETCH(QString, chosen);
    QFETCH(QString, stored);
    const QDir appDir(QCoreApplication::applicationDirPath());
    QVERIFY(appDir.mkpath("profiles"));
    // absoluteFilePath() returns an already absolute path unchanged, so one line serves both
    // cases.
    const QString absolute = appDir.absoluteFilePath(chosen);
    QFile file(absolute);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    TableWidgetFixture table({"Name:", "File:"}, {{"a", "profiles/start.csv"}});
    table.widget.setStandardDelegate(1, TableWidget::BrowseDelegate);
    QAbstractItemDelegate *delegate = table.widget.tableView()->itemDelegateForColumn(1);
    const QModelIndex index = table.model.index(0, 1);
    std::unique_ptr<QWidget> editor(
        delegate->createEditor(table.widget.tableView()->viewport(), QStyleOptionViewItem(), index));
    auto *lineEdit = qobject_cast<QLineEdit *>(editor.get());
    delegate->setEditorData(lineEdit, index);
    ModalAnswerer answerer;
    answerer.acceptFile(absolute);

    // The first action on the line edit is its browse button. The call returns only after the file
    // dialog has been answered.
    lineEdit->actions().first()->trigger();

    QVERIFY_ANSWERED(answerer);
    const ModalAnswerer::Box &box = answerer.boxes().at(0);
    QCOMPARE(box.title, QString("Select CSV file to assign to profie."));
    QCOMPARE(box.directory, appDir.absoluteFilePath("profiles"));
    QCOMPARE(box.nameFilters, (QStringList {"CSV files (*.csv)", "All files (*)"}));
    // The test never calls setModelData(), so the browse action itself must have written the
    // chosen path to the model.
    QCOMPARE(table.model.data(index).toString(), stored);
    QFile::remove(absolute);
}

// Supplies a main() with a QApplication, which widgets require. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestTableWidget)
#include "tst_tablewidget.moc"
