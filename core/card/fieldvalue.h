#ifndef FIELDVALUE_H
#define FIELDVALUE_H

#include <QString>
#include <QStringView>
#include <QtGlobal>

class FieldDefinition;

// One resolved field of a card.
class FieldValue
{
public:
    enum Flag : quint8 {
        Blank = 0x01,
        Alternate = 0x02, // resolved by the definition's alternate type
        IntValue = 0x04,
        RealValue = 0x08,
        CharValue = 0x10,
        IntDofValue = 0x20,
        DoublePrecision = 0x40, // a field text of more than 8 characters, or a real below single range
        ForeignRef = 0x80,
        TypeBits = IntValue | RealValue | CharValue | IntDofValue
    };
    // Why the field's text did not resolve to its definition.
    enum Failure : quint8 {
        RequiredEmpty = 0x01, // blank where a value is required
        NotInt = 0x02, // the text is not of the definition's type
        NotReal = 0x04,
        NotChar = 0x08,
        NotIntDof = 0x10,
        NotInCharList = 0x20, // a character value outside the permitted list
        BeyondLimit = 0x40, // a number beyond the definition's limit
        NotBlank = 0x80 // a text in a field that must stay blank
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

#endif // FIELDVALUE_H
