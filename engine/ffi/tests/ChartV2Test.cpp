/*
 * Feeds JSON chart documents to veltrane_chart_v2_compute and checks the candles, climax tiers,
 * swing levels and error texts that come back. Fixture bars become a document through toChartJson,
 * computeChart runs it and owns the result, and the assertions read the result's arrays by their
 * counts. A null result means a refusal, with the reason in veltrane_last_error. A later success
 * leaves that text in place, so it is meaningful only right after a null result.
 */
#include "veltrane/chart_v2.h"

#include "ChartJsonFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

using testing::FixtureBar;
using testing::FixtureLevel;

using ChartResult = std::unique_ptr<ChartV2Result, decltype(&veltrane_chart_v2_free)>;

// The deleter travels with the pointer, so a result is released through the library's own free
// function even when an ASSERT leaves the test early. After a refusal the unique_ptr is null and
// does not call it.
ChartResult computeChart(const std::string& document, double tickSize = 0.25, const char* symbol = "ES") {
    return {veltrane_chart_v2_compute(symbol, document.c_str(), tickSize), &veltrane_chart_v2_free};
}

FixtureBar candle(double open, double high, double low, double close) {
    FixtureBar bar;
    bar.open = open;
    bar.high = high;
    bar.low = low;
    bar.close = close;
    bar.volume = 10.0;
    return bar;
}

// All expected values are exact in binary, so doubles can be compared with EXPECT_EQ. The third
// candle is flat at 12, which puts its averaged open outside its own plain range.
TEST(ChartV2ComputeTest, HeikinAshiCandlesAndTheirPriceRange) {
    std::vector<FixtureBar> bars = {candle(10, 11, 8, 11), candle(12, 13, 11, 30), candle(12, 12, 12, 12)};
    bars[0].time = 300;
    bars[1].time = 100;  // backwards and repeated times stay as given
    bars[2].time = 100;
    bars[0].buyVolume = 6.0;
    bars[0].sellVolume = 4.0;
    const auto result = computeChart(testing::toChartJson(bars), 0.5, "ESZ5");
    ASSERT_TRUE(result) << veltrane_last_error();
    ASSERT_EQ(result->bar_count, 3u);
    EXPECT_STREQ(result->symbol, "ESZ5");
    EXPECT_EQ(result->tick_size, 0.5);
    const ChartV2Bar* b = result->bars;

    // First candle opens at its own open.
    EXPECT_EQ(b[0].ha_open, 10.0);
    // The close is the mean of the bar's four prices: (10 + 11 + 8 + 11) / 4 = 10.
    EXPECT_EQ(b[0].ha_close, 10.0);
    EXPECT_EQ(b[0].ha_high, 11.0);
    EXPECT_EQ(b[0].ha_low, 8.0);
    // Close above high (bad data): ha_high stays max(high, ha_open), not ha_close.
    EXPECT_EQ(b[1].ha_open, 10.0);
    // (12 + 13 + 11 + 30) / 4 = 16.5, so the bad close still enters the mean.
    EXPECT_EQ(b[1].ha_close, 16.5);
    EXPECT_EQ(b[1].ha_high, 13.0);
    // The averaged open of 10 lies under the plain low of 11 and becomes the low.
    EXPECT_EQ(b[1].ha_low, 10.0);
    // (10 + 16.5) / 2 = 13.25, taken from the previous Heikin-Ashi candle and not from the plain
    // one, so a change in one candle carries on into the later ones.
    EXPECT_EQ(b[2].ha_open, 13.25);
    EXPECT_EQ(b[2].ha_high, 13.25);
    EXPECT_EQ(b[2].ha_low, 12.0);

    // The range follows the Heikin-Ashi candles: 13.25 is above every plain high.
    EXPECT_EQ(result->price_low, 8.0);
    EXPECT_EQ(result->price_high, 13.25);

    EXPECT_EQ(b[0].time, 300);
    EXPECT_EQ(b[1].time, 100);
    EXPECT_EQ(b[2].time, 100);
    EXPECT_EQ(b[1].open, 12.0);
    EXPECT_EQ(b[1].high, 13.0);
    EXPECT_EQ(b[1].low, 11.0);
    EXPECT_EQ(b[1].close, 30.0);
    EXPECT_EQ(b[1].volume, 10.0);
    EXPECT_EQ(b[0].buy_volume, 6.0);
    EXPECT_EQ(b[0].sell_volume, 4.0);
    // No split was set for this bar; it comes out as 0 although the bar's volume is 10.
    EXPECT_EQ(b[1].buy_volume, 0.0);
    EXPECT_EQ(b[1].sell_volume, 0.0);
    // Three bars are too few for a swing, which needs 15 bars on each side. With no levels the
    // array is null, so readers must go by the count.
    EXPECT_EQ(result->swing_level_count, 0u);
    EXPECT_EQ(result->swing_levels, nullptr);
}

