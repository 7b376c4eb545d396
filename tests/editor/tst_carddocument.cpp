/*
 * Checks the help page that CardDocument builds from a card definition: the picture of the card,
 * the table of its fields, the highlights for a field, the theme colours and the wrapping of
 * names. Most tests are table-driven, with a _data slot supplying the rows that the slot of the
 * same name fetches. The libraries are written once, a page is built anew for each row, and the
 * tests compare the page's own cell lists and colours with the expected values. The settings are
 * shared between tests, so init() resets the theme before each row.
 */
#include "core/card/cardlibrary.h"
#include "core/card/dcard.h"
#include "core/settings/dsettings.h"
#include "editor/carddocument.h"
#include "helplibraryfixture.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextTable>
#include <QtTest>

#include <memory>

// Help pages of the fixture library: picture cells, field rows and the highlights of a field.
class TestCardDocument : public QObject, public HelpLibraryFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pictureCells_data();
    void pictureCells();
    void pictureShape_data();
    void pictureShape();
    void fieldRows_data();
    void fieldRows();
    void pageText_data();
    void pageText();
    void highlights_data();
    void highlights();
    void themeColours_data();
    void themeColours();
    void headingsKeepTheirWords();
    void pictureNamesKeepTheirWords();

private:
    static std::unique_ptr<CardDocument> page(const QString &name);
};

namespace {

// Selects from the first to the last position of the cell. Qt returns paragraph breaks in a
// selection as a separator character, so they become newlines here: a type cell with a default
// reads "Int\nDefault=1".
QString cellText(const QTextTableCell &cell)
{
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

} // namespace

std::unique_ptr<CardDocument> TestCardDocument::page(const QString &name)
{
    const CardDefinition *definition = CardLibrary::cardDefinition(name);
    // QVERIFY cannot be used in a function that returns a value. A missing card means that a data
    // row and the fixture disagree, so the run is aborted instead of passing null on.
    if (!definition)
        qFatal("no fixture card %s", qPrintable(name));
    return std::make_unique<CardDocument>(definition);
}

void TestCardDocument::initTestCase()
{
    writeHelpLibraries();
}

void TestCardDocument::init()
{
    // themeColours() stores a theme in the settings file, where it would outlast the test.
    // highlights() expects the undarkened colours, so a dark theme left behind would make it fail.
    DSettings().remove("rezave/theme");
}

// With the column numbers in row 0, field n stands in row (n - 1) / 10 + 1 and column (n - 1) %
// 10; field 14 is thus in row 2, column 3. BEAMX's alternate format starts two rows lower, in row
// 3, below the main line and a title row.
void TestCardDocument::pictureCells_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("alternate");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shaded");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");

    // An empty cell holds two spaces, not an empty text.
    const QString blank = QStringLiteral("  ");
    QTest::newRow("name") << "PANEL" << false << 1 << "PANEL" << false << 1 << 0;
    QTest::newRow("named field") << "PANEL" << false << 2 << "PID" << false << 1 << 1;
    QTest::newRow("[blank] field") << "PANEL" << false << 4 << blank << true << 1 << 3;
    QTest::newRow("gap") << "PANEL" << false << 5 << blank << true << 1 << 4;
    QTest::newRow("ignored field keeps its name") << "PANEL" << false << 9 << "FLAG" << false << 1 << 8;
    // Cells 10 and 11 join the two lines of PANEL and stay unshaded because a later field exists.
    // Cell 20 is also a line end, but lies beyond the last field 14 and is shaded.
    QTest::newRow("continuation before last") << "PANEL" << false << 10 << blank << false << 1 << 9;
    QTest::newRow("next line start before last") << "PANEL" << false << 11 << blank << false << 2 << 0;
    QTest::newRow("last field") << "PANEL" << false << 14 << "X" << false << 2 << 3;
    QTest::newRow("beyond last") << "PANEL" << false << 15 << blank << true << 2 << 4;
    QTest::newRow("line end beyond last") << "PANEL" << false << 20 << blank << true << 2 << 9;
    // A repeated last field can go on, so the cells after it up to the line end are not shaded as
    // unused.
    QTest::newRow("beyond repeated last") << "SPRING" << false << 4 << blank << false << 1 << 3;
    QTest::newRow("line end beyond repeated last") << "SPRING" << false << 10 << blank << false << 1 << 9;
    // The "[blank]" cell itself is shaded, but because this last field is also ignored, the cells
    // after it are not.
    QTest::newRow("ignored [blank] last") << "DAMPER" << false << 4 << blank << true << 1 << 3;
    QTest::newRow("beyond ignored last") << "DAMPER" << false << 5 << blank << false << 1 << 4;
    QTest::newRow("alternate name") << "BEAMX" << true << 1 << "BEAMX" << false << 3 << 0;
    // The alternate entry has no name of its own; "EID" arrives through its refIndex to main field
    // 2.
    QTest::newRow("alternate referring field") << "BEAMX" << true << 2 << "EID" << false << 3 << 1;
    QTest::newRow("alternate own field") << "BEAMX" << true << 4 << "G0" << false << 3 << 3;
    QTest::newRow("alternate [blank] last") << "BEAMX" << true << 5 << blank << true << 3 << 4;
    QTest::newRow("alternate beyond last") << "BEAMX" << true << 6 << blank << true << 3 << 5;
    QTest::newRow("alternate line end beyond last") << "BEAMX" << true << 10 << blank << true << 3 << 9;
    QTest::newRow("main beside alternate") << "BEAMX" << false << 4 << "X1" << false << 1 << 3;
}

