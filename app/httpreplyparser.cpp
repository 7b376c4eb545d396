/*
 * Parses an HTTP reply incrementally, whatever pieces its bytes arrive in. feed() appends to a
 * buffer and runs a loop over the phases: line phases wait for a whole line, body phases take what
 * is there. finishHeaders() picks the body phase from the status and headers, and readChunkSize()
 * leads from chunk to chunk. An outcome goes through end(), which stops the loop by changing the
 * state; close() settles a reply that is still open when the connection ends.
 */
#include "app/httpreplyparser.h"

#include <QCoreApplication>

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

QString parseErrorText()
{
    return QCoreApplication::translate("HttpGet", "Error parsing the server's reply");
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A decimal number of digits only, or -1; a value past the largest qint64 reads as that.
qint64 decimalValue(const QByteArray &text)
{
    if (text.isEmpty())
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        const int digit = c - '0';
        // The test comes before the multiplication, which could overflow. Twenty nines read as
        // 9223372036854775807, and further digits leave that value as it is.
        value = value > (std::numeric_limits<qint64>::max() - digit) / 10 ? std::numeric_limits<qint64>::max()
                                                                          : value * 10 + digit;
    }
    return value;
}

} // namespace

HttpReplyParser::HttpReplyParser(qint64 maximumBodySize, int maximumHeaderSize)
    : maximumBodySize(maximumBodySize), maximumHeaderSize(maximumHeaderSize)
{
}

HttpReplyParser::State HttpReplyParser::feed(const QByteArray &bytes)
{
    // Bytes after the end of the reply are dropped.
    if (current != Reading)
        return current;
    buffer += bytes;
    while (current == Reading) {
        QByteArray line;
        switch (phase) {
        case StatusLine:
        case Headers:
        case ChunkTrailer:
        case ChunkDataEnd:
        case ChunkSize: {
            const int before = offset;
            if (!takeLine(&line)) {
                // An unfinished line counts too, so a server that sends no line end cannot grow
                // the buffer without limit: with 16000 header bytes read, 400 pending and a bound
                // of 16384, the reply ends as TooLarge. Chunk size lines and chunk ends count only
                // their own pending bytes.
                const int pending = buffer.size() - offset;
                const bool headerLine = phase == StatusLine || phase == Headers || phase == ChunkTrailer;
                if ((headerLine ? headerBytes + pending : pending) > maximumHeaderSize)
                    return end(TooLarge);
                // Read bytes are dropped only when the loop has to wait, not after each line.
                compact();
                return current;
            }
            if (phase == StatusLine || phase == Headers || phase == ChunkTrailer) {
                headerBytes += offset - before;
                if (headerBytes > maximumHeaderSize)
                    return end(TooLarge);
            }
            if (phase == StatusLine) {
                // Blank lines before a status line are tolerated.
                if (!line.isEmpty() && !parseStatusLine(line))
                    return fail(parseErrorText());
            } else if (phase == Headers) {
                if (line.isEmpty())
                    finishHeaders();
                else
                    parseHeaderLine(line);
            } else if (phase == ChunkTrailer) {
                if (line.isEmpty())
                    return end(Done);
            } else if (phase == ChunkDataEnd) {
                // Chunk data must be followed directly by a line end; other bytes here mean that
                // the size did not fit the data.
                if (!line.isEmpty())
                    return fail(parseErrorText());
                phase = ChunkSize;
            } else {
                // This and finishHeaders() return nothing; when they end the reply, the loop
                // condition notices it.
                readChunkSize(line);
            }
            break;
        }
        case ChunkData:
        case LengthBody:
        case BodyToClose: {
            const qint64 available = buffer.size() - offset;
            qint64 taken = available;
            if (phase == ChunkData)
                taken = qMin(taken, chunkLeft);
            else if (phase == LengthBody)
                taken = qMin(taken, contentLength - content.size());
            // Only a body without a length needs the check here: finishHeaders() and
            // readChunkSize() have already held the other two kinds to the bound.
            if (phase == BodyToClose && content.size() + taken > maximumBodySize)
                return end(TooLarge);
            content.append(buffer.constData() + offset, int(taken));
            offset += int(taken);
            if (phase == ChunkData) {
                chunkLeft -= taken;
                if (chunkLeft == 0)
                    phase = ChunkDataEnd;
            } else if (phase == LengthBody && content.size() == contentLength) {
                return end(Done);
            }
            if (offset == buffer.size()) {
                compact();
                return current;
            }
            break;
        }
        case Finished:
            return current;
        }
    }
    return current;
}

HttpReplyParser::State HttpReplyParser::close()
{
    if (current != Reading)
        return current;
    // A body with a length or chunks would have reached Done by itself, so it was cut short if the
    // state is still Reading.
    if (phase == BodyToClose)
        return end(Done);
    return fail(QCoreApplication::translate("HttpGet", "Connection closed"));
}

