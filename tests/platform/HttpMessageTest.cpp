// What the loopback HTTP peers and the URL monikers judge of a message
// before it goes out and when its answer comes.
#include "platform/HttpMessage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(HttpUrlParsing, AUrlWithABlankOrAControlByteIsRefused)
{
    struct Case {
        std::string url;
        bool parsed;
    };
    // The row with the zero byte passes its length because a plain literal would end at that zero
    // and leave a valid URL: 22 characters up to the slash, then the zero and the x, make 24.
    const Case cases[] = {
        {"http://127.0.0.1:8080/xml?a=1", true},
        {"http://localhost/p%20q", true},
        {"http://127.0.0.1:8080/x\r\nX-Injected: 1", false},
        {"http://127.0.0.1:8080/x\nHost: evil", false},
        {"http://127.0.0.1:8080/a b", false},
        {"http://127.0.0.1:8080/\t", false},
        {"http://127.0.0.1:8080/\x7f", false},
        {std::string("http://127.0.0.1:8080/\0x", 24), false},
        {" http://127.0.0.1:8080/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(Platform::parseUrl(c.url).has_value(), c.parsed);
        // The quick check and the full parser must give the same verdict on every row, so a rule
        // changed in one has to be changed in the other.
        EXPECT_EQ(Platform::isCleanUrl(c.url), c.parsed);
    }
}

TEST(HttpHeaderLines, OnlyCarriageReturnAndLineFeedBreakALine)
{
    EXPECT_TRUE(Platform::breaksHttpLine("text/html\r\nX-Evil: 1"));
    EXPECT_TRUE(Platform::breaksHttpLine("a\nb"));
    EXPECT_TRUE(Platform::breaksHttpLine("a\rb"));
    EXPECT_FALSE(Platform::breaksHttpLine("text/html; charset=utf-8"));
    EXPECT_FALSE(Platform::breaksHttpLine(""));
}

// A status counts only as exactly three digits after the HTTP version, so 20 and 2000 both yield
// no status. The rows 199 and 300 lie just outside the success range, 200 and 299 on its edges.
TEST(HttpStatus, TheStatusLineGivesTheStatusAndOnlyTwoHundredsAreSuccess)
{
    struct Case {
        const char* line;
        std::optional<int> status;
        bool success;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK", 200, true},
        {"HTTP/1.1 299 Custom\r\n", 299, true},
        {"HTTP/1.0 204\n", 204, true},
        {"HTTP/1.1 500 Internal Server Error\nContent-Type: text/html\n", 500, false},
        {"HTTP/1.1 404 Not Found", 404, false},
        {"HTTP/1.1 302 Found", 302, false},
        {"HTTP/1.1 199 Early", 199, false},
        {"HTTP/1.1 300", 300, false},
        {"", std::nullopt, false},
        {"200 OK", std::nullopt, false},
        {"HTTP/1.1 20", std::nullopt, false},
        {"HTTP/1.1 2000 Too long", std::nullopt, false},
        {"HTTP/1.1 abc", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<int> status = Platform::httpStatusOf(c.line);
        EXPECT_EQ(status, c.status);
        // The test for a status comes first, so a line without one counts as no success and the
        // empty optional is not dereferenced.
        EXPECT_EQ(status && Platform::isSuccessfulHttpStatus(*status), c.success);
    }
}

} // namespace