void TestCardDocument::pictureCells()
{
    QFETCH(QString, card);
    QFETCH(bool, alternate);
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(bool, shaded);
    QFETCH(int, row);
    QFETCH(int, column);

    const auto document = page(card);
    const QVector<QTextTableCell> &cells = alternate ? document->alternateImageCells : document->mainImageCells;
    // Entry 0 is an unused placeholder, so that field numbers index the list directly, and whole
    // lines of ten follow: BEAMX has 11 entries, PANEL with its last field 14 has 21.
    QCOMPARE(cells.size() % 10, 1);
    QVERIFY(!cells.at(0).isValid());
    QVERIFY(index < cells.size());
    const QTextTableCell cell = cells.at(index);
    QCOMPARE(cellText(cell), text);
    // A cell without a background yields the colour of an empty brush, black, which differs from
    // the shade, so unshaded cells compare as false.
    QCOMPARE(cell.format().background().color() == document->shadeColor, shaded);
    QCOMPARE(cell.row(), row);
    QCOMPARE(cell.column(), column);
}

// The row count is the number row plus the card lines; an alternate format adds a title row and
// its own lines. BEAMX has 1 + 1 + 1 + 1 = 4 rows with the title in row 2, and -1 stands for no
// alternate format.
void TestCardDocument::pictureShape_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("alternateTitleRow");

    QTest::newRow("one line") << "SPRING" << 2 << -1;
    QTest::newRow("two lines") << "PANEL" << 3 << -1;
    QTest::newRow("alternate format") << "BEAMX" << 4 << 2;
}

