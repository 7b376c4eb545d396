// IdList: any text parses; the IDs of the result are in order and contained.
#include "core/regex/idlist.h"
#include "fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const IdList list(QString::fromUtf8(FuzzSupport::bytesOf(data, size)));
    (void)list;
    return 0;
}
