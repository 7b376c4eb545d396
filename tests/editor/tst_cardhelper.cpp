/*
 * Runs a CardHelper against small card libraries and checks which page, highlights, history,
 * status line and enabled actions result. Most tests put a text into a DDocument, pass a cursor to
 * cursorPositionChanged() and call refreshCard() directly, which avoids waiting for the timer; the
 * history and link tests pick names through the selector slot instead. The helper's widgets are
 * reached by object name through the small functions in the unnamed namespace. Cursor-driven tests
 * first make a file of type NastranModel active, and a changed library is loaded before the helper
 * is told about it.
 */
#include "core/card/cardlibrary.h"
#include "core/card/dcard.h"
#include "core/text/ddocument.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/settings/dsettings.h"
#include "editor/carddocument.h"
#include "editor/cardhelper.h"
#include "helplibraryfixture.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QtTest>

// addColumn and QFETCH in toggleMatrix() carry the type inside a QVariant, which needs this
// declaration at global scope, ahead of the first use.
Q_DECLARE_METATYPE(DFile::Type)

// Receives the links handed to the desktop.
class LinkRecorder : public QObject
{
    Q_OBJECT

public:
    // Kept in order of arrival, so a comparison with a list also catches a link that is opened
    // twice.
    QList<QUrl> opened;

public slots:
    // QDesktopServices finds this method by the name "open" at run time, so it must stay a slot
    // taking one QUrl, in a class with Q_OBJECT.
    void open(const QUrl &url) { opened.append(url); }
};

// Qt Test runs the private slots in the order of declaration and pairs each test with the slot of
// the same name plus "_data", which fills its table. QObject has to remain the first base class,
// because moc requires that.
class TestCardHelper : public QObject, public HelpLibraryFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void form_data();
    void form();
    void fieldUnderCursor_data();
    void fieldUnderCursor();
    void refreshFollowsCursor();
    void refreshIgnoresSelectionsAndGaps();
    void refreshFollowsASelectionInOneCard();
    void cursorAtLineEnd();
    void timerRefreshes();
    void historySequence();
    void historyKeepsOneCardPage();
    void libraryChange();
    void missingLibrary();
    void toggleMatrix_data();
    void toggleMatrix();
    void refreshToggleRestoresValidation();
    void validationStatus_data();
    void validationStatus();
    void noCardAboveBeginBulk_data();
    void noCardAboveBeginBulk();
    void beginBulkFollowsEdits();
    void links_data();
    void links();
    void linkNeedsClick();
    void returnKey_data();
    void returnKey();
    void typedName_data();
    void typedName();
    void zoomKeptAcrossPages();

private:
    QSharedPointer<DFile> fileOfType(DFile::Type type);
    // Goes up with each fileOfType() call and is not reset between tests, so no two files share a
    // path.
    int fileCount = 0;
};

namespace {

// "PANEL   1       2": PID in 8..15, MID from 16; the second line continues the card.
const QString deck = QStringLiteral("$ comment\n"
                                    "PANEL   1       2\n"
                                    "        5\n"
                                    "SPRING  3       1.5\n");
// The comment line has nine characters and a newline, so PANEL begins at 10. Its first line is 17
// characters long and ends at 27, the continuation begins at 28 and SPRING at 38. Changing the
// deck's first line means changing this number.
constexpr int panelStart = 10;

QAction *action(CardHelper &helper, const char *name)
{
    QAction *found = helper.findChild<QAction *>(QLatin1String(name));
    // QVERIFY contains a plain return and cannot be used in a function that returns a value.
    // Stopping the run here also spares the callers a null check.
    if (!found)
        qFatal("no action %s", name);
    return found;
}

QTextBrowser *browser(CardHelper &helper)
{
    return helper.findChild<QTextBrowser *>(QStringLiteral("cardBrowser"));
}

QComboBox *selector(CardHelper &helper)
{
    return helper.findChild<QComboBox *>(QStringLiteral("comboCardSelector"));
}

CardDocument *shownPage(CardHelper &helper)
{
    // Yields null while the browser holds some other kind of document, so shownCard() tests the
    // pointer before using it.
    return qobject_cast<CardDocument *>(browser(helper)->document());
}

QString shownCard(CardHelper &helper)
{
    const CardDocument *page = shownPage(helper);
    // The message pages are CardDocuments too, but without a definition. An empty result therefore
    // means that no card is shown, whichever message stands there.
    return page && page->definition ? QString::fromLatin1(page->definition->name) : QString();
}

QTextCursor cursorAt(DDocument &document, int position)
{
    // The cursor stays tied to the document passed in, so that document has to outlive it, except
    // where a test deletes it on purpose.
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    return cursor;
}

// The highlights as comparable (start, end, colour) triples.
QStringList describe(const QList<QTextEdit::ExtraSelection> &selections)
{
    // ExtraSelection has no equality operator, so QCOMPARE could not compare the lists directly.
    // As strings, a failure also shows the first entry that differs.
    QStringList list;
    for (const QTextEdit::ExtraSelection &selection : selections)
        list << QStringLiteral("%1-%2 %3")
                    .arg(selection.cursor.selectionStart())
                    .arg(selection.cursor.selectionEnd())
                    .arg(selection.format.background().color().name());
    return list;
}

} // namespace

QSharedPointer<DFile> TestCardHelper::fileOfType(DFile::Type type)
{
    QSharedPointer<DFile> file
        = DFileFactory::getFile(libraryDir.filePath(QStringLiteral("file%1.txt").arg(++fileCount)), true);
    // The type is set by hand, so a test can choose it without writing a file whose content would
    // lead to it.
    file->type = type;
    return file;
}

void TestCardHelper::initTestCase()
{
    writeHelpLibraries();
}

void TestCardHelper::init()
{
    // Runs before every test function and every data row. It is needed because missingLibrary()
    // leaves no usable library behind, and the tests after it expect the help cards.
    loadLibrary(helpLibrary());
}

