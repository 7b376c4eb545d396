#ifndef CARDFORMAT_H
#define CARDFORMAT_H

#include "core/regex/fieldformat.h"

// The text format of a written card: the field layout and MaxPrecision; the bits combine. Without
// MaxPrecision a positive real keeps a blank before it where that costs no digit; with it, never.
struct CardFormat : FieldFormat
{
    enum : int { MaxPrecision = 4 };

    static bool hasMaxPrecision(int format) { return format & MaxPrecision; }
};

#endif // CARDFORMAT_H
