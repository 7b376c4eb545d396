#ifndef CARDFORMAT_H
#define CARDFORMAT_H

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

#endif // CARDFORMAT_H