void TestCardHelper::form_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<bool>("checkable");

    QTest::newRow("refresh") << "actionRefresh"
                             << "Auto Refresh"
                             << "Toggle auto refresh of card help based on cursor position" << true;
    QTest::newRow("validate") << "actionValidate"
                              << "Auto Validate"
                              << "Toggle to automatically check syntax of card at cursor position" << true;
    QTest::newRow("back") << "actionMoveBack"
                          << "Move Back"
                          << "Click to go back" << false;
    QTest::newRow("forward") << "actionMoveForward"
                             << "Move Forward"
                             << "Click to go forward" << false;
    QTest::newRow("zoom in") << "actionZoomIn"
                             << "Zoom In"
                             << "Click to zoom in" << false;
    QTest::newRow("zoom out") << "actionZoomOut"
                              << "Zoom Out"
                              << "Click to zoom out" << false;
}

void TestCardHelper::form()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(bool, checkable);

    CardHelper helper;
    QAction *act = action(helper, qPrintable(name));
    QCOMPARE(act->text(), text);
    QCOMPARE(act->toolTip(), toolTip);
    QCOMPARE(act->isCheckable(), checkable);
    QVERIFY(!act->icon().pixmap(16, 16).isNull());
    // With no active file and no history there is nothing to refresh, validate or step through, so
    // just the two zoom actions start enabled.
    QCOMPARE(act->isEnabled(), name.contains(QLatin1String("Zoom")));

    // The tool bar: toggles | history | selector | zoom.
    auto *toolBar = helper.findChild<QToolBar *>(QStringLiteral("toolBar"));
    QStringList order;
    // The action that wraps the selector has no object name, so it enters the list as an empty
    // string.
    for (QAction *item : toolBar->actions())
        order << (item->isSeparator() ? QStringLiteral("|") : item->objectName());
    const int selectorIndex = order.indexOf(QString());
    // indexOf() returns -1 when nothing is found, so this check also guards the indexed accesses
    // below.
    QVERIFY(selectorIndex > 0);
    QCOMPARE(toolBar->widgetForAction(toolBar->actions().at(selectorIndex)), selector(helper));
    order[selectorIndex] = QStringLiteral("selector");
    QCOMPARE(order,
             QStringList({"actionRefresh", "actionValidate", "|", "actionMoveBack", "actionMoveForward", "|",
                          "selector", "|", "actionZoomIn", "actionZoomOut"}));
    QVERIFY(!toolBar->isMovable());
    QVERIFY(!toolBar->isFloatable());
    QCOMPARE(helper.centralWidget(), browser(helper));
    QCOMPARE(helper.contextMenuPolicy(), Qt::NoContextMenu);
    QVERIFY(helper.statusBar()->isHidden());
    // The checks hold the user's choice and the isAuto...() values hold its effect. Both toggles
    // start checked, yet auto refresh is off until a model file is active.
    QVERIFY(action(helper, "actionRefresh")->isChecked());
    QVERIFY(action(helper, "actionValidate")->isChecked());
    QVERIFY(!helper.isAutoRefresh());

    QComboBox *combo = selector(helper);
    QVERIFY(combo->isEditable());
    QCOMPARE(combo->insertPolicy(), QComboBox::NoInsert);
    QCOMPARE(combo->count(), CardLibrary::cardNames().size() + 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("BEAMX"));
    QCOMPARE(combo->toolTip(), QStringLiteral("Library: Help test cards, revision 7"));
    QCOMPARE(browser(helper)->toPlainText(), QStringLiteral("No card information available."));
}

void TestCardHelper::fieldUnderCursor_data()
{
    QTest::addColumn<QString>("cardText");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("atBlockEnd");
    QTest::addColumn<int>("field");

    // Fixed fields are eight columns wide: columns 0 to 7 are field 1, 8 to 15 field 2, 16 to 23
    // field 3. The text is 27 characters long, so its end lies in field 4, which starts at column
    // 24.
    const QString grid = QStringLiteral("GRID    1       0       1.0");
    QTest::newRow("name") << grid << 0 << false << 1;
    QTest::newRow("last column of the name") << grid << 7 << false << 1;
    QTest::newRow("first column of a field") << grid << 8 << false << 2;
    // At a block end the character before the offset decides: 26 is the last character of "1.0",
    // which gives field 4. The next row has the same offset without that flag and expects field
    // 10, the last one of the line.
    QTest::newRow("end of the text") << grid << 27 << true << 4;
    QTest::newRow("end, not a block end") << grid << 27 << false << 10;
    // The newline is at 9, the second line starts at 10 and its "5" is at 18. Fields count ten to
    // a line, so the second line starts with field 11 and the "5" is field 12.
    const QString twoLines = QStringLiteral("PANEL   1\n        5");
    QTest::newRow("end of first line") << twoLines << 9 << true << 2;
    QTest::newRow("start of second line") << twoLines << 10 << false << 11;
    QTest::newRow("field of second line") << twoLines << 18 << false << 12;
    QTest::newRow("end of second line") << twoLines << 19 << true << 12;
    // In free format the commas separate the fields, whatever the column: offset 7 is the "1"
    // after the first comma, and 12 is the end of the text, which belongs to "2.0".
    QTest::newRow("free field") << QStringLiteral("SPRING,1,2.0") << 7 << false << 2;
    QTest::newRow("free field end") << QStringLiteral("SPRING,1,2.0") << 12 << true << 3;
    // There is no character before offset 0, so a block end there belongs to no field, which is
    // reported as 0. An empty card gives 0 as well.
    QTest::newRow("block end at the start") << QStringLiteral("GRID") << 0 << true << 0;
    QTest::newRow("no fields") << QString() << 0 << false << 0;
}

