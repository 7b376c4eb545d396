/*
 * Feeds server replies to an incremental HTTP parser and checks the state it reaches, the status,
 * the body and the Location header. Each reply in the main table is parsed twice, as one block and
 * byte by byte, because the result must not depend on how the network splits the data. Rows whose
 * outcome depends on the end of the connection also report the close. Small bounds keep the rows
 * for oversized replies short, and the later tests cover repeated or empty headers and input that
 * comes after the end.
 */
#include "app/httpreplyparser.h"

#include <QtTest>

namespace {

// The rows with lengths 64 and 65 and the three chunks of 32 bytes are written for this value and
// have to change with it.
const qint64 bodyBound = 64;
// Bounds what comes before and between the body data: status line, headers, interim replies and
// chunk size lines. The oversized rows exceed 256 bytes in each of these places.
const int headerBound = 256;

// Ends after the status line, so a row still adds its headers and the blank line. The constant
// below already includes the blank line, and rows add the body alone.
const QByteArray ok = "HTTP/1.1 200 OK\r\n";
const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

} // namespace

// The update client's reading of a server's reply, fed at once and byte by byte.
class TestHttpReplyParser : public QObject
{
    Q_OBJECT

private slots:
    void replies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("closed"); // the server closes the connection after the bytes
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");

        // Held as int because the table's column and QFETCH use int.
        const int reading = HttpReplyParser::Reading;
        const int done = HttpReplyParser::Done;
        const int failed = HttpReplyParser::Failed;
        const int tooLarge = HttpReplyParser::TooLarge;

        // Status lines.
        QTest::newRow("length") << ok + "Content-Length: 5\r\n\r\n1.2.2" << false << done << 200 << QByteArray("1.2.2");
        QTest::newRow("no reason phrase")
            << QByteArray("HTTP/1.0 200\r\nContent-Length: 1\r\n\r\n1") << false << done << 200 << QByteArray("1");
        // An empty line in front of the status line is skipped and not taken for the end of the
        // headers.
        QTest::newRow("blank line before the status")
            << "\r\n" + ok + "Content-Length: 1\r\n\r\n1" << false << done << 200 << QByteArray("1");
        // A status of 0 in a Failed row means that the status is not compared; replies() skips
        // that check.
        QTest::newRow("code not a number")
            << QByteArray("HTTP/1.1 2x0 OK\r\n\r\n") << false << failed << 0 << QByteArray();
        QTest::newRow("no HTTP version") << QByteArray("ICY 200 OK\r\n\r\n") << false << failed << 0 << QByteArray();
        // The three digits have to be followed by a space or the end of the line; compare the row
        // without a reason phrase, which is accepted.
        QTest::newRow("code run into the reason")
            << QByteArray("HTTP/1.1 200OK\r\n\r\n") << false << failed << 0 << QByteArray();
        // 300 bytes without a line end pass the bound of 256, so the parser gives up instead of
        // waiting for the line to finish.
        QTest::newRow("status line without end") << QByteArray(300, 'H') << false << tooLarge << 0 << QByteArray();

        // Interim replies.
        QTest::newRow("100 Continue, then the reply")
            << "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 3\r\n\r\n1.3" << false << done << 200
            << QByteArray("1.3");
        // The headers of the interim reply have to be forgotten: its length of 99 would exceed the
        // body bound, while the real reply has 3.
        QTest::newRow("103 with headers, then the reply")
            << "HTTP/1.1 103 Early Hints\r\nLink: </a>\r\nContent-Length: 99\r\n\r\n" + ok
                + "Content-Length: 3\r\n\r\n1.3"
            << false << done << 200 << QByteArray("1.3");
        // An interim reply does not count as the answer, so a close after it is a failure.
        QTest::newRow("only 100 Continue")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") << true << failed << 0 << QByteArray();
        // Unlike 100 and 103, this code is not skipped. It ends the parsing, and its status
        // remains readable.
        QTest::newRow("101 not asked for")
            << QByteArray("HTTP/1.1 101 Switching Protocols\r\n\r\n") << false << failed << 101 << QByteArray();
        // One such reply has 25 bytes and is harmless; twenty make 500. The bound therefore has to
        // count across interim replies and not start again with each.
        QTest::newRow("interim replies without end")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(20) << false << tooLarge << 0 << QByteArray();

        // Lines and headers.
        QTest::newRow("LF-only lines") << QByteArray("HTTP/1.1 200 OK\nContent-Length: 3\n\n1.3") << false << done
                                       << 200 << QByteArray("1.3");
        // Each line is short, but together they pass the bound, so the limit covers the header
        // block as a whole.
        QTest::newRow("headers without end") << ok + QByteArray("X-Filler: ffffffffffffffffffff\r\n").repeated(10)
                                             << false << tooLarge << 200 << QByteArray();
        // The line that starts with a space continues X-A, and the length after it still has to be
        // recognised.
        QTest::newRow("folded header") << ok + "X-A: a\r\n b\r\nContent-Length: 1\r\n\r\n1" << false << done << 200
                                       << QByteArray("1");
        // Such a line is ignored and does not fail the reply.
        QTest::newRow("line without colon")
            << ok + "nonsense\r\nContent-Length: 1\r\n\r\n1" << false << done << 200 << QByteArray("1");

