#include "ChartTestSupport.h"
#include "services/tests/TestHttpServer.h"

#include "engine/EngineHandle.h"
#include "marketdata/BarFeed.h"
#include "services/ReplyBodyCap.h"
#include "ui/Fnv1a64.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

using test::HttpReply;
using test::HttpRequestRecord;

// Half a second past the whole second below, so bars stamped from this clock show that
// milliseconds are cut off: 1'800'000'000'500 becomes 1'800'000'000.
constexpr int64_t kNowMs = 1'800'000'000'500;
constexpr int64_t kNowSeconds = 1'800'000'000;

using test::replyWithBody;

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray historyBody(const QJsonArray& ohlc)
{
    return json(QJsonObject{{"ohlc", ohlc}});
}

// The complete target with its query, so a script can answer one symbol only; scripting the bare
// path covers all symbols. The symbol is the backend's chart symbol, for example ETH-USD for
// ETH-PERP.
QByteArray historyTarget(const QString& chartSymbol)
{
    return "/api/chart?symbol=" + QUrl::toPercentEncoding(chartSymbol) + "&resolution=1D&days=800";
}

// The recorded query is still percent-encoded, hence plain ASCII. Decoding happens after the split
// into pairs, so an encoded & inside a symbol does not end the value.
QString queryValue(const HttpRequestRecord& request, const QString& key)
{
    return QUrlQuery(QString::fromLatin1(request.query)).queryItemValue(key, QUrl::FullyDecoded);
}

// Lists symbols in order of arrival, which tests sort where requests went out in parallel.
QStringList historySymbols(const test::TestHttpServer& server)
{
    QStringList symbols;
    for (const HttpRequestRecord& request : server.requestsTo("/api/chart"))
        symbols << queryValue(request, "symbol");
    return symbols;
}

// Bar i: time 1000 + i, all prices 10 + i, volume 1.
std::vector<EngineBar> seriesOf(int count)
{
    std::vector<EngineBar> bars;
    for (int i = 0; i < count; ++i)
        bars.push_back({1000 + i, 10.0 + i, 10.0 + i, 10.0 + i, 10.0 + i, 1.0, 0.0, 0.0});
    return bars;
}

// Compares all eight fields exactly, without a tolerance: the test values are meant to reach the
// engine unchanged, and a stray aux value has to count as a difference.
bool sameBars(const std::vector<EngineBar>& a, const std::vector<EngineBar>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].time != b[i].time || a[i].open != b[i].open || a[i].high != b[i].high || a[i].low != b[i].low
            || a[i].close != b[i].close || a[i].volume != b[i].volume || a[i].aux1 != b[i].aux1
            || a[i].aux2 != b[i].aux2)
            return false;
    }
    return true;
}

// Gives each test its own engine and server. The feed's callbacks refer to fixture members, so
// tests keep the feed in a local that ends before the fixture does.
class BarFeedTest : public ::testing::Test {
protected:
    // A retry the feed asked for, kept with its delay but not run. The test calls the action when
    // it wants the next attempt, so no 5 s or 15 s pass.
    struct Retry {
        int delayMs = 0;
        std::function<void()> action;
    };

    BarFeedTest()
    {
        test::chartTestEnvironment();
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor.
        EXPECT_TRUE(server.listen());
    }

    // Token and clock are read through the fixture at call time, so a test can change either one
    // after the feed exists.
    std::unique_ptr<BarFeed> makeFeed(const EngineHandle* withEngine)
    {
        auto feed = std::make_unique<BarFeed>(withEngine);
        feed->setBaseUrlProvider([this] { return server.baseUrl(); });
        feed->setTokenProvider([this] { return token; });
        feed->setClock([this] { return nowMs; });
        feed->setRetryScheduler([this](int delayMs, std::function<void()> action) {
            retries.push_back({delayMs, std::move(action)});
        });
        return feed;
    }
    std::unique_ptr<BarFeed> makeFeed() { return makeFeed(&engine); }

