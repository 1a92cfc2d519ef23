// The tastytrade feed driver end to end: the C functions against the DXLink
// stand-in (REST routes and WSS on one server), from subscribe to chain
// events, with every failure text; and the window and COMPACT decoding.
#include "veltrane/brokers.h"
#include "veltrane/events.h"

#include "DxlinkStandin.h"
#include "EventRecorder.h"
#include "WorkerWaits.h"
#include "tastytrade/FeedDriver.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <limits>
#include <sstream>
#include <type_traits>
#include <string>
#include <vector>

namespace {

using namespace veltrane;
using namespace std::chrono_literals;
using veltrane::ffi::ChainWindow;
using veltrane::ffi::FeedEvent;
using veltrane::tastytrade::ChainStrike;
using veltrane::testing::DxlinkStandin;
using veltrane::testing::GatewayStandin;
using veltrane::test::EventRecorder;
using veltrane::test::waitUntil;
using Json = nlohmann::json;

// One expiration per entry: {days, strikes}; strike k gets call ".C<k>" and put ".P<k>".
std::string nestedChainBody(const std::vector<std::pair<int, std::vector<std::string>>>& expirations,
                        const std::string& underlying = "SPY") {
    // The day count also makes the date: 3 days gives 2027-01-13. Counts from 0 to 21 keep that a
    // real two-digit January day; a larger one would name a date that does not exist.
    Json list = Json::array();
    for (const auto& [days, strikes] : expirations) {
        Json rows = Json::array();
        // Strikes stay text all the way into the body, so a test can pass a price that is zero or
        // no number at all, such as "abc". The symbols repeat that text unchanged: "440" gives
        // .C440 and .P440.
        for (const std::string& k : strikes)
            rows.push_back({{"strike-price", k}, {"call-streamer-symbol", ".C" + k}, {"put-streamer-symbol", ".P" + k}});
        list.push_back({{"expiration-date", "2027-01-" + std::to_string(10 + days)}, {"days-to-expiration", days},
                        {"strikes", rows}});
    }
    // Json::array fixes the single item as a one-element list. Bare braces would leave the shape
    // to nlohmann's rule that a list of pairs led by strings becomes an object, which is the rule
    // the inner braces rely on.
    return Json{{"data", {{"items", Json::array({{{"underlying-symbol", underlying}, {"expirations", list}}})}}}}.dump();
}

class TastytradeFeedTest : public ::testing::Test {
protected:
    explicit TastytradeFeedTest(DxlinkStandin::Options options = {}) : standin(std::move(options)) {}

    // Timing goes in before any handle exists, so no feed in these tests starts on the defaults.
    // If the recorder cannot register, the failed ASSERT keeps googletest from running the test
    // body, though TearDown still runs.
    void SetUp() override {
        ffi::FeedTiming timing;
        timing.read = 50ms;
        timing.chain = 200ms;
        timing.setup = 5s;
        setTiming(timing);
        ASSERT_EQ(recorder.registerWithEngine(), 0);
    }
    // The handle goes first, while the callback is still registered and the recorder and server
    // still exist; members are destroyed after TearDown. The timing is not tied to a handle, so
    // without the reset a later test would inherit this one's short deadlines.
    void TearDown() override {
        veltrane_tastytrade_client_free(handle);
        veltrane_clear_event_callback();
        ffi::setFeedTimingForTesting({});
    }
    // Replaces the whole struct: a field the caller leaves unset takes FeedTiming's own default,
    // not the value SetUp chose. Call it before subscribe() so that the new set-up runs under it.
    static void setTiming(const ffi::FeedTiming& timing) { ffi::setFeedTimingForTesting(timing); }

