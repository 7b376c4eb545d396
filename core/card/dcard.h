#ifndef DCARD_H
#define DCARD_H

#include "core/card/fieldmap.h"

#include <QMap>
#include <QString>
#include <QStringRef>
#include <QStringView>
#include <QVector>

class CardDefinition;
class FieldDefinition;
class DCard;

// The text format of a written card; the bits combine. Without MaxPrecision a positive real keeps
// a blank before it where that costs no digit; with it, never.
struct CardFormat
{
    enum : int { SmallField = 0, FreeField = 1, LargeField = 2, MaxPrecision = 4 };

    static bool isFree(int format) { return format & FreeField; }
    static bool isLarge(int format) { return format & LargeField; }
    static bool hasMaxPrecision(int format) { return format & MaxPrecision; }
    // The field layout alone: the free and large bits, as DCard::fieldFormat gives them.
    static int layout(int format) { return format & (FreeField | LargeField); }
    // The width of one fixed field.
    static int fieldWidth(int format) { return isLarge(format) ? 16 : 8; }
};

// Where one field's text lies within the split card text.
struct FieldSlice
{
    int position = 0;
    int length = 0;
};

// One resolved field of a card.
class FieldValue
{
public:
    enum Flag : quint8 {
        Blank = 0x01,
        Alternate = 0x02,
        IntValue = 0x04,
        RealValue = 0x08,
        CharValue = 0x10,
        IntDofValue = 0x20,
        DoublePrecision = 0x40, // a field text of more than 8 characters, or a real below single range
        ForeignRef = 0x80,
        TypeBits = IntValue | RealValue | CharValue | IntDofValue
    };
    enum Failure : quint8 {
        RequiredEmpty = 0x01,
        NotInt = 0x02,
        NotReal = 0x04,
        NotChar = 0x08,
        NotIntDof = 0x10,
        NotInCharList = 0x20,
        BeyondLimit = 0x40,
        NotBlank = 0x80
    };

    union {
        int intValue;
        float floatValue;
        double doubleValue = 0;
        char charValue[8];
    };
    quint16 index = 0;
    quint8 flags = 0;
    quint8 failure = 0;

    // Conversions of a trimmed field text; each clears the type bits first.
    bool parseInt(QStringView text);
    bool parseReal(QStringView text);
    bool parseNastranReal(QStringView text);
    bool parseChar(QStringView text);
    bool parseIntDof(QStringView text);

    float toFloat() const;
    double toDouble() const;
    QString toChar() const;
    bool isWithinLimit(const FieldDefinition *definition, bool alternateUsed) const;
    void clearType() { flags &= quint8(~TypeBits); }

    // The value as plain text (delimited exports) and as the text of one field of a format.
    QString toText() const;
    QString toFieldText(int format) const;
    // The same, with ok false when the value does not fit its field.
    QString toFieldText(int format, bool *ok) const;
    // A real's field text with or without a blank sign column before a positive value; fits
    // false when it does not read back within the range its width is read in.
    QString realFieldText(bool maxPrecision, int format, bool *fits) const;

private:
    // Reads a real into the value's storage; nastranForm takes the Nastran field forms ("1.5-3").
    bool storeReal(QStringView text, bool nastranForm);
};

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
        FreeField = 0x1,
        LargeField = 0x2,
        AlternateLayout = 0x4,
        Resolved = 0x8,
        Split = 0x10,
        Validated = 0x20,
        PrimaryKeyId = 0x80,
        SecondaryKeyId = 0x100,
        ForeignRefs = 0x200,
        MultipleIds = 0x400,
        Lenient = 0x800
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
