#ifndef DCARD_H
#define DCARD_H

#include "core/card/cardformat.h"
#include "core/card/fieldmap.h"
#include "core/card/fieldslice.h"
#include "core/card/fieldvalue.h"

#include <QMap>
#include <QString>
#include <QStringRef>
#include <QStringView>
#include <QVector>

class CardDefinition;
class DCard;
class FieldDefinition;

// The first problem of a card. Kinds 1 and 2 are warnings, the others errors.
class CardProblem
{
public:
    enum Kind : quint8 {
        NoProblem = 0,
        CardNotFound = 1,
        CardIncomplete = 2,
        FieldsEmpty = 4,
        FieldNotBlank = 8,
        FieldNotResolved = 16,
        UnknownError = 32
    };
    // Further detail of an UnknownError.
    enum Detail : quint8 { NoDetail = 0, IdRangeTooLarge = 1, CardTooLong = 2 };

    const DCard *card = nullptr;
    QString fieldText;
    quint8 kind = NoProblem;
    int field = 0;
    quint8 detail = NoDetail;

    QString warningText() const;
    QString errorText() const;
};

// One bulk-data card: split from text in any field format, validated against the card library
// and written again. A small value type, safe to use on any thread without locks.
class DCard
{
public:
    enum Flag : int {
        FreeField = 0x1, // the field format the text was written in
        LargeField = 0x2,
        AlternateLayout = 0x4, // the fields resolved to the definition's alternate fields
        Resolved = 0x8,
        Split = 0x10,
        Validated = 0x20,
        PrimaryKeyId = 0x80, // the card's id is the value of its primary key field
        SecondaryKeyId = 0x100,
        ForeignRefs = 0x200, // fields refer to other cards
        MultipleIds = 0x400, // the card may stand for more IDs than its id (expandIds)
        Lenient = 0x800 // read leniently (a delimited row of a table)
    };

    // One card never expands to more IDs than this.
    static constexpr int maximumExpandedIds = 1000000;
    // A card of more lines is not split: parsing it fails with the "card is too long" error.
    static constexpr int maximumLines = 1000000;

    FieldMap<FieldValue> values;
    union {
        char storedName[8];
        const CardDefinition *definition;
    };
    int flags = 0;
    int id = 0;
    // The trimmed texts of fields whose definition has no value type, written back unchanged.
    FieldMap<QString> rawTexts;

    DCard();
    explicit DCard(const QStringRef &text);

    bool parse(const QStringRef &text, CardProblem *problem = nullptr);
    bool parse(const QString *text, CardProblem *problem = nullptr);
    bool parseDelimited(const QStringRef &row, QChar delimiter, bool lenient, CardProblem *problem = nullptr);

    QString parseName(const QStringRef &text);
    QVector<FieldSlice> splitFields(const QStringRef &text);
    bool validate(const QStringRef &text, const QVector<FieldSlice> &slices, CardProblem *problem = nullptr);

    const FieldDefinition *definitionFor(int index, bool searchForward, bool alternate) const;
    static FieldValue resolveField(const FieldDefinition *definition, const QStringRef &text, bool lenient);
    const FieldDefinition *fieldDefinition(const FieldValue &value) const;

    QString name() const;
    // The text holds more than maximumLines lines.
    static bool isTooLong(const QStringRef &text);
    int fieldFormat() const { return flags & (FreeField | LargeField); }

    // One copy per further ID of a multi-ID card; a problem record (when given) gets an error
    // when the card holds more IDs than maximumExpandedIds.
    QVector<DCard> expandIds() const;
    QVector<DCard> expandIds(CardProblem *problem) const;
    // The same with at most limit copies.
    QVector<DCard> expandIds(CardProblem *problem, int limit) const;

    QString toText(int format) const;
    // The format toText writes the values in, for a CardFormat.
    int valueFormat(int format) const;
    QString fieldsText(QChar delimiter) const;

private:
    struct PassResult;
    struct PassBuffer;
    // Stores the card name from the text without making a QString.
    void storeName(const QStringRef &text);
    // splitFields into a vector whose room is reused: the count of slices made, which the vector
    // may exceed.
    int splitInto(const QStringRef &text, QVector<FieldSlice> &slices);
    bool validateSlices(const QStringRef &text, const FieldSlice *slices, int count, CardProblem *problem);
    PassResult runPass(const QStringRef &text, const FieldSlice *slices, int count, bool alternate,
                       PassBuffer &buffer) const;
    QString fieldText(int field, const FieldValue &value, int format, bool *ok) const;
    // Whether the written text might resolve its fields to other definitions than this card's.
    bool mayResolveOtherwise() const;
    // Whether another parse resolved the same fields to the same definitions, types and numbers.
    bool resolvesAs(const DCard &other) const;
};

#endif // DCARD_H