    void connect() {
        const std::string config = R"({"login":"trader","password":"pw","base_url":")" + standin.origin() + R"("})";
        ASSERT_EQ(veltrane_tastytrade_client_new(config.c_str(), &handle), 0) << veltrane_last_error();
    }
    // A result of 0 means that the request was taken, not that the feed is up. The symbol is
    // pasted into the JSON unescaped, so it must hold no quotes or backslashes.
    void subscribe(const char* symbol = "SPY") {
        const std::string request = std::string(R"({"symbol":")") + symbol + R"("})";
        ASSERT_EQ(veltrane_tastytrade_subscribe_options(handle, request.c_str()), 0) << veltrane_last_error();
    }

    // Keeps the order of arrival, which the exact status and error lists below depend on. The log
    // is read afresh on every call, so a waiting predicate sees events that came in since its last
    // try.
    std::vector<std::string> payloadsOf(const std::string& kind) const {
        std::vector<std::string> out;
        for (const auto& e : recorder.events())
            if (e.kind == kind) out.push_back(e.payload);
        return out;
    }
    std::vector<std::string> statuses() const {
        std::vector<std::string> words;
        for (const std::string& p : payloadsOf("tastytrade.status")) words.push_back(Json::parse(p).at("status"));
        return words;
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> texts;
        for (const std::string& p : payloadsOf("tastytrade.error")) texts.push_back(Json::parse(p).at("error"));
        return texts;
    }
    // Counts matches since the fixture was created, not since the call. After a second subscribe
    // the caller must ask for 2, as a count of 1 is already met by the first connection.
    bool waitForStatus(const std::string& word, std::size_t count = 1) const {
        return waitUntil([&] {
            std::size_t seen = 0;
            for (const std::string& s : statuses()) seen += s == word;
            return seen >= count;
        });
    }
    // Returns once at least this many errors are in. The tests then compare the full list, so a
    // second error that has already arrived fails them too.
    bool waitForErrors(std::size_t count) const {
        return waitUntil([&] { return errors().size() >= count; });
    }

    // Declaration order matters: the server is built first and destroyed last, so it outlives the
    // recorder. The handle is a plain pointer and is released by TearDown, not by a destructor.
    DxlinkStandin standin;
    EventRecorder recorder;
    TastytradeHandle* handle = nullptr;
};

// Runs the whole path from subscribe to a filled chain row. Of the three expirations, the one at 0
// days offers just "0" and "abc", so the one at 3 days is taken ahead of the one at 7.
TEST_F(TastytradeFeedTest, SubscribeStreamsTheWindowIntoChainEvents) {
    // The nearest expiration has no usable strike: the next one is taken.
    standin.routeTastytradeApi("SPY", nestedChainBody({{7, {"450", "455"}}, {0, {"0", "abc"}}, {3, {"445", "440"}}}));
    connect();
    subscribe();
    ASSERT_TRUE(waitForStatus("connected"));
    EXPECT_EQ(statuses(), (std::vector<std::string>{"connecting", "connected"}));

    // The expected list has 15 entries: two strikes, two sides and three event types make 12, and
    // the underlying adds 3 at the end. The chain lists 445 before 440, yet 440 is subscribed
    // first, so strikes are put in ascending order.
    ASSERT_TRUE(standin.waitForType("FEED_SUBSCRIPTION", 1, 5s));
    const Json subscription = Json::parse(standin.receivedOfType("FEED_SUBSCRIPTION").front());
    std::vector<std::string> added;
    for (const Json& entry : subscription.at("add")) added.push_back(entry.at("symbol").get<std::string>() + "/" + entry.at("type").get<std::string>());
    EXPECT_EQ(added, (std::vector<std::string>{".C440/Quote", ".C440/Trade", ".C440/Greeks", ".P440/Quote", ".P440/Trade",
                                               ".P440/Greeks", ".C445/Quote", ".C445/Trade", ".C445/Greeks", ".P445/Quote",
                                               ".P445/Trade", ".P445/Greeks", "SPY/Quote", "SPY/Trade", "SPY/Greeks"}));
    // These compare exact text, so key order counts. The keys stand in alphabetical order, which
    // is how nlohmann's default object type writes them; a change to an ordered type would break
    // the match.
    EXPECT_EQ(standin.receivedOfType("SETUP").front(),
              R"({"acceptKeepaliveTimeout":60,"channel":0,"keepaliveTimeout":60,"type":"SETUP","version":"0.1-veltrane/1.0"})");
    EXPECT_EQ(standin.receivedOfType("AUTH").front(), R"({"channel":0,"token":"dx-token","type":"AUTH"})");
    EXPECT_EQ(standin.receivedOfType("FEED_SETUP").front(),
              R"({"acceptAggregationPeriod":0.5,"acceptDataFormat":"COMPACT","acceptEventFields":{"Greeks":["eventType",)"
              R"("eventSymbol","volatility","delta","gamma","theta","vega"],"Quote":["eventType","eventSymbol","bidPrice",)"
              R"("askPrice","bidSize","askSize"],"Trade":["eventType","eventSymbol","price","dayVolume"]},"channel":1,)"
              R"("type":"FEED_SETUP"})");
    // Both requests carry the session token bare, with no scheme word in front. The path goes into
    // the failure message because one loop covers two routes.
    for (const auto& request : standin.server().requests()) {
        if (request.path == "/option-chains/SPY/nested" || request.path == "/api-quote-tokens") {
            EXPECT_EQ(request.headers.at("authorization"), "session-1") << request.path;
        }
    }

    // Values follow the field order agreed in FEED_SETUP. The Quote list holds two runs of six,
    // one for .C440 and one for SPY, and "1.7" arrives as text to show that numeric strings are
    // read as numbers.
    ASSERT_TRUE(standin.sendFeedData(
        R"(["Quote",["Quote",".C440",1.5,"1.7",10,20,"Quote","SPY",451,453,1,1],)"
        R"("Trade",["Trade",".C440",1.6,1234.9],"Greeks",["Greeks",".C440",0.25,0.5,0.01,-0.2,0.3]])"));
    // Chain events can go out before the quotes are taken in, so the first one will not do. The
    // SPY quote of 451 and 453 gives a midpoint of 452, which marks an event built after the data
    // arrived.
    ASSERT_TRUE(waitUntil([&] {
        for (const std::string& p : payloadsOf("tastytrade.option_chain"))
            if (Json::parse(p).at("underlying_price") == 452.0) return true;
        return false;
    }));
    Json chain;
    for (const std::string& p : payloadsOf("tastytrade.option_chain"))
        if (Json::parse(p).at("underlying_price") == 452.0) chain = Json::parse(p);
    EXPECT_EQ(chain.at("underlying"), "SPY");
    EXPECT_EQ(chain.at("expiries"), Json::array({"2027-01-13"}));
    ASSERT_EQ(chain.at("entries").size(), 2u);
    // Rows run upwards by strike, so 440 comes first. Volatility 0.25 turns into 25 percent,
    // volume 1234.9 is cut to 1234, and the put bid is 0 because no quote was sent for .P440.
    const Json& row = chain.at("entries")[0];
    EXPECT_EQ(row.at("strike"), 440.0);
    EXPECT_EQ(row.at("call_bid"), 1.5);
    EXPECT_EQ(row.at("call_ask"), 1.7);
    EXPECT_EQ(row.at("call_last"), 1.6);
    EXPECT_EQ(row.at("call_volume"), 1234);
    EXPECT_EQ(row.at("call_iv"), 25.0);
    EXPECT_EQ(row.at("call_delta"), 0.5);
    EXPECT_EQ(row.at("put_bid"), 0.0);
    EXPECT_TRUE(errors().empty());
}

TEST_F(TastytradeFeedTest, NoExpirationWithStrikesFailsBeforeAnyQuoteToken) {
    // The re-sign-in follows any failure; its retry fails the same way.
    standin.routeTastytradeApi("QQQ", nestedChainBody({{1, {"0"}}, {2, {}}}, "QQQ"));
    connect();
    subscribe("QQQ");
    ASSERT_TRUE(waitForErrors(1));
    EXPECT_EQ(errors(), (std::vector<std::string>{"no option expirations for QQQ"}));
    // No quote token is asked for, which shows that the strikes are checked before that step. The
    // set-up is tried twice, but the list above holds one error, so the retry is not reported
    // separately.
    EXPECT_EQ(standin.server().countOf("/api-quote-tokens"), 0u);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"connecting"}));
}

