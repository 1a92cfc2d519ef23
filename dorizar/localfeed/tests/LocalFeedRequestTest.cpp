/*
 * Checks how the local feed judges a request, first through the parsing functions alone and then
 * through a listening server. The server tests send raw bytes with exchange(), which reaches
 * malformed heads that a normal client wouldn't send, and use curl as an independent client.
 * Unless a test sets holdClock, a request first moves the clock by a second and so gets a fresh
 * rate window; without that, the longer tables would run into the limit. The served and refused
 * counters are followed alongside the answers, which shows which side a reply was booked on.
 */
#include "localfeed/LocalFeedRequest.h"

#include "LocalFeedTestSupport.h"

#include <QJsonArray>

namespace veltrane {
namespace {

using LocalFeedRequestTest = testing_support::LocalFeedServerFixture;

// Compared as prefixes and in this order. Content-Length has no value here because it varies with
// the body.
const QByteArray kFixedHeaders[] = {"Content-Type: application/json; charset=utf-8", "Content-Length:",
                                    "Cache-Control: no-store", "X-Content-Type-Options: nosniff",
                                    "Connection: close"};

// The status line and the five fixed headers, in order, with a Content-Length that
// gives the length of the body a GET would get.
void expectFixedHead(const testing_support::HttpAnswer& answer, int status, const char* reasonPhrase)
{
    EXPECT_TRUE(answer.raw.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase + "\r\n"))
        << answer.raw.left(60).toStdString();
    // Guards the at(i) calls below. A fatal failure leaves only this helper, so the calling test
    // carries on with its own checks.
    ASSERT_GE(answer.headers.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(answer.headers.at(i).startsWith(kFixedHeaders[i])) << answer.headers.at(i).toStdString();
}

TEST(LocalFeedRequestLine, TargetsMethodsAndVersionsAreCheckedAsTheRulesSay)
{
    struct Case {
        const char* name;
        QString line;
        bool ok;
        const char* method;
        const char* path;
        const char* query;
    };
    // The length rows count the whole line: "GET /" is 5 characters and " HTTP/1.1" is 9, so 2048
    // - 14 letters make exactly 2048, the longest line accepted. The dot-dot rows show that the
    // path is judged after percent-decoding, since %2e%2E is refused like the plain form.
    const Case cases[] = {
        {"query split off", QStringLiteral("GET /positions?since=5 HTTP/1.1"), true, "GET", "/positions", "since=5"},
        {"one part", QStringLiteral("hello"), false, "", "", ""},
        {"empty", QString(), false, "", "", ""},
        {"absolute form", QStringLiteral("GET http://127.0.0.1:45777/quotes HTTP/1.1"), false, "", "", ""},
        {"asterisk", QStringLiteral("OPTIONS * HTTP/1.1"), false, "", "", ""},
        {"dot dot", QStringLiteral("GET /../../secrets HTTP/1.1"), false, "", "", ""},
        {"encoded dot dot", QStringLiteral("GET /%2e%2E/secrets HTTP/1.1"), false, "", "", ""},
        {"other protocol", QStringLiteral("GET /quotes GOPHER/1.0"), false, "", "", ""},
        {"version in lower case", QStringLiteral("GET /quotes http/1.1"), false, "", "", ""},
        {"lower-case method", QStringLiteral("get /quotes HTTP/1.1"), true, "GET", "/quotes", ""},
        {"no version", QStringLiteral("GET /quotes"), true, "GET", "/quotes", ""},
        {"digit in method", QStringLiteral("G3T /quotes HTTP/1.1"), false, "", "", ""},
        {"extra spaces and parts", QStringLiteral("  GET   /quotes   HTTP/1.1  x "), true, "GET", "/quotes", ""},
        {"percent-encoded letter", QStringLiteral("GET /%71uotes HTTP/1.1"), true, "GET", "/quotes", ""},
        {"2048 characters", QStringLiteral("GET /") + QString(2048 - 14, QLatin1Char('a')) + QStringLiteral(" HTTP/1.1"),
         true, "GET", nullptr, ""},
        {"2049 characters", QStringLiteral("GET /") + QString(2049 - 14, QLatin1Char('a')) + QStringLiteral(" HTTP/1.1"),
         false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RequestLine parsed = parseRequestLine(c.line);
        EXPECT_EQ(parsed.ok, c.ok);
        // A refused line promises nothing about the other fields, so they aren't compared and the
        // empty strings in those rows are mere fillers.
        if (!c.ok)
            continue;
        EXPECT_EQ(parsed.method, QLatin1String(c.method));
        // Null stands for a path too long to spell out in the table, that of the 2048-character
        // line.
        if (c.path) {
            EXPECT_EQ(parsed.path, QLatin1String(c.path));
        }
        EXPECT_EQ(parsed.query, QLatin1String(c.query));
    }
}

TEST(LocalFeedRequestLine, OnlyGetAndHeadAreReadOnly)
{
    for (const char* method : {"GET", "HEAD"})
        EXPECT_TRUE(isReadOnlyMethod(QLatin1String(method))) << method;
    // Lower-case "get" is refused here although a request using it works: parseRequestLine has
    // already upper-cased the method by the time it is judged, so this function can compare
    // exactly.
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE", "OPTIONS", "TRACE", "CONNECT", "PROPFIND", "", "get"})
        EXPECT_FALSE(isReadOnlyMethod(QLatin1String(method))) << method;
}

TEST(LocalFeedRequestLine, HostMustNameALoopbackOnTheBoundPort)
{
    struct Case {
        const char* host;
        bool allowed;
    };
    const Case cases[] = {
        {"127.0.0.1:45777", true},  {"localhost:45777", true},     {"LOCALHOST:45777", true},
        {"[::1]:45777", true},      {"127.8.9.10:45777", true},    {" 127.0.0.1:45777 ", true},
        {"example.com:45777", false}, {"10.0.0.5:45777", false},   {"127.0.0.1", false},
        {"127.0.0.1:45778", false}, {"", false},                   {":45777", false},
        {"[::1]45777", false},      {"[::1", false},               {"127.0.0.1:+45777", false},
        {"[2001:db8::1]:45777", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hostAllowed(QLatin1String(c.host), 45777), c.allowed) << c.host;
    // Name and port agree here, yet port 0 must never match, as it means that nothing is bound.
    EXPECT_FALSE(hostAllowed(QStringLiteral("127.0.0.1:0"), 0)) << "not listening";
}

TEST_F(LocalFeedRequestTest, RefusalsAnswerWithTheirStatusTextAndCount)
{
    startServer();
    const QByteArray host = hostHeader();
    const QByteArray portText = QByteArray::number(port);
    struct Case {
        const char* name;
        QByteArray request;
        int status;
        const char* reasonPhrase;
        const char* body;  // null: not compared
        bool hasBody;
    };
    // The request line, the Host line and 39 pads make 41 lines. The blank line that ends the head
    // is added where the text is used.
    QByteArray fortyOneLines = "GET / HTTP/1.1\r\n" + host;
    for (int i = 0; i < 39; ++i)
        fortyOneLines += "X-Pad: " + QByteArray::number(i) + "\r\n";
    // The rows also fix the order of the checks: a POST to the wrong Host gets 421 rather than
    // 405, so Host is judged before the method. For HEAD the body depends on the status: refusals
    // with 400 and 431 still carry one, while 421 sends headers only.
    const Case cases[] = {
        {"empty head", "\r\n\r\n", 400, "Bad Request", R"({"error":"empty request"})", true},
        {"41 lines", fortyOneLines + "\r\n", 431, "Request Header Fields Too Large",
         R"({"error":"too many header lines"})", true},
        {"malformed request line", "GET /../x HTTP/1.1\r\n" + host + "\r\n", 400, "Bad Request",
         R"({"error":"malformed request line"})", true},
        {"no Host header", "GET / HTTP/1.0\r\n\r\n", 400, "Bad Request", R"({"error":"No Host header."})", true},
        {"space before the colon is another header", "GET / HTTP/1.1\r\nHost : 127.0.0.1:" + portText + "\r\n\r\n", 400,
         "Bad Request", R"({"error":"No Host header."})", true},
        {"two Host headers, both right", "GET / HTTP/1.1\r\n" + host + "HOST: localhost:" + portText + "\r\n\r\n", 400,
         "Bad Request", R"({"error":"More than one Host header."})", true},
        {"a Host on another machine", "GET / HTTP/1.1\r\nHost: 10.0.0.5:" + portText + "\r\n\r\n", 421,
         "Misdirected Request",
         R"({"error":"This feed only answers requests addressed to 127.0.0.1 on its own port."})", true},
        {"POST to the wrong Host", "POST / HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n", 421, "Misdirected Request", nullptr,
         true},
        {"POST", "POST /quotes HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\n{}", 405, "Method Not Allowed",
         R"({"error":"This feed is read-only. It answers GET and HEAD and nothing else.","method":"POST"})", true},
        {"HEAD refused with 400 keeps its body", "HEAD / HTTP/1.1\r\n\r\n", 400, "Bad Request",
         R"({"error":"No Host header."})", true},
        {"HEAD refused with 431 keeps its body", "HEAD" + fortyOneLines.mid(3) + "\r\n", 431,
         "Request Header Fields Too Large", R"({"error":"too many header lines"})", true},
        {"HEAD refused with 421 has none", "HEAD / HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n", 421, "Misdirected Request",
         "", false},
    };
    uint64_t refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing_support::HttpAnswer answer = exchange(c.request);
        expectFixedHead(answer, c.status, c.reasonPhrase);
        EXPECT_EQ(answer.body.isEmpty(), !c.hasBody);
        if (c.body) {
            EXPECT_EQ(answer.body, QByteArray(c.body));
        }
        // The counter must rise by exactly one per exchange. A refusal that was counted twice, or
        // not at all, fails in its own row.
        EXPECT_EQ(server.refused(), ++refused);
    }
    EXPECT_EQ(server.served(), 0u);

    // Index 8 is the plain POST row, so a row inserted above it means changing this number too.
    const testing_support::HttpAnswer post = exchange(cases[8].request);
    EXPECT_EQ(post.header("Allow"), QByteArray("GET, HEAD"));
    EXPECT_EQ(post.headers.at(5), QByteArray("Allow: GET, HEAD")) << "after the fixed headers";
}

TEST_F(LocalFeedRequestTest, CasesOfTheHostNameCountAndThe39HeaderLinesArePassed)
{
    startServer();
    const QByteArray portText = QByteArray::number(port);
    for (const char* name : {"host", "HOST", "hOsT"}) {
        const QByteArray request = "GET / HTTP/1.1\r\n" + QByteArray(name) + ": 127.0.0.1:" + portText + "\r\n\r\n";
        EXPECT_EQ(exchange(request).status, 200) << name;
    }
    // One line fewer than the refused head in the test above: request line, Host and 38 pads make
    // 40, the most that is accepted.
    QByteArray forty = "GET / HTTP/1.1\r\n" + hostHeader();
    for (int i = 0; i < 38; ++i)
        forty += "X-Pad: " + QByteArray::number(i) + "\r\n";
    EXPECT_EQ(exchange(forty + "\r\n").status, 200) << "the request line and 39 header lines";
}

TEST_F(LocalFeedRequestTest, PathsNameFeedsAfterSlashStrippingExactlyAndCaseSensitively)
{
    startServer();
    struct Case {
        const char* path;
        int status;
        const char* error;  // for 404
    };
    // No data has arrived, so 503 is the sign that a path did reach the quotes feed. Slashes are
    // stripped before a feed is looked up, but /health is matched as written: "/health/" becomes a
    // search for a feed called "health" and ends in 404.
    const Case cases[] = {
        {"/quotes", 503, nullptr},
        {"/quotes/", 503, nullptr},
        {"//quotes", 503, nullptr},
        {"/%71uotes", 503, nullptr},
        {"/quotes?symbol=ES", 503, nullptr},
        {"/Quotes", 404, R"({"error":"There is no feed called \"Quotes\".","feeds":["quotes"]})"},
        {"/health/", 404, R"({"error":"There is no feed called \"health\".","feeds":["quotes"]})"},
        {"/health", 200, nullptr},
        {"/", 200, nullptr},
    };
    uint64_t served = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const testing_support::HttpAnswer answer = get(c.path);
        EXPECT_EQ(answer.status, c.status);
        if (c.status == 503) {
            EXPECT_EQ(answer.json().value(QStringLiteral("feed")).toString(), QStringLiteral("quotes"));
        }
        if (c.error) {
            EXPECT_EQ(answer.body, QByteArray(c.error));
        }
        EXPECT_EQ(server.served(), ++served) << "404 and 503 are answers too";
    }
    EXPECT_EQ(server.refused(), 0u);
}

