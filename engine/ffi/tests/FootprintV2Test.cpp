/*
 * Builds small chart documents from fixture bars, runs them through the C footprint call and
 * checks the returned bars, rows and totals. Most tests go through one path: fixture levels become
 * JSON text, the text goes to the compute call, and the result is held by an owner that frees it.
 * Refusals are checked through a null result and the text of the last error, which outlives later
 * successful calls. Expected values are compared exactly, so the order of additions matters as
 * well as the sums.
 */
#include "veltrane/footprint_v2.h"

#include "ChartJsonFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using testing::FixtureBar;
using testing::FixtureLevel;

using FootprintResult = std::unique_ptr<FootprintV2Result, decltype(&veltrane_footprint_v2_free)>;

// A refused call gives an empty owner, and unique_ptr never runs its deleter on null. Callers
// often pass a temporary document that is gone by the time they read the result, so the result
// must not point into the JSON text.
FootprintResult computeFootprint(const std::string& document, double tickSize = 0.25, const char* symbol = "ES") {
    return {veltrane_footprint_v2_compute(symbol, document.c_str(), tickSize), &veltrane_footprint_v2_free};
}

// One bar at 4500 carrying `levels`, after a bar that has none.
std::string documentWithLevels(std::vector<FixtureLevel> levels) {
    auto bars = testing::flatBars(2, 4500.0);
    bars[1].levels = std::move(levels);
    return testing::toChartJson(bars);
}

TEST(FootprintV2ComputeTest, MergesLevelsOfOneRowAndListsRowsLowestFirst) {
    constexpr uint32_t kMaxCount = std::numeric_limits<uint32_t>::max();
    // Highest first; 4500.10 and 4500.12 both fall on row 18000 (4500.00).
    const auto result = computeFootprint(documentWithLevels({
        {4501.0, 1, 2, 3},
        {4500.10, 5, 1, kMaxCount},
        {4499.5, 4, 4, 1},
        {4500.12, 2, 3, 1},
    }));
    ASSERT_TRUE(result) << veltrane_last_error();
    ASSERT_EQ(result->bar_count, 2u);
    EXPECT_STREQ(result->symbol, "ES");
    EXPECT_EQ(result->tick_size, 0.25);

    const FootprintV2Bar& bar = result->bars[1];
    ASSERT_EQ(bar.level_count, 3u);
    const FootprintV2Level* rows = bar.levels;
    EXPECT_EQ(rows[0].price, 4499.5);
    EXPECT_EQ(rows[1].price, 4500.0);
    EXPECT_EQ(rows[2].price, 4501.0);
    // Buys add to 5 + 2 = 7 and sells to 1 + 3 = 4 over the two merged levels.
    EXPECT_EQ(rows[1].buy_volume, 7.0);
    EXPECT_EQ(rows[1].sell_volume, 4.0);
    EXPECT_EQ(rows[1].trade_count, kMaxCount);  // saturates instead of wrapping to 0
    EXPECT_EQ(rows[2].trade_count, 3u);
    // Row totals are 4 + 4 = 8, 7 + 4 = 11 and 1 + 2 = 3, so the merged row wins. The index counts
    // sorted rows, not levels as the document lists them.
    EXPECT_EQ(bar.poc_index, 1u);

    // The bar before has no levels of its own.
    EXPECT_EQ(result->bars[0].level_count, 0u);
    EXPECT_EQ(result->bars[0].levels, nullptr);
    // Index 0 is also what a bar without rows reports, so a reader must check level_count before
    // using it.
    EXPECT_EQ(result->bars[0].poc_index, 0u);
}

struct OrderCase {
    const char* name;
    std::vector<FixtureLevel> levels;
};

// Doubles near 1e16 are 2 apart, so adding 1 falls back to 1e16, while 1 + 1 added first would
// survive as 2. In the descending case, sorting levels by raw price before merging would do just
// that. 4499.9 / 0.25 = 17999.6 also shows that rows are rounded to the nearest, not down.
TEST(FootprintV2ComputeTest, MergedRowsAddVolumesInDocumentOrderWhateverTheLevelOrder) {
    // 1e16 + 1 + 1 stays 1e16 in document order; any other order gives 1e16 + 2.
    const std::vector<OrderCase> cases = {
        {"ascending", {{4499.9, 1e16, 0, 1}, {4500.0, 1, 0, 1}, {4500.1, 1, 0, 1}, {4501.0, 5, 0, 1}}},
        {"descending", {{4501.0, 5, 0, 1}, {4500.1, 1e16, 0, 1}, {4500.0, 1, 0, 1}, {4499.9, 1, 0, 1}}},
        {"mixed", {{4500.0, 1e16, 0, 1}, {4501.0, 5, 0, 1}, {4500.1, 1, 0, 1}, {4499.9, 1, 0, 1}}},
    };
    for (const auto& c : cases) {
        const auto result = computeFootprint(documentWithLevels(c.levels));
        ASSERT_TRUE(result) << c.name << ": " << veltrane_last_error();
        const FootprintV2Bar& bar = result->bars[1];
        ASSERT_EQ(bar.level_count, 2u) << c.name;
        EXPECT_EQ(bar.levels[0].price, 4500.0) << c.name;
        // Exact equality is needed here: 1e16 + 2 is the very next double, which a comparison with
        // a few units of tolerance would accept.
        EXPECT_EQ(bar.levels[0].buy_volume, 1e16) << c.name;
        EXPECT_EQ(bar.levels[0].trade_count, 3u) << c.name;
        EXPECT_EQ(bar.levels[1].price, 4501.0) << c.name;
    }
}

