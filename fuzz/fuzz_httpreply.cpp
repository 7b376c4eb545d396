// The update client's reply parsing: bytes as a server's reply, in pieces whose sizes the first
// byte picks, then the close. The body never passes its bound, and an ended reply stays ended.
#include "app/httpreplyparser.h"
#include "fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qint64 bodyBound = 1024;
    const int piece = 1 + data[0] % 64;
    const QByteArray bytes = FuzzSupport::bytesOf(data + 1, size - 1);
    HttpReplyParser parser(bodyBound, 512);
    for (int at = 0; at < bytes.size(); at += piece) {
        const HttpReplyParser::State before = parser.state();
        const HttpReplyParser::State after = parser.feed(bytes.mid(at, piece));
        FuzzSupport::require(before == HttpReplyParser::Reading || after == before, "an ended reply stays ended");
        FuzzSupport::require(parser.body().size() <= bodyBound, "the body within its bound");
    }
    parser.close();
    FuzzSupport::require(parser.state() != HttpReplyParser::Reading, "the close ends the reply");
    FuzzSupport::require(parser.body().size() <= bodyBound, "the body within its bound");
    FuzzSupport::require(parser.errorString().isEmpty() == (parser.state() != HttpReplyParser::Failed),
                         "a reason exactly for a failure");
    return 0;
}
