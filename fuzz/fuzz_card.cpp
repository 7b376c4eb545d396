// Card parsing and writing: any text parses without harm, and a card that validates is written
// in every format so that it reads back to the same values, or is refused.
#include "core/card/cardlibrary.h"
#include "core/card/dcard.h"
#include "fuzz/fuzzsupport.h"
#include "tests/core/cardvalues.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::loadShippedLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(FuzzSupport::bytesOf(data, size));
    DCard card;
    CardProblem problem;
    const bool valid = card.parse(&text, &problem);
    (void)problem.warningText();
    (void)problem.errorText();
    (void)card.fieldsText(QLatin1Char(','));
    if (!valid)
        return 0;
    for (int format : {0, 1, 2, 3, 4, 5, 6, 7}) {
        const QString written = card.toText(format);
        if (written.isEmpty())
            continue;
        DCard again;
        CardProblem againProblem;
        FuzzSupport::require(again.parse(&written, &againProblem), "a written card validates");
        FuzzSupport::require(sameCardValues(card, again, format), "a written card reads back to its values");
    }
    return 0;
}