struct PocCase {
    const char* name;
    std::vector<FixtureLevel> levels;
    uint32_t expectedPoc;
};

// In the tie case the sorted rows total 6, 10 and 10, so the first 10, at 4500.5, wins with index
// 1 although 4501.0 comes first in the document.
TEST(FootprintV2ComputeTest, PointOfControlIsTheLowestOfTheHeaviestRows) {
    const std::vector<PocCase> cases = {
        {"heaviest in the middle", {{4500.0, 1, 1, 0}, {4500.25, 9, 9, 0}, {4500.5, 2, 2, 0}}, 1},
        {"equal largest totals: lower price", {{4501.0, 10, 0, 0}, {4500.0, 3, 3, 0}, {4500.5, 0, 10, 0}}, 1},
        {"all rows empty", {{4500.5, 0, 0, 0}, {4500.0, 0, 0, 0}}, 0},
    };
    for (const auto& c : cases) {
        const auto result = computeFootprint(documentWithLevels(c.levels));
        ASSERT_TRUE(result) << c.name << ": " << veltrane_last_error();
        // No two levels of a case share a row, so nothing merges and rows with zero volume must
        // still be listed.
        EXPECT_EQ(result->bars[1].level_count, c.levels.size()) << c.name;
        EXPECT_EQ(result->bars[1].poc_index, c.expectedPoc) << c.name;
    }
}

// An empty optional stands for a value the bar does not carry, as distinct from a zero it does
// carry.
struct FlowCase {
    const char* name;
    std::optional<double> buyVolume;
    std::optional<double> sellVolume;
    std::optional<std::vector<FixtureLevel>> levels;
    double expectedBuy;
    double expectedSell;
};