void TestCardHelper::fieldUnderCursor()
{
    QFETCH(QString, cardText);
    QFETCH(int, offset);
    QFETCH(bool, atBlockEnd);
    QFETCH(int, field);

    DCard card;
    // QStringRef refers to cardText without copying it, so the string must stay alive and
    // unchanged while it is used.
    const QVector<FieldSlice> slices = card.splitFields(QStringRef(&cardText));
    QCOMPARE(CardHelper::fieldAt(slices, offset, atBlockEnd), field);
}

void TestCardHelper::refreshFollowsCursor()
{
    CardHelper helper;
    helper.activeFileChanged(fileOfType(DFile::NastranModel));
    action(helper, "actionValidate")->trigger(); // validation off: plain highlights
    QVERIFY(!helper.isAutoValidate());
    DDocument document;
    document.setText(deck);

    // Position 27 is the end of the first PANEL line, directly behind the "2" in field 3.
    helper.cursorPositionChanged(cursorAt(document, panelStart + 17));
    helper.refreshCard();
    QCOMPARE(helper.currentCardName(), QStringLiteral("PANEL"));
    QCOMPARE(selector(helper)->currentText(), QStringLiteral("PANEL"));
    QCOMPARE(shownCard(helper), QStringLiteral("PANEL"));
    CardDocument *page = shownPage(helper);
    // The expected highlights come from the page itself. The test thus checks which field was
    // chosen and leaves the colours and ranges to CardDocument.
    QCOMPARE(describe(browser(helper)->extraSelections()), describe(page->fieldSelections(3)));

    // Another field of the same card: same page, same history, new highlight.
    helper.cursorPositionChanged(cursorAt(document, panelStart + 9));
    helper.refreshCard();
    QCOMPARE(shownPage(helper), page);
    // The one entry is the empty name that was current before PANEL. A second entry would mean
    // that moving within a card had been recorded as a step.
    QCOMPARE(helper.backHistory(), QVector<QString> {QString()});
    QCOMPARE(describe(browser(helper)->extraSelections()), describe(page->fieldSelections(2)));

    // The next card; then a name the library lacks leaves the selector empty.
    helper.cursorPositionChanged(cursorAt(document, deck.indexOf(QLatin1String("SPRING")) + 9));
    helper.refreshCard();
    QCOMPARE(shownCard(helper), QStringLiteral("SPRING"));
    QCOMPARE(helper.backHistory(), QVector<QString>({QString(), QStringLiteral("PANEL")}));

    document.setText(QStringLiteral("NOSUCH  1\n"));
    helper.cursorPositionChanged(cursorAt(document, 8));
    helper.refreshCard();
    // The current name is what stands in the text, even if the library has no such card; the
    // selector and the page are what show the lack.
    QCOMPARE(helper.currentCardName(), QStringLiteral("NOSUCH"));
    QCOMPARE(selector(helper)->currentText(), QString());
    QCOMPARE(browser(helper)->toPlainText(), QStringLiteral("No card information available."));
    QVERIFY(browser(helper)->extraSelections().isEmpty());
}

void TestCardHelper::refreshIgnoresSelectionsAndGaps()
{
    CardHelper helper;
    helper.activeFileChanged(fileOfType(DFile::NastranModel));
    DDocument document;
    document.setText(deck);
    helper.cursorPositionChanged(cursorAt(document, panelStart + 9));
    helper.refreshCard();
    CardDocument *page = shownPage(helper);
    const QStringList highlights = describe(browser(helper)->extraSelections());
    // Without this check the comparisons in the loop could pass with two empty lists.
    QVERIFY(!highlights.isEmpty());

    // A selection over two cards, a comment line, no cursor.
    QTextCursor selection = cursorAt(document, panelStart + 9);
    // The anchor stays at 19 in PANEL while the position moves to 40 in SPRING, so the selection
    // belongs to no single card.
    selection.setPosition(deck.indexOf(QLatin1String("SPRING")) + 2, QTextCursor::KeepAnchor);
    // Position 3 lies inside "$ comment". None of the three cursors names a card, so the page, the
    // name and the highlights of the last card have to stay.
    for (const QTextCursor &cursor : {selection, cursorAt(document, 3), QTextCursor()}) {
        helper.cursorPositionChanged(cursor);
        helper.refreshCard();
        QCOMPARE(shownPage(helper), page);
        QCOMPARE(helper.currentCardName(), QStringLiteral("PANEL"));
        QCOMPARE(describe(browser(helper)->extraSelections()), highlights);
    }

    // The document of the last cursor closes before the next refresh.
    auto *closed = new DDocument;
    closed->setText(QStringLiteral("SPRING  1\n"));
    helper.cursorPositionChanged(cursorAt(*closed, 3));
    // Deleting a document turns its cursors null, so the refresh must cope with a cursor that was
    // valid when it was passed in. The text named SPRING, so an unchanged PANEL page shows that
    // nothing was read from it.
    delete closed;
    helper.refreshCard();
    QCOMPARE(shownPage(helper), page);
}

// A selection within one card, as a jump from a report line or a match makes it, shows that card
// with the field at its start.
void TestCardHelper::refreshFollowsASelectionInOneCard()
{
    CardHelper helper;
    helper.activeFileChanged(fileOfType(DFile::NastranModel));
    action(helper, "actionValidate")->trigger();
    DDocument document;
    document.setText(deck);
    const int spring = deck.indexOf(QLatin1String("SPRING"));
    QTextCursor card = cursorAt(document, spring);
    // Runs from 38 to 57, which stops before the final newline and so stays within the SPRING
    // card.
    card.setPosition(deck.size() - 1, QTextCursor::KeepAnchor);
    // Columns 8 to 9 of the card, which is exactly the "3" in field 2.
    QTextCursor match = cursorAt(document, spring + 8);
    match.setPosition(spring + 9, QTextCursor::KeepAnchor);
    // The first selection has its moving end behind "1.5" in field 3, yet field 1 is expected: the
    // start of the selection counts, not the cursor's position.
    const QPair<QTextCursor, int> selections[] = {{card, 1}, {match, 2}};
    for (const auto &selected : selections) {
        helper.cursorPositionChanged(selected.first);
        helper.refreshCard();
        QCOMPARE(shownCard(helper), QStringLiteral("SPRING"));
        QCOMPARE(describe(browser(helper)->extraSelections()),
                 describe(shownPage(helper)->fieldSelections(selected.second)));
    }
}

