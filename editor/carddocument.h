#ifndef CARDDOCUMENT_H
#define CARDDOCUMENT_H

#include "core/corvaleaddresses.h"

#include <QColor>
#include <QList>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTableCell>
#include <QVector>

class CardDefinition;
class CardProblem;
class FieldDefinition;
class QTextTable;

// The rich-text help page of one card of the library: title, family, description, a picture of
// the field layout (ten fields per line) and a table of the fields. Knows which picture cell and
// which table row belong to each field number, so that the field under the cursor can be
// highlighted. A page made from a message holds only that text and has no cells.
class CardDocument : public QTextDocument
{
    Q_OBJECT

public:
    // The support forum that the page of a card without field definitions points to.
    static constexpr const char *supportForumUrl = CorvaleAddresses::forumUrl;

    CardDocument(const QString &message, QObject *parent = nullptr);
    // A card page; the definition belongs to the card library and must outlive the page.
    CardDocument(const CardDefinition *definition, QObject *parent = nullptr);

    void buildHelpPage(const CardDefinition *definition);
    // Fills one format's lines of the picture from the cursor's cell on, and that format's cell list.
    void addCardImage(QTextCursor &cursor, const CardDefinition *definition, bool alternate);
    // Appends a row for the field to the field table; returns the row's first cell.
    QTextTableCell addFieldRow(QTextCursor cursor, const FieldDefinition &field);

    // The highlights of a field: its picture cells and table rows.
    QList<QTextEdit::ExtraSelection> fieldSelections(int field) const;
    // The same coloured by the validation result of the problem's card.
    QList<QTextEdit::ExtraSelection> fieldSelectionsValidated(int field, const CardProblem &problem) const;
    static QTextEdit::ExtraSelection cellSelection(const QTextTableCell &cell, const QColor &color);

    // Read by the card helper and the tests; set up by buildHelpPage.
    const CardDefinition *definition = nullptr;
    QTextTable *imageTable = nullptr;
    QTextTable *fieldTable = nullptr;
    // Indexed by field number: 0 an empty cell, 1 the card-name cell, i the cell of field i.
    QVector<QTextTableCell> mainImageCells;
    QVector<QTextTableCell> alternateImageCells;
    // Indexed by field number: the first cell of the row describing the field (0 and 1 empty).
    QVector<QTextTableCell> mainFieldRows;
    QVector<QTextTableCell> alternateFieldRows;
    bool hasAlternate = false;

    QColor shadeColor = Qt::lightGray;
    QColor currentColor = Qt::yellow;
    QColor differenceColor = QColor(255, 165, 0);
    QColor validColor = Qt::green;
    QColor invalidColor = Qt::red;
};

#endif // CARDDOCUMENT_H