        // Bodies without chunks.
        QTest::newRow("204 without close")
            << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << done << 204 << QByteArray();
        // A 304 has no body whatever its length header says. Waiting for the 9 bytes would leave
        // the parser reading.
        QTest::newRow("304 without close") << QByteArray("HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n")
                                           << false << done << 304 << QByteArray();
        QTest::newRow("length 0") << ok + "Content-Length: 0\r\n\r\n" << false << done << 200 << QByteArray();
        // The body ends after 2 bytes, and the rest of "1.3.4" is dropped.
        QTest::newRow("bytes after the length")
            << ok + "Content-Length: 2\r\n\r\n1.3.4" << false << done << 200 << QByteArray("1.");
        // The first value counts: with 10 the parser would still be waiting after "1.3".
        QTest::newRow("first of two lengths")
            << ok + "Content-Length: 3\r\nContent-Length: 10\r\n\r\n1.3" << false << done << 200 << QByteArray("1.3");
        // A length that is no number is treated as absent, so the close marks the end of the body.
        QTest::newRow("unparsable length reads to the close")
            << ok + "Content-Length: abc\r\n\r\n1.2.2" << true << done << 200 << QByteArray("1.2.2");
        // The same bytes without the close: nothing says that the body is complete, so the state
        // stays Reading.
        QTest::newRow("unparsable length, still open")
            << ok + "Content-Length: abc\r\n\r\n1.2.2" << false << reading << 200 << QByteArray();
        QTest::newRow("negative length reads to the close")
            << ok + "Content-Length: -5\r\n\r\n1.2.2" << true << done << 200 << QByteArray("1.2.2");
        // Refused on the header alone, before a byte of the body has arrived.
        QTest::newRow("length past the bound") << ok + "Content-Length: 65\r\n\r\n"
                                               << false << tooLarge << 200 << QByteArray();
        // All digits, but too big for a 64-bit number. This has to count as too large and not as
        // unparsable, which would read on to the close.
        QTest::newRow("length past 64 bits") << ok + "Content-Length: 99999999999999999999999\r\n\r\n"
                                             << false << tooLarge << 200 << QByteArray();
        // The bound itself is still allowed; 65 in the row above is the first length refused.
        QTest::newRow("length at the bound")
            << ok + "Content-Length: 64\r\n\r\n" + QByteArray(64, 'b') << false << done << 200 << QByteArray(64, 'b');
        // With a known length, a close after 3 of 9 bytes is a failure, whereas without a length
        // the close is the normal end.
        QTest::newRow("short body, then the close")
            << ok + "Content-Length: 9\r\n\r\n1.2" << true << failed << 200 << QByteArray();
        QTest::newRow("to the close") << ok + "\r\n1.2.2" << true << done << 200 << QByteArray("1.2.2");
        // No length announces the size here, so the 65th byte received is what exceeds the bound.
        QTest::newRow("to the close, past the bound")
            << ok + "\r\n" + QByteArray(65, 'b') << false << tooLarge << 200 << QByteArray();
        // The status line was complete before the close, so 200 is reported although the reply
        // failed.
        QTest::newRow("closed in the headers") << ok + "Content-Length: 1\r\n" << true << failed << 200 << QByteArray();