void TestCardDocument::pictureShape()
{
    QFETCH(QString, card);
    QFETCH(int, rows);
    QFETCH(int, alternateTitleRow);

    const auto document = page(card);
    QTextTable *table = document->imageTable;
    QVERIFY(table);
    QCOMPARE(table->rows(), rows);
    QCOMPARE(table->columns(), 10);
    const QTextTableFormat format = table->format();
    QCOMPARE(format.cellPadding(), 0.0);
    QCOMPARE(format.cellSpacing(), 0.0);
    // Ten columns of 10 percent each share the width evenly.
    QCOMPARE(format.columnWidthConstraints(), QVector<QTextLength>(10, QTextLength(QTextLength::PercentageLength, 10)));
    for (int column = 0; column < 10; ++column) {
        const QTextTableCell number = table->cellAt(0, column);
        QCOMPARE(cellText(number), QString::number(column + 1));
        // The mask drops the vertical alignment flags, which do not matter here.
        QCOMPARE(number.firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
    // Checked in both directions: a card expected to have no alternate format must not report one.
    QCOMPARE(document->hasAlternate, alternateTitleRow >= 0);
    if (alternateTitleRow >= 0) {
        const QTextTableCell title = table->cellAt(alternateTitleRow, 0);
        QCOMPARE(title.columnSpan(), 10);
        QCOMPARE(cellText(title), QStringLiteral("Alternate Format:"));
        QVERIFY(title.firstCursorPosition().charFormat().fontItalic());
    }
    QCOMPARE(document->fieldTable->columns(), 3);
    QCOMPARE(cellText(document->fieldTable->cellAt(0, 1)), QStringLiteral("Description"));
}

// Table row 0 is the heading, and only fields that are shown take up a row. In PANEL, fields 2, 3,
// 6, 8, 12 and 14 get rows 1 to 6; 4, 5, 7 and 9 get none, and 13 shares the row of 12.
void TestCardDocument::fieldRows_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("alternate");
    QTest::addColumn<int>("field");
    QTest::addColumn<QStringList>("texts"); // name, description, type; empty: no row
    QTest::addColumn<int>("tableRow");
    QTest::addColumn<int>("sharedMainRow"); // the main field whose row this entry is, 0: its own

    QTest::newRow("plain") << "PANEL" << false << 2 << QStringList {"PID", "Panel ID", "Int"} << 1 << 0;
    QTest::newRow("default") << "PANEL" << false << 3 << QStringList {"MID", "Material ID", "Int\nDefault=1"} << 2 << 0;
    QTest::newRow("[blank]") << "PANEL" << false << 4 << QStringList() << -1 << 0;
    QTest::newRow("gap") << "PANEL" << false << 5 << QStringList() << -1 << 0;
    QTest::newRow("limit or alternate type")
        << "PANEL" << false << 6 << QStringList {"T", "Thickness", "Real > 0 or Char"} << 3 << 0;
    QTest::newRow("no description") << "PANEL" << false << 7 << QStringList() << -1 << 0;
    QTest::newRow("char list") << "PANEL" << false << 8 << QStringList {"TYPE", "Panel type", "Char (A,B)"} << 4 << 0;
    QTest::newRow("ignored") << "PANEL" << false << 9 << QStringList() << -1 << 0;
    QTest::newRow("referred") << "PANEL" << false << 12 << QStringList {"G1", "Grid", "Int"} << 5 << 0;
    QTest::newRow("referring reuses its row") << "PANEL" << false << 13 << QStringList {"G1", "Grid", "Int"} << 5 << 12;
    // The field is a real, yet only its default is expected in the type column, which sets this
    // limitType apart from the one of field 6.
    QTest::newRow("default without type")
        << "PANEL" << false << 14 << QStringList {"X", "Offset", "Default=0.0"} << 6 << 0;
    QTest::newRow("beyond last") << "PANEL" << false << 15 << QStringList() << -1 << 0;
    QTest::newRow("main before alternate")
        << "BEAMX" << false << 4 << QStringList {"X1", "Orientation x", "Real"} << 3 << 0;
    // An alternate field with its own definition follows the main field of the same number: X1 is
    // in row 3, G0 in row 4, and the main field X2 moves on to row 5.
    QTest::newRow("alternate own row") << "BEAMX" << true << 4 << QStringList {"G0", "Orientation grid", "Int"} << 4
                                       << 0;
    QTest::newRow("alternate referring") << "BEAMX" << true << 2 << QStringList {"EID", "Element ID", "Int"} << 1 << 2;
    // Alternate field 5 is "[blank]" and has no row of its own, so its entry points to the row of
    // main field 5.
    QTest::newRow("alternate without own row")
        << "BEAMX" << true << 5 << QStringList {"X2", "Orientation y", "Real"} << 5 << 5;
}

void TestCardDocument::fieldRows()
{
    QFETCH(QString, card);
    QFETCH(bool, alternate);
    QFETCH(int, field);
    QFETCH(QStringList, texts);
    QFETCH(int, tableRow);
    QFETCH(int, sharedMainRow);

    const auto document = page(card);
    const QVector<QTextTableCell> &rows = alternate ? document->alternateFieldRows : document->mainFieldRows;
    // Entries 0 and 1 never have a row: 0 is no field, and 1 is the card name.
    QVERIFY(!rows.value(0).isValid());
    QVERIFY(!rows.value(1).isValid());
    // value() returns an invalid cell for an index outside the list, so the "beyond last" row
    // needs no bounds check.
    const QTextTableCell cell = rows.value(field);
    QCOMPARE(cell.isValid(), !texts.isEmpty());
    // Without a row there is nothing more to compare, and the checks below need a valid cell.
    if (texts.isEmpty())
        return;
    QCOMPARE(cell.column(), 0);
    QCOMPARE(cell.row(), tableRow);
    QStringList shown;
    for (int column = 0; column < 3; ++column)
        shown << cellText(document->fieldTable->cellAt(cell.row(), column));
    QCOMPARE(shown, texts);
    // Both entries must be the same table cell, not just cells with equal text. 0 can stand for
    // "its own" because entry 0 never has a row.
    if (sharedMainRow)
        QVERIFY(cell == document->mainFieldRows.value(sharedMainRow));
}

namespace {

// Definitions that the library cannot hold, for the page texts.
const CardDefinition *localDefinition(const QString &key)
{
    // Both are static because the caller receives a pointer, which has to stay valid after the
    // return just like one into the library.
    static CardDefinition unnamed;
    static CardDefinition markup = [] {
        CardDefinition definition;
        definition.name = "<B&D>";
        definition.description = "Card <b>described</b>";
        return definition;
    }();
    // The brackets keep the two keys apart from the names of the library's cards, which are looked
    // up below.
    if (key == QLatin1String("(unnamed)"))
        return &unnamed;
    if (key == QLatin1String("(markup)"))
        return &markup;
    return CardLibrary::cardDefinition(key);
}

} // namespace

// The hasTables column also separates cards with fields from those without: a page with no field
// definitions has neither picture nor field table.
void TestCardDocument::pageText_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("notShown");
    QTest::addColumn<bool>("hasTables");

    QTest::newRow("family 0") << "PANEL" << QStringList {"PANEL [<undefined>]", "A panel card"} << QStringList {"<i>"}
                              << true;
    QTest::newRow("family") << "SPRING" << QStringList {"SPRING [Element]"} << QStringList {"INCOMPLETE"} << true;
    QTest::newRow("incomplete") << "TODO"
                                << QStringList {"TODO [Other]", "Not catalogued yet", "This card is INCOMPLETE!",
                                                "Corvale support forum"}
                                << QStringList {"<a"} << false;
    // No "[" may appear, so a definition without a name must not get a heading with an empty name
    // and a family.
    QTest::newRow("unnamed") << "(unnamed)" << QStringList {"No card information available."} << QStringList {"["}
                             << false;
    // The name is plain text and keeps its angle brackets, whereas the description is read as
    // HTML: its tags turn into formatting and vanish from the plain text.
    QTest::newRow("escaped name") << "(markup)" << QStringList {"<B&D> [<undefined>]", "Card described"}
                                  << QStringList {"<b>"} << false;
}