TEST_F(TastytradeFeedTest, RefusedTokenIsRenewedOnceAndTheSecondSetUpStreams) {
    standin.routeTastytradeApi("SPY", nestedChainBody({{3, {"100", "105"}}}));
    // Only the renewed token reads the chain.
    const std::string chainBody = nestedChainBody({{3, {"100", "105"}}});
    // Takes the place of the chain route set just above. The count check comes first because at()
    // throws when the header is absent; such a request gets a 401 like one with the old token.
    standin.server().route("GET", "/option-chains/SPY/nested", [chainBody](const GatewayStandin::Request& r) {
        if (r.headers.count("authorization") && r.headers.at("authorization") == "session-2")
            return GatewayStandin::Reply::with(200, chainBody);
        return GatewayStandin::Reply::with(401, "expired");
    });
    connect();
    // Swapped after connect() so that the first sign-in already holds the old token and the
    // renewal alone receives session-2. Set any earlier, the first chain request would succeed and
    // nothing would be renewed.
    standin.server().route("POST", "/sessions", GatewayStandin::Reply::with(201, R"({"data":{"session-token":"session-2"}})"));
    subscribe();
    ASSERT_TRUE(waitForStatus("connected"));
    EXPECT_EQ(statuses(), (std::vector<std::string>{"connecting", "connected"}));
    EXPECT_TRUE(errors().empty());
    // One sign-in from connect() and one renewal. A third would mean that the driver keeps
    // renewing.
    EXPECT_EQ(standin.server().countOf("/sessions"), 2u);
}

