/*
 * Checks which cookies a CookieJar gives back for a URL after storing Set-Cookie values received
 * from another. One table drives the test: a row names the URL that sets the cookies, the values,
 * the URL asked about and the exact header text expected. The rows cover host and domain matching,
 * path prefixes, Secure, replacement, expiry and malformed input.
 */
#include "veltrane/core/net/Http.h"

#include <gtest/gtest.h>

namespace veltrane::net {
namespace {

Url at(const char* text) {
    auto url = Url::parse(text);
    // This check does not stop the test, so a mistyped URL is reported with its text and the row
    // goes on with an empty Url.
    EXPECT_TRUE(url) << text;
    return url.value_or(Url{});
}

struct JarCase {
    const char* name;
    const char* setAt;
    // Order matters: a later value can replace or remove an earlier one, as when "a=; Max-Age=0;
    // Path=/" after a=1 and b=2 leaves only b=2.
    std::vector<std::string> setCookies;
    const char* askAt;
    // Empty means that no cookie may be sent to askAt.
    const char* expected;
};

TEST(NetCookieJarTest, MatchesDomainPathAndSecurity) {
    const JarCase cases[] = {
        {"host-only cookie back to its host", "https://127.0.0.1:5000/v1/api/tickle", {"x=1; Path=/"},
         "https://127.0.0.1:5000/v1/api/ws", "x=1"},
        {"host-only cookie not to another host", "https://gw.example/", {"x=1; Path=/"}, "https://other.example/", ""},
        {"host-only not to a subdomain", "https://example.com/", {"x=1"}, "https://a.example.com/", ""},
        {"domain cookie to a subdomain", "https://example.com/", {"x=1; Domain=.Example.com"},
         "https://a.example.com/", "x=1"},
        {"domain of another site refused", "https://example.com/", {"x=1; Domain=evil.com"}, "https://evil.com/", ""},
        {"domain on an address must be the address", "https://127.0.0.1/", {"x=1; Domain=0.0.1"},
         "https://127.0.0.1/", ""},
        {"default path is the folder of the request", "https://h/v1/api/tickle", {"x=1"}, "https://h/v1/api/ws", "x=1"},
        {"default path does not cover a sibling", "https://h/v1/api/tickle", {"x=1"}, "https://h/v1/other", ""},
        {"path prefix must end at a slash", "https://h/", {"x=1; Path=/v1"}, "https://h/v1x", ""},
        {"path prefix at a slash", "https://h/", {"x=1; Path=/v1"}, "https://h/v1/api", "x=1"},
        {"path ignores the query", "https://h/", {"x=1; Path=/v1/api"}, "https://h/v1/api?x=/", "x=1"},
        {"secure cookie not over plain http", "https://localhost/", {"x=1; Secure"}, "http://localhost/", ""},
        {"secure cookie over wss", "https://localhost/", {"x=1; Secure; HttpOnly"}, "wss://localhost/ws", "x=1"},
        {"several joined, longer path first", "https://h/",
         {"a=1; Path=/", "b=2; Path=/v1/api", "c=3; Path=/"}, "https://h/v1/api/x", "b=2; a=1; c=3"},
        {"same name, domain and path replaces", "https://h/", {"a=1; Path=/", "a=2; Path=/"}, "https://h/", "a=2"},
        {"same name on another path is kept", "https://h/", {"a=1; Path=/", "a=2; Path=/v1"}, "https://h/v1/x",
         "a=2; a=1"},
        {"max-age 0 removes", "https://h/", {"a=1; Path=/", "b=2; Path=/", "a=; Max-Age=0; Path=/"}, "https://h/", "b=2"},
        {"expires in the past removes", "https://h/", {"a=1; Path=/", "a=1; Path=/; Expires=Thu, 01 Jan 1970 00:00:01 GMT"},
         "https://h/", ""},
        {"expires in the future keeps", "https://h/", {"a=1; Path=/; Expires=Fri, 01 Jan 2100 00:00:00 GMT"}, "https://h/",
         "a=1"},
        {"max-age wins over expires", "https://h/", {"a=1; Expires=Thu, 01 Jan 1970 00:00:01 GMT; Max-Age=60"},
         "https://h/", "a=1"},
        {"nameless and malformed ignored", "https://h/", {"=1", "novalue", "  ", "ok = yes ; Path=/"}, "https://h/",
         "ok=yes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new jar per row keeps cookies apart, since many rows reuse host h and the name a.
        CookieJar jar;
        jar.store(at(c.setAt), c.setCookies);
        // The whole string is compared, so order and the "; " separator count. Path /v1/api puts
        // b=2 first, while a=1 and c=3 share the path / and keep the order they were stored in.
        EXPECT_EQ(jar.headerFor(at(c.askAt)), c.expected);
    }
}

}  // namespace
}  // namespace veltrane::net
