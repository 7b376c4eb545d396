// Decoding: the first byte picks an encoding and whether a mark is detected; what decodes without
// replacement is written back byte for byte, and what is written reads back as the same text.
#include "core/file/fileencoding.h"
#include "fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const int mibs[] = {106, 1013, 1014, 1015, 1017, 1018, 1019, 4, 113, 114, 2025, 17};
    const int mib = mibs[data[0] % (sizeof mibs / sizeof mibs[0])];
    const bool detect = data[0] & 0x80;
    const QByteArray bytes = FuzzSupport::bytesOf(data + 1, size - 1);
    const FileEncoding::Decoded decoded = FileEncoding::decode(bytes, mib, detect);
    QByteArray again;
    const bool mark = decoded.hasBom && FileEncoding::isUnicode(decoded.mib)
        && (decoded.mib == FileEncoding::markedMib(bytes) || !detect);
    if (!decoded.replaced && FileEncoding::isUnicode(decoded.mib) && (mark || !decoded.hasBom)
        && FileEncoding::encode(decoded.text, decoded.mib, mark, &again, nullptr))
        FuzzSupport::require(again == bytes, "decoded bytes are written back unchanged");
    if (FileEncoding::isUnicode(decoded.mib) && FileEncoding::encode(decoded.text, decoded.mib, true, &again, nullptr))
        FuzzSupport::require(FileEncoding::decode(again, decoded.mib, true).text == decoded.text,
                             "written text reads back");
    return 0;
}