void TestCardDocument::pageText()
{
    QFETCH(QString, card);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);
    QFETCH(bool, hasTables);

    CardDocument document(localDefinition(card));
    const QString text = document.toPlainText();
    for (const QString &part : shown)
        QVERIFY2(text.contains(part), qPrintable(text));
    for (const QString &part : notShown)
        QVERIFY2(!text.contains(part), qPrintable(text));
    QCOMPARE(document.imageTable != nullptr, hasTables);
    QCOMPARE(document.fieldTable != nullptr, hasTables);
    QCOMPARE(document.mainImageCells.isEmpty(), !hasTables);
    QCOMPARE(document.mainFieldRows.isEmpty(), !hasTables);
    // A page without tables must cope with a request for highlights and return none.
    if (!hasTables)
        QVERIFY(document.fieldSelections(2).isEmpty());
    if (card == QLatin1String("TODO")) {
        // The plain text holds only the words of the link, so its target is looked for in the
        // HTML.
        QVERIFY(document.toHtml().contains(QStringLiteral("href=\"%1\"").arg(CardDocument::supportForumUrl)));
        // The loop over shown has already established that the word is there, so find() returns a
        // cursor on it and the format read is that of the match.
        QTextCursor title = document.find(QStringLiteral("INCOMPLETE"));
        QVERIFY(title.charFormat().fontWeight() >= QFont::Bold);
        QCOMPARE(title.charFormat().foreground().color(), QColor(Qt::red));
    }
}

