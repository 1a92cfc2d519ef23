// The chain and status events: the quote cache's update rules, the chain
// payload built from a window and the cache, and the status words.
#include "veltrane/engine.h"

#include "EventRecorder.h"
#include "ibkr/IbkrEvents.h"
#include "tastytrade/QuoteCache.h"
#include "TestNumbers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace veltrane;
using ffi::FeedEvent;
using ffi::QuoteCache;

// Builds a window whose option symbols carry the strike cut to an integer, so 400 gives
// .SPY250117C400 and .SPY250117P400. The date argument does not change the symbols, which keep
// 250117.
ffi::ChainWindow window(std::vector<double> strikes, std::string date = "2025-01-17") {
    ffi::ChainWindow w{"SPY", "SPY", std::move(date), {}};
    for (double s : strikes) {
        const std::string n = std::to_string(static_cast<int>(s));
        w.strikes.push_back({s, ".SPY250117C" + n, ".SPY250117P" + n});
    }
    return w;
}

// The fixed timestamp makes the payload repeatable, so it can be compared as whole text.
std::string payloadOf(const ffi::ChainWindow& w, const QuoteCache& cache) {
    return ffi::write_option_chain_event(ffi::build_option_chain_event(w, cache, 1737072000123));
}

// Returns a copy, since the parsed document is gone once this returns. A missing member makes at()
// throw, so the test fails instead of reading a null.
nlohmann::json firstRow(const ffi::ChainWindow& w, const QuoteCache& cache) {
    return nlohmann::json::parse(payloadOf(w, cache)).at("entries").at(0);
}

TEST(OptionChainEventTest, EmptyCacheGivesEveryMemberInOrderWithZeros) {
    // The ten members of a side, in the payload's order, all zero.
    const auto side = [](const std::string& prefix) {
        std::string out;
        // The first member goes in without a comma and the later ones with one, giving
        // "call_bid":0,"call_ask":0 and so on.
        for (const char* name : {"bid", "ask", "last", "volume", "oi", "iv", "delta", "gamma", "theta", "vega"})
            out += (out.empty() ? "\"" : ",\"") + prefix + name + "\":0";
        return out;
    };
    const auto row = [&](const char* strike) {
        return std::string(R"({"strike":)") + strike + "," + side("call_") + "," + side("put_") + "}";
    };
    // Compared as text rather than as parsed JSON, because parsing would hide the member order and
    // whether zero is written as 0 or 0.0.
    const std::string expected = R"({"underlying":"SPY","underlying_price":0,"expiries":["2025-01-17"],"selected_expiry":0,)"
                                 R"("last_updated_ms":1737072000123,"data_state":"live","entries":[)" +
                                 row("400") + "," + row("405.5") + "," + row("410") + "]}";
    auto w = window({400, 405, 410});
    // Set after building, so the row shows a fractional strike next to whole ones, which print
    // without decimals. The symbols do not matter here because the cache is empty.
    w.strikes[1].strike = 405.5;
    EXPECT_EQ(payloadOf(w, QuoteCache{}), expected);
}

