/*
 * Drives a VixFetcher against a loopback HTTP server that plays both the chart service and the CSV
 * quote service, told apart by path. A fetch asks the chart first and turns to the quote when the
 * chart gives no usable last price. The outcome is read from the `updated` signal (last, previous
 * close), from two daily bars in the engine and from the remembered `prevClose()`. The fixture
 * stores the server's address in the host settings before a test makes its fetcher, and the tests
 * script replies, fetch through one helper and compare those results with the recorded requests.
 */
#include "ChartTestSupport.h"
#include "services/tests/TestHttpServer.h"
#include "BackendStandin.h"
#include "StandinOnLoopback.h"
#include "services/tests/LogTestSupport.h"

#include "engine/EngineHandle.h"
#include "marketdata/VixFetcher.h"
#include "services/ReplyBodyCap.h"
#include "ui/Fnv1a64.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

using test::HttpReply;
using test::replyWithBody;

// The fetcher's fixed clock, which dates the two stored bars. It falls on day 20,833, far from the
// replies' market day 20,000, so mixing up clock time and reply stamps would show in the results.
constexpr int64_t kVixNow = 1'800'000'000;
constexpr qint64 kVixMarketDay = 20'000;
constexpr int64_t kVixDay = 86'400;
constexpr char kVixChartTarget[] = "/v8/finance/chart/%5EVIX?range=5d&interval=1d";
constexpr char kVixQuoteTarget[] = "/q/l/?s=%5Evix&f=sd2t2ohlcv&h&e=csv";

// A daily bar's stamp on a day, at the US open.
qint64 vixStampOn(int64_t day)
{
    // The stamp lies well inside its UTC day: day 20,000 gives 1,728,000,000 + 52,200 =
    // 1,728,052,200, and an hour later it is still day 20,000.
    return day * kVixDay + 14 * 3600 + 1800;
}

// Timestamps and closes belong together by index. Both arrays go in as given, so a case may leave
// them empty, put nulls in or make their lengths differ.
QByteArray vixChartBody(const QJsonObject& meta, const QJsonArray& timestamps, const QJsonArray& closes)
{
    const QJsonObject quote{{"close", closes}};
    const QJsonObject result{{"meta", meta},
                             {"timestamp", timestamps},
                             {"indicators", QJsonObject{{"quote", QJsonArray{quote}}}}};
    return QJsonDocument(QJsonObject{{"chart", QJsonObject{{"result", QJsonArray{result}}}}}).toJson();
}

QJsonArray vixThreeDays()
{
    return {vixStampOn(kVixMarketDay - 2), vixStampOn(kVixMarketDay - 1), vixStampOn(kVixMarketDay)};
}

// The close goes in as raw text, as the seventh field of the second line, so a case can also put
// something there that is not a number.
QByteArray vixQuoteBody(const QByteArray& close)
{
    return "Symbol,Date,Time,Open,High,Low,Close,Volume\r\n^VIX,2026-12-18,22:00:00,17.1,18.4,16.9," + close + ",0\r\n";
}

class VixFetcherTest : public ::testing::Test {
protected:
    VixFetcherTest()
    {
        test::chartTestEnvironment();
        // Listening comes first because the address stored below is that of the running server.
        // Both host keys get the same one.
        EXPECT_TRUE(server.listen());
        testing_support::TestSettings settings;
        settings.setValue(QLatin1String(VixFetcher::kChartHostKey), server.baseUrl());
        settings.setValue(QLatin1String(VixFetcher::kQuoteHostKey), server.baseUrl());
    }

    ~VixFetcherTest() override
    {
        // Takes back what the constructor stored, so the address of a server about to go away does
        // not stay in the settings.
        testing_support::TestSettings settings;
        settings.remove(QLatin1String(VixFetcher::kChartHostKey));
        settings.remove(QLatin1String(VixFetcher::kQuoteHostKey));
    }

    // A new fetcher remembers no previous close yet. The engine is passed as a plain pointer that
    // may be null, and the caller keeps its ownership.
    std::unique_ptr<VixFetcher> makeFetcher(const EngineHandle* withEngine)
    {
        auto fetcher = std::make_unique<VixFetcher>(withEngine);
        fetcher->setClock([] { return kVixNow; });
        return fetcher;
    }

    // Asks for ten bars although the tests expect two at most, so surplus bars would be counted.
    // The key is the hash of VIX without the caret that the requests carry.
    std::vector<EngineBar> vixBars() const { return engine.getRecentBars(10, fnv1a64(QStringLiteral("VIX"))); }

