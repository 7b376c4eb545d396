/*
 * Lays a card definition out as rich text and finds the cells to highlight for a field number. A
 * build goes from top to bottom with one cursor: heading and description, then the picture table,
 * then the field table, and it records cells in lists indexed by field number as it goes. The
 * selection methods later only read those lists, so the build must leave no number out. A card
 * without a name or without fields ends the build early with empty lists, which give no
 * highlights.
 */
#include "editor/carddocument.h"

#include "core/card/cardlibrary.h"
#include "core/card/dcard.h"
#include "core/settings/settingstable.h"

#include <QBrush>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextLength>
#include <QTextTable>
#include <QTextTableFormat>

namespace {

// Picture lines of a format whose highest field number is last; a card always has its name line.
int pictureLines(int last)
{
    // Field 10 still closes the first line, (10 - 1) / 10 + 1 = 1, and field 11 opens the second,
    // (11 - 1) / 10 + 1 = 2.
    return std::max(1, (last - 1) / 10 + 1);
}

// A cell of the card picture: a name is never broken over lines, however narrow the dock; its
// column is then wider, at the cost of the others, as far as their own names leave room. The
// picture's text is a size smaller than the page's (relative, so that it follows the zoom), which
// leaves ten names of a card line room in a dock of the usual width.
void pictureCell(QTextCursor &cursor, bool centred)
{
    QTextBlockFormat format = cursor.blockFormat();
    if (centred)
        format.setAlignment(Qt::AlignHCenter);
    format.setNonBreakableLines(true);
    cursor.setBlockFormat(format);
}

QTextCharFormat pictureText()
{
    QTextCharFormat format;
    format.setProperty(QTextFormat::FontSizeAdjustment, -1);
    return format;
}

QString cellText(const QTextTableCell &cell)
{
    // An invalid cell reads as an empty text, so two missing cells compare as equal in
    // fieldSelections.
    if (!cell.isValid())
        return QString();
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// A field gets a table row of its own when it has something to say.
bool hasOwnRow(const FieldDefinition &field)
{
    // The description is needed in either case; a reference name then gives even an ignored or
    // [blank] field its row.
    return !field.description.isEmpty() && ((!field.isIgnored && field.name != "[blank]") || !field.refName.isEmpty());
}

void appendSelection(QList<QTextEdit::ExtraSelection> &selections, const QVector<QTextTableCell> &cells, int index,
                     const QColor &color)
{
    // Callers may pass a number that has no cell: one outside the list, or one whose entry is an
    // empty cell such as 0, adds nothing.
    if (index < 0 || index >= cells.size() || !cells.at(index).isValid())
        return;
    selections.append(CardDocument::cellSelection(cells.at(index), color));
}

} // namespace

CardDocument::CardDocument(const QString &message, QObject *parent) : QTextDocument(parent)
{
    // The definition stays null here, and by that the card helper tells a message page from a card
    // page.
    setPlainText(message);
}

CardDocument::CardDocument(const CardDefinition *definition, QObject *parent) : QTextDocument(parent)
{
    // The colours must change before the page is built, because the shade is written into the cell
    // formats during the build. darker(200) halves the brightness.
    if (SettingsTable::isDarkTheme()) {
        for (QColor *color : {&shadeColor, &currentColor, &differenceColor, &validColor, &invalidColor})
            *color = color->darker(200);
    }
    buildHelpPage(definition);
}

void CardDocument::buildHelpPage(const CardDefinition *card)
{
    // Clearing the text removes the tables, so the pointers and cell lists into them are reset
    // with it, before either early return below can leave old ones behind.
    clear();
    definition = card;
    imageTable = nullptr;
    fieldTable = nullptr;
    mainImageCells.clear();
    alternateImageCells.clear();
    mainFieldRows.clear();
    alternateFieldRows.clear();
    hasAlternate = false;

    QTextCursor cursor(this);
    if (!card || card->name.isEmpty()) {
        cursor.insertText(tr("No card information available."));
        return;
    }
    // Name and family are text; the description is the library's own HTML.
    cursor.insertHtml(QStringLiteral("<h2>%1</h2>").arg(QString::fromLatin1(card->name).toHtmlEscaped()));
    cursor.insertHtml(QStringLiteral("<pre> [%1]</pre>").arg(CardDefinition::familyName(card->family).toHtmlEscaped()));
    cursor.insertBlock();
    cursor.insertHtml(QStringLiteral("<p>%1</p>").arg(QString::fromUtf8(card->description)));
    cursor.insertBlock();

    if (card->fields.isEmpty()) {
        const QString invitation
            = tr("The cards of this library are still being catalogued. If you need this card, please ask for it "
                 "on the <a href=\"%1\">Corvale support forum</a>.")
                  .arg(QLatin1String(supportForumUrl));
        cursor.insertHtml(
            QStringLiteral("<p><b><font color='red'>This card is INCOMPLETE!</font></b><br>%1</p>").arg(invitation));
        return;
    }

    // The map is sorted, so its last key is the highest field number; it has one because a card
    // without fields returned above.
    const int lastMain = card->fields.lastKey();
    const int linesMain = pictureLines(lastMain);
    int lastAlternate = 0;
    int linesAlternate = 0;
    if (!card->altFields.isEmpty() && card->altFields.lastKey() >= 1) {
        hasAlternate = true;
        lastAlternate = card->altFields.lastKey();
        linesAlternate = pictureLines(lastAlternate);
    }

    QTextTableFormat imageFormat;
    imageFormat.setCellPadding(0);
    imageFormat.setCellSpacing(0);
    imageFormat.setColumnWidthConstraints(QVector<QTextLength>(10, QTextLength(QTextLength::PercentageLength, 10)));
    // One row of column numbers, the main lines and, for an alternate format, a caption row and
    // its lines. Last fields 17 and 8 give 1 + 2 + 1 + 1 = 5 rows.
    const int rows = 1 + linesMain + (hasAlternate ? 1 + linesAlternate : 0);
    imageTable = cursor.insertTable(rows, 10, imageFormat);
    // The move after column 10 wraps to the first cell of the next row, which is where
    // addCardImage has to start.
    for (int column = 1; column <= 10; ++column) {
        pictureCell(cursor, true);
        cursor.insertText(QString::number(column), pictureText());
        cursor.movePosition(QTextCursor::NextCell);
    }
    addCardImage(cursor, card, false);
    if (hasAlternate) {
        // addCardImage leaves the cursor in the last cell it filled, at the end of a line, so one
        // move reaches the caption row.
        cursor.movePosition(QTextCursor::NextCell);
        const int row = imageTable->cellAt(cursor).row();
        imageTable->mergeCells(row, 0, 1, 10);
        // After the merge the row is a single cell; the cursor is put into it afresh, and the next
        // move from there leads to the first cell of the alternate lines.
        cursor = imageTable->cellAt(row, 0).firstCursorPosition();
        cursor.insertHtml(QStringLiteral("<i>Alternate Format:</i>"));
        cursor.movePosition(QTextCursor::NextCell);
        addCardImage(cursor, card, true);
    }

    // The cursor has to leave the picture first, or the field table would be nested in its last
    // cell.
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertBlock();
    QTextTableFormat fieldFormat;
    fieldFormat.setCellPadding(2);
    fieldFormat.setCellSpacing(0);
    fieldTable = cursor.insertTable(1, 3, fieldFormat);
    // A heading keeps its word whole however narrow the dock: the column is at least that wide.
    QTextBlockFormat heading = cursor.blockFormat();
    heading.setNonBreakableLines(true);
    const QStringList headings
        = {QStringLiteral("<b>Field</b>"), QStringLiteral("<b>Description</b>"), QStringLiteral("<b>Type</b>")};
    for (int column = 0; column < headings.size(); ++column) {
        if (column > 0)
            cursor.movePosition(QTextCursor::NextCell);
        cursor.setBlockFormat(heading);
        cursor.insertHtml(headings.at(column));
    }
    // The two empty cells stand for numbers 0 and 1. From here on the loop appends one entry to
    // each list in use for each k, also where there is no row, so that index and field number stay
    // equal.
    mainFieldRows = {QTextTableCell(), QTextTableCell()};
    if (hasAlternate)
        alternateFieldRows = {QTextTableCell(), QTextTableCell()};

    // The longer format sets the end: with last fields 9 and 12 the loop runs to 12, and the main
    // list gets empty cells for 10 to 12.
    const int lastRow = std::max(lastMain, card->altFields.isEmpty() ? 0 : lastAlternate);
    for (int k = 2; k <= lastRow; ++k) {
        // A field with a reference index shares the row of that field instead of getting one. The
        // list holds the entries below k at this point, so a reference to k or beyond yields an
        // empty cell.
        const auto main = card->fields.constFind(k);
        if (main == card->fields.constEnd())
            mainFieldRows.append(QTextTableCell());
        else if (main->refIndex != 0)
            mainFieldRows.append(mainFieldRows.value(main->refIndex));
        else if (hasOwnRow(*main))
            mainFieldRows.append(addFieldRow(cursor, *main));
        else
            mainFieldRows.append(QTextTableCell());

        if (!hasAlternate)
            continue;
        // An alternate field without a row of its own points to the main row of its index. The
        // main entry for k was appended just above, so an index up to k is found.
        const auto alternate = card->altFields.constFind(k);
        if (alternate == card->altFields.constEnd())
            alternateFieldRows.append(QTextTableCell());
        else if (alternate->refIndex == 0 && hasOwnRow(*alternate))
            alternateFieldRows.append(addFieldRow(cursor, *alternate));
        else
            alternateFieldRows.append(mainFieldRows.value(alternate->index));
    }
}

// The cursor must stand in the first cell of the format's first line, which takes the card name.
// Each later cell is entered by a move before it is filled, so the cursor ends in the last one,
// not behind it.
void CardDocument::addCardImage(QTextCursor &cursor, const CardDefinition *card, bool alternate)
{
    const QMap<int, FieldDefinition> &fields = alternate ? card->altFields : card->fields;
    QVector<QTextTableCell> &cells = alternate ? alternateImageCells : mainImageCells;
    cells.clear();
    if (fields.isEmpty())
        return;
    const int last = fields.lastKey();
    const FieldDefinition &lastField = fields.last();
    const bool shadeBeyondLast = !lastField.isIgnored && !lastField.isRepeated;

    cells.append(QTextTableCell());
    cells.append(imageTable->cellAt(cursor));
    pictureCell(cursor, false);
    cursor.insertText(QString::fromLatin1(card->name), pictureText());
    // Whole lines are filled: with 13 as the last field, i runs on to 20, and the cells past 13
    // have no field.
    for (int i = 2; i <= 10 * pictureLines(last); ++i) {
        cursor.movePosition(QTextCursor::NextCell);
        QTextTableCell cell = imageTable->cellAt(cursor);
        cells.append(cell);
        pictureCell(cursor, true);
        const auto field = fields.constFind(i);
        if (field != fields.constEnd() && !field->name.isEmpty() && field->name != "[blank]") {
            cursor.insertText(QString::fromLatin1(field->name), pictureText());
            continue;
        }
        cursor.insertText(QStringLiteral("  "), pictureText());
        // Gaps inside a line are shaded; name and continuation columns only beyond the last field.
        const bool lineEdge = i % 10 == 1 || i % 10 == 0;
        // With 13 as the last field, a gap at 12 is shaded, but gaps at 10 and 11 are not, as they
        // are line edges before the last field. Cells 14 to 20 are shaded only if the last field
        // is neither ignored nor repeated.
        const bool shaded
            = lineEdge ? (i == last || (i > last && shadeBeyondLast)) : (i <= last || (i > last && shadeBeyondLast));
        if (shaded) {
            QTextCharFormat format = cell.format();
            format.setBackground(shadeColor);
            cell.setFormat(format);
        }
    }
}

// The cursor is a copy, so the caller's own does not move while the row is filled.
QTextTableCell CardDocument::addFieldRow(QTextCursor cursor, const FieldDefinition &field)
{
    fieldTable->appendRows(1);
    const int row = fieldTable->rows() - 1;

    // The parts join as "X or Y", with the default on a line of its own; without a limit text the
    // default comes first, with no empty line above it.
    QString type = field.limitText();
    if (field.hasAlternate)
        type += QStringLiteral(" or ") + field.alternateText();
    if (!field.defaultValue.isEmpty()) {
        if (!type.isEmpty())
            type += QLatin1Char('\n');
        type += QStringLiteral("Default=%1").arg(QString::fromUtf8(field.defaultValue));
    }
    const QString texts[3] = {QString::fromLatin1(field.refName.isEmpty() ? field.name : field.refName),
                              QString::fromUtf8(field.description), type};
    for (int column = 0; column < 3; ++column) {
        // The position is asked for anew for each column, because the text just inserted has
        // shifted the cells after it. The empty character format keeps the text from taking over
        // the format at the cursor.
        cursor.setPosition(fieldTable->cellAt(row, column).firstCursorPosition().position());
        cursor.insertText(texts[column], QTextCharFormat());
    }
    return fieldTable->cellAt(row, 0);
}

QList<QTextEdit::ExtraSelection> CardDocument::fieldSelections(int field) const
{
    QList<QTextEdit::ExtraSelection> selections;
    appendSelection(selections, mainImageCells, field, currentColor);
    appendSelection(selections, mainFieldRows, field, currentColor);
    if (hasAlternate) {
        // The alternate cell is coloured as different only if its text differs from the main one.
        // Its row is added only if it is another row, so that a shared row is not highlighted
        // twice.
        const bool sameName = cellText(alternateImageCells.value(field)) == cellText(mainImageCells.value(field));
        appendSelection(selections, alternateImageCells, field, sameName ? currentColor : differenceColor);
        if (alternateFieldRows.value(field) != mainFieldRows.value(field))
            appendSelection(selections, alternateFieldRows, field, differenceColor);
    }
    return selections;
}

QList<QTextEdit::ExtraSelection> CardDocument::fieldSelectionsValidated(int field, const CardProblem &problem) const
{
    if (!problem.card)
        return fieldSelections(field);
    const DCard &card = *problem.card;
    // A non-zero index replaces the field number as the place to highlight: field 14 with index 4
    // and no failure colours cell 4 as valid. With index 0 the field's own number and the neutral
    // colour stay.
    const FieldValue value = card.values.value(field);
    int index = field;
    QColor color = currentColor;
    if (value.index != 0) {
        color = value.failure != 0 ? invalidColor : validColor;
        index = value.index;
    }
    const bool alternate = card.flags & DCard::AlternateLayout;
    const QVector<QTextTableCell> &images = alternate ? alternateImageCells : mainImageCells;
    const QVector<QTextTableCell> &rows = alternate ? alternateFieldRows : mainFieldRows;

    QList<QTextEdit::ExtraSelection> selections;
    appendSelection(selections, images, index, color);
    // A problem in another field is marked in the picture as well, without its table row. The
    // cursor's own field is left out, as it has its colour already.
    if (problem.field > 0 && problem.field != field && problem.field < images.size()) {
        const int problemIndex = card.values.value(problem.field).index;
        if (problemIndex != 0)
            appendSelection(selections, images, problemIndex, invalidColor);
    }
    appendSelection(selections, rows, index, color);
    return selections;
}

// Spans the content of the cell from its first to its last cursor position; the cell must be
// valid, which appendSelection checks beforehand.
QTextEdit::ExtraSelection CardDocument::cellSelection(const QTextTableCell &cell, const QColor &color)
{
    QTextEdit::ExtraSelection selection;
    selection.cursor = cell.firstCursorPosition();
    selection.cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    selection.format.setBackground(QBrush(color, Qt::SolidPattern));
    return selection;
}