TEST(OptionChainEventTest, UnderlyingPricePrefersLastThenTheMiddle) {
    struct Case {
        const char* name;
        bool cached;
        double last, bid, ask;
        double price;
    };
    // Without a last price the result is (bid + ask) / 2, so 99 and 101 give 100. A missing bid
    // counts as zero, which makes a lone ask of 3 come out as 1.5.
    const Case cases[] = {
        {"middle of bid and ask", true, 0, 99, 101, 100},
        {"last wins", true, 100.5, 99, 101, 100.5},
        {"all zero", true, 0, 0, 0, 0},
        {"only an ask", true, 0, 0, 3, 1.5},
        {"not cached", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuoteCache cache;
        // Indexing the cache would create the entry, so the uncached case must not touch it at
        // all.
        if (c.cached) {
            cache["SPY"].last = c.last;
            cache["SPY"].bid = c.bid;
            cache["SPY"].ask = c.ask;
        }
        const auto event = ffi::build_option_chain_event(window({400}), cache, 0);
        EXPECT_EQ(event.underlying_price, c.price);
    }
}

TEST(OptionChainEventTest, VolatilityBecomesPercentOnlyUpTo200AndVolumeIsCut) {
    struct Case {
        const char* name;
        double volatility;
        double volume;
        double iv;
        uint64_t wholeVolume;
    };
    // Volatility is a fraction turned into percent: 0.25 gives 25 and 2.0 gives 200, while 2.5
    // would be 250 and becomes 0, as do negatives and NaN. Volume loses its fraction, so 1234.9
    // gives 1234; negatives and NaN give 0. A volume of 2^64, one past the largest uint64_t, is
    // held at that maximum.
    const Case cases[] = {
        {"quarter", 0.25, 1234.9, 25, 1234},
        {"above 200 percent", 2.5, 0.9, 0, 0},
        {"negative", -0.1, -5, 0, 0},
        {"exactly 200 percent", 2.0, 1e30, 200, std::numeric_limits<uint64_t>::max()},
        {"not a number", kNaN, kNaN, 0, 0},
        {"zero", 0, 18446744073709551616.0, 0, std::numeric_limits<uint64_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuoteCache cache;
        cache[".SPY250117C400"].volatility = c.volatility;
        cache[".SPY250117C400"].volume = c.volume;
        // The put gets a volatility but no volume, so the zero put volume checked below shows that
        // the call's volume does not leak across.
        cache[".SPY250117P400"].volatility = c.volatility;
        // Copied by value, because the event that owns the row is a temporary that ends with this
        // statement.
        const auto row = ffi::build_option_chain_event(window({400}), cache, 0).entries.at(0);
        EXPECT_EQ(row.call.iv, c.iv);
        EXPECT_EQ(row.put.iv, c.iv);
        EXPECT_EQ(row.call.volume, c.wholeVolume);
        // Open interest stays 0 even though the call has a cached entry.
        EXPECT_EQ(row.call.oi, 0u);
        EXPECT_EQ(row.put.volume, 0u);
    }
}

TEST(OptionChainEventTest, FeedEventsUpdateOnlyWithUsableValues) {
    const std::string s = ".SPY250117C400";
    struct Case {
        const char* name;
        std::vector<FeedEvent> events;
        ffi::OptionQuote expected;
    };
    // Each kind of event has its own rule. A quote updates bid and ask separately and skips a
    // zero, negative or NaN side, so 1.0/1.1 followed by 0.0/1.05 leaves 1.0/1.05. A trade with a
    // NaN price is dropped whole, so its volume of 0 does not replace 100. Greeks overwrite all
    // their values, zeros included. Expected values are listed as bid, ask, last, volume,
    // volatility, delta, gamma, theta, vega.
    const Case cases[] = {
        {"first quote creates the entry", {{FeedEvent::Quote{s, 1.0, 1.1}}}, {1.0, 1.1}},
        {"zero bid keeps the bid", {{FeedEvent::Quote{s, 1.0, 1.1}}, {FeedEvent::Quote{s, 0.0, 1.05}}}, {1.0, 1.05}},
        {"negative and NaN quote change nothing", {{FeedEvent::Quote{s, 1.0, 1.1}}, {FeedEvent::Quote{s, -1.0, kNaN}}}, {1.0, 1.1}},
        {"NaN trade keeps last", {{FeedEvent::Trade{s, 2.5, 100}}, {FeedEvent::Trade{s, kNaN, 0}}}, {0, 0, 2.5, 100}},
        {"trade replaces last and volume", {{FeedEvent::Trade{s, 2.5, 100}}, {FeedEvent::Trade{s, 2.6, 150}}}, {0, 0, 2.6, 150}},
        {"greeks replace even with zero",
         {{FeedEvent::Greeks{s, 0.3, 0.5, 0.1, -0.2, 0.05}}, {FeedEvent::Greeks{s, 0.0, -0.4, 0.0, 0.0, 0.0}}},
         {0, 0, 0, 0, 0.0, -0.4, 0, 0, 0}},
        {"greeks leave quotes alone",
         {{FeedEvent::Quote{s, 1.0, 1.1}}, {FeedEvent::Greeks{s, 0.3, 0.5, 0.1, -0.2, 0.05}}},
         {1.0, 1.1, 0, 0, 0.3, 0.5, 0.1, -0.2, 0.05}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuoteCache cache;
        for (const FeedEvent& e : c.events) ffi::apply_feed_event(cache, e);
        // The events of a case share one symbol, so they must meet in a single entry. A fatal
        // check, since the lookup below would throw on an empty cache.
        ASSERT_EQ(cache.size(), 1u);
        const ffi::OptionQuote& q = cache.at(s);
        const ffi::OptionQuote& x = c.expected;
        EXPECT_EQ(q.bid, x.bid);
        EXPECT_EQ(q.ask, x.ask);
        EXPECT_EQ(q.last, x.last);
        EXPECT_EQ(q.volume, x.volume);
        EXPECT_EQ(q.volatility, x.volatility);
        EXPECT_EQ(q.delta, x.delta);
        EXPECT_EQ(q.gamma, x.gamma);
        EXPECT_EQ(q.theta, x.theta);
        EXPECT_EQ(q.vega, x.vega);
    }
}

TEST(OptionChainEventTest, CachedValuesReachTheirSideAndNaNIsWrittenAsNull) {
    // The call gets a quote and greeks but no trade, and the put gets a trade alone, so a value on
    // the wrong side would show. Greeks let NaN into the cache, unlike quotes, and the writer must
    // then give null because JSON has no NaN.
    QuoteCache cache;
    ffi::apply_feed_event(cache, {FeedEvent::Quote{".SPY250117C400", 1.25, 1.3}});
    ffi::apply_feed_event(cache, {FeedEvent::Greeks{".SPY250117C400", 0.2, kNaN, 0.01, -0.05, 0.12}});
    ffi::apply_feed_event(cache, {FeedEvent::Trade{".SPY250117P400", 3.1, 42}});
    const auto row = firstRow(window({400}), cache);
    EXPECT_EQ(row.at("call_bid"), 1.25);
    EXPECT_EQ(row.at("call_ask"), 1.3);
    EXPECT_EQ(row.at("call_iv"), 20.0);
    EXPECT_TRUE(row.at("call_delta").is_null());
    EXPECT_EQ(row.at("call_vega"), 0.12);
    EXPECT_EQ(row.at("call_last"), 0);
    EXPECT_EQ(row.at("put_last"), 3.1);
    EXPECT_EQ(row.at("put_volume"), 42u);
    EXPECT_EQ(row.at("put_bid"), 0);
}

TEST(OptionChainEventTest, ExpiriesHoldTheSelectedDateOrNothing) {
    // The selected index stays 0 even when the list is empty, so readers of the payload cannot
    // take it as proof that a date exists.
    const struct {
        const char* name;
        std::string date;
        std::string expiries;
    } cases[] = {
        {"a date", "2025-01-17", R"("expiries":["2025-01-17"],"selected_expiry":0,)"},
        {"empty date", "", R"("expiries":[],"selected_expiry":0,)"},
        {"escaped", "a\"b", R"("expiries":["a\"b"],"selected_expiry":0,)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No strikes are given, so the same payload also shows that an empty window still writes
        // an entries array.
        const std::string payload = payloadOf(window({}, c.date), QuoteCache{});
        EXPECT_NE(payload.find(c.expiries), std::string::npos) << payload;
        EXPECT_NE(payload.find(R"("entries":[]})"), std::string::npos) << payload;
    }
    // A window holds one date, so a list with a comma between dates has to be made by hand to test
    // the writer.
    ffi::OptionChainEvent two;
    two.expiries = {"a", "b"};
    EXPECT_NE(ffi::write_option_chain_event(two).find(R"("expiries":["a","b"])"), std::string::npos);
}

// Connects a recorder to the engine's event callback for each test. The callback is cleared in
// TearDown, which runs before the recorder member is destroyed, so the engine is not left calling
// a dead object. If registration fails, the test body does not run.
class EmittedEventTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(recorder.registerWithEngine(), 0); }
    void TearDown() override { veltrane_clear_event_callback(); }
    test::EventRecorder recorder;
};

