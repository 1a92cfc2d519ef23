/*
 * Runs ByodFetcher against a scripted test HTTP server and a clock that the tests move by hand.
 * Each fetch carries a tag, and its outcome arrives later as a fetched or failed signal, so the
 * tests attach a QSignalSpy and let the event loop run. A network failure or a refused request
 * also leaves a status under its tag, which staleNote turns into the text to show until markOk
 * clears it. The fixture folder and the feed host can also come from environment variables, which
 * are process-wide, so the tests that change them clear or restore them.
 */
#include "ChartTestSupport.h"
#include "services/tests/TestHttpServer.h"

#include "marketdata/ByodFetcher.h"
#include "services/ReplyBodyCap.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSettings>
#include <QTemporaryDir>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

using test::HttpReply;
using test::replyWithBody;

// Start of the fake clock in milliseconds. Being far from zero, it cannot be mistaken for the 0
// that lastOkMs reads before any success.
constexpr qint64 kByodNowMs = 1'800'000'000'000;

// The clock lambda reads nowMs on each call, so a test ages a status just by assigning nowMs. It
// is installed in the constructor body, when nowMs, declared after the fetcher, already has its
// value.
class ByodFetcherTest : public ::testing::Test {
protected:
    ByodFetcherTest()
    {
        test::chartTestEnvironment();
        // The fatal ASSERT macros contain a return and cannot be used in a constructor, hence
        // EXPECT.
        EXPECT_TRUE(server.listen());
        fetcher.setClock([this] { return nowMs; });
    }

    QUrl at(const QString& pathAndQuery) const { return QUrl(server.baseUrl() + pathAndQuery); }

    test::TestHttpServer server;
    ByodFetcher fetcher;
    qint64 nowMs = kByodNowMs;
};