void TestCardDocument::highlights_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<int>("field");
    // Empty: no validation; "-": a problem record without a card; otherwise validated card text.
    QTest::addColumn<QString>("cardText");
    // "<list><index>:<colour>", lists mi/ai (main/alternate image) and mr/ar (main/alternate row).
    QTest::addColumn<QStringList>("expected");

    // Without validation, the picture cell and the table row of the field are both marked as
    // current.
    QTest::newRow("field") << "PANEL" << 2 << "" << QStringList {"mi2:current", "mr2:current"};
    QTest::newRow("gap has no row") << "PANEL" << 5 << "" << QStringList {"mi5:current"};
    // Fields 12 and 13 share a row, and the search in highlights() names it after the lower
    // number, hence "mr12".
    QTest::newRow("referring field") << "PANEL" << 13 << "" << QStringList {"mi13:current", "mr12:current"};
    QTest::newRow("field 0") << "PANEL" << 0 << "" << QStringList();
    // PANEL's picture list has the entries 0 to 20, so 21 is the first number past its end.
    QTest::newRow("outside the lists") << "PANEL" << 21 << "" << QStringList();
    // Alternate field 2 shares its row with main field 2. The row is marked only once, so no "ar2"
    // is expected.
    QTest::newRow("same name in both formats")
        << "BEAMX" << 2 << "" << QStringList {"mi2:current", "mr2:current", "ai2:current"};
    QTest::newRow("other name in alternate")
        << "BEAMX" << 4 << "" << QStringList {"mi4:current", "mr4:current", "ai4:difference", "ar4:difference"};
    // The alternate picture cell differs, but its row is the one of main field 5, which keeps the
    // current colour and is not marked a second time.
    QTest::newRow("blank in alternate") << "BEAMX" << 5 << ""
                                        << QStringList {"mi5:current", "mr5:current", "ai5:difference"};
    QTest::newRow("no card in problem") << "BEAMX" << 4 << "-"
                                        << QStringList {"mi4:current", "mr4:current", "ai4:difference",
                                                        "ar4:difference"};
    QTest::newRow("valid") << "PANEL" << 2 << "PANEL,1,2" << QStringList {"mi2:valid", "mr2:valid"};
    // The first value belongs to field 2, so "x" is in field 3, which wants an integer. Its
    // picture cell is marked although the requested field is 2, but its table row is not.
    QTest::newRow("problem elsewhere") << "PANEL" << 2 << "PANEL,1,x"
                                       << QStringList {"mi2:valid", "mi3:invalid", "mr2:valid"};
    QTest::newRow("problem here") << "PANEL" << 3 << "PANEL,1,x" << QStringList {"mi3:invalid", "mr3:invalid"};
    // The text ends before field 5, so there is nothing to judge and the cell stays current
    // instead of valid.
    QTest::newRow("no value") << "PANEL" << 5 << "PANEL,1,x" << QStringList {"mi5:current", "mi3:invalid"};
    // The 7 in field 4 is an integer, which fits the grid G0 but not the real X1. The card is
    // therefore taken as the alternate format, and only that format is marked.
    QTest::newRow("alternate layout") << "BEAMX" << 4 << "BEAMX,1,2,7" << QStringList {"ai4:valid", "ar4:valid"};
}

void TestCardDocument::highlights()
{
    QFETCH(QString, card);
    QFETCH(int, field);
    QFETCH(QString, cardText);
    QFETCH(QStringList, expected);

    const auto document = page(card);
    // Declared outside the branch, so that the parsed card still exists when problem is read by
    // fieldSelectionsValidated().
    DCard parsed;
    CardProblem problem;
    QList<QTextEdit::ExtraSelection> selections;
    if (cardText.isEmpty()) {
        selections = document->fieldSelections(field);
    } else {
        if (cardText != QLatin1String("-")) {
            // The reference does not copy the text; cardText has to stay unchanged while it is in
            // use.
            const QStringRef text(&cardText);
            parsed.parseName(text);
            parsed.validate(text, parsed.splitFields(text), &problem);
            // The record names a card after validation even if nothing is wrong, as the "valid"
            // row shows. For "-" it keeps its initial state, and the page is expected to fall back
            // to the unvalidated highlights.
            QVERIFY(problem.card);
        }
        selections = document->fieldSelectionsValidated(field, problem);
    }

    // In this order, so that a row shared by two fields is named after the first.
    const QVector<QPair<QString, const QVector<QTextTableCell> *>> lists {{"mi", &document->mainImageCells},
                                                                          {"mr", &document->mainFieldRows},
                                                                          {"ai", &document->alternateImageCells},
                                                                          {"ar", &document->alternateFieldRows}};
    // Read backwards below, from colour to name, which works because the four colours differ.
    const QHash<QString, QColor> colours {
        {"current", Qt::yellow}, {"difference", QColor(255, 165, 0)}, {"valid", Qt::green}, {"invalid", Qt::red}};
    QStringList found;
    for (const QTextEdit::ExtraSelection &selection : qAsConst(selections)) {
        QString name = QStringLiteral("?");
        for (const auto &list : lists) {
            // The name also ends the search, so the first match wins across the lists and within
            // them.
            for (int i = 0; i < list.second->size() && name == QLatin1String("?"); ++i) {
                const QTextTableCell &cell = list.second->at(i);
                // A selection has to span the cell's whole content. One that covers only a part
                // matches nothing, stays "?" and fails the comparison.
                if (cell.isValid() && cell.firstCursorPosition().position() == selection.cursor.selectionStart()
                    && cell.lastCursorPosition().position() == selection.cursor.selectionEnd())
                    name = list.first + QString::number(i);
            }
        }
        // A brush has a colour even when its style paints nothing, so the colour alone would not
        // prove a visible highlight.
        QCOMPARE(selection.format.background().style(), Qt::SolidPattern);
        found << name + QLatin1Char(':') + colours.key(selection.format.background().color(), QStringLiteral("?"));
    }
    // The order counts too: picture cells come before rows, and the main format before the
    // alternate one.
    QCOMPARE(found, expected);
}