TEST_F(EmittedEventTest, StatusEventsCarryTheirWordOnly) {
    ffi::emit_tastytrade_status("connected");
    ffi::emit_ibkr_status(ffi::IbkrStatus::Disconnected);
    ffi::emit_ibkr_status(ffi::IbkrStatus::Connecting);
    ffi::emit_ibkr_status(ffi::IbkrStatus::Connected);
    // Read straight after the emits without waiting, so the events must have been delivered, in
    // order, by the time those calls return.
    const auto events = recorder.events();
    // Fatal on a mismatch, because the loop below indexes a table of four by the number of events.
    ASSERT_EQ(events.size(), 4u);
    const std::pair<const char*, const char*> expected[] = {
        {"tastytrade.status", R"({"status":"connected"})"},
        {"ibkr.status", R"({"status":"disconnected"})"},
        {"ibkr.status", R"({"status":"connecting"})"},
        {"ibkr.status", R"({"status":"connected"})"},
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, expected[i].first);
        EXPECT_EQ(events[i].payload, expected[i].second);
    }
}

TEST_F(EmittedEventTest, ChainEventIsStampedWithTheCurrentTime) {
    const auto msNow = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // The two readings enclose the emit on the same clock. All are whole milliseconds, so the
    // stamp may equal either end and the comparisons are inclusive.
    const int64_t before = msNow();
    ffi::emit_option_chain(window({400, 405}), QuoteCache{});
    const int64_t after = msNow();
    const auto events = recorder.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "tastytrade.option_chain");
    const auto payload = nlohmann::json::parse(events[0].payload);
    EXPECT_EQ(payload.at("underlying"), "SPY");
    EXPECT_EQ(payload.at("entries").size(), 2u);
    const int64_t stamped = payload.at("last_updated_ms");
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);
}

}  // namespace