TEST_F(LocalFeedRequestTest, HeadGetsTheHeadersOfAGetWithoutTheBody)
{
    startServer();
    tracker.setCollecting(true);
    tracker.notePrint(QStringLiteral("ES"), 5000.25, 1, true, 0);
    // Both requests must see the same time. The body carries the time and the age of the data, so
    // a clock that moved in between could change its length and with it Content-Length.
    holdClock = true;
    const testing_support::HttpAnswer got = get("/quotes");
    const testing_support::HttpAnswer head = get("/quotes", "HEAD");
    expectFixedHead(head, 200, "OK");
    EXPECT_TRUE(head.body.isEmpty());
    EXPECT_EQ(head.header("Content-Length"), QByteArray::number(got.body.size()));
    EXPECT_EQ(head.headers, got.headers);

    const testing_support::HttpAnswer curlHead = curl({QStringLiteral("-I"), url("/quotes")});
    EXPECT_EQ(curlHead.status, 200);
    EXPECT_EQ(curlHead.header("Content-Length"), QByteArray::number(got.body.size()));
}

TEST_F(LocalFeedRequestTest, TheTwentyFirstRequestInASecondIsAskedToSlowDown)
{
    startServer();
    // Without this every request would open its own window and the limit would never be reached.
    holdClock = true;
    for (int i = 0; i < LocalDataServer::kRequestsPerSecond; ++i)
        ASSERT_EQ(get("/").status, 200) << i;
    // The number 20 is written out in this text, so changing kRequestsPerSecond means changing it
    // here as well.
    const QByteArray slowDown =
        R"({"error":"Slow down — this runs on the terminal's UI thread and I cap it at 20 requests a second.","limitPerSecond":20})";
    const testing_support::HttpAnswer limited = get("/");
    expectFixedHead(limited, 429, "Too Many Requests");
    EXPECT_EQ(limited.header("Retry-After"), QByteArray("1"));
    EXPECT_EQ(limited.body, slowDown);
    EXPECT_TRUE(get("/", "HEAD").body.isEmpty()) << "a raw head beginning \"HEAD \" goes without the body";
    // At this stage the method hasn't been parsed, only the raw bytes are looked at. Lower-case
    // "head" therefore gets the body, although the parser would read it as HEAD.
    EXPECT_EQ(exchange("head / HTTP/1.1\r\n" + hostHeader() + "\r\n").body, slowDown);
    // This request has no Host header and a forbidden method, yet it gets neither 400 nor 405.
    EXPECT_EQ(exchange("POST / HTTP/1.1\r\n\r\n").status, 429) << "the limit comes before every other check";
    // The GET, the two spellings of HEAD and the POST make four. Limited requests count as
    // refused, so served stays at the 20 that were let through.
    EXPECT_EQ(server.refused(), 4u);
    EXPECT_EQ(server.served(), 20u);

    // The window opened at the first request. At 999 ms it is still the same one, and the further
    // millisecond makes the full 1000 that start another.
    clockMs += 999;
    EXPECT_EQ(get("/").status, 429);
    clockMs += 1;
    EXPECT_EQ(get("/").status, 200) << "1000 ms after the window opened a new one starts";
    clockMs -= 5000;
    EXPECT_EQ(get("/").status, 200) << "a clock that went back opens a new window";
}

TEST_F(LocalFeedRequestTest, CurlAsTheClientGetsTheSameRules)
{
    startServer();
    const testing_support::HttpAnswer post = curl({QStringLiteral("-X"), QStringLiteral("POST"), url("/quotes")});
    EXPECT_EQ(post.status, 405);
    EXPECT_EQ(post.header("Allow"), QByteArray("GET, HEAD"));
    EXPECT_EQ(post.json().value(QStringLiteral("method")).toString(), QStringLiteral("POST"));

    // An explicit -H replaces the Host that curl would derive from the URL, so the connection
    // reaches this server while the header names another machine.
    const testing_support::HttpAnswer elsewhere =
        curl({QStringLiteral("-H"), QStringLiteral("Host: 10.0.0.5:%1").arg(port), url("/quotes")});
    EXPECT_EQ(elsewhere.status, 421);

    const testing_support::HttpAnswer health = curl({url("/health")});
    expectFixedHead(health, 200, "OK");
    // Only this request counts as served; the 405 and the 421 before it went to the refused
    // counter.
    EXPECT_EQ(health.json().value(QStringLiteral("served")).toInt(), 1);
}

} // namespace
} // namespace veltrane