bool HttpReplyParser::takeLine(QByteArray *line)
{
    const int lineEnd = buffer.indexOf('\n', offset);
    if (lineEnd < 0)
        return false;
    int length = lineEnd - offset;
    if (length > 0 && buffer.at(lineEnd - 1) == '\r')
        --length;
    *line = buffer.mid(offset, length);
    offset = lineEnd + 1;
    return true;
}

void HttpReplyParser::compact()
{
    buffer.remove(0, offset);
    offset = 0;
}

bool HttpReplyParser::parseStatusLine(const QByteArray &line)
{
    // "HTTP/" digit "." digit, a blank, three digits, and a reason phrase after a blank.
    if (line.size() < 12 || !line.startsWith("HTTP/") || !isdigit(uchar(line.at(5))) || line.at(6) != '.'
        || !isdigit(uchar(line.at(7))) || line.at(8) != ' ')
        return false;
    // In "HTTP/1.1 404 Not Found" the code is at 9 to 11 and the reason starts at 13. A line of
    // just 12 bytes is accepted with an empty reason.
    const QByteArray code = line.mid(9, 3);
    if (!std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })
        || (line.size() > 12 && line.at(12) != ' '))
        return false;
    statusCode = code.toInt();
    reason = line.mid(13);
    phase = Headers;
    return true;
}

void HttpReplyParser::parseHeaderLine(const QByteArray &line)
{
    // A line that begins with a blank continues the header above it.
    if (isBlank(line.at(0))) {
        // Reading the first byte needs a line that is not empty; feed() sends empty ones to
        // finishHeaders(). Continuations of headers other than Location are dropped.
        if (lastHeaderName == "location" && locationSeen)
            locationValue += ' ' + line.trimmed();
        return;
    }
    const int colon = line.indexOf(':');
    if (colon <= 0)
        return;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    lastHeaderName = name;
    // The first of several is the one that counts.
    if (name == "content-length" && !lengthSeen) {
        lengthSeen = true;
        // Text that is no number gives -1, the same as no header, and the body then runs to the
        // close unless it is chunked.
        contentLength = decimalValue(value);
    } else if (name == "transfer-encoding") {
        chunked = chunked || value.toLower().contains("chunked");
    } else if (name == "location" && !locationSeen) {
        locationSeen = true;
        locationValue = value;
    }
}

void HttpReplyParser::finishHeaders()
{
    if (statusCode >= 100 && statusCode < 200) {
        // No protocol switch was asked for; any other interim reply is followed by the final one.
        if (statusCode == 101) {
            fail(parseErrorText());
            return;
        }
        // What the interim reply set must not leak into the final one. headerBytes is kept, so an
        // endless run of interim replies still meets the header bound.
        statusCode = 0;
        reason.clear();
        lastHeaderName.clear();
        contentLength = -1;
        lengthSeen = false;
        chunked = false;
        locationSeen = false;
        locationValue.clear();
        phase = StatusLine;
        return;
    }
    // The order matters: these two statuses have no body whatever the headers say, and chunks win
    // over a Content-Length. A length past the bound ends the reply before any of its body is
    // stored.
    if (statusCode == 204 || statusCode == 304)
        end(Done);
    else if (chunked)
        phase = ChunkSize;
    else if (contentLength > maximumBodySize)
        end(TooLarge);
    else if (contentLength == 0)
        end(Done);
    else if (contentLength > 0)
        phase = LengthBody;
    else
        phase = BodyToClose;
}

void HttpReplyParser::readChunkSize(const QByteArray &line)
{
    // Anything after a semicolon is ignored: "1a;x=y" is a chunk of 26 bytes.
    int end = line.indexOf(';');
    if (end < 0)
        end = line.size();
    const QByteArray digits = line.left(end).trimmed();
    if (digits.isEmpty()) {
        fail(parseErrorText());
        return;
    }
    // Digit by digit against what the bound leaves: no size can overflow.
    const qint64 room = maximumBodySize - content.size();
    qint64 size = 0;
    for (const char c : digits) {
        const int digit = hexValue(c);
        if (digit < 0) {
            fail(parseErrorText());
            return;
        }
        // With room for 100 bytes, "64" passes: 6 is not above (100 - 4) / 16 = 6, giving 100.
        // "65" fails, since 6 is above (100 - 5) / 16 = 5.
        if (room < digit || size > (room - digit) / 16) {
            // The local end hides the method, hence this->.
            this->end(TooLarge);
            return;
        }
        size = size * 16 + digit;
    }
    // Size 0 marks the last chunk; trailer lines may follow, up to an empty line.
    chunkLeft = size;
    phase = size == 0 ? ChunkTrailer : ChunkData;
}

HttpReplyParser::State HttpReplyParser::fail(const QString &text)
{
    error = text;
    return end(Failed);
}

HttpReplyParser::State HttpReplyParser::end(State state)
{
    // The content is kept for body(); only unread input is discarded.
    current = state;
    phase = Finished;
    buffer.clear();
    offset = 0;
    return state;
}