// Two things fail here: the chain request with 401, then the renewed sign-in with 500. The error
// must name the 401, since the 500 is a consequence and would hide the cause.
TEST_F(TastytradeFeedTest, FailedRenewalReportsTheFirstFailureOnly) {
    standin.routeTastytradeApi("SPY", nestedChainBody({{3, {"100"}}}));
    standin.server().route("GET", "/option-chains/SPY/nested", GatewayStandin::Reply::with(401, "expired"));
    connect();
    standin.server().route("POST", "/sessions", GatewayStandin::Reply::with(500, "down"));
    subscribe();
    ASSERT_TRUE(waitForErrors(1));
    EXPECT_EQ(errors(), (std::vector<std::string>{"chain fetch failed: api error (401): expired"}));
    EXPECT_EQ(statuses(), (std::vector<std::string>{"connecting"}));
}

TEST_F(TastytradeFeedTest, ServiceCloseDropsTheStreamAndChainEventsGoOn) {
    standin.routeTastytradeApi("SPY", nestedChainBody({{3, {"100"}}}));
    connect();
    subscribe();
    ASSERT_TRUE(waitForStatus("connected"));
    // The errors are compared as soon as "disconnected" is seen, so this test relies on the error
    // event being sent ahead of that status.
    ASSERT_TRUE(standin.server().closeSocket());
    ASSERT_TRUE(waitForStatus("disconnected"));
    EXPECT_EQ(errors(), (std::vector<std::string>{"dxlink stream dropped: protocol error: dxlink closed"}));
    EXPECT_EQ(statuses(), (std::vector<std::string>{"connecting", "connected", "disconnected"}));
    const std::size_t before = payloadsOf("tastytrade.option_chain").size();
    // Asks for two further events, because one could already have been on its way when the count
    // was taken. They show that chain events continue without a live stream.
    EXPECT_TRUE(waitUntil([&] { return payloadsOf("tastytrade.option_chain").size() >= before + 2; }));
    EXPECT_EQ(standin.server().webSocketConnections(), 1);  // no reconnection
}

// The interval is cut to 300 ms so that a keepalive falls well inside the 5 s wait. It goes out on
// channel 0, the channel that SETUP and AUTH use, not on the feed's channel 1.
TEST_F(TastytradeFeedTest, KeepaliveGoesOutOnItsInterval) {
    ffi::FeedTiming timing;
    timing.read = 50ms;
    timing.keepalive = 300ms;
    setTiming(timing);
    standin.routeTastytradeApi("SPY", nestedChainBody({{3, {"100"}}}));
    connect();
    subscribe();
    ASSERT_TRUE(waitForStatus("connected"));
    ASSERT_TRUE(standin.waitForType("KEEPALIVE", 1, 5s));
    EXPECT_EQ(standin.receivedOfType("KEEPALIVE").front(), R"({"channel":0,"type":"KEEPALIVE"})");
}

