// Single-instance frames: a byte stream read as the primary reads a connection, header and body in
// turn, the first body as the init message.
#include "app/instanceserver.h"
#include "app/singleapplication.h"
#include "fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzSupport::bytesOf(data, size);
    const QString blockName = QStringLiteral("jiCHe5+AspKIsdR+M0c75PQsJZ4LP+N3Pj8aZFBzvkw=");
    int at = 0;
    bool initialised = false;
    while (at + 8 <= bytes.size()) {
        quint64 length = 0;
        if (!InstanceServer::parseFrameHeader(bytes.mid(at, 8), &length))
            return 0;
        FuzzSupport::require(length <= SingleApplication::MaximumFrameLength, "frame length bounded");
        at += 8;
        if (quint64(bytes.size() - at) < length)
            return 0;
        const QByteArray body = bytes.mid(at, int(length));
        at += int(length);
        if (!initialised) {
            quint8 type = 0;
            quint32 instance = 0;
            if (!InstanceServer::parseInitMessage(body, blockName, &type, &instance))
                return 0;
            initialised = true;
        }
    }
    return 0;
}