    // Fetches once and returns what `updated` said, or nothing once the fallback was asked
    // and had time to be handled.
    QList<QVariant> fetchOnce(VixFetcher& fetcher)
    {
        QSignalSpy updated(&fetcher, &VixFetcher::updated);
        // The server's record grows over all fetches of a test, so only an increase over this
        // count tells that the present fetch fell back.
        const qsizetype quotesBefore = server.requestsTo("/q/l/").size();
        fetcher.fetch();
        const auto settled = [&] { return !updated.isEmpty() || server.requestsTo("/q/l/").size() > quotesBefore; };
        // A new quote request ends this wait before its reply has been handled, so the wait after
        // it leaves up to 300 ms more for a signal.
        EXPECT_TRUE(QTest::qWaitFor(settled, 5000));
        (void)QTest::qWaitFor([&] { return !updated.isEmpty(); }, 300);
        return updated.isEmpty() ? QList<QVariant>{} : updated.first();
    }

    EngineHandle engine;
    test::TestHttpServer server;
};

TEST_F(VixFetcherTest, ChartAnswerGivesLastAndTheCloseOfTheDayBeforeTheMarketDay)
{
    // Each source of a previous close has a number of its own (17, 18 and 19 in the bars, 15 and
    // 14 here, 19.5 as the last), so the result tells which one was taken.
    const QJsonObject meta{{"regularMarketPrice", 19.5},
                           {"regularMarketTime", vixStampOn(kVixMarketDay) + 3600},
                           {"previousClose", 15},
                           {"chartPreviousClose", 14}};
    // The newest non-zero close before the market day wins: of 17, 18, 19 the 19 lies on that day,
    // so 18 is taken, or 17 when the 18 is null or zero. A surplus close without a timestamp is
    // ignored. Without a market time the newest close counts, and without a usable close the order
    // is previousClose, chartPreviousClose, then the last itself.
    const struct {
        const char* name;
        QByteArray body;
        double previous;
    } cases[] = {
        {"last close on the market day", vixChartBody(meta, vixThreeDays(), {17, 18, 19}), 18},
        {"null close the day before", vixChartBody(meta, vixThreeDays(), {17, QJsonValue(), 19}), 17},
        {"zero close the day before", vixChartBody(meta, vixThreeDays(), {17, 0, 19}), 17},
        {"arrays of unequal length", vixChartBody(meta, vixThreeDays(), {17, 18, 19, 21}), 18},
        {"no market time: newest close",
         vixChartBody(QJsonObject{{"regularMarketPrice", 19.5}}, vixThreeDays(), {17, 18, 19}), 19},
        {"no close before the market day: previous close", vixChartBody(meta, {vixStampOn(kVixMarketDay)}, {19}), 15},
        {"no closes: chart previous close",
         vixChartBody(QJsonObject{{"regularMarketPrice", 19.5}, {"chartPreviousClose", 14}}, {}, {}), 14},
        {"nothing at all: the last", vixChartBody(QJsonObject{{"regularMarketPrice", 19.5}}, {}, {}), 19.5},
    };
    for (const auto& c : cases) {
        server.script(kVixChartTarget, {replyWithBody(c.body)});
        // A fetcher per case keeps a previous close remembered from one case out of the next.
        const auto fetcher = makeFetcher(&engine);
        EXPECT_EQ(fetchOnce(*fetcher), (QList<QVariant>{19.5, c.previous})) << c.name;
        EXPECT_EQ(fetcher->prevClose(), c.previous) << c.name;
        const std::vector<EngineBar> bars = vixBars();
        // The engine is shared by the cases, yet the count stays at two: bars with the same two
        // times replace the earlier ones. Both are dated by the clock, not by the chart's stamps.
        ASSERT_EQ(bars.size(), 2u) << c.name;
        EXPECT_EQ(bars[0].time, kVixNow - kVixDay);
        EXPECT_EQ(bars[1].time, kVixNow);
        for (const double price : {bars[0].open, bars[0].high, bars[0].low, bars[0].close})
            EXPECT_EQ(price, c.previous) << c.name;
        for (const double price : {bars[1].open, bars[1].high, bars[1].low, bars[1].close})
            EXPECT_EQ(price, 19.5) << c.name;
        EXPECT_EQ(bars[1].volume + bars[1].aux1 + bars[1].aux2, 0.0);
    }
    EXPECT_TRUE(server.requestsTo("/q/l/").isEmpty()) << "a good chart answer needs no fallback";
    const test::HttpRequestRecord& request = server.requests().first();
    EXPECT_EQ(request.target, QByteArray(kVixChartTarget));
    EXPECT_EQ(request.header("User-Agent"),
              "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/130.0.0.0 Safari/537.36");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_FALSE(request.hasHeader("Authorization"));
}