// The themes 2 and 3 lie on either side of the change from light to dark.
void TestCardDocument::themeColours_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("dark");

    QTest::newRow("light") << 0 << false;
    QTest::newRow("last light") << 2 << false;
    QTest::newRow("dark") << 3 << true;
    QTest::newRow("other dark") << 5 << true;
}

void TestCardDocument::themeColours()
{
    QFETCH(int, theme);
    QFETCH(bool, dark);

    // Stored before the page is built, since the colours are compared on the finished page.
    DSettings().setValue("rezave/theme", theme);
    const auto document = page(QStringLiteral("PANEL"));
    // This constructor takes a message instead of a definition, and such a page is expected to
    // keep the plain colours even under a dark theme.
    const CardDocument message(QStringLiteral("No card information available."));
    // The same order as in the lambda below: shade, current, difference, valid, invalid. The
    // checks at the end rely on it through at(0) and at(1).
    const QVector<QColor> plain {Qt::lightGray, Qt::yellow, QColor(255, 165, 0), Qt::green, Qt::red};
    QVector<QColor> expected = plain;
    if (dark) {
        // A factor of 200 halves the brightness, so yellow (255, 255, 0) becomes about (127, 127,
        // 0).
        for (QColor &colour : expected)
            colour = colour.darker(200);
    }
    const auto colours = [](const CardDocument &page) {
        return QVector<QColor> {page.shadeColor, page.currentColor, page.differenceColor, page.validColor,
                                page.invalidColor};
    };
    QCOMPARE(colours(*document), expected);
    QCOMPARE(colours(message), plain);
    // Field 5 is PANEL's gap, a shaded cell. It shows that the colour is really used in the
    // picture and not just stored in the document.
    QCOMPARE(document->mainImageCells.at(5).format().background().color(), expected.at(0));
    const QList<QTextEdit::ExtraSelection> selections = document->fieldSelections(2);
    // Calling first() on an empty list is not allowed, so this check has to come before it.
    QVERIFY(!selections.isEmpty());
    QCOMPARE(selections.first().format.background().color(), expected.at(1));
}

// Laid out far narrower than a dock, the field table still shows each heading on one line.
void TestCardDocument::headingsKeepTheirWords()
{
    const auto document = page("PANEL");
    document->setTextWidth(60);
    // Asking for the size makes Qt finish the layout; the line counts below are not reliable
    // before that.
    document->documentLayout()->documentSize();
    for (int column = 0; column < 3; ++column) {
        const QTextBlock block = document->fieldTable->cellAt(0, column).firstCursorPosition().block();
        QVERIFY(block.layout());
        QCOMPARE(block.layout()->lineCount(), 1);
    }
}

// However narrow the dock, a name of the picture is not broken over lines: its column widens.
void TestCardDocument::pictureNamesKeepTheirWords()
{
    const auto document = page("PANEL");
    document->setTextWidth(60);
    document->documentLayout()->documentSize();
    QTextTable *table = document->imageTable;
    // Visits the row of numbers and both card lines of PANEL, 3 x 10 cells, blank ones included.
    for (int row = 0; row < table->rows(); ++row) {
        for (int column = 0; column < table->columns(); ++column) {
            const QTextBlock block = table->cellAt(row, column).firstCursorPosition().block();
            QVERIFY(block.layout());
            // Only a second line would mean a broken name, so a cell without any line passes as
            // well. On failure the message gives the cell's text.
            QVERIFY2(block.layout()->lineCount() <= 1, qPrintable(block.text()));
        }
    }
}

// Provides main() with the application object that fonts and text layout need. The moc file is
// included after it because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestCardDocument)
#include "tst_carddocument.moc"