// The second subscribe replaces the first feed on a new socket. No "disconnected" appears between
// the two connections: that word is for a stream that drops, not for one replaced on request.
TEST_F(TastytradeFeedTest, SubscribeAgainTearsDownAndSetsUpAnew) {
    standin.routeTastytradeApi("SPY", nestedChainBody({{3, {"100"}}}));
    connect();
    subscribe();
    ASSERT_TRUE(waitForStatus("connected"));
    subscribe();
    ASSERT_TRUE(waitForStatus("connected", 2));
    EXPECT_EQ(statuses(), (std::vector<std::string>{"connecting", "connected", "connecting", "connected"}));
    EXPECT_EQ(standin.server().webSocketConnections(), 2);
}

class TastytradeFeedErrorAwaitTest : public TastytradeFeedTest {
protected:
    // options() has to be static: it runs to produce the base constructor's argument, when no part
    // of the object has been built yet. The two fixtures further down do the same.
    TastytradeFeedErrorAwaitTest() : TastytradeFeedTest(options()) {}
    static DxlinkStandin::Options options() {
        DxlinkStandin::Options o;
        o.errorInsteadOf = "FEED_CONFIG";
        return o;
    }
};

TEST_F(TastytradeFeedErrorAwaitTest, ServiceErrorFailsTheSetUp) {
    standin.routeTastytradeApi("SPY", nestedChainBody({{3, {"100"}}}));
    connect();
    subscribe();
    ASSERT_TRUE(waitForErrors(1));
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "dxlink connect failed: protocol error: dxlink error while awaiting FEED_CONFIG: bad"}));
    EXPECT_EQ(statuses(), (std::vector<std::string>{"connecting"}));
}

class TastytradeFeedAuthTest : public TastytradeFeedTest {
protected:
    TastytradeFeedAuthTest() : TastytradeFeedTest(options()) {}
    static DxlinkStandin::Options options() {
        DxlinkStandin::Options o;
        o.unauthorizedBeforeAuthorized = 2;
        return o;
    }
};

// The service reports itself unauthorized twice before accepting. A driver that sent AUTH once and
// then just waited would hang at the second report, hence at least two AUTH messages.
TEST_F(TastytradeFeedAuthTest, EveryUnauthorizedStateIsAnsweredWithAuth) {
    standin.routeTastytradeApi("SPY", nestedChainBody({{3, {"100"}}}));
    connect();
    subscribe();
    ASSERT_TRUE(waitForStatus("connected"));
    EXPECT_GE(standin.receivedOfType("AUTH").size(), 2u);
}

class TastytradeFeedNeverAuthorizedTest : public TastytradeFeedTest {
protected:
    TastytradeFeedNeverAuthorizedTest() : TastytradeFeedTest(options()) {}
    static DxlinkStandin::Options options() {
        DxlinkStandin::Options o;
        o.neverAuthorize = true;
        return o;
    }
};

// Authorization does not come, so the deadline alone ends the wait. It is cut to 300 ms, while the
// 50 ms read timeout lets the driver look at the clock between reads.
TEST_F(TastytradeFeedNeverAuthorizedTest, SetUpPastItsDeadlineTimesOut) {
    ffi::FeedTiming timing;
    timing.read = 50ms;
    timing.setup = 300ms;
    setTiming(timing);
    standin.routeTastytradeApi("SPY", nestedChainBody({{3, {"100"}}}));
    connect();
    subscribe();
    ASSERT_TRUE(waitForErrors(1));
    EXPECT_EQ(errors(), (std::vector<std::string>{"dxlink connect timed out"}));
}