TEST(ChartV2ComputeTest, FirstCandleOfAGeneratedSeriesOpensAtItsOpen) {
    const auto bars = testing::generateBars({.seed = 42, .barCount = 200, .levelsPerBar = 4});
    const auto result = computeChart(testing::toChartJson(bars));
    ASSERT_TRUE(result) << veltrane_last_error();
    ASSERT_EQ(result->bar_count, bars.size());
    // Exact equality also requires the price to survive the trip through JSON text.
    EXPECT_EQ(result->bars[0].ha_open, bars[0].open);
    const ChartV2Bar& first = result->bars[0];
    EXPECT_EQ(result->bars[1].ha_open, (first.ha_open + first.ha_close) * 0.5);
}

struct TierCase {
    const char* name;
    std::size_t barCount;
    double buy;
    double sell;
    uint8_t tierFromBar30;
};

// The delta is the same in each bar, so its running sum is a straight line: 9 - 1 = 8 only gains
// and gives tier 3, 1 - 9 = -8 only loses and gives tier 6, and 5 - 5 = 0 does neither and stays
// at tier 0. Thirty bars end at index 29, one short of the first index that can have a tier.
TEST(ChartV2ComputeTest, ClimaxTiersAppearOnlyFromBarThirty) {
    const std::vector<TierCase> cases = {
        {"thirty bars are too few", 30, 9, 1, 0},
        {"balanced flow is RSI 50", 45, 5, 5, 0},
        {"rising delta is RSI 100", 45, 9, 1, 3},
        {"falling delta is RSI 0", 45, 1, 9, 6},
    };
    for (const auto& c : cases) {
        auto bars = testing::flatBars(c.barCount);
        for (auto& bar : bars) {
            bar.buyVolume = c.buy;
            bar.sellVolume = c.sell;
        }
        const auto result = computeChart(testing::toChartJson(bars));
        ASSERT_TRUE(result) << c.name << ": " << veltrane_last_error();
        for (std::size_t i = 0; i < c.barCount; ++i) {
            const uint8_t expected = i < 30 ? 0 : c.tierFromBar30;
            EXPECT_EQ(result->bars[i].climax_tier, expected) << c.name << ", bar " << i;
        }
    }
}

struct ExpectedSwing {
    uint32_t barIndex;
    double price;
    double buyVolume;
    double sellVolume;
    uint8_t sellDominant;
};

// An empty optional in levels stands for a bar that has no level list. The expected entries are in
// output order and may name the same bar twice.
struct SwingCase {
    const char* name;
    std::size_t swingBar;
    bool alsoSwingLow;
    std::optional<std::vector<FixtureLevel>> levels;
    std::vector<ExpectedSwing> expected;
};

