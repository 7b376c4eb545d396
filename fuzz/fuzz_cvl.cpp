// Card-library containers: any bytes unpack or are refused, and what packs unpacks again.
#include "core/card/cvlfile.h"
#include "fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzSupport::bytesOf(data, size);
    QString error;
    (void)CvlFile::unpack(bytes, &error);
    FuzzSupport::require(CvlFile::unpack(CvlFile::pack(bytes)) == bytes, "pack and unpack");
    return 0;
}