TEST(TastytradeStrikeWindowTest, CentresOnTheNearestStrikeWithinTheHalfWidth) {
    const auto strikes = [](std::vector<double> values) {
        std::vector<ChainStrike> out;
        for (double v : values) out.push_back({v, {}, {}});
        return out;
    };
    std::vector<double> forty;
    for (int i = 0; i < 40; ++i) forty.push_back(100 + i);
    struct Case {
        const char* name;
        std::vector<double> strikes;
        double centre;
        std::size_t half;
        std::size_t first;
        std::size_t count;
    };
    // Expected places are indices, not prices. In the forty strikes from 100 to 139, centre 120 is
    // index 20, and 12 to either side gives 8 to 32, which is 25 entries. With five strikes the
    // same half width is clipped at both ends.
    const Case cases[] = {
        {"five around the middle", {100, 105, 110, 115, 120}, 110, 12, 0, 5},
        {"forty: indices 8 to 32", forty, 120, 12, 8, 25},
        {"equal strikes: the first nearest wins", {100, 105, 105, 110}, 105, 0, 1, 1},
        {"tie between two: the lower", {100, 110}, 105, 0, 0, 1},
        {"empty", {}, 1, 12, 0, 0},
    };
    for (const Case& c : cases) {
        const auto list = strikes(c.strikes);
        const auto window = ffi::pick_strike_window(list, c.centre, c.half);
        EXPECT_EQ(window.size(), c.count) << c.name;
        if (!window.empty()) {
            // The pointer difference works because the window is a view into the list and not a
            // copy, so the list must outlive it. An empty window has no meaningful start and is
            // skipped.
            EXPECT_EQ(window.data() - list.data(), std::ptrdiff_t(c.first)) << c.name;
        }
    }
}

TEST(TastytradeCompactDataTest, DecodesPairsRunsAndValues) {
    struct Case {
        const char* name;
        const char* data;
        std::vector<std::string> events;  // "kind symbol v1 v2 ..."
    };
    const auto describe = [](const FeedEvent& e) {
        // The branches need if constexpr because each reads fields that the other event types
        // lack; a plain if would not compile. Bid and ask sizes are left out of the text, so these
        // cases do not check them.
        return std::visit(
            [](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                std::ostringstream out;
                if constexpr (std::is_same_v<V, FeedEvent::Quote>) out << "Q " << v.symbol << ' ' << v.bid_price << ' ' << v.ask_price;
                else if constexpr (std::is_same_v<V, FeedEvent::Trade>) out << "T " << v.symbol << ' ' << v.price << ' ' << v.day_volume;
                else out << "G " << v.symbol << ' ' << v.volatility << ' ' << v.delta << ' ' << v.gamma << ' ' << v.theta << ' ' << v.vega;
                return out.str();
            },
            e.value);
    };
    // Runs have a fixed length by type, counting the type name: 6 for Quote, 4 for Trade, 7 for
    // Greeks. In the short run case, A fills six values and B has three left, so B is dropped and
    // A is kept.
    const Case cases[] = {
        {"quote with texts and not-a-number", R"(["Quote",["Quote","SPY",450.25,"450.5",100,"NaN"]])", {"Q SPY 450.25 450.5"}},
        {"short last run dropped", R"(["Quote",["Quote","A",1,2,3,4,"Quote","B",5]])", {"Q A 1 2"}},
        {"unknown type skipped", R"(["Candle",["Candle","X",1],"Trade",["Trade","X",1.5,1000]])", {"T X 1.5 1000"}},
        {"null and nan greeks are 0", R"(["Greeks",["Greeks","O",0.2,"NaN",null,"x",true]])", {"G O 0.2 0 0 0 0"}},
        {"infinity is 0", R"(["Trade",["Trade","X","Infinity","-inf"]])", {"T X 0 0"}},
        {"symbol must be a non-empty text", R"(["Trade",["Trade",5,1,1,"Trade","",1,1]])", {}},
        {"unpaired last element ignored", R"(["Trade",["Trade","X",1,2],"Quote"])", {"T X 1 2"}},
        {"values not an array", R"(["Trade",{"a":1}])", {}},
        {"not an array", R"({"Trade":[]})", {}},
        {"absent", "null", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        // Before C++23 the parsed Json is gone by the time the loop body runs, so the decoded
        // events must own their symbol text and not point into it.
        for (const FeedEvent& e : ffi::decode_compact_feed_data(Json::parse(c.data))) got.push_back(describe(e));
        EXPECT_EQ(got, c.events) << c.name;
    }
}

}  // namespace