TEST_F(VixFetcherTest, FailedChartFallsBackToTheQuoteUsingTheKnownPreviousClose)
{
    const QByteArray good = vixChartBody(QJsonObject{{"regularMarketPrice", 19.5}, {"regularMarketTime", vixStampOn(kVixMarketDay)}},
                                      vixThreeDays(), {17, 18, 19});
    // One fetcher takes these replies in order over four fetches: 503, good, 503, then a
    // successful reply whose last is 0. The good one needs no quote, so three quotes are enough.
    server.script(kVixChartTarget, {replyWithBody("busy", 503), replyWithBody(good), replyWithBody("busy", 503),
                                 replyWithBody(R"({"chart":{"result":[{"meta":{"regularMarketPrice":0}}]}})")});
    server.script(kVixQuoteTarget, {replyWithBody(vixQuoteBody("21.25")), replyWithBody(vixQuoteBody("22")),
                                 replyWithBody(vixQuoteBody("23"))});
    const auto fetcher = makeFetcher(&engine);

    // Failing from the start: the quote's close stands for both values.
    EXPECT_EQ(fetchOnce(*fetcher), (QList<QVariant>{21.25, 21.25}));
    // The quote's 21.25 is announced as previous close but not remembered, so a later fallback
    // cannot mistake it for a real one.
    EXPECT_EQ(fetcher->prevClose(), 0.0) << "the quote has no previous close of its own";
    EXPECT_TRUE(test::logRingContains("VixFetcher: Yahoo failed (")) << "the failure is logged";
    EXPECT_EQ(fetchOnce(*fetcher), (QList<QVariant>{19.5, 18}));
    // Later fallbacks keep the chart's previous close, after an error or a zero last alike.
    EXPECT_EQ(fetchOnce(*fetcher), (QList<QVariant>{22, 18}));
    // The chart's zero last counts as a failure although the request succeeded, so the third quote
    // is used together with the 18 remembered from the second fetch.
    EXPECT_EQ(fetchOnce(*fetcher), (QList<QVariant>{23, 18}));
    const std::vector<EngineBar> bars = vixBars();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].close, 18);
    EXPECT_EQ(bars[1].close, 23);

    const QList<test::HttpRequestRecord> quotes = server.requestsTo("/q/l/");
    ASSERT_EQ(quotes.size(), 3);
    EXPECT_EQ(quotes.first().target, QByteArray(kVixQuoteTarget));
    EXPECT_EQ(quotes.first().header("User-Agent"), "veltrane-dorizar/1.0");
    EXPECT_NE(quotes.first().header("Accept"), "application/json");
}

TEST_F(VixFetcherTest, UnusableAnswersChangeNothingAndEmitNothing)
{
    // Each case spoils both replies. Qt's text conversion accepts "inf" and "nan" as numbers, so a
    // converted close still needs a check that it is finite and positive. The last case holds
    // readable replies followed by blanks, so only their size can be the reason to refuse them.
    const struct {
        const char* name;
        HttpReply chart;
        HttpReply quote;
    } cases[] = {
        {"both services fail", replyWithBody("", 500), replyWithBody("", 404)},
        {"chart not json, quote one line", replyWithBody("<html>"), replyWithBody("Symbol,Date,Time,Open\r\n")},
        {"no usable last, close not a number", replyWithBody(R"({"chart":{"result":[]}})"),
         replyWithBody(vixQuoteBody("N/D"))},
        {"non-finite numbers", replyWithBody(R"({"chart":{"result":[{"meta":{"regularMarketPrice":1e999}}]}})"),
         replyWithBody(vixQuoteBody("inf"))},
        {"not a number", replyWithBody(R"({"chart":{"result":[{"meta":{"regularMarketPrice":-4}}]}})"),
         replyWithBody(vixQuoteBody("nan"))},
        {"negative close", replyWithBody("", 500), replyWithBody(vixQuoteBody("-5"))},
        {"too few fields", replyWithBody("", 500), replyWithBody("h\n^VIX,2026-12-18,22:00:00,17,18,16\n")},
        {"empty body", replyWithBody("", 500), replyWithBody("")},
        {"both past their cap",
         replyWithBody(vixChartBody(QJsonObject{{"regularMarketPrice", 18.0}, {"previousClose", 17.0}}, {}, {})
                       + QByteArray(kFeedReplyCap, ' ')),
         replyWithBody(vixQuoteBody("17.5") + QByteArray(kFeedReplyCap, ' '))},
    };
    // One bar is there beforehand, so a count other than 1 afterwards would reveal a write.
    engine.ingestBars(fnv1a64(QStringLiteral("VIX")), {{1, 2, 2, 2, 2, 0, 0, 0}});
    for (const auto& c : cases) {
        server.script(kVixChartTarget, {c.chart});
        server.script(kVixQuoteTarget, {c.quote});
        const auto fetcher = makeFetcher(&engine);
        const qsizetype quotesBefore = server.requestsTo("/q/l/").size();
        EXPECT_TRUE(fetchOnce(*fetcher).isEmpty()) << c.name;
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.requestsTo("/q/l/").size() == quotesBefore + 1; }, 3000))
            << c.name << ": the fallback was asked";
        EXPECT_EQ(vixBars().size(), 1u) << c.name;
        // Stays 0 even in the oversized case, whose chart body carries a previous close of 17.
        EXPECT_EQ(fetcher->prevClose(), 0.0) << c.name;
    }
    EXPECT_TRUE(test::logRingContains("VixFetcher: stooq failed (")) << "a failed fallback is logged";
}