void TestCardHelper::cursorAtLineEnd()
{
    CardHelper helper;
    helper.activeFileChanged(fileOfType(DFile::NastranModel));
    // The toggle starts checked, so one trigger turns validation off and leaves the plain field
    // highlights that fieldSelections() describes.
    action(helper, "actionValidate")->trigger();
    DDocument document;
    document.setText(deck);
    // The end of "PANEL   1       2" belongs to MID (3), not to the continuation field (11).
    helper.cursorPositionChanged(cursorAt(document, panelStart + 17));
    helper.refreshCard();
    QCOMPARE(describe(browser(helper)->extraSelections()), describe(shownPage(helper)->fieldSelections(3)));
}

void TestCardHelper::timerRefreshes()
{
    CardHelper helper;
    DDocument document;
    document.setText(deck);
    helper.cursorPositionChanged(cursorAt(document, panelStart + 9));
    // Leaves time for a timer started by the movement to fire. Checking straight away would pass
    // even if a refresh were on its way.
    QTest::qWait(700);
    QCOMPARE(helper.currentCardName(), QString()); // auto refresh off: no refresh

    // A model file becoming active refreshes at once; later movements after a rest.
    helper.activeFileChanged(fileOfType(DFile::NastranModel));
    // The cursor was passed in before the file became active, so the helper has to keep it while
    // auto refresh is off. No wait here, as activation must not depend on the timer.
    QCOMPARE(helper.currentCardName(), QStringLiteral("PANEL"));
    helper.cursorPositionChanged(cursorAt(document, deck.indexOf(QLatin1String("SPRING"))));
    // Read before the event loop runs again: the movement alone must not change the card.
    QCOMPARE(helper.currentCardName(), QStringLiteral("PANEL"));
    // Polls while it runs the event loop, which the timer needs to fire. The test therefore
    // doesn't depend on the exact length of the delay.
    QTRY_COMPARE(helper.currentCardName(), QStringLiteral("SPRING"));
}

void TestCardHelper::historySequence()
{
    CardHelper helper;
    helper.activeFileChanged(fileOfType(DFile::NastranModel));
    QAction *back = action(helper, "actionMoveBack");
    QAction *forward = action(helper, "actionMoveForward");
    const QString none = QStringLiteral("[None]");
    // One move in the history with the whole state expected after it. A null trigger means that
    // the name in activate is picked in the selector; otherwise the name is ignored.
    struct Step
    {
        QString activate; // empty: the action
        QAction *trigger;
        QString current;
        QVector<QString> backList;
        QVector<QString> forwardList;
        QString page; // the card shown, empty for the no-information page
    };
    // Both lists have their newest entry last, and a move takes from that end. Two steps back from
    // "[None]" leave forward as {"[None]", "SPRING"}, so going forward returns SPRING first.
    // Picking DAMPER later starts a new branch and empties the forward list. The very first entry
    // is the empty name from before any card, which can be returned to like the others.
    const QVector<Step> steps {
        {"PANEL", nullptr, "PANEL", {""}, {}, "PANEL"},
        {"SPRING", nullptr, "SPRING", {"", "PANEL"}, {}, "SPRING"},
        {none, nullptr, none, {"", "PANEL", "SPRING"}, {}, ""},
        {"", back, "SPRING", {"", "PANEL"}, {none}, "SPRING"},
        {"", back, "PANEL", {""}, {none, "SPRING"}, "PANEL"},
        {"", forward, "SPRING", {"", "PANEL"}, {none}, "SPRING"},
        {"SPRING", nullptr, "SPRING", {"", "PANEL"}, {none}, "SPRING"}, // the current name: nothing
        {"DAMPER", nullptr, "DAMPER", {"", "PANEL", "SPRING"}, {}, "DAMPER"},
        {"", back, "SPRING", {"", "PANEL"}, {"DAMPER"}, "SPRING"},
        {"", back, "PANEL", {""}, {"DAMPER", "SPRING"}, "PANEL"},
        {"", back, "", {}, {"DAMPER", "SPRING", "PANEL"}, ""},
        {"", back, "", {}, {"DAMPER", "SPRING", "PANEL"}, ""}, // nothing left
    };
    for (int i = 0; i < steps.size(); ++i) {
        const Step &step = steps.at(i);
        // QCOMPARE takes no message, so the checks below use QVERIFY2 with this text to tell which
        // step failed.
        const QByteArray where = "step " + QByteArray::number(i);
        // Taken before the step, since picking the name that is already current must keep the same
        // page object, not build an equal one.
        CardDocument *before = shownPage(helper);
        const QString previous = helper.currentCardName();
        if (step.trigger)
            step.trigger->trigger();
        else
            helper.on_comboCardSelector_activated(step.activate);
        QVERIFY2(helper.currentCardName() == step.current, where.constData());
        QVERIFY2(helper.backHistory() == step.backList, where.constData());
        QVERIFY2(helper.forwardHistory() == step.forwardList, where.constData());
        QVERIFY2(shownCard(helper) == step.page, where.constData());
        QVERIFY2(back->isEnabled() == !step.backList.isEmpty(), where.constData());
        QVERIFY2(forward->isEnabled() == !step.forwardList.isEmpty(), where.constData());
        // Applies to the second SPRING in a row, step 6, where an unchanged name must not rebuild
        // the page.
        if (!step.trigger && step.activate == previous)
            QVERIFY2(shownPage(helper) == before, where.constData());
    }
}