    // Runs the event loop until at least this many retries were recorded, or gives up after 5 s.
    // Replies arrive through that loop, so a plain sleep would not bring them in.
    bool waitForRetries(size_t count)
    {
        return QTest::qWaitFor([&] { return retries.size() >= count; }, 5000);
    }

    std::vector<int> retryDelays() const
    {
        std::vector<int> delays;
        for (const Retry& retry : retries)
            delays.push_back(retry.delayMs);
        return delays;
    }

    // Looks the series up by the hash of the app's own symbol, not the chart symbol in the
    // request. The limit of 100 is above every series length used with it.
    std::vector<EngineBar> storedBars(const QString& symbol) const
    {
        return engine.getRecentBars(100, fnv1a64(symbol));
    }

    EngineHandle engine;
    test::TestHttpServer server;
    QString token = QStringLiteral("tok-bar");
    int64_t nowMs = kNowMs;
    std::vector<Retry> retries;
};

TEST_F(BarFeedTest, StartWithoutWatchedSymbolsStaysIdleButWatchSymbolStillFetchesHistory)
{
    const auto feed = makeFeed();
    feed->start();
    // Only direct children count, which leaves out timers owned by objects further down, so the
    // single one found is the feed's cycle timer.
    const QList<QTimer*> timers = feed->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(timers.size(), 1);
    EXPECT_FALSE(timers.first()->isActive());

    feed->watchSymbol("BFIDLE");
    ASSERT_TRUE(server.waitForRequests(1));
    // Waiting for one request proves at least one. The extra 100 ms gives an unwanted second
    // request time to arrive before the exact count is checked.
    QTest::qWait(100);
    ASSERT_EQ(server.requests().size(), 1) << "no batch quote and nothing else";
    EXPECT_EQ(server.requests().first().target, historyTarget("BFIDLE"));
    EXPECT_FALSE(timers.first()->isActive());
}

TEST_F(BarFeedTest, CycleAsksQuotesForAllAndHistoryForAllButQuoteOnlySymbols)
{
    const auto feed = makeFeed();
    // ES repeats within this call and BTC-PERP repeats in the next one, so duplicates have to be
    // dropped in both situations.
    feed->addSymbols({"BTC-PERP", "ES", "DXY", "10Y", "ES", "GLD"});
    feed->addSymbols({"WTI", "BTC", "A+B&C", "BTC-PERP"});
    feed->start();

    const QList<QTimer*> timers = feed->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(timers.size(), 1);
    EXPECT_TRUE(timers.first()->isActive());
    EXPECT_EQ(timers.first()->interval(), 60'000);

    // One batch quote plus three history requests: of the eight distinct symbols, DXY, 10Y, GLD,
    // WTI and BTC get quotes only.
    ASSERT_TRUE(server.waitForRequests(4));
    QTest::qWait(100);
    ASSERT_EQ(server.requests().size(), 4);
    const QList<HttpRequestRecord> quotes = server.requestsTo("/api/panels/batch-quote");
    ASSERT_EQ(quotes.size(), 1);
    // Symbols keep the order in which they were first added. The last one contains + and &, which
    // only survive if the feed encodes them.
    EXPECT_EQ(queryValue(quotes.first(), "symbols"), "BTC-PERP,ES,DXY,10Y,GLD,WTI,BTC,A+B&C");
    // The chart symbol of a perpetual is the backend's; bars are still stored under "BTC-PERP".
    QStringList asked = historySymbols(server);
    asked.sort(); // parallel connections may reorder requests sent together
    EXPECT_EQ(asked, (QStringList{"A+B&C", "BTC-USD", "ES"}));
    for (const HttpRequestRecord& request : server.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("User-Agent"), "VeltraneDorizar/BarFeed");
        EXPECT_EQ(request.header("Authorization"), "Bearer tok-bar");
    }
    for (const HttpRequestRecord& request : server.requestsTo("/api/chart")) {
        EXPECT_EQ(queryValue(request, "resolution"), "1D");
        EXPECT_EQ(queryValue(request, "days"), "800");
    }
}

