#ifndef FIELDFORMAT_H
#define FIELDFORMAT_H

// The field layout of a format word, the bits that the field formatters read: free field, and
// large field (16 columns). A card's format (CardFormat) adds its own bits to these.
struct FieldFormat
{
    enum : int { SmallField = 0, FreeField = 1, LargeField = 2 };

    static bool isFree(int format) { return format & FreeField; }
    static bool isLarge(int format) { return format & LargeField; }
    // The field layout alone: the free and large bits, as DCard::fieldFormat gives them.
    static int layout(int format) { return format & (FreeField | LargeField); }
    // The width of one fixed field.
    static int fieldWidth(int format) { return isLarge(format) ? 16 : 8; }
};

#endif // FIELDFORMAT_H