// With 41 bars, only indexes 15 to 25 have 15 bars on both sides: bar 25 is followed by 26 to 40,
// which is 15 bars, and bar 26 by 14. A level counts when its larger side reaches 20, so 12 and 19
// give nothing although they add up to 31, while 20 and 0 pass.
TEST(ChartV2ComputeTest, SwingLevelsComeFromTheHeaviestLevelOfSwingBars) {
    // A level starts with price, buy volume and sell volume. Snapping goes to the nearest tick:
    // 4500.13 / 0.25 = 18000.52 rounds to 18001, which is 4500.25. That level wins over 4499.0
    // because 12 + 30 outweighs 1 + 1.
    const std::vector<SwingCase> cases = {
        {"level price snapped to the tick grid", 20, false,
         std::vector<FixtureLevel>{{4499.0, 1, 1, 1}, {4500.13, 12, 30, 5}},
         {{20, 4500.25, 12, 30, 1}}},
        {"buy-dominant level", 20, false, std::vector<FixtureLevel>{{4505.0, 21, 20, 2}}, {{20, 4505.0, 21, 20, 0}}},
        {"bar both high and low counts twice", 20, true, std::vector<FixtureLevel>{{4500.0, 25, 5, 2}},
         {{20, 4500.0, 25, 5, 0}, {20, 4500.0, 25, 5, 0}}},
        {"heaviest level too weak", 20, false, std::vector<FixtureLevel>{{4500.0, 12, 19, 2}}, {}},
        {"swing bar without levels", 20, false, std::nullopt, {}},
        {"first eligible bar", 15, false, std::vector<FixtureLevel>{{4500.0, 20, 0, 1}}, {{15, 4500.0, 20, 0, 0}}},
        {"last eligible bar is n-16", 25, false, std::vector<FixtureLevel>{{4500.0, 20, 0, 1}},
         {{25, 4500.0, 20, 0, 0}}},
        {"bar after n-16 is no swing", 26, false, std::vector<FixtureLevel>{{4500.0, 20, 0, 1}}, {}},
    };
    for (const auto& c : cases) {
        auto bars = testing::flatBars(41, 4500.0);
        // These volumes are far over the threshold, so a bar wrongly taken as a swing would show
        // up as an extra level.
        for (auto& bar : bars) bar.levels = std::vector<FixtureLevel>{{4500.0, 400, 400, 9}};  // not swings
        bars[c.swingBar].high = 4510.0;
        if (c.alsoSwingLow) bars[c.swingBar].low = 4490.0;
        // Must follow the loop that fills all bars, or the case's own levels would be overwritten.
        bars[c.swingBar].levels = c.levels;

        const auto result = computeChart(testing::toChartJson(bars));
        ASSERT_TRUE(result) << c.name << ": " << veltrane_last_error();
        // An ASSERT, because the loop further down indexes swing_levels by the expected size.
        ASSERT_EQ(result->swing_level_count, c.expected.size()) << c.name;
        if (c.expected.empty()) {
            EXPECT_EQ(result->swing_levels, nullptr) << c.name;
        }
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const ChartV2SwingLevel& got = result->swing_levels[i];
            const ExpectedSwing& want = c.expected[i];
            EXPECT_EQ(got.bar_index, want.barIndex) << c.name;
            EXPECT_EQ(got.price, want.price) << c.name;
            EXPECT_EQ(got.buy_volume, want.buyVolume) << c.name;
            EXPECT_EQ(got.sell_volume, want.sellVolume) << c.name;
            EXPECT_EQ(got.sell_dominant, want.sellDominant) << c.name;
        }
    }
}

TEST(ChartV2ComputeTest, GeneratedFootprintSeriesGivesWellFormedSwingLevels) {
    constexpr double kTick = 0.25;
    const auto bars = testing::generateBars({.seed = 7, .barCount = 2000, .levelsPerBar = 12, .tickSize = kTick});
    const auto result = computeChart(testing::toChartJson(bars), kTick);
    ASSERT_TRUE(result) << veltrane_last_error();
    // Without this, a result with no levels would pass, as the loop would not run.
    ASSERT_GT(result->swing_level_count, 0u);
    for (uint64_t i = 0; i < result->swing_level_count; ++i) {
        const ChartV2SwingLevel& level = result->swing_levels[i];
        EXPECT_GE(level.bar_index, 15u);
        EXPECT_LE(level.bar_index, bars.size() - 16);
        if (i > 0) {
            // Equal indexes are allowed: a bar that is both swing high and swing low appears
            // twice.
            EXPECT_GE(level.bar_index, result->swing_levels[i - 1].bar_index);
        }
        EXPECT_GE(std::max(level.buy_volume, level.sell_volume), 20.0);
        // Multiples of 0.25 are exact as doubles, so the remainder can be compared with 0. A tick
        // such as 0.1 would need a tolerance.
        EXPECT_EQ(std::fmod(level.price, kTick), 0.0);
        // A tie counts as sell-dominant.
        EXPECT_EQ(level.sell_dominant, level.buy_volume > level.sell_volume ? 0 : 1);
    }
}

struct ChartFailureCase {
    const char* name;
    const char* symbol;
    const char* document;
    double tickSize;
    const char* expected;
};