// A zero side is filled from the rows just like a missing one. In the first case buy stays 25
// although the rows hold 30, while sell 0 becomes 15 + 25 = 40.
TEST(FootprintV2ComputeTest, EachSideFallsBackToItsRowsOnItsOwn) {
    const std::vector<FlowCase> cases = {
        {"own buy, rows' sell", 25.0, 0.0, std::vector<FixtureLevel>{{4500, 10, 15, 1}, {4501, 20, 25, 1}}, 25, 40},
        {"missing flow takes both from rows", std::nullopt, std::nullopt,
         std::vector<FixtureLevel>{{4500, 10, 15, 1}, {4501, 20, 25, 1}}, 30, 40},
        {"own flow wins over rows", 3.0, 4.0, std::vector<FixtureLevel>{{4500, 10, 15, 1}}, 3, 4},
        {"no levels keeps own flow", 6.0, 2.0, std::nullopt, 6, 2},
        {"no levels and no flow", std::nullopt, std::nullopt, std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        auto bars = testing::flatBars(2, 4500.0);
        // Without this the cases that have no levels would be refused, since at least one bar must
        // have rows.
        bars[0].levels = std::vector<FixtureLevel>{{4500, 1, 1, 1}};  // the series has footprint data
        bars[1].buyVolume = c.buyVolume;
        bars[1].sellVolume = c.sellVolume;
        bars[1].levels = c.levels;
        const auto result = computeFootprint(testing::toChartJson(bars));
        ASSERT_TRUE(result) << c.name << ": " << veltrane_last_error();
        const FootprintV2Bar& bar = result->bars[1];
        EXPECT_EQ(bar.buy_volume, c.expectedBuy) << c.name;
        EXPECT_EQ(bar.sell_volume, c.expectedSell) << c.name;
        EXPECT_EQ(bar.delta, c.expectedBuy - c.expectedSell) << c.name;
    }
}

TEST(FootprintV2ComputeTest, SeriesTotalsUseBarVolumeAndBarDelta) {
    std::vector<FixtureBar> bars = testing::flatBars(3, 4500.0);
    bars[0].high = 4503.0;
    bars[0].volume = 100.0;  // not the rows' 2 + 3
    bars[0].levels = std::vector<FixtureLevel>{{4500, 2, 3, 1}};
    bars[1].low = 4496.5;
    bars[1].time = 1;  // times out of order stay as given
    bars[1].volume = 50.0;
    bars[1].buyVolume = 30.0;
    bars[1].sellVolume = 10.0;
    bars[2].volume = 7.0;
    const auto result = computeFootprint(testing::toChartJson(bars));
    ASSERT_TRUE(result) << veltrane_last_error();
    EXPECT_EQ(result->total_volume, 157.0);
    // Bar 0 takes its flow from its rows, 2 - 3 = -1; bar 1 has its own, 30 - 10 = 20; bar 2 has
    // neither and adds 0.
    EXPECT_EQ(result->cumulative_delta, -1.0 + 20.0 + 0.0);
    // The low and the high come from different bars, and neither is the last, so the range must
    // span the series.
    EXPECT_EQ(result->price_low, 4496.5);
    EXPECT_EQ(result->price_high, 4503.0);
    EXPECT_EQ(result->bars[1].time, 1);
    EXPECT_EQ(result->bars[0].volume, 100.0);
}

TEST(FootprintV2ComputeTest, GeneratedSeriesKeepsEveryBarAndItsRows) {
    const auto bars = testing::generateBars({.seed = 11, .barCount = 500, .levelsPerBar = 20});
    const auto result = computeFootprint(testing::toChartJson(bars));
    ASSERT_TRUE(result) << veltrane_last_error();
    ASSERT_EQ(result->bar_count, bars.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const FootprintV2Bar& bar = result->bars[i];
        EXPECT_EQ(bar.time, bars[i].time);
        ASSERT_EQ(bar.level_count, 20u) << "bar " << i;  // the generator puts each level on its own row
        // Strictly rising prices prove both the sort order and that no row appears twice.
        for (uint64_t k = 1; k < bar.level_count; ++k) EXPECT_LT(bar.levels[k - 1].price, bar.levels[k].price);
        EXPECT_LT(bar.poc_index, bar.level_count);
    }
}

struct FootprintFailureCase {
    const char* name;
    const char* symbol;
    std::optional<std::string> document;
    double tickSize;
    const char* expected;
};

// The tick size is checked first, so a bad one is reported even when both pointers are null. NaN
// must be refused too, and since it compares false with everything, a plain test for <= 0 would
// let it through.
TEST(FootprintV2ComputeTest, RefusesBadInputInCheckOrder) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const std::string good = documentWithLevels({{4500, 1, 1, 1}});
    const std::string noLevels = testing::toChartJson(testing::flatBars(3, 4500.0));
    auto emptyLevels = testing::flatBars(3, 4500.0);
    // Makes each list present but empty, which must be refused just like bars with no list at all.
    for (auto& bar : emptyLevels) bar.levels.emplace();
    const std::vector<FootprintFailureCase> cases = {
        {"tick size 0", "ES", good, 0.0, "footprint_v2: tick_size must be > 0"},
        {"negative tick before a null symbol", nullptr, std::nullopt, -1.0, "footprint_v2: tick_size must be > 0"},
        {"NaN tick", "ES", good, kNaN, "footprint_v2: tick_size must be > 0"},
        {"null symbol", nullptr, good, 0.25, "footprint_v2: symbol pointer is null or not UTF-8"},
        {"symbol not UTF-8", "\xc0\xaf", good, 0.25, "footprint_v2: symbol pointer is null or not UTF-8"},
        {"null document", "ES", std::nullopt, 0.25, "footprint_v2: chart_json pointer is null or not UTF-8"},
        {"document not UTF-8", "ES", std::string("{\"ohlc\":[]}\xed\xa0\x80"), 0.25,
         "footprint_v2: chart_json pointer is null or not UTF-8"},
        {"parse failure", "ES", std::string(R"({"ohlc":[[1,1,1,1,1]]})"), 0.25,
         "footprint_v2: JSON parse failed: invalid length 5, expected struct ChartJsonBar with 9 elements at line 1 "
         "column 20"},
        {"no bars", "ES", std::string(R"({"ohlc":[]})"), 0.25, "footprint_v2: chart response has zero bars"},
        {"bars without levels", "ES", noLevels, 0.25,
         "footprint_v2: no bar had any per-level VAP rows \u2014 feed lacks footprint data"},
        {"bars with empty level lists", "ES", testing::toChartJson(emptyLevels), 0.25,
         "footprint_v2: no bar had any per-level VAP rows \u2014 feed lacks footprint data"},
    };
    for (const auto& c : cases) {
        // Called directly because computeFootprint takes a std::string and cannot pass a null
        // document.
        FootprintV2Result* result =
            veltrane_footprint_v2_compute(c.symbol, c.document ? c.document->c_str() : nullptr, c.tickSize);
        EXPECT_EQ(result, nullptr) << c.name;
        // Freeing null must be harmless, and it must leave the error text intact for the next
        // check.
        veltrane_footprint_v2_free(result);
        EXPECT_STREQ(veltrane_last_error(), c.expected) << c.name;
    }
}

// A success does not clear the error text, so callers must judge a call by its returned pointer
// and read the text only after a null.
TEST(FootprintV2ComputeTest, SuccessKeepsThePreviousFailure) {
    ASSERT_EQ(veltrane_footprint_v2_compute("ES", R"({"ohlc":[]})", 0.25), nullptr);
    const auto result = computeFootprint(documentWithLevels({{4500, 1, 1, 1}}));
    ASSERT_TRUE(result);
    EXPECT_STREQ(veltrane_last_error(), "footprint_v2: chart response has zero bars");
    veltrane_footprint_v2_free(nullptr);
}

}  // namespace
}  // namespace veltrane