void TestCardHelper::historyKeepsOneCardPage()
{
    CardHelper helper;
    const QStringList cards {"PANEL", "SPRING", "DAMPER", "BEAMX", "NOSUCH"};
    // Twenty picks go through the five names four times. The last has index 19, NOSUCH, and eleven
    // steps back lead to index 8; 8 % 5 is 3, hence BEAMX.
    for (int i = 0; i < 20; ++i)
        helper.on_comboCardSelector_activated(cards.at(i % cards.size()));
    for (int i = 0; i < 11; ++i)
        action(helper, "actionMoveBack")->trigger();
    QCOMPARE(helper.currentCardName(), QStringLiteral("BEAMX"));
    QCOMPARE(shownCard(helper), QStringLiteral("BEAMX"));

    // The history holds names, so going back builds a page again and the earlier one has to be
    // gone. The test runs no event loop of its own, so a page merely queued with deleteLater()
    // would still be found here.
    const QList<CardDocument *> pages = helper.findChildren<CardDocument *>();
    int cardPages = 0;
    for (const CardDocument *page : pages)
        cardPages += page->definition ? 1 : 0;
    QCOMPARE(cardPages, 1);
    QCOMPARE(pages.size(), 3); // with the two message pages
}

void TestCardHelper::libraryChange()
{
    CardHelper helper;
    helper.activeFileChanged(fileOfType(DFile::NastranModel));
    DDocument document;
    document.setText(deck);
    helper.cursorPositionChanged(cursorAt(document, panelStart + 9));
    helper.refreshCard();
    // Picking SPRING and going back leaves an entry on each side of PANEL, so the clearing of both
    // lists can be seen afterwards.
    helper.on_comboCardSelector_activated(QStringLiteral("SPRING"));
    action(helper, "actionMoveBack")->trigger();
    QCOMPARE(helper.currentCardName(), QStringLiteral("PANEL"));
    QVERIFY(action(helper, "actionMoveBack")->isEnabled());
    QVERIFY(action(helper, "actionMoveForward")->isEnabled());

    action(helper, "actionRefresh")->trigger(); // off: nothing but the library change
    // The library is loaded first, then the helper is told: the call that follows rebuilds the
    // selector and the page from what is loaded at that time.
    loadLibrary(otherLibrary());
    helper.nastranVersionChanged(otherLibrary());
    QVERIFY(helper.backHistory().isEmpty());
    QVERIFY(helper.forwardHistory().isEmpty());
    QVERIFY(!action(helper, "actionMoveBack")->isEnabled());
    QVERIFY(!action(helper, "actionMoveForward")->isEnabled());
    QCOMPARE(selector(helper)->count(), 3);
    QCOMPARE(selector(helper)->toolTip(), QStringLiteral("Library: Other test cards, revision 2"));
    QCOMPARE(browser(helper)->toPlainText(), QStringLiteral("No card information available."));
    // The name is reset as well. Had PANEL stayed current, the next refresh could take it for the
    // same card and keep the old page.
    QCOMPARE(helper.currentCardName(), QString());

    // The cursor still rests on PANEL: the refresh shows its page under the new library, highlighted.
    action(helper, "actionRefresh")->trigger();
    QCOMPARE(helper.currentCardName(), QStringLiteral("PANEL"));
    QVERIFY(browser(helper)->toPlainText().contains(QLatin1String("Second PANEL")));
    QVERIFY(!browser(helper)->extraSelections().isEmpty());

    // With auto refresh on, the library change itself refreshes.
    loadLibrary(helpLibrary());
    helper.nastranVersionChanged(helpLibrary());
    QCOMPARE(shownCard(helper), QStringLiteral("PANEL"));
    QVERIFY(browser(helper)->toPlainText().contains(QLatin1String("A panel card")));
    // The reset made the empty name current, so showing PANEL again records just that one entry
    // and nothing from the earlier library.
    QCOMPARE(helper.backHistory(), QVector<QString> {QString()});
}

void TestCardHelper::missingLibrary()
{
    CardHelper helper;
    helper.activeFileChanged(fileOfType(DFile::NastranModel));
    // No library has this name, so nothing is loaded. The selector then stays wholly empty,
    // without even the two entries it has beyond the card names.
    loadLibrary(QStringLiteral("No Such Lib"));
    helper.nastranVersionChanged(QString());
    QCOMPARE(selector(helper)->count(), 0);
    QCOMPARE(selector(helper)->toolTip(), QStringLiteral("Library: None loaded"));
    QCOMPARE(browser(helper)->toPlainText(),
             QStringLiteral("The card library is invalid or unsupported by this version of Corvale.\nGo to "
                            "'Tools-->Options' to select a different Corvale Library."));

    DDocument document;
    document.setText(deck);
    helper.cursorPositionChanged(cursorAt(document, panelStart + 9));
    helper.refreshCard();
    // The name is read from the document's text and needs no library. The refresh also replaces
    // the message about the library with the ordinary no-information page.
    QCOMPARE(helper.currentCardName(), QStringLiteral("PANEL"));
    QCOMPARE(browser(helper)->toPlainText(), QStringLiteral("No card information available."));
}

void TestCardHelper::toggleMatrix_data()
{
    QTest::addColumn<DFile::Type>("type");
    QTest::addColumn<bool>("refreshChecked");
    QTest::addColumn<bool>("validateChecked");

    for (DFile::Type type : {DFile::PlainText, DFile::NastranModel, DFile::NastranResult}) {
        // Bit 0 is the refresh check and bit 1 the validate check, so 2 means refresh off and
        // validate on. Three types with four combinations make twelve rows.
        for (int checks = 0; checks < 4; ++checks) {
            const bool refresh = checks & 1;
            const bool validate = checks & 2;
            QTest::addRow("type %d refresh %d validate %d", int(type), int(refresh), int(validate))
                << type << refresh << validate;
        }
    }
}