// The checks run in the order tick size, symbol, document, parsing, number of bars, and the first
// failure decides the text. Rows with two bad arguments pin this order. Infinity is refused with
// the same text as 0, although it is greater than 0.
TEST(ChartV2ComputeTest, RefusesBadInputInCheckOrder) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const char* good = R"({"ohlc":[[1,1,1,1,1,1]]})";
    // The byte 0xff occurs in no UTF-8 text, and 0xc3 opens a two-byte character that the quote
    // after it cannot finish. The parse error's column runs to the end of the bad number: 9
    // characters up to the bracket, 8 for the brace and time key, and 12 for the number make 29.
    const std::vector<ChartFailureCase> cases = {
        {"tick size 0", "ES", good, 0.0, "chart_v2: tick_size must be > 0"},
        {"negative tick before a null symbol", nullptr, nullptr, -0.25, "chart_v2: tick_size must be > 0"},
        {"NaN tick", "ES", good, kNaN, "chart_v2: tick_size must be > 0"},
        {"infinite tick", "ES", good, kInf, "chart_v2: tick_size must be > 0"},
        {"null symbol before a null document", nullptr, nullptr, 0.25, "chart_v2: symbol pointer is null or not UTF-8"},
        {"symbol not UTF-8", "E\xff", good, 0.25, "chart_v2: symbol pointer is null or not UTF-8"},
        {"null document", "ES", nullptr, 0.25, "chart_v2: chart_json pointer is null or not UTF-8"},
        {"document not UTF-8", "ES", "{\"ohlc\":[],\"x\":\"\xc3\"}", 0.25,
         "chart_v2: chart_json pointer is null or not UTF-8"},
        {"time with a fraction", "ES",
         R"({"ohlc":[{"time":1700000000.0,"open":1,"high":1,"low":1,"close":1,"volume":1}]})", 0.25,
         "chart_v2: JSON parse failed: invalid type: floating point `1700000000`, expected i64 at line 1 column 29"},
        {"empty document", "ES", "", 0.25, "chart_v2: JSON parse failed: EOF while parsing a value at line 1 column 0"},
        {"no bars", "ES", R"({"symbol":"ES","ohlc":[]})", 0.25, "chart_v2: chart response has zero bars"},
    };
    for (const auto& c : cases) {
        ChartV2Result* result = veltrane_chart_v2_compute(c.symbol, c.document, c.tickSize);
        EXPECT_EQ(result, nullptr) << c.name;
        veltrane_chart_v2_free(result);
        EXPECT_STREQ(veltrane_last_error(), c.expected) << c.name;
    }
}

TEST(ChartV2ComputeTest, SuccessKeepsThePreviousFailureAndNullFreeIsHarmless) {
    ASSERT_EQ(veltrane_chart_v2_compute("ES", "{}", 0.25), nullptr);
    // Copied, so the check after the successful call compares with the text as it was here.
    const std::string failure = veltrane_last_error();
    ASSERT_EQ(failure, "chart_v2: JSON parse failed: missing field `ohlc` at line 1 column 2");

    const auto result = computeChart(R"({"ohlc":[[1,1,1,1,1,1]]})");
    ASSERT_TRUE(result);
    EXPECT_EQ(veltrane_last_error(), failure);
    veltrane_chart_v2_free(nullptr);
}

TEST(ChartV2ConcurrencyTest, ThreadsComputeAloneAndKeepTheirOwnFailures) {
    const std::string document = testing::generateChartJson({.seed = 3, .barCount = 300, .levelsPerBar = 5});
    const auto reference = computeChart(document);
    ASSERT_TRUE(reference);

    constexpr int kThreads = 4;
    // Sized before the threads start. Each thread writes only its own element, so no lock is
    // needed, and the main thread reads them after the joins.
    std::vector<std::string> lastErrors(kThreads);
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                const auto result = computeChart(document);
                if (!result || result->swing_level_count != reference->swing_level_count ||
                    result->bars[299].ha_close != reference->bars[299].ha_close) {
                    ++mismatches[t];
                }
            }
            // Each thread fails its own way; another thread's failure must not show.
            veltrane_chart_v2_compute(t % 2 ? nullptr : "ES", "{}", 0.25);
            // Has to be read on the failing thread, since each thread has its own error text. Odd
            // threads stop at the null symbol, even ones get as far as the parser.
            lastErrors[t] = veltrane_last_error();
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
        EXPECT_EQ(lastErrors[t], t % 2 ? "chart_v2: symbol pointer is null or not UTF-8"
                                        : "chart_v2: JSON parse failed: missing field `ohlc` at line 1 column 2")
            << "thread " << t;
    }
}

}  // namespace
}  // namespace veltrane