TEST_F(BarFeedTest, SignedOutRequestsCarryNoAuthorization)
{
    // An empty token stands for being signed out.
    token.clear();
    const auto feed = makeFeed();
    feed->addSymbols({"BFANON"});
    feed->start();
    // Two requests, the batch quote and the history of the one symbol, so both kinds are checked
    // for the header.
    ASSERT_TRUE(server.waitForRequests(2));
    for (const HttpRequestRecord& request : server.requests())
        EXPECT_FALSE(request.hasHeader("Authorization")) << request.path.constData();
}

TEST_F(BarFeedTest, HistoryReplyReplacesTheSeriesOfTheWatchedSymbol)
{
    // The list mixes a bar with a fractional time, a string and a bar with only time and close.
    // The fraction is cut, the string is skipped, and absent prices and volume become 0, which
    // leaves two bars.
    server.script(historyTarget("ETH-USD"),
                  {replyWithBody(historyBody({QJsonObject{{"time", 1'700'000'000.75},
                                                  {"open", 1.5},
                                                  {"high", 2.5},
                                                  {"low", 1.25},
                                                  {"close", 2},
                                                  {"volume", 300}},
                                      "not a bar",
                                      QJsonObject{{"time", 1'700'086'400}, {"close", 3}}}))});
    // Five older bars sit under the same id beforehand. Finding exactly the two new ones later
    // shows the reply replaced the series and was not merged into it.
    engine.ingestBars(fnv1a64(QStringLiteral("ETH-PERP")), seriesOf(5));
    const auto feed = makeFeed();
    QSignalSpy ingested(feed.get(), &BarFeed::barsIngested);
    feed->watchSymbol("ETH-PERP");
    ASSERT_TRUE(ingested.wait(5000));

    // The signal names the watched symbol, although the request asked for ETH-USD, and counts the
    // bars written, not the entries received.
    EXPECT_EQ(ingested.first(), (QList<QVariant>{"ETH-PERP", 2}));
    const std::vector<EngineBar> expected = {{1'700'000'000, 1.5, 2.5, 1.25, 2, 300, 0, 0},
                                             {1'700'086'400, 0, 0, 0, 3, 0, 0, 0}};
    EXPECT_TRUE(sameBars(storedBars("ETH-PERP"), expected));
    const std::string line = "BarFeed: ingested 2 real bars for ETH-PERP (seed "
                             + std::to_string(fnv1a64(QStringLiteral("ETH-PERP"))) + ")";
    EXPECT_TRUE(test::logRingContains(line)) << line;
}

TEST_F(BarFeedTest, BuyAndSellVolumesAreStoredAsAux1AndAux2AndUnreadableOnesAsNoFlow)
{
    // The second bar has a negative buy volume and a text sell volume. Both turn into 0 while the
    // bar and its volume of 50 stay, so bad flow data does not cost the bar. The third has no flow
    // fields and also gets zeros.
    server.script(historyTarget("AAPL"),
                  {replyWithBody(historyBody({QJsonObject{{"time", 1'700'000'000},
                                                          {"close", 2},
                                                          {"volume", 300},
                                                          {"buy_volume", 180},
                                                          {"sell_volume", 120}},
                                              QJsonObject{{"time", 1'700'086'400},
                                                          {"close", 3},
                                                          {"volume", 50},
                                                          {"buy_volume", -5},
                                                          {"sell_volume", "lots"}},
                                              QJsonObject{{"time", 1'700'172'800}, {"close", 4}, {"volume", 10}}}))});
    const auto feed = makeFeed();
    QSignalSpy ingested(feed.get(), &BarFeed::barsIngested);
    feed->watchSymbol("AAPL");
    ASSERT_TRUE(ingested.wait(5000));

    const std::vector<EngineBar> expected = {{1'700'000'000, 0, 0, 0, 2, 300, 180, 120},
                                             {1'700'086'400, 0, 0, 0, 3, 50, 0, 0},
                                             {1'700'172'800, 0, 0, 0, 4, 10, 0, 0}};
    EXPECT_TRUE(sameBars(storedBars("AAPL"), expected));
}

TEST_F(BarFeedTest, FifthHistoryRequestWaitsForOneOfTheFirstFourReplies)
{
    constexpr int kReplyDelayMs = 400;
    // Every history reply is held back by the same delay, which keeps the first four requests open
    // long enough for the limit to show in the arrival times.
    server.script("/api/chart", {replyWithBody(test::chartBody(test::BarSpec{.count = 3}), 200, kReplyDelayMs)});
    const auto feed = makeFeed();
    QStringList symbols;
    for (int i = 0; i < 10; ++i)
        symbols << QStringLiteral("BFQ%1").arg(i);
    // The second round repeats all ten symbols while the first is still being worked through: four
    // are in flight and six are waiting, so both kinds of duplicate are covered.
    for (int round = 0; round < 2; ++round) {
        for (const QString& symbol : symbols)
            feed->fetchBars(symbol);
        feed->drainQueue();
    }

    ASSERT_TRUE(server.waitForRequests(10));
    // Twice the reply delay is time for a duplicate to go out after the last replies, if one had
    // been queued.
    QTest::qWait(2 * kReplyDelayMs);
    ASSERT_EQ(server.requests().size(), 10) << "a queued or in-flight symbol is not asked twice";
    QStringList asked = historySymbols(server);
    asked.sort(); // parallel connections may reorder requests sent together
    EXPECT_EQ(asked, symbols);
    // Request j can leave only after a reply to one of requests j-4 .. j-1 was handled,
    // which comes at least the reply delay after that request (timers may fire a little early).
    const QList<HttpRequestRecord>& requests = server.requests();
    // With a 400 ms delay and 50 ms of tolerance, request 4 may arrive no sooner than 350 ms after
    // request 0, request 5 no sooner than 350 ms after request 1, and so on.
    for (qsizetype j = 4; j < requests.size(); ++j)
        EXPECT_GE(requests[j].atMs, requests[j - 4].atMs + kReplyDelayMs - 50) << "request " << j;
}

TEST_F(BarFeedTest, ThreeFailuresInARowCoolTheSymbolDownForFiveMinutes)
{
    // Each row fails in its own way and must end in the same retry course. The reply past the cap
    // is valid JSON with a good bar, padded with trailing spaces, so its size alone causes the
    // refusal. In the last row a negative volume makes the whole bar unreadable, unlike a negative
    // buy volume, which only loses the flow. The number 1e400 does not fit a double and spoils the
    // whole document.
    const struct {
        const char* name;
        HttpReply failing;
        QString reason; // empty: the network layer's own text
    } cases[] = {
        {"server error", replyWithBody("oops", 500), {}},
        {"not json", replyWithBody("<html>"), "bad json"},
        {"empty body", replyWithBody(""), "bad json"},
        {"top level array", replyWithBody("[1,2]"), "bad json"},
        {"number out of range", replyWithBody(R"({"ohlc":[{"time":1,"close":1e400}]})"), "bad json"},
        {"empty ohlc", replyWithBody(historyBody({})), "no bars (skipped empty ingest)"},
        {"bars past the reply cap", replyWithBody(historyBody(QJsonArray{QJsonObject{{"time", 1}, {"close", 2}}})
                                                  + QByteArray(kDocumentReplyCap, ' ')),
         "reply larger than 64 MiB"},
        {"no ohlc", replyWithBody(R"({"bars":[{"time":1,"close":2}]})"), "no bars (skipped empty ingest)"},
        {"only unreadable bars",
         replyWithBody(historyBody({"x", 7, QJsonObject{{"time", 1}, {"close", 2}, {"volume", -1}}})),
         "no bars (skipped empty ingest)"},
    };
    int index = 0;
    for (const auto& c : cases) {
        // A symbol of its own per row keeps scripted replies and log lines apart, since server and
        // log are shared by the rows.
        const QString symbol = QStringLiteral("BFFAIL%1").arg(index++);
        server.script(historyTarget(symbol), {c.failing});
        retries.clear();
        // The previous row moved the clock past its cool-down, so it is set back before the new
        // feed is made.
        nowMs = kNowMs;
        const auto feed = makeFeed();
        QSignalSpy failed(feed.get(), &BarFeed::fetchFailed);

        feed->watchSymbol(symbol);
        ASSERT_TRUE(waitForRetries(1)) << c.name;
        // Running the recorded action is the second attempt. The first failure asked for 5000 ms,
        // the second asks for 15000 ms, and the third asks for no retry but emits fetchFailed.
        retries[0].action();
        ASSERT_TRUE(waitForRetries(2)) << c.name;
        retries[1].action();
        ASSERT_TRUE(failed.wait(5000)) << c.name;

        EXPECT_EQ(retryDelays(), (std::vector<int>{5000, 15000})) << c.name;
        ASSERT_EQ(failed.size(), 1) << c.name;
        EXPECT_EQ(failed.first().at(0).toString(), symbol) << c.name;
        const QString reason = failed.first().at(1).toString();
        // For an HTTP error the reason is the network library's wording, so only a stable part of
        // it is matched.
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(reason.contains("server replied")) << c.name << ": " << reason.toStdString();
        } else {
            EXPECT_EQ(reason, c.reason) << c.name;
        }
        // The log line repeats the reason of the signal, so both are checked against the same
        // text.
        const std::string line = "BarFeed: " + symbol.toStdString() + " failed 3 attempts (" + reason.toStdString()
                                 + ") — cooling down 5m";
        EXPECT_TRUE(test::logRingContains(line)) << line;

        // Requests add up over all rows, so the checks below compare with the count at this point.
        const qsizetype before = server.requests().size();
        // The clock stood still during the three attempts, so the cool-down runs from kNowMs. One
        // millisecond before its end the symbol is still refused, and at exactly kCoolDownMs it is
        // asked again.
        nowMs += BarFeed::kCoolDownMs - 1;
        feed->fetchBars(symbol);
        feed->drainQueue();
        QTest::qWait(100);
        EXPECT_EQ(server.requests().size(), before) << c.name << ": asked while cooling down";
        nowMs += 1;
        feed->fetchBars(symbol);
        feed->drainQueue();
        EXPECT_TRUE(server.waitForRequests(before + 1)) << c.name << ": not asked after the cool-down";
    }
}

TEST_F(BarFeedTest, SuccessAfterTwoFailuresClearsTheFailureCount)
{
    const QString symbol = QStringLiteral("BFRECOVER");
    // Replies are used in order, one per attempt: two failures, a good body, then one more
    // failure.
    server.script(historyTarget(symbol), {replyWithBody("", 503), replyWithBody("", 503),
                                          replyWithBody(test::chartBody(test::BarSpec{.count = 4})), replyWithBody("", 503)});
    const auto feed = makeFeed();
    QSignalSpy ingested(feed.get(), &BarFeed::barsIngested);
    QSignalSpy failed(feed.get(), &BarFeed::fetchFailed);

    feed->watchSymbol(symbol);
    ASSERT_TRUE(waitForRetries(1));
    retries[0].action();
    ASSERT_TRUE(waitForRetries(2));
    retries[1].action();
    ASSERT_TRUE(ingested.wait(5000));
    feed->fetchBars(symbol);
    feed->drainQueue();
    ASSERT_TRUE(waitForRetries(3));

    // Had the success not cleared the count, the last failure would have been the third in a row
    // and would have emitted fetchFailed instead of asking for a retry after 5000 ms.
    EXPECT_EQ(retryDelays(), (std::vector<int>{5000, 15000, 5000})) << "the count starts again at one";
    EXPECT_EQ(failed.size(), 0);
    EXPECT_EQ(storedBars(symbol).size(), 4u);
}

TEST_F(BarFeedTest, UnchangedHistoryIsNotWrittenAgainButClearsTheFailureCount)
{
    const QString symbol = QStringLiteral("BFSAME");
    const QByteArray body = test::chartBody(test::BarSpec{.count = 5});
    // The first and third replies are byte for byte the same, so the third brings nothing new. The
    // 500 before it leaves one failure on the count, and the 500 after it shows whether that count
    // was cleared.
    server.script(historyTarget(symbol), {replyWithBody(body), replyWithBody("", 500), replyWithBody(body), replyWithBody("", 500)});
    const auto feed = makeFeed();
    QSignalSpy ingested(feed.get(), &BarFeed::barsIngested);

    feed->watchSymbol(symbol);
    ASSERT_TRUE(ingested.wait(5000));
    // Another writer replaces the series; an unchanged reply must not overwrite it.
    engine.ingestBars(fnv1a64(symbol), seriesOf(2));
    feed->fetchBars(symbol);
    feed->drainQueue();
    ASSERT_TRUE(waitForRetries(1));
    retries[0].action();
    // An unchanged reply emits no signal to wait for, so the test waits for the request and then
    // gives the reply 100 ms to be handled. Until then the symbol is in flight and the next fetch
    // would be dropped.
    ASSERT_TRUE(server.waitForRequests(3));
    QTest::qWait(100);
    feed->fetchBars(symbol);
    feed->drainQueue();
    ASSERT_TRUE(waitForRetries(2));

    EXPECT_EQ(ingested.size(), 1);
    // The other writer's two bars are still there, so the feed compares a reply with what it last
    // received and not with what the engine holds now.
    EXPECT_TRUE(sameBars(storedBars(symbol), seriesOf(2)));
    // Two first-step delays: without the reset the second would have been 15000.
    EXPECT_EQ(retryDelays(), (std::vector<int>{5000, 5000}));
}

TEST_F(BarFeedTest, QuotesSeedOnlySeriesHoldingFewerThanThreeBars)
{
    // Has only a last price, so it writes a single bar. Its series therefore stays below three
    // bars and is seeded again in every case.
    const QJsonObject sentinel{{"symbol", "BFSENTINEL"}, {"last", 1}};
    // With a previous close of 100 and a last of 101.5, two flat bars result: one at kNowSeconds -
    // 86'400 and one at kNowSeconds. Without a previous close there is only today's bar. Open,
    // high and low fall back to the last price when absent, and so does an open of -1. A last
    // price that is zero, negative or text writes nothing, and neither does a negative volume.
    const struct {
        const char* name;
        QJsonObject quote; // "symbol" is filled in per case
        int existingBars;
        std::vector<EngineBar> expected; // the series afterwards; empty: nothing written
    } cases[] = {
        {"previous close and last only",
         {{"last", 101.5}, {"prev_close", 100}},
         0,
         {{kNowSeconds - 86'400, 100, 100, 100, 100, 0, 0, 0}, {kNowSeconds, 101.5, 101.5, 101.5, 101.5, 0, 0, 0}}},
        {"full quote without previous close",
         {{"last", 10}, {"open", 9}, {"high", 11}, {"low", 8}, {"volume", 1234}},
         0,
         {{kNowSeconds, 9, 11, 8, 10, 1234, 0, 0}}},
        {"two bars are reseeded", {{"last", 5}, {"open", -1}}, 2, {{kNowSeconds, 5, 5, 5, 5, 0, 0, 0}}},
        {"three bars are left alone", {{"last", 5}, {"prev_close", 4}}, 3, {}},
        {"last zero", {{"last", 0}, {"prev_close", 100}}, 0, {}},
        {"last negative", {{"last", -3}}, 0, {}},
        {"last as text", {{"last", "101"}}, 0, {}},
        {"negative volume", {{"last", 7}, {"volume", -10}}, 0, {}},
    };
    int index = 0;
    for (const auto& c : cases) {
        const QString symbol = QStringLiteral("BFQUOTE%1").arg(index++);
        // Puts the starting number of bars in place; three is the first length that a quote must
        // not touch.
        engine.ingestBars(fnv1a64(symbol), seriesOf(c.existingBars));
        QJsonObject quote = c.quote;
        quote.insert("symbol", symbol);
        server.script("/api/panels/batch-quote", {replyWithBody(json(QJsonObject{{"quotes", QJsonArray{quote, sentinel}}}))});
        const auto feed = makeFeed();
        feed->addSymbols({symbol});
        QSignalSpy ingested(feed.get(), &BarFeed::barsIngested);
        feed->fetchBatchQuotes();
        // The sentinel always writes, and it comes after the case's quote.
        const auto sentinelWritten = [&] {
            return !ingested.isEmpty() && ingested.last().at(0).toString() == "BFSENTINEL";
        };
        ASSERT_TRUE(QTest::qWaitFor(sentinelWritten, 5000)) << c.name;

        // An empty expectation means the quote was skipped, so the series must equal what was
        // there before.
        const std::vector<EngineBar> expected = c.expected.empty() ? seriesOf(c.existingBars) : c.expected;
        EXPECT_TRUE(sameBars(storedBars(symbol), expected)) << c.name;
        const QList<QVariant> expectedSignal{symbol, int(c.expected.size())};
        // One signal is the sentinel's; a second one appears only when the case's own quote was
        // written.
        EXPECT_EQ(ingested.size(), c.expected.empty() ? 1 : 2) << c.name;
        if (!c.expected.empty()) {
            EXPECT_EQ(ingested.first(), expectedSignal) << c.name;
        }
    }
}

TEST_F(BarFeedTest, UnusableBatchQuoteRepliesAreDroppedSilently)
{
    // The first row carries a usable body with status 500, so it is the status that rules it out.
    // The other rows arrive with good status but are not JSON, or lack an object at the top or an
    // array under "quotes".
    const struct {
        const char* name;
        HttpReply reply;
    } cases[] = {
        {"server error", replyWithBody(R"({"quotes":[{"symbol":"BFDROP","last":5}]})", 500)},
        {"not json", replyWithBody("<html>")},
        {"top level array", replyWithBody(R"([{"symbol":"BFDROP","last":5}])")},
        {"quotes not an array", replyWithBody(R"({"quotes":{"symbol":"BFDROP","last":5}})")},
    };
    for (const auto& c : cases) {
        server.script("/api/panels/batch-quote", {c.reply});
        const auto feed = makeFeed();
        feed->addSymbols({"BFDROP"});
        QSignalSpy ingested(feed.get(), &BarFeed::barsIngested);
        QSignalSpy failed(feed.get(), &BarFeed::fetchFailed);
        // The server keeps the requests of earlier rows, so the wait is for one more than before.
        const qsizetype before = server.requests().size();
        feed->fetchBatchQuotes();
        ASSERT_TRUE(server.waitForRequests(before + 1)) << c.name;
        QTest::qWait(100);
        EXPECT_EQ(ingested.size(), 0) << c.name;
        // Batch quotes have no failure signal: fetchFailed belongs to history requests, and a lost
        // quote simply waits for the next cycle.
        EXPECT_EQ(failed.size(), 0) << c.name;
        EXPECT_TRUE(storedBars("BFDROP").empty()) << c.name;
    }
}

TEST_F(BarFeedTest, SymbolsWithControlCharactersAreNeverWatchedOrRequested)
{
    const auto feed = makeFeed();
    // Tries a newline, a tab and a carriage return, one through each way a symbol can enter:
    // watchSymbol, addSymbols and fetchBars.
    feed->watchSymbol("ES\nHOST: x");
    feed->addSymbols({"A\tB", "BFCLEAN"});
    feed->fetchBars("C\rD");
    feed->drainQueue();
    feed->start();
    ASSERT_TRUE(server.waitForRequests(2));
    QTest::qWait(100);
    // The two requests are the batch quote and one history request, both for BFCLEAN only; a bad
    // symbol in a list does not take the good one beside it along.
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(queryValue(server.requestsTo("/api/panels/batch-quote").value(0), "symbols"), "BFCLEAN");
    EXPECT_EQ(historySymbols(server), QStringList{"BFCLEAN"});
    EXPECT_TRUE(test::logRingContains("BarFeed: refused a symbol with a control character"));
}

TEST_F(BarFeedTest, FeedWithoutEngineRequestsNothing)
{
    // There is nowhere to store bars without an engine, so neither start() nor watchSymbol() may
    // send anything.
    const auto feed = makeFeed(nullptr);
    feed->addSymbols({"ES", "NQ"});
    feed->start();
    feed->watchSymbol("CL");
    QTest::qWait(100);
    EXPECT_TRUE(server.requests().isEmpty());
}

// The whole minute cycle against the backend stand-in: real daily history for a traded
// symbol and a perpetual, and quote bars for a symbol that never gets history.
TEST(BarFeedStandinTest, OneCycleFillsDailyHistoryAndSeedsQuoteOnlySymbols)
{
    test::chartTestEnvironment();
    testing_support::StandinOnLoopback backend;
    ASSERT_TRUE(backend.startStandinUnpointed());
    EngineHandle engine;
    BarFeed feed(&engine);
    feed.setBaseUrlProvider([&] { return backend.standinAddress(); });
    feed.setTokenProvider([] { return QString(); });
    feed.addSymbols({"ES", "BTC-PERP", "DXY"});
    QSignalSpy ingested(&feed, &BarFeed::barsIngested);
    // Quotes seed two bars at most, so a signal with more than two must come from a history reply.
    // That tells the two sources apart, as both use the same signal.
    const auto historyLanded = [&](const QString& symbol) {
        for (const QList<QVariant>& signal : ingested) {
            if (signal.at(0).toString() == symbol && signal.at(1).toInt() > 2)
                return true;
        }
        return false;
    };
    feed.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return historyLanded("ES") && historyLanded("BTC-PERP"); }, 15000));
    // The quote bars come from a separate request that can finish after the histories, so they get
    // their own wait. The indexing of dxy further down relies on this size of two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.getRecentBars(10, fnv1a64(QStringLiteral("DXY"))).size() == 2; },
                                5000));

    for (const QString& symbol : {QStringLiteral("ES"), QStringLiteral("BTC-PERP")}) {
        const std::vector<EngineBar> bars = engine.getRecentBars(2000, fnv1a64(symbol));
        // A series with weekday bars only would hold about 571 in 800 days, so 400 leaves room for
        // holidays and gaps while still ruling out a short reply.
        ASSERT_GE(bars.size(), 400u) << symbol.toStdString() << ": 800 days of daily bars";
        for (size_t i = 1; i < bars.size(); ++i) {
            ASSERT_GT(bars[i].time, bars[i - 1].time) << symbol.toStdString();
            // Gaps are allowed but must be whole days: Friday to Monday is 259'200 s, three times
            // 86'400.
            ASSERT_EQ((bars[i].time - bars[i - 1].time) % 86'400, 0) << symbol.toStdString();
        }
        const EngineBar& newest = bars.back();
        EXPECT_GT(newest.close, 0.0) << symbol.toStdString();
        EXPECT_LE(newest.low, newest.close) << symbol.toStdString();
        EXPECT_GE(newest.high, newest.close) << symbol.toStdString();
        // The buy and sell volumes land in aux1 and aux2 and make up the bar's volume.
        EXPECT_EQ(newest.aux1 + newest.aux2, newest.volume) << symbol.toStdString();
        // The sum above would also hold if every volume were zero, so these two checks ask for
        // real buy and sell volume somewhere in the series.
        EXPECT_TRUE(std::any_of(bars.begin(), bars.end(), [](const EngineBar& bar) { return bar.aux1 > 0; }));
        EXPECT_TRUE(std::any_of(bars.begin(), bars.end(), [](const EngineBar& bar) { return bar.aux2 > 0; }));
    }
    // The quote-only symbol: yesterday's close, then today's last a day later.
    const std::vector<EngineBar> dxy = engine.getRecentBars(10, fnv1a64(QStringLiteral("DXY")));
    EXPECT_EQ(dxy[1].time - dxy[0].time, 86'400);
    // The seeded bar for the previous day knows one price only, so its open and close agree.
    EXPECT_EQ(dxy[0].open, dxy[0].close);
    EXPECT_GT(dxy[1].close, 0.0);
    // DXY had the whole cycle to receive history, yet no signal for it reported more than two
    // bars.
    EXPECT_FALSE(historyLanded("DXY"));
}

} // namespace
} // namespace veltrane
