// The reader of a web server's answer, fed whole and one byte at a time.
#include "update/http_answer.h"

#include <gtest/gtest.h>

#include <string>

namespace krd5::update {
namespace {

using State = HttpAnswerReader::State;

// Each case goes through the reader twice, once in a single Feed and once a byte per Feed, and
// both runs must reach the same state, status, body and error.
TEST(HttpAnswerReader, FramingsLimitsAndDamage) {
    // 24 bytes for the first line and 18 for the second make 42, which the "length" case
    // announces; the chunked case splits it as 0x1a = 26 bytes and 0x10 = 16 bytes.
    const std::string body = "KRD5LOADERVERSION=1.50\r\nFUTLINK=http://x\r\n";  // 42 bytes
    // One answer as the server sends it, with the reader's expected outcome.
    struct Case {
        const char* name;
        std::string answer;
        bool closed;  // the server closes the connection after the bytes
        State state;
        // Expected status stays 0 when the reader fails before it has a status line.
        int status;
        std::string body;   // Done only
        std::string error;  // Failed only
    };
    // With Content-Length, bytes past the announced length ("trailing") are not part of the body.
    // A 100 answer is skipped for the one that follows. A 204 is Done with no bytes after its
    // head.
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 42\r\n\r\n" + body + "trailing", false,
         State::Done, 200, body, ""},
        {"until close", "HTTP/1.0 404 Not Found\r\n\r\n" + body, true, State::Done, 404, body, ""},
        {"until close, still open", "HTTP/1.1 200 OK\r\n\r\n" + body, false, State::Body, 200, "",
         ""},
        {"bare line ends", "HTTP/1.1 200 OK\nContent-Length: 2\n\nab", false, State::Done, 200,
         "ab", ""},
        {"chunked with extension and trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n"
         "1a;name=x\r\nKRD5LOADERVERSION=1.50\r\nFU\r\n10\r\nTLINK=http://x\r\n\r\n0\r\nX-T: "
         "1\r\n\r\n",
         false, State::Done, 200, body, ""},
        {"interim answer first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nz", false,
         State::Done, 200, "z", ""},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", false, State::Done, 204, "", ""},
        {"at the body limit",
         "HTTP/1.1 200 OK\r\nContent-Length: 64\r\n\r\n" + std::string(64, 'a'), false, State::Done,
         200, std::string(64, 'a'), ""},
        {"announced too long", "HTTP/1.1 200 OK\r\nContent-Length: 65\r\n\r\n", false,
         State::Failed, 200, "", "answer larger than 64 bytes"},
        {"absurd length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n",
         false, State::Failed, 200, "", "answer larger than 64 bytes"},
        {"too long until close", "HTTP/1.1 200 OK\r\n\r\n" + std::string(65, 'a'), false,
         State::Failed, 200, "", "answer larger than 64 bytes"},
        {"chunks too long in all",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n20\r\n" + std::string(32, 'a') +
             "\r\n21\r\n",
         false, State::Failed, 200, "", "answer larger than 64 bytes"},
        {"huge chunk size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\n", false,
         State::Failed, 200, "", "answer larger than 64 bytes"},
        {"headers over the limit", "HTTP/1.1 200 OK\r\nX: " + std::string(200, 'h'), false,
         State::Failed, 0, "", "headers larger than 128 bytes"},
        {"trailer over the limit",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nX: " + std::string(120, 't') +
             "\r\n",
         false, State::Failed, 200, "", "headers larger than 128 bytes"},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", false, State::Failed, 0, "",
         "not an HTTP answer"},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", false,
         State::Failed, 200, "", "not an HTTP answer"},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false,
         State::Failed, 200, "", "a damaged chunk"},
        {"chunk without its line end",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n", false, State::Failed,
         200, "", "a damaged chunk"},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, State::Failed, 200,
         "", "the answer ended early"},
        {"closed before the head ends", "HTTP/1.1 200 OK\r\n", true, State::Failed, 0, "",
         "the answer ended early"},
    };
    // The "chunks too long in all" case fails on the announced 0x21, before its bytes arrive,
    // because 32 + 33 = 65 exceeds 64.
    for (const Case& c : cases) {
        for (const bool byteByByte : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byteByByte ? ", byte by byte" : ", whole"));
            // The header limit is 128 bytes and the body limit 64, matching the expected error
            // texts. A body of exactly 64 is accepted; 65, announced or read, fails. Trailer lines
            // after the last chunk count against the header limit.
            HttpAnswerReader reader(128, 64);
            // Single bytes split every line end, length and chunk size, so the reader must keep
            // partial lines between calls.
            if (byteByByte)
                for (const char b : c.answer) reader.Feed(std::string_view(&b, 1));
            else
                reader.Feed(c.answer);
            // Only End lets a body without length or chunks finish. Without it, "until close,
            // still open" stays in Body, while a shortfall against Content-Length, as in 3 of 10
            // bytes, turns into "the answer ended early".
            if (c.closed) reader.End();
            EXPECT_EQ(reader.state(), c.state);
            EXPECT_EQ(reader.status(), c.status);
            // Cases that are not Done give no expected body, so the body is compared only for
            // Done.
            if (c.state == State::Done) {
                EXPECT_EQ(reader.body(), c.body);
            }
            // Cases that do not fail expect an empty error.
            EXPECT_EQ(reader.error(), c.error);
        }
    }
}

}  // namespace
}  // namespace krd5::update