TEST_F(VixFetcherTest, WithoutAnEngineTheValuesAreStillAnnounced)
{
    // No market time is given and the two newest closes are 0, so the search goes back to 15.
    server.script(kVixChartTarget, {replyWithBody(vixChartBody(QJsonObject{{"regularMarketPrice", 16}}, vixThreeDays(), {15, 0, 0}))});
    const auto fetcher = makeFetcher(nullptr);
    EXPECT_EQ(fetchOnce(*fetcher), (QList<QVariant>{16, 15}));
}

TEST_F(VixFetcherTest, UnusableHostSettingFailsLikeANetworkError)
{
    // Replaces only the chart host; the quote host still leads to the fixture's server, which is
    // how the fallback can answer.
    testing_support::TestSettings().setValue(QLatin1String(VixFetcher::kChartHostKey), QStringLiteral("not a host\n"));
    server.script(kVixQuoteTarget, {replyWithBody(vixQuoteBody("20"))});
    const auto fetcher = makeFetcher(&engine);
    EXPECT_EQ(fetchOnce(*fetcher), (QList<QVariant>{20, 20}));
    EXPECT_TRUE(server.requestsTo("/v8/finance/chart/%5EVIX").isEmpty());
}

TEST_F(VixFetcherTest, RefreshTimerRepeatsEveryThirtySecondsOnceTheCreatorStartsIt)
{
    const auto fetcher = makeFetcher(&engine);
    QTimer* timer = fetcher->refreshTimer();
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 30'000);
    // QTimer's signal takes a private argument, filled here by empty braces. Emitting it by hand
    // spares the test a thirty-second wait.
    emit timer->timeout({});
    EXPECT_TRUE(server.waitForRequests(1)) << "a tick fetches";
    EXPECT_EQ(server.requests().first().target, QByteArray(kVixChartTarget));
}

// The terminal's default backend stand-in answers both services once the hosts point at it.
TEST_F(VixFetcherTest, BackendStandinAnswersTheChartAndTheQuoteThroughTheHostOverrides)
{
    testing_support::StandinOnLoopback backend;
    ASSERT_TRUE(backend.startStandin({}, {VixFetcher::kChartHostEnv, VixFetcher::kQuoteHostEnv}));
    const auto fetcher = makeFetcher(&engine);

    // The helper counts quote requests on the fixture's server, which gets none here, so only the
    // signal can end its first wait early.
    const QList<QVariant> chart = fetchOnce(*fetcher);
    ASSERT_EQ(chart.size(), 2) << "the chart answer is read";
    EXPECT_GT(chart.at(0).toDouble(), 5.0);
    EXPECT_GT(chart.at(1).toDouble(), 5.0);
    EXPECT_TRUE(server.requests().isEmpty()) << "the overrides win over the settings";
    const std::vector<EngineBar> bars = vixBars();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_DOUBLE_EQ(bars[1].close, chart.at(0).toDouble());
    EXPECT_DOUBLE_EQ(bars[0].close, chart.at(1).toDouble());

    QSignalSpy updated(fetcher.get(), &VixFetcher::updated);
    // Called directly because the chart has answered and a normal fetch would not reach the quote.
    fetcher->fetchFallback();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updated.isEmpty(); }, 5000)) << "the CSV quote is read";
    EXPECT_GT(updated.first().at(0).toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(updated.first().at(1).toDouble(), chart.at(1).toDouble()) << "the known previous close stays";
}

} // namespace
} // namespace veltrane