void TestCardHelper::toggleMatrix()
{
    QFETCH(DFile::Type, type);
    QFETCH(bool, refreshChecked);
    QFETCH(bool, validateChecked);
    const bool model = type == DFile::NastranModel;

    // Through the active file, and through a state change of the current file.
    for (bool throughState : {false, true}) {
        CardHelper helper;
        QAction *refresh = action(helper, "actionRefresh");
        QAction *validate = action(helper, "actionValidate");
        refresh->setChecked(refreshChecked);
        validate->setChecked(validateChecked);
        // Starting from an active model file makes the later call a real change for the other
        // types, and a repeat of the same state for NastranModel.
        helper.activeFileChanged(fileOfType(DFile::NastranModel));
        helper.on_comboCardSelector_activated(QStringLiteral("PANEL"));
        CardDocument *page = shownPage(helper);
        if (throughState)
            helper.fileIsNastranChanged(model);
        else
            helper.activeFileChanged(fileOfType(type));

        QCOMPARE(refresh->isEnabled(), model);
        // Validation depends on refresh. For a model file with refresh off and validate on, the
        // validate action is disabled and isAutoValidate() is false, while its check mark stays.
        QCOMPARE(validate->isEnabled(), model && refreshChecked);
        QCOMPARE(helper.isAutoRefresh(), model && refreshChecked);
        QCOMPARE(helper.isAutoValidate(), model && refreshChecked && validateChecked);
        // Becoming disabled must not clear a check, or the choice would be lost when a model file
        // is active again.
        QCOMPARE(refresh->isChecked(), refreshChecked);
        QCOMPARE(validate->isChecked(), validateChecked);
        // A change of file type affects the toggles alone; a page the user picked stays in view.
        QCOMPARE(shownPage(helper), page);
    }
}

void TestCardHelper::refreshToggleRestoresValidation()
{
    CardHelper helper;
    helper.activeFileChanged(fileOfType(DFile::NastranModel));
    QAction *refresh = action(helper, "actionRefresh");
    QAction *validate = action(helper, "actionValidate");
    DDocument document;
    document.setText(deck);
    helper.cursorPositionChanged(cursorAt(document, panelStart + 9));
    helper.refreshCard();
    QVERIFY(!browser(helper)->extraSelections().isEmpty());

    refresh->trigger();
    QVERIFY(!helper.isAutoRefresh());
    QVERIFY(!validate->isEnabled());
    QVERIFY(validate->isChecked());
    // The highlights follow the cursor, so they go when the helper stops following it. The
    // validate check above remains, which is what allows it to be restored.
    QVERIFY(browser(helper)->extraSelections().isEmpty());

    refresh->trigger(); // on again: validation as it was, and a refresh at once
    QVERIFY(helper.isAutoValidate());
    QVERIFY(!browser(helper)->extraSelections().isEmpty());
    helper.activeFileChanged(fileOfType(DFile::PlainText));
    QVERIFY(!refresh->isEnabled());
    // A null pointer stands for having no active file and has to count as "not a model", without
    // being dereferenced.
    helper.activeFileChanged(QSharedPointer<DFile>());
    QVERIFY(!refresh->isEnabled());
    QVERIFY(!helper.isAutoRefresh());
}

void TestCardHelper::validationStatus_data()
{
    // The error column selects the critical icon, otherwise the warning icon is expected. A wrong
    // field is an error, whereas a card that is unknown or incomplete in the library gives a
    // warning and no highlights.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("highlighted");

    QTest::newRow("valid") << "PANEL,1,2\n" << false << false << "" << true;
    QTest::newRow("field error") << "PANEL,1,x\n"
                                 << true << true << "'PANEL' field #3 'x' cannot be resolved to 'Int'" << true;
    QTest::newRow("unknown card") << "NOSUCH,1\n"
                                  << true << false << "'NOSUCH' card reference not found in library" << false;
    QTest::newRow("incomplete card") << "TODO,1\n" << true << false << "'TODO' card reference is incomplete" << false;
}

void TestCardHelper::validationStatus()
{
    QFETCH(QString, text);
    QFETCH(bool, shown);
    QFETCH(bool, error);
    QFETCH(QString, message);
    QFETCH(bool, highlighted);

    CardHelper helper;
    helper.activeFileChanged(fileOfType(DFile::NastranModel));
    QVERIFY(helper.isAutoValidate());
    DDocument document;
    // Another card first: its problem shows, and is replaced or hidden by the card under test.
    document.setText(QStringLiteral("SPRING,x\n") + text);
    helper.cursorPositionChanged(cursorAt(document, 7));
    helper.refreshCard();
    // The helper is never shown, so isVisible() would be false in any case. isHidden() tells
    // whether the bar itself was hidden.
    QVERIFY(!helper.statusBar()->isHidden());

    // Six characters into the second card. For "PANEL,1,x" that is the "1" in field 2, yet the
    // expected message is about field 3: validation covers the whole card, not just the field at
    // the cursor.
    helper.cursorPositionChanged(cursorAt(document, 9 + 6));
    helper.refreshCard();
    auto *iconLabel = helper.findChild<QLabel *>(QStringLiteral("iconLabel"));
    auto *messageLabel = helper.findChild<QLabel *>(QStringLiteral("messageLabel"));
    QCOMPARE(!helper.statusBar()->isHidden(), shown);
    QCOMPARE(messageLabel->text(), message);
    if (shown) {
        const QStyle::StandardPixmap kind = error ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning;
        // Pixmaps have no comparison by content, so both are turned into images.
        QCOMPARE(iconLabel->pixmap(Qt::ReturnByValue).toImage(),
                 helper.style()->standardIcon(kind).pixmap(16, 16).toImage());
    } else {
        QVERIFY(iconLabel->pixmap(Qt::ReturnByValue).isNull());
    }
    QCOMPARE(!browser(helper)->extraSelections().isEmpty(), highlighted);

    // Switching validation off leaves the status line as it is.
    action(helper, "actionValidate")->trigger();
    QCOMPARE(!helper.statusBar()->isHidden(), shown);
    QCOMPARE(messageLabel->text(), message);
}