        // Chunks.
        QTest::newRow("chunks") << chunked + "3\r\n1.2\r\n2;name=value\r\n.5\r\n0\r\n\r\n"
                                << false << done << 200 << QByteArray("1.2.5");
        QTest::newRow("chunks, LF-only lines")
            << QByteArray("HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n3\n1.2\n0\n\n") << false << done << 200
            << QByteArray("1.2");
        // Lines after the chunk of size 0 are read up to the blank line and do not become part of
        // the body.
        QTest::newRow("chunks with a trailer") << chunked + "1\r\n1\r\n0\r\nX-Sum: 1\r\n\r\n"
                                               << false << done << 200 << QByteArray("1");
        // The chunk's 3 bytes are all kept; obeying the length would have cut the body to "1".
        QTest::newRow("chunks win over the length") << ok
                + "Content-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "3\r\n1.3\r\n0\r\n\r\n" << false << done
                                                    << 200 << QByteArray("1.3");
        // Hex 000A is 10, the number of digits that follow.
        QTest::newRow("upper-case hex and leading zeros") << chunked + "000A\r\n0123456789\r\n0\r\n\r\n"
                                                          << false << done << 200 << QByteArray("0123456789");
        // This size is 2^63 - 1, which still fits a signed 64-bit number, but adding anything to
        // it would overflow. The check against the bound has to hold even so.
        QTest::newRow("chunk of the largest 64-bit size") << chunked + "7fffffffffffffff\r\n1.2.2\r\n"
                                                          << false << tooLarge << 200 << QByteArray();
        // Valid hex digits that overflow 64 bits are too large, not malformed.
        QTest::newRow("chunk size past 64 bits") << chunked + "ffffffffffffffffffffffff\r\n"
                                                 << false << tooLarge << 200 << QByteArray();
        // Hex 20 is 32 bytes. Two chunks fill the bound of 64 exactly and the third passes it, so
        // the sum counts and not the single chunk.
        QTest::newRow("chunks past the bound")
            << chunked + QByteArray("20\r\n" + QByteArray(32, 'c') + "\r\n").repeated(3) << false << tooLarge << 200
            << QByteArray();
        QTest::newRow("chunk size not hex") << chunked + "zz\r\n" << false << failed << 200 << QByteArray();
        // Qt's own conversion to base 16 accepts the prefix "0x" and, as in the next row, a minus
        // sign; in a chunk size both are errors.
        QTest::newRow("chunk size with 0x") << chunked + "0x3\r\n1.3\r\n" << false << failed << 200 << QByteArray();
        QTest::newRow("negative chunk size") << chunked + "-1\r\n" << false << failed << 200 << QByteArray();
        QTest::newRow("empty chunk size") << chunked + "\r\n" << false << failed << 200 << QByteArray();
        // After the announced 3 bytes a line end must follow; "XY" means that size and data do not
        // agree.
        QTest::newRow("no line end after the data") << chunked + "3\r\n1.2XY\r\n"
                                                    << false << failed << 200 << QByteArray();
        // The size line never ends, so the bound for lines stops it after 256 bytes, before any
        // size can be known.
        QTest::newRow("chunk size line without end")
            << chunked + "1" + QByteArray(300, '0') << false << tooLarge << 200 << QByteArray();
        QTest::newRow("closed in a chunk") << chunked + "9\r\n1.2" << true << failed << 200 << QByteArray();
    }

    void replies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, closed);
        QFETCH(int, state);
        QFETCH(int, status);
        QFETCH(QByteArray, body);

        for (const bool byteByByte : {false, true}) {
            // A new parser for each pass, since a finished one takes no more input.
            HttpReplyParser parser(bodyBound, headerBound);
            if (byteByByte) {
                // Goes on after a final state has been reached, so the leftover bytes also show
                // that the state holds.
                for (const char c : reply)
                    parser.feed(QByteArray(1, c));
            } else {
                parser.feed(reply);
            }
            if (closed)
                parser.close();
            const QByteArray how = byteByByte ? "byte by byte" : "at once";
            QVERIFY2(parser.state() == state, how.constData());
            // A Failed row that expects 0 leaves the status open; one that expects a code, such as
            // 101 or 200, has it checked.
            if (state != HttpReplyParser::Failed || status)
                QVERIFY2(parser.status() == status, how.constData());
            // The body counts once the reply is complete. In the other states the table's empty
            // body is just a filler.
            if (state == HttpReplyParser::Done)
                QVERIFY2(parser.body() == body, how.constData());
            // Holds in each state, so that an unfinished or refused reply cannot have piled up
            // more than the bound either.
            QVERIFY2(parser.body().size() <= bodyBound, how.constData());
            // An error text exists for Failed alone. TooLarge comes without one, so a caller has
            // to tell it by the state.
            QCOMPARE(parser.errorString().isEmpty(), state != HttpReplyParser::Failed);
        }
    }

    void location_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("location");
        QTest::newRow("address") << QByteArray("Location: https://a.example/x\r\n") << true
                                 << QByteArray("https://a.example/x");
        // location() is empty both here and without the header; hasLocation() tells the two cases
        // apart.
        QTest::newRow("empty") << QByteArray("Location:\r\n") << true << QByteArray();
        // Header names are matched without regard to case, and the first of two values is kept.
        QTest::newRow("first of two") << QByteArray("location: /one\r\nLocation: /two\r\n") << true
                                      << QByteArray("/one");
        QTest::newRow("none") << QByteArray() << false << QByteArray();
    }

    void location()
    {
        QFETCH(QByteArray, headers);
        QFETCH(bool, present);
        QFETCH(QByteArray, location);
        HttpReplyParser parser(bodyBound, headerBound);
        // The length of 0 completes the reply without a close, so the headers can be read at once.
        parser.feed("HTTP/1.1 302 Found\r\n" + headers + "Content-Length: 0\r\n\r\n");
        QCOMPARE(parser.state(), HttpReplyParser::Done);
        QCOMPARE(parser.status(), 302);
        QCOMPARE(parser.hasLocation(), present);
        QCOMPARE(parser.location(), location);
    }

    // Nothing is taken once the reply is complete.
    void doneStaysDone()
    {
        HttpReplyParser parser(bodyBound, headerBound);
        parser.feed(ok + "Content-Length: 1\r\n\r\n1");
        // Both calls return the state after the call. Neither a whole second reply nor the close
        // may change the status or body already delivered.
        QCOMPARE(parser.feed("HTTP/1.1 500 Oops\r\n\r\n"), HttpReplyParser::Done);
        QCOMPARE(parser.close(), HttpReplyParser::Done);
        QCOMPARE(parser.status(), 200);
        QCOMPARE(parser.body(), QByteArray("1"));
    }
};

// No application object is created: the parser is handed its bytes directly and needs no event
// loop.
QTEST_APPLESS_MAIN(TestHttpReplyParser)
#include "tst_httpreplyparser.moc"
