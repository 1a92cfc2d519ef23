/*
 * Checks how Url::parse splits an absolute URL, which inputs it refuses and with what error, and
 * how percentEncode escapes bytes. Two tables feed the parser, one of accepted and one of refused
 * text, and the encoder is checked by direct calls.
 */
#include "veltrane/core/net/Http.h"

#include <gtest/gtest.h>

namespace veltrane::net {
namespace {

struct UrlCase {
    const char* name;
    const char* text;
    const char* scheme;
    const char* host;
    const char* port;
    const char* target;
    // True for IPv4 and IPv6 literals, false for names, localhost included.
    bool address;
};

TEST(NetUrlTest, ParsesSchemesHostsPortsAndTargets) {
    const UrlCase cases[] = {
        {"https with port and path", "https://127.0.0.1:5000/v1/api", "https", "127.0.0.1", "5000", "/v1/api", true},
        {"default https port", "HTTPS://Example.COM", "https", "example.com", "443", "/", false},
        {"default ws port", "ws://localhost/ws", "ws", "localhost", "80", "/ws", false},
        {"wss default port", "wss://gw.example/v1/api/ws", "wss", "gw.example", "443", "/v1/api/ws", false},
        {"ipv6 literal", "https://[::1]:8443/x?y=1", "https", "::1", "8443", "/x?y=1", true},
        {"ipv6 without port", "http://[::1]", "http", "::1", "80", "/", true},
        {"query only", "http://h:81?a=b", "http", "h", "81", "/?a=b", false},
        {"fragment dropped", "https://h/p#frag", "https", "h", "443", "/p", false},
        {"double slash kept", "https://h/v1/api//tickle", "https", "h", "443", "/v1/api//tickle", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto url = Url::parse(c.text, &error);
        // Must be fatal, because the lines below dereference url; a row that fails to parse ends
        // the test and later rows do not run.
        ASSERT_TRUE(url) << error;
        EXPECT_EQ(url->scheme, c.scheme);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->target, c.target);
        EXPECT_EQ(url->hostIsAddress(), c.address);
    }
}

TEST(NetUrlTest, RefusesWhatIsNotAnAbsoluteWebUrl) {
    // The second member is a piece of the error message, so wording around it may change but this
    // text must stay. Ports 0 and 70000 fall on either side of the valid range 1 to 65535.
    const std::pair<const char*, const char*> cases[] = {
        {"ftp://h/x", "scheme"},
        {"no-scheme/x", "scheme"},
        {"https:///x", "host"},
        {"https://h:0/", "port"},
        {"https://h:70000/", "port"},
        {"https://h:12a/", "port"},
        {"https://h:/", "port"},
        {"https://[::1/", "IPv6"},
        {"https://[nothex]/", "IPv6"},
        {"https://user:pw@h/", "user info"},
        {"https://h/a b", "space or control"},
        {"https://h/a\r\nX-Injected: 1", "space or control"},
        {"https://h/\x7f", "space or control"},
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(Url::parse(text, &error));
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
}

TEST(NetUrlTest, PercentEncodeKeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(percentEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(percentEncode("A&B"), "A%26B");
    EXPECT_EQ(percentEncode("a b?c#d=e/f+g,h"), "a%20b%3Fc%23d%3De%2Ff%2Bg%2Ch");
    // The explicit length 3 is needed because the literal starts with a zero byte, where a plain C
    // string would end and leave nothing to encode.
    EXPECT_EQ(percentEncode(std::string("\x00\n\xff", 3)), "%00%0A%FF");
    // Escaping works byte by byte, so one two-byte UTF-8 character becomes two escapes.
    EXPECT_EQ(percentEncode("\xc3\xa9"), "%C3%A9");
    EXPECT_EQ(percentEncode(""), "");
}

}  // namespace
}  // namespace veltrane::net