void TestCardHelper::noCardAboveBeginBulk_data()
{
    QTest::addColumn<QString>("begin"); // the BEGIN BULK line, or none
    QTest::addColumn<QString>("line"); // where the cursor goes after a valid bulk card
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("message");

    const QString begin = QStringLiteral("BEGIN BULK\n");
    // Where the cursor stands in no card, the name from the card before it stays, hence SPRING. In
    // this row the control line starts with that same name, so the empty message carries the
    // check.
    QTest::newRow("case control with a card's name") << begin << "SPRING = ALL"
                                                     << "SPRING"
                                                     << "";
    QTest::newRow("case control with another word") << begin << "SUBCASE 2"
                                                    << "SPRING"
                                                    << "";
    QTest::newRow("executive control") << begin << "SOL 101"
                                       << "SPRING"
                                       << "";
    QTest::newRow("begin bulk in lower case") << QStringLiteral("begin bulk\n") << "SUBCASE 2"
                                              << "SPRING"
                                              << "";
    // Shows that lines below BEGIN BULK are still validated in the same text. Together with the
    // last row, it guards against a helper that would pass by ignoring too much.
    QTest::newRow("a bulk card below it") << begin << "SPRING,x"
                                          << "SPRING"
                                          << "'SPRING' field #2 'x' cannot be resolved to 'Int'";
    QTest::newRow("a file without BEGIN BULK is bulk data") << QString() << "SUBCASE 2"
                                                            << "SUBCASE"
                                                            << "'SUBCASE' card reference not found in library";
}

// In a file with a BEGIN BULK line, the lines above it (executive and case control) are no bulk
// cards: the cursor there stands in no card and reads no card error.
void TestCardHelper::noCardAboveBeginBulk()
{
    QFETCH(QString, begin);
    QFETCH(QString, line);
    CardHelper helper;
    helper.activeFileChanged(fileOfType(DFile::NastranModel));
    QVERIFY(helper.isAutoValidate());
    DDocument document;
    // Four control lines, the optional BEGIN BULK line, a valid card and a faulty one. With an
    // empty begin the control lines count as bulk data.
    const QString text = "SOL 101\nCEND\nSPRING = ALL\nSUBCASE 2\n" + begin + "SPRING  3       1.5\nSPRING,x\n";
    document.setText(text);
    // The two spaces in the search text matter: a search for "SPRING" alone would find the "SPRING
    // = ALL" line first.
    helper.cursorPositionChanged(cursorAt(document, text.indexOf(QLatin1String("SPRING  3")) + 9));
    helper.refreshCard();
    QCOMPARE(helper.currentCardName(), QStringLiteral("SPRING"));
    QVERIFY(helper.statusBar()->isHidden());

    // Takes the first place where the line occurs and goes three characters into it. The comma in
    // "SPRING,x" keeps it apart from the other two SPRING lines.
    helper.cursorPositionChanged(cursorAt(document, text.indexOf(line) + 3));
    helper.refreshCard();
    // QTEST compares with the value of the named column in the current row, so these two columns
    // need no QFETCH.
    QTEST(helper.currentCardName(), "card");
    QTEST(helper.findChild<QLabel *>(QStringLiteral("messageLabel"))->text(), "message");
}

// The BEGIN BULK line is looked for again after an edit.
void TestCardHelper::beginBulkFollowsEdits()
{
    CardHelper helper;
    helper.activeFileChanged(fileOfType(DFile::NastranModel));
    DDocument document;
    document.setText(QStringLiteral("SUBCASE 2\nBEGIN BULK\nSPRING  3       1.5\n"));
    helper.cursorPositionChanged(cursorAt(document, 3));
    helper.refreshCard();
    QCOMPARE(helper.currentCardName(), QString());

    // "SUBCASE 2" and its newline take ten characters, so 10 is the start of the BEGIN BULK line.
    // Moving to the next block selects its newline too, and the whole line goes.
    QTextCursor line = cursorAt(document, 10);
    line.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    line.removeSelectedText();
    helper.cursorPositionChanged(cursorAt(document, 3));
    helper.refreshCard();
    // Same position and same text at the cursor as before. A remembered place of the BEGIN BULK
    // line that ignored the edit would still give no card here.
    QCOMPARE(helper.currentCardName(), QStringLiteral("SUBCASE"));
}

void TestCardHelper::links_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");

    QTest::newRow("http") << "http://docs.example/a" << true;
    QTest::newRow("https") << "https://docs.example/b" << true;
    // QUrl turns the scheme into lower case when it parses the link, so this counts as https.
    QTest::newRow("upper-case scheme") << "HTTPS://docs.example/c" << true;
    QTest::newRow("file") << "file:///etc/hostname" << false;
    QTest::newRow("relative") << "cards/PANEL.html" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
}