// Each replaced character gives exactly one underscore, counted in characters and not in UTF-8
// bytes: the accented letter and the backslash of the fourth tag give two. Dots and hyphens stay,
// but slashes do not, so a tag with folder parts still yields a single file name.
TEST(ByodFixtureNameTest, EveryCharacterOutsideTheSafeSetBecomesAnUnderscore)
{
    const struct {
        QString tag;
        QString name;
    } cases[] = {
        {QStringLiteral("FUNDING/BTC-PERP"), QStringLiteral("byod_FUNDING_BTC-PERP.csv")},
        {QStringLiteral("FUND:ETH v2.1"), QStringLiteral("byod_FUND_ETH_v2.1.csv")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("byod_.._.._etc_passwd.csv")},
        {QStringLiteral("caf\u00e9\\x"), QStringLiteral("byod_caf__x.csv")},
        {QString(), QStringLiteral("byod_.csv")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ByodFetcher::fixtureFileName(c.tag), c.name) << c.tag.toStdString();
}

TEST_F(ByodFetcherTest, RequestCarriesTheStandardHeadersThenTheExtrasAndNoCredentials)
{
    // The script is keyed by the path alone, while the recorded target checked below keeps its
    // query.
    server.script("/okx/funding", {replyWithBody("{\"data\":[]}")});
    QSignalSpy fetched(&fetcher, &ByodFetcher::fetched);
    // The extras are applied in list order over the standard headers, so Accept is replaced and
    // the second X-Feed wins over the first.
    fetcher.fetch(QStringLiteral("FUNDING"), at(QStringLiteral("/okx/funding?instId=BTC-USDT-SWAP")),
                  {{"Accept", "text/csv"}, {"X-Feed", "one"}, {"X-Feed", "two"}});
    ASSERT_TRUE(fetched.wait(5000));

    EXPECT_EQ(fetched.first(), (QList<QVariant>{QStringLiteral("FUNDING"), QByteArray("{\"data\":[]}")}));
    const test::HttpRequestRecord& request = server.requests().first();
    EXPECT_EQ(request.target, "/okx/funding?instId=BTC-USDT-SWAP");
    EXPECT_EQ(request.header("User-Agent"), "veltrane-desktop");
    EXPECT_EQ(request.header("Accept"), "text/csv") << "an extra header replaces the standard one";
    EXPECT_EQ(request.header("X-Feed"), "two") << "a repeated name keeps the later value";
    EXPECT_FALSE(request.hasHeader("Authorization"));
    // The fetcher only delivers bytes and cannot tell whether they make sense, so a good answer
    // creates no status until the receiver calls markOk or setTagError.
    EXPECT_FALSE(fetcher.hasTagStatus(QStringLiteral("FUNDING"))) << "success is the panel's to record";
}

// The slow answer is asked for first and arrives last. A tag taken from the latest request, or
// from the order of requests, would be swapped here.
TEST_F(ByodFetcherTest, AnswersFinishingInTheOppositeOrderKeepTheirOwnTags)
{
    server.script("/slow", {replyWithBody("slow body", 200, 300)});
    server.script("/fast", {replyWithBody("fast body")});
    QSignalSpy fetched(&fetcher, &ByodFetcher::fetched);
    fetcher.fetch(QStringLiteral("SLOW"), at(QStringLiteral("/slow")));
    fetcher.fetch(QStringLiteral("FAST"), at(QStringLiteral("/fast")));
    // QSignalSpy::wait returns after one signal, so the test polls until both have come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetched.size() == 2; }, 5000));
    EXPECT_EQ(fetched.at(0), (QList<QVariant>{QStringLiteral("FAST"), QByteArray("fast body")}));
    EXPECT_EQ(fetched.at(1), (QList<QVariant>{QStringLiteral("SLOW"), QByteArray("slow body")}));
}

// Each case has its own tag and path, T0 to T4, so a status left by one case cannot satisfy the
// checks of the next. An error status is reported by its number and its body is withheld, while an
// empty body counts as a failure even with a good status. The last body is four bytes longer than
// the cap.
TEST_F(ByodFetcherTest, FailuresBecomeTheTagsNoteUntilThePanelMarksItOk)
{
    const struct {
        const char* name;
        HttpReply reply;
        QString reason; // empty: the network layer's own text
    } cases[] = {
        {"not found", replyWithBody("missing", 404), QStringLiteral("HTTP 404")},
        {"rate limited", replyWithBody("{}", 429), QStringLiteral("HTTP 429")},
        {"server error", replyWithBody("", 503), QStringLiteral("HTTP 503")},
        {"empty answer", replyWithBody(""), QStringLiteral("empty body")},
        {"past its cap", replyWithBody(QByteArray("a,b\n") + QByteArray(kFeedReplyCap, ' ')),
         QStringLiteral("reply larger than 32 MiB")},
    };
    int index = 0;
    for (const auto& c : cases) {
        const QString tag = QStringLiteral("T%1").arg(index++);
        server.script(QByteArray("/f/") + tag.toLatin1(), {c.reply});
        QSignalSpy failed(&fetcher, &ByodFetcher::failed);
        QSignalSpy fetched(&fetcher, &ByodFetcher::fetched);
        fetcher.fetch(tag, at(QStringLiteral("/f/") + tag));
        ASSERT_TRUE(failed.wait(5000)) << c.name;
        EXPECT_EQ(failed.first(), (QList<QVariant>{tag, c.reason})) << c.name;
        EXPECT_TRUE(fetched.isEmpty()) << c.name;
        EXPECT_EQ(fetcher.tagStatus(tag).lastError, c.reason) << c.name;
        // A recorded error is shown word for word whatever the age limit. markOk then clears it
        // and stamps lastOkMs from the fake clock.
        EXPECT_EQ(fetcher.staleNote(tag, 300'000), c.reason) << c.name;
        fetcher.markOk(tag);
        EXPECT_EQ(fetcher.staleNote(tag, 300'000), QString()) << c.name;
        EXPECT_EQ(fetcher.tagStatus(tag).lastOkMs, kByodNowMs) << c.name;
    }
    EXPECT_EQ(server.requests().size(), 5) << "nothing is retried";
}

TEST_F(ByodFetcherTest, UnreachableServiceCarriesTheNetworkText)
{
    // A port nobody listens on any more.
    auto closed = std::make_unique<test::TestHttpServer>();
    ASSERT_TRUE(closed->listen());
    // The address must be read while the server still exists, since the reset destroys it and
    // frees its port.
    const QUrl url(closed->baseUrl() + QStringLiteral("/gone"));
    closed.reset();
    QSignalSpy failed(&fetcher, &ByodFetcher::failed);
    fetcher.fetch(QStringLiteral("GONE"), url);
    ASSERT_TRUE(failed.wait(5000));
    const QString reason = failed.first().at(1).toString();
    EXPECT_FALSE(reason.isEmpty());
    // The wording comes from the network layer, so only its shape is checked: no status line ever
    // arrived, so the text must not look like a status failure.
    EXPECT_FALSE(reason.startsWith(QStringLiteral("HTTP "))) << reason.toStdString();
    EXPECT_EQ(fetcher.staleNote(QStringLiteral("GONE"), 300'000), reason);
}

TEST_F(ByodFetcherTest, StaleNoteGrowsWithTheAgeOfTheLastSuccessAndYieldsToErrors)
{
    const QString tag = QStringLiteral("PEG");
    // A tag that never succeeded has no age, so it gets no note rather than a huge one.
    EXPECT_EQ(fetcher.staleNote(tag, 300'000), QString());
    EXPECT_EQ(fetcher.tagStatus(tag).lastOkMs, 0);
    EXPECT_FALSE(fetcher.hasTagStatus(tag)) << "reading a status makes no record";

    fetcher.markOk(tag);
    // The limit itself is still quiet and one millisecond more is not. The age is then given in
    // minutes or hours: 420,000 / 60,000 is 7m, and 7,200,000 / 3,600,000 is 2h.
    const struct {
        qint64 ageMs;
        QString note;
    } ages[] = {
        {0, {}},
        {300'000, {}},
        {300'001, QStringLiteral("silent 5m")},
        {420'000, QStringLiteral("silent 7m")},
        {7'200'000, QStringLiteral("silent 2h")},
    };
    for (const auto& a : ages) {
        nowMs = kByodNowMs + a.ageMs;
        EXPECT_EQ(fetcher.staleNote(tag, 300'000), a.note) << a.ageMs;
    }
    fetcher.setTagError(tag, QStringLiteral("no coins in payload"));
    EXPECT_EQ(fetcher.staleNote(tag, 300'000), QStringLiteral("no coins in payload"));
    EXPECT_EQ(fetcher.tagStatus(tag).lastOkMs, kByodNowMs) << "an error keeps the last success";
    // Unlike tagStatus, statusFor gives access to the stored record, so clearing the error here
    // changes what staleNote sees. The clock still stands two hours past the last success, and the
    // age note comes back.
    fetcher.statusFor(tag).lastError.clear();
    EXPECT_EQ(fetcher.staleNote(tag, 300'000), QStringLiteral("silent 2h"));
}

// A bad address or header is turned down before a request is made, but reported like any other
// failure, with a failed signal and a note. In the third case the carriage return and line feed
// would end the header line in HTTP and start a second header. An empty name shares the control
// character's reason.
TEST_F(ByodFetcherTest, AddressesAndHeadersThatCouldMisleadTheRequestAreRefused)
{
    const struct {
        const char* name;
        QUrl url;
        ByodFetcher::HeaderList headers;
        QString reason;
    } cases[] = {
        {"a local file", QUrl(QStringLiteral("file:///etc/passwd")), {}, QStringLiteral("not a web address")},
        {"no host", QUrl(QStringLiteral("https:///x")), {}, QStringLiteral("not a web address")},
        {"header value split", at(QStringLiteral("/x")), {{"X-A", "1\r\nHost: evil"}},
         QStringLiteral("header with a control character")},
        {"empty header name", at(QStringLiteral("/x")), {{"", "1"}}, QStringLiteral("header with a control character")},
    };
    for (const auto& c : cases) {
        QSignalSpy failed(&fetcher, &ByodFetcher::failed);
        fetcher.fetch(QStringLiteral("BAD"), c.url, c.headers);
        // The signal comes from the event loop, so a caller is not re-entered before its own fetch
        // call returns.
        EXPECT_TRUE(failed.isEmpty()) << c.name << ": never from inside fetch";
        ASSERT_TRUE(failed.wait(2000)) << c.name;
        EXPECT_EQ(failed.first(), (QList<QVariant>{QStringLiteral("BAD"), c.reason})) << c.name;
        EXPECT_EQ(fetcher.staleNote(QStringLiteral("BAD"), 300'000), c.reason) << c.name;
    }
    // A request sent by mistake would reach the server only later, so it gets time to show up
    // before the list is checked.
    QTest::qWait(50);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ByodFetcherTest, FixtureFolderAnswersInsteadOfTheNetwork)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile funding(folder.filePath(QStringLiteral("byod_FUNDING_BTC-PERP.csv")));
    ASSERT_TRUE(funding.open(QIODevice::WriteOnly));
    funding.write("instId,fundingRate\nBTC-USDT-SWAP,0.0001\n");
    funding.close();
    // A file that exists but is empty must fail with the same text as one that is missing.
    QFile empty(folder.filePath(QStringLiteral("byod_EMPTY.csv")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    qputenv("VELTRANE_BYOD_FIXTURES", folder.path().toUtf8());
    // Setting the variable is not enough on its own: the folder is re-read after each change, here
    // and again once the variable is unset.
    ByodFetcher::rereadFixtureFolder();
    QSignalSpy fetched(&fetcher, &ByodFetcher::fetched);
    QSignalSpy failed(&fetcher, &ByodFetcher::failed);
    fetcher.fetch(QStringLiteral("FUNDING/BTC-PERP"), at(QStringLiteral("/never")));
    fetcher.fetch(QStringLiteral("EMPTY"), at(QStringLiteral("/never")));
    fetcher.fetch(QStringLiteral("MISSING"), at(QStringLiteral("/never")));
    EXPECT_TRUE(fetched.isEmpty() && failed.isEmpty()) << "never from inside fetch";
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetched.size() + failed.size() == 3; }, 2000));
    // Done before the assertions that follow, because a failed ASSERT leaves the test at once and
    // later tests would still be answered from the folder.
    qunsetenv("VELTRANE_BYOD_FIXTURES");
    ByodFetcher::rereadFixtureFolder();

    ASSERT_EQ(fetched.size(), 1);
    EXPECT_EQ(fetched.first(), (QList<QVariant>{QStringLiteral("FUNDING/BTC-PERP"),
                                                QByteArray("instId,fundingRate\nBTC-USDT-SWAP,0.0001\n")}));
    ASSERT_EQ(failed.size(), 2);
    // The reason names the full path that was tried, and the failures come in the order of the
    // fetch calls.
    EXPECT_EQ(failed.at(0), (QList<QVariant>{QStringLiteral("EMPTY"),
                                             QStringLiteral("no BYOD fixture: ") + folder.path() + "/byod_EMPTY.csv"}));
    EXPECT_EQ(failed.at(1), (QList<QVariant>{QStringLiteral("MISSING"),
                                             QStringLiteral("no BYOD fixture: ") + folder.path() + "/byod_MISSING.csv"}));
    EXPECT_FALSE(fetcher.hasTagStatus(QStringLiteral("EMPTY"))) << "fixture failures touch no record";
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
} // namespace veltrane

namespace veltrane {
namespace {

// The host of a feed: its own setting first, then the address scripts/run exports for
// every feed, then the built-in default; the path and query are kept as given.
TEST(ByodFeedUrlTest, SettingThenEnvironmentThenDefault)
{
    test::chartTestEnvironment();
    constexpr char kKey[] = "byod/test_feed_host";
    const char* const oldEnv = std::getenv("VELTRANE_DIRECT_FEED_URL");
    // The text is copied because later changes to the environment may invalidate the pointer from
    // getenv. After that oldEnv only tells a variable that was unset from one that was set but
    // empty.
    const std::string saved = oldEnv ? oldEnv : "";
    testing_support::TestSettings().remove(QLatin1String(kKey));
    qunsetenv("VELTRANE_DIRECT_FEED_URL");
    const QString path = QStringLiteral("/api/x?currency=BTC&kind=a b");
    const QUrl fallback = ByodFetcher::feedUrl(kKey, "https://feed.example", path);
    EXPECT_EQ(fallback.host().toStdString(), "feed.example");
    EXPECT_EQ(fallback.path().toStdString(), "/api/x");
    EXPECT_EQ(fallback.query(QUrl::FullyDecoded).toStdString(), "currency=BTC&kind=a b");
    // The trailing slash must not double up with the one that starts the path, so the path stays
    // /api/x.
    qputenv("VELTRANE_DIRECT_FEED_URL", "http://127.0.0.1:4100/");
    EXPECT_EQ(ByodFetcher::feedUrl(kKey, "https://feed.example", path).host(), "127.0.0.1");
    EXPECT_EQ(ByodFetcher::feedUrl(kKey, "https://feed.example", path).path(), "/api/x");
    // The environment variable is still set here, which is what shows that the setting outranks
    // it.
    testing_support::TestSettings().setValue(QLatin1String(kKey), QStringLiteral("https://mine.example"));
    EXPECT_EQ(ByodFetcher::feedUrl(kKey, "https://feed.example", path).host(), "mine.example");
    // A host setting that smuggles a query or a control byte gives no address at all.
    testing_support::TestSettings().setValue(QLatin1String(kKey), QStringLiteral("https://mine.example/?x=1"));
    EXPECT_FALSE(ByodFetcher::feedUrl(kKey, "https://feed.example", path).isValid());
    EXPECT_FALSE(ByodFetcher::feedUrl(kKey, "https://feed.example", QStringLiteral("/a\nb")).isValid());
    testing_support::TestSettings().remove(QLatin1String(kKey));
    if (oldEnv)
        qputenv("VELTRANE_DIRECT_FEED_URL", saved.c_str());
    else
        qunsetenv("VELTRANE_DIRECT_FEED_URL");
}

} // namespace
} // namespace veltrane