void TestCardHelper::links()
{
    QFETCH(QString, link);
    QFETCH(bool, opened);

    LinkRecorder recorder;
    // File and javascript links get a handler too, so one that is passed on by mistake is recorded
    // rather than opened on the machine running the test.
    const QStringList schemes {"http", "https", "file", "javascript"};
    for (const QString &scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    {
        CardHelper helper;
        helper.on_comboCardSelector_activated(QStringLiteral("LINKS"));
        QCOMPARE(shownCard(helper), QStringLiteral("LINKS"));
        const QUrl url(link);
        // Emitting the signal takes the same way into the helper as a click, without needing a
        // visible window. linkNeedsClick() covers the real click.
        emit browser(helper)->anchorClicked(url);
        QCOMPARE(recorder.opened, opened ? QList<QUrl> {url} : QList<QUrl>());
        QCOMPARE(shownCard(helper), QStringLiteral("LINKS"));
        // Checks that the browser did not load the link as its own source, which would replace the
        // card page.
        QVERIFY(browser(helper)->source().isEmpty());
    }
    // The handlers apply to the whole process, so they are removed before the next row installs
    // its own.
    for (const QString &scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void TestCardHelper::linkNeedsClick()
{
    LinkRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    CardHelper helper;
    helper.resize(400, 500);
    helper.show();
    // The test needs a window on screen, as it clicks at a position taken from the laid-out text.
    QVERIFY(QTest::qWaitForWindowExposed(&helper));
    QTextBrowser *view = browser(helper);
    // With both settings off, QTextBrowser follows no link by itself and just emits anchorClicked,
    // which leaves the decision to the helper.
    QVERIFY(!view->openLinks());
    QVERIFY(!view->openExternalLinks());

    helper.on_comboCardSelector_activated(QStringLiteral("TODO"));
    // Gives the event loop time to deliver a link that showing the page might have opened without
    // a click.
    QTest::qWait(50);
    QVERIFY(recorder.opened.isEmpty());

    // A click on the forum link hands it to the desktop.
    QTextCursor link = view->document()->find(QStringLiteral("support forum"));
    QVERIFY(!link.isNull());
    // find() returns the text as a selection. This collapses it to a point three characters into
    // the link, away from its edges.
    link.setPosition(link.selectionStart() + 3);
    const QPoint point = view->cursorRect(link).center();
    // Confirms that the point is on the link before clicking, so a later failure concerns the
    // click and not the position. cursorRect() and anchorAt() both use viewport coordinates, hence
    // the click on the viewport.
    QCOMPARE(view->anchorAt(point), QString::fromLatin1(CardDocument::supportForumUrl));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QTRY_COMPARE(recorder.opened, QList<QUrl> {QUrl(QString::fromLatin1(CardDocument::supportForumUrl))});
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void TestCardHelper::returnKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("consumed");

    QTest::newRow("return, active") << int(Qt::Key_Return) << true << true;
    QTest::newRow("enter, active") << int(Qt::Key_Enter) << true << true;
    QTest::newRow("return, inactive") << int(Qt::Key_Return) << false << false;
    QTest::newRow("other key, active") << int(Qt::Key_A) << true << false;
}

void TestCardHelper::returnKey()
{
    QFETCH(int, key);
    QFETCH(bool, active);
    QFETCH(bool, consumed);

    QWidget window;
    // The window owns the helper and deletes it at the end of the test. The helper is a child here
    // so that the active state belongs to the window around it.
    auto *helper = new CardHelper(&window);
    Q_UNUSED(helper)
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (active) {
        QApplication::setActiveWindow(&window);
        QTRY_VERIFY(window.isActiveWindow());
    } else {
        // Takes the active state from the window, which may have received it when it was shown.
        QApplication::setActiveWindow(nullptr);
    }
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    // A new event counts as accepted. Clearing that first means that acceptance after sendEvent()
    // shows that a handler consumed the key.
    event.ignore();
    QCoreApplication::sendEvent(helper, &event);
    QCOMPARE(event.isAccepted(), consumed);
}

void TestCardHelper::typedName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("card"); // shown; empty for the no-information page
    QTest::addColumn<QString>("text"); // the selector's afterwards

    QTest::newRow("a listed name") << "SPRING"
                                   << "SPRING"
                                   << "SPRING";
    QTest::newRow("a listed name in small letters") << "spring"
                                                    << "SPRING"
                                                    << "SPRING";
    QTest::newRow("a name the library lacks") << "NOSUCH" << QString() << QString();
}

// A name typed into the selector and Return: its page, or the no-information page for a name the
// list lacks, in the history as a picked name is.
void TestCardHelper::typedName()
{
    QFETCH(QString, typed);
    QFETCH(QString, card);
    QFETCH(QString, text);
    CardHelper helper;
    // Gives the step back at the end a page to return to.
    helper.on_comboCardSelector_activated(QStringLiteral("PANEL"));
    QLineEdit *edit = selector(helper)->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(shownCard(helper), card);
    if (card.isEmpty())
        QCOMPARE(browser(helper)->toPlainText(), QStringLiteral("No card information available."));
    // A typed name that is not in the list doesn't stay in the field, and small letters are
    // replaced by the name as the library spells it.
    QCOMPARE(selector(helper)->currentText(), text);
    // Returning to PANEL shows that the typed name was entered in the history, also when no card
    // was found for it.
    action(helper, "actionMoveBack")->trigger();
    QCOMPARE(shownCard(helper), QStringLiteral("PANEL"));
}

void TestCardHelper::zoomKeptAcrossPages()
{
    CardHelper helper;
    helper.on_comboCardSelector_activated(QStringLiteral("PANEL"));
    // Each page is a document with a default font of its own, so the zoom has to be carried over
    // to a page that is newly built.
    const qreal size = browser(helper)->document()->defaultFont().pointSizeF();
    action(helper, "actionZoomIn")->trigger();
    action(helper, "actionZoomIn")->trigger();
    const qreal zoomed = browser(helper)->document()->defaultFont().pointSizeF();
    QVERIFY(zoomed > size);

    helper.on_comboCardSelector_activated(QStringLiteral("SPRING"));
    // Checked after a pick and again after going back, since both replace the page.
    QCOMPARE(browser(helper)->document()->defaultFont().pointSizeF(), zoomed);
    action(helper, "actionMoveBack")->trigger();
    QCOMPARE(browser(helper)->document()->defaultFont().pointSizeF(), zoomed);
    action(helper, "actionZoomOut")->trigger();
    QVERIFY(browser(helper)->document()->defaultFont().pointSizeF() < zoomed);
}

// Provides main() with the QApplication that the widgets need. The moc output is included after it
// because the Q_OBJECT classes are defined in this source file, not in a header.
QTEST_MAIN(TestCardHelper)
#include "tst_cardhelper.moc"
